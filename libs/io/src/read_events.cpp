// The reading errors and file failures every data-file reader gives.
#include "read_events.h"

#include <charconv>
#include <cmath>

namespace dormal {
namespace detail {

namespace {

const char* fieldText(FieldSlot slot, CoordKind kind) {
    switch (slot) {
    case FieldSlot::Name:
        return "ERRORE NELLA LETTURA NEL NOME DEL PUNTO";
    case FieldSlot::First:
        return kind == CoordKind::Plane ? "ERRORE NELLA LETTURA NELLA COORD. NORD"
                                        : "ERRORE NELLA LETTURA NELLA LATITUDINE";
    case FieldSlot::Second:
        return kind == CoordKind::Plane ? "ERRORE NELLA LETTURA NELLA COOR. EST"
                                        : "ERRORE NELLA LETTURA NELLA LONGITUDINE";
    case FieldSlot::Height:
        break;
    }
    return "ERRORE NELLA LETTURA NELLA QUOTA";
}

} // namespace

void setReadingError(ReadEvent& ev, FieldSlot slot, CoordKind kind, long line) {
    ev.kind = ReadEvent::Kind::ReadingError;
    ev.message.icon = MessageIcon::Information;
    ev.message.title = kAppTitle;
    ev.message.lines.resize(2);
    ev.message.lines[0] = fieldText(slot, kind);
    // The number is written with one leading blank, the sign place of a positive number.
    ev.message.lines[1] = "ALLA RIGA:    ";
    ev.message.lines[1] += ' ';
    ev.message.lines[1] += std::to_string(line);
    ev.message.lines[1] += "    DEL FILE DI INPUT";
}

void setValueError(ReadEvent& ev, ValueFault fault, CoordKind kind, long line) {
    const FieldSlot slot = fault == ValueFault::First    ? FieldSlot::First
                           : fault == ValueFault::Second ? FieldSlot::Second
                                                         : FieldSlot::Height;
    const double value = fault == ValueFault::First    ? ev.point.first
                         : fault == ValueFault::Second ? ev.point.second
                                                       : ev.point.height;
    setReadingError(ev, slot, kind, line);
    ev.message.lines.push_back(valueNotAllowedLine(value));
}

std::string valueNotAllowedLine(double value) {
    // Fixed notation as far as it stays readable, then the exponent form; the shortest digits
    // that read back to the value.
    char buf[64];
    const std::chars_format form = std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::scientific;
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, form);
    std::string line = "VALORE NON CONSENTITO: ";
    if (!std::signbit(value))
        line += ' ';
    line.append(buf, r.ptr);
    return line;
}

Message openFailureMessage(const std::string& path, const std::string& cause) {
    Message m;
    m.icon = MessageIcon::Warning;
    m.title = kAppTitle;
    m.lines = {"IMPOSSIBILE APRIRE IL FILE DEI DATI", path, cause};
    return m;
}

Message readFailureMessage(const std::string& path, const std::string& cause) {
    Message m;
    m.icon = MessageIcon::Warning;
    m.title = kAppTitle;
    m.lines = {"ERRORE NELLA LETTURA DEL FILE DEI DATI", path, cause};
    return m;
}

void setFailure(ReadEvent& ev, const std::string& path, const std::string& cause) {
    ev.kind = ReadEvent::Kind::Failure;
    ev.message = readFailureMessage(path, cause);
}

} // namespace detail

} // namespace dormal
