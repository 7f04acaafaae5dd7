#pragma once
// The effect engine's shared vocabulary: parameter values and definitions, the GPU passes a primitive asks for,
// what a primitive receives for one moment, and an effect resolved for drawing.

#include "kavro_core/json.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_qm::effects {

namespace json = kavro_core::json;

class Canvas;

/// One parameter value: a number (float, int and numeric parameters), a flag, a text (select values) or a list of
/// numbers (colours as three components 0..1, and other vectors).
using Value = std::variant<double, bool, std::string, std::vector<double>>;
/// The values of one layer by parameter key.
using Values = std::map<std::string, Value, std::less<>>;

/// A number by the document rule: whole numbers below 9e15 as integers, other finite numbers as floats, NaN and
/// infinities as null; a list element by element.
[[nodiscard]] json::Value to_json(const Value& v);
/// A JSON number, boolean, string or array of numbers; none for null, objects and mixed arrays.
[[nodiscard]] std::optional<Value> value_from_json(const json::Value& v);
/// The variant name with the content in parentheses ("Num(2.5)"), for test messages and logs.
[[nodiscard]] std::string debug_text(const Value& v);

struct FloatDef {
    double min = 0, max = 1, step = 0.01, default_value = 0;
    std::optional<std::string> unit;
    bool operator==(const FloatDef&) const = default;
};
struct IntDef {
    double min = 0, max = 1, default_value = 0;
    bool operator==(const IntDef&) const = default;
};
struct BoolDef {
    bool default_value = false;
    bool operator==(const BoolDef&) const = default;
};
struct ColorDef {
    std::array<double, 3> default_value{};
    bool operator==(const ColorDef&) const = default;
};
struct SelectDef {
    std::vector<std::pair<std::string, std::string>> options;  ///< (value, label) in file order
    std::string default_value;
    bool operator==(const SelectDef&) const = default;
};

/// The definition of one parameter of a primitive.
struct ParamDef {
    std::string key;
    std::string label;
    using Kind = std::variant<FloatDef, IntDef, BoolDef, ColorDef, SelectDef>;
    Kind kind;
    bool operator==(const ParamDef&) const = default;

    /// Reads one definition; none when it is not an object with a text "key", a known "type" and the fields that
    /// type requires.
    [[nodiscard]] static std::optional<ParamDef> from_json(const json::Value& v);
    [[nodiscard]] Value default_value() const;
};

/// The layer's own input picture.
struct LayerInput {
    bool operator==(const LayerInput&) const = default;
};
/// The output of an earlier pass of the same layer.
struct PassOutput {
    std::size_t index = 0;
    bool operator==(const PassOutput&) const = default;
};
/// An earlier frame the layer asked for by its taps.
struct Tap {
    std::size_t index = 0;
    bool operator==(const Tap&) const = default;
};
/// The layer's CPU-painted overlay.
struct Painted {
    bool operator==(const Painted&) const = default;
};
using PassInput = std::variant<LayerInput, PassOutput, Tap, Painted>;

/// A small picture made on the CPU for a pass: RGBA8 texels, rows one after another. Equal keys mean equal texels
/// (the renderer caches uploads by key).
struct DataTexture {
    std::string key;
    std::shared_ptr<const std::vector<std::uint8_t>> texels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// One GPU pass: a program, its target size as a fraction of the frame (absent: the frame's), named inputs,
/// uniforms (components in declaration order) and data textures.
struct PassSpec {
    std::string program;
    std::optional<double> scale;
    std::vector<std::pair<std::string, PassInput>> inputs;
    std::vector<std::pair<std::string, std::vector<float>>> uniforms;
    std::vector<std::pair<std::string, DataTexture>> data;

    PassSpec& u(std::string name, double v);
    PassSpec& uv(std::string name, const std::vector<double>& v);
    PassSpec& input(std::string name, PassInput in);
};

/// The drawn frame's width over its height as the programs' `uAspect` holds it (single precision; a height of 0
/// counts as 1). Terms worked out on the CPU for a pass use this same value so they agree with the device.
[[nodiscard]] inline float drawn_aspect(std::uint32_t width, std::uint32_t height) {
    return static_cast<float>(double(width) / double(height == 0 ? 1u : height));
}

/// What a primitive receives for one layer at one moment.
struct FrameInput {
    const Values* values = nullptr;  ///< never null when handed to a primitive
    double time = 0;                 ///< seconds since the clip's start, times the layer's speed
    double duration = 0.001;         ///< the clip's length in seconds, at least 0.001
    double progress = 0;             ///< unscaled time ÷ duration, at most 1
    std::int64_t frame = 0;
    double fps = 30;
    double seed = 0;
    std::array<std::uint32_t, 2> size{1, 1};  ///< frame width and height in pixels
};

/// One building block of an effect. Shared, immutable, callable from any thread.
class Primitive {
  public:
    virtual ~Primitive() = default;
    [[nodiscard]] virtual std::string_view id() const = 0;
    [[nodiscard]] virtual const std::vector<ParamDef>& params() const = 0;
    /// The passes for this moment in execution order; an empty list leaves the input unchanged. Every uniform
    /// component and scale is finite.
    [[nodiscard]] virtual std::vector<PassSpec> passes(const FrameInput& in) const = 0;
    /// Offsets in seconds of the earlier frames the passes read as taps; none without taps.
    [[nodiscard]] virtual std::optional<std::vector<double>> taps(const FrameInput&) const { return std::nullopt; }
    /// The time at which the input is taken instead of the current one; none when time is not remapped.
    [[nodiscard]] virtual std::optional<double> remap(const FrameInput&) const { return std::nullopt; }
    /// Paints the layer's overlay for this moment on a transparent canvas of the frame's size and answers true;
    /// answers false without painting when the primitive has none.
    [[nodiscard]] virtual bool overlay(Canvas& canvas, const FrameInput& in) const {
        (void)canvas, (void)in;
        return false;
    }
    [[nodiscard]] virtual bool has_overlay() const { return false; }
    [[nodiscard]] virtual bool temporal() const { return false; }
    [[nodiscard]] virtual bool animated() const { return false; }
    [[nodiscard]] virtual bool random() const { return false; }
};

/// One primitive of a drawn effect or filter, with complete, clamped values.
struct ResolvedLayer {
    std::shared_ptr<const Primitive> prim;
    Values values;
    double seed = 0;
    double speed = 1;
};

/// One drawn effect or filter: its layers in order, then laid over the picture it started from.
struct ResolvedItem {
    std::vector<ResolvedLayer> layers;
    std::string blend = "normal";
    double opacity = 1;
};

/// The blend list: "normal" 0 (and any unknown name), "screen" 1, "multiply" 2, "overlay" 3, "add" 4, "lighten" 5,
/// "darken" 6, "soft-light" 7, "difference" 8, "dodge" 9. Case-sensitive.
[[nodiscard]] double blend_index(std::string_view name);

}  // namespace kavro_qm::effects
