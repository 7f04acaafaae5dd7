#pragma once
// The interface's font families: the interface typeface at five weights ("jk400" … "jk800") and the editor's
// system faces ("sf400", "sf510", "sf590"), each followed by the fallback faces.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/ui.h"

namespace kavro_editor::fonts {

/// A font: size in points and a family name.
struct FontId {
    float size = 13;
    std::string_view family = "jk500";
    bool operator==(const FontId&) const = default;
};

/// The interface typeface at the listed weight (400, 500, 600, 700, 800) nearest to `weight`; ties go to the
/// lower weight.
[[nodiscard]] FontId jk(std::uint16_t weight, float size);
/// The system face: "sf400" up to weight 450, "sf510" up to 550, "sf590" above.
[[nodiscard]] FontId sf(std::uint16_t weight, float size);

/// One face of a family: where its outlines come from.
struct Face {
    std::string name;
    std::string source;  ///< a file path, or "builtin:" and the name of a face built into the program
};

/// A family: its faces in order (first face, then the fallbacks).
struct Family {
    std::string name;
    std::vector<Face> faces;
};

/// The font definitions `install` hands to the toolkit, built from the files found on this system. System faces
/// that cannot be read are left out; the interface typeface is built in and always present.
[[nodiscard]] std::vector<Family> definitions();

/// Registers the families with the GUI toolkit; they take effect from the next frame. Call once, on the first
/// frame.
void install(ui::Gui& gui);

/// Whether the families are installed and usable in this frame.
[[nodiscard]] bool installed();

}  // namespace kavro_editor::fonts
