// Japanese text through GDI whatever the system's language, and the modal boxes: message boxes
// with Japanese buttons answered by the keyboard, the popup menu's choice and its cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingSink.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Utf16.h"
#include "platform/backends/win32/Win32Backend.h"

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
        const std::vector<tobarin::MenuEntry> entries = {{"終了", true}, {"-", true}, {"無効", false}, {"バージョン情報", true}};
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
