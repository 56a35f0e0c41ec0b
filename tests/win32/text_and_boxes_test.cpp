// Japanese text through GDI whatever the system's language, and the modal boxes: message boxes
// with Japanese buttons answered by the keyboard and laid out for the font they show, the popup
// menu's choice and its cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "RecordingSink.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Utf16.h"
#include "platform/backends/win32/Win32Backend.h"
#include "platform/backends/win32/Win32Window.h"

namespace {

using tobarin::FontSpec;
using tobarin::Image;
using tobarin::Win32Backend;

const FontSpec kGameFont{"ＭＳ Ｐゴシック", 9.0, false};

bool allGlyphsPresent(HFONT font, const std::wstring& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    DeleteDC(dc);
    for (WORD g : glyphs)
        if (g == 0xFFFF) return false;
    return true;
}

TEST(Win32Text, TheGameFontHasJapaneseGlyphsAndProportionalWidths) {
    Win32Backend backend;
    HFONT font = backend.fonts().font(kGameFont);
    EXPECT_TRUE(allGlyphsPresent(font, tobarin::toUtf16("そこ！はいいえ終了バージョン情報")));
    // A proportional face: the full-width exclamation mark is narrower than a kana.
    const int kana = backend.textWidthPx(kGameFont, "そ");
    EXPECT_GT(kana, 0);
    EXPECT_LT(backend.textWidthPx(kGameFont, "！"), kana);
    EXPECT_LT(backend.textWidthPx(kGameFont, "ii"), backend.textWidthPx(kGameFont, "MM"));
}

TEST(Win32Text, DrawingTouchesOnlyTheClipAndKeepsAlpha) {
    Win32Backend backend;
    const std::uint32_t background = 0xFFFFFFFFu;
    Image image(80, 30, background);
    const tobarin::Region clip = tobarin::Region::fromRect({0, 0, 40, 30});
    backend.drawText(image, &clip, 2, 2, FontSpec{kGameFont.name, 14.0, true}, 0xFF000000u, "そこそこそこ");
    int inked = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
            if (x >= 40) {
                EXPECT_EQ(p, background) << "outside the clip " << x << "," << y;
            }
            if (p != background) ++inked;
        }
    EXPECT_GT(inked, 20);
}

int inkedPixels(const Image& image, std::uint32_t background) {
    int inked = 0;
    for (std::uint32_t p : image.pixels) inked += p != background;
    return inked;
}

// The About box's labels and the game's own font: each in the face the design names where the
// system has it, else the nearest of its kind, and bold where bold is asked.
TEST(Win32Text, LabelsGetTheFaceOfTheirKindAndTheirWeight) {
    struct Case {
        FontSpec font;
        std::vector<std::wstring> faces;  // the face named and its nearest of kind on this system
        const char* sample;
    };
    const Case cases[] = {
        {{"ＭＳ Ｐ明朝", 11.25, true}, {L"ＭＳ Ｐ明朝", L"MS PMincho", L"Yu Mincho", L"IPAPMincho"}, "Tobarin"},
        {{"Times New Roman", 9.75, true}, {L"Times New Roman", L"Liberation Serif"}, "Version 1.0.0"},
        {kGameFont, {L"ＭＳ Ｐゴシック", L"MS PGothic", L"MS UI Gothic", L"IPAPGothic"}, "見えないスイカ"},
    };
    Win32Backend backend;
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.name);
        HGDIOBJ old = SelectObject(dc, backend.fonts().font(c.font));
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        EXPECT_EQ(std::wstring(face), backend.fonts().faceFor(c.font.name)) << "GDI gave another face";
        EXPECT_NE(std::find(c.faces.begin(), c.faces.end(), std::wstring(face)), c.faces.end())
            << tobarin::toUtf8(face);
        EXPECT_EQ(metrics.tmWeight >= FW_BOLD, c.font.bold) << metrics.tmWeight;
        // Bold shows: the same text in the same face inks more pixels than its regular weight.
        FontSpec regular = c.font, bold = c.font;
        regular.bold = false;
        bold.bold = true;
        Image thin(200, 30, 0xFFFFFFFFu), thick(200, 30, 0xFFFFFFFFu);
        backend.drawText(thin, nullptr, 2, 2, regular, 0xFF000000u, c.sample);
        backend.drawText(thick, nullptr, 2, 2, bold, 0xFF000000u, c.sample);
        EXPECT_GT(inkedPixels(thick, 0xFFFFFFFFu), inkedPixels(thin, 0xFFFFFFFFu) * 11 / 10);
    }
    DeleteDC(dc);
}

