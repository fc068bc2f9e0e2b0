// The words of the convert library's failures.

#include "area_words.h"

namespace dormal::words {

Message convertErrorMessage(const Error& e) {
    switch (e.code) {
    case ErrorCode::ConvertNoGrid:
        return Message{
            MessageIcon::Warning, kAppTitle, {"NON E' STATO SELEZIONATO  ", "NESSUN FILE CONTENENTE PORZIONI DI GRIGLIA"}};
    case ErrorCode::ConvertNotNeeded:
        return Message{MessageIcon::Warning, kAppTitle, {"TRASFORMAZIONE NON NECESSARIA"}};
    case ErrorCode::ConvertZoneNotOfSystem:
        // As a point of such a zone has always been told.
        return Message{
            MessageIcon::Error, kTitleErrore, {"PUNTO NON CALCOLABILE:", "IL CALCOLO HA DATO UN RISULTATO NON VALIDO"}};
    case ErrorCode::ConvertHeightsNotAllowed:
        return Message{MessageIcon::Warning, kAppTitle, {"TRA I SISTEMI SCELTI", "LE QUOTE NON SI TRASFORMANO"}};
    case ErrorCode::ConvertArraySizes:
        return Message{MessageIcon::Error, kTitleErrore, {"PUNTI DA CALCOLARE:", "LISTE DI LUNGHEZZE DIVERSE"}};
    default:
        break;
    }
    return unworded(e);
}

} // namespace dormal::words
