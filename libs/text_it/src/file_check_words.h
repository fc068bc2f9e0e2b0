#pragma once
// The words of the file checks (codes of the io library's "file checks" group).

#include <optional>

#include "dormal/convert/error.h"
#include "dormal/text_it/message.h"

namespace dormal::words {

// The message of a file check's code; none for the other codes.
std::optional<Message> fileCheckMessage(const Error& e);

} // namespace dormal::words
