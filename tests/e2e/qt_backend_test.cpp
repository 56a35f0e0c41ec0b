// The desktop backend on a real X server (a private Xvfb), where it goes beyond the promises every
// backend keeps (tests/contract): the kinds of window and their X properties, exact shapes, foreign
// windows below ours, a topmost dialog, Print Screen against the server's own picture, dialogs and
// menus driven through XTest, fonts, modifiers, the keypad's Enter, a present shown by a sleep, and
// the loops.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QClipboard>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "BackendOnXvfb.h"
#include "platform/backends/qt/QtFonts.h"
#include "platform/backends/qt/x11/X11Services.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

using QtBackendTest = BackendOnXvfbTest;

// ---- windows and shapes

TEST_F(QtBackendTest, EachKindOfWindowIsCreatedAsTheGameNeedsIt) {
    const HWND frameless = makeWindow({40, 500, 140, 560}, 0xFF808000);
    const HWND dialog = makeWindow({300, 450, 480, 520}, 0xFFD4D0C8, WindowKind::Dialog, 0, nullptr, "バージョン情報");
    const HWND child = makeWindow({10, 20, 50, 40}, 0xFF000080, WindowKind::Child, frameless);
    ASSERT_TRUE(settle([&] { return x().isMapped(frameless) && x().isMapped(dialog) && x().isMapped(child); }));

    // The shaped windows bypass any window manager; the dialog is an ordinary managed window.
    EXPECT_TRUE(x().isOverrideRedirect(frameless));
    EXPECT_FALSE(x().isOverrideRedirect(dialog));
    EXPECT_EQ(x().geometry(frameless), (WindowGeometry{40, 500, 100, 60}));
    EXPECT_EQ(x().geometry(dialog), (WindowGeometry{300, 450, 180, 70}));
    EXPECT_EQ(x().geometry(child), (WindowGeometry{50, 520, 40, 20}));
    EXPECT_EQ(x().parent(child), static_cast<WindowId>(frameless));
    EXPECT_EQ(x().name(dialog), "バージョン情報");

    // The dialog asks the window manager to keep it off the taskbar and carries its icon.
    const auto states = x().atomNames(dialog, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    EXPECT_TRUE(x().hasProperty(dialog, "_NET_WM_ICON"));

    backend().setWindowCaption(dialog, "Tobarin");
    EXPECT_TRUE(settle([&] { return x().name(dialog) == "Tobarin"; }));
    backend().setWindowGeometry(frameless, {0, 0, kScreenWidth, kScreenHeight});
    EXPECT_TRUE(settle([&] { return x().geometry(frameless) == WindowGeometry{0, 0, kScreenWidth, kScreenHeight}; }));
}

TEST_F(QtBackendTest, WindowShapeHoldsExactlyTheRegionGiven) {
    const Region ring = roundRing(80, 18);
    const Region twoBlocks = Region::fromRects(std::vector<Rect>{{0, 0, 30, 30}, {50, 50, 80, 80}});
    const struct {
        const char* name;
        std::optional<Region> shape;  // nullopt: no shape
    } cases[] = {
        {"round ring", ring},       {"two blocks", twoBlocks}, {"empty region", Region{}},
        {"no shape", std::nullopt}, {"ring again", ring},
    };
    const HWND window = makeWindow({100, 100, 180, 180}, 0xFF3060C0);
    ASSERT_TRUE(settle([&] { return x().isMapped(window); }));
    for (const auto& c : cases) {
        EXPECT_TRUE(backend().setWindowShape(window, c.shape ? &*c.shape : nullptr)) << c.name;
        const Region expected = c.shape ? *c.shape : Region::fromRect({0, 0, 80, 80});
        EXPECT_TRUE(settle([&] { return Region::fromRects(x().boundingShape(window)) == expected; })) << c.name;
    }

    const HWND child = makeWindow({0, 0, 80, 80}, 0xFFFFFFFF, WindowKind::Child, window, &ring);
    EXPECT_TRUE(settle([&] { return x().isMapped(child) && Region::fromRects(x().boundingShape(child)) == ring; }));
}

TEST_F(QtBackendTest, WindowFromPointSeesForeignWindowsBelowOurs) {
    const WindowId below = foreignWindow(300, 100, 200, 200, 0x808080);
    const Region ring = squareRing(120, 40);  // a hole at 40..80 in both directions
    const HWND top = makeWindow({320, 120, 440, 240}, 0xFF2040A0, WindowKind::Frameless, 0, &ring);
    ASSERT_TRUE(settle([&] { return x().isMapped(top) && showsColour(420, 130, 0x2040A0); }));

    const struct {
        const char* name;
        int x, y;
        HWND expected;
    } cases[] = {
        {"on the ring", 420, 130, top},
        {"in the ring's hole", 380, 180, static_cast<HWND>(below)},
        {"on the foreign window around", 305, 105, static_cast<HWND>(below)},
    };
    for (const auto& c : cases) EXPECT_EQ(backend().windowFromPoint({c.x, c.y}), c.expected) << c.name;
    saveShotIfAsked(x().screenshot(), "shaped_windows");
    EXPECT_EQ(backend().parentOf(static_cast<HWND>(below)), 0);
}

TEST_F(QtBackendTest, TopmostDialogAsksTheWindowManagerToKeepItAbove) {
    const HWND dialog = makeWindow({600, 300, 720, 380}, 0xFFD4D0C8, WindowKind::Dialog, 0, nullptr, "topmost");
    backend().setWindowTopmost(dialog);
    ASSERT_TRUE(settle([&] { return x().isMapped(dialog); }));
    // Shown again, it asks a window manager to keep it above the others.
    backend().setWindowVisible(dialog, false);
    backend().setWindowVisible(dialog, true);
    ASSERT_TRUE(settle([&] { return x().isMapped(dialog); }));
    const auto states = x().atomNames(dialog, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    const HWND later = makeWindow({650, 320, 800, 420}, 0xFF00FF00);
    ASSERT_TRUE(settle([&] { return x().isMapped(later); }));
    EXPECT_EQ(backend().windowFromPoint({700, 350}), dialog);
    backend().setForegroundWindow(later);
    backend().processPendingEvents();
    EXPECT_EQ(backend().windowFromPoint({700, 350}), dialog);
}

// Beyond the contract's pass of events: here a sleep alone brings presented pixels to the screen.
TEST_F(QtBackendTest, PresentedPixelsReachTheScreenByASleep) {
    const HWND window = makeWindow({200, 600, 260, 640}, 0xFF102030);
    ASSERT_TRUE(settle([&] { return showsColour(230, 620, 0x102030); }));
    Image halves(60, 40, 0xFFC0C0C0);
    for (int y = 0; y < 40; ++y)
        for (int xx = 30; xx < 60; ++xx) halves.at(xx, y) = 0xFF00A0FF;
    backend().presentWindow(window, halves);
    backend().sleepMs(1);
    EXPECT_TRUE(showsColour(210, 620, 0xC0C0C0));
    EXPECT_TRUE(showsColour(250, 620, 0x00A0FF));
}

// The game screen (the backend's own full-screen window) gets its boxes ready while it is off the
// screen: those visible come on the screen with it, with their pictures and shapes, those hidden
// again stay away, and one shown later comes at once; after a hide and a new show all are back.
TEST_F(QtBackendTest, BoxesMadeBeforeTheGameScreenIsShownComeWithIt) {
    const auto create = [&](const Rect& geometry, std::uint32_t colour, WindowKind kind, HWND parent) {
        WindowOptions options;
        options.kind = kind;
        options.parent = parent;
        options.geometry = geometry;
        const HWND h = backend().createWindow(options);
        EXPECT_NE(h, 0);
        backend().presentWindow(h, Image(geometry.right - geometry.left, geometry.bottom - geometry.top, colour));
        created_.push_back(h);
        return h;
    };
    const HWND screen = create({0, 0, kScreenWidth, kScreenHeight}, 0xFF204060, WindowKind::Frameless, 0);
    const HWND shaped = create({100, 100, 160, 160}, 0xFFE0C020, WindowKind::Child, screen);
    const Region shape = Region::fromRect(Rect{0, 0, 30, 60});
    ASSERT_TRUE(backend().setWindowShape(shaped, &shape));
    backend().setWindowVisible(shaped, true);
    const HWND hiddenAgain = create({300, 100, 340, 140}, 0xFFC02020, WindowKind::Child, screen);
    backend().setWindowVisible(hiddenAgain, true);
    backend().setWindowVisible(hiddenAgain, false);
    EXPECT_FALSE(x().isMapped(screen));

    const auto showsBoxes = [&] {
        return showsColour(110, 110, 0xE0C020) && showsColour(140, 110, 0x204060) && showsColour(310, 110, 0x204060) &&
               showsColour(600, 400, 0x204060);
    };
    backend().setWindowVisible(screen, true);
    ASSERT_TRUE(settle(showsBoxes));
    EXPECT_TRUE(x().isMapped(shaped));
    EXPECT_FALSE(x().isMapped(hiddenAgain));

    const HWND later = create({500, 100, 540, 140}, 0xFF20C040, WindowKind::Child, screen);
    backend().setWindowVisible(later, true);
    EXPECT_TRUE(settle([&] { return showsColour(510, 110, 0x20C040); }));

    backend().setWindowVisible(screen, false);
    ASSERT_TRUE(settle([&] { return !x().isMapped(screen); }));
    backend().setWindowVisible(screen, true);
    EXPECT_TRUE(settle([&] { return showsBoxes() && showsColour(510, 110, 0x20C040); }));
}

// ---- Print Screen and the clipboard

TEST_F(QtBackendTest, PrintScreenCapturesWhatTheServerShows) {
    makeWindow({40, 60, 140, 110}, 0xFF12AB34);
    ASSERT_TRUE(settle([&] { return showsColour(50, 70, 0x12AB34); }));
    backend().pressPrintScreen();
    const Picture shot = backend().clipboardBitmap();
    ASSERT_NE(shot, nullptr);
    const Screenshot screen = x().screenshot();
    ASSERT_EQ(shot->pixels.size(), screen.pixels.size());
    std::size_t differing = 0;
    for (int y = 0; y < shot->height; ++y)
        for (int x = 0; x < shot->width; ++x)
            if (shot->at(x, y) != (screen.pixels[static_cast<std::size_t>(y) * shot->width + x] | 0xFF000000u))
                ++differing;
    EXPECT_EQ(differing, 0u);
    backend().clearClipboard();
}

// On a plain X server the picture is the server's own: a screen all black is the screen as it is.
TEST_F(QtBackendTest, PrintScreenOfABlackScreenIsAPicture) {
    makeWindow({0, 0, kScreenWidth, kScreenHeight}, 0xFF000000);
    ASSERT_TRUE(settle([&] { return showsColour(kScreenWidth / 2, kScreenHeight / 2, 0x000000); }));
    backend().pressPrintScreen();
    EXPECT_EQ(backend().screenCaptureError(), "");
    const Picture shot = backend().clipboardBitmap();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->at(kScreenWidth / 2, kScreenHeight / 2) & 0xFFFFFFu, 0u);
    backend().clearClipboard();
}

// The game clears the clipboard and presses Print Screen at once; other programs see the clipboard
// cleared as soon as events are taken, and the new picture as the clipboard's, taken from another
// program's copy too; a picture the game still holds keeps its pixels.
TEST_F(QtBackendTest, ClipboardClearAndPrintScreenAsOtherProgramsSeeThem) {
    const HWND ring = makeWindow({20, 600, 60, 640}, 0xFF405060);
    const WindowId other = foreignWindow(300, 100, 80, 60, 0x00C00000);
    ASSERT_TRUE(settle([&] { return showsColour(310, 110, 0xC00000) && x().isMapped(ring); }));
    // A click on the game's window comes after the other program's copy, as a player's would.
    const auto clickRing = [&] {
        events().clear();
        x().clickAt(30, 620);
        return settle([&] { return !events().mouseDowns.empty(); });
    };

    x().takeSelection("CLIPBOARD", other);
    ASSERT_TRUE(clickRing());
    backend().clearClipboard();
    EXPECT_EQ(backend().clipboardBitmap(), nullptr);
    backend().processPendingEvents();
    EXPECT_EQ(x().selectionOwner("CLIPBOARD"), 0u);

    x().takeSelection("CLIPBOARD", other);
    ASSERT_TRUE(clickRing());
    backend().clearClipboard();
    backend().pressPrintScreen();
    const WindowId owner = x().selectionOwner("CLIPBOARD");
    EXPECT_NE(owner, 0u);
    EXPECT_NE(owner, other);
    const Picture first = backend().clipboardBitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->at(310, 110) & 0xFFFFFFu, 0xC00000u);

    // The next attempt's picture while the last one is still held: both stay as they were taken.
    foreignWindow(300, 100, 80, 60, 0x0000C000);
    ASSERT_TRUE(settle([&] { return showsColour(310, 110, 0x00C000); }));
    backend().clearClipboard();
    backend().pressPrintScreen();
    Picture second = backend().clipboardBitmap();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->at(310, 110) & 0xFFFFFFu, 0x00C000u);
    EXPECT_EQ(first->at(310, 110) & 0xFFFFFFu, 0xC00000u);

    // Only the clipboard holds the last picture now: the next one is still the screen's.
    second.reset();
    foreignWindow(300, 100, 80, 60, 0x000000C0);
    ASSERT_TRUE(settle([&] { return showsColour(310, 110, 0x0000C0); }));
    backend().clearClipboard();
    backend().pressPrintScreen();
    const Picture third = backend().clipboardBitmap();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->at(310, 110) & 0xFFFFFFu, 0x0000C0u);
    EXPECT_EQ(first->at(310, 110) & 0xFFFFFFu, 0xC00000u);

    backend().clearClipboard();
    backend().processPendingEvents();
    EXPECT_EQ(x().selectionOwner("CLIPBOARD"), 0u);
    EXPECT_EQ(backend().clipboardBitmap(), nullptr);
}

