// The cells of a sheet row as a point's name and values.
#include "cell_text.h"

#include <charconv>
#include <cmath>

#include "dormal/io/formats.h"

namespace dormal::detail {

void numberAsName(double v, std::string& out) {
    char buf[64];
    std::to_chars_result r{};
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    else
        r = std::to_chars(buf, buf + sizeof buf, v);
    out.assign(buf, r.ptr);
}

bool parseCellText(std::string_view text, double& value) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
        --e;
    if (b == e) {
        value = 0;
        return true;
    }
    char buf[128];
    if (e - b > sizeof buf)
        return false;
    std::size_t n = 0;
    for (std::size_t i = b; i < e; ++i)
        buf[n++] = text[i] == ',' ? '.' : text[i];
    return parseWholeNumber(std::string_view(buf, n), value);
}

} // namespace dormal::detail
