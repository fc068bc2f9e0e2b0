#pragma once
// For tests: the result files' fallback where the file system has no unnamed temporary file.

namespace dormal::detail {

// Use the hidden named temporary file even where an unnamed one is possible.
void setNamedTemporaryFilesOnly(bool on);

} // namespace dormal::detail