// What another program gets from the clipboard is Qt's image of the picture: after a clear, Print
// Screen puts it there while the server is still writing the pixels, so it must show the whole
// screen once Print Screen returns, the next attempt's too (which writes the same memory again).
TEST_F(QtBackendTest, PrintScreenAfterAClearLeavesTheWholeScreenOnQtsClipboard) {
    const struct {
        const char* name;
        std::uint32_t colour;
    } attempts[] = {{"first", 0x00D02040}, {"next", 0x0030A0E0}};
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        foreignWindow(200, 150, 120, 90, attempt.colour);
        ASSERT_TRUE(settle([&] { return showsColour(210, 160, attempt.colour); }));
        backend().clearClipboard();
        backend().pressPrintScreen();
        const QImage image = QGuiApplication::clipboard()->image();
        const Screenshot screen = x().screenshot();
        ASSERT_EQ(image.width(), screen.width);
        ASSERT_EQ(image.height(), screen.height);
        std::size_t differing = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFFu) != (screen.at(x, y) & 0xFFFFFFu)) ++differing;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(image.pixel(210, 160) & 0xFFFFFFu, attempt.colour);
        backend().processPendingEvents();
    }
    backend().clearClipboard();
}

// Waiting on Qt's connection is skipped only while Qt has sent nothing since the server last
// answered it, whether that answer was our wait's or one Qt waited for itself.
TEST_F(QtBackendTest, WaitOnQtsConnectionAsksAgainOnceAnythingWasSentSince) {
    const std::unique_ptr<X11Services> services = X11Services::open();
    ASSERT_NE(services, nullptr);
    xcb_connection_t* peer = xcb_connect(server().display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(peer), 0);
    services->setPeer(peer);

    services->syncPeer();
    const std::uint64_t waited = services->peerRequestsSent();
    EXPECT_NE(waited, 0u);
    services->syncPeer();
    EXPECT_EQ(services->peerRequestsSent(), waited) << "nothing was sent since the last wait";

    xcb_no_operation(peer);
    services->syncPeer();
    EXPECT_EQ(services->peerRequestsSent(), waited + 2) << "a request sent since: the wait asks again";

    // The connection's own round trip, answered: as good as a wait.
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    const std::uint64_t answered = services->peerRequestsSent();
    services->peerAnswered(answered);
    services->syncPeer();
    EXPECT_EQ(services->peerRequestsSent(), answered);

    xcb_no_operation(peer);
    xcb_flush(peer);
    services->syncPeer();
    EXPECT_EQ(services->peerRequestsSent(), answered + 2);

    services->setPeer(nullptr);
    xcb_disconnect(peer);
}

