/*
 * Drives one run of the game from the outside: a child process draws on a private X server, and a
 * second connection, x_, finds windows, sends input and grabs pixels. The constructor brings up
 * server, connection and program copy in that order and records the first failure in unavailable_,
 * so that must be checked before anything else is used. start() then launches the process, and
 * startAttempt() needs the launcher that start() waited for. Progress is observed by polling the X
 * tree and screenshots until a deadline. The picture helpers at the end work on plain Screenshot
 * values and need no session.
 */
#include "GameSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "rgn/mod_RGN_Data.h"

namespace tobarin::e2e {

namespace {

// A pixel differs from the bare root when anything has been drawn there.
bool hasSeveralColours(const Screenshot& shot) {
    // Each pixel is compared with the first, so an empty shot has nothing that differs and counts
    // as unpainted.
    for (std::uint32_t p : shot.pixels)
        if (p != shot.pixels.front()) return true;
    return false;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const WindowGeometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

std::string describe(const Region& region) {
    std::ostringstream out;
    out << region.rects().size() << " rectangles:";
    for (const Rect& r : region.rects())
        out << " [" << r.left << "," << r.top << " " << r.right << "," << r.bottom << ")";
    return out.str();
}

GameSession::GameSession(int width, int height, bool keepFramebuffer) : server_(width, height, keepFramebuffer) {
    if (!server_.running()) {
        unavailable_ = server_.error();
        return;
    }
    x_ = std::make_unique<XClient>(server_.display());
    // On this return, as on the one above, the program copy is never created; after the first one
    // x_ is still null as well.
    if (!x_->connected()) {
        unavailable_ = "cannot connect to the private X server " + server_.display();
        return;
    }
    std::string why;
    if (!copy_.create(TOBARIN_EXE, "tobarin-game-", why)) unavailable_ = why;
}

GameSession::~GameSession() {
    game_.reset();  // the game goes before the server it draws on
    x_.reset();
}

std::optional<std::string> GameSession::settingsBytes() const {
    std::ifstream in(settingsPath(), std::ios::binary);
    // A missing file gives nullopt, while an existing empty one gives an empty string: inserting
    // no characters only sets failbit on `out`, and str() still works.
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void GameSession::writeSettings(const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before a following start() can launch the game.
    std::ofstream(settingsPath(), std::ios::binary | std::ios::trunc) << bytes;
}

void GameSession::killServer() {
    // From here on x_ is null, and so every helper that reaches the screen or the window tree
    // through it is unusable.
    x_.reset();
    server_.kill();
}

::testing::AssertionResult GameSession::start() {
    // The earlier run must end first: the assignment below would build the new process before
    // destroying the old one, and the waits could then find the old run's windows.
    game_.reset();
    std::map<std::string, std::string> variables = copy_.environment(server_.display());
    // Applied after the copy's own variables, so an entry of the same name in `environment` wins.
    for (const auto& [name, value] : environment) variables[name] = value;
    std::vector<std::string> args, unset = ProgramCopy::unsetVariables();
    if (displayAsOption) {
        args = {"-display", server_.display()};
        // Erasing drops the value set above, or one from `environment`; the unset list deals with
        // a DISPLAY inherited from the test process.
        variables.erase("DISPLAY");
        unset.push_back("DISPLAY");
    }
    game_ = std::make_unique<ChildProcess>(copy_.executable().string(), args, variables, unset);
    if (!game_->started()) return ::testing::AssertionFailure() << "cannot start " << copy_.executable();
    const WindowId launcher = waitForWindow(kLauncherName);
    const WindowId balloon = waitForWindow(kBalloonName);
    if (!launcher || !balloon)
        return ::testing::AssertionFailure()
               << "the launcher and its greeting did not appear; the game " << (game_->running() ? "runs" : "ended")
               << ", its errors: " << game_->stderrText();
    const bool painted = waitFor(
        [&] {
            // One shot serves both checks, so launcher and balloon must be painted at the same
            // moment.
            const Screenshot shot = x_->screenshot();
            return hasSeveralColours(crop(shot, geometryOf(launcher))) &&
                   hasSeveralColours(crop(shot, geometryOf(balloon)));
        },
        kWindowTimeout);
    if (!painted) return ::testing::AssertionFailure() << "the launcher or its balloon was never painted";
    return ::testing::AssertionSuccess();
}

WindowId GameSession::window(const std::string& name) {
    const std::vector<WindowId> found = x_->findWindowsByName(name);
    return found.empty() ? 0 : found.front();
}

WindowId GameSession::waitForWindow(const std::string& name, std::chrono::milliseconds timeout) {
    WindowId found = 0;
    // The lambda stores its last lookup, so after a timeout `found` is 0 again and not a stale
    // window.
    waitFor([&] { return (found = window(name)) != 0; }, timeout);
    return found;
}

bool GameSession::answerQuestion(const std::string& keysym) {
    const WindowId box = waitForWindow(kQuestionName);
    if (!box) return false;
    const bool focused = waitFor([&] {
        // The focus may sit on a descendant of the box, so the walk goes up through the parents
        // until it meets the box or the root.
        for (WindowId w = x_->focus(); w != 0 && w != x_->root(); w = x_->parent(w))
            if (w == box) return true;
        return false;
    });
    if (!focused) return false;
    x_->pressKey(keysym);
    return true;
}

bool GameSession::waitForNoWindow(const std::string& name, std::chrono::milliseconds timeout) {
    // True at once when no such window was ever mapped; to prove that one went away, a caller must
    // have seen it first.
    return waitFor([&] { return window(name) == 0; }, timeout);
}

std::vector<WindowId> GameSession::children(WindowId window) { return x_->children(window); }

std::vector<WindowId> GameSession::shapedChildren(WindowId window) {
    std::vector<WindowId> out;
    for (WindowId child : children(window))
        if (x_->isMapped(child) && x_->isShaped(child)) out.push_back(child);
    return out;
}

bool GameSession::isWithin(WindowId inner, WindowId outer) {
    // The walk stops before the root, so a window counts as within itself, but nothing counts as
    // within the root.
    for (WindowId w = inner; w && w != x_->root(); w = x_->parent(w))
        if (w == outer) return true;
    return false;
}

Region GameSession::shapeOf(WindowId window) {
    const std::vector<Rect> rects = x_->boundingShape(window);
    return Region::fromRects(rects);
}

WindowGeometry GameSession::geometryOf(WindowId window) { return x_->geometry(window).value_or(WindowGeometry{}); }

Point GameSession::insideShape(WindowId window) {
    const WindowGeometry g = geometryOf(window);
    Rect best;
    long bestArea = -1;
    const Region shape = shapeOf(window);
    for (const Rect& r : shape.rects()) {
        // Aiming at a rectangle of the shape avoids holes: the centre of a ring's whole window
        // could miss the ring. Edges are half-open, so even a rectangle one pixel wide, 3 to 4,
        // gives (3 + 4) / 2 = 3, which is inside.
        const long area = long{r.right - r.left} * (r.bottom - r.top);
        if (area > bestArea) {
            bestArea = area;
            best = r;
        }
    }
    return {g.x + (best.left + best.right) / 2, g.y + (best.top + best.bottom) / 2};
}

::testing::AssertionResult GameSession::startAttempt(WindowId* boxOut) {
    const WindowId launcher = window(kLauncherName);
    if (!launcher) return ::testing::AssertionFailure() << "no launcher to click";
    const Point ring = insideShape(launcher);
    x_->clickAt(ring.x, ring.y);
    const WindowGeometry fullScreen{0, 0, width(), height()};
    WindowId screen = 0, box = 0;
    const bool up = waitFor(
        [&] {
            screen = window(kGameScreenName);
            if (!screen || geometryOf(screen) != fullScreen) return false;
            const std::vector<WindowId> shaped = shapedChildren(screen);
            // Reset on each poll, so a box seen earlier is not kept once the screen has no shaped
            // child or several.
            box = shaped.size() == 1 ? shaped.front() : 0;
            return box != 0;
        },
        kWindowTimeout);
    if (!up)
        return ::testing::AssertionFailure()
               << "no full-screen game screen with one shaped watermelon box after a click at " << ring.x << ","
               << ring.y;
    // The game brings its screen to the front after mapping it and gives it the keyboard in the
    // same request: once it has the focus, nothing of the set-up raises it any more, and a window
    // mapped from now on stays above it. (Under load the game can be held up between the two.)
    if (!waitFor([&] { return isWithin(x_->focus(), screen); }, kWindowTimeout))
        return ::testing::AssertionFailure() << "the game screen never took the keyboard";
    // Written on success only; after a failure the caller's variable keeps its old value.
    if (boxOut) *boxOut = box;
    return ::testing::AssertionSuccess();
}

Region GameSession::storedPictureShape(int index) {
    // Data that cannot be read as a region yields an empty region, not an error.
    return Region::fromRgnData(mod_RGN_Data::StoredPictureShapes().at(static_cast<std::size_t>(index)).inUse())
        .value_or(Region{});
}

Screenshot GameSession::crop(const Screenshot& shot, const WindowGeometry& area) {
    Screenshot out;
    // Clipped to the shot: an area at x = -10 with width 32 gives columns 0 to 21, so the result
    // is 22 wide and its column 0 is not the area's. No overlap gives an empty shot.
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, shot.width), bottom = std::min(area.y + area.height, shot.height);
    if (right <= left || bottom <= top) return out;
    out.width = right - left;
    out.height = bottom - top;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) out.pixels.push_back(shot.at(x, y));
    return out;
}

Screenshot GameSession::enlarged(const Screenshot& shot, int factor) {
    Screenshot out{shot.width * factor, shot.height * factor, {}};
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(shot.at(x / factor, y / factor));
    // Integer division repeats each source pixel in a square: with factor 4, columns 0 to 3 all
    // come from source column 0, and 240x88 becomes 960x352.
    return out;
}

bool GameSession::sameArea(const Screenshot& a, const Screenshot& b, const WindowGeometry& area, std::string* where) {
    // Unlike in crop, the area is not clipped, so it has to lie inside both shots.
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                if (where) {
                    std::ostringstream text;
                    // std::hex comes after the coordinates, which stay decimal while the colours
                    // print in hex, as in "at 10,740: 3070a0 vs ffffff".
                    text << "at " << x << "," << y << ": " << std::hex << a.at(x, y) << " vs " << b.at(x, y);
                    *where = text.str();
                }
                return false;
            }
    return true;
}

// GetImage leaves the pointer out; Xvfb's framebuffer file has it drawn in.
bool GameSession::pointerShownAt(Point p) {
    // The two pictures are taken one after the other, so the spot must be still: anything drawn
    // there in between also counts as the pointer.
    const Screenshot plain = x_->screenshot();
    const auto shown = server_.framebuffer();
    if (!shown) return false;
    // For p = 100,100 this compares columns and rows 96 to 111, reaching further right and down
    // than left and up, and cut at the screen's edges.
    for (int y = std::max(0, p.y - 4); y < std::min(plain.height, p.y + 12); ++y)
        for (int x = std::max(0, p.x - 4); x < std::min(plain.width, p.x + 12); ++x)
            if (shown->at(x, y) != plain.at(x, y)) return true;
    return false;
}

}  // namespace tobarin::e2e
