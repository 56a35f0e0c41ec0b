/*
 * Checks the conversions between doubles, 32-bit integers and text with tables of inputs and exact
 * results. The rules build on each other: IntDiv rounds its operands as CLng does, and ValToInt32
 * reads text as Val does and then rounds and saturates like CLng. A change to the rounding
 * therefore shows up in several tests at once.
 */
#include "platform/base/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tobarin {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A half goes to the even neighbour: 22.5 gives 22 and 67.5 gives 68. The last two cases do this
// at the edges of the range, where the even neighbour still fits.
TEST(CLng, RoundsToNearestWithHalvesToEven) {
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {
        {0.0, 0},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {22.5, 22},
        {67.5, 68},
        {0.49999, 0},
        {0.50001, 1},
        {-0.50001, -1},
        {7.0, 7},
        {-3.2, -3},
        {2147483646.5, 2147483646},
        {-2147483647.5, -2147483648},
    };
    for (const auto& c : cases) EXPECT_EQ(CLng(c.in), c.out) << "CLng(" << c.in << ")";
}

// 2147483647.5 would round to 2147483648, one more than fits, and so stays at kMax.
TEST(CLng, SaturatesOutOfRangeAndMapsNaNToZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {
        {2147483647.0, kMax}, {2147483647.5, kMax},  {2147483648.0, kMax},  {1e300, kMax},
        {inf, kMax},          {-2147483648.0, kMin}, {-2147483648.5, kMin}, {-2147483649.0, kMin},
        {-1e300, kMin},       {-inf, kMin},          {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CLng(c.in), c.out) << "CLng(" << c.in << ")";
}

TEST(IntDiv, RoundsOperandsThenTruncatesTowardZero) {
    const struct {
        double a, b;
        std::int32_t out;
    } cases[] = {
        {120, 15, 8},   {29, 15, 1}, {14, 15, 0}, {-29, 15, -1},   {29, -15, -1},    {-29, -15, 1},
        {120, 7.5, 15},  // 7.5 rounds to the even 8
        {120, 6.5, 20},  // 6.5 rounds to the even 6
        {2.5, 1, 2},    {3.5, 1, 4}, {0, 7, 0},   {kMin, 1, kMin}, {kMin, -1, kMax}, {kMax, -1, -kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(IntDiv(c.a, c.b), c.out) << c.a << " \\ " << c.b;
}

// 0.5 and -0.5 round to the even 0 and NaN maps to 0, so they count as zero divisors too.
TEST(IntDiv, DivisorRoundingToZeroThrows) {
    for (const double divisor : {0.0, 0.4, -0.4, 0.5, -0.5, std::nan("")}) {
        EXPECT_THROW(IntDiv(10, divisor), DivisionByZero) << "divisor " << divisor;
    }
}

TEST(Str, PlainDecimal) {
    const struct {
        std::int32_t in;
        const char* out;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-3, "-3"}, {10, "10"}, {kMax, "2147483647"}, {kMin, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.in), c.out);
}

struct ValCase {
    const char* in;
    double out;
};

// Reading stops at the first character that cannot continue the number: "1.5.6" gives 1.5 and
// "1e3" gives 1, as exponents are not read. Without any digits the result is 0.
TEST(Val, ReadsLeadingDecimalNumber) {
    const ValCase cases[] = {
        {"", 0},      {"abc", 0},  {"7", 7},     {"-3", -3},      {"+4", 4},     {"2.5", 2.5},   {"3.5", 3.5},
        {"0.1", 0.1}, {"2.", 2},   {".5", 0.5},  {"-.25", -0.25}, {"12abc", 12}, {"1.5.6", 1.5}, {"007", 7},
        {".", 0},     {"-", 0},    {"+", 0},     {"--5", 0},      {"+-5", 0},    {"5-", 5},      {"1e3", 1},
        {"&H10", 0},  {"&O10", 0}, {"1,000", 1}, {"0x1F", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Val(c.in), c.out) << "Val(\"" << c.in << "\")";
}

// Blanks vanish even inside a number, so "1 2" is 12. Carriage returns and vertical tabs are not
// skipped: they end the number, and "\r7" is 0.
TEST(Val, IgnoresSpacesTabsAndLineFeedsAnywhere) {
    const ValCase cases[] = {
        {"  7 \n", 7}, {"1 2", 12}, {"- 5", -5}, {"\t\n-\t3 . 5\n", -3.5}, {"2 .\t5", 2.5}, {" \n\t", 0},
        {"1\r2", 1},   {"\r7", 0},  {"1\v2", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Val(c.in), c.out) << "case \"" << c.in << "\"";
}

// Length alone must not fail or distort a value: too large gives infinity, too small gives 0, and
// a million leading or trailing zeros change nothing.
TEST(Val, HandlesVeryLongTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string million(1'000'000, '9');
    EXPECT_EQ(Val(million), inf);
    EXPECT_EQ(Val("-" + million), -inf);
    EXPECT_EQ(Val(std::string(1'000'000, '0') + "42"), 42);
    EXPECT_EQ(Val("0." + std::string(1'000'000, '0') + "1"), 0);
    EXPECT_EQ(Val("2.5" + std::string(1'000'000, '0')), 2.5);
    EXPECT_EQ(Val(std::string(1'000'000, ' ') + "8"), 8);
    EXPECT_EQ(Val("1" + std::string(300, '0')), 1e300);
}

TEST(ValToInt32, LoadsStoredStreakValues) {
    const struct {
        const char* in;
        std::int32_t out;
    } cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"-3", -3},
        {"  7 \n", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"99999999999", kMax},
        {"-99999999999", kMin},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"-0.5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ValToInt32(c.in), c.out) << "\"" << c.in << "\"";
    // As a double this text is infinite, and it must still end at kMax.
    EXPECT_EQ(ValToInt32(std::string(1'000'000, '7')), kMax);
}

// A double holds each 32-bit integer exactly, so the way through Val loses nothing, even at both
// limits.
TEST(ValToInt32, ReadsBackEveryTextStrWrites) {
    for (const std::int32_t v : {0, 1, -1, 42, -42, 1000000, kMax, kMin, kMax - 1, kMin + 1}) {
        EXPECT_EQ(ValToInt32(Str(v)), v);
    }
}

}  // namespace
}  // namespace tobarin
