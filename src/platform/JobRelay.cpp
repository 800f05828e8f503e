#include "platform/JobRelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <utility>

namespace platform::detail {

namespace {

const QEvent::Type kRelayCall = static_cast<QEvent::Type>(QEvent::registerEventType());

/// Qt's event queue hands a posted event over under a lock of its own; it is also handed over here in the
/// language's own terms (released by the poster once the event is whole, acquired by the relay before it
/// touches the event), so that a race detector, which cannot see inside Qt, sees the hand-over too.
std::atomic<unsigned long long> handedOver{0};

class RelayCall : public QEvent {
  public:
    explicit RelayCall(std::function<void()> call) : QEvent(kRelayCall), call_(std::move(call)) {}

    std::function<void()> Take() { return std::move(call_); }

  private:
    std::function<void()> call_;
};

class Relay : public QObject {
  protected:
    bool event(QEvent* event) override {
        (void)handedOver.load(std::memory_order_acquire);
        if (event->type() != kRelayCall) {
            return QObject::event(event);
        }
        if (const std::function<void()> call = static_cast<RelayCall*>(event)->Take()) {
            call();
        }
        return true;
    }
};

}  // namespace

QObject* MakeRelay() {
    return new Relay;
}

void PostToRelay(QObject* relay, std::function<void()> call) {
    auto* event = new RelayCall(std::move(call));
    handedOver.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(relay, event);
}

}  // namespace platform::detail