// ---- input

TEST_F(QtBackendTest, MousePressesReachTheCoreWithTheMiddleButtonAndModifiers) {
    const HWND top = makeWindow({100, 400, 300, 500}, 0xFF202020);
    ASSERT_TRUE(settle([&] { return showsColour(110, 420, 0x202020); }));
    const struct {
        const char* name;
        int x, y, xButton;
        const char* modifier;
        MouseDown expected;
    } cases[] = {
        {"middle", 120, 410, 2, "", {top, vbMiddleButton, 0, 20, 10}},
        {"shift and left", 111, 421, 1, "Shift_L", {top, vbLeftButton, 1, 11, 21}},
        {"ctrl and right", 112, 422, 3, "Control_L", {top, vbRightButton, 2, 12, 22}},
    };
    for (const auto& c : cases) {
        x().movePointer(c.x, c.y);
        if (*c.modifier) x().keyDown(c.modifier);
        x().click(c.xButton);
        if (*c.modifier) x().keyUp(c.modifier);
        ASSERT_TRUE(settle([&] { return !events().mouseDowns.empty(); })) << c.name;
        EXPECT_EQ(events().mouseDowns.front(), c.expected) << c.name;
        EXPECT_EQ(events().mouseDowns.size(), 1u) << c.name;
        events().clear();
    }
}

