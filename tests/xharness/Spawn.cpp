/*
 * Starts a child with an edited environment and redirected output, and waits for it by polling.
 * spawnProcess() finds the path and builds argv and envp before fork, so that the child has only
 * descriptors to arrange and a program to exec. A program not found on PATH or a failed fork comes
 * back as -1; what fails in the child shows only as exit status 126 or 127 from waitForChild().
 */
#include "Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace tobarin::xharness {

bool onPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

namespace {

// The program's full path, resolved before fork: the child may only make system calls.
std::string resolve(const std::string& program) {
    // A path with a slash is not checked here, so a wrong one fails at execve and the child exits
    // with 127.
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    return "";
}

}  // namespace

int spawnProcess(const SpawnRequest& request, std::string& errorOut) {
    const std::string path = resolve(request.program);
    if (path.empty()) {
        errorOut = request.program + " is not on PATH";
        return -1;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        // A variable about to be set is dropped from the inherited ones first, so the child does
        // not get both values. A key in both set and unset ends up set.
        bool dropped = request.set.count(key) > 0;
        for (const std::string& u : request.unset) dropped = dropped || u == key;
        if (!dropped) env.push_back(entry);
    }
    for (const auto& [key, value] : request.set) env.push_back(key + "=" + value);

    std::vector<char*> argv{const_cast<char*>(request.program.c_str())};
    for (const std::string& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The pointers reach into env, so they are taken only once it has stopped growing.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (request.appendOutput ? O_APPEND : O_TRUNC);
    const int out = open(request.stdoutPath.c_str(), mode, 0644);
    const int err = open(request.stderrPath.c_str(), mode, 0644);
    const char* dir = request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls from here on: the test process may run other threads.
        // The child goes when the test goes, even when the test dies without cleaning up.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come, so the child
        // looks for a changed parent itself.
        if (getppid() != parent) _exit(127);
        // In a process group of its own the child is not hit by Ctrl-C at the terminal.
        setpgid(0, 0);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        if (request.passFd >= 0 && dup2(request.passFd, request.passAs) < 0) _exit(127);
        if (dir && chdir(dir) != 0) _exit(126);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    for (int fd : {in, out, err})
        if (fd >= 0) close(fd);
    if (pid < 0) {
        errorOut = "cannot start " + request.program + ": " + std::strerror(errno);
        return -1;
    }
    return pid;
}

int waitForChild(int pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // SIGKILL is signal 9, so a child killed by it gives 137.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 && errno != EINTR) return 255;
        // At the deadline the child is left running and unreaped; the caller has to kill it and
        // wait again.
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace tobarin::xharness
