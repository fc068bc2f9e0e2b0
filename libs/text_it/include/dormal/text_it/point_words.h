#pragma once
// The words of one point: the window's messages for a point and the checks before a run.

#include <optional>
#include <vector>

#include "dormal/convert/point_conversion.h"
#include "dormal/convert/transformer.h"
#include "dormal/text_it/message.h"

namespace dormal {

// The messages of a single-point run, in the order the window shows them: for a failed
// check its one message; for a converted point the warnings (other zone of the plane
// input, then zone mismatch); the zero-corner boxes come first, as the chain raised them.
// The global-geoid note is separate: it comes after the fields are written.
std::vector<Message> singlePointMessages(const ConversionContext& ctx, const PointResult& r);
std::vector<Message> singlePointMessages(const Transformer& t, const PointResult& r);
// "ATTENZIONE: QUOTE GEOIDICHE RIFERITE AL MODELLO GLOBALE" when heights are on and the
// portion's globalGeoid is 1.
std::optional<Message> globalGeoidMessage(const ConversionContext& ctx);
std::optional<Message> globalGeoidMessage(const Transformer& t);
// heights: heights converted; portion: the grid's first portion, or null.
std::optional<Message> globalGeoidMessage(bool heights, const GridPortion* portion);

// The common checks before any run (selectionChecks, worded): no grid portion selected while the systems differ,
// then "TRASFORMAZIONE NON NECESSARIA". `gridSelected`: a file is selected and loaded.
std::optional<Message> commonChecks(const SelectionState& sel, bool gridSelected);

// Keyboard mode: the first coordinate field is empty.
Message missingCoordinatesMessage();

// "Punto non calcolabile perchè situato" / "fuori della porzione di grigliato" / the
// vertex or map-sheet line by the portion kind; title "Punto fuori Grigliato".
Message outsideGridMessage(PortionKind kind);

// A point whose computation gave no finite result (status Failed), error icon, "Errore".
Message pointFailureMessage();

} // namespace dormal
