/*
 * Takes presses and exposures on a registered set of windows out of the event stream Qt reads and
 * passes them to the callbacks. Calling watch adds an id to the set and selects its events, after
 * which nativeEventFilter answers for that id until forget removes it. A result of true keeps an
 * event from Qt, and false lets Qt go on with it. Exposures are handled inside the filter itself,
 * while presses are queued to the event loop.
 */
#include "platform/backends/qt/x11/X11DirectWindowEvents.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <cstdlib>
#include <QMetaObject>

#include "platform/backends/qt/QtSetUpTrace.h"

namespace tobarin {

X11DirectWindowEvents::X11DirectWindowEvents(xcb_connection_t* connection, Handlers handlers)
    : connection_(connection), handlers_(std::move(handlers)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Qt reads presses on its own windows as XInput 2 events: traced by that extension's code.
    if (setUpTraceOn()) {
        static constexpr char kXInput[] = "XInputExtension";
        // The length leaves out the terminating zero that sizeof counts. Without a reply or the
        // extension, inputOpcode_ stays 0 and the filter skips its XInput test.
        const auto cookie = xcb_query_extension(connection_, sizeof kXInput - 1, kXInput);
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection_, cookie, nullptr)) {
            if (reply->present) inputOpcode_ = reply->major_opcode;
            std::free(reply);
        }
    }
}

X11DirectWindowEvents::~X11DirectWindowEvents() {
    // The application object may already be gone when this runs, and instance() is then null.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11DirectWindowEvents::watch(unsigned long window) {
    // Registered before the server is asked, so the first event already finds its id here.
    windows_.insert(window);
    const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(connection_, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK, &mask);
    // Without the flush the selection could sit in the output buffer while the window's first
    // events pass.
    xcb_flush(connection_);
}

// The server's event selection stays; later events for this id simply go on to Qt.
void X11DirectWindowEvents::forget(unsigned long window) { windows_.erase(window); }

bool X11DirectWindowEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    constexpr std::uint16_t kXIButtonPress = 4;
    // The top bit marks events made with SendEvent, so 0x84 and 0x04 both count as a button press.
    // Extension events share one type, hence the further test of opcode and event number.
    if (inputOpcode_ && (event->response_type & 0x7F) == XCB_GE_GENERIC &&
        reinterpret_cast<const xcb_ge_generic_event_t*>(event)->extension == inputOpcode_ &&
        reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type == kXIButtonPress)
        traceStep("press: read from the server (XInput 2)");
    switch (event->response_type & 0x7F) {
        case XCB_BUTTON_PRESS: {
            traceStep("press: read from the server");
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (!windows_.contains(press->event)) return false;
            if (handlers_.pressesBlocked && handlers_.pressesBlocked()) return true;
            // Copied out because the event's memory is not ours once the filter returns, and the
            // queued call runs later.
            const unsigned long window = press->event;
            const int button = press->detail, x = press->event_x, y = press->event_y;
            const unsigned state = press->state;
            // The core may run a modal loop from a press: that waits for the event loop, outside
            // Qt's reading of events, as the presses on Qt's own windows do.
            QMetaObject::invokeMethod(
                this, [this, window, button, state, x, y] { handlers_.buttonPressed(window, button, state, x, y); },
                Qt::QueuedConnection);
            return true;
        }
        case XCB_BUTTON_RELEASE:
            // Swallowed without a callback, since Qt never saw the press it ends.
            return windows_.contains(reinterpret_cast<const xcb_button_release_event_t*>(event)->event);
        case XCB_EXPOSE: {
            const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
            if (!windows_.contains(expose->window)) return false;
            handlers_.exposed(expose->window, expose->x, expose->y, expose->width, expose->height);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace tobarin
