#pragma once
// The ten selection lists, their items and the value each position gives; captions and
// height texts per system. Plain data read by the window and the batch converter alike.

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "dormal/convert/selection.h"
#include "dormal/geodesy/systems.h"

namespace dormal {

// An item of a list: its text and the value its position gives.
template <class T> struct ListItem {
    std::string_view text;
    T value;
};

// The value at a list position, or nothing for a position the list does not have.
template <class T> std::optional<T> valueAt(std::span<const ListItem<T>> list, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= list.size()) {
        return std::nullopt;
    }
    return list[static_cast<std::size_t>(position)].value;
}
// The position of a value in a list, or -1 when the list does not offer it.
template <class T> int positionOf(std::span<const ListItem<T>> list, T value) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Lists by control name.
std::span<const ListItem<RefSystem>> systemList();                // Combo1, Combo6: ROMA40 ED50 ETRF89 ETRF2000
std::span<const ListItem<CoordKind>> kindList();                  // Combo2, Combo7: Geografiche Piane
std::span<const ListItem<Zone>> inputZoneList(RefSystem system);  // Combo3 / Combo4 / Combo5
std::span<const ListItem<Zone>> outputZoneList(RefSystem system); // Combo8 / Combo9 / Combo10

// Texts per system.
std::string_view heightSymbol(RefSystem system);        // "H" or "h"
std::string_view inputHeightCaption(RefSystem system);  // "Da quote geoidiche" ...
std::string_view outputHeightCaption(RefSystem system); // "A quote geoidiche" ...
// systemName, heightHeading and the zone names of the result headers: dormal/convert/selection.h.

} // namespace dormal