// Presses and releases the keys, as the keyboard would.
void pressKeys(const std::vector<WORD>& keys) {
    for (WORD key : keys) win32test::pressKey(key);
}

// Sends the keys to the message box once it is there, and notes its button texts.
struct BoxAnswerer {
    std::vector<WORD> keys;
    std::wstring yes, no;
    bool seen = false;

    int ticks = 0;

    void look() {
        if (++ticks > 100) pressKeys({VK_RETURN});  // fail rather than hang
        HWND box = FindWindowW(L"#32770", L"タイトル");
        if (!box || seen || !IsWindowVisible(box) || GetForegroundWindow() != box) return;
        seen = true;
        wchar_t text[32] = {};
        GetDlgItemTextW(box, IDYES, text, 32);
        yes = text;
        GetDlgItemTextW(box, IDNO, text, 32);
        no = text;
        SetForegroundWindow(box);
        pressKeys(keys);
    }
};

TEST(Win32Boxes, MessageBoxShowsJapaneseButtonsAndAnswers) {
    struct Case {
        int style;
        std::vector<WORD> keys;
        int answer;
    };
    const Case cases[] = {{tobarin::vbYesNo, {VK_RETURN}, tobarin::vbYes},
                          {tobarin::vbYesNo, {VK_TAB, VK_SPACE}, tobarin::vbNo},
                          {tobarin::vbYesNo, {VK_RIGHT, VK_RETURN}, tobarin::vbNo},
                          // A question has no cancel: Escape does nothing, Return then answers.
                          {tobarin::vbYesNo, {VK_ESCAPE, VK_RETURN}, tobarin::vbYes},
                          {tobarin::vbOKOnly, {VK_ESCAPE}, tobarin::vbOK}};
    for (const Case& c : cases) {
        Win32Backend backend;
        win32test::RecordingSink sink;
        backend.setEventSink(&sink);
        BoxAnswerer answerer;
        answerer.keys = c.keys;
        sink.onTimer = [&answerer](int) { answerer.look(); };
        const int timer = backend.startTimer(50);
        EXPECT_EQ(backend.messageBox("本文", "タイトル", c.style), c.answer);
        backend.stopTimer(timer);
        EXPECT_TRUE(answerer.seen);
        if (c.style == tobarin::vbYesNo) {
            EXPECT_EQ(answerer.yes, L"はい");
            EXPECT_EQ(answerer.no, L"いいえ");
        }
    }
}

// The system's message font for the box's life: the box must not depend on it.
class MessageFont {
public:
    explicit MessageFont(const wchar_t* face) {
        saved_.cbSize = sizeof saved_;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
        if (!face) return;
        NONCLIENTMETRICSW changed = saved_;
        wcsncpy(changed.lfMessageFont.lfFaceName, face, LF_FACESIZE - 1);
        changed.lfMessageFont.lfCharSet = DEFAULT_CHARSET;
        set_ = SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof changed, &changed, 0);
    }
    ~MessageFont() {
        if (set_) SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
    }
    MessageFont(const MessageFont&) = delete;
    MessageFont& operator=(const MessageFont&) = delete;

private:
    NONCLIENTMETRICSW saved_{};
    BOOL set_ = FALSE;
};

std::wstring faceOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    return lf.lfFaceName;
}

RECT clientRectOnScreen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// What the open box shows, measured in the font its controls were given.
struct BoxLook {
    std::wstring textFace;
    int lines = 0;             // lines the static text's rectangle breaks the text into
    bool textHeld = false;     // the rectangle holds every line, whole
    bool buttonsHeld = false;  // each caption fits its button
    bool controlsInside = false;
    bool boxOnWorkArea = false;
};

