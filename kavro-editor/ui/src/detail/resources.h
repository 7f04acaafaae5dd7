#pragma once
// Resources built into the program: the interface typeface, icon and brand drawings, the guide's pictures.

#include <cstddef>
#include <span>
#include <string_view>

namespace kavro_editor::resources {

struct Blob {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

/// The interface typeface at weight 400, 500, 600, 700 or 800; empty when the build had no copy of it.
Blob jakarta(int weight);

/// One drawing: its name and its SVG text.
struct Drawing {
    std::string_view name;
    std::string_view svg;
};

/// The generic icons (from the icon package), sorted by name; empty when the build had no copy.
std::span<const Drawing> generic_icons();
/// The program's own tool and track icons ("kv-…"), sorted by name.
std::span<const Drawing> own_icons();
/// The brand marks of outside services that the build has, sorted by name.
std::span<const Drawing> brand_marks();
/// The program's logos and logo face pieces ("kavro-logo", "logo-body" …), sorted by name.
std::span<const Drawing> own_brand();

/// The guide's picture `name` (a WebP file of kavro-editor/resources/guide); empty when the build has none of
/// that name.
Blob guide_picture(std::string_view name);

}  // namespace kavro_editor::resources
