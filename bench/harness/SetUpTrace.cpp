/*
 * Follows a growing log by a byte offset and turns its trace lines into times relative to a click.
 * skipToEnd and takeAttempt move the offset; written reads from it without moving it, so it can be
 * polled until a step appears and takeAttempt still finds that line. Each attempt adds its times
 * to the samples of every step it reached, and summary takes the medians.
 */
#include "SetUpTrace.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Stats.h"

namespace tobarin::bench {

void SetUpTrace::skipToEnd() {
    std::ifstream in(logPath_, std::ios::binary | std::ios::ate);
    if (in) offset_ = static_cast<std::uint64_t>(in.tellg());
}

void SetUpTrace::takeAttempt(double clickAt, double until, const std::vector<std::pair<std::string, double>>& marks) {
    std::ifstream in(logPath_, std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(offset_));
    std::vector<std::pair<double, std::string>> steps;
    std::string line;
    std::uint64_t consumed = offset_;
    while (std::getline(in, line)) {
        // Reaching the end of the file inside getline means the line had no newline yet. It is not
        // counted in consumed, so the next call reads it again from its start.
        if (in.eof()) break;  // a line still being written is read next time
        consumed += line.size() + 1;
        static const std::string tag = "tobarin-trace ";
        if (line.rfind(tag, 0) != 0) continue;
        std::istringstream fields(line.substr(tag.size()));
        long long ns = 0;
        if (!(fields >> ns)) continue;
        std::string name;
        std::getline(fields >> std::ws, name);
        // Nanoseconds to milliseconds, the unit of clickAt: a stamp of 1012500000 with a click at
        // 1000 ms is kept as 12.5.
        const double at = static_cast<double>(ns) / 1e6;
        if (at >= clickAt && at <= until) steps.emplace_back(at - clickAt, name);
    }
    // Moves past the lines outside the time window too, so they cannot turn up in a later attempt.
    offset_ = consumed;
    last_.clear();
    // The harness's marks alone do not make an attempt: without a trace line in the window it is
    // not counted.
    if (steps.empty()) return;
    for (const auto& [name, at] : marks) steps.emplace_back(at - clickAt, name);
    // Stable, so steps with equal times stay in log order, with the marks after them.
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, int> seen;
    // Where the next unknown step goes in order_. With A, C known and an attempt A, B, C: A sets
    // place to 1, B is inserted there and place becomes 2, then C is found at 2.
    std::size_t place = 0;
    for (const auto& [ms, name] : steps) {
        const int n = ++seen[name];
        const std::string key = n == 1 ? name : name + " #" + std::to_string(n);
        // A step first seen in a later attempt goes after the step that came before it there.
        const auto it = std::find(order_.begin(), order_.end(), key);
        if (it == order_.end()) {
            order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(std::min(place, order_.size())), key);
            ++place;
        } else {
            place = static_cast<std::size_t>(it - order_.begin()) + 1;
        }
        fromClick_[key].push_back(ms);
        last_.emplace(key, ms);
    }
    ++attempts_;
}

bool SetUpTrace::written(const std::string& step) const {
    std::ifstream in(logPath_, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(offset_));
    // The leading space makes the match begin at a word, so "shown" is not found in a line that
    // ends in "unshown".
    const std::string tail = " " + step;
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) break;
        if (line.rfind("tobarin-trace ", 0) == 0 && line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

std::optional<double> SetUpTrace::lastAttemptStep(const std::string& step) const {
    const auto it = last_.find(step);
    if (it == last_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> SetUpTrace::summary() const {
    std::vector<std::string> out;
    if (attempts_ == 0) return out;
    double previous = 0;
    for (const std::string& key : order_) {
        // Every key in order_ got a sample in takeAttempt, so at() finds it and the median exists.
        const auto& v = fromClick_.at(key);
        const double at = median(v).value_or(0);
        char buf[256];
        // The bracket is this median less the one on the line above: 12 then 15 prints +3.000. The
        // two may rest on different attempts, so it can be negative.
        std::snprintf(buf, sizeof buf, "%8.3f ms  (+%.3f)  %s  [%zu of %d attempts]", at, at - previous, key.c_str(),
                      v.size(), attempts_);
        out.emplace_back(buf);
        previous = at;
    }
    return out;
}

}  // namespace tobarin::bench
