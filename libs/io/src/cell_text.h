#pragma once
// The cells of a sheet row as a point: the text of a numeric name cell, a number held as
// text, and the B, C and D cells read into the point, as the .xlsx and .xls readers share them.

#include <string>
#include <string_view>

#include "read_events.h"

namespace dormal::detail {

// The text a numeric name cell reads as: integers without decimals (101, not 101.0),
// other values in the shortest form that reads back to the same double.
void numberAsName(double v, std::string& out);

// A workbook cell in columns B to D that holds text: blanks around it are ignored and a
// comma is a decimal point; an empty text reads as 0. False when it is not a number.
// readNumberText with kCellTextNumber, except for the empty text.
bool parseCellText(std::string_view text, double& value);

// The B, C and D cells of sheet row `row` into `ev`'s point: `numberOf(i, value)` reads the
// i-th of them (0: B) and is false when it is not a number. `ev` becomes the point, or the
// reading error of the first cell that is not a number or of the first impossible value.
template <class NumberOf>
void rowToPoint(ReadEvent& ev, NumberOf&& numberOf, const PointValueCheck& check, CoordKind kind, long row) {
    static constexpr FieldSlot kSlots[3] = {FieldSlot::First, FieldSlot::Second, FieldSlot::Height};
    double* out[3] = {&ev.point.first, &ev.point.second, &ev.point.height};
    for (int i = 0; i < 3; ++i) {
        if (!numberOf(i, *out[i])) {
            setReadingError(ev, kSlots[i], kind, row);
            return;
        }
    }
    if (refuseImpossibleValues(ev, check, kind, row))
        return;
    ev.kind = ReadEvent::Kind::Point;
}

} // namespace dormal::detail
