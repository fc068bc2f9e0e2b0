#include "dormal/io/read_errors.h"

#include <string>

#include "io_detail.h"

namespace dormal {

Message pointReadingError(PointField field, CoordKind kind, long line, bool feature) {
    const detail::FieldSlot slot = field == PointField::First    ? detail::FieldSlot::First
                                   : field == PointField::Second ? detail::FieldSlot::Second
                                                                 : detail::FieldSlot::Height;
    ReadEvent ev;
    detail::setReadingError(ev, slot, kind, line);
    if (feature) {
        ev.message.lines[1] = "ALL'ELEMENTO:     " + std::to_string(line) + "    DEL FILE DI INPUT";
    }
    return ev.message;
}

std::string valueNotAllowedText(double value) {
    return detail::valueNotAllowedLine(value);
}

} // namespace dormal
