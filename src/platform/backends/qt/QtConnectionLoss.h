// The desktop program's end when its display goes away while it runs.
#pragma once

namespace tobarin {

// Qt reports a broken X connection with a warning and then calls exit(1), and Xlib's handler does
// the same; exit() would run the static forms' destructors against a toolkit that is gone. Once
// installed, either report ends the process at once, in one line, with status 1 (see
// leaveForLostDisplay).
// Call once, after the QApplication exists.
void installConnectionLossHandling();

}  // namespace tobarin
