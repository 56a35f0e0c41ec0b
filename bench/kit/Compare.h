// bench_kit --compare [--against OTHER] [--label NAME] [--rounds N] [--rep-us US] [--out FILE]:
// this build's kit benchmarks against OTHER's, the same bench_kit sources built against an earlier
// commit's kit. Both sides run as --serve processes (kit/Serve.h) started here, so they inherit
// this process's CPU affinity: pinned to one core they take turns on it and meet the same caches,
// clock and neighbours. Each benchmark's iteration count is taken once, from this build, so that
// one repetition lasts about US microseconds, and both builds use it; every repetition starts
// with an eighth of that untimed, to bring the caches back after the other side's turn. In each
// of N rounds every benchmark runs once in each build, right after each other, the first side
// swapping from one benchmark and round to the next. FILE gets every repetition's figures as JSON
// (bench_harness makes the kit's rows from it); standard output a summary of the fastest ones.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FixedLoop.h"

extern char** environ;

namespace tobarin::kitbench {

// A --serve process and the pipes to it. Every answer is waited for at most kAnswerMs; a side that
// does not answer by then is killed and counts as stopped.
class Worker {
public:
    static constexpr int kAnswerMs = 60'000;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { finish(false); }

    // Starts `program --serve` and reads its greeting and its list; false with `error` set when
    // it does not start or does not answer as a --serve process.
    bool start(const std::string& program, std::string& error) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) return fail(error, "pipe: " + std::string(std::strerror(errno)));
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return fail(error, "pipe: " + std::string(std::strerror(errno)));
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::string self = program, flag = "--serve";
        char* argv[] = {self.data(), flag.data(), nullptr};
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
        if (spawned != 0) {
            pid_ = -1;
            return fail(error, program + ": " + std::strerror(spawned));
        }
        std::string greeting;
        if (!readLine(greeting) || greeting.rfind("serve instructions ", 0) != 0)
            return fail(error, program + " does not answer as bench_kit --serve");
        instructions_ = greeting.substr(std::strlen("serve instructions "));
        std::string name;
        bool listed = ask("list", name);
        for (; listed && name != "end"; listed = readLine(name)) names_.push_back(name);
        if (!listed) return fail(error, program + " does not list its benchmarks");
        return true;
    }

    const std::vector<std::string>& names() const { return names_; }
    // "yes", or "no REASON".
    const std::string& instructions() const { return instructions_; }
    bool alive() const { return from_ >= 0; }

    std::optional<Sample> run(std::size_t index, std::int64_t warmUp, std::int64_t timed) {
        std::string answer;
        long long cpu = 0, wall = 0, instructions = -1;
        if (!ask("run " + std::to_string(index) + " " + std::to_string(warmUp) + " " + std::to_string(timed), answer) ||
            std::sscanf(answer.c_str(), "%lld %lld %lld", &cpu, &wall, &instructions) != 3) {
            finish(true);
            return std::nullopt;
        }
        return Sample{cpu, wall, instructions};
    }

