// Tells when another program destroys one of the game's top-level X windows (XDestroyWindow, a
// "window kill"): the server's DestroyNotify, read from Qt's connection by Qt's native event filter.
// The backend's own destruction of a window is not reported: it stops watching the window first.
// Only XCB types here, no Xlib: Qt's headers and Xlib's macros do not mix.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>
#include <unordered_set>

struct xcb_connection_t;

namespace tobarin {

class X11DestroyWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    // destroyed runs from the event loop, never from inside Qt's reading of events.
    X11DestroyWatch(xcb_connection_t* connection, std::function<void(unsigned long window)> destroyed);
    ~X11DestroyWatch() override;

    // Watches window. selectEvents: ask the server for its structure events, for a window that is
    // not Qt's (Qt asks for them on its own top-level windows).
    void watch(unsigned long window, bool selectEvents);
    void forget(unsigned long window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_;
    std::function<void(unsigned long)> destroyed_;
    std::unordered_set<unsigned long> windows_;
};

}  // namespace tobarin
