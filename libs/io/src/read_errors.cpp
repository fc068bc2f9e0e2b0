#include "dormal/io/read_errors.h"

#include "io_detail.h"

namespace dormal {

Message pointReadingError(PointField field, CoordKind kind, long line) {
    const detail::FieldSlot slot = field == PointField::First    ? detail::FieldSlot::First
                                   : field == PointField::Second ? detail::FieldSlot::Second
                                                                 : detail::FieldSlot::Height;
    ReadEvent ev;
    detail::setReadingError(ev, slot, kind, line);
    return ev.message;
}

std::string valueNotAllowedText(double value) {
    return detail::valueNotAllowedLine(value);
}

} // namespace dormal
