// The report: one row per figure with its floor, their ratio, the target and whether it was
// met, printed as a Markdown table, followed by notes on how the figures came about.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tobarin::bench {

enum class Goal {
    RatioAtMost,  // figure / floor <= limit
    FigureBelow,  // figure < limit, in the row's unit
    Reference,    // a floor or detail shown for reference
};

struct Row {
    std::string measure;
    std::optional<double> figure, floor;
    std::string unit;  // ms, us, ns, MiB
    Goal goal = Goal::Reference;
    double limit = 0;
};

class Report {
public:
    void add(Row row) { rows_.push_back(std::move(row)); }
    void note(std::string text) { notes_.push_back(std::move(text)); }
    void print(std::FILE* out) const;
    // How many rows with a goal missed it, and how many had no figure.
    int missed() const;
    int unmeasured() const;

private:
    std::vector<Row> rows_;
    std::vector<std::string> notes_;
};

}  // namespace tobarin::bench
