/*
 * Settles which process is the display's one game and carries a later start's request to it. The
 * claim reads the selection's owner under a server grab, then either messages that owner and
 * disconnects, or creates a window and makes it the owner. In the second case the object keeps the
 * connection, and takeRequests counts the messages that later starts send. Both sides recognise a
 * message by the same interned atom.
 */
#include "platform/backends/qt/x11/X11GameSelection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tobarin {

namespace {

constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;
constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;

// Per screen, as selections of a display's managers are named (WM_S0, _NET_SYSTEM_TRAY_S0).
std::string selectionName(int screen) { return "_TOBARIN_GAME_S" + std::to_string(screen); }
constexpr const char* kRequestName = "_TOBARIN_GREET_AGAIN";

// Only sends the question; atomOf waits for the answer. The 0 has the server create a missing
// atom, so the first start gets one too.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, const std::string& name) {
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
}

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t asked) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, asked, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : kNoAtom;
    std::free(reply);
    return atom;
}

xcb_window_t rootOf(xcb_connection_t* c, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // With two screens, screen 1 takes one step and rem falls from 2 to 1; with a single screen
    // rem reaches 0 and the result is kNoWindow.
    for (int i = 0; it.rem > 0 && i < screen; ++i) xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : kNoWindow;
}

// Waits until the server has carried out everything sent so far.
void settle(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

// A plain XCB connection: the selection needs none of Xlib's set-up, and each question here goes
// out with the others it does not depend on, so the check costs three round trips.
X11GameSelection::Outcome X11GameSelection::claim(std::unique_ptr<X11GameSelection>& held) {
    // An earlier claim of this process must go first, or its own window would be found below as
    // another game's.
    held.reset();
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    const xcb_window_t root = xcb_connection_has_error(c) ? kNoWindow : rootOf(c, screen);
    if (root == kNoWindow) {
        // xcb_connect returns an object even on failure, and it has to be released this way as
        // well.
        xcb_disconnect(c);
        return Outcome::NoDisplay;
    }
    const auto selectionAsked = askAtom(c, selectionName(screen));
    const auto requestAsked = askAtom(c, kRequestName);
    // Both names were asked before this first wait, so they share one round trip.
    const xcb_atom_t selection = atomOf(c, selectionAsked);
    const xcb_atom_t request = atomOf(c, requestAsked);

    // Until the ungrab the server carries out no other client's requests, so nobody can take the
    // selection between the look at its owner and the claim.
    xcb_grab_server(c);
    xcb_get_selection_owner_reply_t* ownerReply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = ownerReply ? ownerReply->owner : kNoWindow;
    std::free(ownerReply);
    if (owner != kNoWindow) {
        // An event sent with no mask goes to the client that created the window: the owner.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = owner;
        event.type = request;
        // xcb_send_event reads a full 32 bytes, whatever the event's type.
        char wire[32] = {};
        std::memcpy(wire, &event, sizeof event);
        xcb_send_event(c, 0, owner, XCB_EVENT_MASK_NO_EVENT, wire);
        xcb_ungrab_server(c);
        // Disconnecting does not send what is still buffered; waiting for a reply gets the message
        // and the ungrab to the server first.
        settle(c);
        xcb_disconnect(c);
        return Outcome::OtherRuns;
    }
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t overrideRedirect = 1;
    // An input-only window must have depth and border 0. It is never mapped and serves only as the
    // selection's owner and the address for messages.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_ungrab_server(c);
    // When claim returns, the selection is already held and the grab is over.
    settle(c);
    // The object takes over the connection, so this path does not disconnect.
    held.reset(new X11GameSelection(c, window, request));
    return Outcome::Claimed;
}

X11GameSelection::X11GameSelection(xcb_connection_t* connection, std::uint32_t window, std::uint32_t request)
    : connection_(connection), window_(window), request_(request) {}

X11GameSelection::~X11GameSelection() {
    xcb_destroy_window(connection_, window_);
    // Needed before the disconnect, which would drop the buffered destroy request.
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

int X11GameSelection::fd() const { return xcb_get_file_descriptor(connection_); }

int X11GameSelection::takeRequests() {
    int requests = 0;
    // Polling never blocks and ends at null. Events of other kinds are freed uncounted: two
    // requests and one other event give 2.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(event)->type == request_)
            ++requests;
        std::free(event);
    }
    return requests;
}

}  // namespace tobarin
