// The heads left of the lanes: a kind icon and the lock, hide, mute and options buttons of each row. The drag of a
// head, its requests and the options menu are in frame_head_menu.cpp.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "editor/timeline/frame.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/cover.h"
#include "kavro_editor/editor/edit/rules.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {

namespace {

using TrackKind = TrackId::Kind;

// Per layer lane: "video" for a lane with a picture or video layer, "text" when every layer on it is a text, else
// "sticker" (a lane without layers too). One walk over the layers, however many lanes there are.
std::vector<std::string_view> layer_kinds(const Session& session, std::size_t lanes, const std::vector<bool>& media) {
    // What a lane has shown so far. OTHER is final: one layer that is not a text settles the lane,
    // and later layers on it are skipped. TEXT can still turn into OTHER, so a lane with two texts
    // and a shape ends as "sticker", whatever their order.
    enum : std::uint8_t { EMPTY, TEXT, OTHER };
    std::vector<std::uint8_t> seen(lanes, EMPTY);
    for (const auto& o : session.doc.overlays) {
        // The range test comes first, as it guards the read of seen for a layer on a lane the
        // layout does not have.
        if (o.lane >= lanes || seen[o.lane] == OTHER) {
            continue;
        }
        const auto kind = kavro_core::model::graphic_kind(o.visual);
        seen[o.lane] = kind && (*kind == "text" || *kind == "glyphworks") ? TEXT : OTHER;
    }
    std::vector<std::string_view> out(lanes, "sticker");
    for (std::size_t n = 0; n < lanes; ++n) {
        // Media wins over what the layers said. The size test allows a media list shorter than the
        // number of lanes; the lanes past its end count as having none.
        if (n < media.size() && media[n]) {
            out[n] = "video";
        } else if (seen[n] == TEXT) {
            out[n] = "text";
        }
    }
    return out;
}

// "Captions", or with caption languages "Captions · {name}" of the track the timeline shows.
std::string captions_row_name(const Session& session, std::size_t track) {
    // With one chip or none there is nothing to tell apart, so the plain name is used. It is also
    // the fallback when no chip belongs to the shown track, which means the name is never empty;
    // row_name relies on that.
    const auto chips = captions::languages::chips(session);
    if (chips.size() > 1) {
        for (const auto& chip : chips) {
            if (chip.index == track) {
                return fmt::format("Captions · {}", chip.name);
            }
        }
    }
    return "Captions";
}

// Rows of numbered lanes leave their name empty: it is made only for the heads drawn.
std::vector<HeadRow> head_rows(const Parts& parts, const geometry::LaneLayout& layout) {
    // Collects the rows by kind: effects, layers, captions, lyric lines, main, voice, music. The
    // place in this list becomes part of the button ids in heads(), and the row's TrackId is what
    // the requests carry. The rows are not sorted by position, which is why head_drag sorts the
    // ones it compares.
    std::vector<HeadRow> rows;
    // The 4 stands for the rows that occur at most once: captions, lines, main and voice.
    rows.reserve(layout.effects.size() + layout.overlays.size() + layout.music.size() + 4);
    for (std::size_t n = 0; n < layout.effects.size(); ++n) {
        // An effects lane without a height of its own still gets a head 24 points high.
        const double h = layout.effects[n].height > 0 ? layout.effects[n].height : 24;
        rows.push_back({layout.effects[n].top, h, "effect", {}, {TrackKind::Effects, n}});
    }
    const auto kinds = layer_kinds(parts.session, layout.overlays.size(), layout.media);
    for (std::size_t n = 0; n < layout.overlays.size(); ++n) {
        rows.push_back({layout.overlays[n].top, layout.overlays[n].height, kinds[n], {}, {TrackKind::Overlay, n}});
    }
    // A height of zero means that the track is not shown, so it gets no head. The same test guards
    // the three single rows below.
    if (layout.captions.height > 0) {
        rows.push_back({layout.captions.top,
                        layout.captions.height,
                        "text",
                        captions_row_name(parts.session, parts.captions.track),
                        {TrackKind::Captions, 0}});
    }
    if (layout.lines.height > 0) {
        // Shares its TrackId with the captions row, so the lock, hide and options of this head act
        // on the captions track.
        rows.push_back({layout.lines.top, layout.lines.height, "text", "Lines", {TrackKind::Captions, 0}});
    }
    if (layout.main.height > 0) {
        rows.push_back({layout.main.top, layout.main.height, "video", "Pictures", {TrackKind::Main, 0}});
    }
    if (layout.voice.height > 0) {
        rows.push_back({layout.voice.top, layout.voice.height, "audio", "Voiceover", {TrackKind::Voice, 0}});
    }
    for (std::size_t n = 0; n < layout.music.size(); ++n) {
        rows.push_back({layout.music[n].top, layout.music[n].height, "audio", {}, {TrackKind::Music, n}});
    }
    return rows;
}

// Lanes count from 0 and names from 1, so music lane 0 reads "Music 1". The default case can speak
// for music alone because head_rows gives captions, lines, main and voice rows a name.
std::string row_name(const HeadRow& row) {
    if (!row.name.empty()) {
        return row.name;
    }
    switch (row.id.kind) {
        case TrackKind::Effects:
            return fmt::format("Effects {}", row.id.lane + 1);
        case TrackKind::Overlay:
            return fmt::format("Overlay {}", row.id.lane + 1);
        default:
            return fmt::format("Music {}", row.id.lane + 1);
    }
}

// A kind not listed here gets the video icon, so a new kind string needs its own line.
std::string_view kind_icon(std::string_view kind) {
    if (kind == "sticker") return "kv-sticker-track";
    if (kind == "effect") return "kv-effect-track";
    if (kind == "text") return "kv-text-track";
    if (kind == "audio") return "kv-audio-track";
    return "kv-video-track";
}

bool same_row(const TrackId& a, const TrackId& b) { return a == b; }

}  // namespace

