#pragma once
// The registered primitives (their definitions from the embedded primitives file joined with their pass builders)
// and the tools every pass builder shares: value readers, animation envelopes, the two-pass blur and seeded
// random numbers.

#include "kavro_qm/effects/canvas.h"
#include "kavro_qm/effects/types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_qm::effects {

/// Radians per degree, as every builder turns its angle parameters.
inline constexpr double DEG = 0.017453292519943295;

/// What a pass builder receives: the moment and the primitive's parameter definitions.
struct Cx {
    const FrameInput& input;
    const std::vector<ParamDef>& params;

    /// A number by key: a number as it is, a flag as 1 or 0, anything else the fallback.
    [[nodiscard]] double num(std::string_view key, double fallback) const;
    /// A text by key, or the fallback.
    [[nodiscard]] std::string_view str(std::string_view key, std::string_view fallback) const;
    /// The 0-based option position of a select parameter's current value; 0 when unknown.
    [[nodiscard]] double idx(std::string_view key) const;
    /// A list value by key, whatever its length, or the fallback.
    [[nodiscard]] std::vector<double> rgb(std::string_view key, std::vector<double> fallback) const;
    [[nodiscard]] double time() const { return input.time; }
    /// The envelope of a shape at a rate for this moment.
    [[nodiscard]] double envelope(std::string_view shape, double rate) const;
};

/// The program's side of a primitive.
struct Code {
    std::string_view id;
    std::function<std::vector<PassSpec>(const Cx&)> passes;
    std::function<std::optional<std::vector<double>>(const Cx&)> taps;
    std::function<double(const Cx&)> remap;
    /// Paints on a canvas of width × height pixels.
    std::function<void(Canvas&, const Cx&, double, double)> overlay;
};

/// One registered primitive.
class Prim final : public Primitive {
  public:
    Prim(Code code, std::string label, std::vector<ParamDef> params, bool animated, bool random);
    [[nodiscard]] std::string_view id() const override { return code_.id; }
    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] const std::vector<ParamDef>& params() const override { return params_; }
    [[nodiscard]] std::vector<PassSpec> passes(const FrameInput& in) const override;
    [[nodiscard]] std::optional<std::vector<double>> taps(const FrameInput& in) const override;
    [[nodiscard]] std::optional<double> remap(const FrameInput& in) const override;
    [[nodiscard]] bool overlay(Canvas& canvas, const FrameInput& in) const override;
    [[nodiscard]] bool has_overlay() const override { return bool(code_.overlay); }
    [[nodiscard]] bool temporal() const override { return bool(code_.taps) || bool(code_.remap); }
    [[nodiscard]] bool animated() const override { return animated_; }
    [[nodiscard]] bool random() const override { return random_; }

  private:
    Code code_;
    std::string label_;
    std::vector<ParamDef> params_;
    bool animated_ = false;
    bool random_ = false;
};

struct Category {
    std::string id, label, hint;
};

struct Registry {
    std::vector<std::shared_ptr<const Prim>> prims;
    std::unordered_map<std::string, std::size_t> index;
    std::vector<Category> categories;

    /// Joins a primitives file with the codes; entries without a text id or a code are left out.
    [[nodiscard]] static Registry of(std::string_view text, const std::vector<Code>& codes);
};

/// The registry of the embedded primitives file and the program's codes, built once on first use (any thread).
[[nodiscard]] const Registry& registry();
/// The registered primitive with that id, or none.
[[nodiscard]] std::shared_ptr<const Primitive> by_id(std::string_view id);

/// The envelope of the "env" and "envRate" values of an input.
[[nodiscard]] double env_of(const FrameInput& in);
/// An animation envelope, normally 0..1; shapes other than the known ones give 1.
[[nodiscard]] double envelope(std::string_view shape, double time, double duration, double progress, double rate,
                              double seed);
/// Two "blur1d" passes: along `first` (reading `input` when given), then along `second`; radius in frame heights.
[[nodiscard]] std::vector<PassSpec> separable(std::array<double, 2> first, std::array<double, 2> second,
                                              std::optional<PassInput> input, double radius,
                                              std::optional<double> scale);
/// The step a time in seconds falls in at a rate in steps per second: floor(t × rate + 1e-9), the rate at least
/// 0.000001 (a time on a step boundary is in the new step).
[[nodiscard]] double step_number(double t, double rate);
/// A number 0..1 from the integer parts of `parts` and the seed.
[[nodiscard]] double rand(std::initializer_list<double> parts, double seed);
/// Smooth value noise in −1..1.
[[nodiscard]] double noise1(double seed, double x);
/// Normalised octaves of `noise1`; zero octaves give NaN.
[[nodiscard]] double fbm1(int octaves, double seed, double x);

}  // namespace kavro_qm::effects
