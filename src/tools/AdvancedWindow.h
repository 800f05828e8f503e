#pragma once

#include "dictionary/IndexFileReplace.h"
#include "platform/BackgroundJob.h"
#include "platform/Descriptor.h"
#include "platform/FolderItem.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QProgressDialog;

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
/// The files of one press are replaced together or not at all.
///
/// The PDFs are taken in natural order of their names less ".pdf": 1, 2 … 10, 11 (not 1, 10, 11, 2), so
/// "1.pdf" … "12.pdf" and "01.pdf" … "12.pdf" give the same index. A name holding a line end or "#" stops
/// the press before anything is written: the index files could not name that file.
///
/// The folder chosen is reached once, at the choice: the files of the press are written below that descriptor
/// when the counts have come, so that a folder moved aside meanwhile, with a link to another folder put at its
/// place, gets them and the other folder nothing.
///
/// The page counts are read beside the window thread, one PDF after another (poppler may take tens of
/// seconds over a broken file), while a progress window names the file being read; its Cancel ends the
/// press with nothing written, as closing the builder does.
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
    /// The PDF files of mImg in natural order of their names, each as it stands in mImg (a link is not
    /// resolved).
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
    /// The files are written once the page counts have come; a new press gives up one under way.
    void BV_Action(int index);
    /// True while a press waits for the page counts of its PDFs.
    bool PressUnderWay() const { return counting_.Running(); }
    void CloseBV_Action();

    /// Asks for the dictionary folder and collects the PDF files of its mImg; true when there is one.
    bool GetDic();
    /// Makes VelDicImage from the page counts of this press; BV_Action writes the files of its press
    /// together.
    void MakeVelDicImage();
    /// Makes VelDicHeadWord and "format", from the page counts of this press, when the PDF names obey the
    /// naming rule.
    void MakeVelDicHeadWord();
    /// Turns PDFNames into name stems and sets PDFnameFormat; false (after the naming-rule message) when
    /// a name holds "-" more than once.
    bool MakeVelDicHeadWord_TreatPDFName();
    /// Fills PDFPageCountArr from the page counts of this press and makes VelDicHeadWord and "format".
    void MakeVelDicHeadWord_TreatFiles();
    /// "0" once for every character of the text: "02-1" gives "0000".
    static QString GetFormat(const QString& text);

    /// The naming-rule message.
    static const QString kNamingRuleMessage;
    /// The prompt before the folder choice.
    static const QString kChooseFolderPrompt;
    /// The refusal of a PDF whose name the index files cannot hold.
    static QString UnlistableNameMessage(const QString& file);

  private:
    AdvancedWindow();
    void Layout();
    void CreateControls();
    /// Counts the pages of PdfFi beside the window thread, one file after another, showing how far it has
    /// come; `then` runs when all are counted, unless the count is cancelled or given up first.
    void CountPages(std::function<void()> then);
    void CountNext();
    /// Gives up the count under way, if any, and puts its progress away.
    void EndCount();
    /// Writes the files of the press and opens the dictionary folder.
    void EndPress();
    /// Adds one index file of Dic to the files of this press; an existing spelling of the name is kept.
    void Prepare(const QString& name, const QStringList& lines, bool keepBackup);
    /// The message when the files of a press could not be written.
    QString NotWrittenMessage(const QStringList& files, const QString& reason) const;

    /// The files of the press under way, written together when it ends.
    std::vector<dictionary::IndexFileChange> pending_;
    /// Dic, reached when it was chosen.
    platform::Descriptor dicFolder_;
    /// Parallel to PdfFi: the page counts of this press, as far as they have come (0 for a file that is no
    /// readable PDF).
    std::vector<qint64> pageCounts_;
    platform::Job counting_;
    std::function<void()> afterCount_;
    QProgressDialog* progress_ = nullptr;

    std::vector<AdvancedWindowBV*> bv_;
};
