#include "dormal/convert/selection.h"

#include <array>
#include <string>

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
