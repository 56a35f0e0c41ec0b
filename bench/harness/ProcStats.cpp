/*
 * Reads another process's figures from its files under /proc. Per-thread figures go through
 * overThreads, which walks the task folder and adds up what each thread's file yields;
 * whole-process figures come from a single file. A process that has gone or a field that is absent
 * gives nullopt rather than 0, so a caller can tell "not known" from "none".
 */
#include "ProcStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace tobarin::bench {

namespace fs = std::filesystem;

namespace {

std::string proc(pid_t pid) { return "/proc/" + std::to_string(pid); }

// The number after "key:" in a status file, if any.
std::optional<double> statusField(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // The key must start the line and end at the colon, so "voluntary_ctxt_switches" does not
        // pick up the "nonvoluntary_ctxt_switches" line. stod skips the blanks before the number
        // and stops at a unit after it: "VmHWM:   5120 kB" gives 5120.
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::stod(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

// Sums f over the live threads of pid.
template <class F>
std::optional<double> overThreads(pid_t pid, F f) {
    std::error_code ec;
    fs::directory_iterator it(proc(pid) + "/task", ec);
    if (ec) return std::nullopt;
    double sum = 0;
    bool any = false;
    for (const auto& task : it) {
        // A thread may end between the listing and the read; it then yields nothing and is left
        // out. The sum is given up only when no thread answered.
        if (auto v = f(task.path().string())) {
            sum += *v;
            any = true;
        }
    }
    if (!any) return std::nullopt;
    return sum;
}

}  // namespace

std::optional<double> cpuNs(pid_t pid) {
    return overThreads(pid, [](const std::string& task) -> std::optional<double> {
        std::ifstream in(task + "/schedstat");
        double runNs = 0;
        if (!(in >> runNs)) return std::nullopt;
        return runNs;
    });
}

std::optional<double> cpuTicksNs(pid_t pid) {
    std::ifstream in(proc(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it start past the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Skips the ')' and the space after it, so the first word read is field 3, as the loop's count
    // expects.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // Fields 3.. follow; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stod(field);
        if (n == 15) stime = std::stod(field);
    }
    if (!fields) return std::nullopt;
    // The kernel counts these in clock ticks: at 100 ticks a second, 250 ticks become 2.5e9 ns.
    return (utime + stime) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<double> peakRssBytes(pid_t pid) {
    auto kb = statusField(proc(pid) + "/status", "VmHWM");
    if (!kb) return std::nullopt;
    return *kb * 1024;
}

std::optional<double> wakeups(pid_t pid) {
    return overThreads(
        pid, [](const std::string& task) { return statusField(task + "/status", "voluntary_ctxt_switches"); });
}

}  // namespace tobarin::bench
