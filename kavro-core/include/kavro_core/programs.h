// The programs of the content library: an effect's or a transition's GLSL source with its parameter table, and a
// library transition with its presets, each read once from its item's payload. Reading never fails: a payload
// missing a required part gives none, and other parts of the wrong kind take their defaults.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/library.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kavro_core::programs {

struct ParamOption {
    std::string label;
    std::string value;
    json::Value uniform;  ///< what the uniform receives when this option is chosen
    bool operator==(const ParamOption&) const = default;
};

struct FloatParam {
    double min = 0, max = 1, step = 0.01, default_value = 0;
    bool operator==(const FloatParam&) const = default;
};
struct IntParam {
    double min = 0, max = 1, default_value = 0;
    bool operator==(const IntParam&) const = default;
};
struct BoolParam {
    bool default_value = false;
    bool operator==(const BoolParam&) const = default;
};
struct ColorParam {
    std::array<double, 3> default_value{};  ///< red, green, blue in 0..1
    bool operator==(const ColorParam&) const = default;
};
struct SelectParam {
    std::vector<ParamOption> options;
    std::string default_value;  ///< the value of the chosen option
    bool operator==(const SelectParam&) const = default;
};

/// One parameter of a program: the uniform and value name, its label and group, and its kind.
struct Param {
    std::string key;
    std::string label;
    std::optional<std::string> group;
    std::variant<FloatParam, IntParam, BoolParam, ColorParam, SelectParam> kind;
    bool operator==(const Param&) const = default;

    /// Reads one parameter definition; none when it is not an object with a "key" text and a known "type", or a
    /// "select" without options or any default.
    [[nodiscard]] static std::optional<Param> of(const json::Value& value);
    /// The default as a JSON value: numbers by the library's number rule, a colour as three numbers, a select's
    /// default text.
    [[nodiscard]] json::Value default_value() const;
};

/// A library program; `id` keys the renderer's pipeline cache, so a new version of a program has a new id.
struct LabImpl {
    std::string id;
    std::string glsl;      ///< 1 to 65,536 bytes
    bool helpers = false;  ///< put the prelude's helper functions before the program
    std::vector<Param> parameters;
    json::Object fixed;  ///< uniform values that are always set
    bool operator==(const LabImpl&) const = default;

    /// Reads a program document ("shader" and "impl"); none when a required part is missing or malformed. From
    /// version 2 on the id carries the version ("wave@lib2"), so that a new version gets a new pipeline.
    [[nodiscard]] static std::optional<LabImpl> of(const json::Value& data, std::uint64_t version);
};

/// How a library transition's progress is eased.
enum class Easing : std::uint8_t { Linear = 0, In = 1, Out = 2, InOut = 3 };

/// A library transition program.
struct LabEntry {
    std::string id;                      ///< the item's appId
    std::string name;                    ///< the display name
    std::string group;                   ///< a known transition group, else "basic"
    std::shared_ptr<const LabImpl> imp;  ///< shared with every plan that draws it
    json::Object params;                 ///< preset values the cut's own values are laid over
    std::string words;                   ///< search words
    double length = 0.5;                 ///< default length in seconds, 0.2..5.0 in tenths
    double thumb = 0.35;                 ///< the progress its preview tile shows
    bool trending = false;
    Easing easing = Easing::Linear;
};

/// A library transition from a content-library item; none unless its appId is "lab:" and 1 to 80 letters, digits,
/// "-" or "_" and its program reads.
[[nodiscard]] std::optional<LabEntry> lab_entry_of(const library::KeptItem& item);

/// The group an effect item is shown in: its own when it is a known effect group, else "basic".
[[nodiscard]] std::string effect_group(const std::string& group);

/// Three finite numbers within 0..1; none for anything else.
[[nodiscard]] std::optional<std::array<double, 3>> colour_of(const json::Value& v);

}  // namespace kavro_core::programs
