// The desktop backend's picture of the screen: where it comes from (the X server, or on XWayland
// KWin or the desktop portal), the wait for the compositor's repaint, and the check that a
// compositor's picture holds anything.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "platform/backends/qt/KWinScreenShot.h"
#include "platform/backends/qt/PortalAccess.h"
#include "platform/backends/qt/PortalScreenshot.h"
#include "platform/backends/qt/QtBackend.h"
#include "platform/backends/qt/wayland/WlrScreenCopy.h"
#include "platform/backends/qt/x11/X11Compositor.h"

namespace tobarin {

namespace {

// The compositor repaints within a frame or two; a fade-out on a busy machine gets this long at most.
constexpr auto kRepaintWait = std::chrono::milliseconds(1000);

// KWin draws its picture at once, shows no question and answers even when it refuses; a busy
// machine's software rendering gets this long.
constexpr auto kKWinWait = std::chrono::seconds(4);

// KWin fades a window out after it unmaps and draws the fade into its own screenshots; the
// balloon that the click on the ring hid must be gone from the picture.
constexpr auto kKWinFadeOut = std::chrono::milliseconds(250);

bool kdeDesktop() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    return desktops && std::strstr(desktops, "KDE");
}

// Reads the picture up to its first block of words with a colour: a few words on a desktop, the
// whole picture only when it is black. The words of a block are OR-ed together, which the compiler
// does several at a time.
bool allBlack(const Image& image) {
    constexpr std::size_t kBlock = 256;
    const std::uint32_t* words = image.pixels.data();
    const std::size_t count = image.pixels.size();
    std::size_t at = 0;
    for (; at + kBlock <= count; at += kBlock) {
        std::uint32_t any = 0;
        for (std::size_t i = 0; i < kBlock; ++i) any |= words[at + i];
        if (any & 0xFFFFFFu) return false;
    }
    for (; at < count; ++at)
        if (words[at] & 0xFFFFFFu) return false;
    return true;
}

}  // namespace

bool QtBackend::takeSnapshot(Image& out, const std::function<void(const Image&)>& whileFilled) {
    captureError_.clear();
    std::string failure;
    if (displayIsXWayland()) {
        // XWayland holds the pixels of X windows only; the compositor has the rest. Its picture
        // comes at the X screen's size in device pixels, as the X capture would. On KDE, KWin's
        // own capture leaves the pointer out; a wlroots compositor copies its output itself where
        // the portal would not ask the player anyway; every other desktop is asked through the
        // portal, as is a wlroots compositor whose copy failed.
        const PixelPoint root = x11_->screenSize();
        const bool kde = kdeDesktop();
        bool taken = false;
        if (kde) {
            std::this_thread::sleep_until(windowLeftAt_ + kKWinFadeOut);
            taken = KWinScreenShot::take(out, root.x, root.y, kKWinWait).empty();
        } else if (!portalCanAskThePlayer()) {
            std::string why;
            const WlrScreenCopy::Outcome copied = WlrScreenCopy::take(out, root.x, root.y, why);
            taken = copied == WlrScreenCopy::Outcome::Taken;
            if (copied == WlrScreenCopy::Outcome::Failed)
                std::cerr << "tobarin: " << why << "; asking the portal." << std::endl;
        }
        if (!taken) failure = PortalScreenshot::take(out, root.x, root.y);
        // The ring is always on the screen, so a compositor's picture all black is a failed one.
        if (failure.empty() && allBlack(out)) failure = "the picture of the screen came back all black";
    } else {
        // A compositor shows a window that has just gone until it repaints the place.
        x11_->compositor().waitForRepaints(std::chrono::duration_cast<std::chrono::milliseconds>(kRepaintWait));
        // The X server ignores the pad byte of the words it is given; Qt's painters on windows
        // drawn with alpha read it, so for them the picture gets alpha FF. A black screen read
        // from the X server is the screen as it is.
        const bool direct = directGameScreen();
        if (!x11_->captureScreen(out, direct ? whileFilled : nullptr))
            failure = "the X server gave no picture of the screen";
        else if (!direct) out.writeAlpha();
    }
    if (failure.empty()) return true;
    // The attempt plays over the game screen's plain background; the player's terminal hears why,
    // once per run.
    captureError_ = failure;
    if (!captureFailureSaid_) {
        captureFailureSaid_ = true;
        std::cerr << "tobarin: no picture of the screen, so the game screen shows its plain background: " << failure
                  << "." << std::endl;
    }
    return false;
}

}  // namespace tobarin
