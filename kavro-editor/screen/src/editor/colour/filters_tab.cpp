// The Filters tab: look tiles whose small previews are the look's own formula over a strip of sample colours (no
// picture is decoded for them), the project's imported LUTs, and the LUT import.
#include "kavro_editor/editor/colour/filters_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>

#include "kavro_core/filter.h"
#include "kavro_core/hash.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effect_tiles.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/side_nav.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/fs.h"
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/looks.h"

namespace kavro_editor::editor::colour {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace cube = kavro_render::colour::cube;
namespace looks = kavro_render::colour::looks;

// The side entries before the engine's sections, the groups of built-in looks and the looks in their order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> FILTER_VIEWS = {
    {{"all", "All"}, {"colour", "Colour"}, {"film", "Film"}, {"mood", "Mood"}, {"bw", "B&W"}, {"mine", "Mine"}}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> LOOK_GROUPS = {
    {{"colour", "Colour"}, {"film", "Film"}, {"mood", "Mood"}, {"bw", "B&W"}}};
struct BuiltIn {
    std::string_view name;
    std::string_view group;
};
constexpr std::array<BuiltIn, 13> BUILT_IN = {{{"warm", "colour"},
                                               {"cool", "colour"},
                                               {"golden", "colour"},
                                               {"vivid", "colour"},
                                               {"faded", "film"},
                                               {"vintage", "film"},
                                               {"matte", "film"},
                                               {"cinematic", "mood"},
                                               {"teal-orange", "mood"},
                                               {"night", "mood"},
                                               {"mono", "bw"},
                                               {"noir", "bw"},
                                               {"sepia", "bw"}}};
// The colours a tile shows through its look: skin, sky, foliage, shadow and highlight.
constexpr std::array<kavro_render::colour::lut::Rgb, 5> SAMPLES = {
    {{0.85, 0.62, 0.48}, {0.35, 0.6, 0.9}, {0.3, 0.6, 0.25}, {0.15, 0.12, 0.1}, {0.95, 0.93, 0.88}}};
// An engine preset's tile before its preview is drawn.
constexpr std::array<ui::Color, 5> NEUTRAL = {
    {{70, 70, 76, 255}, {90, 90, 96, 255}, {110, 110, 116, 255}, {90, 90, 96, 255}, {70, 70, 76, 255}}};
// The largest 3-D table kept: larger ones are resampled on import.
constexpr std::uint32_t LARGEST_KEPT = 65;

ui::Color to_colour(const kavro_render::colour::lut::Rgb& c) {
    auto ch = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return ui::Color{ch(c[0]), ch(c[1]), ch(c[2]), 255};
}

// The picked cuts and layers, or else the cut under the playhead.
std::vector<details::Target> look_targets(const EditorState& state) {
    std::vector<details::Target> out;
    for (const std::uint64_t i : state.editing.pick.cuts()) out.emplace_back(details::Cut{i});
    for (const std::string& id : state.editing.pick.overlays()) out.emplace_back(details::Layer{id});
    if (!out.empty()) return out;
    const auto& items = state.doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].visual && !kavro_core::model::is_gap(items[i]) && items[i].start <= state.playhead &&
            state.playhead < items[i].end) {
            out.emplace_back(details::Cut{i});
        }
    }
    return out;
}

void use_look(EditorState& state, const kavro_core::filter::ClipFilter& filter, std::string_view name) {
    const auto targets = look_targets(state);
    if (targets.empty()) {
        state.say("Pick a clip first, or move the playhead onto one.");
        return;
    }
    const std::string label = targets.size() == 1 ? fmt::format("Filter {}", name)
                                                  : fmt::format("Filter {} on {} clips", name, targets.size());
    state.edit(label, [targets, filter](Snapshot s) {
        for (const auto& t : targets) {
            if (const auto* cut = std::get_if<details::Cut>(&t); cut && cut->index < s.items.size()) {
                json::Object extra = s.items[cut->index].extra;
                kavro_core::filter::set_filter(extra, filter);
                s.items.edit(cut->index).extra = std::move(extra);
            } else if (const auto* layer = std::get_if<details::Layer>(&t)) {
                for (std::size_t i = 0; i < s.overlays.size(); ++i) {
                    if (s.overlays[i].id != layer->id) continue;
                    json::Object extra = s.overlays[i].extra;
                    kavro_core::filter::set_filter(extra, filter);
                    s.overlays.edit(i).extra = std::move(extra);
                }
            }
        }
        return s;
    });
}

