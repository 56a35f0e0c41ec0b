// Input and exposures of the backend's own windows (X11DirectWindow), read from Qt's connection:
// its reader thread and event loop already wait on the server, so these windows cost no loop of
// their own. Qt's native event filter sees every event before Qt looks for a window of its own.
// Only XCB types here, no Xlib: Qt's headers and Xlib's macros do not mix.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <functional>
#include <unordered_set>

struct xcb_connection_t;

namespace tobarin {

class X11DirectWindowEvents final : public QObject, public QAbstractNativeEventFilter {
public:
    struct Handlers {
        // A button went down; button is 1 left, 2 middle, 3 right; state the X modifier mask.
        // Called from the event loop, never from inside Qt's reading of events.
        std::function<void(unsigned long window, int button, unsigned state, int x, int y)> buttonPressed;
        // Contents of a rectangle were lost; answered at once (it only puts pixels).
        std::function<void(unsigned long window, int x, int y, int width, int height)> exposed;
        // Whether presses are not taken now (a message box is open). Asked as the press is read,
        // in the order of the server's events: by the time the queued call runs, the box may be
        // gone, and the press must not count then.
        std::function<bool()> pressesBlocked;
    };

    X11DirectWindowEvents(xcb_connection_t* connection, Handlers handlers);
    ~X11DirectWindowEvents() override;

    // Selects the window's presses and exposures on Qt's connection.
    void watch(unsigned long window);
    void forget(unsigned long window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_;
    Handlers handlers_;
    std::unordered_set<unsigned long> windows_;
    std::uint8_t inputOpcode_ = 0;  // XInput's major opcode, known only while tracing
};

}  // namespace tobarin
