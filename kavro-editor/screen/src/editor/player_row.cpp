// The transport row under the preview and the full-screen view.
#include "kavro_editor/editor/player_row.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/frames.h"
#include "kavro_core/guides.h"
#include "kavro_core/lines.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/player_frames.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::player_row {
namespace {

// The order in which a narrow row gives up members of the right-hand group.
constexpr std::array<Item, 4> DROP_ORDER = {Item::Snapshot, Item::Quality, Item::Loop, Item::Ratio};

// The preview qualities in menu order, with the detail the menu shows beside each.
struct Quality {
    std::string_view name;
    std::string_view detail;
};
constexpr std::array<Quality, 4> QUALITIES = {{
    {"Full", "The export\u2019s own size"},
    {"High", "Smooth playback"},
    {"Medium", "Smoother playback"},
    {"Low", "Smoothest playback"},
}};

// The shapes the ratio menu offers, and its background choices.
constexpr std::array<std::string_view, 10> SHAPES = {"16:9", "4:3", "2.35:1",   "2:1", "1.85:1",
                                                     "9:16", "3:4", "5.8-inch", "1:1", "4:5"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> BACKGROUNDS = {
    {{"Black", "black"}, {"Blur", "blur"}, {"Fill", "fill"}}};

// Shortest decimal form of a speed: 2 → "2", 0.5 → "0.5".
std::string speed_words(double speed) { return fmt::format("{}", speed); }

// A square toggle: filled with the soft accent while on.
ui::Response toggle_btn(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view icon,
                        std::string_view tip, float icon_size, bool on) {
    const auto r = widgets::hit(ui, rect, ui.id_of("ed-toggle", tip), tip, widgets::Sense::Click);
    if (on) {
        ui::fill_rect(ui, rect, ed.accent_soft, 6);
    } else if (r.hovered) {
        ui::fill_rect(ui, rect, ed.control, 6);
    }
    icons::paint(ui, rect, icon, on ? ed.accent_text : ed.text, icon_size);
    if (r.hovered) {
        ui::tooltip(ui, tip);
    }
    return r;
}

ui::Rect centred(float cx, float cy, float w, float h) { return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}; }

// The preview quality chip: the quality's name and a chevron; a click opens or closes its menu.
void quality_chip(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const Parts& parts) {
    const auto r = widgets::hit(ui, rect, ui.id_of("ed-quality"), "Preview quality", widgets::Sense::Click);
    if (r.hovered) {
        ui::fill_rect(ui, rect, ed.control, 6);
    }
    const auto q = static_cast<std::size_t>(parts.preview_quality);
    view::text(ui, widgets::LEFT_CENTER, QUALITIES[std::min<std::size_t>(q, 3)].name, 400, ed.text, rect.min_x + 10,
               rect.center_y(), 11);
    icons::paint(ui, centred(rect.max_x - 12, rect.center_y(), 11, 11), "chevron-down", ed.text, 11);
    if (r.clicked) {
        auto& p = parts.player;
        p.quality_menu_open = !p.quality_menu_open;
        if (p.quality_menu_open) {
            p.quality_menu_anchor = rect;
        }
    }
}

// The frame ratio chip: the frame shape (cut to five bytes and an ellipsis when longer than six); a click opens or
// closes the ratio menu. A lyric video keeps its shape.
void ratio_chip(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const Parts& parts) {
    const bool enabled = parts.session.doc.project.kind != kavro_core::model::Kind::Lyric;
    auto r = widgets::hit(ui, rect, ui.id_of("ed-ratio"), "Ratio", widgets::Sense::Click);
    if (r.hovered && enabled) {
        ui::fill_rect(ui, rect, ed.control, 6);
    }
    const std::string frame = parts.session.doc.frame();
    const std::string label = frame.size() <= 6 ? frame : fmt::format("{}…", frame.substr(0, 5));
    const ui::Color colour = enabled ? ed.text : ed.text_muted;
    view::text(ui, widgets::LEFT_CENTER, label, 400, colour, rect.min_x + 6, rect.center_y(), 11);
    icons::paint(ui, centred(rect.max_x - 9, rect.center_y(), 10, 10), "chevron-down", colour, 10);
    if (r.clicked && enabled) {
        auto& p = parts.player;
        p.ratio_menu_open = !p.ratio_menu_open;
        if (p.ratio_menu_open) {
            p.ratio_menu_anchor = rect;
        }
    }
}

}  // namespace