// One tile: a strip of the sample colours through the look (or the engine's drawn preview), the label under it.
ui::Response tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view id,
                  std::string_view label, const std::array<ui::Color, 5>& strip, bool on,
                  std::optional<ui::Texture> picture = std::nullopt) {
    const auto hit = widgets::hit(ui, r, ui.id_of("ed-look", id), label, widgets::Sense::Click);
    ui::fill_rect(ui, r, hit.hovered || on ? ed.control_hover : ed.control, 8);
    const ui::Rect pic{r.min_x + 6, r.min_y + 6, r.max_x - 6, r.max_y - 24};
    if (picture) {
        textures::paint_cover(ui, *picture, pic, 4, 1);
    } else {
        const float band = pic.width() / static_cast<float>(strip.size());
        for (std::size_t i = 0; i < strip.size(); ++i) {
            const float left = pic.min_x + band * static_cast<float>(i);
            ui::fill_rect(ui, {left, pic.min_y, left + band, pic.max_y}, strip[i]);
        }
    }
    if (on) ui::stroke_rect(ui, r, ed.accent, 8, 1.5f);
    ui::push_clip(ui, r);
    view::text(ui, widgets::CENTER, label, on ? 590 : 400, on ? ed.accent_text : ed.text, r.center_x(), r.max_y - 12,
               11);
    ui::pop_clip(ui);
    return hit;
}

// A look dragged from its tile: a filter layer of that look at full strength, where it is dropped.
LayerDrag filter_drag(const kavro_core::filter::ClipFilter& filter, std::string_view label) {
    return LayerDrag{std::string(label),
                     {},
                     kavro_core::effects::LayerKind::Filter,
                     std::pair<std::string, json::Value>{"filter", kavro_core::filter::filter_json(filter)}};
}

// What a tile did this frame: a click puts the look on the clips, a drag starts a filter layer.
void tile_action(EditorState& state, const ui::Response& hit, const kavro_core::filter::ClipFilter& filter,
                 std::string_view label) {
    if (hit.clicked) {
        use_look(state, filter, label);
    } else if (hit.drag_started) {
        state.layer_drag = filter_drag(filter, label);
    }
}

std::optional<std::string> shown_filter(const EditorState& state) {
    const auto targets = look_targets(state);
    if (targets.empty()) return std::nullopt;
    const auto values = state.target_extra(targets.front());
    if (!values) return std::nullopt;
    const auto f = kavro_core::filter::filter_of(*values);
    return f ? std::optional<std::string>(f->id) : std::nullopt;
}

}  // namespace

