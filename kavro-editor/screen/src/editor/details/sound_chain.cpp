// The Sound page's chain section: the catalogue of step tiles that add, remove or clear a step, and a row per
// step with its head, value slider and settings.
#include "kavro_editor/editor/details/sound_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "editor/details/sound_chain_step.h"
#include "kavro_core/sound/denoise/ai.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {
namespace chain = kavro_core::sound::chain;
namespace sp = sound_panels;

// The catalogue of step tiles: its groups in order, each kind with its icon ("none" is the tile that clears).
struct TileKind {
    // Looked up with chain::kind_of when drawing, except "none"; a key the lookup does not know
    // gets no tile.
    std::string_view key;
    std::string_view icon;
};
struct TileGroup {
    std::string_view title;
    // A view of one of the arrays below, which live as long as the program.
    std::span<const TileKind> tiles;
    bool level = false;  ///< offered only where the host asks for the level steps
};
constexpr std::array<TileKind, 10> VOICE_TILES = {{{"none", "ban"},
                                                   {"chipmunk", "squirrel"},
                                                   {"deep", "arrow-down-to-line"},
                                                   {"robot", "bot"},
                                                   {"echo", "repeat"},
                                                   {"megaphone", "megaphone"},
                                                   {"telephone", "phone"},
                                                   {"radio", "radio"},
                                                   {"underwater", "waves"},
                                                   {"tremble", "activity"}}};
constexpr std::array<TileKind, 7> CLEAN_TILES = {{{"denoise", "kv-denoise"},
                                                  {"dehum", "zap"},
                                                  {"deess", "slice"},
                                                  {"dereverb", "eraser"},
                                                  {"declick", "mouse-pointer-2"},
                                                  {"lowCut", "arrow-up"},
                                                  {"highCut", "arrow-down"}}};
constexpr std::array<TileKind, 4> EQ_TILES = {
    {{"eq", "sliders-horizontal"}, {"graphicEq", "chart-column"}, {"bass", "speaker"}, {"treble", "audio-waveform"}}};
constexpr std::array<TileKind, 3> DYNAMICS_TILES = {
    {{"compressor", "combine"}, {"gate", "volume-x"}, {"limiter", "shield-check"}}};
constexpr std::array<TileKind, 4> ROOM_TILES = {
    {{"room", "door-open"}, {"hall", "church"}, {"cathedral", "landmark"}, {"stadium", "building-2"}}};
constexpr std::array<TileKind, 3> CHARACTER_TILES = {
    {{"vinyl", "disc-3"}, {"whisper", "wind"}, {"pitch", "move-vertical"}}};
constexpr std::array<TileKind, 2> LEVEL_TILES = {{{"enhance", "sparkles"}, {"normalize", "gauge"}}};
constexpr std::array<TileGroup, 7> TILE_GROUPS = {{
    {"Voice", VOICE_TILES},
    {"Clean up", CLEAN_TILES},
    {"EQ", EQ_TILES},
    {"Dynamics", DYNAMICS_TILES},
    {"Rooms", ROOM_TILES},
    {"Character", CHARACTER_TILES},
    {"Level", LEVEL_TILES, true},
}};

// One tile of the catalogue: its icon and name, highlighted while its kind is in the chain.
ui::Response step_tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view scope,
                       const TileKind& tile, std::string_view name, bool on, bool enabled) {
    // A disabled tile still takes its click, so that the press never falls through to the panel below it.
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-vfx-tile", scope, tile.key), name, widgets::Sense::Click);
    ui::fill_rect(ui, r, on ? ed.control_hover : ed.control, 6);
    if (on) ui::stroke_rect(ui, r, ed.accent, 6, 1);
    // Disabled is tested first, so a tile that is in the chain but disabled has a greyed icon
    // while keeping its accent frame.
    const ui::Color tint = !enabled ? ed.text_disabled : on ? ed.accent : ed.text;
    icons::paint(ui, {r.center_x() - 10, r.min_y + 10, r.center_x() + 10, r.min_y + 30}, tile.icon, tint, 20);
    widgets::text(ui, widgets::CENTER, name, fonts::sf(400, 10.5f), ed.text_muted, r.center_x(), r.min_y + 43,
                  r.width() - 4);
    return hit;
}

}  // namespace

