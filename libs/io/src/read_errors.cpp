#include "dormal/io/read_errors.h"

#include "read_events.h"

namespace dormal {

namespace {
detail::FieldSlot slotOf(PointSlot slot) {
    return slot == PointSlot::First    ? detail::FieldSlot::First
           : slot == PointSlot::Second ? detail::FieldSlot::Second
                                       : detail::FieldSlot::Height;
}
} // namespace

Error pointReadingError(PointSlot slot, CoordKind kind, long line, bool feature) {
    Error e;
    e.code = feature ? ErrorCode::IoFeatureReadingError : ErrorCode::IoReadingError;
    e.line = line;
    e.field = static_cast<int>(detail::pointFieldOf(slotOf(slot), kind));
    return e;
}

Error valueNotAllowedError(PointSlot slot, CoordKind kind, long line, bool feature, double value) {
    Error e = pointReadingError(slot, kind, line, feature);
    e.code = feature ? ErrorCode::IoFeatureValueNotAllowed : ErrorCode::IoValueNotAllowed;
    e.detail = detail::valueText(value);
    return e;
}

} // namespace dormal
