#include "forms/Form2.h"

#include <array>
#include <limits>

#include "forms/Form1.h"
#include "forms/Form3.h"
#include "forms/LauncherBalloon.h"
#include "platform/toolkit/WinApi.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {

using namespace mod_RGN_UserFunction;

FormSlot<Form2Class> Form2;

namespace {

FormDesign Form2Design() {
    return {.name = "Form2",
            .caption = "Form2",
            .borderStyle = vbBSNone,
            .showInTaskbar = false,
            .startUpPosition = vbStartUpWindowsDefault};
}

PictureBoxDesign BoxDesign(const char* name, float left, float top, float width, float height) {
    return {.name = name,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .autoRedraw = true,
            .autoSize = true,
            .borderStyle = 0,
            .backColor = vbWindowBackground,
            .foreColor = vbWindowText};
}

// The hint for each direction code; code 0 (inside the box) has none.
constexpr std::array<const char*, 9> kHintTexts = {
    nullptr,
    "もうちょっと下！",
    "もうちょっと上！",
    "もうちょっと右！",
    "もうちょっと右下！",
    "もうちょっと右上！",
    "もうちょっと左！",
    "もうちょっと左下！",
    "もうちょっと左上！",
};

constexpr const char* kTalkThere = "そこ！";
constexpr const char* kQuestionHit = "アタリ！もう一回する？";
constexpr const char* kQuestionMiss = "ハズレ！もう一回する？";
constexpr const char* kQuestionLeftScreen = "ゲーム画面の外に出ました。もう一回する？";

// The hint's direction code: 3 or 6 for left of or right of the box, plus 1 or 2 for above
// or below it; 0 inside. Left and top edges count as inside, right and bottom as outside.
int DirectionCode(float x, float y, float left, float top, float width, float height) {
    // The far edges are taken to single precision before they are compared.
    const float right = left + width;
    const float bottom = top + height;
    int horizontal = 0;
    if (x < left) {
        horizontal = 3;
    } else if (right <= x) {
        horizontal = 6;
    }
    int vertical = 0;
    if (y < top) {
        vertical = 1;
    } else if (bottom <= y) {
        vertical = 2;
    }
    return horizontal + vertical;
}

// One more hit; a hand-edited streak at the top of the 32-bit range stays there.
std::int32_t NextStreak(std::int32_t streak) {
    return streak == std::numeric_limits<std::int32_t>::max() ? streak : streak + 1;
}

}  // namespace

Form2Class::Form2Class()
    : Form(Form2Design()),
      Picture1(addPictureBox(BoxDesign("Picture1", 2760, 240, 975, 855))),
      Picture2(addPictureBox(BoxDesign("Picture2", 2520, 2040, 735, 615))),
      Timer1(addTimer("Timer1", 100, false)) {
    Picture1.onMouseDown = [this](int button, int shift, float x, float y) { Picture1_MouseDown(button, shift, x, y); };
    Timer1.onTimer = [this] { Timer1_Timer(); };
}

// Set-up of an attempt: a frozen snapshot over the whole screen, the pointer hidden, the
// watermelon placed. The toolkit shows the game screen once this returns.
void Form2Class::Form_Load() {
    setWidth(Screen::Width());
    setHeight(Screen::Height());
    Clipboard::Clear();
    keybd_event(VK_SNAPSHOT, 0, 0, 0);
    keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_KEYUP, 0);
    DoEvents();
    setPicture(Clipboard::GetData());
    setTop(0);
    setLeft(0);
    Picture2.setTop(Screen::Height());
    ShowCursor(false);
    PointerHidden = true;
    PlaceMelon();
    HintCount = 0;
    Timer1.setEnabled(true);
}

// Puts the whole watermelon at a random place in the top-left quarter of the screen.
void Form2Class::PlaceMelon() {
    ShowRGNPicture(PIC_MELON, Picture1, true);
    const float r1 = Rnd();
    Picture1.setTop(static_cast<float>(IntDiv(CLng(static_cast<double>(r1) * Screen::Height()), 2)));
    const float r2 = Rnd();
    Picture1.setLeft(static_cast<float>(IntDiv(CLng(static_cast<double>(r2) * Screen::Width()), 2)));
}

