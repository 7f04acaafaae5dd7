// Placing a transition side, and the vertex stage of library programs.

#include "gpu/shaders.h"

#include "detail/parameter_block.h"

namespace kavro_render::gpu::shaders {

// PLACED is the variant for a side laid as it is: every pixel reads its own texel, whole.
const std::string PUT = detail::parameter_block("Put", "vec4 m; vec4 o; vec4 clip; vec4 size;", "u") + R"(
layout(set = 0, binding = 1) uniform texture2D side;
layout(set = 0, binding = 2) uniform sampler samp;
layout(location = 0) out vec4 out_colour;
void main() {
    vec2 p = gl_FragCoord.xy;
#ifdef PLACED
    vec4 colour = texelFetch(sampler2D(side, samp), ivec2(p), 0);
#else
    vec2 sp = vec2(u.m.x * p.x + u.m.y * p.y + u.o.x, u.m.z * p.x + u.m.w * p.y + u.o.y);
    vec2 w = fwidth(sp);
    vec2 d = min(sp, u.size.xy - sp) / max(w, vec2(1e-6));
    float coverage = clamp(d.x + 0.5, 0.0, 1.0) * clamp(d.y + 0.5, 0.0, 1.0);
    vec4 colour = textureLod(sampler2D(side, samp), sp / u.size.xy, 0.0) * coverage;
#endif
    int kind = int(floor(u.o.w + 0.5));
    float a = 1.0;
    if (kind == 1) a = clamp(u.clip.x - p.x + 0.5, 0.0, 1.0);
    else if (kind == 2) a = clamp(u.clip.x - p.y + 0.5, 0.0, 1.0);
    else if (kind == 3) a = clamp(u.clip.x - distance(p, u.size.zw / 2.0) + 0.5, 0.0, 1.0);
    else if (kind == 4) a = 1.0 - clamp((p.x - u.clip.x) / max(u.clip.y, 1e-6), 0.0, 1.0);
    out_colour = colour * (a * u.o.z);
}
)";

// Library effects draw upside down (the flipped vertex stage); this reads them the right way up, texel for texel,
// and keeps only what the mask's alpha shows.
const std::string MASKED = "#version 450\n" + detail::parameter_block("Masked", "vec4 flags;", "u") + R"(
layout(set = 0, binding = 1) uniform texture2D picture;
layout(set = 0, binding = 2) uniform texture2D mask_tex;
layout(set = 0, binding = 3) uniform sampler samp;
layout(location = 0) out vec4 out_colour;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(sampler2D(picture, samp), 0);
    float m = 1.0;
    if (u.flags.y > 0.5) {
        m = texelFetch(sampler2D(mask_tex, samp), clamp(p, ivec2(0), textureSize(sampler2D(mask_tex, samp), 0) - 1), 0).a;
        if (u.flags.x > 0.5) m = 1.0 - m;
    }
    ivec2 at = clamp(u.flags.z > 0.5 ? p : ivec2(p.x, size.y - 1 - p.y), ivec2(0), size - 1);
    out_colour = texelFetch(sampler2D(picture, samp), at, 0) * m;
}
)";

// The library's coordinate has (0, 0) at the bottom left of the target. Vulkan puts y = −1 at the top, so the
// plain stage turns the position over and the flipped one leaves it as it is.
const std::string_view LAB_VS = R"(#version 450
layout(location = 0) out vec2 _uv;
void main() {
    int i = gl_VertexIndex;
    vec2 xy = vec2(float((i & 1) * 4 - 1), float((i >> 1) * 4 - 1));
#ifdef FLIPPED
    gl_Position = vec4(xy.x, xy.y, 0.0, 1.0);
#else
    gl_Position = vec4(xy.x, -xy.y, 0.0, 1.0);
#endif
    _uv = xy * 0.5 + 0.5;
}
)";

}  // namespace kavro_render::gpu::shaders
