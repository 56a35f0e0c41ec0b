// Timestamps of the steps between a click and the screen it changes, for the benchmarks: with
// TOBARIN_TRACE=1 in the environment each step writes one line "tobarin-trace <ns> <step>" to
// stderr (monotonic clock, nanoseconds); otherwise a step costs one test of a flag.
#pragma once

namespace tobarin {

bool setUpTraceOn();
void traceStepSlow(const char* step);

inline void traceStep(const char* step) {
    if (setUpTraceOn()) traceStepSlow(step);
}

}  // namespace tobarin