// Draws the step rows and then the tiles, and returns the change the user asked for without
// applying it: `steps` is only read. The change carries the complete new chain and a label for it.
// `height` is added to, not set, so the caller must give it a starting value.
std::optional<ChainChange> chain_section(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step,
                                         const chain::Chain& steps, bool enabled, std::string_view scope,
                                         bool show_level, float x, float y, float w, float& height,
                                         std::size_t left_out) {
    const float top = y;
    std::optional<ChainChange> out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // step_row reports the height it took through this, including its open settings if it
        // draws them.
        float used = 0;
        // A later change in the same frame replaces an earlier one, and the tiles below can do the
        // same.
        if (auto change = step_row(ui, ed, shift_step, steps, i, enabled, scope, x, y, w, used))
            out = std::move(change);
        y += used;
    }
    if (steps.empty()) y += 2;
    if (left_out > 0) {
        y += widgets::paragraph(ui, left_out_sentence(left_out), fonts::sf(400, 11.5f), ed.text_muted, x, y, w) + 8;
    }
    const bool full = steps.size() >= chain::MAX_STEPS;
    // Four tiles share the width with three gaps of 6 between them: a width of 258 gives tiles of
    // 60.
    const float tile = (w - 18) / 4;
    for (const TileGroup& group : TILE_GROUPS) {
        if (group.level && !show_level) continue;
        widgets::text(ui, widgets::LEFT_CENTER, group.title, fonts::sf(590, 11), ed.text_muted, x, y + 8, w);
        widgets::readable(ui, {x, y, x + w, y + 16}, group.title);
        for (std::size_t k = 0; k < group.tiles.size(); ++k) {
            const TileKind& t = group.tiles[k];
            const float tx = x + static_cast<float>(k % 4) * (tile + 6);
            // Integer division gives the row and the remainder above gives the column: tile 5
            // lands in the second column of the second row, 62 further down, which is a tile of 56
            // and a gap of 6.
            const float ty = y + 22 + static_cast<float>(k / 4) * 62;
            const ui::Rect r{tx, ty, tx + tile, ty + 56};
            // This tile stands for no step, so it is handled before the kind lookup. It is lit
            // while the chain is empty and asks for an empty chain.
            if (t.key == "none") {
                if (step_tile(ui, ed, r, scope, t, "None", steps.empty(), enabled).clicked) {
                    out = ChainChange{{}, "Clear sound effects", std::nullopt};
                }
                continue;
            }
            const auto kind = chain::kind_of(t.key);
            // The cell of a skipped tile stays empty, because positions follow the index and the
            // others do not move up.
            if (!kind) continue;
            const std::string name(sp::kind_name(t.key));
            // A chain holds each kind once, so the first match is the step this tile stands for.
            const auto at = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.kind == *kind; });
            const bool present = at != steps.end();
            // A full chain blocks additions only: tiles already in it stay usable, since removing
            // a step makes room again.
            const bool usable = enabled && (present || !full);
            const auto hit = step_tile(ui, ed, r, scope, t, name, present, usable);
            // Explains the limit only; when the whole section is disabled, no tooltip appears.
            if (hit.hovered && enabled && !usable) {
                ui::tooltip(ui, fmt::format("At most {} effects", chain::MAX_STEPS));
            }
            // Needed although the tile is drawn as disabled, because such a tile still reports its
            // click.
            if (!hit.clicked || !usable) continue;
            if (present) {
                // The iterator is turned into an index, which is how remove_step is told which
                // step to drop.
                out = ChainChange{chain::remove_step(steps, static_cast<std::size_t>(at - steps.begin())),
                                  fmt::format("Remove {}", name), std::nullopt};
            } else {
                out = ChainChange{chain::add_step(steps, kind->tag(), kind->index()), fmt::format("Add {}", name),
                                  std::nullopt};
            }
        }
        // Adding 3 before dividing rounds the row count up: 10 tiles take 3 rows, 4 tiles take 1.
        // For 10 tiles the group is 22 for the title, 186 for the rows and 6 below, 214 in all.
        y += 22 + 62 * static_cast<float>((group.tiles.size() + 3) / 4) + 6;
    }
    height += y - top;
    return out;
}

// Noun and verb both follow the count: 1 gives "1 more sound effect stored with this sound is left
// out", 3 gives "3 more sound effects" with "are". chain_section shows the sentence only for a
// count above zero.
std::string left_out_sentence(std::size_t left_out) {
    return fmt::format(
        "{} more sound effect{} stored with this sound {} left out: a chain plays at most {}, each kind "
        "once.",
        left_out, left_out == 1 ? "" : "s", left_out == 1 ? "is" : "are", chain::MAX_STEPS);
}

}  // namespace kavro_editor::editor::details
