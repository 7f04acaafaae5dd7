#pragma once
// Library transition and effect programs: a GLSL snippet of the library's dialect rewritten into a complete GLSL
// 450 fragment program, parsed and checked, with the offsets of its uniform block for packing each draw's values.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_render/error.h"
#include "kavro_render/lab/program.h"

namespace kavro_render::lab {

namespace glsl {

/// The full GLSL 450 fragment program of a library snippet.
[[nodiscard]] std::string build_fragment(const LabImpl& program);

/// Splits top-level declarations whose initialiser calls a function into a bare declaration and an assignment
/// for the start of `main`: returns (top level, assignments).
[[nodiscard]] std::pair<std::string, std::string> hoist_globals(const std::string& text);

/// The program with the side reads of `transition` at its own coordinate (`getFromColor(uv)`, `getToColor(uv)`)
/// made reads at the pixel's place, and its comments left out; nothing when it has no such read, or when the
/// coordinate could be changed in the body before a read.
[[nodiscard]] std::optional<std::string> reads_in_place(const std::string& program);

/// Where a uniform sits in the block.
struct Member {
    std::uint32_t offset = 0;
    /// 1 for a scalar, 2 to 4 for a vector.
    std::uint32_t count = 1;
    bool is_int = false;
    bool operator==(const Member&) const = default;
};

/// A translated, validated program.
struct LabShader {
    /// SPIR-V of the fragment stage.
    std::vector<std::uint32_t> module;
    std::map<std::string, Member> members;
    std::uint32_t size = 0;
    /// Whether the program reads its sides at the pixel's own place (`reads_in_place`): with sides of the output's
    /// size, its specialization constant 1 set makes those reads fetches.
    bool in_place = false;

    /// Translates and checks a program; the failure is a message (never shown to a person).
    [[nodiscard]] static tl::expected<LabShader, RenderError> parse(const LabImpl& program);

    /// The block's bytes for one draw.
    [[nodiscard]] std::vector<std::uint8_t> uniform_bytes(const Uniforms& uniforms, float progress, float ratio) const;
};

}  // namespace glsl
}  // namespace kavro_render::lab
