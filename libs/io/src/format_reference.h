#pragma once
// The pattern formatter's slower forms, the references the fast ones are checked against.

#include <string>
#include <string_view>

namespace dormal::detail {

// The formatter that reads the pattern at every call, with the same shortcut for the usual
// magnitudes as formatPattern: the reference the compiled patterns are checked against.
std::string formatPatternInterpreted(double value, std::string_view pattern, char sep);

// The pattern formatting without its fast path for usual magnitudes (each value written
// with 15 significant digits, then rounded): the reference the fast path is checked against.
std::string formatPatternWithoutShortcut(double value, std::string_view pattern, char sep);

} // namespace dormal::detail
