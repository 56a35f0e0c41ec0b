// The modal message box and the popup menu, on Qt's own widgets.
#pragma once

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
// default, Escape answers No), "OK" otherwise. Answers vbYes, vbNo or vbOK.
int runMessageBox(const std::string& text, const std::string& title, int style, const OnScreen& onScreen);

// The entries at the screen point; "-" is a separator. The index chosen, or -1.
int runPopupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx);

}  // namespace tobarin
