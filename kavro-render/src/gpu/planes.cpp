// Pictures handed over as 4:2:0 planes, turned into RGBA textures on the GPU: the planes are uploaded as they came
// (1.5 bytes a pixel against 4 for RGBA) into three one-channel images, and a pass reads them texel by texel.
// (Reading the bytes straight from a storage buffer instead took the software device twice as long.)

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "detail/parameter_block.h"
#include "gpu/parts.h"

namespace kavro_render::gpu {
namespace {

constexpr auto PLANE_USAGE = vk::ImageUsageFlagBits::eTransferDst | vk::ImageUsageFlagBits::eSampled;

// `to_rgb` holds the host's map of codes to levels, one row per colour; `size` the picture's size and the texture's
// (smaller when the device takes no larger, each pixel then its nearest picture pixel).
const std::string PLANES_FS =
    "#version 450\n" + detail::parameter_block("Planes", "vec4 to_rgb[3]; uvec4 size;", "u") + R"(
layout(set = 0, binding = 1) uniform texture2D luma;
layout(set = 0, binding = 2) uniform texture2D cb;
layout(set = 0, binding = 3) uniform texture2D cr;
layout(set = 0, binding = 4) uniform sampler samp;
layout(location = 0) out vec4 out_colour;
void main() {
    // No integer division: the software device works it out one pixel at a time.
    vec2 ratio = vec2(u.size.xy) / vec2(u.size.zw);
    ivec2 s = min(ivec2(floor(floor(gl_FragCoord.xy) * ratio)), ivec2(u.size.xy) - 1);
    ivec2 c = s >> 1;
    vec4 codes = vec4(texelFetch(sampler2D(luma, samp), s, 0).r, texelFetch(sampler2D(cb, samp), c, 0).r,
                      texelFetch(sampler2D(cr, samp), c, 0).r, 1.0 / 255.0) * 255.0;
    vec3 levels = vec3(dot(u.to_rgb[0], codes), dot(u.to_rgb[1], codes), dot(u.to_rgb[2], codes));
    out_colour = vec4(clamp(levels / 255.0, 0.0, 1.0), 1.0);
}
)";

struct PlanesBlock {
    float to_rgb[3][4];
    std::uint32_t size[4];
};

}  // namespace

std::size_t planes_bytes(std::uint32_t width, std::uint32_t height) {
    const std::size_t cw = (std::size_t{width} + 1) / 2, ch = (std::size_t{height} + 1) / 2;
    return std::size_t{width} * height + 2 * cw * ch;
}

void make_planes_kit(Kit& k, const Gpu::Impl& g) {
    using T = vk::DescriptorType;
    auto fs = module(g, PLANES_FS, vkx::Stage::Fragment);
    k.planes =
        pipe(g, *k.full_triangle, *fs,
             {T::eUniformBuffer, T::eSampledImage, T::eSampledImage, T::eSampledImage, T::eSampler}, Blending::None);
}

void planes_into(Renderer::Parts& p, Encoder::Impl& e, const Picture& picture, const std::shared_ptr<vkx::Image>& to) {
    const std::uint32_t w = picture.width, h = picture.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    // The plane images are kept for the next picture of the same size; the frame's commands hold the ones they use.
    if (!p.plane_images || p.plane_images->front()->width != w || p.plane_images->front()->height != h) {
        p.plane_images = std::array{vkx::image(p.g, vk::Format::eR8Unorm, w, h, 1, 1, PLANE_USAGE),
                                    vkx::image(p.g, vk::Format::eR8Unorm, cw, ch, 1, 1, PLANE_USAGE),
                                    vkx::image(p.g, vk::Format::eR8Unorm, cw, ch, 1, 1, PLANE_USAGE)};
    }
    const auto& images = *p.plane_images;
    const std::uint8_t* from = picture.pixels->data();
    vkx::barrier(*e.cmd);
    for (const auto& image : images) {
        e.prepare(*image);
        e.keep.push_back(image);
        const std::size_t bytes = std::size_t{image->width} * image->height;
        auto slice = e.staging.take(bytes);
        std::memcpy(slice.data, from, bytes);
        from += bytes;
        vkx::copy_into(*e.cmd, slice.buffer, slice.offset, *image);
    }
    PlanesBlock block{};
    for (std::size_t i = 0; i < 3; ++i) std::copy_n(picture.planes->to_rgb[i].begin(), 4, block.to_rgb[i]);
    std::copy_n(std::array{w, h, to->width, to->height}.begin(), 4, block.size);
    auto set = e.set(*p.kit.planes.set_layout);
    write_set(p.g, set,
              {{e.uniform(&block, sizeof block), {}, {}},
               {{}, *images[0]->view, {}},
               {{}, *images[1]->view, {}},
               {{}, *images[2]->view, {}},
               {{}, {}, *p.kit.sampler}});
    vkx::barrier(*e.cmd);
    run_pass(e, to, 0, Pass{*p.kit.planes.pipeline, *p.kit.planes.layout, set, std::nullopt});
}

}  // namespace kavro_render::gpu
