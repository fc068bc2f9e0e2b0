#pragma once
// The values of a selection that are not words: which pairs of systems need a grid and
// allow heights, and the identifiers of systems and zones that command lines and files use.

#include <optional>
#include <string_view>

#include "dormal/geodesy/systems.h"

namespace dormal {

enum class PairEntry { Same, GeoidPair, Open };
// Pair table: same system; ROMA40/ED50 (geoid pair: grid, no height conversion); open.
PairEntry pairEntry(RefSystem inputSystem, RefSystem outputSystem);
inline bool gridNeeded(PairEntry e) {
    return e != PairEntry::Same;
}
inline bool heightsAllowed(PairEntry e) {
    return e == PairEntry::Open;
}

// The system's identifier: "ROMA40", "ED50", "ETRF89", "ETRF2000".
std::string_view systemIdentifier(RefSystem system);

// Parse the batch converter's words, any case. Systems "ROMA40", "ED50", "ETRF89",
// "ETRF2000" give their RefSystem; zones "auto", "ovest", "est", "32", "33", "34",
// "italia" (parseZoneWord) give their Zone. Both give nothing for a word not known;
// whether a zone exists for a system is for zoneInfo() to say.
std::optional<RefSystem> parseSystemWord(std::string_view word);
std::optional<Zone> parseZoneWord(std::string_view word);

} // namespace dormal
