#pragma once
// The words of each library's codes, one file each; messageOf picks by the code's area.

#include <string>

#include "dormal/convert/error.h"
#include "dormal/text_it/message.h"

namespace dormal::words {

Message convertErrorMessage(const Error& e);
Message ioErrorMessage(const Error& e);
// The cause line of an io failure (the last line of its message).
std::string ioCauseText(const Error& e);
Message batchErrorMessage(const Error& e);
Message gisErrorMessage(const Error& e);
// A code without words of its own: its number, so that a missing case shows.
Message unworded(const Error& e);

} // namespace dormal::words
