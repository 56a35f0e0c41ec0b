// Small statistics over samples.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace tobarin::bench {

// Takes its samples by value because it sorts them; the caller's order stays as it was. An even
// count averages the middle two: 3, 1, 10, 2 sorts to 1, 2, 3, 10 and gives 2.5.
inline std::optional<double> median(std::vector<double> v) {
    if (v.empty()) return std::nullopt;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline std::optional<double> minimum(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    return *std::min_element(v.begin(), v.end());
}

inline std::optional<double> maximum(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    return *std::max_element(v.begin(), v.end());
}

}  // namespace tobarin::bench
