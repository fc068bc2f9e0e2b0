#pragma once
// The choice of input and output side, and the values of a selection that are not words:
// which pairs of systems need a grid and
// allow heights, and the identifiers of systems and zones that command lines and files use.

#include <optional>
#include <string_view>

#include "dormal/geodesy/systems.h"

namespace dormal {

// The choice of input and output side, as the window's rules keep it.
struct SelectionState {
    RefSystem inputSystem = RefSystem::Etrf89;
    CoordKind inputKind = CoordKind::Geographic;
    Zone inputZone = Zone::OvestOr32;
    RefSystem outputSystem = RefSystem::Roma40;
    CoordKind outputKind = CoordKind::Geographic;
    Zone outputZone = Zone::Auto;

    friend bool operator==(const SelectionState&, const SelectionState&) = default;
};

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

// The names result files write in their headers (the files' format): the system's
// identifier; the height heading "H geoid." (ROMA40, ED50) or "h ellis." (ETRF89, ETRF2000);
// zone names, input ROMA40 "Automatico", "Ovest", "Est", others "32", "33", "34", "Italia",
// output adding "Automatico" for all ("" for a zone the system does not have).
std::string_view systemName(RefSystem system);
std::string_view heightHeading(RefSystem system);
std::string_view inputZoneName(RefSystem system, Zone zone);
std::string_view outputZoneName(RefSystem system, Zone zone);

// Parse the batch converter's words, any case. Systems "ROMA40", "ED50", "ETRF89",
// "ETRF2000" give their RefSystem; zones "auto", "ovest", "est", "32", "33", "34",
// "italia" (parseZoneWord) give their Zone. Both give nothing for a word not known;
// whether a zone exists for a system is for zoneInfo() to say.
std::optional<RefSystem> parseSystemWord(std::string_view word);
std::optional<Zone> parseZoneWord(std::string_view word);

} // namespace dormal
