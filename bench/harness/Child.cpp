#include "Child.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "Clock.h"
#include "Spawn.h"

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
    xharness::SpawnRequest request;
    request.program = words.front();
    request.args.assign(words.begin() + 1, words.end());
    request.set = {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", sandbox.folder() + "/runtime"}};
    request.unset = {"WAYLAND_DISPLAY"};
    request.stdoutPath = request.stderrPath = logPath;
    request.appendOutput = true;
    request.workingDirectory = sandbox.folder();
    const double t0 = nowMs();
    const int pid = xharness::spawnProcess(request, why);
    if (pid < 0) return std::nullopt;
    pid_ = pid;
    return t0;
}

bool Child::alive() {
    if (pid_ <= 0) return false;
    if (xharness::waitForChild(pid_, 0) < 0) return true;
    pid_ = -1;
    return false;
}

void Child::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A profiler wrapping the program may take a few seconds to write its data.
    if (xharness::waitForChild(pid_, 5000) < 0) {
        kill(pid_, SIGKILL);
        xharness::waitForChild(pid_, 5000);
    }
    pid_ = -1;
}

}  // namespace tobarin::bench
