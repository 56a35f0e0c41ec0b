// Whether a compositing manager runs, as the backend follows it on a real X server: a program that
// takes the screen's _NET_WM_CM_S0 selection starts compositing, and it stops however the
// selection leaves it (given up, its window destroyed, its connection closed). The backend asks the
// server once and then follows the owner's changes.
#include <gtest/gtest.h>

#include "XServer.h"
#include "XvfbServer.h"
#include "platform/backends/qt/x11/X11Compositor.h"
#include "platform/backends/qt/x11/X11Services.h"

#include <cstdlib>
#include <memory>

// Xlib last: its macros (None, Bool) clash with GoogleTest's names.
#include <X11/Xlib.h>

using namespace tobarin;

namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// A stand-in for a compositing manager: its own connection and a window holding the selection.
struct FakeCompositor {
    Display* dpy = nullptr;
    Window window = 0;

    explicit FakeCompositor(const std::string& display) : dpy(XOpenDisplay(display.c_str())) {
        if (!dpy) return;
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(dpy, XInternAtom(dpy, "_NET_WM_CM_S0", False), window, CurrentTime);
        XSync(dpy, False);
    }
    ~FakeCompositor() {
        if (dpy) XCloseDisplay(dpy);
    }
    void giveUp() {
        XSetSelectionOwner(dpy, XInternAtom(dpy, "_NET_WM_CM_S0", False), None, CurrentTime);
        XSync(dpy, False);
    }
    void destroyWindow() {
        XDestroyWindow(dpy, window);
        XSync(dpy, False);
    }
    void closeConnection() {
        XCloseDisplay(dpy);
        dpy = nullptr;
    }
};

TEST(X11CompositorTest, FollowsACompositorThatStartsAndStopsWhileTheGameRuns) {
    xharness::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << server.error();
    XSetErrorHandler(ignoreErrors);
    Display* dpy = XOpenDisplay(server.display().c_str());
    ASSERT_NE(dpy, nullptr);
    {
        X11Compositor compositor(dpy);
        EXPECT_FALSE(compositor.compositorRunning());

        const struct {
            const char* name;
            void (*stop)(FakeCompositor&);
        } ways[] = {
            {"gives the selection up", [](FakeCompositor& c) { c.giveUp(); }},
            {"its window is destroyed", [](FakeCompositor& c) { c.destroyWindow(); }},
            {"its connection closes", [](FakeCompositor& c) { c.closeConnection(); }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            FakeCompositor running(server.display());
            ASSERT_NE(running.dpy, nullptr);
            EXPECT_TRUE(e2e::waitFor([&] { return compositor.compositorRunning(); }));
            way.stop(running);
            EXPECT_TRUE(e2e::waitFor([&] { return !compositor.compositorRunning(); }));
        }
    }
    XCloseDisplay(dpy);
}

// Asked for the first time while one runs already, it is seen at once.
TEST(X11CompositorTest, SeesACompositorThatRanBeforeTheFirstLook) {
    xharness::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << server.error();
    FakeCompositor running(server.display());
    ASSERT_NE(running.dpy, nullptr);
    Display* dpy = XOpenDisplay(server.display().c_str());
    ASSERT_NE(dpy, nullptr);
    {
        X11Compositor compositor(dpy);
        EXPECT_TRUE(compositor.compositorRunning());
        running.giveUp();
        EXPECT_TRUE(e2e::waitFor([&] { return !compositor.compositorRunning(); }));
    }
    XCloseDisplay(dpy);
}

// The game's connection opens on a thread of its own, which takes the first look; the connection
// then serves the thread that takes it, and follows every change after that look.
TEST(X11CompositorTest, AConnectionOpenedBesideFollowsTheCompositorFromItsFirstLook) {
    xharness::XvfbServer server;
    if (!server.running()) GTEST_SKIP() << server.error();
    auto before = std::make_unique<FakeCompositor>(server.display());
    ASSERT_NE(before->dpy, nullptr);
    setenv("DISPLAY", server.display().c_str(), 1);
    const std::unique_ptr<X11Services> services = X11Services::openBeside().get();
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(services->compositor().compositorRunning());
    before->closeConnection();
    EXPECT_TRUE(e2e::waitFor([&] { return !services->compositor().compositorRunning(); }))
        << "the compositor that ran when it opened has gone";
    FakeCompositor after(server.display());
    ASSERT_NE(after.dpy, nullptr);
    EXPECT_TRUE(e2e::waitFor([&] { return services->compositor().compositorRunning(); }));
}

}  // namespace
