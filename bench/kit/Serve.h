// bench_kit --serve: one side of a comparison (kit/Compare.h). It reads requests on standard
// input, one a line, and answers each on standard output, so that two builds can take turns
// repetition by repetition without starting a process each time:
//   list            the benchmarks' names, one a line, then "end"
//   run I WARM N    benchmark I: WARM iterations untimed, then N timed; "CPU_NS WALL_NS INSTRUCTIONS"
//                   (instructions -1 when not counted), or "error" for an unknown benchmark
// Its first line says whether it counts instructions: "serve instructions yes", or
// "serve instructions no REASON".
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FixedLoop.h"

namespace benchmark {
class State;
}

namespace tobarin::kitbench {

// One benchmark of the kit: its body over either loop, and the argument Google Benchmark names
// it by ("BM_RegionFromRgnData/3").
struct KitCase {
    std::string name;
    std::int64_t arg;
    bool hasArg;
    void (*fixed)(FixedLoop&);
    void (*google)(benchmark::State&);
    std::string fullName() const { return hasArg ? name + "/" + std::to_string(arg) : name; }
};

inline int serve(const std::vector<KitCase>& cases) {
    // The answers go to the pipe that standard output was; whatever the kit itself prints goes to
    // standard error, where it cannot be taken for an answer.
    std::FILE* answers = fdopen(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), "w");
    if (!answers || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    const InstructionCounter counter;
    std::fprintf(answers, "serve instructions %s\n", counter.available() ? "yes" : ("no " + counter.why()).c_str());
    std::fflush(answers);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        long long index = 0, warmUp = 0, timed = 0;
        if (std::string(line) == "list\n") {
            for (const KitCase& c : cases) std::fprintf(answers, "%s\n", c.fullName().c_str());
            std::fprintf(answers, "end\n");
        } else if (std::sscanf(line, "run %lld %lld %lld", &index, &warmUp, &timed) == 3 && index >= 0 &&
                   index < static_cast<long long>(cases.size()) && warmUp >= 0 && timed > 0) {
            const KitCase& c = cases[static_cast<std::size_t>(index)];
            FixedLoop loop(warmUp, timed, c.arg, counter);
            c.fixed(loop);
            const Sample& s = loop.sample();
            std::fprintf(answers, "%lld %lld %lld\n", static_cast<long long>(s.cpuNs), static_cast<long long>(s.wallNs),
                         static_cast<long long>(s.instructions));
        } else {
            std::fprintf(answers, "error\n");
        }
        std::fflush(answers);
    }
    return 0;
}

}  // namespace tobarin::kitbench