void filters_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state) {
    ColourUi& cu = state.details_ui.colour;
    if (!cu.own_luts) cu.own_luts = own_luts(state.doc.folder);
    // The engine's filter presets by section: its film presets join the built-in film looks, the other sections
    // get side entries of their own.
    const auto sections = effects::filter_sections();
    const effects::Section* film = nullptr;
    std::vector<const effects::Section*> others;
    for (const effects::Section& section : sections) {
        if (film == nullptr && section.key == "film") {
            film = &section;
        } else {
            others.push_back(&section);
        }
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, label] : FILTER_VIEWS) entries.emplace_back(key, label);
    for (const effects::Section* section : others) entries.emplace_back(section->key, section->label);
    cu.filter_view = std::min(cu.filter_view, entries.size() - 1);
    const auto nav = side_nav::simple(ui, ed, rect, entries, entries[cu.filter_view].first, "ed-filter-view");
    if (nav.clicked) {
        const auto at =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == *nav.clicked; });
        if (at != entries.end()) cu.filter_view = static_cast<std::size_t>(at - entries.begin());
    }
    const std::size_t view = cu.filter_view;
    const ui::Rect area{nav.nav.max_x, rect.min_y, rect.max_x, rect.max_y};
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-filters-{}", view), area);
    // The scroll bar takes its share of the area: tiles fit into what stays visible.
    const float width = std::min(area.width(), scroll.visible.max_x - scroll.left);
    const auto n = static_cast<std::size_t>(std::max(2.0f, std::floor((width - 20 + 8) / 84)));
    const float t = (width - 20 - static_cast<float>(n - 1) * 8) / static_cast<float>(n);
    const float x = scroll.left + 10;
    float y = scroll.top + 10;
    const std::optional<std::string> current = shown_filter(state);
    const auto cell = [&](std::size_t i) {
        const float left = x + (t + 8) * static_cast<float>(i % n);
        const float top = y + (t + 26) * static_cast<float>(i / n);
        return ui::Rect{left, top, left + t, top + t + 20};
    };
    const auto grid_done = [&](std::size_t k) {
        if (k > 0) y += static_cast<float>((k + n - 1) / n) * (t + 26) + 4;
    };
    const auto heading = [&](std::string_view text) {
        view::text(scroll.ui, widgets::LEFT_CENTER, text, 590, ed.text_strong, x, y + 8, 12);
        widgets::readable(scroll.ui, {x, y, x + width - 28, y + 16}, text);
        y += 24;
    };
    if (film != nullptr || !others.empty()) state.effects_ui.previews->pump(ui.gui());
    // An engine preset's tile: its preset drawn over the demo picture, off the UI thread and only while in view.
    const auto engine_tile = [&](std::size_t i, const effects::Section& section, const effects::EffectTile& item) {
        const ui::Rect r = cell(i);
        const bool seen = r.max_y >= area.min_y && r.min_y <= area.max_y;
        const auto picture =
            seen ? state.effects_ui.previews->preview(fmt::format("{}{}", effects::FILTER_PREVIEW, item.id))
                 : std::nullopt;
        const std::string tile_id = fmt::format("{}|{}", section.key, item.id);
        tile_action(state, tile(scroll.ui, ed, r, tile_id, item.name, NEUTRAL, current == item.id, picture),
                    {item.id, item.name, 100, false}, item.name);
    };

    for (std::size_t g = 0; g < LOOK_GROUPS.size(); ++g) {
        if (view != 0 && view != g + 1) continue;
        heading(LOOK_GROUPS[g].second);
        std::size_t k = 0;
        for (std::size_t i = 0; i < BUILT_IN.size(); ++i) {
            if (BUILT_IN[i].group != LOOK_GROUPS[g].first) continue;
            const std::string id = fmt::format("kavro:{}", BUILT_IN[i].name);
            std::array<ui::Color, 5> strip{};
            for (std::size_t c = 0; c < SAMPLES.size(); ++c) {
                strip[c] = to_colour(looks::formula(BUILT_IN[i].name, SAMPLES[c]).value_or(SAMPLES[c]));
            }
            const std::string_view name = looks::look_name(id).value_or(BUILT_IN[i].name);
            tile_action(state, tile(scroll.ui, ed, cell(k++), id, name, strip, current == id),
                        {id, std::nullopt, 100, false}, name);
        }
        if (LOOK_GROUPS[g].first == "film" && film != nullptr) {
            for (const effects::EffectTile& item : film->tiles) engine_tile(k++, *film, item);
        }
        grid_done(k);
    }

    if (view == 0 || view == 5) {
        heading("Mine");
        if (view::btn(scroll.ui, ed, {x, y, x + 160, y + 28}, "Import .cube / .3dl", "plus", "ed-filter-import")
                .clicked) {
            cu.lut_import_asked = true;
        }
        y += 36;
        if (cu.own_luts->empty()) {
            view::text(scroll.ui, widgets::LEFT_CENTER, "LUTs you import show here.", 400, ed.text_muted, x, y + 8,
                       11.5f);
            widgets::readable(scroll.ui, {x, y, x + width - 28, y + 16}, "LUTs you import show here.");
            y += 26;
        }
        for (std::size_t i = 0; i < cu.own_luts->size(); ++i) {
            const OwnLut& own = (*cu.own_luts)[i];
            const std::string id = fmt::format("own:{}", own.key);
            std::array<ui::Color, 5> strip{};
            const auto lut = kavro_render::colour::filter::project_lut(state.doc.folder, id);
            for (std::size_t c = 0; c < SAMPLES.size(); ++c) {
                strip[c] = to_colour(lut ? kavro_render::colour::lut::apply_lut(SAMPLES[c], *lut) : SAMPLES[c]);
            }
            tile_action(state, tile(scroll.ui, ed, cell(i), id, own.name, strip, current == id),
                        {id, own.name, 100, false}, own.name);
        }
        grid_done(cu.own_luts->size());
    }

    for (std::size_t k = 0; k < others.size(); ++k) {
        if (view != 0 && view != 6 + k) continue;
        heading(others[k]->label);
        for (std::size_t i = 0; i < others[k]->tiles.size(); ++i) engine_tile(i, *others[k], others[k]->tiles[i]);
        grid_done(others[k]->tiles.size());
    }

    ui::end_scroll(y - scroll.top + 12);
}

