#pragma once

#include "platform/FolderItem.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

class MainWindow;

/// The state the whole application shares for a run: the main-window slots, the active main window,
/// the folders fixed at start-up and a few flags.
namespace ThisAppModule {

/// The page-file extensions; keys compare without regard to letter case.
class ExtensionSet {
  public:
    void Insert(const QString& key) { keys_.insert(key.toCaseFolded()); }
    bool HasKey(const QString& key) const { return keys_.contains(key.toCaseFolded()); }

  private:
    QSet<QString> keys_;
};

/// Slot n (1 to 9) holds main window n; slot 0 always stays empty. Guarded pointers, so a window
/// that is gone never leaves a dangling slot behind.
inline std::array<QPointer<MainWindow>, 10> MainWindows;
/// The main window activated last; empty at start and after that window has closed.
inline QPointer<MainWindow> ActiveMainWindow;
/// The main windows' "5K" switch, kept in their geometry file.
inline bool FiveK = false;
/// "DictionaryGroupFolder": the dictionary groups are its visible sub-folders.
inline FolderItem DicGroupeFolder;
/// The program's preference folder "Folivant2" in the preference container.
inline FolderItem MyPreferencesFolder;
/// "DictionaryGroup" in the preference folder: one preference file per dictionary group.
inline FolderItem MyDicGroupPrefFolder;
/// True while the lookup window is open.
inline bool DicAppWinShown = false;
/// True while the headword window is open.
inline bool HeadWordWinShown = false;
/// Set by OpenThisAppModule; none before.
inline std::optional<ExtensionSet> PictExtDic;

/// Fills PictExtDic. Run once at start-up.
void OpenThisAppModule();

/// A visible folder holding VelDicHeadWord, VelDicImage and mImg. Throws NilObjectException for the
/// null item.
bool isDicOrNot(const FolderItem& folder);

/// A visible folder whose mImg holds a visible entry with a page-file extension. Throws
/// NilObjectException for the null item and before OpenThisAppModule.
bool isDicPossibleOrNot(const FolderItem& folder);

}  // namespace ThisAppModule
