#include "platform/backends/qt/QtSetUpTrace.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tobarin {

bool setUpTraceOn() {
    static const bool on = [] {
        const char* v = std::getenv("TOBARIN_TRACE");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

void traceStepSlow(const char* step) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "tobarin-trace %lld%09ld %s\n", static_cast<long long>(ts.tv_sec),
                                ts.tv_nsec, step);
    // One write per line, unbuffered: the line is out even if the program ends at the next step.
    if (n > 0)
        (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof line) - 1)));
}

}  // namespace tobarin
