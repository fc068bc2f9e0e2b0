#pragma once
// The workbook readers by format, which openDataFile picks by content; tests and fuzzing
// call them directly.

#include <memory>
#include <string>

#include "dormal/io/data_source.h"

namespace dormal {

// On failure: IoOpenFailure naming the file and the cause.
Result<std::unique_ptr<DataSource>> openXlsxSource(const std::string& path, const DataReadOptions& opt);
// `name`: how failures name the workbook, in place of a path.
Result<std::unique_ptr<DataSource>> openXlsxSourceFromMemory(std::string bytes, const std::string& name,
                                                             const DataReadOptions& opt);
Result<std::unique_ptr<DataSource>> openXlsSource(const std::string& path, const DataReadOptions& opt);

} // namespace dormal