tl::expected<OwnLut, EditorError> import_lut(const fs::path& project, const fs::path& file) {
    const auto refuse = [](std::string_view why) {
        return tl::make_unexpected(EditorError{fmt::format("This LUT cannot be used: {}.", why)});
    };
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return tl::make_unexpected(EditorError{"The LUT file could not be read."});
    if (fs::file_size(file, ec) > cube::MAX_CUBE_BYTES) return refuse(cube::reason(cube::TooBig{}));
    const auto text = kavro_os::read_all(file, cube::MAX_CUBE_BYTES);
    if (!text) return tl::make_unexpected(EditorError{"The LUT file could not be read."});
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string stem = kavro_core::filter::clean_name(file.stem().string());
    std::string kept;
    std::optional<std::string> title;
    if (ext == ".3dl") {
        auto lut = cube::parse_three_dl(*text);
        if (!lut) return refuse(cube::reason(lut.error()));
        *lut = kavro_render::colour::lut::resample_lut(*lut, LARGEST_KEPT);
        kept = cube::serialize_cube(*lut, stem);
    } else if (ext == ".cube") {
        auto prepared = cube::prepare_cube(*text, LARGEST_KEPT);
        if (!prepared) return refuse(cube::reason(prepared.error()));
        title = std::move(prepared->title);
        kept = std::move(prepared->text);
    } else {
        return tl::make_unexpected(EditorError{"Only .cube and .3dl files can be imported as LUTs."});
    }
    OwnLut out;
    out.key = fmt::format("{:016x}", kavro_core::hash::text_key(kept)).substr(0, 12);
    out.name = kavro_core::filter::clean_name(title.value_or(stem));
    if (out.name.empty()) out.name = "LUT";
    const auto path = kavro_render::colour::filter::lut_path(project, fmt::format("own:{}", out.key));
    if (!path) return tl::make_unexpected(EditorError{"The LUT could not be kept in the project."});
    fs::create_directories(path->parent_path(), ec);
    if (!kavro_os::atomic_write(*path, kept)) {
        return tl::make_unexpected(EditorError{"The LUT could not be kept in the project."});
    }
    kavro_render::colour::filter::forget_lut(*path);
    return out;
}

std::vector<OwnLut> own_luts(const fs::path& project) {
    std::vector<OwnLut> out;
    std::error_code ec;
    const fs::path folder = project / "media" / "luts";
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string stem = it->path().stem().string();
        if (it->path().extension() != ".cube" || !kavro_core::filter::filter_id_ok("own:" + stem) ||
            !it->is_regular_file(ec)) {
            continue;
        }
        // The title stands on the file's first lines (as this program writes it); the table itself is read by the
        // LUT cache when a tile or a frame draws it.
        std::string head(4096, '\0');
        std::ifstream in(it->path(), std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        out.push_back({stem, kavro_core::filter::clean_name(cube::title_of(head).value_or("LUT"))});
    }
    std::sort(out.begin(), out.end(), [](const OwnLut& a, const OwnLut& b) { return a.name < b.name; });
    return out;
}

void serve_look_work(const Services& host, EditorState& state) {
    auto& looks = state.details_ui.colour.looks;
    if (!looks) return;
    if (!looks->wake) looks->wake = host.gui.window().waker();
    if (looks->poll(state)) host.gui.window().repaint_after(std::chrono::milliseconds(0));
}

void serve_lut_import(const Services& host, EditorState& state) {
    ColourUi& cu = state.details_ui.colour;
    if (!std::exchange(cu.lut_import_asked, false)) return;
    const auto picked =
        host.dialogs.ask({kavro_os::dialogs::Kind::Open, "Choose a LUT file", {{"LUT files", {"cube", "3dl"}}}, ""});
    if (auto problem = host.dialogs.take_problem()) {
        state.say(*problem);
        return;
    }
    if (picked.empty()) return;
    const auto own = import_lut(state.doc.folder, picked.front());
    if (!own) {
        state.say(own.error().message);
        return;
    }
    cu.own_luts = own_luts(state.doc.folder);
    state.say(fmt::format("Imported {}", own->name));
}

}  // namespace kavro_editor::editor::colour
