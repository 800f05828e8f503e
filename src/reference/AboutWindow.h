#pragma once

#include "controls/ControlKinds.h"
#include "reference/ReferenceWindow.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <array>
#include <functional>

/// The about box: the logo, buttons to write to the developer, copy the mail address, open the web site
/// and zoom the credits, the version line, the credits page and "Close". Modal while open; made visible
/// on first use by a click on a main window's logo:
///
///     AboutWindow::Instance()->Show();
class AboutWindow : public ReferenceWindow {
    Q_OBJECT
  public:
    static constexpr int kDesignWidth = 566;
    static constexpr int kDesignHeight = 756;

    /// The open about box; made (and shown) when none is open or the open one is closing.
    static AboutWindow* Instance();
    /// The open about box; nullptr when none is open.
    static AboutWindow* Existing();

    /// Where the logo comes from (tests give their own pictures); a null picture paints nothing.
    static std::function<QPixmap()> LogoSource;
    /// The developer's mail address and web page.
    static const QString kMailAddress;
    static const QString kWebSite;

    /// A zoom button: member 1 makes the credits larger, member 0 smaller.
    class ZoomBV : public BevelButton {
      public:
        ZoomBV(int index, QWidget* parent) : BevelButton(parent), Index(index) {}
        const int Index;
    };

    // Controls.
    WindowCanvas* Canvas1 = nullptr;
    BevelButton* BevelButton1 = nullptr;  ///< "Copy mail adress"
    BevelButton* BevelButton2 = nullptr;  ///< "WEB site"
    QPushButton* PushButton1 = nullptr;   ///< "Close"
    BevelButton* BevelButton3 = nullptr;  ///< "Mail"
    QLabel* Label2 = nullptr;             ///< the version line
    QTextBrowser* HTMLViewer1 = nullptr;  ///< the credits
    /// The zoom buttons by index.
    ZoomBV* Zoom(int index) const { return zoom_.at(static_cast<size_t>(index)); }

    /// Fits the box to the main screen's available height.
    void Event_Open();
    void Canvas1_Paint(QPainter& g);
    void BevelButton1_Action();
    void BevelButton2_Action();
    void BevelButton3_Action();
    void PushButton1_Action();
    void ZoomBV_Action(int index);

  private:
    AboutWindow();
    void CreateControls();

    std::array<ZoomBV*, 2> zoom_{};
};
