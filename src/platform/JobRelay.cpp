#include "platform/JobRelay.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <utility>

namespace platform::detail {

namespace {

const QEvent::Type kRelayCall = static_cast<QEvent::Type>(QEvent::registerEventType());

/// Qt's event queue hands a posted event over under a lock of its own; it is also handed over here in the
/// language's own terms (released by the poster once the call is in the event, acquired by the relay before it
/// takes the call), so that a race detector, which cannot see inside Qt, sees the hand-over too.
std::atomic<unsigned long long> handedOver{0};

class RelayCall : public QEvent {
  public:
    RelayCall() : QEvent(kRelayCall) {}

    void Put(std::function<void()> call) { call_ = std::move(call); }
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

std::unique_ptr<QEvent> MakeRelayCall() {
    return std::make_unique<RelayCall>();
}

void PostToRelay(QObject* relay, std::unique_ptr<QEvent> made, std::function<void()> call) {
    RelayCall* event = made ? static_cast<RelayCall*>(made.release()) : new RelayCall;
    event->Put(std::move(call));
    handedOver.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(relay, event);
}

}  // namespace platform::detail
