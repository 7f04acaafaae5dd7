#pragma once
// The night and light looks: the twenty named interface colours and their application to the GUI toolkit.

#include "kavro_editor/ui.h"

namespace kavro_editor::theme {

struct Palette {
    ui::Color bg;
    ui::Color bg_soft;
    ui::Color card;
    ui::Color control;
    ui::Color field;
    ui::Color line;
    ui::Color text;
    ui::Color muted;
    ui::Color faint;
    ui::Color hover;
    ui::Color accent;
    ui::Color accent_fill;
    ui::Color accent_fill_hover;
    ui::Color danger;
    ui::Color danger_soft;
    ui::Color accent_glow;
    ui::Color scrim;
    ui::Color shadow;
    ui::Color shadow_deep;
    bool night = true;

    [[nodiscard]] static Palette of(bool night);
    bool operator==(const Palette&) const = default;
};

/// Writes the look into the toolkit's style: the toolkit's own dark or light look with the palette's colours for
/// text, fills, outlines, selection and links.
void apply(const Palette& palette);

/// Which look `apply` last wrote (true for night); none before the first call.
[[nodiscard]] std::optional<bool> applied();

}  // namespace kavro_editor::theme
