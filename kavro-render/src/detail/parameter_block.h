#pragma once
// How a pass's fragment shader reads its parameters, shared by the built-in passes and the translated library
// programs.
//
// The software device (lavapipe, Mesa 22.3) looks for branches and loops whose conditions read a uniform buffer at
// a fixed place and, on every draw, compiles a copy of the shader with those values put in, which it never frees:
// 0.4 to 0.6 MB and a few milliseconds per drawn layer or transition, for as long as the program runs. So a block is
// declared as an array of one, read at an index the renderer pushes as a constant: the driver cannot tell which
// element a draw reads, finds nothing to put in and keeps the one shader it compiled. Real devices read it as a
// plain uniform buffer.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro_render::detail {

/// The index every pass reads its parameter block at, pushed as the pass's one push constant (fragment stage, at
/// offset 0).
inline constexpr std::uint32_t PARAMETER_SLOT = 0;

/// GLSL declaring a std140 block `block` of `members` (GLSL member declarations) at set 0, binding 0, with the
/// push constant that holds its index; the shader reads the block as `name` (`name.member`).
[[nodiscard]] inline std::string parameter_block(std::string_view block, std::string_view members,
                                                 std::string_view name) {
    std::string out = "layout(push_constant) uniform ParameterSlot { uint parameter_slot; };\n";
    out += "layout(set = 0, binding = 0, std140) uniform ";
    out.append(block).append(" {\n").append(members).append("\n} ").append(block).append("_[1];\n");
    out.append("#define ").append(name).append(" ").append(block).append("_[parameter_slot]\n");
    return out;
}

}  // namespace kavro_render::detail