// Draws the visible heads and gathers input without changing the session. A click is stored in
// head_request_ and carried out later by head_action, so the rows stay as they are while this loop
// walks them. head_drag then gets the same rows, so that what is dragged matches what was drawn.
void Frame::heads() {
    const std::vector<HeadRow> rows = head_rows(p_, layout_);
    const ui::Rect band = tracks();
    // Keeps heads that are partly scrolled out from painting over the ruler or the lanes. It is
    // paired with the pop_clip at the end, so the function must not return in between.
    ui::push_clip(ui_, {r_.min_x, band.min_y, lanes_.min_x, band.max_y});
    const float x0 = r_.min_x;
    const auto& editing = session_.editing;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeadRow& row = rows[i];
        const auto top = static_cast<float>(origin_.second + row.top);
        const auto bottom = top + static_cast<float>(row.height);
        // Heads out of view are skipped, but i still counts them, so a button keeps its id while
        // the rows scroll.
        if (bottom < band.min_y || top > band.max_y) {
            continue;
        }
        const float c = (top + bottom) / 2;
        ui::fill_rect(ui_, {x0, top, x0 + 123, bottom}, colors_.raised, 4);
        icons::paint(ui_, {x0 + 2, c - 11, x0 + 24, c + 11}, kind_icon(row.kind), colors_.ruler_text, 14);
        // "Track Music 1": the clips of a row are named by what they are ("Music …", "Layer …"), its head by its row.
        widgets::readable(ui_, {x0, top, x0 + 123, bottom}, "Track " + row_name(row));
        const std::string name = edit::track_name(row.id);
        const bool audio = row.kind == "audio";
        // Decides which buttons a row gets: audio rows have nothing to hide, and text, effect and
        // sticker rows have nothing to mute. Video rows, the main track among them, get both.
        const bool sounds = audio || row.kind == "video";
        struct Button {
            int slot;
            HeadRequest::Kind kind;
            bool on;
            std::string_view icon_on, icon_off;
            std::string tip;
        };
        std::vector<Button> buttons;
        const bool locked = editing.locked.contains(row.id);
        // The text is chosen while running, so fmt cannot check it at compile time and needs
        // fmt::runtime. Both variants must keep a placeholder that fits the one argument, or
        // formatting throws.
        buttons.push_back({1, HeadRequest::Kind::Lock, locked, "lock", "lock-open",
                           fmt::format(fmt::runtime(locked ? "Unlock the {} track" : "Lock the {} track"), name)});
        if (!audio) {
            const bool hidden = editing.hidden.contains(row.id);
            buttons.push_back(
                {2, HeadRequest::Kind::Hide, hidden, "eye-off", "eye",
                 fmt::format(fmt::runtime(hidden ? "Show {} in the preview" : "Hide {} in the preview"), name)});
        }
        if (sounds) {
            const bool muted = editing.muted.contains(row.id);
            buttons.push_back(
                {3, HeadRequest::Kind::Mute, muted, "volume-x", "volume-2",
                 fmt::format(fmt::runtime(muted ? "Unmute {} in the preview" : "Mute {} in the preview"), name)});
        }
        // An open popup lights its button. The icon is the same in both states, so the colour
        // alone shows it.
        const bool options_open = p_.view.heads.options && same_row(p_.view.heads.options->row, row.id);
        buttons.push_back({4, HeadRequest::Kind::Options, options_open, "ellipsis", "ellipsis",
                           row.id.kind == TrackKind::Main ? "Main track options" : "Track options"});
        for (const Button& b : buttons) {
            // A button's place follows from its slot and not from its index in the list, so an
            // audio row leaves slot 2 empty and its mute button stays in line with the others.
            // Slot 1 spans x0 + 26 to x0 + 48, just right of the kind icon, and slot 4 ends at x0
            // + 120, inside the head's 123 points.
            const float cx = x0 + 13 + 24 * static_cast<float>(b.slot);
            const ui::Rect rect{cx - 11, c - 11, cx + 11, c + 11};
            const ui::Response hit =
                widgets::hit(ui_, rect, ui_.id_of("ed-head", i, b.slot), b.tip, widgets::Sense::Click);
            if (hit.hovered) {
                ui::fill_rect(ui_, rect, colors_.raised_hover, 4);
                ui::tooltip(ui_, b.tip);
                ui::pointing_hand();
            }
            icons::paint(ui_, {rect.min_x + 4.5f, rect.min_y + 4.5f, rect.max_x - 4.5f, rect.max_y - 4.5f},
                         b.on ? b.icon_on : b.icon_off, b.on ? colors_.accent_ink : colors_.ink_soft, 13);
            if (hit.clicked) {
                // The row fills both ends of the request, as only a Move reads the second one. The
                // position, 4 points right of the button, is where an options popup opens; the
                // other kinds ignore it.
                head_request_ = HeadRequest{b.kind, row.id, row.id, {rect.max_x + 4, rect.min_y}};
            }
        }
        if (row.id.kind == TrackKind::Main) {
            // Starts 2 points right of the head's own background and is 40 points high, centred on
            // the row.
            cover_button(row.id, {x0 + 125, c - 20, x0 + 155, c + 20});
        }
    }
    // Called after the loop so that the outlines lie on top of the heads, and before pop_clip so
    // that they stay inside the head column.
    head_drag(rows);
    ui::pop_clip(ui_);
}

