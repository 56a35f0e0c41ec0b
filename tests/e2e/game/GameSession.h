// One run of the real game on a private X server: a fresh Xvfb, the tobarin executable copied into
// a temporary folder of its own (the settings file it writes beside itself stays there), started
// with DISPLAY set; helpers that find its windows by name and in the X tree, drive it and look at
// the screen. Everything is stopped and removed when the session goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "platform/base/Region.h"
#include "XServer.h"

struct _XDisplay;

namespace tobarin::e2e {

using namespace std::chrono_literals;

// The names the game's windows carry on the X server.
inline const std::string kLauncherName = "Form1";
inline const std::string kGameScreenName = "Form2";
inline const std::string kBalloonName = "MakeRGNTalkWindowTitle";
inline const std::string kQuestionName = "Tobarin";
inline const std::string kAboutName = "バージョン情報";

// Generous deadlines: a slow machine or a sanitizer build only makes the waits longer.
constexpr std::chrono::milliseconds kWindowTimeout = 20s;
constexpr std::chrono::milliseconds kExitTimeout = 20s;

struct Point {
    int x = 0, y = 0;
};

class GameSession {
public:
    // keepFramebuffer: the screen can also be read with the pointer drawn in (pointerShownAt).
    explicit GameSession(int width = 1024, int height = 768, bool keepFramebuffer = false);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Why the session cannot run (no Xvfb, no connection, no folder); empty when it can.
    const std::string& unavailable() const { return unavailable_; }

    XvfbServer& server() { return server_; }
    // Kills the X server as a crash would. The session's own connection goes first; after this,
    // nothing of the session but game() and the folder may be used.
    void killServer();
    XClient& x() { return *x_; }
    // Whether the pointer is drawn on the screen near p (only with keepFramebuffer).
    bool pointerShownAt(Point p);
    int width() const { return server_.width(); }
    int height() const { return server_.height(); }

    // The folder holding the copied executable, and the settings file beside it.
    const std::filesystem::path& folder() const { return copy_.folder(); }
    std::filesystem::path settingsPath() const { return folder() / "tobarin.ini"; }
    // The file's bytes; nullopt when there is no such file.
    std::optional<std::string> settingsBytes() const;
    void writeSettings(const std::string& bytes) const;

    // Variables added to the game's environment at its next start (FONTCONFIG_FILE, ...).
    std::map<std::string, std::string> environment;
    // The next start names the display with "-display NAME" and has no $DISPLAY.
    bool displayAsOption = false;

    // Starts the game in the folder (again, after an earlier run ended) and waits until the
    // launcher and its greeting balloon are mapped and painted.
    ::testing::AssertionResult start();
    ChildProcess& game() { return *game_; }
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = kExitTimeout) {
        return game_->waitForExit(timeout);
    }

    // The first mapped window of that name anywhere in the tree; 0 when there is none.
    WindowId window(const std::string& name);
    // Waits for a mapped window of that name; 0 when none came before the deadline.
    WindowId waitForWindow(const std::string& name, std::chrono::milliseconds timeout = kWindowTimeout);
    // Waits until no window of that name is mapped.
    bool waitForNoWindow(const std::string& name, std::chrono::milliseconds timeout = kWindowTimeout);
    // Answers the question box with a key once it has the keyboard focus: a key sent while the
    // box is mapped but not yet focused would go elsewhere. False when it never gets the focus.
    bool answerQuestion(const std::string& keysym);
    // Children of a window in the X tree, bottom to top, mapped or not.
    std::vector<WindowId> children(WindowId window);
    // The mapped children of the window that carry a bounding shape.
    std::vector<WindowId> shapedChildren(WindowId window);
    // The window and all its descendants: whether `inner` is `outer` or lies inside it.
    bool isWithin(WindowId inner, WindowId outer);

    // A window's bounding shape as a region in window coordinates.
    Region shapeOf(WindowId window);
    WindowGeometry geometryOf(WindowId window);
    // A root point well inside a window's shape: the centre of the largest rectangle of its shape.
    Point insideShape(WindowId window);

    // A left click on the ring, then the wait until the game screen covers the screen with the
    // watermelon box on it and has the keyboard (its set-up is over). The box's window is
    // returned through `box`.
    ::testing::AssertionResult startAttempt(WindowId* box = nullptr);

    // The stored shape of a picture (0 whole watermelon, 1 split, 2 ring).
    static Region storedPictureShape(int index);

    // Parts of the screen.
    static Screenshot crop(const Screenshot& shot, const WindowGeometry& area);
    static Screenshot enlarged(const Screenshot& shot, int factor);
    // Whether the area shows the same pixels in both shots; the first differing pixel in `where`.
    static bool sameArea(const Screenshot& a, const Screenshot& b, const WindowGeometry& area,
                         std::string* where = nullptr);

private:
    XvfbServer server_;
    std::unique_ptr<XClient> x_;
    ProgramCopy copy_;
    std::unique_ptr<ChildProcess> game_;
    std::string unavailable_;
};

// A test that owns one session; it is skipped when the session cannot run here.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<GameSession>();
        if (!session_->unavailable().empty()) GTEST_SKIP() << session_->unavailable();
    }
    void TearDown() override { session_.reset(); }

    GameSession& game() { return *session_; }
    XClient& x() { return session_->x(); }

    std::unique_ptr<GameSession> session_;
};

std::ostream& operator<<(std::ostream& out, const WindowGeometry& g);
// A region's rectangles as text, for failure messages.
std::string describe(const Region& region);

}  // namespace tobarin::e2e
