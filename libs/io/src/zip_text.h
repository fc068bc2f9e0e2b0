#pragma once
// libzip's own text for one of its error codes.

#include <string>

namespace dormal::detail {

std::string zipErrorText(int code);

} // namespace dormal::detail
