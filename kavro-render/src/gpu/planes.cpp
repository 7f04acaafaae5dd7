// Pictures handed over as 4:2:0 planes, turned into RGBA textures on the GPU: the planes are copied to the frame's
// upload memory as they came (1.5 bytes a pixel against 4 for RGBA) and a pass reads them from there.

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "detail/parameter_block.h"
#include "gpu/parts.h"

namespace kavro_render::gpu {
namespace {

// `to_rgb` holds the host's map of codes to levels, one row per colour; `size` the picture's size and the texture's
// (smaller when the device takes no larger, each pixel then its nearest picture pixel); `at` where the U and V
// planes start in bytes and their row length.
const std::string PLANES_FS =
    "#version 450\n" + detail::parameter_block("Planes", "vec4 to_rgb[3]; uvec4 size; uvec4 at;", "u") + R"(
layout(set = 0, binding = 1, std430) readonly buffer Bytes { uint words[]; };
layout(location = 0) out vec4 out_colour;
float code_at(uint i) { return float((words[i >> 2] >> ((i & 3u) * 8u)) & 255u); }
void main() {
    uvec2 p = uvec2(gl_FragCoord.xy);
    uvec2 s = min(p * u.size.xy / u.size.zw, u.size.xy - 1u);
    uint c = (s.y / 2u) * u.at.z + s.x / 2u;
    vec4 codes = vec4(code_at(s.y * u.size.x + s.x), code_at(u.at.x + c), code_at(u.at.y + c), 1.0);
    vec3 levels = vec3(dot(u.to_rgb[0], codes), dot(u.to_rgb[1], codes), dot(u.to_rgb[2], codes));
    out_colour = vec4(clamp(levels / 255.0, 0.0, 1.0), 1.0);
}
)";

struct PlanesBlock {
    float to_rgb[3][4];
    std::uint32_t size[4];
    std::uint32_t at[4];
};

}  // namespace

std::size_t planes_bytes(std::uint32_t width, std::uint32_t height) {
    const std::size_t cw = (std::size_t{width} + 1) / 2, ch = (std::size_t{height} + 1) / 2;
    return std::size_t{width} * height + 2 * cw * ch;
}

void make_planes_parts(Renderer::Parts& p) {
    using T = vk::DescriptorType;
    auto fs = module(p.g, PLANES_FS, vkx::Stage::Fragment);
    p.planes = pipe(p.g, *p.full_triangle, *fs, {T::eUniformBuffer, T::eStorageBuffer}, Blending::None);
}

void planes_into(Renderer::Parts& p, Encoder::Impl& e, const Picture& picture, const std::shared_ptr<vkx::Image>& to) {
    const std::uint32_t w = picture.width, h = picture.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const std::size_t bytes = planes_bytes(w, h);
    // Read as whole 32-bit words: the last one is padded.
    const std::size_t words = (bytes + 3) / 4 * 4;
    auto slice = e.staging.take(words);
    std::memcpy(slice.data, picture.pixels->data(), bytes);
    std::fill(slice.data + bytes, slice.data + words, std::uint8_t{0});
    PlanesBlock block{};
    for (std::size_t i = 0; i < 3; ++i) std::copy_n(picture.planes->to_rgb[i].begin(), 4, block.to_rgb[i]);
    const std::uint32_t u0 = w * h;
    std::copy_n(std::array{w, h, to->width, to->height}.begin(), 4, block.size);
    std::copy_n(std::array{u0, u0 + cw * ch, cw, 0u}.begin(), 4, block.at);
    auto set = e.set(*p.planes.set_layout);
    write_set(p.g, set,
              {{e.uniform(&block, sizeof block), {}, {}},
               {vk::DescriptorBufferInfo{.buffer = slice.buffer, .offset = slice.offset, .range = words},
                {},
                {},
                vk::DescriptorType::eStorageBuffer}});
    vkx::barrier(*e.cmd);
    run_pass(e, to, 0, Pass{*p.planes.pipeline, *p.planes.layout, set, std::nullopt});
}

}  // namespace kavro_render::gpu
