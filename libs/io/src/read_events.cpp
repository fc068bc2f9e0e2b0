// The reading errors and file failures every data-file reader gives.
#include "read_events.h"

#include <charconv>
#include <cmath>

namespace dormal::detail {

PointField pointFieldOf(FieldSlot slot, CoordKind kind) {
    const bool plane = kind == CoordKind::Plane;
    switch (slot) {
    case FieldSlot::Name:
        return PointField::Name;
    case FieldSlot::First:
        return plane ? PointField::North : PointField::Latitude;
    case FieldSlot::Second:
        return plane ? PointField::East : PointField::Longitude;
    case FieldSlot::Height:
        break;
    }
    return PointField::Height;
}

void setReadingError(ReadEvent& ev, FieldSlot slot, CoordKind kind, long line) {
    ev.kind = ReadEvent::Kind::ReadingError;
    Error& e = ev.error;
    e.code = ErrorCode::IoReadingError;
    e.path.clear();
    e.sysErrno = 0;
    e.line = line;
    e.field = static_cast<int>(pointFieldOf(slot, kind));
    e.detail.clear();
}

void setValueError(ReadEvent& ev, ValueFault fault, CoordKind kind, long line) {
    const FieldSlot slot = fault == ValueFault::First    ? FieldSlot::First
                           : fault == ValueFault::Second ? FieldSlot::Second
                                                         : FieldSlot::Height;
    const double value = fault == ValueFault::First    ? ev.point.first
                         : fault == ValueFault::Second ? ev.point.second
                                                       : ev.point.height;
    setReadingError(ev, slot, kind, line);
    ev.error.code = ErrorCode::IoValueNotAllowed;
    ev.error.detail = valueText(value);
}

std::string valueText(double value) {
    char buf[64];
    const std::chars_format form = std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::scientific;
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, form);
    return std::string(buf, r.ptr);
}

namespace {
Error fileFailure(ErrorCode code, const std::string& path, IoCause cause, int sysErrno, std::string detail) {
    Error e;
    e.code = code;
    e.path = path;
    e.sysErrno = sysErrno;
    e.field = static_cast<int>(cause);
    e.detail = std::move(detail);
    return e;
}
} // namespace

Error openFailure(const std::string& path, IoCause cause, int sysErrno, std::string detail) {
    return fileFailure(ErrorCode::IoOpenFailure, path, cause, sysErrno, std::move(detail));
}

Error readFailure(const std::string& path, IoCause cause, int sysErrno, std::string detail) {
    return fileFailure(ErrorCode::IoReadFailure, path, cause, sysErrno, std::move(detail));
}

void setFailure(ReadEvent& ev, Error failure) {
    ev.kind = ReadEvent::Kind::Failure;
    ev.error = std::move(failure);
}

} // namespace dormal::detail
