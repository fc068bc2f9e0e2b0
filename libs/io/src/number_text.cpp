#include "dormal/io/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "number_scan.h"

namespace dormal {

namespace {

// Parses the longest number at the start of [p, e): optional sign, digits with an
// optional ".", optional exponent. Returns the end of what was read (p when nothing);
// `outOfRange` tells a value beyond the doubles, read as 0 or the largest double (so range
// checks refuse it instead of meeting an infinity).
const char* parseLeadingNumber(const char* p, const char* e, double& value, bool& outOfRange) {
    value = 0;
    outOfRange = false;
    const char* q = p;
    bool neg = false;
    if (q < e && (*q == '+' || *q == '-')) {
        neg = *q == '-';
        ++q;
    }
    // Only digits or a point may start the number: from_chars would also take "inf"/"nan".
    if (q == e || !((*q >= '0' && *q <= '9') || *q == '.'))
        return p;
    double v = 0;
    const auto r = std::from_chars(q, e, v, std::chars_format::general);
    if (r.ptr == q)
        return p;
    if (r.ec == std::errc::result_out_of_range) {
        outOfRange = true;
        bool big = false;
        for (const char* c = q; c < r.ptr && *c != 'e' && *c != 'E'; ++c) {
            if (*c >= '1' && *c <= '9') {
                big = true;
                break;
            }
        }
        const char* ep = q;
        while (ep < r.ptr && *ep != 'e' && *ep != 'E')
            ++ep;
        if (ep < r.ptr && ep + 1 < r.ptr && ep[1] == '-')
            big = false;
        v = big ? DBL_MAX : 0.0;
    }
    value = neg ? -v : v;
    return r.ptr;
}

// The whole of [b, e) as a number: the usual short form first, then the general one.
bool readWhole(const char* b, const char* e, bool refuseOutOfRange, double& value) {
    if (b == e)
        return false;
    double v = 0;
    if (detail::scanShortDecimal(b, e, v) == e) {
        value = v;
        return true;
    }
    bool outOfRange = false;
    const char* q = parseLeadingNumber(b, e, v, outOfRange);
    if (q != e || q == b || (refuseOutOfRange && outOfRange))
        return false;
    // A mantissa without digits ("." or "-.") or a value beyond the doubles is not a number.
    bool digit = false;
    for (const char* c = b; c < e && *c != 'e' && *c != 'E'; ++c)
        digit = digit || (*c >= '0' && *c <= '9');
    if (!digit || (!refuseOutOfRange && std::fabs(v) == DBL_MAX))
        return false;
    value = v;
    return true;
}

bool isOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// The text the number is read from: blanks dealt with by the rule, separators as ".".
// Returns false when the whole text must be the number and cannot be (too long, or a point
// that is not a decimal separator); otherwise the text is cut there.
template <typename Out> bool normalise(std::string_view text, const NumberTextRule& rule, Out&& put) {
    std::size_t b = 0;
    std::size_t e = text.size();
    if (rule.blanks == NumberBlanks::Around) {
        while (b < e && isOneOf(text[b], rule.blankChars))
            ++b;
        while (e > b && isOneOf(text[e - 1], rule.blankChars))
            --e;
    }
    std::size_t n = 0;
    for (std::size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (rule.blanks == NumberBlanks::Anywhere && isOneOf(c, rule.blankChars))
            continue;
        // A point is a decimal point only when the rule names it; else the number ends there.
        if ((rule.maxLength != 0 && n == rule.maxLength) || (c == '.' && !isOneOf(c, rule.decimalSeparators))) {
            if (rule.wholeText)
                return false;
            break;
        }
        put(isOneOf(c, rule.decimalSeparators) ? '.' : c);
        ++n;
    }
    return true;
}

} // namespace

bool readNumberText(std::string_view text, const NumberTextRule& rule, double& value) {
    // A data-file field is read where it stands: nothing to take out or replace.
    if (rule.blanks == NumberBlanks::None && rule.decimalSeparators == "." && rule.wholeText && rule.maxLength == 0)
        return readWhole(text.data(), text.data() + text.size(), rule.refuseOutOfRange, value);
    // Most texts fit a small buffer; longer ones (only without a length limit) go to the heap.
    char small[256];
    std::size_t n = 0;
    std::string large;
    const bool fits = normalise(text, rule, [&](char c) {
        if (n < sizeof small)
            small[n] = c;
        else {
            if (large.empty())
                large.assign(small, n);
            large.push_back(c);
        }
        ++n;
    });
    if (!fits)
        return false;
    const char* b = large.empty() ? small : large.data();
    const char* e = b + n;
    if (rule.wholeText)
        return readWhole(b, e, rule.refuseOutOfRange, value);
    double v = 0;
    bool outOfRange = false;
    const char* q = parseLeadingNumber(b, e, v, outOfRange);
    if (rule.refuseOutOfRange && outOfRange)
        v = 0;
    value = v;
    return q != b && !(rule.refuseOutOfRange && outOfRange);
}

} // namespace dormal
