#pragma once
// The fast reading of the usual data field, shared by the ASCII reader's in-place field
// reader and the number-text reader; inline so that the reading loop keeps it in place.

#include <cstddef>
#include <cstdint>

namespace dormal::detail {

// The usual data field, "[-+]digits" or "[-+]digits.digits" with at most 15 digits in all:
// the digits make an integer below 2^53 and the decimals a power of ten below 10^22, both
// exact doubles, so their quotient is the correctly rounded value, the one from_chars gives.
// Reads from p and returns where the field's form ends (the caller says what may follow),
// or nullptr when the text there is not of this form.
inline const char* scanShortDecimal(const char* p, const char* e, double& value) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool neg = p < e && *p == '-';
    if (p < e && (*p == '-' || *p == '+'))
        ++p;
    std::uint64_t m = 0;
    const char* intStart = p;
    while (p < e && static_cast<unsigned>(*p - '0') < 10) {
        m = m * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    if (p == intStart)
        return nullptr;
    std::ptrdiff_t digits = p - intStart;
    int decimals = 0;
    if (p < e && *p == '.') {
        ++p;
        const char* fracStart = p;
        while (p < e && static_cast<unsigned>(*p - '0') < 10) {
            m = m * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        decimals = static_cast<int>(p - fracStart);
        if (decimals == 0)
            return nullptr;
        digits += decimals;
    }
    if (digits > 15)
        return nullptr;
    const double v = static_cast<double>(m) / kPow10[decimals];
    value = neg ? -v : v;
    return p;
}

} // namespace dormal::detail
