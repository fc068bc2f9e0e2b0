#include "dormal/text_it/point_words.h"

#include <utility>

#include "dormal/text_it/error_words.h"
#include "dormal/text_it/grid_messages.h"

namespace dormal {

namespace {

Message twoLines(MessageIcon icon, const char* title, const char* a, const char* b) {
    return Message{icon, title, {a, b}};
}

} // namespace

Message outsideGridMessage(PortionKind kind) {
    return Message{
        MessageIcon::Warning,
        kTitleFuoriGrigliato,
        {"Punto non calcolabile perchè situato", "fuori della porzione di grigliato",
         kind == PortionKind::Vertex ? "relativo al vertice KVT95 indicato" : "relativo al foglio al 50.000 indicato"}};
}

Message pointFailureMessage() {
    return twoLines(MessageIcon::Error, kTitleErrore,
                    "PUNTO NON CALCOLABILE:", "IL CALCOLO HA DATO UN RISULTATO NON VALIDO");
}

namespace {

std::vector<Message> pointMessages(PortionKind kind, const PointResult& r) {
    std::vector<Message> out;
    for (const ZeroCornerEvent& z : r.zeroCorners) {
        for (Message& m : zeroCornerMessages(z.corner, z.geoid)) {
            out.push_back(std::move(m));
        }
    }
    const auto warn = [&out](const char* a, const char* b) {
        out.push_back(twoLines(MessageIcon::Warning, kAppTitle, a, b));
    };
    switch (r.status) {
    case PointStatus::NorthOutOfRange:
        warn("VALORE DELLA COORD. NORD", "NON CONSENTITO");
        break;
    case PointStatus::EastOutOfRange:
        warn("VALORE DELLA COORD. EST", "NON CONSENTITO");
        break;
    case PointStatus::LatOutOfRange:
        warn("VALORE DI LATITUDINE", "NON CONSENTITO");
        break;
    case PointStatus::LonOutOfRange:
        warn("VALORE DI LONGITUDINE", "NON CONSENTITO");
        break;
    case PointStatus::HeightOutOfRange:
        warn("VALORE DI QUOTA", "NON CONSENTITO");
        break;
    case PointStatus::OutsideGrid:
        out.push_back(outsideGridMessage(kind));
        break;
    case PointStatus::Failed:
        out.push_back(pointFailureMessage());
        break;
    case PointStatus::Converted:
        if (r.otherZoneInput) {
            out.push_back(twoLines(MessageIcon::Warning, kTitleAttenzione,
                                   "IL PUNTO IN CALCOLO APPARTIENE AD UN FUSO DIVERSO",
                                   "RISPETTO ALLE COORDINATE PIANE INTRODOTTE"));
        }
        if (r.zoneMismatch) {
            out.push_back(twoLines(MessageIcon::Warning, kTitleAttenzione, "E' STATA RICHIESTA LA PROIEZIONE DEL PUNTO",
                                   "IN UN FUSO DIVERSO DA QUELLO DI APPARTENENZA"));
        }
        break;
    }
    return out;
}

} // namespace

std::vector<Message> singlePointMessages(const ConversionContext& ctx, const PointResult& r) {
    return pointMessages(ctx.portion != nullptr ? ctx.portion->kind : PortionKind::None, r);
}

std::vector<Message> singlePointMessages(const Transformer& t, const PointResult& r) {
    return pointMessages(t.firstPortion() != nullptr ? t.firstPortion()->kind : PortionKind::None, r);
}

std::optional<Message> globalGeoidMessage(const ConversionContext& ctx) {
    return globalGeoidMessage(ctx.heights, ctx.portion);
}

std::optional<Message> globalGeoidMessage(const Transformer& t) {
    return globalGeoidMessage(t.options().heights, t.firstPortion());
}

std::optional<Message> globalGeoidMessage(bool heights, const GridPortion* portion) {
    if (heights && portion != nullptr && portion->globalGeoid == 1) {
        return Message{
            MessageIcon::Information, kAppTitle, {"ATTENZIONE: QUOTE GEOIDICHE RIFERITE AL MODELLO GLOBALE"}};
    }
    return std::nullopt;
}

std::optional<Message> commonChecks(const SelectionState& sel, bool gridSelected) {
    const Status s = selectionChecks(sel, gridSelected);
    if (s.ok()) {
        return std::nullopt;
    }
    return messageOf(s.error());
}

Message missingCoordinatesMessage() {
    return twoLines(MessageIcon::Warning, kAppTitle, "INSERIRE LE COORDINATE  ", "DEL PUNTO DA CALCOLARE");
}

} // namespace dormal
