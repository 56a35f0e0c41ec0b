/*
 * Keeps a set of window ids and matches it against the DestroyNotify events that pass through Qt's
 * native event filter. A hit takes the window out of the set and queues a call to the callback, so
 * one watch gives at most one report. The filter returns false throughout, which leaves Qt to
 * handle the events as usual.
 */
#include "platform/backends/qt/x11/X11DestroyWatch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QMetaObject>

namespace tobarin {

X11DestroyWatch::X11DestroyWatch(xcb_connection_t* connection, std::function<void(unsigned long)> destroyed)
    : connection_(connection), destroyed_(std::move(destroyed)) {
    // The application object must exist by now, whereas the destructor copes with it being gone
    // already.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11DestroyWatch::~X11DestroyWatch() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11DestroyWatch::watch(unsigned long window, bool selectEvents) {
    windows_.insert(window);
    if (!selectEvents) return;
    // Added to what the window already selects, which a change of the mask would replace.
    const xcb_get_window_attributes_cookie_t cookie =
        xcb_get_window_attributes(connection_, static_cast<xcb_window_t>(window));
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(connection_, cookie, nullptr);
    if (reply == nullptr) return;
    const std::uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    free(reply);
    xcb_change_window_attributes(connection_, static_cast<xcb_window_t>(window), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

void X11DestroyWatch::forget(unsigned long window) { windows_.erase(window); }

bool X11DestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by a client with SendEvent, so it is masked off before
    // comparing.
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    const unsigned long window = destroy->window;
    // A second notice for the same window finds nothing here and is ignored.
    if (!windows_.erase(window)) return false;
    // The core unloads forms and may open boxes in answer: outside Qt's reading of events.
    QMetaObject::invokeMethod(
        this, [this, window] { destroyed_(window); }, Qt::QueuedConnection);
    return false;
}

}  // namespace tobarin
