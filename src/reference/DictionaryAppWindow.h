#pragma once

#include "platform/AboveProgramWindows.h"
#include "platform/Definitions.h"
#include "platform/FolderItem.h"
#include "platform/Shell.h"
#include "reference/ReferenceWindow.h"
#include "reference/SlicedText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

/// The single lookup window: the user types a word (or another window writes one into TF) and reads
/// its definition in TA, from the word-definition service, or from the Latin tool while LatinWordCB is
/// ticked. When the service knows no entry for the whole text, ever shorter beginnings of it are asked.
/// The window can shrink to a strip of its top row, and keeps its geometry in "DicAppWinPrefs" (and,
/// when that file is present, geometry and check box in "DitionaryAppWindowPref").
///
/// A lookup never holds the window: the service and the Latin tool answer from the event loop while the
/// window goes on taking keys and clicks. A new lookup, or closing the window, abandons the one under way.
class DictionaryAppWindow : public ReferenceWindow {
    Q_OBJECT
  public:
    static constexpr int kDesignWidth = 378;
    static constexpr int kDesignHeight = 600;
    static constexpr int kMinimumSize = 64;
    static constexpr int kMaximumSize = 32000;
    /// The height of the collapsed strip: the top row of controls only.
    static constexpr int kStripHeight = 50;

    /// The open lookup window; made (and so opened) when none is open or the open one is closing.
    static DictionaryAppWindow* Instance();
    /// The open lookup window; nullptr when none is open.
    static DictionaryAppWindow* Existing();

    ~DictionaryAppWindow() override;

    /// Collapses the window to the strip and hands the keyboard to the active main window's search
    /// field; a window already collapsed is left as it is.
    void Minimize();
    /// Looks the word field's text up: whole, then ever shorter beginnings, the first answer shown when
    /// it comes.
    void Search();
    /// A lookup has been asked and its answer is not all shown yet.
    bool LookupUnderWay() const { return session_ || latinRun_ || TA->Filling(); }
    /// 0 reads "DicAppWinPrefs" into the window's geometry; any other value writes it.
    void Pref(int mode);
    /// Replaces "DitionaryAppWindowPref", when it exists, with the window's geometry and the LatinWord box.
    void WriteStateFile();
    /// Starts the Latin tool on the word; when it ends with exit code 0 its output is shown under a
    /// banner, and a failed run says so in the text area.
    void mLatinWORDS(const QString& word);

    // Controls.
    /// Answers of any length are shown without holding the window (see SlicedText).
    SlicedTextEdit* TA = nullptr;
    QLineEdit* TF = nullptr;
    QPushButton* MinimizeBV = nullptr;
    QPushButton* OKBV = nullptr;
    QCheckBox* LatinWordCB = nullptr;

    /// "DitionaryAppWindowPref" in the preference folder, named by the opening step.
    FolderItem PreFi;

    // Handlers.
    /// Tab hands the keyboard to the active main window (and is not taken); Return searches (taken).
    bool TF_KeyDown(int key);
    void MinimizeBV_Action();
    void OKBV_Action();
    /// Ticking the box when the Latin tool is not installed tells how to install it and clears the box.
    void LatinWordCB_Action();

    // Window events.
    void Event_Open();
    void Event_Close() override;
    void Event_EnableMenuItems() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DictionaryAppWindow();
    void Layout();
    void CreateControls();
    /// Reads left, top, width and height from the first four lines of the file and applies them, unless
    /// they are damaged; the lines read, for what follows them.
    QStringList ReadGeometry(const FolderItem& file);
    QStringList GeometryLines() const;
    /// Moves the window onto the main screen when no screen shows its top row.
    void KeepOnScreen();
    /// Asks the service for the beginning of the searched text that the pass has come to.
    void AskBeginning();
    void TakeDefinition(const platform::Definition& d);
    void ShowLatinResult(bool ok, const QString& text);
    /// Drops the lookup under way; its answer never comes.
    void AbandonLookup();

    /// The search under way: its conversation with the service, the text as it was when the search
    /// began, and how many characters have been cut off its end so far.
    std::unique_ptr<platform::DefinitionSession> session_;
    QString searchText_;
    int searchStart_ = 0;
    int searchLength_ = 0;
    int searchPass_ = 0;
    std::unique_ptr<platform::ProgramRun> latinRun_;
    /// Keeps the window above the main windows.
    std::unique_ptr<platform::AboveProgramWindows> aboveMainWindows_;
};
