#pragma once
// Engine programs rewritten into GLSL 450 fragment shaders: a uniform block at binding 0 (read through the
// renderer's parameter slot), the shared sampler at binding 1 and one texture per sampler uniform from binding 2,
// with the block's std140 layout for packing each pass's uniforms.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kavro_render::qm::glsl {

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
    std::map<std::string, Member> members;
    std::uint32_t size = 16;
};

/// The shader text of header + program, its sampler names in binding order and its block layout.
[[nodiscard]] Built build(const std::string& source);
/// The block bytes for a list of (name, values); unknown names are ignored.
[[nodiscard]] std::vector<std::uint8_t> uniform_bytes(const Built& shader,
                                                      const std::vector<std::pair<std::string, std::vector<float>>>& u);

}  // namespace kavro_render::qm::glsl
