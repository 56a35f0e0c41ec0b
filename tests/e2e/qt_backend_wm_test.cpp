// The desktop backend under a window manager (openbox on a private Xvfb): the shaped windows keep
// their places and stay out of its frames, a dialog is framed but its parent walk still ends at it,
// and a topmost dialog and a message box stay above a full-screen window of the game. Skipped
// where openbox is not installed.
#include <gtest/gtest.h>

#include <thread>

#include "BackendOnXvfb.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

class UnderWindowManager : public BackendOnXvfbTest {
protected:
    bool withWindowManager() const override { return true; }

    // A window manager has framed the window: it is mapped and its parent is no longer the root.
    bool framed(HWND window) {
        return x().isMapped(static_cast<WindowId>(window)) && x().parent(static_cast<WindowId>(window)) != x().root();
    }
};

TEST_F(UnderWindowManager, ShapedWindowsKeepTheirPlacesAndStayUnframed) {
    const Region ring = roundRing(60, 14);
    const struct {
        const char* name;
        Rect geometry;
        const Region* shape;
        int probeX, probeY;
    } cases[] = {
        {"shaped, in the bottom-left corner", {0, kScreenHeight - 60, 60, kScreenHeight}, &ring, 5, kScreenHeight - 30},
        {"full screen", {0, 0, kScreenWidth, kScreenHeight}, nullptr, kScreenWidth - 1, 0},
    };
    for (const auto& c : cases) {
        const HWND w = makeWindow(c.geometry, 0xFFC08040, WindowKind::Frameless, 0, c.shape);
        ASSERT_TRUE(settle([&] { return x().isMapped(static_cast<WindowId>(w)); })) << c.name;
        backend().processPendingEvents();
        EXPECT_EQ(x().parent(static_cast<WindowId>(w)), x().root()) << c.name;
        EXPECT_EQ(x().geometry(static_cast<WindowId>(w)),
                  (WindowGeometry{c.geometry.left, c.geometry.top, c.geometry.right - c.geometry.left,
                                  c.geometry.bottom - c.geometry.top}))
            << c.name;
        EXPECT_EQ(backend().windowFromPoint({c.probeX, c.probeY}), w) << c.name;
        EXPECT_EQ(backend().parentOf(w), 0) << c.name;
    }
}

TEST_F(UnderWindowManager, DialogIsFramedButItsParentWalkEndsAtIt) {
    const HWND dialog = makeWindow({300, 300, 500, 400}, 0xFFD4D0C8, WindowKind::Dialog, 0, nullptr, "バージョン情報");
    ASSERT_TRUE(settle([&] { return framed(dialog); }));
    const auto g = x().geometry(static_cast<WindowId>(dialog));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 200);
    EXPECT_EQ(g->height, 100);
    EXPECT_EQ(backend().parentOf(dialog), 0);
    EXPECT_EQ(backend().windowFromPoint({g->x + 100, g->y + 50}), dialog);
    // The frame around it is the window manager's, a top-level of its own.
    EXPECT_EQ(backend().parentOf(static_cast<HWND>(x().parent(static_cast<WindowId>(dialog)))), 0);
}

TEST_F(UnderWindowManager, ForegroundFollowsTheActiveWindow) {
    const HWND dialog = makeWindow({100, 100, 300, 200}, 0xFFD4D0C8, WindowKind::Dialog, 0, nullptr, "dialog");
    const HWND frameless = makeWindow({400, 100, 500, 200}, 0xFF4080C0);
    const WindowId foreign = x().createWindow(600, 100, 100, 100, 0x808080, /*overrideRedirect=*/false);
    foreign_.push_back(foreign);
    ASSERT_TRUE(settle([&] { return framed(dialog) && framed(static_cast<HWND>(foreign)); }));
    const struct {
        const char* name;
        HWND target;
    } steps[] = {
        {"a foreign managed window", static_cast<HWND>(foreign)},
        {"our dialog", dialog},
        {"our shaped window", frameless},
        {"the foreign window again", static_cast<HWND>(foreign)},
    };
    for (const auto& s : steps) {
        backend().setForegroundWindow(s.target);
        EXPECT_TRUE(settle([&] { return backend().foregroundWindow() == s.target; })) << s.name;
    }
}

TEST_F(UnderWindowManager, TopmostDialogAndMessageBoxStayAboveAFullScreenWindow) {
    const HWND dialog = makeWindow({300, 300, 500, 400}, 0xFFD4D0C8, WindowKind::Dialog, 0, nullptr, "topmost");
    backend().setWindowTopmost(dialog);
    ASSERT_TRUE(settle([&] { return framed(dialog); }));
    makeWindow({0, 0, kScreenWidth, kScreenHeight}, 0xFF336699);
    EXPECT_TRUE(settle([&] { return showsColour(5, 5, 0x336699) && backend().windowFromPoint({400, 350}) == dialog; }));

    backend().setWindowVisible(dialog, false);
    ASSERT_TRUE(settle([&] { return backend().windowFromPoint({400, 350}) != dialog; }));
    BoxDriver driver;
    // Neither Escape nor the frame's close button answers a question.
    driver.keys = {"Escape", kCloseRequest, "Tab", "Return"};
    driver.shotName = "message_box_under_window_manager";
    std::thread helper(driveMessageBox, server().display(), std::ref(driver));
    const int answer = backend().messageBox("ゲーム画面の外に出ました。もう一回する？", "Tobarin", vbYesNo);
    helper.join();
    EXPECT_TRUE(driver.focused);
    EXPECT_TRUE(driver.onTop);
    EXPECT_EQ(driver.title, "Tobarin");
    EXPECT_EQ(answer, vbNo);
}

}  // namespace
