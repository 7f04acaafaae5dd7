#pragma once
// The built-in passes' GLSL 450 texts, compiled when a renderer is made.

#include <string>
#include <string_view>

namespace kavro_render::gpu::shaders {

/// One triangle covering the target, from the vertex index alone.
extern const std::string_view FULL_TRIANGLE;
/// The distance to a mask shape's edge, put into the layer and adjustment shaders after their parameter block, whose
/// `u.poly` holds the polygon's points.
extern const std::string_view MASK_SHAPE;
/// The layer shader; compiled once as it stands ("fs_main") and once with BLEND defined ("fs_blend").
extern const std::string LAYER;
/// One axis of a separable Gaussian.
extern const std::string BLUR;
/// One mip level from the level above.
extern const std::string_view MIP;
/// The colour look ("adjust").
extern const std::string ADJUST;

/// Placing a transition side on the frame ("transition").
extern const std::string PUT;
/// Laying a whole-frame effect's (upside-down) picture over the frame through an optional mask ("masked").
extern const std::string MASKED;
/// The vertex stage of library programs, with the library's bottom-up coordinate; FLIPPED turns it over.
extern const std::string_view LAB_VS;

}  // namespace kavro_render::gpu::shaders