// The main track's cover button, beside its head: opens the cover window.
void Frame::cover_button(const TrackId& row, const ui::Rect& r) {
    // The hit test comes before the painting because the fill depends on whether the pointer is
    // over the button.
    const ui::Response hit = widgets::hit(ui_, r, ui_.id_of("ed-head-cover"), "Cover", widgets::Sense::Click);
    ui::fill_rect(ui_, r, hit.hovered ? colors_.raised_hover : colors_.raised, 4);
    ui::stroke_rect(ui_, r, colors_.border, 4, 1);
    icons::paint(ui_, {r.center_x() - 5.5f, r.min_y + 8.5f, r.center_x() + 5.5f, r.min_y + 19.5f}, "kv-cover-pen",
                 colors_.ink_soft, 11);
    widgets::text(ui_, widgets::CENTER, "Cover", fonts::sf(400, 9.5f), colors_.ink_soft, r.center_x(), r.min_y + 28, 0);
    if (hit.hovered) {
        ui::pointing_hand();
    }
    if (hit.clicked) {
        // Leaves the opening of the window to head_action, like the buttons of the heads.
        head_request_ = HeadRequest{HeadRequest::Kind::Cover, row, row, {r.max_x, r.min_y}};
    }
}

}  // namespace kavro_editor::editor::timeline
