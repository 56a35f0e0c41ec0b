#include "forms/LauncherBalloon.h"

#include "forms/Form1.h"
#include "forms/Form2.h"
#include "forms/Form3.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {

using namespace mod_RGN_UserFunction;

void ShowLauncherBalloon(const std::string& text) {
    // The anchor is read afresh every time: the launcher's right edge and its top.
    const float x = Form1->left() + Form1->width();
    const float y = Form1->top();
    MakeRGNTalkWindow(Form3, text, x, y, TALK_TAIL_LEFT, false);
}

void GreetAgain() {
    if (Form2.isLoaded()) return;
    ShowLauncherBalloon(TALK_GREETING);
}

}  // namespace tobarin
