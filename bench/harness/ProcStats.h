// What the kernel knows of another process: its CPU time, its resident memory, its wake-ups.
#pragma once

#include <sys/types.h>

#include <optional>

namespace tobarin::bench {

// Run time of all its live threads in ns (schedstat), fine-grained.
std::optional<double> cpuNs(pid_t pid);
// utime + stime of the whole process, dead threads included, in ns (clock-tick resolution).
std::optional<double> cpuTicksNs(pid_t pid);
// Peak resident set (VmHWM), in bytes.
std::optional<double> peakRssBytes(pid_t pid);
// Voluntary context switches of all live threads: how often it went to sleep and woke up.
std::optional<double> wakeups(pid_t pid);

}  // namespace tobarin::bench
