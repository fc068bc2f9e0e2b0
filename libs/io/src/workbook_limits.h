#pragma once
// Bounds on what a workbook may hold, shared by the readers and the .xls helper program.

#include <cstddef>

namespace dormal::detail {

// Bounds on workbook contents, so a hostile file cannot exhaust memory or disk.
inline constexpr unsigned long long kMaxSheetBytes = 2ULL << 30;          // sheet XML, streamed
inline constexpr unsigned long long kMaxSharedStringsBytes = 64ULL << 20; // held in memory
inline constexpr unsigned long long kMaxSmallPartBytes = 16ULL << 20;     // workbook.xml, rels
inline constexpr unsigned long long kMaxCompressionRatio = 1000;          // for entries over 1 MiB
inline constexpr std::size_t kMaxCellTextBytes = 256 * 1024;              // 32767 characters in UTF-8, with room
inline constexpr unsigned long long kMaxXlsFileBytes = 512ULL << 20;      // .xls files are read whole

} // namespace dormal::detail
