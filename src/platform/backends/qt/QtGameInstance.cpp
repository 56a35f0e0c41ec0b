#include "platform/backends/qt/QtGameInstance.h"

#include <QSocketNotifier>

#include "platform/backends/qt/x11/X11GameSelection.h"

namespace tobarin {

QtGameInstance::QtGameInstance(std::unique_ptr<X11GameSelection> selection, std::function<void()> onStartedAgain)
    : selection_(std::move(selection)),
      onStartedAgain_(std::move(onStartedAgain)),
      notifier_(std::make_unique<QSocketNotifier>(selection_->fd(), QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { takeRequests(); });
    // A start that came while the selection was being claimed already waits in XCB's queue,
    // where the socket's notifier cannot see it.
    takeRequests();
}

QtGameInstance::~QtGameInstance() = default;

void QtGameInstance::takeRequests() {
    // Starts that came together are one request: the greeting shows once.
    if (selection_->takeRequests() > 0) onStartedAgain_();
}

}  // namespace tobarin
