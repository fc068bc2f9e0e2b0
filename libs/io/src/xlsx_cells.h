#pragma once
// The cells of an .xlsx file's first sheet as stored, through the same streaming reader as
// the data files: how tests and the check of a written workbook look into a sheet.

#include <string>
#include <vector>

namespace dormal::detail {

// One cell of a sheet as stored: its text, and its number when it is a number cell.
struct SheetCell {
    long row = 0; // 1-based
    int col = 0;  // 1-based, A = 1
    bool isNumber = false;
    double number = 0;
    std::string text;
};

// Every cell of columns A to the `columns`-th of the first sheet, row by row. False with
// `cause` on failure.
bool readXlsxCells(const std::string& path, int columns, std::vector<SheetCell>& cells, std::string& cause);
// The number of the last row of the first sheet, reading the whole sheet: a check that a
// written workbook is complete. False with `cause` when it cannot be read to its end.
bool xlsxLastRow(const std::string& path, long& lastRow, std::string& cause);

} // namespace dormal::detail
