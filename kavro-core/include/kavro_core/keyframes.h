// The keyframes of a clip, kept under the clip's "keys": an object with one list of keys per animated property,
// each key an object with its time "t" (seconds from the clip's start), its value "v", and optionally its ease
// "e" and span "s". `ClipKeys` is all of them read once; a clip's kept keys keep their reading with them, so the
// planner, the sound mix and the editor look a property's keys up without reading JSON again.
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::keyframes {

/// The key of a clip's keyframes object, and the members of one key.
inline constexpr std::string_view KEYS = "keys";
inline constexpr std::string_view TIME = "t";
inline constexpr std::string_view VALUE = "v";
inline constexpr std::string_view EASE = "e";
inline constexpr std::string_view SPAN = "s";

/// The key at a time is the first key whose time differs from it by less than this (seconds).
inline constexpr double KEY_TOLERANCE = 1.0 / 60.0;
/// Keys lie within +-this many seconds of the clip's start.
inline constexpr double MAX_KEY_TIME = 86400;

/// The easing of a key: cubic power curves or a custom cubic Bezier from (0, 0) to (1, 1) as in CSS.
struct Ease {
    enum class Kind : std::uint8_t { In, Out, InOut, Custom };
    Kind kind = Kind::In;
    std::array<double, 4> points{};  ///< x1, y1, x2, y2 of a custom curve; zeros for the named eases

    static Ease in() { return {Kind::In, {}}; }
    static Ease out() { return {Kind::Out, {}}; }
    static Ease in_out() { return {Kind::InOut, {}}; }
    static Ease custom(double x1, double y1, double x2, double y2) { return {Kind::Custom, {x1, y1, x2, y2}}; }

    /// "in", "out", "inOut" or four finite numbers (clamped: x to 0..1, y to -0.5..1.5, 3 decimals); else none.
    [[nodiscard]] static std::optional<Ease> from_json(const json::Value& v);
    [[nodiscard]] json::Value to_json() const;
    /// The eased progress for a progress p in 0..1 (a custom curve may leave 0..1).
    [[nodiscard]] double apply(double p) const;

    bool operator==(const Ease&) const = default;
};

/// The cubic Bezier ease (x1, y1, x2, y2) at progress p (clamped to 0..1): Newton's method, bisection as the
/// fallback. Not clamped: the result may overshoot when y1 or y2 does.
[[nodiscard]] double cubic_bezier(const std::array<double, 4>& points, double p);

/// One keyframe. A key with span s >= 2 heads a span: the keys up to s places later form one piecewise-linear
/// path that the head's ease re-times as a whole.
struct Key {
    std::optional<Ease> ease;  ///< none is linear
    double time = 0;           ///< seconds from the clip's start
    double value = 0;          ///< in the property's unit; a packed 0xRRGGBB for colour properties
    std::uint8_t span = 1;     ///< at least 1

    bool operator==(const Key&) const = default;
};

using Keys = std::vector<Key>;

/// Makes spans consistent: inner keys of a span get span 1 and no span reaches past the last key.
void normalise_spans(Keys& keys);

/// One member of the keyframes object that holds a list.
struct PropKeys {
    std::string name;
    /// Every element that is an object with a finite "t" and "v", in stored order: the ease when "e" reads as one,
    /// the span when "s" is a whole number 2..49 (else 1).
    Keys stored;
    /// The stored keys within MAX_KEY_TIME, sorted by time (stable, IEEE total order), spans normalised: the keys
    /// that are evaluated.
    Keys timed;
    /// The list is not empty (whatever its elements are).
    bool listed = false;

    bool operator==(const PropKeys&) const = default;
};

/// Every list of a clip's keyframes object, in the object's order; members that are not lists are left out.
struct ClipKeys {
    std::vector<PropKeys> props;
    /// The clip holds a "keys" object (perhaps an empty one).
    bool present = false;

    /// The list under a name, or nullptr.
    [[nodiscard]] const PropKeys* find(std::string_view name) const;
    /// The evaluated keys of a name; empty when it has none.
    [[nodiscard]] const Keys& timed(std::string_view name) const;

    bool operator==(const ClipKeys&) const = default;
};

/// What a reading keeps of each list: a reading made only to evaluate the keys leaves `stored` empty.
enum class Lists { Both, TimedOnly };

/// Reads a keyframes object; anything but an object is no keys.
[[nodiscard]] ClipKeys read_keys(const json::Value* keys, Lists lists = Lists::Both);
/// Reads the keyframes of a clip's JSON object.
[[nodiscard]] ClipKeys keys_of(const json::Object& item, Lists lists = Lists::Both);
/// The evaluated keys of one property of a clip's JSON object, read alone.
[[nodiscard]] Keys timed_of(const json::Object& item, std::string_view name);
/// The keyframes of a clip's kept keys, read the first time it is asked and kept with them until they change.
[[nodiscard]] const ClipKeys& keys_of(const json::Kept& item);
/// The clip's rotation has keyframes: its "rotation" list in the keyframes object is a list that is not empty.
[[nodiscard]] bool rotation_keyed(const json::Object& item);
/// The item's stored keyframes ("keys") of any form; null when it has none.
[[nodiscard]] const json::Value* stored_keys(const json::Object& item);
/// One property's stored list in the item's keyframes object, of any form; null when there is none (or the
/// keyframes are not an object).
[[nodiscard]] const json::Value* stored_list(const json::Object& item, std::string_view name);
/// The kept keys hold a "keys" member of any form (so the clip's values at a moment are worked out from it).
[[nodiscard]] bool holds_keys(const json::Kept& item);
[[nodiscard]] bool holds_keys(const json::Object& item);

// ---- Writing ----

/// {"t", "v", "e" when eased, "s" when the span is 2 or more}.
[[nodiscard]] json::Object key_json(const Key& key);
/// Stores the non-empty lists of a keyframes object, in its order, as the item's "keys"; removes "keys" (the
/// last key taking its place) when none remains.
void put_keys(json::Object& item, json::Object keys);
void put_keys(json::Kept& item, json::Object keys);
/// Stores one property's list in the item's keyframes; an empty list removes the property's list.
void put_prop_keys(json::Object& item, std::string_view name, const Keys& keys);
/// Removes the lists of the names from the item's keyframes (nothing when it has none).
void remove_prop_keys(json::Object& item, const std::vector<std::string>& names);
/// Removes one property's list from kept keys, leaving the keyframes object in place even when it is left empty
/// (the last list taking the removed one's place); nothing when there is no such list.
void drop_list(json::Kept& item, std::string_view name);

}  // namespace kavro_core::keyframes