private:
    bool fail(std::string& error, const std::string& what) {
        error = what;
        finish(true);
        return false;
    }
    bool ask(const std::string& request, std::string& answer) {
        const std::string line = request + "\n";
        if (to_ < 0 || write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
        return readLine(answer);
    }
    bool readLine(std::string& line) {
        for (std::size_t end; (end = pending_.find('\n')) == std::string::npos;) {
            pollfd p{from_, POLLIN, 0};
            char buf[512];
            if (from_ < 0 || poll(&p, 1, kAnswerMs) != 1) return false;
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) return false;
            pending_.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t end = pending_.find('\n');
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
    }
    // A side that failed may hang: it is killed (it is this process's own child) before the wait.
    void finish(bool failed) {
        if (to_ >= 0) close(to_);
        if (from_ >= 0) close(from_);
        to_ = from_ = -1;
        if (pid_ > 0) {
            if (failed) kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string pending_;
    std::vector<std::string> names_;
    std::string instructions_;
};

struct CompareOptions {
    std::string against, label, out;
    int sessions = 10, rounds = 20;
    std::int64_t repNs = 1'000'000;
};

// One benchmark's repetitions on both sides; theirs[i] ran right before or after mine[i], in the
// session sessionOf[i].
struct Compared {
    std::string name;
    bool inBase = false;
    std::int64_t warmUp = 0, timed = 0;
    std::vector<Sample> mine, theirs;
    std::vector<int> sessionOf;
};

inline std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

inline void writeSamples(std::FILE* f, const std::vector<Sample>& samples, const std::vector<int>& sessionOf) {
    std::fprintf(f, "[");
    for (std::size_t i = 0; i < samples.size(); ++i)
        std::fprintf(f, "%s[%lld, %lld, %lld, %d]", i ? ", " : "", static_cast<long long>(samples[i].cpuNs),
                     static_cast<long long>(samples[i].wallNs), static_cast<long long>(samples[i].instructions),
                     sessionOf[i]);
    std::fprintf(f, "]");
}

struct CompareResult {
    std::string instructions, baseInstructions, baseError;
    std::vector<Compared> rows;
};

inline bool writeResult(const CompareOptions& o, const CompareResult& result) {
    std::FILE* f = std::fopen(o.out.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "{\n  \"against\": %s,\n  \"base_error\": %s,\n  \"sessions\": %d,\n  \"rounds\": %d,\n",
                 jsonString(o.label.empty() ? o.against : o.label).c_str(), jsonString(result.baseError).c_str(),
                 o.sessions, o.rounds);
    std::fprintf(f, "  \"rep_ns\": %lld,\n  \"instructions\": %s,\n  \"base_instructions\": %s,\n  \"benchmarks\": [\n",
                 static_cast<long long>(o.repNs), jsonString(result.instructions).c_str(),
                 jsonString(result.baseInstructions).c_str());
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const Compared& r = result.rows[i];
        std::fprintf(f, "    {\"name\": %s, \"warm_up\": %lld, \"iterations\": %lld, \"in_base\": %s,\n     \"this\": ",
                     jsonString(r.name).c_str(), static_cast<long long>(r.warmUp), static_cast<long long>(r.timed),
                     r.inBase ? "true" : "false");
        writeSamples(f, r.mine, r.sessionOf);
        std::fprintf(f, ",\n     \"base\": ");
        writeSamples(f, r.theirs, r.sessionOf);
        std::fprintf(f, "}%s\n", i + 1 < result.rows.size() ? "," : "");
    }
    std::fprintf(f, "  ]\n}\n");
    return std::fclose(f) == 0;
}

inline double fastestPerIteration(const std::vector<Sample>& samples, std::int64_t timed) {
    std::int64_t best = samples.empty() ? 0 : samples.front().cpuNs;
    for (const Sample& s : samples) best = std::min(best, s.cpuNs);
    return static_cast<double>(best) / static_cast<double>(timed);
}

// The count that makes one repetition of benchmark `index` last about repNs on `worker`.
inline std::optional<std::int64_t> calibrate(Worker& worker, std::size_t index, std::int64_t repNs) {
    std::int64_t n = 1;
    std::optional<Sample> s = worker.run(index, 0, 1);  // the first call pays for cold caches and pages
    while (s && (s = worker.run(index, 0, n)) && s->cpuNs < repNs / 8 && n < (std::int64_t{1} << 40)) n *= 2;
    if (!s) return std::nullopt;
    // Once more at the count that should last repNs, since the short runs above carry more of the
    // loop's start.
    n = std::max<std::int64_t>(1, n * repNs / std::max<std::int64_t>(1, s->cpuNs));
    if (!(s = worker.run(index, 0, n))) return std::nullopt;
    return std::max<std::int64_t>(1, n * repNs / std::max<std::int64_t>(1, s->cpuNs));
}

// One session: both sides started afresh (a process's layout of stack and heap, which ASLR
// draws anew for each, moves a benchmark by a few per cent), one untimed round, then the rounds.
inline bool runSession(const CompareOptions& o, int session, CompareResult& result) {
    Worker mine, other;
    std::string error;
    if (!mine.start("/proc/self/exe", error)) {
        std::fprintf(stderr, "bench_kit --compare: %s\n", error.c_str());
        return false;
    }
    result.instructions = mine.instructions();
    Worker* theirs = nullptr;
    std::vector<std::optional<std::size_t>> baseIndex(mine.names().size());
    if (!o.against.empty() && result.baseError.empty()) {
        if (other.start(o.against, result.baseError)) {
            theirs = &other;
            result.baseInstructions = other.instructions();
            const auto& names = other.names();
            for (std::size_t i = 0; i < baseIndex.size(); ++i) {
                const auto at = std::find(names.begin(), names.end(), mine.names()[i]);
                if (at != names.end()) baseIndex[i] = static_cast<std::size_t>(at - names.begin());
            }
        } else {
            std::fprintf(stderr, "bench_kit --compare: %s: compared with nothing\n", result.baseError.c_str());
        }
    }
    if (result.rows.empty()) {
        for (std::size_t i = 0; i < mine.names().size(); ++i) {
            Compared r;
            r.name = mine.names()[i];
            r.inBase = baseIndex[i].has_value();
            const std::optional<std::int64_t> timed = calibrate(mine, i, o.repNs);
            if (!timed) {
                std::fprintf(stderr, "bench_kit --compare: this build's %s does not answer\n", r.name.c_str());
                return false;
            }
            r.timed = *timed;
            r.warmUp = std::max<std::int64_t>(1, r.timed / 8);
            result.rows.push_back(std::move(r));
        }
    }
    if (result.rows.size() != mine.names().size()) return false;
    for (int round = -1; round < o.rounds; ++round) {
        for (std::size_t i = 0; i < result.rows.size(); ++i) {
            Compared& r = result.rows[i];
            std::optional<Sample> now, before;
            const bool mineFirst = (static_cast<std::size_t>(session + round + 1) + i) % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == mineFirst) {
                    if (!(now = mine.run(i, r.warmUp, r.timed))) {
                        std::fprintf(stderr, "bench_kit --compare: this build's --serve stopped answering\n");
                        return false;
                    }
                } else if (theirs && theirs->alive() && baseIndex[i]) {
                    if (!(before = theirs->run(*baseIndex[i], r.warmUp, r.timed))) {
                        result.baseError = "the earlier build's --serve stopped answering";
                        std::fprintf(stderr, "bench_kit --compare: %s\n", result.baseError.c_str());
                    }
                }
            }
            if (round < 0) continue;
            if (before) r.theirs.push_back(*before);
            else r.theirs.push_back(Sample{-1, -1, -1});
            r.mine.push_back(*now);
            r.sessionOf.push_back(session);
        }
    }
    return true;
}

