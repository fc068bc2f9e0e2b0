// The cells of a sheet row as a point's name and values.
#include "cell_text.h"

#include <charconv>
#include <cmath>

#include "dormal/io/number_text.h"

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
    if (text.find_first_not_of(kCellTextNumber.blankChars) == std::string_view::npos) {
        value = 0;
        return true;
    }
    return readNumberText(text, kCellTextNumber, value);
}

} // namespace dormal::detail
