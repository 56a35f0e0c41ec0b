/*
 * Turns rows into text cells, judges them against their goals and prints them as an aligned table
 * with the notes below. metText is the one place that decides whether a goal was met: print shows
 * its word, and missed and unmeasured count the same words, so the totals agree with the table. A
 * change to those words must be made in all of them.
 */
#include "Table.h"

#include <algorithm>

namespace tobarin::bench {

namespace {

std::string number(double v) {
    char buf[64];
    const double a = v < 0 ? -v : v;
    // Fewer decimals as the value grows, which keeps about four digits: 0.5 prints as 0.500, 42.5
    // as 42.50 and 1234.5 without decimals. The size is taken without the sign, so negative values
    // follow the same steps.
    if (a >= 1000) std::snprintf(buf, sizeof buf, "%.0f", v);
    else if (a >= 100) std::snprintf(buf, sizeof buf, "%.1f", v);
    else if (a >= 10) std::snprintf(buf, sizeof buf, "%.2f", v);
    else std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string withUnit(const std::optional<double>& v, const std::string& unit) {
    return v ? number(*v) + " " + unit : "n/a";
}

std::string limitText(double limit) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", limit);
    return buf;
}

std::optional<double> ratioOf(const Row& r) {
    // A floor of zero or less gives no ratio, which also keeps the division below from dividing by
    // zero.
    if (!r.figure || !r.floor || *r.floor <= 0) return std::nullopt;
    return *r.figure / *r.floor;
}

std::string ratioText(const Row& r) {
    if (auto q = ratioOf(r)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2fx", *q);
        return buf;
    }
    // "n/a" marks a ratio the goal needed and did not get; "-" marks one nobody asked for.
    return r.goal == Goal::RatioAtMost ? "n/a" : "-";
}

std::string targetText(const Row& r) {
    switch (r.goal) {
        case Goal::RatioAtMost:
            return "<= " + limitText(r.limit) + "x";
        case Goal::FigureBelow:
            return "< " + limitText(r.limit) + " " + r.unit;
        case Goal::Reference:
            return "-";
    }
    return "-";
}

// yes, no, n/a (goal but no figure) or - (no goal).
std::string metText(const Row& r) {
    switch (r.goal) {
        case Goal::RatioAtMost:
            // Compares the unrounded ratio: with a limit of 1.5, a ratio of 1.504 prints as 1.50x
            // and is still a "no".
            if (auto q = ratioOf(r)) return *q <= r.limit ? "yes" : "no";
            return "n/a";
        case Goal::FigureBelow:
            // The limit itself does not pass here, unlike the ratio goal above.
            if (r.figure) return *r.figure < r.limit ? "yes" : "no";
            return "n/a";
        case Goal::Reference:
            return "-";
    }
    return "-";
}

}  // namespace

int Report::missed() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return metText(r) == "no"; }));
}

int Report::unmeasured() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return metText(r) == "n/a"; }));
}

void Report::print(std::FILE* out) const {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"measure", "figure", "floor", "ratio", "target", "met?"});
    for (const Row& r : rows_)
        cells.push_back({r.measure, withUnit(r.figure, r.unit),
                         r.floor ? withUnit(r.floor, r.unit) : (r.goal == Goal::RatioAtMost ? "n/a" : "-"),
                         ratioText(r), targetText(r), metText(r)});
    // Column widths in characters, counting a multi-byte UTF-8 sequence as one.
    auto width = [](const std::string& s) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a two-byte
        // letter counts as one column.
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::vector<std::size_t> widths(cells[0].size(), 0);
    for (const auto& line : cells)
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], width(line[i]));
    // Pads with spaces built from width(), because printf's own field width counts bytes and would
    // misalign cells with multi-byte characters.
    auto printLine = [&](const std::vector<std::string>& line) {
        std::fputs("|", out);
        for (std::size_t i = 0; i < line.size(); ++i)
            std::fprintf(out, " %s%s |", line[i].c_str(), std::string(widths[i] - width(line[i]), ' ').c_str());
        std::fputs("\n", out);
    };
    printLine(cells[0]);
    std::fputs("|", out);
    // Two more dashes than the column's width, for the space on either side of each cell.
    for (std::size_t w : widths) std::fprintf(out, "%s|", std::string(w + 2, '-').c_str());
    std::fputs("\n", out);
    for (std::size_t i = 1; i < cells.size(); ++i) printLine(cells[i]);
    if (!notes_.empty()) {
        std::fputs("\nNotes:\n", out);
        for (const std::string& n : notes_) std::fprintf(out, "- %s\n", n.c_str());
    }
    std::fflush(out);
}

}  // namespace tobarin::bench
