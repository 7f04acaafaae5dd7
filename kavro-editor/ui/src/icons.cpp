#include "kavro_editor/icons.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "detail/resources.h"
#include "kavro_editor/flavor.h"

namespace kavro_editor::icons {
namespace {

// A binary search, so the table must be sorted by name in plain string order; in an unsorted
// table, names that are present could be missed.
std::optional<std::string_view> find(std::span<const resources::Drawing> table, std::string_view name) {
    const auto it = std::lower_bound(table.begin(), table.end(), name,
                                     [](const resources::Drawing& d, std::string_view n) { return d.name < n; });
    // lower_bound gives the first entry not below the name, which need not be a match: in a table
    // of "eye" and "eye-off", "eye-o" stops at "eye-off" and has to be turned down here.
    if (it != table.end() && it->name == name) {
        return it->svg;
    }
    return std::nullopt;
}

std::optional<std::string_view> drawing(std::string_view name) {
    // The prefix alone picks the table. A "kv-" name that is missing from the own icons is not
    // looked for among the generic ones.
    if (name.starts_with("kv-")) {
        return find(resources::own_icons(), name);
    }
    return find(resources::generic_icons(), name);
}

// The pixel size an icon of `size` points is rasterised at in this window.
int pixels_of(const ui::Gui& gui, float size) {
    // 16 points at 1.5 pixels per point give 24 pixels. The lower limit matters for sizes under
    // half a pixel, which round to 0.
    return std::max(1, static_cast<int>(std::lround(size * gui.window().pixels_per_point())));
}

// The drawing painted for a name (unknown names draw "plus") and the address it is painted under.
std::string_view shown_name(std::string_view name) { return drawing(name) ? name : std::string_view("plus"); }
// Takes the name after the fallback, so all unknown names share the address of "plus". The pixel
// size is not part of the address and travels beside it.
std::string icon_address(std::string_view shown) { return fmt::format("bytes://icon/{}.svg", shown); }

// The address and drawing of the edition's logo; no drawing when the build has none.
std::pair<std::string_view, std::string_view> logo_drawing() {
    const bool assistant = flavor::FLAVOR.load() == 1;
    const std::string_view name = assistant ? "kavro-ai-logo" : "kavro-logo";
    const std::string_view address = assistant ? "bytes://brand/kavro-ai-logo.svg" : "bytes://brand/kavro-logo.svg";
    // An empty drawing stands for "none" here; the address is filled in either way, so callers
    // test the drawing.
    return {address, find(resources::own_brand(), name).value_or(std::string_view())};
}

// The size in points of the logo in the editor's top bar.
constexpr float EDITOR_LOGO_SIZE = 20;

// Paints an SVG document into the size × size square centred in rect.
void paint_svg(const ui::Ui& ui, const ui::Rect& rect, std::string_view address, std::string_view svg, ui::Color tint,
               float size) {
    const ui::Rect sq = square(rect, size);
    const int px = pixels_of(ui.gui(), size);
    // Without a texture nothing is painted and the square stays as it was.
    if (const auto tex = ui.gui().svg(address, svg, px)) {
        ui::image(ui, *tex, sq, 0, 0, 1, 1, tint);
    }
}

}  // namespace

namespace list {

std::string_view icon_bytes(std::string_view name) {
    if (auto svg = drawing(name)) {
        return *svg;
    }
    // The result is empty only when the table has no "plus" either.
    return drawing("plus").value_or(std::string_view());
}

// Tells a real drawing from the fallback, which icon_bytes does not reveal.
bool known(std::string_view name) { return drawing(name).has_value(); }

}  // namespace list

ui::Rect square(const ui::Rect& rect, float size) {
    const float cx = rect.center_x();
    const float cy = rect.center_y();
    // The size is not limited by the rect: a size of 20 centred in a 16-point rect reaches 2
    // points past each side.
    return {cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2};
}

PlusBars plus_bars(const ui::Rect& rect) {
    const float side = std::round(std::min(rect.width(), rect.height()));
    // Rounding a quarter of the side and doubling it keeps the arm even: side 15 gives 2 *
    // round(3.75) = 8. Very small rects still get an arm of 4.
    const float arm = std::max(4.0f, 2 * std::round(side / 4));
    const float thick = side >= 14 ? 2.0f : 1.5f;
    // The centre on a whole point, the bars around it: an even arm and an even thickness meet on the grid.
    const float cx = std::round(rect.center_x());
    // For a rect from 0 to 15 the centre 7.5 becomes 8, and an arm of 8 then runs from 4 to 12.
    const float cy = std::round(rect.center_y());
    return {{cx - arm / 2, cy - thick / 2, cx + arm / 2, cy + thick / 2},
            {cx - thick / 2, cy - arm / 2, cx + thick / 2, cy + arm / 2}};
}

void paint_plus_mark(const ui::Ui& ui, const ui::Rect& rect, ui::Color ink) {
    const PlusBars bars = plus_bars(rect);
    ui::fill_rect(ui, bars.across, ink, 0);
    ui::fill_rect(ui, bars.down, ink, 0);
}

void paint(const ui::Ui& ui, const ui::Rect& rect, std::string_view name, ui::Color tint, float size) {
    // Resolved before both the address and the drawing are taken. With the raw name, the drawing
    // of "plus" would be filed under the address of an unknown icon.
    const std::string_view shown = shown_name(name);
    paint_svg(ui, rect, icon_address(shown), list::icon_bytes(shown), tint, size);
}

// An entry helps only if its name and size match what the editor paints, so a changed icon size
// there belongs in this table too. A name is repeated when it is used at several sizes:
// "chevron-down" at 9, 10 and 11 points becomes 18, 20 and 22 pixels at a scale of 2.
void prepare_editor(ui::Gui& gui) {
    struct Icon {
        std::string_view name;
        float size;
    };
    // The icons an editor paints in the frame it opens in (top bar, side navigation, player, timeline tools and
    // panels), with their sizes in points; the logo of the top bar is added below.
    static constexpr Icon EDITOR[] = {
        {"arrow-left", 16},
        {"blend", 18},
        {"camera", 14},
        {"captions", 18},
        {"chevron-down", 10},
        {"chevron-down", 11},
        {"chevron-down", 9},
        {"columns-3", 16},
        {"diamond", 15},
        {"ellipsis", 14},
        {"ellipsis", 13},
        {"eye", 13},
        {"eye-off", 13},
        {"film", 13},
        {"folder-input", 14},
        {"folder-plus", 18},
        {"grid-3x3", 14},
        {"history", 18},
        {"image", 18},
        {"keyboard", 16},
        {"kv-audio-track", 14},
        {"kv-axis", 16},
        {"kv-cover-pen", 11},
        {"kv-delete-left", 16},
        {"kv-delete-right", 16},
        {"kv-effect-track", 14},
        {"kv-linkage", 16},
        {"kv-magnet", 16},
        {"kv-marker", 16},
        {"kv-snap", 16},
        {"kv-split", 16},
        {"kv-sticker-track", 14},
        {"kv-text-track", 14},
        {"kv-video-track", 14},
        {"kv-zoom-fit", 16},
        {"layout-template", 18},
        {"library", 18},
        {"link", 18},
        {"lock", 13},
        {"lock-open", 13},
        {"maximize-2", 14},
        {"mic", 16},
        {"mic", 18},
        {"monitor-play", 16},
        {"mouse-pointer-2", 16},
        {"music", 18},
        {"palette", 18},
        {"play", 18},
        {"plus", 14},
        {"redo-2", 16},
        {"repeat", 14},
        {"skip-back", 15},
        {"skip-forward", 15},
        {"sliders-horizontal", 18},
        {"sparkles", 18},
        {"square-arrow-out-up-right", 12},
        {"star", 18},
        {"sticker", 18},
        {"sun", 16},
        {"trash-2", 16},
        {"type", 18},
        {"undo-2", 16},
        {"upload", 14},
        {"volume-2", 13},
        {"volume-x", 13},
        {"zoom-in", 16},
        {"zoom-out", 16},
    };
    std::vector<ui::SvgDocument> documents;
    documents.reserve(std::size(EDITOR));
    for (const auto& icon : EDITOR) {
        const std::string_view shown = shown_name(icon.name);
        // The document gets strings of its own, as the views used for painting only point at the
        // tables.
        documents.push_back({icon_address(shown), std::string(list::icon_bytes(shown)), pixels_of(gui, icon.size)});
    }
    if (const auto [address, svg] = logo_drawing(); !svg.empty()) {
        documents.push_back({std::string(address), std::string(svg), pixels_of(gui, EDITOR_LOGO_SIZE)});
    }
    gui.prepare_svgs(std::move(documents));
}

// The local table gives the address and the colour rule, and the resource table gives the drawing.
// An unknown name and a known mark without a drawing both return nothing, which sends brand to the
// service icon.
std::optional<Mark> mark_of(std::string_view name) {
    struct Known {
        std::string_view name;
        std::string_view address;
        bool own;
    };
    static constexpr std::array<Known, 6> MARKS{{
        {"claude", "bytes://brands/claude.svg", true},
        {"gemini", "bytes://brands/gemini.svg", true},
        {"pexels", "bytes://brands/pexels.svg", true},
        {"openai", "bytes://brands/openai.svg", false},
        {"pixabay", "bytes://brands/pixabay.svg", false},
        {"elevenlabs", "bytes://brands/elevenlabs.svg", false},
    }};
    for (const auto& k : MARKS) {
        if (k.name == name) {
            if (auto svg = find(resources::brand_marks(), name)) {
                return Mark{k.address, *svg, k.own};
            }
            return std::nullopt;  // the build has no drawing of this mark
        }
    }
    return std::nullopt;
}

// Names are matched exactly, case included. The result is a generic icon name, to be painted with
// paint.
std::string_view icon_for_service(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> ICONS{{
        {"nasa", "rocket"},
        {"dvids", "clapperboard"},
        {"unsplash", "aperture"},
        {"openverse", "images"},
        {"freesound", "audio-lines"},
    }};
    for (const auto& [service, icon] : ICONS) {
        if (service == name) {
            return icon;
        }
    }
    return "layers";
}

void brand(const ui::Ui& ui, const ui::Rect& rect, std::string_view name, ui::Color tint, float size) {
    if (const auto mark = mark_of(name)) {
        // A mark with its own colours is painted with white in place of the caller's tint; the
        // others take the tint.
        paint_svg(ui, rect, mark->address, mark->svg, mark->own_colours ? ui::WHITE : tint, size);
        return;
    }
    paint(ui, rect, icon_for_service(name), tint, size);
}

void logo(const ui::Ui& ui, const ui::Rect& rect, float size) {
    if (const auto [address, svg] = logo_drawing(); !svg.empty()) {
        paint_svg(ui, rect, address, svg, ui::WHITE, size);
    }
}

namespace intro {

std::string_view piece_name(std::size_t index) {
    static constexpr std::array<std::string_view, 4> NAMES{"body", "eye", "wink", "smile"};
    // Indices past the end stay on the last piece: 7 becomes 3, "smile".
    return NAMES[std::min<std::size_t>(index, 3)];
}

std::optional<ui::Texture> texture(const ui::Ui& ui, std::size_t index, float size) {
    const auto piece = piece_name(index);
    // The pieces share the table of the full logos under a "logo-" prefix, so index 1 looks up
    // "logo-eye". The formatted key is needed only during the call, since the result views the
    // table's drawing.
    const auto svg = find(resources::own_brand(), fmt::format("logo-{}", piece));
    if (!svg) {
        return std::nullopt;
    }
    const int px = pixels_of(ui.gui(), size);
    return ui.gui().svg(fmt::format("bytes://brand/logo-{}.svg", piece), *svg, px);
}

}  // namespace intro
}  // namespace kavro_editor::icons
