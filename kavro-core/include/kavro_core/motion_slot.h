// A title's or a shape's animation slot ("in", "loop" or "out" of its graphic): the motion chosen by its "id" and
// the settings it plays with. Read once here, with the defaults a slot plays with when a key is missing or holds the
// wrong type; the writes keep the slot's other keys and their order. The motion's own definition (a library entry) is
// read by `library::registry::motion_of`.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::motion_slot {

// The keys of a slot.
inline constexpr std::string_view ID = "id";
inline constexpr std::string_view SPEED = "speed";
inline constexpr std::string_view DURATION = "duration";
inline constexpr std::string_view TARGET = "target";
inline constexpr std::string_view STAGGER = "stagger";
inline constexpr std::string_view ORDER = "order";
inline constexpr std::string_view AMOUNT = "amount";
inline constexpr std::string_view INTENSITY = "intensity";
inline constexpr std::string_view CURSOR = "cursor";
inline constexpr std::string_view CURSOR_BLINK = "cursorBlink";

/// An entrance's or exit's units moving one after another: in "order", apart by "amount" (a share of the time).
struct Stagger {
    std::string order = "forward";
    double amount = 0;
    bool operator==(const Stagger&) const = default;
};

struct Slot {
    std::optional<std::string> id;  ///< "id" when a string
    double speed = 1;               ///< a loop's speed
    double duration = 0.6;          ///< an entrance's or exit's seconds
    std::string target = "object";  ///< what moves: "object", "line", "word" or "char"
    bool has_stagger = false;       ///< "stagger" is an object
    Stagger stagger;                ///< its members, or the defaults
    std::string order = "forward";  ///< a loop's own "order"
    double intensity = 1;
    bool cursor = false;       ///< set only by the JSON value true
    bool cursor_blink = true;  ///< cleared only by the JSON value false
    bool operator==(const Slot&) const = default;
};

/// Reads a slot; a missing key or one of the wrong type keeps its default (numbers are used as written, unclamped).
[[nodiscard]] Slot read_slot(const json::Object& slot);

/// The slot's "stagger" with a new order and/or amount: its kept object (other keys and their order unchanged), or
/// {"order": "forward", "amount": 0} when it holds none.
[[nodiscard]] json::Value stagger_with(const json::Object& slot, std::optional<std::string_view> order,
                                       std::optional<double> amount);

}  // namespace kavro_core::motion_slot