BoxLook lookAt(HWND box) {
    BoxLook look;
    HWND text = GetDlgItem(box, 0xFFFF);
    if (!text) return look;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
    look.textFace = faceOf(font);
    wchar_t buffer[1024] = {};
    GetWindowTextW(text, buffer, 1024);
    RECT held{};
    GetClientRect(text, &held);
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT need{0, 0, held.right, 0};
    DrawTextW(dc, buffer, -1, &need,
              DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
    look.lines = (need.bottom - need.top) / std::max<LONG>(1, metrics.tmHeight);
    look.textHeld = need.right <= held.right && need.bottom <= held.bottom;
    look.buttonsHeld = true;
    for (int id : {IDOK, IDYES, IDNO}) {
        HWND button = GetDlgItem(box, id);
        if (!button) continue;
        GetWindowTextW(button, buffer, 1024);
        SIZE caption{};
        GetTextExtentPoint32W(dc, buffer, static_cast<int>(wcslen(buffer)), &caption);
        RECT r{};
        GetClientRect(button, &r);
        look.buttonsHeld = look.buttonsHeld && caption.cx + 4 <= r.right && caption.cy + 4 <= r.bottom;
    }
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    const RECT client = clientRectOnScreen(box);
    look.controlsInside = true;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        look.controlsInside = look.controlsInside && inside(r, client);
    }
    RECT work{}, outer{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(box, &outer);
    look.boxOnWorkArea = inside(outer, work);
    return look;
}

TEST(Win32Boxes, MessageBoxIsLaidOutForTheFontItShows) {
    struct Case {
        const char* text;
        int style;
        int lines;  // every line whole on a line of its own
    };
    const std::string longPath = "記録を保存できませんでした。\nC:\\" + std::string(400, 'x') + "\\tobarin.ini";
    const Case texts[] = {{"ゲーム画面の外に出ました。もう一回する？", tobarin::vbYesNo, 1},
                          {"アタリ！もう一回する？", tobarin::vbYesNo, 1},
                          {"記録を保存できませんでした。\nC:\\users\\player\\AppData\\Roaming\\tobarin\\tobarin.ini",
                           tobarin::vbOKOnly, 2},
                          {"It failed in plastic surgery of a window.", tobarin::vbOKOnly, 1},
                          // Wider than the screen: wrapped, yet all of it inside the box.
                          {longPath.c_str(), tobarin::vbOKOnly, 0}};
    // Without and with a Japanese system message font (Wine links MS UI Gothic to IPA P Gothic here).
    const wchar_t* messageFonts[] = {nullptr, L"MS UI Gothic"};
    for (const wchar_t* messageFont : messageFonts) {
        const MessageFont systemFont(messageFont);
        for (const Case& c : texts) {
            SCOPED_TRACE(std::string(c.text).substr(0, 60) + (messageFont ? " (Japanese message font)" : ""));
            Win32Backend backend;
            win32test::RecordingSink sink;
            backend.setEventSink(&sink);
            std::optional<BoxLook> look;
            int ticks = 0;
            sink.onTimer = [&](int) {
                HWND box = FindWindowW(L"#32770", L"Tobarin");
                if (++ticks > 100 && box) PostMessageW(box, WM_COMMAND, IDNO, 0);  // fail rather than hang
                if (!box || look || !IsWindowVisible(box)) return;
                look = lookAt(box);
                PostMessageW(box, WM_COMMAND, c.style == tobarin::vbYesNo ? IDNO : IDOK, 0);
            };
            const int timer = backend.startTimer(30);
            backend.messageBox(c.text, "Tobarin", c.style);
            backend.stopTimer(timer);
            ASSERT_TRUE(look.has_value());
            EXPECT_EQ(look->textFace, backend.fonts().faceFor("ＭＳ Ｐゴシック"));
            EXPECT_TRUE(look->textHeld);
            if (c.lines > 0) {
                EXPECT_EQ(look->lines, c.lines) << "a line was wrapped";
            } else {
                EXPECT_GT(look->lines, 2);
            }
            EXPECT_TRUE(look->buttonsHeld);
            EXPECT_TRUE(look->controlsInside);
            EXPECT_TRUE(look->boxOnWorkArea);
        }
    }
}

TEST(Win32Boxes, MessageBoxTakesTheInputOfTheGameAndGivesTheFrontBack) {
    Win32Backend backend;
    win32test::RecordingSink sink;
    backend.setEventSink(&sink);
    const tobarin::HWND game = backend.createWindow(
        tobarin::WindowOptions{tobarin::WindowKind::Frameless, 0, "", {100, 100, 150, 150}, nullptr});
    backend.presentWindow(game, Image(50, 50));
    backend.setWindowVisible(game, true);
    ASSERT_TRUE(win32test::pumpUntil([&] { return backend.foregroundWindow() == game; }));
    std::optional<bool> gameEnabled;
    sink.onTimer = [&](int) {
        HWND box = FindWindowW(L"#32770", L"Tobarin");
        if (!box || gameEnabled || !IsWindowVisible(box)) return;
        gameEnabled = IsWindowEnabled(tobarin::toNative(game)) != FALSE;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    };
    const int timer = backend.startTimer(30);
    backend.messageBox("記録を保存できませんでした。", "Tobarin", tobarin::vbOKOnly);
    backend.stopTimer(timer);
    ASSERT_TRUE(gameEnabled.has_value());
    EXPECT_FALSE(*gameEnabled) << "the game's window took input while the box was open";
    EXPECT_TRUE(IsWindowEnabled(tobarin::toNative(game)));
    EXPECT_TRUE(win32test::pumpUntil([&] { return backend.foregroundWindow() == game; }))
        << "the window in front before the box is not in front after it";
}

TEST(Win32Boxes, PopupMenuAnswersTheChosenIndexOrNone) {
    struct Case {
        std::vector<WORD> keys;
        int chosen;
    };
    // Down goes to the first entry, Up wraps round to the last.
    const Case cases[] = {{{VK_DOWN, VK_RETURN}, 0}, {{VK_UP, VK_RETURN}, 3}, {{VK_ESCAPE}, -1}};
    for (const Case& c : cases) {
        Win32Backend backend;
        win32test::RecordingSink sink;
        backend.setEventSink(&sink);
        const tobarin::HWND owner = backend.createWindow(
            tobarin::WindowOptions{tobarin::WindowKind::Frameless, 0, "", {100, 100, 150, 150}, nullptr});
        backend.presentWindow(owner, Image(50, 50));
        backend.setWindowVisible(owner, true);
        std::size_t sent = 0;
        int ticks = 0, shownTicks = 0;
        sink.onTimer = [&](int) {
            // A menu that never took the keys is closed, so that the test fails instead of hanging.
            if (++ticks > 100) pressKeys({VK_ESCAPE});
            HWND menu = FindWindowW(L"#32768", nullptr);  // the menu's window class
            if (!menu || !IsWindowVisible(menu)) return;
            // One key a tick, from the tick after the menu showed: each is taken before the next.
            if (++shownTicks > 1 && sent < c.keys.size()) pressKeys({c.keys[sent++]});
        };
        const int timer = backend.startTimer(50);
        const std::vector<tobarin::MenuEntry> entries = {
            {"終了", true}, {"-", true}, {"無効", false}, {"バージョン情報", true}};
        EXPECT_EQ(backend.popupMenu(entries, {110, 110}), c.chosen);
        backend.stopTimer(timer);
        EXPECT_EQ(sent, c.keys.size());
    }
}

TEST(Win32Loop, TimersFireInTheLoopUntilDone) {
    Win32Backend backend;
    win32test::RecordingSink sink;
    backend.setEventSink(&sink);
    const int fast = backend.startTimer(20), slow = backend.startTimer(60);
    EXPECT_NE(fast, slow);
    backend.runLoopUntil([&] { return sink.ticks[slow] >= 2; });
    EXPECT_GE(sink.ticks[fast], 2);
    backend.stopTimer(fast);
    const int before = sink.ticks[fast];
    backend.runLoopUntil([&] { return sink.ticks[slow] >= 4; });
    EXPECT_EQ(sink.ticks[fast], before) << "a stopped timer stays quiet";
}

}  // namespace
