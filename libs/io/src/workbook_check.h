#pragma once
// What the result workbook writer checks and writes that tests look at directly.

#include <string>

namespace dormal::detail {

// The check of a result workbook once written, without reading its XML: the zip is
// consistent, every part inflates to its CRC, the sheet ends after a last row `lastRow`.
bool checkWrittenWorkbook(const std::string& path, long& lastRow, std::string& cause);

// A number of a result workbook's cell as the sheet XML holds it: what the C library's
// printf("%.16G") writes in the C locale ("4616187.738512367", "1.5E-05").
void appendSheetNumber(std::string& out, double v);

} // namespace dormal::detail
