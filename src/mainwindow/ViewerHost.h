#pragma once

#include <QWidget>
#include <functional>

/// Holds the PDF view of a main window. The view is asked for when the host first needs it (when it is
/// first shown, or when code asks for it) and then follows the host's size.
class ViewerHost : public QWidget {
    Q_OBJECT
  public:
    explicit ViewerHost(QWidget* parent = nullptr) : QWidget(parent) {}

    /// Answers the host's request for its view: makes the view as a child of the host.
    std::function<QWidget*(ViewerHost* host)> GetView;

    /// The hosted view, made on the first call; nullptr when GetView gives none.
    QWidget* View();

    /// Told of every mouse move with a button held over the host itself (not over its view).
    std::function<void(int x, int y)> MouseDrag;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QWidget* view_ = nullptr;
    bool asked_ = false;
};