inline int compare(int argc, char** argv) {
    CompareOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "bench_kit --compare: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--against") o.against = value;
        else if (arg == "--label") o.label = value;
        else if (arg == "--out") o.out = value;
        else if (arg == "--sessions") o.sessions = std::atoi(value);
        else if (arg == "--rounds") o.rounds = std::atoi(value);
        else if (arg == "--rep-us") o.repNs = std::atoll(value) * 1000;
        else {
            std::fprintf(stderr,
                         "usage: bench_kit --compare [--against OTHER] [--label NAME] [--sessions N] [--rounds N]\n"
                         "                           [--rep-us US] [--out FILE]\n");
            return 2;
        }
        ++i;
    }
    if (o.sessions < 1 || o.rounds < 1 || o.repNs < 1000) {
        std::fprintf(stderr, "bench_kit --compare: --sessions, --rounds and --rep-us must be at least 1\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);  // a side that dies shows as a failed answer, not as the end of this one

    CompareResult result;
    for (int session = 0; session < o.sessions; ++session)
        if (!runSession(o, session, result)) return 1;

    for (const Compared& r : result.rows) {
        std::vector<Sample> theirs;
        for (const Sample& s : r.theirs)
            if (s.cpuNs >= 0) theirs.push_back(s);
        const double a = fastestPerIteration(r.mine, r.timed);
        if (theirs.empty()) {
            std::printf("%-32s %10.1f ns\n", r.name.c_str(), a);
        } else {
            const double b = fastestPerIteration(theirs, r.timed);
            std::printf("%-32s %10.1f ns %10.1f ns %6.3fx\n", r.name.c_str(), a, b, a / b);
        }
    }
    if (!o.out.empty() && !writeResult(o, result)) {
        std::fprintf(stderr, "bench_kit --compare: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace tobarin::kitbench