// The keypad's Enter is the Return key to the core (the keys themselves: tests/contract).
TEST_F(QtBackendTest, KeypadEnterReachesTheCoreAsReturn) {
    const HWND dialog = makeWindow({400, 200, 600, 300}, 0xFFD4D0C8, WindowKind::Dialog, 0, nullptr, "keys");
    ASSERT_TRUE(settle([&] { return x().isMapped(dialog); }));
    backend().setForegroundWindow(dialog);
    ASSERT_TRUE(settle([&] { return x().focus() == static_cast<WindowId>(dialog); }));
    x().pressKey("KP_Enter");
    ASSERT_TRUE(settle([&] { return !events().keys.empty(); }));
    EXPECT_EQ(events().keys.front(), std::make_pair(dialog, Key::Return));
}

// ---- message boxes and menus, answered through XTest from another thread

TEST_F(QtBackendTest, MessageBoxIsAboveOurWindowsAndAnswersFromTheKeyboard) {
    // A full-screen window of ours that bypasses the window manager, like the game screen.
    makeWindow({0, 0, kScreenWidth, kScreenHeight}, 0xFF336699);
    ASSERT_TRUE(settle([&] { return showsColour(500, 400, 0x336699); }));
    const struct {
        const char* name;
        int style;
        std::vector<std::string> keys;
        int expected;
    } cases[] = {
        {"Return answers Yes", vbYesNo, {"Return"}, vbYes},
        // A question has no cancel: only its buttons and Return answer it.
        {"Escape and the close button do nothing, then Return", vbYesNo, {"Escape", kCloseRequest, "Return"}, vbYes},
        {"Tab to No, then Return", vbYesNo, {"Tab", "Return"}, vbNo},
        {"Return closes an OK box", vbOKOnly, {"Return"}, vbOK},
        {"Escape closes an OK box", vbOKOnly, {"Escape"}, vbOK},
    };
    bool first = true;
    for (const auto& c : cases) {
        BoxDriver driver;
        driver.keys = c.keys;
        if (first) driver.shotName = "message_box";
        first = false;
        std::thread helper(driveMessageBox, server().display(), std::ref(driver));
        const int answer = backend().messageBox("アタリ！もう一回する？", "Tobarin", c.style);
        helper.join();
        EXPECT_TRUE(driver.focused) << c.name;
        EXPECT_TRUE(driver.onTop) << c.name;
        EXPECT_EQ(driver.title, "Tobarin") << c.name;
        EXPECT_EQ(answer, c.expected) << c.name;
    }
}