float slot_width(Item item) {
    switch (item) {
        case Item::FullScreen:
        case Item::Snapshot:
        case Item::Loop:
            return 30;
        case Item::Quality:
            return 76;
        case Item::Ratio:
            return 54;
    }
    return 30;
}

std::vector<Item> kept_items(float right, float clock_end, const std::vector<Item>& offered) {
    std::vector<Item> kept;
    for (const Item item : {Item::FullScreen, Item::Snapshot, Item::Quality, Item::Ratio, Item::Loop}) {
        if (std::find(offered.begin(), offered.end(), item) != offered.end()) {
            kept.push_back(item);
        }
    }
    auto width = [&] {
        float w = 8;
        for (const Item i : kept) {
            w += slot_width(i);
        }
        return w;
    };
    for (const Item drop : DROP_ORDER) {
        if (right - width() >= clock_end) {
            break;
        }
        std::erase(kept, drop);
    }
    return kept;
}

std::string speed_badge(double shuttle) {
    if (shuttle == 0 || shuttle == 1 || !std::isfinite(shuttle)) {
        return {};
    }
    return fmt::format("{} {}×", shuttle > 0 ? "▶▶" : "◀◀", speed_words(std::abs(shuttle)));
}

void transport(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, const Parts& parts) {
    const float left = row.min_x;
    const float right = row.max_x;
    const float c = row.center_y();

    if (view::icon_btn(ui, ed, centred(left + 22, c, 28, 28), "skip-back", "Previous cut point", ed.text, 15, true)
            .clicked) {
        parts.session.jump_cut_point(-1);
    }
    // A library preview in the player is what the play button and the clock drive while it is shown.
    const auto demo = parts.services.demo_clock();
    const bool playing = demo ? demo->running : parts.playback.playing;
    const std::string_view tip = demo ? (playing ? "Pause preview" : "Play preview") : (playing ? "Pause" : "Play");
    if (view::icon_btn(ui, ed, centred(left + 54, c, 32, 32), playing ? "pause" : "play", tip, ed.text_strong, 18, true)
            .clicked) {
        if (demo) {
            parts.services.toggle_demo_clock();
        } else {
            parts.services.play_pause();
        }
    }
    if (view::icon_btn(ui, ed, centred(left + 86, c, 28, 28), "skip-forward", "Next cut point", ed.text, 15, true)
            .clicked) {
        parts.session.jump_cut_point(1);
    }

    // The clock: the playhead, then the total (or a preview's time and length).
    const double shown = demo ? demo->elapsed : parts.session.playhead;
    // The total is where the last frame ends: the frames the export writes and the player plays.
    const double whole =
        demo ? demo->length : kavro_core::frame_grid::end_time(parts.session.length(), parts.session.doc.frame_rate());
    const auto now =
        view::text(ui, widgets::LEFT_CENTER, parts.services.clock_text(shown), 510, ed.text, left + 102, c, 12);
    const auto total = view::text(ui, widgets::LEFT_CENTER, fmt::format(" / {}", parts.services.clock_text(whole)), 400,
                                  ed.text_muted, left + 102 + now.width, c, 12);
    float end = left + 102 + now.width + total.width;

    if (const std::string badge = speed_badge(parts.shuttle); !badge.empty()) {
        const fonts::FontId font = fonts::sf(590, 11);
        const float w = widgets::text_width(ui, badge, font) + 12;
        const ui::Rect pill{end + 6, c - 9, end + 6 + w, c + 9};
        const auto a = ed.accent;
        auto scaled = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.22)); };
        ui::fill_rect(ui, pill, ui::Color{scaled(a.r), scaled(a.g), scaled(a.b), scaled(a.a)}, 9);
        view::text(ui, widgets::CENTER, badge, 590, ed.accent, pill.center_x(), c, 11);
        end = pill.max_x;
    }

    const std::vector<Item> kept =
        kept_items(right, end + 8, {Item::FullScreen, Item::Snapshot, Item::Quality, Item::Ratio, Item::Loop});
    float x = right - 6;
    for (const Item item : kept) {
        const float w = slot_width(item);
        const ui::Rect slot{x - w, row.min_y, x, row.max_y};
        x -= w;
        switch (item) {
            case Item::FullScreen:
                if (view::icon_btn(ui, ed, centred(slot.center_x(), c, 28, 28), "maximize-2", "Watch full screen",
                                   ed.text, 14, true)
                        .clicked) {
                    parts.player.full_screen_wanted = true;
                }
                break;
            case Item::Snapshot:
                if (view::icon_btn(ui, ed, centred(slot.center_x(), c, 28, 28), "camera", "Snapshot", ed.text, 14, true)
                        .clicked) {
                    parts.player.snapshot_requested = true;
                }
                break;
            case Item::Quality:
                quality_chip(ui, ed, centred(slot.center_x(), c, 72, 26), parts);
                break;
            case Item::Ratio:
                ratio_chip(ui, ed, centred(slot.center_x(), c, 50.6f, 26), parts);
                break;
            case Item::Loop:
                if (toggle_btn(ui, ed, centred(slot.center_x(), c, 28, 28), "repeat", "Loop", 14, parts.looping)
                        .clicked) {
                    parts.looping = !parts.looping;
                }
                break;
        }
    }

    // "Show frames" sits after the clock when the row has room for it.
    if (row.width() > 420 && x - (end + 8) > 34) {
        if (toggle_btn(ui, ed, centred(end + 18, c, 22, 22), "film", "Show frames", 13, parts.frames_clock).clicked) {
            parts.frames_clock = !parts.frames_clock;
        }
    }
}

