/*
 * Runs an Xvfb process for the lifetime of an object and decodes its framebuffer file. The
 * constructor makes a temporary folder, spawns the server and blocks until it reports its display
 * number through a pipe; pid_ is set only then, so running() also means that display() is filled
 * in. A failure on the way leaves pid_ at 0 and a reason in error_. The destructor stops the
 * server before it deletes the folder, which holds the log and, if asked for, the framebuffer.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Spawn.h"
#include "XvfbServer.h"

namespace tobarin::xharness {

namespace {

// The descriptor number the server writes its display number to.
constexpr int kDisplayFd = 200;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The display number Xvfb writes once it accepts connections; -1 when none came in time.
int readDisplayNumber(int fd, int timeoutMs) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The number can arrive in pieces, say 1 and then 02 with the newline, so only the newline
    // ends it; without that rule 102 could be taken for 1.
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return -1;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return std::atoi(text.c_str());
}

// The caller makes sure that offset + 4 lies within bytes. The bytes 00 00 00 07 give 7 as
// big-endian and 0x07000000 as little-endian.
std::uint32_t word(const std::string& bytes, std::size_t offset, bool bigEndian) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return bigEndian ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
                     : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
}

// A mask of 0xFF0000 gives 16; a mask of 0 gives 0 instead of looping for ever.
int shiftOf(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

XvfbServer::XvfbServer(int width, int height, bool keepFramebuffer) : width_(width), height_(height) {
    if (!onPath("Xvfb")) {
        error_ = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    char dir[] = "/tmp/tobarin-xvfb-XXXXXX";
    if (!mkdtemp(dir)) {
        error_ = "cannot make a temporary directory";
        return;
    }
    fbdir_ = dir;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    SpawnRequest request;
    request.program = "Xvfb";
    request.args = {"-displayfd",
                    std::to_string(kDisplayFd),
                    "-screen",
                    "0",
                    std::to_string(width) + "x" + std::to_string(height) + "x24",
                    "-noreset",
                    "-nolisten",
                    "tcp"};
    if (keepFramebuffer) {
        request.args.push_back("-fbdir");
        request.args.push_back(fbdir_);
    }
    request.stderrPath = fbdir_ + "/xvfb.log";
    request.passFd = fds[1];
    request.passAs = kDisplayFd;
    const int pid = spawnProcess(request, error_);
    // With the parent's write end closed, a server that dies early ends the pipe and read returns
    // 0 at once; left open, the wait would last the full 20 seconds.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    const int number = readDisplayNumber(fds[0], 20000);
    close(fds[0]);
    if (number < 0) {
        ::kill(pid, SIGKILL);
        waitForChild(pid, 5000);
        error_ = "Xvfb did not start: " + readFile(request.stderrPath);
        return;
    }
    pid_ = pid;
    display_ = ":" + std::to_string(number);
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // SIGTERM lets the server remove its lock file and socket; SIGKILL follows only after five
        // seconds without an exit.
        if (waitForChild(pid_, 5000) < 0) {
            ::kill(pid_, SIGKILL);
            waitForChild(pid_, 5000);
        }
    }
    if (!fbdir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fbdir_, ignored);
    }
}

void XvfbServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitForChild(pid_, 5000);
    // Zero keeps the destructor from signalling a pid that the system may since have given to
    // another process.
    pid_ = 0;
}

std::optional<Screenshot> XvfbServer::framebuffer() const {
    // An XWD file: a header of 32-bit words, the colour map, then the pixels.
    const std::string file = readFile(fbdir_ + "/Xvfb_screen0");
    if (file.size() < 100) return std::nullopt;
    // The version is 7 in whichever order the header was written, so reading it as big-endian
    // tells which order that is.
    const bool big = word(file, 4, true) == 7;  // file_version
    const std::uint32_t headerSize = word(file, 0, big), byteOrder = word(file, 28, big), bpp = word(file, 44, big),
                        bytesPerLine = word(file, 48, big), red = word(file, 56, big), green = word(file, 60, big),
                        blue = word(file, 64, big), ncolors = word(file, 76, big);
    const int w = static_cast<int>(word(file, 16, big)), h = static_cast<int>(word(file, 20, big));
    // Each colour map entry takes 12 bytes, so 256 of them put the pixels 3072 bytes after the
    // header.
    const std::size_t start = headerSize + static_cast<std::size_t>(ncolors) * 12;
    if (bpp != 32 || file.size() < start + static_cast<std::size_t>(bytesPerLine) * h) return std::nullopt;
    Screenshot shot{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are bytesPerLine apart, which may be more than w * 4, and the pixels have a
            // byte order of their own, apart from the header's.
            const std::uint32_t p =
                word(file, start + static_cast<std::size_t>(y) * bytesPerLine + x * 4u, byteOrder != 0);
            // With a red mask of 0xFF0000, p = 0x123456 gives 0x12, which goes to bits 16 to 23 of
            // the result whatever position the server used.
            shot.pixels[static_cast<std::size_t>(y) * w + x] = ((p & red) >> shiftOf(red)) << 16 |
                                                               ((p & green) >> shiftOf(green)) << 8 |
                                                               ((p & blue) >> shiftOf(blue));
        }
    return shot;
}

}  // namespace tobarin::xharness
