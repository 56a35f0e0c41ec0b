// The desktop around the game as the compositor tests set it up, in Xlib (apart from the tests,
// whose names clash with Xlib's macros).
#pragma once

#include <string>

namespace tobarin::e2e {

// Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection.
bool compositorOwnsScreen(const std::string& display);
// A desktop picture of one colour, as a desktop program sets it: the root's background and the
// _XROOTPMAP_ID that compositors paint behind the windows (without one they paint black or grey,
// which would hide black corners). The pixmap outlives this connection.
bool setDesktopColour(const std::string& display, unsigned long rgb, int width, int height);

}  // namespace tobarin::e2e