namespace {
void leave_full_screen(PlayerUi& p) {
    p.full_screen_wanted = false;
    p.full_screen_active = false;
    p.full_screen_seen = false;
}
}  // namespace

bool full_screen(const ui::Ui& ui, const ui::Rect& screen, const Parts& parts, kavro_os::window::Context& window,
                 const std::function<void(const ui::Rect&)>& picture) {
    PlayerUi& p = parts.player;
    const std::optional<bool> is_full = window.full_screen();
    if (p.full_screen_wanted && !p.full_screen_active) {
        window.set_full_screen(true);
        p.full_screen_active = true;
        p.full_screen_seen = false;
    } else if (p.full_screen_wanted) {
        if (is_full && *is_full) {
            p.full_screen_seen = true;
        } else if (is_full && p.full_screen_seen) {
            // Left by the window's own control: the request goes, the window is not forced back.
            leave_full_screen(p);
            window.set_full_screen(false);
            return false;
        }
    } else if (p.full_screen_active) {
        window.set_full_screen(false);
        leave_full_screen(p);
        return false;
    } else {
        return false;
    }

    ui::fill_rect(ui, screen, ui::Color{0, 0, 0, 255});
    const auto ratio = kavro_core::frames::ratio(parts.session.doc.frame());
    const double scale = std::min(screen.width() / ratio.width, screen.height() / ratio.height);
    const auto w = static_cast<float>(ratio.width * scale);
    const auto h = static_cast<float>(ratio.height * scale);
    const ui::Rect fitted = centred(screen.center_x(), screen.center_y(), w, h);
    if (picture) {
        picture(fitted);
    }
    widgets::readable(ui, screen, "Full screen");
    return true;
}

namespace {

// Four dashed lines around `r`, corner to corner: dashes of 4 with gaps of 3.
void dashed_rect(const ui::Ui& ui, const ui::Rect& r, ui::Color colour) {
    const auto dashes = [&](float x0, float y0, float x1, float y1) {
        const float length = std::hypot(x1 - x0, y1 - y0);
        for (float at = 0; at < length; at += 7) {
            const float to = std::min(at + 4, length);
            ui::line(ui, x0 + (x1 - x0) * at / length, y0 + (y1 - y0) * at / length, x0 + (x1 - x0) * to / length,
                     y0 + (y1 - y0) * to / length, colour, 1);
        }
    };
    dashes(r.min_x, r.min_y, r.max_x, r.min_y);
    dashes(r.max_x, r.min_y, r.max_x, r.max_y);
    dashes(r.max_x, r.max_y, r.min_x, r.max_y);
    dashes(r.min_x, r.max_y, r.min_x, r.min_y);
}

constexpr std::array<std::string_view, 4> GUIDE_NAMES = {"Safe margins", "TikTok", "YouTube Shorts", "Instagram Reels"};

}  // namespace

