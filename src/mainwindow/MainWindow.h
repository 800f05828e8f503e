#pragma once

#include "app/MenuHandlers.h"
#include "mainwindow/ViewerHost.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

class MenuItem;
class MyPDFView;
namespace platform {
class ControlLayout;
class PdfDocument;
}  // namespace platform

/// The program's main document window, in browse mode or dictionary edition mode. Only
/// ThisAppModule::MakeMainWindow makes one; it is built, reads its geometry file and shows itself
/// inside the constructor, and gets its slot afterwards.
///
/// One class over several files: the frame and its lifecycle here and in MainWindow.cpp, the geometry
/// file in MainWindowPrefs.cpp, the controls in MainWindowControls.cpp; browsing and edition add theirs.
///
/// Left and Top are the screen position of the window's client area (its menu bar row included);
/// Width and Height are the size of the content below the menu bar, so the design's 700 by 550 holds
/// whatever the height of the menu bar row.
class MainWindow : public QMainWindow, public MenuHandlerHost {
    Q_OBJECT
  public:
    static constexpr int kDesignWidth = 700;
    static constexpr int kDesignHeight = 550;

    MainWindow();
    ~MainWindow() override;

    /// The window's slot (1 to 9) and the index of its Window-menu entry; 0 while it is being built.
    int MyMainWinIDNum = 0;
    /// 0 browse mode, 1 dictionary edition mode.
    int CurrentMode = 0;
    /// The viewer in use: 0 the PDF view, 1 the picture canvas.
    int ViewerIndex = 0;
    /// The PDF document given to the view last; empty when none is open.
    std::shared_ptr<platform::PdfDocument> PDFdoc;
    /// The PDF view; nullptr until its host asks for it.
    MyPDFView* PDFView = nullptr;

    // Controls.
    QFrame* BrowsePL = nullptr;
    QLineEdit* SearchTF = nullptr;
    ViewerHost* viewer = nullptr;
    QWidget* Viewer_Canvas = nullptr;
    QTabWidget* EditTabPanel = nullptr;
    QCheckBox* HeadwordWinCB = nullptr;
    QToolButton* FiveKSel = nullptr;

    // Window events.
    void Event_Open();
    void Event_Activate();
    void Event_Close();
    void Event_Resizing() {}
    void Event_MouseMove(int x, int y);
    void Event_EnableMenuItems() override;

    /// 0 reads the geometry file "MainWindowPrefs" into this window; any other value writes it.
    void MainWindowPrefs(int x);
    /// Saves the current group's dictionary-group preference file; nothing while no group file is bound.
    void WriteDictionaryGroupPref();

    void FiveKSel_Action(int segmentIndex);
    void HeadwordWinCB_Action();
    /// Answers the viewer host's request for its view: makes the window's MyPDFView.
    QWidget* viewer_GetView();

    /// The window's Window-menu entry of that index; nullptr when none.
    MenuItem* WindowDicGroupWindow(int index) const;

    MenuHandlerTable& MenuHandlers() override { return handlers_; }

    // Window operations the application's commands use.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    int MinWidth() const { return kDesignWidth; }
    int MinHeight() const { return kDesignHeight; }
    /// Makes the window visible and brings it to the front.
    void Show();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    int MenuBarHeight() const;

    QWidget* content_ = nullptr;
    platform::ControlLayout* layout_ = nullptr;
    MenuHandlerTable handlers_;
    bool closed_ = false;
};
