// The end of the program when the X server goes away. Once the connection is gone, nothing may
// touch the windows any more: the static default instances of the forms would destroy their
// widgets from the exit handlers and crash. The process says so in one line and leaves at once.
#pragma once

struct xcb_connection_t;

namespace tobarin {

// Writes "tobarin: lost the connection to the X display" to stderr (once, even when several
// connections notice at the same time) and ends the process with status 1, running nothing.
[[noreturn]] void leaveForLostDisplay();

// Xlib's handler of a broken connection (the process's own and Qt's Xlib connections alike)
// becomes leaveForLostDisplay.
void installLostDisplayHandler();

// True once the connection has failed for good (the server went away).
bool connectionBroken(xcb_connection_t* connection);

}  // namespace tobarin