void guides(const ui::Ui& ui, const ui::Rect& frame, const Parts& parts) {
    namespace g = kavro_core::guides;
    if (!parts.tools.guides_on) return;
    ui::push_clip(ui, frame);
    const float w = frame.width();
    const float h = frame.height();
    // The platforms' zones are for an upright 9:16 picture; every other frame gets the margins.
    const g::GuideKind kind = parts.session.doc.frame() == "9:16" ? parts.tools.guide_kind : g::GuideKind::Margins;
    if (kind == g::GuideKind::Margins) {
        const auto inset = [&](float share) {
            return ui::Rect{frame.min_x + w * share, frame.min_y + h * share, frame.max_x - w * share,
                            frame.max_y - h * share};
        };
        dashed_rect(ui, inset(0.035f), ui::Color{115, 115, 115, 115});
        ui::stroke_rect(ui, inset(0.05f), ui::Color{153, 153, 153, 153}, 0, 1);
        const ui::Color third{77, 77, 77, 77};
        ui::line(ui, frame.min_x + w / 3, frame.min_y, frame.min_x + w / 3, frame.max_y, third, 1);
        ui::line(ui, frame.min_x, frame.min_y + h / 3, frame.max_x, frame.min_y + h / 3, third, 1);
        ui::line(ui, frame.min_x + 2 * w / 3, frame.min_y, frame.min_x + 2 * w / 3, frame.max_y, third, 1);
        ui::line(ui, frame.min_x, frame.min_y + 2 * h / 3, frame.max_x, frame.min_y + 2 * h / 3, third, 1);
    } else {
        const auto box = [&](const g::GuideBox& b) {
            const float x = frame.min_x + w * static_cast<float>(b.x) / 100;
            const float y = frame.min_y + h * static_cast<float>(b.y) / 100;
            return ui::Rect{x, y, x + w * static_cast<float>(b.width) / 100,
                            y + h * static_cast<float>(b.height) / 100};
        };
        const g::PlatformZones zones = g::platform_zones(kind);
        for (const auto& z : zones.zones) ui::fill_rect(ui, box(z), ui::Color{56, 13, 13, 56});
        const ui::Rect safe = box(zones.safe);
        dashed_rect(ui, safe, ui::Color{191, 191, 191, 191});
        const std::string_view name = GUIDE_NAMES[static_cast<std::size_t>(kind)];
        const float tw = widgets::text_width(ui, name, fonts::sf(590, 10));
        const ui::Rect pill{safe.min_x + 6, safe.min_y + 4, safe.min_x + 6 + tw + 12, safe.min_y + 4 + 10 + 2 + 2};
        ui::fill_rect(ui, pill, ui::Color{0, 0, 0, 140}, 4);
        view::text(ui, widgets::LEFT_TOP, name, 590, ui::WHITE, pill.min_x + 6, pill.min_y + 1, 10);
        widgets::readable(ui, pill, name);
    }
    ui::pop_clip(ui);
}

std::string cut_counter(const kavro_core::model::Project& project, double playhead) {
    const auto& cuts = project.items;
    // The cut of the frame on screen: at the end of the project that is the last frame, never what starts there
    // (a tail of a gap shorter than a frame).
    const double fps = kavro_core::frame_grid::usable_rate(project.options.frame_rate.value_or(0));
    const double shown = static_cast<double>(player::frame_at(playhead, fps, project.duration)) / fps;
    const std::size_t at = kavro_core::lines::cut_index_at(cuts, shown).value_or(0);
    if (!kavro_core::model::is_own(project)) {
        return cuts.empty() ? std::string() : fmt::format("· Cut {} of {}", at + 1, cuts.size());
    }
    std::size_t clips = 0;
    std::size_t before = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (kavro_core::model::is_gap(cuts[i])) continue;
        ++clips;
        if (i < at) ++before;
    }
    if (clips == 0) return {};
    if (at < cuts.size() && kavro_core::model::is_gap(cuts[at])) return "· Gap";
    return fmt::format("· Clip {} of {}", before + 1, clips);
}

void title(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& header, const Parts& parts) {
    const float y = header.center_y();
    if (const auto demo = parts.services.demo_title()) {
        const auto painted = view::text(ui, widgets::LEFT_CENTER, fmt::format("Previewing \u2014 {}", demo->kind), 590,
                                        ed.text, header.min_x + 12, y, 12);
        view::text(ui, widgets::LEFT_CENTER, fmt::format("\u00b7 {} \u00b7 not in the video yet", demo->name), 400,
                   ed.text_muted, painted.left + painted.width + 8, y, 11.5f);
        return;
    }
    const auto painted = view::text(ui, widgets::LEFT_CENTER, "Player", 590, ed.text, header.min_x + 12, y, 12);
    const std::string counter = cut_counter(parts.session.doc.project, parts.session.playhead);
    if (!counter.empty()) {
        view::text(ui, widgets::LEFT_CENTER, counter, 400, ed.text_muted, painted.left + painted.width + 8, y, 11.5f);
    }
}

