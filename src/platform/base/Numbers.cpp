// Rounding, integer division, integer-to-text and the lenient text-to-number reading.
#include "platform/base/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tobarin {

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Val keeps at most this many significant integer digits: more than that is far beyond
// any double, so the reading is infinite and CLng saturates it.
constexpr std::size_t kMaxIntegerDigits = 400;
// Fraction digits past this many cannot change a value already rounded to a double in any
// case that matters here, and dropping them keeps the conversion bounded on huge texts.
constexpr std::size_t kMaxFractionDigits = 800;

bool ignoredInNumber(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Out-of-range values clamp to the nearest int32 limit instead of being an error: a stored
// number is only ever a streak count, and the closest representable count is the most useful
// reading of a hand-edited giant. Rounding uses the default round-to-nearest-even mode.
std::int32_t CLng(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    if (r >= static_cast<double>(kMax)) return kMax;
    if (r <= static_cast<double>(kMin)) return kMin;
    return static_cast<std::int32_t>(r);
}

std::int32_t IntDiv(double a, double b) {
    const std::int32_t n = CLng(a);
    const std::int32_t d = CLng(b);
    if (d == 0) throw DivisionByZero{};
    // The one quotient that does not fit: saturate like CLng does.
    if (n == kMin && d == -1) return kMax;
    return n / d;  // C++ division truncates toward zero
}

std::string Str(std::int32_t value) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Reading rules:
// - Spaces, tabs and line feeds are skipped wherever they are, even inside the number:
//   "1 2" reads 12 and "- 5" reads -5. A carriage return is not skipped; it ends the number
//   like any other character, so "1\r2" reads 1.
// - Then one optional sign, digits, an optional '.' and fraction digits. "2." and ".5" are
//   numbers; a sign or a point without any digit is not.
// - The first other character ends the number. So an exponent is not read ("1e3" reads 1),
//   and "&H10" / "&O10" read 0 because they do not start with a number.
// - The digits are converted to the nearest double without regard to the locale ("2.5" is
//   exactly 2.5). Any length is read in one pass; a number too large for a double reads as
//   an infinity of its sign, which CLng saturates.
double Val(std::string_view text) {
    bool negative = false;
    bool signSeen = false;
    bool pointSeen = false;
    bool anyDigit = false;
    std::size_t integerDigits = 0;
    std::size_t fractionDigits = 0;
    bool tooLarge = false;
    std::string digits;  // significant integer digits, then '.' and kept fraction digits

    for (const char c : text) {
        if (ignoredInNumber(c)) continue;
        if (!signSeen && !anyDigit && !pointSeen && (c == '+' || c == '-')) {
            signSeen = true;
            negative = c == '-';
            continue;
        }
        signSeen = true;  // a sign may only come first
        if (isDigit(c)) {
            anyDigit = true;
            if (!pointSeen) {
                if (integerDigits == 0 && c == '0') continue;  // leading zeros add nothing
                if (integerDigits < kMaxIntegerDigits) {
                    digits.push_back(c);
                } else {
                    tooLarge = true;
                }
                ++integerDigits;
            } else if (fractionDigits < kMaxFractionDigits) {
                digits.push_back(c);
                ++fractionDigits;
            }
            continue;
        }
        if (c == '.' && !pointSeen) {
            pointSeen = true;
            if (integerDigits == 0) digits.push_back('0');
            digits.push_back('.');
            continue;
        }
        break;
    }

    if (!anyDigit) return 0.0;
    const double inf = std::numeric_limits<double>::infinity();
    if (tooLarge) return negative ? -inf : inf;
    if (digits.empty() || digits.back() == '.') digits.push_back('0');

    double value = 0.0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    if (res.ec == std::errc::result_out_of_range) {
        // Too big for a double when there are integer digits, otherwise too small.
        value = integerDigits > 0 ? inf : 0.0;
    }
    return negative ? -value : value;
}

std::int32_t ValToInt32(std::string_view text) { return CLng(Val(text)); }

}  // namespace tobarin
