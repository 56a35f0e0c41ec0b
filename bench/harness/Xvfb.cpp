/*
 * Forks an Xvfb process and learns its display number through a pipe, whose newline also signals
 * that the server is ready. start() first ends an earlier server, and on a failed wait calls
 * stop() itself, so pid_ and display_ are set together only after success. stop() asks with
 * SIGTERM, then forces with SIGKILL, reaping the child each time.
 */
#include "Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Clock.h"

namespace tobarin::bench {

namespace {

// Waits for the pid to exit for up to timeoutMs; true when it did (and was reaped).
bool reap(pid_t pid, double timeoutMs) {
    const double end = nowMs() + timeoutMs;
    do {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as gone.
        if (r == pid || (r < 0 && errno == ECHILD)) return true;
        sleepMs(5);
    } while (nowMs() < end);
    return false;
}

}  // namespace

bool Xvfb::start(int width, int height, double timeoutMs, std::string& why) {
    stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = "pipe failed";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        why = "fork failed";
        return false;
    }
    if (pid == 0) {
        // Holds across exec, so the server does not outlive a harness that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The write end must survive exec: give Xvfb a copy without close-on-exec.
        const int fd = dup(fds[1]);
        const std::string fdText = std::to_string(fd);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_ = pid;
    // With the parent's copy closed, a server that dies, or an exec that fails, shows as end of
    // file in read() instead of using up the timeout.
    close(fds[1]);

    std::string number;
    const double end = nowMs() + timeoutMs;
    bool done = false;
    while (!done) {
        const double left = end - nowMs();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        // Rounded up, so that 0.4 ms left waits 1 ms rather than spinning with a zero timeout.
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;  // the server went away before it was ready
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') done = true;
            else number += buf[i];
        }
    }
    close(fds[0]);
    if (!done || number.empty()) {
        why = "Xvfb did not come up";
        stop();
        return false;
    }
    display_ = ":" + number;
    return true;
}

void Xvfb::stop() {
    // Makes repeated calls harmless and keeps -1 from kill(), where it would signal every process
    // this one may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!reap(pid_, 3000)) {
        kill(pid_, SIGKILL);
        reap(pid_, 3000);
    }
    pid_ = -1;
    display_.clear();
}

}  // namespace tobarin::bench
