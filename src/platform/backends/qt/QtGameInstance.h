// The running game's side of "one game per display": it holds the display's game selection and
// reports every later start of the game, as Qt's event loop finds its requests.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tobarin {

class X11GameSelection;

class QtGameInstance {
public:
    // onStartedAgain runs on the GUI thread when later starts have asked for the greeting.
    QtGameInstance(std::unique_ptr<X11GameSelection> selection, std::function<void()> onStartedAgain);
    ~QtGameInstance();
    QtGameInstance(const QtGameInstance&) = delete;
    QtGameInstance& operator=(const QtGameInstance&) = delete;

private:
    void takeRequests();

    std::unique_ptr<X11GameSelection> selection_;
    std::function<void()> onStartedAgain_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tobarin
