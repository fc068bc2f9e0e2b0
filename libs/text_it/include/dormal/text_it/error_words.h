#pragma once
// The words of an Error: the message the window shows in a box and the batch converter
// prints, character for character as the program has always written it.

#include "dormal/convert/error.h"
#include "dormal/text_it/message.h"

namespace dormal {

Message messageOf(const Error& error);

} // namespace dormal