void head_buttons(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& header, const Parts& parts) {
    const float t = header.min_y;
    const float r = header.max_x;
    player_tools::zoom_chip(ui, ed, parts.tools, r - 64, t + 16.5f);
    if (toggle_btn(ui, ed, {r - 64, t + 2.5f, r - 36, t + 30.5f}, "grid-3x3", "Guides", 14, parts.tools.guides_on)
            .clicked) {
        parts.tools.guides_on = !parts.tools.guides_on;
    }
    const ui::Rect more{r - 34, t + 2.5f, r - 6, t + 30.5f};
    if (view::icon_btn(ui, ed, more, "ellipsis", "Player menu", ed.text_muted, 14, true).clicked) {
        parts.player.player_menu_open = !parts.player.player_menu_open;
        parts.player.player_menu_anchor = more;
    }
}

namespace {

// The playback speeds the player menu offers.
constexpr std::array<double, 4> PLAY_SPEEDS = {0.5, 1, 1.5, 2};

// What a row of the player menu does with the cell or chip chosen in it (0 for an item): a command of the table,
// or a change of the player's own view state.
using Act = std::function<void(const Parts&, std::size_t)>;

struct MenuRows {
    std::vector<Entry> entries;
    std::vector<Act> acts;  // one per entry; empty for separators and headers
};

void run(const Parts& parts, std::string_view command) { (void)parts.commands.run(parts.session, command); }

// The key a command of the table is bound to first, as the menu shows it.
std::string key_of(std::string_view command) {
    const auto keys = commands::key_labels(command);
    return keys.empty() ? std::string() : keys.front();
}

MenuRows player_menu_rows(const Parts& parts) {
    const ToolsUi& tools = parts.tools;
    MenuRows rows;
    const auto add = [&](Entry entry, Act act) {
        rows.entries.push_back(std::move(entry));
        rows.acts.push_back(std::move(act));
    };
    const auto separator = [&] { add(Entry::separator(), {}); };
    const auto toggle = [&](std::string label, bool on, bool ToolsUi::*flag) {
        add(Entry::item(std::move(label), "", on),
            [flag](const Parts& s, std::size_t) { s.tools.*flag = !(s.tools.*flag); });
    };
    // A row that runs a command of the table shows the command's key.
    const auto command = [&](std::string label, std::string_view id, bool ticked) {
        add(Entry::item(std::move(label), key_of(id), ticked), [id](const Parts& s, std::size_t) { run(s, id); });
    };
    command("Previous cut point", "prevCutPoint", false);
    command("Next cut point", "nextCutPoint", false);
    separator();
    command("Loop", "loop", parts.looping);
    separator();
    toggle("Guides", tools.guides_on, &ToolsUi::guides_on);
    if (tools.guides_on) {
        // The platforms' zones only apply to an upright 9:16 frame; elsewhere their rows are greyed and the
        // margins count as the kind shown.
        const bool upright = parts.session.doc.frame() == "9:16";
        const auto shown = upright ? tools.guide_kind : kavro_core::guides::GuideKind::Margins;
        for (std::size_t i = 0; i < GUIDE_NAMES.size(); ++i) {
            const auto kind = static_cast<kavro_core::guides::GuideKind>(i);
            add(Entry::item(std::string(GUIDE_NAMES[i]), "", shown == kind, i == 0 || upright),
                [kind](const Parts& s, std::size_t) { s.tools.guide_kind = kind; });
        }
    }
    separator();
    add(Entry::chip_row("Zoom", {{"\u2212", "Zoom out"},
                                 {fmt::format("{}%", std::lround(tools.player_zoom * 100)), "Fit"},
                                 {"+", "Zoom in"}}),
        [](const Parts& s, std::size_t chip) {
            constexpr std::array<std::string_view, 3> ZOOMS = {"playerZoomOut", "playerFit", "playerZoomIn"};
            if (chip < ZOOMS.size()) run(s, ZOOMS[chip]);
        });
    command("Rulers", "rulers", tools.rulers_on);
    command("Ruler guides", "rulerGuides", tools.ruler_guides_on);
    if (!tools.guides_x.empty() || !tools.guides_y.empty()) {
        add(Entry::item("Clear ruler guides", "", false),
            [](const Parts& s, std::size_t) { s.services.clear_ruler_guides(); });
    }
    separator();
    add(Entry::header("Scopes"), {});
    for (std::size_t i = 0; i < player_tools::SCOPE_LABELS.size(); ++i) {
        const auto kind = static_cast<player_tools::ScopeKind>(i);
        add(Entry::item(std::string(player_tools::SCOPE_LABELS[i]), "", tools.scope == kind),
            [kind](const Parts& s, std::size_t) {
                // Choosing the shown scope hides it.
                s.tools.scope = s.tools.scope == kind ? std::nullopt : std::optional(kind);
            });
    }
    toggle("Sound meters", tools.meters_on, &ToolsUi::meters_on);
    toggle("Show on another screen", tools.second_screen_on, &ToolsUi::second_screen_on);
    separator();
    add(Entry::header("Playback speed"), {});
    std::vector<Entry::Cell> speeds;
    for (const double speed : PLAY_SPEEDS)
        speeds.push_back({fmt::format("{}×", speed), std::abs(tools.rate - speed) < 1e-9});
    add(Entry::grid(std::move(speeds), PLAY_SPEEDS.size()), [](const Parts& s, std::size_t cell) {
        if (cell < PLAY_SPEEDS.size()) s.services.set_rate(PLAY_SPEEDS[cell]);
    });
    return rows;
}

void player_menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    PlayerUi& p = parts.player;
    const MenuRows rows = player_menu_rows(parts);
    const Choice choice = menu(ui, ed, "ed-player-menu", p.player_menu_anchor, false, false, rows.entries);
    if (choice.chosen && choice.row < rows.acts.size()) {
        p.player_menu_open = false;
        if (rows.acts[choice.row]) rows.acts[choice.row](parts, choice.index);
    } else if (choice.close) {
        p.player_menu_open = false;
    }
}

