#include "Child.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Clock.h"

namespace tobarin::bench {

namespace fs = std::filesystem;

Sandbox::~Sandbox() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

bool Sandbox::create(const std::string& executable, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(executable, ec)) {
        why = executable + " not found";
        return false;
    }
    std::string pattern = (fs::temp_directory_path(ec) / "tobarin-bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why = "mkdtemp failed";
        return false;
    }
    folder_ = pattern;
    exe_ = (fs::path(folder_) / fs::path(executable).filename()).string();
    if (!fs::copy_file(executable, exe_, ec)) {
        why = "cannot copy " + executable;
        return false;
    }
    fs::permissions(exe_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Qt wants a private runtime folder; give every run its own.
    fs::create_directory(fs::path(folder_) / "runtime", ec);
    fs::permissions(fs::path(folder_) / "runtime", fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

std::optional<double> Child::start(const Sandbox& sandbox, const std::string& display, const std::string& logPath,
                                   std::string& why, const std::vector<std::string>& wrapper,
                                   const std::vector<std::string>& args) {
    stop();
    std::vector<std::string> words = wrapper;
    words.push_back(sandbox.executable());
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string runtime = sandbox.folder() + "/runtime";
    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        return std::nullopt;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        if (chdir(sandbox.folder().c_str()) != 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    pid_ = pid;
    return t0;
}

bool Child::alive() {
    if (pid_ <= 0) return false;
    const pid_t r = waitpid(pid_, nullptr, WNOHANG);
    if (r == 0) return true;
    pid_ = -1;
    return false;
}

void Child::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A profiler wrapping the program may take a few seconds to write its data.
    for (int i = 0; i < 1000; ++i) {
        const pid_t r = waitpid(pid_, nullptr, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            pid_ = -1;
            return;
        }
        sleepMs(5);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace tobarin::bench
