// The transport row under the preview and the full-screen view.

#include "kavro_editor/editor/player_row.h"
#include "editor/player_row_parts.h"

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
#include "kavro_editor/editor/edit/rules.h"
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

// Shortest decimal form of a speed: 2 → "2", 0.5 → "0.5".
std::string speed_words(double speed) { return fmt::format("{}", speed); }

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

namespace {

void leave_full_screen(PlayerUi& p) {
    p.full_screen_wanted = false;
    p.full_screen_active = false;
    p.full_screen_seen = false;
}

// Previous cut point, play or pause, next cut point.
void play_controls(const ui::Ui& ui, const tokens::Ed& ed, float left, float c, const Parts& parts,
                   const std::optional<demos::PreviewClock>& demo) {
    if (view::icon_btn(ui, ed, centred(left + 22, c, 28, 28), "skip-back", "Previous cut point", ed.text, 15, true)
            .clicked) {
        parts.session.jump_cut_point(-1);
    }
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
}

// The clock: the playhead, then the total (or a preview's time and length), and the shuttle's speed after it.
// Returns where it ends.
float clock_and_speed(const ui::Ui& ui, const tokens::Ed& ed, float left, float c, const Parts& parts,
                      const std::optional<demos::PreviewClock>& demo) {
    // A frame clock names the frame the player shows, which at the end is the last one (the end itself is no
    // frame); a clock of seconds reads the playhead's time.
    const double shown = demo                 ? demo->elapsed
                         : parts.frames_clock ? parts.session.playhead_frame_start()
                                              : parts.session.playhead;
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
    return end;
}

// The right end's buttons, from the right, as many as fit after the clock. Returns where the last one starts.
float transport_items(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, float end, const Parts& parts) {
    const float c = row.center_y();
    const std::vector<Item> kept =
        kept_items(row.max_x, end + 8, {Item::FullScreen, Item::Snapshot, Item::Quality, Item::Ratio, Item::Loop});
    float x = row.max_x - 6;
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
    return x;
}

}  // namespace

void transport(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, const Parts& parts) {
    const float c = row.center_y();
    // A library preview in the player is what the play button and the clock drive while it is shown.
    const auto demo = parts.services.demo_clock();
    play_controls(ui, ed, row.min_x, c, parts, demo);
    const float end = clock_and_speed(ui, ed, row.min_x, c, parts, demo);
    const float x = transport_items(ui, ed, row, end, parts);
    // "Show frames" sits after the clock when the row has room for it.
    if (row.width() > 420 && x - (end + 8) > 34) {
        if (toggle_btn(ui, ed, centred(end + 18, c, 22, 22), "film", "Show frames", 13, parts.frames_clock).clicked) {
            parts.frames_clock = !parts.frames_clock;
        }
    }
}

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

}  // namespace kavro_editor::editor::player_row
