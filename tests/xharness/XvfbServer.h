// A private X server for one test process or one benchmark stage, and the screen as pixels. No
// Xlib type appears here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tobarin::xharness {

// Pixels 0xRRGGBB, rows from the top.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Writes an RGB PNG; false when the file cannot be written.
    bool savePng(const std::string& path) const;
};

// Xvfb -displayfd <fd> -screen 0 WxHx24 -noreset -nolisten tcp, stopped by the destructor (and
// killed when the thread that started it ends, should the process crash). It picks a free display
// itself, so servers of other runs on the same machine never clash.
// When it cannot start (no Xvfb on PATH, ...) running() is false and error() says why, so that a
// test can GTEST_SKIP() << server.error().
class XvfbServer {
public:
    // keepFramebuffer: Xvfb also keeps its framebuffer in a file (-fbdir), which holds the
    // software cursor as the screen shows it; see framebuffer().
    explicit XvfbServer(int width = 1024, int height = 768, bool keepFramebuffer = false);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0; }
    // Kills the server at once (SIGKILL), as a crash would, and waits until it is gone.
    void kill();
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }  // ":N"
    int width() const { return width_; }
    int height() const { return height_; }
    // The screen as it is shown, the pointer drawn in (only with keepFramebuffer).
    std::optional<Screenshot> framebuffer() const;

private:
    int pid_ = 0;
    int width_, height_;
    std::string display_, error_, fbdir_;
};

}  // namespace tobarin::xharness
