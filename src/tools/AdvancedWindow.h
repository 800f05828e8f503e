#pragma once

#include "platform/FolderItem.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <vector>

/// One of the index builder's three buttons; its index tells BV_Action which files to build.
class AdvancedWindowBV : public QPushButton {
    Q_OBJECT
  public:
    AdvancedWindowBV(int index, const QString& text, QWidget* parent);
    int Index() const { return index_; }

  private:
    int index_;
};

/// The index builder: writes the index files of a dictionary folder from nothing but the names and page
/// counts of the PDF files in its "mImg", so that a folder of scanned parts becomes a dictionary the main
/// window can open and edition mode can fill with headwords.
///
/// Worked example: mImg lists 01.pdf (12 pages) and 02-1.pdf (3 pages); button 2 writes
///   VelDicImage     01.pdf#01 … 01.pdf#12, 02-1.pdf#1 … 02-1.pdf#3, then those 15 lines again;
///   VelDicHeadWord  01=0=01 … 01=0=12, 02=1=01 … 02=1=03, then 15 empty lines;
///   format          00=0=00
/// every line ended with LF. A VelDicHeadWord or VelDicImage already there is kept under a backup name
/// ("VelDicHeadWord_1") before it is replaced; an existing "format" of any letter case is the one rewritten.
class AdvancedWindow : public QMainWindow {
    Q_OBJECT
  public:
    /// The one index builder window; made (and shown) when none is open. Closing it destroys it.
    static AdvancedWindow* Instance();
    /// The open window; nullptr when none is open.
    static AdvancedWindow* Existing();

    /// Makes the window visible and brings it to the front.
    void Show();

    // State of one press; every press starts from nothing (GetDic resets it).
    /// The dictionary folder chosen at this press; the null item before the choice.
    FolderItem Dic;
    /// Dic's child "mImg".
    FolderItem mImg;
    /// The PDF files of mImg in listing order, each as it stands in mImg (a link is not resolved).
    std::vector<FolderItem> PdfFi;
    /// Parallel to PdfFi: each name less ".pdf"; the name treatment turns them into name stems.
    QStringList PDFNames;
    /// The zero runs of the name stems: one run ("00") or two joined by "=" ("00=0").
    QString PDFnameFormat;
    /// Parallel to PdfFi: the page count of each PDF (0 for a file that is no readable PDF).
    std::vector<qint64> PDFPageCountArr;

    // Controls.
    AdvancedWindowBV* BV(int index) const;
    QLabel* Label1 = nullptr;
    QPushButton* CloseBV = nullptr;
    QLabel* Label2 = nullptr;

    /// What the press of button k builds: 0 VelDicImage, 1 VelDicHeadWord and "format", 2 all three.
    void BV_Action(int index);
    void CloseBV_Action();

    /// Asks for the dictionary folder and collects the PDF files of its mImg; true when there is one.
    bool GetDic();
    /// Writes VelDicImage.
    void MakeVelDicImage();
    /// Writes VelDicHeadWord and "format" when the PDF names obey the naming rule.
    void MakeVelDicHeadWord();
    /// Turns PDFNames into name stems and sets PDFnameFormat; false (after the naming-rule message) when
    /// a name holds "-" more than once.
    bool MakeVelDicHeadWord_TreatPDFName();
    /// Fills PDFPageCountArr and writes VelDicHeadWord and "format".
    void MakeVelDicHeadWord_TreatFiles();
    /// "0" once for every character of the text: "02-1" gives "0000".
    static QString GetFormat(const QString& text);

    /// The naming-rule message.
    static const QString kNamingRuleMessage;
    /// The prompt before the folder choice.
    static const QString kChooseFolderPrompt;

  private:
    AdvancedWindow();
    void Layout();
    void CreateControls();
    /// Page counts of PdfFi, read afresh.
    std::vector<qint64> ReadPageCounts() const;
    /// Backs up and replaces one index file of Dic; an existing spelling of the name is kept.
    void ReplaceFile(const QString& name, const QStringList& lines, bool keepBackup) const;

    std::vector<AdvancedWindowBV*> bv_;
};
