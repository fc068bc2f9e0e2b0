#pragma once
// The ASCII reader over any byte input: an opened data file, a pipe, a test's input.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "dormal/io/data_source.h"

namespace dormal::detail {

// Reads up to `n` bytes into `to`: the number read (it may be fewer than asked, as from a
// pipe), 0 at the end of the input, -1 on a read error.
using ByteReader = std::function<long(char* to, std::size_t n)>;

// `name` is used in messages.
std::unique_ptr<DataSource> makeAsciiSourceFromReader(ByteReader read, const DataReadOptions& opt, std::string name);

} // namespace dormal::detail
