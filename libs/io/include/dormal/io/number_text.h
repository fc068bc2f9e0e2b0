#pragma once
// One reader of number text for every field the program reads: data-file fields, sheet
// cells, GIS attribute cells and typed values. The rules that differ between them (blanks,
// decimal separators, whether text may follow the number) are parameters, not copies.

#include <cstddef>
#include <string_view>

namespace dormal {

// Where blanks may stand in a number's text.
enum class NumberBlanks {
    None,     // nowhere: a blank makes the text not a number
    Around,   // before and after the number only (trimmed)
    Anywhere, // anywhere, ignored ("4 850 123.457" reads as 4850123.457)
};

struct NumberTextRule {
    NumberBlanks blanks = NumberBlanks::None;
    std::string_view blankChars = " ";        // the characters that count as blanks
    std::string_view decimalSeparators = "."; // each read as the decimal point
    bool wholeText = true;                    // false: the number at the start, what follows is ignored
    // Longest text (after the blanks are dealt with) still read; 0 for no limit. A longer
    // text is not a number when wholeText, and is cut to this length otherwise.
    std::size_t maxLength = 0;
    // A value beyond the doubles ("1e-400", "1e400") is not a number; otherwise it reads
    // as 0 or the largest double and, for the whole text, the largest double is refused.
    bool refuseOutOfRange = false;
};

// Reads `text` by `rule`: optional sign ("+" or "-", one), digits with an optional decimal
// separator (at least one digit in the mantissa), optional exponent. Returns false (value
// untouched) when the text is not a number; an empty text (after blanks) is not a number.
// Without wholeText, the value is the longest number at the start (0 when there is none)
// and the result says whether one was there.
bool readNumberText(std::string_view text, const NumberTextRule& rule, double& value);

// The rules of the program's readers.
// A data-file field, strict: the whole text, "." only, no blanks.
inline constexpr NumberTextRule kDataFieldNumber{};
// A sheet cell's text: blanks and tabs around, "." or ",".
inline constexpr NumberTextRule kCellTextNumber{NumberBlanks::Around, " \t", ".,", true, 128, false};
// A GIS attribute or text-table cell: any white space around, "." or ",", nothing out of range.
inline constexpr NumberTextRule kGisCellNumber{NumberBlanks::Around, " \t\n\v\f\r", ".,", true, 256, true};
// A value typed in a window field, strict: blanks and tabs anywhere, "." or ",".
inline constexpr NumberTextRule kTypedStrictNumber{NumberBlanks::Anywhere, " \t", ".,", true, 0, false};
// A value typed in a window field, lenient: spaces anywhere, "." only, the number at the start.
inline constexpr NumberTextRule kTypedLeadingNumber{NumberBlanks::Anywhere, " ", ".", false, 256, false};

} // namespace dormal