// Anywhere on the game screen outside the watermelon's outline: a miss, or the hint.
void Form2Class::Form_MouseDown(int button, int /*shift*/, float x, float y) {
    if (button == vbLeftButton) {
        EndAttempt(Ending::Miss);
    }
    if (button == vbRightButton) {
        if (HintCount >= 1) return;  // the attempt's one hint is used up
        Timer1.setEnabled(false);
        HintCount = HintCount + 1;
        const int code = DirectionCode(x, y, Picture1.left(), Picture1.top(), Picture1.width(), Picture1.height());
        if (code != 0) ShowLauncherBalloon(kHintTexts[static_cast<std::size_t>(code)]);
        TalkTicks = 0;
        Timer1.setEnabled(true);
    }
}

// On the watermelon itself: a hit, or "there!".
void Form2Class::Picture1_MouseDown(int button, int /*shift*/, float /*x*/, float /*y*/) {
    if (button == vbLeftButton) {
        EndAttempt(Ending::Hit);
    }
    if (button == vbRightButton) {
        Timer1.setEnabled(false);
        ShowLauncherBalloon(kTalkThere);
        TalkTicks = 0;
        Timer1.setEnabled(true);
    }
}

// Every 100 ms: hide a balloon shown long enough, then end the attempt if the pointer has
// left the game's three windows.
void Form2Class::Timer1_Timer() {
    if (Form3->visible()) {
        TalkTicks = TalkTicks + 1;
        if (TalkTicks > 20) Form3->setVisible(false);
    }
    const HWND h = getPointWindowHandle();
    const HWND launcher = Form1->hWnd();
    const HWND game = hWnd();
    const HWND balloon = Form3->hWnd();
    if (h != launcher && h != game && h != balloon) EndAttempt(Ending::LeftScreen);
}

// The game screen's window destroyed by another program during an attempt: the attempt ends
// unscored, as when the launcher is closed, the pointer comes back and the launcher greets again.
void Form2Class::Form_QueryUnload(int& /*cancel*/, int unloadMode) {
    if (unloadMode != vbAppTaskManager || !PointerHidden) return;
    Timer1.setEnabled(false);
    PointerHidden = false;
    ShowCursor(true);
    ShowLauncherBalloon(TALK_GREETING);
}

HWND Form2Class::getPointWindowHandle() {
    const std::int32_t x = TwipsToPixelsX(GetCursorXTwips());
    const std::int32_t y = TwipsToPixelsY(GetCursorYTwips());
    HWND h = WindowFromPoint(x, y);
    for (int pass = 0; pass <= 9; ++pass) {
        const HWND parent = GetParent(h);
        if (parent == 0) break;
        h = parent;
    }
    return h;
}

// The three endings: the game screen turns into the watermelon where the box lay, the streak
// is saved, and the player is asked whether to play again. They differ in the picture, the
// streak rule, the pause and the question.
void Form2Class::EndAttempt(Ending ending) {
    Timer1.setEnabled(false);
    ShowCursor(true);
    PointerHidden = false;
    ShowRGNPicture(ending == Ending::Hit ? PIC_MELON_SPLIT : PIC_MELON, *this, true);
    setLeft(Picture1.left());
    setTop(Picture1.top());
    if (ending != Ending::LeftScreen) WaitMs(500);
    Form1->N_HIT = ending == Ending::Hit ? NextStreak(Form1->N_HIT) : 0;
    SaveHitRecord();
    const char* question = ending == Ending::Hit    ? kQuestionHit
                           : ending == Ending::Miss ? kQuestionMiss
                                                    : kQuestionLeftScreen;
    if (MsgBox(question, vbYesNo) == vbYes) {
        ShowLauncherBalloon(TALK_GREETING);
        Unload(*this);
    } else {
        End();
    }
}

// Writes the current streak, and the best one when it has been beaten, then shows both. The two
// writes reach the file together, as one replace, so a kill never leaves one without the other.
void Form2Class::SaveHitRecord() {
    IniWriteBatch record;
    WriteIniValue("DATA", "HIT", Str(Form1->N_HIT));
    if (Form1->m_hit < Form1->N_HIT) {
        Form1->m_hit = Form1->N_HIT;
        WriteIniValue("DATA", "MHIT", Str(Form1->m_hit));
    }
    record.commit();
    Form1->SetRecordLine();
}

}  // namespace tobarin
