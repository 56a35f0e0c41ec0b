// A benchmark loop of a fixed number of iterations, timed after its warm-up iterations: the
// thread's CPU time, the monotonic clock and, where the machine lets a process count them, the
// instructions retired in user space. The kit's benchmark bodies run over it as over Google
// Benchmark's State, so that a comparison can give both builds the same iteration count.
// Header-only, as every file under bench/kit/: bench/run.sh compiles bench_kit's sources
// against an earlier commit's kit with that commit's own bench/CMakeLists.txt.
#pragma once

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace tobarin::kitbench {

inline std::int64_t clockNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The instructions this thread retires in user space (perf_event_open). A machine without a
// counter for it (a VM without a virtual PMU, perf_event_paranoid too high) gives none, and
// why() says why.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        attr.read_format = PERF_FORMAT_TOTAL_TIME_ENABLED | PERF_FORMAT_TOTAL_TIME_RUNNING;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
        if (fd_ < 0) why_ = std::string("perf_event_open: ") + std::strerror(errno);
    }
    ~InstructionCounter() {
        if (fd_ >= 0) close(fd_);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool available() const { return fd_ >= 0; }
    const std::string& why() const { return why_; }
    // The count so far; -1 when there is no counter or it was not counting all the time (shared
    // with other events), since a scaled count is an estimate.
    std::int64_t read() const {
        struct {
            std::uint64_t value, enabled, running;
        } r{};
        if (fd_ < 0 || ::read(fd_, &r, sizeof r) != static_cast<ssize_t>(sizeof r) || r.running != r.enabled) return -1;
        return static_cast<std::int64_t>(r.value);
    }

private:
    int fd_ = -1;
    std::string why_;
};

// What one timed run of a benchmark took, over all its timed iterations.
struct Sample {
    std::int64_t cpuNs = 0, wallNs = 0;
    std::int64_t instructions = -1;  // -1: not counted
};

class FixedLoop {
public:
    FixedLoop(std::int64_t warmUp, std::int64_t timed, std::int64_t arg, const InstructionCounter& counter)
        : left_(warmUp + timed), timed_(timed), arg_(arg), counter_(counter) {}

    std::int64_t range(int) const { return arg_; }
    const Sample& sample() const { return sample_; }

    struct [[maybe_unused]] Tick {};
    class Iterator {
    public:
        explicit Iterator(FixedLoop* loop) : loop_(loop) {}
        Tick operator*() const { return {}; }
        bool operator!=(const Iterator&) const {
            if (loop_->left_ > 0) return true;
            loop_->stop();
            return false;
        }
        Iterator& operator++() {
            if (--loop_->left_ == loop_->timed_) loop_->start();
            return *this;
        }

    private:
        FixedLoop* loop_;
    };
    Iterator begin() {
        if (left_ == timed_) start();
        return Iterator(this);
    }
    Iterator end() { return Iterator(this); }

private:
    void start() {
        instructionsAtStart_ = counter_.read();
        wallAtStart_ = clockNs(CLOCK_MONOTONIC);
        cpuAtStart_ = clockNs(CLOCK_THREAD_CPUTIME_ID);
    }
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        sample_.cpuNs = clockNs(CLOCK_THREAD_CPUTIME_ID) - cpuAtStart_;
        sample_.wallNs = clockNs(CLOCK_MONOTONIC) - wallAtStart_;
        const std::int64_t instructions = counter_.read();
        if (instructions >= 0 && instructionsAtStart_ >= 0 && instructions > instructionsAtStart_)
            sample_.instructions = instructions - instructionsAtStart_;
    }

    std::int64_t left_, timed_, arg_;
    const InstructionCounter& counter_;
    std::int64_t cpuAtStart_ = 0, wallAtStart_ = 0, instructionsAtStart_ = -1;
    bool stopped_ = false;
    Sample sample_;
};

}  // namespace tobarin::kitbench
