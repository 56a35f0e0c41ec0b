// The game's own timestamps of the set-up's steps (TOBARIN_TRACE=1: "tobarin-trace <ns> <step>"
// lines in its log, on the same monotonic clock as the harness), gathered attempt by attempt and
// summed up as the median time of each step from the click.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tobarin::bench {

class SetUpTrace {
public:
    explicit SetUpTrace(std::string logPath) : logPath_(std::move(logPath)) {}

    // Skips what the log holds so far: the next attempt's lines come after it.
    void skipToEnd();
    // Reads the lines written since the last call and keeps those from clickAt to until (ms) as
    // one attempt's steps, with the harness's own marks (the map seen, the screen drawn) added.
    void takeAttempt(double clickAt, double until, const std::vector<std::pair<std::string, double>>& marks);
    // One line per step, in order: its median time from the click and the median time it took
    // until the next step; empty when the game wrote no trace.
    std::vector<std::string> summary() const;
    // Whether the log holds a whole line of that step that has not been taken yet.
    bool written(const std::string& step) const;
    // When the last attempt taken first reached that step, in ms from its click.
    std::optional<double> lastAttemptStep(const std::string& step) const;

private:
    std::string logPath_;
    std::uint64_t offset_ = 0;
    // Steps by their order in an attempt, as "name" (repeated names get #2, #3).
    std::vector<std::string> order_;
    std::map<std::string, std::vector<double>> fromClick_;
    std::map<std::string, double> last_;
    int attempts_ = 0;
};

}  // namespace tobarin::bench
