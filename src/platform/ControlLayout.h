#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace platform {

/// Sets a control's geometry. Qt tells a hidden control of a new size only when it is shown; this tells
/// it at once, so the controls laid out inside a hidden panel follow its size while it is hidden.
void SetGeometryNow(QWidget* control, const QRect& geometry);

/// The edges of its parent a control keeps its distance from when the parent is resized.
enum class Lock { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Locks, Lock)

/// Places controls at fixed left, top, width and height within their parent and applies their edge
/// locks when the parent is resized: locked left and right, a control stretches; locked right only,
/// it moves with the right edge; locked to neither, it stays where it is. The same across.
class ControlLayout : public QObject {
  public:
    /// Works on the children of the parent, whose size now is the design size.
    explicit ControlLayout(QWidget* parent);
    /// Places the control and remembers its locks.
    void Place(QWidget* control, int left, int top, int width, int height, Locks locks);
    /// Moves or sizes a control after the design: the new place becomes its design place.
    void Replace(QWidget* control, const QRect& geometry);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Placed {
        QPointer<QWidget> control;
        QRect design;
        Locks locks;
    };
    void Apply();
    QWidget* parent_;
    QSize designSize_;
    std::vector<Placed> placed_;
};

}  // namespace platform

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::Locks)
