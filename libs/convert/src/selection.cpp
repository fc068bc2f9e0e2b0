#include "dormal/convert/selection.h"

#include <array>
#include <string>

#include "dormal/geodesy/zones.h"
#include "dormal/grid/text_encoding.h"

namespace dormal {

PairEntry pairEntry(RefSystem inputSystem, RefSystem outputSystem) {
    if (inputSystem == outputSystem) {
        return PairEntry::Same;
    }
    const auto geoidHeights = [](RefSystem s) { return s == RefSystem::Roma40 || s == RefSystem::Ed50; };
    if (geoidHeights(inputSystem) && geoidHeights(outputSystem)) {
        return PairEntry::GeoidPair;
    }
    return PairEntry::Open;
}

std::string_view systemIdentifier(RefSystem system) {
    switch (system) {
    case RefSystem::Roma40:
        return "ROMA40";
    case RefSystem::Ed50:
        return "ED50";
    case RefSystem::Etrf89:
        return "ETRF89";
    case RefSystem::Etrf2000:
        break;
    }
    return "ETRF2000";
}

std::string_view systemName(RefSystem system) {
    return systemIdentifier(system);
}

std::string_view heightHeading(RefSystem system) {
    return system == RefSystem::Roma40 || system == RefSystem::Ed50 ? "H geoid." : "h ellis.";
}

namespace {

// Name of an automatic zone in the result headers.
constexpr std::string_view kAutomaticZoneName = "Automatico";

// Zone text of a resolved zone from the zone table ("Ovest", "32", "Italia", ...), or "".
std::string_view zoneText(RefSystem system, Zone zone) {
    const ZoneInfo z = zoneInfo(system, zone);
    return z.valid ? std::string_view(z.text) : std::string_view();
}

} // namespace

std::string_view inputZoneName(RefSystem system, Zone zone) {
    // Only ROMA40 has an automatic input zone (taken from the typed East).
    if (zone == Zone::Auto) {
        return system == RefSystem::Roma40 ? kAutomaticZoneName : std::string_view();
    }
    return zoneText(system, zone);
}

std::string_view outputZoneName(RefSystem system, Zone zone) {
    if (zone == Zone::Auto) {
        return kAutomaticZoneName;
    }
    return zoneText(system, zone);
}

std::optional<RefSystem> parseSystemWord(std::string_view word) {
    const std::string w = asciiUpperCase(word);
    for (const RefSystem s : kAllSystems) {
        if (w == systemIdentifier(s)) {
            return s;
        }
    }
    return std::nullopt;
}

std::optional<Zone> parseZoneWord(std::string_view word) {
    struct ZoneWord {
        std::string_view word;
        Zone zone;
    };
    static constexpr std::array<ZoneWord, 7> kZoneWords{{{"AUTO", Zone::Auto},
                                                         {"OVEST", Zone::OvestOr32},
                                                         {"EST", Zone::EstOr33},
                                                         {"32", Zone::OvestOr32},
                                                         {"33", Zone::EstOr33},
                                                         {"34", Zone::Utm34},
                                                         {"ITALIA", Zone::Italia}}};
    const std::string w = asciiUpperCase(word);
    for (const ZoneWord& z : kZoneWords) {
        if (w == z.word) {
            return z.zone;
        }
    }
    return std::nullopt;
}

} // namespace dormal