void quality_menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    PlayerUi& p = parts.player;
    std::vector<Entry> rows;
    for (std::size_t i = 0; i < QUALITIES.size(); ++i) {
        rows.push_back(Entry::item(std::string(QUALITIES[i].name), std::string(QUALITIES[i].detail),
                                   static_cast<std::size_t>(parts.preview_quality) == i));
    }
    const Choice choice = menu(ui, ed, "ed-quality-menu", p.quality_menu_anchor, true, true, rows);
    if (choice.chosen && choice.row < QUALITIES.size()) {
        parts.preview_quality = static_cast<PreviewQuality>(choice.row);
        p.quality_menu_open = false;
    } else if (choice.close) {
        p.quality_menu_open = false;
    }
}

void ratio_menu(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    PlayerUi& p = parts.player;
    const std::string frame = parts.session.doc.frame();
    std::vector<Entry::Cell> shapes;
    for (const auto shape : SHAPES) shapes.push_back({std::string(shape), frame == shape});
    const auto background = parts.session.ratio_background();
    std::vector<Entry::Cell> backgrounds;
    for (const auto& [label, value] : BACKGROUNDS) backgrounds.push_back({std::string(label), background == value});
    const std::array<Entry, 5> rows = {Entry::header("Shape"), Entry::grid(std::move(shapes), 3), Entry::separator(),
                                       Entry::header("Background"), Entry::grid(std::move(backgrounds), 3)};
    const Choice choice = menu(ui, ed, "ed-ratio-menu", p.ratio_menu_anchor, true, true, rows);
    // A choice leaves the menu open, so that shape and background can be tried in turn.
    if (choice.chosen && choice.row == 1 && choice.index < SHAPES.size()) {
        parts.session.change_frame(std::string(SHAPES[choice.index]), parts.session.doc.project.options.canvas);
    } else if (choice.chosen && choice.row == 4 && choice.index < BACKGROUNDS.size()) {
        parts.session.set_ratio_background(BACKGROUNDS[choice.index].second);
    } else if (choice.close) {
        p.ratio_menu_open = false;
    }
}

}  // namespace

std::vector<Entry> player_menu_entries(const Parts& parts) { return player_menu_rows(parts).entries; }

void menus(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts) {
    if (parts.player.player_menu_open) player_menu(ui, ed, parts);
    if (parts.player.quality_menu_open) quality_menu(ui, ed, parts);
    if (parts.player.ratio_menu_open) ratio_menu(ui, ed, parts);
}

}  // namespace kavro_editor::editor::player_row