// The menu is the override-redirect window that was not there before it opened.
void driveMenu(const std::string& display, const std::vector<WindowId>& before, const std::vector<std::string>& keys,
               const std::string& shotName, std::atomic<bool>& shown) {
    XClient cx(display);
    WindowId menu = 0;
    const bool found = waitFor([&] {
        for (WindowId w : cx.topLevelWindows())
            if (std::find(before.begin(), before.end(), w) == before.end() && cx.isOverrideRedirect(w)) menu = w;
        return menu != 0;
    });
    shown = found;
    if (!shotName.empty()) saveShotIfAsked(cx.screenshot(), shotName);
    for (const std::string& k : found ? keys : std::vector<std::string>{"Escape"}) cx.pressKey(k);
}

TEST_F(QtBackendTest, PopupMenuIsChosenWithTheKeyboard) {
    const HWND owner = makeWindow({20, 650, 70, 700}, 0xFF0060FF);
    ASSERT_TRUE(settle([&] { return x().isMapped(owner); }));
    backend().setForegroundWindow(owner);
    ASSERT_TRUE(settle([&] { return x().focus() == static_cast<WindowId>(owner); }));
    const std::vector<MenuEntry> entries{
        {"連続ヒット記録"}, {"現在：0　最大：0"}, {"-"}, {"バージョン情報"}, {"-"}, {"終了"}};
    const struct {
        const char* name;
        std::vector<std::string> keys;
        int expected;
    } cases[] = {
        {"first item", {"Down", "Return"}, 0},
        {"down past a separator", {"Down", "Down", "Down", "Return"}, 3},
        {"up from the top wraps to the last", {"Up", "Return"}, 5},
        {"Escape chooses nothing", {"Escape"}, -1},
    };
    bool first = true;
    for (const auto& c : cases) {
        std::atomic<bool> shown{false};
        std::thread helper(driveMenu, server().display(), x().topLevelWindows(), c.keys, first ? "popup_menu" : "",
                           std::ref(shown));
        first = false;
        const int chosen = backend().popupMenu(entries, {70, 650});
        helper.join();
        EXPECT_TRUE(shown) << c.name;
        EXPECT_EQ(chosen, c.expected) << c.name;
    }

    // Opened by the handler of a right press, as the launcher does: the release of that press
    // over the freshly opened menu chooses nothing.
    int chosenInHandler = -2;
    events().onMouseDown = [&](HWND) { chosenInHandler = backend().popupMenu(entries, backend().cursorPos()); };
    std::atomic<bool> shown{false};
    std::thread helper([&, before = x().topLevelWindows()] {
        XClient cx(server().display());
        cx.movePointer(40, 675);
        cx.pressButton(3);
        cx.releaseButton(3);
        driveMenu(server().display(), before, {"Escape"}, "", shown);
    });
    const bool answered = settle([&] { return chosenInHandler != -2; });
    helper.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(shown);
    EXPECT_EQ(chosenInHandler, -1);
}

