// The modal message box and the popup menu, on Qt's own widgets.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/backends/Backend.h"

namespace tobarin {

// Called once the box is on the screen (mapped and exposed), to put it above the game's windows
// and give it the keyboard.
using OnScreen = std::function<void(QWidget&)>;

// A box with the text, the title, no icon and Japanese buttons: "はい"/"いいえ" for vbYesNo (Yes the
// default; a question has no cancel, so Escape and the window's close do nothing and the box has
// no close button), "OK" otherwise. It opens centred on `screen`, the area the game's screen covers,
// and cannot be minimised. Answers vbYes, vbNo or vbOK. ownWindow: the box bypasses the window
// manager as the game's other windows do (its own title bar, stacked among them by the game),
// for compositors that draw such windows above every managed one.
// created, when given, is called once the box's native window exists, before it is shown.
int runMessageBox(const std::string& text, const std::string& title, int style, const QRect& screen, bool ownWindow,
                  const OnScreen& onScreen, const std::function<void(QWidget&)>& created = {});

// Makes a modal window of the game one that cannot be lost: no minimise or maximise button on its
// title bar (a close button only when asked), and a window manager that minimises it anyway
// (there is no taskbar entry to bring it back, and the game waits for it) has it shown again.
// Call once its native window exists, before it is shown.
void keepOnScreen(QWidget& window, bool closeButton);

// The entries at the screen point; "-" is a separator. The index chosen, or -1.
int runPopupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx);

}  // namespace tobarin
