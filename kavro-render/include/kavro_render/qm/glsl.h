#pragma once
// Engine programs rewritten into GLSL 450 fragment shaders: a uniform block at binding 0 (read through the
// renderer's parameter slot), the shared sampler at binding 1, one texture per sampler uniform from binding 2 and
// the picture whose alpha the result keeps at binding 2 + `TEXTURES`, with the block's std140 layout for packing
// each pass's uniforms.
//
// Pictures are stored the right way up and premultiplied, as the renderer keeps them; programs count rows from the
// bottom and read straight colour. So every texture read is turned over and un-premultiplied (a data texture is
// stored with its rows reversed and alpha 1 to read back as it was made), and the result is stored premultiplied:
// by its own alpha, or, with the block's `KEEP_ALPHA` member at 1, with the alpha of the picture at the last
// binding; at 2 the straight colour is stored with alpha 1, for a pipeline that multiplies it by the alpha already
// in its target and keeps that alpha.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_render/error.h"

namespace kavro_render::qm::glsl {

/// The most sampler uniforms a program may declare.
inline constexpr std::uint32_t TEXTURES = 8;
/// The block member that asks for the result with the alpha of the picture at binding 2 + `TEXTURES` (1), or in
/// straight colour with alpha 1 (2).
inline constexpr std::string_view KEEP_ALPHA = "_keep";

/// The float uniform the renderer sets to 1 when a pass draws at the size of its "uInput" and to 0 otherwise; a
/// program that chooses its path by it is built for the one that pass takes.
inline constexpr std::string_view SAME_SIZE = "uSameSize";

struct Member {
    std::uint32_t offset = 0;
    std::uint32_t components = 1;  ///< 1 to 4, or 9 for a 3 × 3 matrix
    std::uint32_t count = 1;
    std::uint32_t stride = 0;
    bool is_int = false;
};

struct Built {
    std::string text;
    std::vector<std::string> samplers;
    /// The float uniforms the program chooses its path by (compared with a half-way number such as 1.5, rounded
    /// to a whole number, or handed to a helper as its blend or edge mode), in the order they are declared. A pass
    /// that gives one of them a whole number can be drawn by the program built with that number in its place
    /// (`build`'s constants): the software device runs every path of a program on every pixel, the chosen one
    /// and all the others.
    std::vector<std::string> switches;
    /// The vec4 array uniforms whose elements the program chooses its paths by (an element compared with a
    /// half-way number): a pass's whole array can be built in as constants the same way.
    std::vector<std::string> switch_arrays;
    /// Filled by `QmShader::parse` from the compiler's layout, keyed by name without a leading "_b_".
    std::map<std::string, Member> members;
    std::uint32_t size = 16;
};

/// Uniforms put into a program as constants, by name: one number for a float, four for each element of a vec4
/// array (missing ones are 0).
using Constants = std::map<std::string, std::vector<float>, std::less<>>;

/// The shader text of header + program (its particle cap already put in) and its sampler names in binding order.
/// A uniform named in `constants` reads as that number (it keeps its place in the block); so does `KEEP_ALPHA`.
[[nodiscard]] Built build(const std::string& source, const Constants& constants = {});

/// A translated, compiled and validated program with the layout of its block as the compiler laid it out.
struct QmShader {
    Built built;
    std::vector<std::uint32_t> module;  ///< SPIR-V of the fragment stage

    /// Translates and checks a program; the failure is the compiler's or validator's text (never shown to a
    /// person). The outcome is kept for the process by source and constants, so a later call with the same ones
    /// (another renderer's) gets a copy of it without translating again. Any thread.
    [[nodiscard]] static tl::expected<QmShader, RenderError> parse(const std::string& source,
                                                                   const Constants& constants = {});
};
/// The block bytes for a list of (name, values); unknown names are ignored.
[[nodiscard]] std::vector<std::uint8_t> uniform_bytes(const Built& shader,
                                                      const std::vector<std::pair<std::string, std::vector<float>>>& u);

}  // namespace kavro_render::qm::glsl
