#pragma once

#include "platform/FolderItem.h"
#include "reference/ReferenceWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

class MainWindow;

/// The erratum window: shows the erratum page ("Note.html") of the page its owner main window shows now,
/// and follows the owner's page changes by reading its ErrataFi every 2000 ms, reloading only when the
/// page's URL changed. One at a time; the owner's "Errata" button places, shows, owns and loads it:
///
///     ErrataWindow* errata = ErrataWindow::Instance();   // made hidden, its timer running
///     errata->SetLeft(left);
///     errata->Show();
///     errata->MyParentWindow = this;
///     errata->load();
class ErrataWindow : public ReferenceWindow {
    Q_OBJECT
  public:
    static constexpr int kDesignWidth = 500;
    static constexpr int kDesignHeight = 732;
    static constexpr int kPollMs = 2000;

    /// The open erratum window; made hidden (polling already) when none is open or the open one is closing.
    static ErrataWindow* Instance();
    /// The open erratum window; nullptr when none is open.
    static ErrataWindow* Existing();

    /// The main window served. A main window that closes stays readable here: its erratum page as it
    /// was last read keeps standing for it until the erratum window gets another owner or closes.
    class Owner {
      public:
        Owner& operator=(MainWindow* window);
        MainWindow* Window() const { return window_; }
        bool IsNull() const { return !set_; }
        /// The owner's erratum page now (the last one read once the owner has gone); null when none.
        FolderItem ErrataFi();

      private:
        QPointer<MainWindow> window_;
        FolderItem last_;
        bool set_ = false;
    };
    Owner MyParentWindow;
    /// The URL of the erratum page loaded last; never cleared.
    QString CurrentURLPath;

    // Controls.
    QTextBrowser* Viewer = nullptr;
    QPushButton* CloseBT = nullptr;
    QTimer* Timer1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* NoErrataST = nullptr;

    /// Loads the owner's erratum page, also when it is the one shown; nothing when the owner has none.
    void load();
    /// The poll: shows "No erratum for the current page" while the owner has none, else the page, which
    /// is loaded only when its URL differs (letter case aside) from the one loaded last.
    void Timer1_Action();
    /// Ticked: the poll stops; cleared: it runs again.
    void CheckBox1_Action();
    void CloseBT_Action();

  protected:
    void Event_Close() override;

  private:
    ErrataWindow();
    void CreateControls();
    /// The file-scheme URL of an erratum page.
    static QString URLOf(const FolderItem& file);
    void LoadURL(const QString& url);
};
