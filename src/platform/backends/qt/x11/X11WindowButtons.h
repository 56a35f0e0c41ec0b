// The buttons a window manager puts on a dialog's title bar, asked for through the Motif hints
// (_MOTIF_WM_HINTS), which window managers read for decorations: Qt asks only for functions,
// which some of them (openbox) ignore for the minimise and close buttons.
#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace tobarin {

// A title and a border, never a minimise or maximise button; a close button only when asked.
// Sent on Qt's own connection, so it reaches the server in order with Qt's map of the window.
void setDialogButtons(xcb_connection_t* connection, std::uint32_t window, bool closeButton);

}  // namespace tobarin
