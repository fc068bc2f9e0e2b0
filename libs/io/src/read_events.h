#pragma once
// What a reader tells of a line or row it could not read and of a file it could not open or
// read to its end: the events and errors every data-file reader gives alike.

#include <string>

#include "dormal/io/data_source.h"
#include "dormal/io/io_error.h"
#include "dormal/convert/point_conversion.h"

namespace dormal::detail {

// Which value of a point a reading error names (Name: a workbook's A cell that holds a
// formula without a stored value).
enum class FieldSlot { Name, First, Second, Height };

// The field of a reading error: the slot, named by the kind of coordinates read.
PointField pointFieldOf(FieldSlot slot, CoordKind kind);

// A reading error (IoReadingError) of that value at `line`, the line of an ASCII file or
// the row of a sheet.
void setReadingError(ReadEvent& ev, FieldSlot slot, CoordKind kind, long line);

// A value that cannot be a point on the Earth (PointValueCheck): IoValueNotAllowed for the
// first value that cannot, with that value as read.
void setValueError(ReadEvent& ev, ValueFault fault, CoordKind kind, long line);
// A value in the shortest digits that read back to it: fixed notation as far as it stays
// readable, then the exponent form.
std::string valueText(double value);

// The check a reader makes of its points' values, by its options.
inline PointValueCheck valueCheckOf(const DataReadOptions& opt) {
    return opt.inputSystem ? PointValueCheck(*opt.inputSystem, opt.inputKind, opt.inputZone, opt.readHeight)
                           : PointValueCheck();
}

// What every reader does with a point it has read: false when its values can be a point on
// the Earth; otherwise `ev` becomes the reading error of the first value that cannot.
inline bool refuseImpossibleValues(ReadEvent& ev, const PointValueCheck& check, CoordKind kind, long line) {
    const ValueFault f = check.fault(PointInput{ev.point.first, ev.point.second, ev.point.height});
    if (f == ValueFault::None) [[likely]]
        return false;
    setValueError(ev, f, kind, line);
    return true;
}

// A file that cannot be opened (IoOpenFailure) or read to its end (IoReadFailure), and why.
Error openFailure(const std::string& path, IoCause cause, int sysErrno = 0, std::string detail = {});
Error readFailure(const std::string& path, IoCause cause, int sysErrno = 0, std::string detail = {});
// The reader's own description of why (IoCause::Described).
inline Error openFailure(const std::string& path, std::string described) {
    return openFailure(path, IoCause::Described, 0, std::move(described));
}
void setFailure(ReadEvent& ev, Error failure);

} // namespace dormal::detail
