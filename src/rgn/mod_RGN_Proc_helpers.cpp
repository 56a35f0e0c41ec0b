// Small helpers of the kit: a pause, unloading the other forms, and the pointer in twips.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/Numbers.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::mod_RGN_Proc {

void WaitMs(double ms) {
    DoEvents();
    // Sleep takes an unsigned count: a negative wait is no wait.
    Sleep(static_cast<std::uint32_t>(std::max<std::int32_t>(0, CLng(ms))));
}

void UnloadOtherForms(const std::string& name) {
    // The forms loaded at the call. Unloading one runs its close handling, which may unload
    // others in turn: each form is looked up again before it is touched, and one already
    // gone or on its way out is left alone.
    const std::vector<Form*> loaded = Forms();
    for (Form* form : loaded) {
        const std::vector<Form*> now = Forms();
        if (std::find(now.begin(), now.end(), form) == now.end()) continue;
        if (!form->loaded() || form->unloading()) continue;
        if (form->name() != name) Unload(*form);
    }
}

std::int32_t GetCursorXTwips() {
    POINTAPI pt{0, 0};
    GetCursorPos(&pt);
    return CLng(static_cast<double>(pt.x) * Screen::TwipsPerPixelX());
}

std::int32_t GetCursorYTwips() {
    POINTAPI pt{0, 0};
    GetCursorPos(&pt);
    return CLng(static_cast<double>(pt.y) * Screen::TwipsPerPixelY());
}

}  // namespace tobarin::mod_RGN_Proc
