/*
 * Writes the five-word Motif hints property on a window, replacing any earlier value. Looking up
 * the atom costs a round trip on each call; the property itself is sent without waiting for an
 * answer.
 */
#include "platform/backends/qt/x11/X11WindowButtons.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tobarin {

namespace {

// The Motif hints' fields and bits, as window managers read them.
constexpr std::uint32_t kHintsFunctions = 1u << 0, kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2, kFunctionClose = 1u << 5;
constexpr std::uint32_t kDecorBorder = 1u << 1, kDecorTitle = 1u << 3, kDecorMenu = 1u << 4;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    // The 0 lets the server create the atom when nobody has used the name yet, so NONE comes back
    // only when the request fails.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
}

}  // namespace

void setDialogButtons(xcb_connection_t* connection, std::uint32_t window, bool closeButton) {
    if (!connection || !window) return;
    const xcb_atom_t hints = internAtom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE) return;
    // The first word, 3, says that the next two count. Functions are 0x24 with a close button and
    // 0x04 without; decorations are 0x1A either way.
    const std::uint32_t value[5] = {
        kHintsFunctions | kHintsDecorations,
        kFunctionMove | (closeButton ? kFunctionClose : 0u),
        kDecorBorder | kDecorTitle | kDecorMenu,
        0,  // input mode
        0,  // status
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, hints, hints, 32, 5, value);
    xcb_flush(connection);
}

}  // namespace tobarin
