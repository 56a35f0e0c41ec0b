// The number rules every layer shares: rounding to whole numbers, the integer division `\`,
// integers to text and the lenient reading of a number from text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tobarin {

// A fractional value to the nearest signed 32-bit integer, halves to the even one.
// Values beyond the 32-bit range saturate at INT32_MIN / INT32_MAX; NaN becomes 0.
std::int32_t CLng(double value);

// a \ b: both operands made whole by CLng, then the quotient truncated toward zero.
// A divisor that rounds to 0 throws DivisionByZero (the platform's run-time error).
std::int32_t IntDiv(double a, double b);

struct DivisionByZero : std::exception {
    const char* what() const noexcept override { return "Division by zero"; }
};

// Decimal digits, a leading minus for negatives, nothing else.
std::string Str(std::int32_t value);

// Lenient reading: spaces, tabs and line feeds anywhere are ignored; then an optional sign,
// digits, an optional decimal point and fraction; whatever follows is ignored; no number
// reads as 0. Exponents and &H/&O prefixes are not numbers here (see Numbers.cpp).
double Val(std::string_view text);

// Val followed by CLng: what a stored streak value loads as.
std::int32_t ValToInt32(std::string_view text);

}  // namespace tobarin