// ---- fonts and text

TEST_F(QtBackendTest, WindowsFontNamesResolveToTheDebianFonts) {
    const struct {
        const char* windowsName;
        const char* family;
    } cases[] = {
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"Times New Roman", "Liberation Serif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(c.windowsName))).family().toStdString(), c.family) << c.windowsName;
}

// The About box's labels as the backend makes their fonts (size, weight): each in a face of the
// kind its design names, and bold where bold is asked.
TEST_F(QtBackendTest, LabelFontsKeepTheirKindOfFaceAndTheirWeight) {
    const struct {
        FontSpec font;
        const char* family;
    } cases[] = {
        {{"ＭＳ Ｐ明朝", 11.25, true}, "IPAPMincho"},
        {{"Times New Roman", 9.75, true}, "Liberation Serif"},
        {{"ＭＳ Ｐゴシック", 9, false}, "IPAPGothic"},
    };
    const QtFonts fonts(96);
    for (const auto& c : cases) {
        const QFontInfo info(fonts.font(c.font));
        EXPECT_EQ(info.family().toStdString(), c.family) << c.font.name;
        EXPECT_EQ(info.bold(), c.font.bold) << c.font.name;
    }
}

// The backend hands Qt the installed substitute itself: the face, and every width of the game's
// text, must be the ones Qt's own substitution of the Windows name gives. A family with no
// installed substitute is left to Qt's search under its own name.
TEST_F(QtBackendTest, FontsAreTheFacesQtsSubstitutionFinds) {
    const QString greeting = QString::fromUtf8("浮き輪をクリックすれば開始です 現在12 最大3");
    const QtFonts fonts(96);
    for (const char* name :
         {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "Times New Roman", "Arial", "Courier New"}) {
        const QFont ours = fonts.font({name, 9, false});
        QFont qts(QString::fromUtf8(name));
        qts.setPixelSize(ours.pixelSize());
        EXPECT_EQ(QFontInfo(ours).family(), QFontInfo(qts).family()) << name;
        EXPECT_EQ(QFontMetrics(ours).horizontalAdvance(greeting), QFontMetrics(qts).horizontalAdvance(greeting))
            << name;
        EXPECT_EQ(QFontMetrics(ours).ascent(), QFontMetrics(qts).ascent()) << name;
    }
    EXPECT_EQ(fonts.font({"No Such Family Anywhere", 9, false}).family(), QStringLiteral("No Such Family Anywhere"));
}

TEST_F(QtBackendTest, PointSizesBecomeWholePixelsAtTheLogicalDpi) {
    // A kanji is one em wide in IPA P Gothic: its width is the font's pixel size.
    const struct {
        double points;
        int pixels;
    } cases[] = {{8.25, 11}, {9, 12}, {12, 16}, {11.25, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(backend().textWidthPx({"ＭＳ Ｐゴシック", c.points, false}, "輪"), c.pixels) << c.points;
    const ScreenMetrics m = backend().screenMetrics();
    EXPECT_EQ(m.twipsPerPixelX, 15);
    EXPECT_EQ(m.twipsPerPixelY, 15);
}

TEST_F(QtBackendTest, JapaneseTextRendersAsGlyphsAtItsPlaceAndInsideTheClip) {
    const FontSpec gothic{"ＭＳ Ｐゴシック", 8.25, false};
    const int greeting = backend().textWidthPx(gothic, "浮き輪をクリックすれば開始です");
    EXPECT_GT(greeting, backend().textWidthPx(gothic, "浮き輪"));
    EXPECT_GT(backend().textWidthPx(gothic, "浮き輪"), 0);

    // Missing glyphs would all be the same box: two kanji must draw differently.
    std::vector<Image> drawn;
    for (const char* kanji : {"浮", "輪"}) {
        Image image(20, 20, 0xFFFFFFFF);
        backend().drawText(image, nullptr, 3, 4, gothic, 0xFF000000, kanji);
        EXPECT_GT(darkPixels(image), 10) << kanji;
        for (int y = 0; y < 4; ++y)
            for (int xx = 0; xx < 20; ++xx) EXPECT_EQ(image.at(xx, y), 0xFFFFFFFFu) << kanji << " above its cell";
        drawn.push_back(std::move(image));
    }
    EXPECT_NE(drawn[0], drawn[1]);

    Image clipped(40, 20, 0xFFFFFFFF);
    const Region leftPart = Region::fromRect({0, 0, 10, 20});
    backend().drawText(clipped, &leftPart, 2, 2, gothic, 0xFF000000, "浮き輪");
    EXPECT_GT(darkPixels(clipped, 0, 10), 0);
    EXPECT_EQ(darkPixels(clipped, 10, 40), 0);
}

// ---- the screen, timers and the program

TEST_F(QtBackendTest, FullScreenClientAndCaptionAddUpToTheWorkArea) {
    const ScreenMetrics plain = backend().screenMetrics();
    EXPECT_EQ(plain.widthPx, kScreenWidth);
    EXPECT_EQ(plain.heightPx, kScreenHeight);
    EXPECT_EQ(plain.fullScreenClientHeightPx + plain.captionHeightPx, kScreenHeight);
    EXPECT_GT(plain.captionHeightPx, 0);

    // A panel of 40 pixels, as a window manager would announce it.
    const auto workHeight = [&] {
        const ScreenMetrics m = backend().screenMetrics();
        return m.fullScreenClientHeightPx + m.captionHeightPx;
    };
    x().setWorkArea(0, 0, kScreenWidth, kScreenHeight - 40);
    EXPECT_TRUE(settle([&] { return workHeight() == kScreenHeight - 40; }));
    EXPECT_EQ(backend().screenMetrics().workAreaTopPx, 0);
    // The same panel at the top: the work area's bottom is the screen's.
    x().setWorkArea(0, 40, kScreenWidth, kScreenHeight - 40);
    EXPECT_TRUE(settle([&] { return backend().screenMetrics().workAreaTopPx == 40; }));
    EXPECT_EQ(workHeight(), kScreenHeight - 40);
    x().removeWorkArea();
    EXPECT_TRUE(settle([&] { return workHeight() == kScreenHeight && backend().screenMetrics().workAreaTopPx == 0; }));
}

TEST_F(QtBackendTest, TimersFireOnTheGuiThread) {
    const int timer = backend().startTimer(15);
    backend().runLoopUntil([&] { return events().ticks[timer] >= 3; });
    backend().stopTimer(timer);
    EXPECT_EQ(events().ticksOffGuiThread, 0);
}

TEST_F(QtBackendTest, ExecutablePathIsThisProgram) {
    const std::string path = backend().executablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "qt_backend_test");
}

TEST_F(QtBackendTest, EndProgramFlushesOutputAndExitsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::fputs("last words", stderr);
            backend().endProgram();
        },
        ::testing::ExitedWithCode(0), "last words");
}

void startWithoutDisplay() {
    unsetenv("DISPLAY");
    int argc = 1;
    char name[] = "tobarin";
    char* argv[] = {name, nullptr};
    createDesktopBackend(argc, argv);
}

TEST(QtBackendWithoutDisplay, SaysSoInOneLineAndExitsWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithoutDisplay(), ::testing::ExitedWithCode(1),
                "^tobarin: cannot open the X display; set DISPLAY or start an X server\n$");
}

}  // namespace
