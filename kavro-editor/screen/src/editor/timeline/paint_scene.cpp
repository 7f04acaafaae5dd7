// The scene painter: rows, layer and main-track clips, captions, script lines, voiceover, music lanes, drop
// marks, transition badges and the insertion caret, in that order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "editor/timeline/draw.h"

namespace kavro_editor::editor::timeline::paint {

namespace {

using geometry::LaneBox;

// Lane 2 of the layers becomes "o2". rows_of and picked_rows must build their keys the same way,
// since paint_scene matches them as plain text to find the highlighted rows.
std::string fmt_key(char kind, std::uint64_t lane) { return std::string(1, kind) + std::to_string(lane); }

struct Row {
    std::string key;
    LaneBox box;
};

double default_layer_height(const PaintArgs& args, std::size_t lane) {
    return geometry::layer_row_height(args.lanes.media, args.lanes.sizes, lane);
}

// A lane beyond the layout gets a box at the top of the layers with its default height, so a clip
// or drop mark on it still has somewhere to go.
LaneBox layer_box(const geometry::LaneLayout& layout, const PaintArgs& args, std::uint64_t lane) {
    if (lane < layout.overlays.size()) {
        return layout.overlays[lane];
    }
    return {layout.layers_top, default_layer_height(args, static_cast<std::size_t>(lane))};
}

// Music differs from layers here: a lane beyond the layout gets height 0, so paint_music stops
// early and no lane background is drawn for it.
LaneBox music_box(const geometry::LaneLayout& layout, std::uint64_t lane) {
    if (lane < layout.music.size()) {
        return layout.music[lane];
    }
    const double top = layout.music.empty() ? layout.bottom : layout.music.front().top;
    return {top, 0};
}

// Lists the lane backgrounds with their keys. Lane counts come from the scene, capped at
// MAX_ROW_LANES, and boxes from the layout, so each lookup has to allow for a lane the layout
// doesn't hold.
std::vector<Row> rows_of(const scene::Scene& s, const geometry::LaneLayout& layout, const PaintArgs& args) {
    std::vector<Row> rows;
    for (std::uint64_t e = 0; e < s.effect_lanes && e < geometry::MAX_ROW_LANES; ++e) {
        rows.push_back({fmt_key('e', e), e < layout.effects.size() ? layout.effects[e] : LaneBox{layout.top, 24}});
    }
    for (std::uint64_t o = 0; o < s.overlay_lanes && o < geometry::MAX_ROW_LANES; ++o) {
        rows.push_back({fmt_key('o', o), layer_box(layout, args, o)});
    }
    // Only an explicit hide drops the row here. An unset one stays in the list, and paint_scene
    // passes over it if its height is zero.
    if (layout.hide_captions != geometry::ROW_HIDE && !s.no_captions) {
        rows.push_back({"captions", layout.captions});
    }
    if (layout.hide_lines != geometry::ROW_HIDE) {
        rows.push_back({"lines", layout.lines});
    }
    rows.push_back({"cuts", layout.main});
    rows.push_back({"voice", layout.voice});
    for (std::uint64_t m = 0; m < s.music_lanes && m < geometry::MAX_ROW_LANES; ++m) {
        rows.push_back({fmt_key('m', m), music_box(layout, m)});
    }
    return rows;
}

// A set, so several picked clips on one lane give one key. Effect lanes and the script lines add
// no key and are never highlighted.
std::set<std::string> picked_rows(const scene::Scene& s) {
    std::set<std::string> keys;
    for (const auto& o : s.overlays) {
        if (o.clip.picked) {
            keys.insert(fmt_key('o', o.lane));
        }
    }
    for (const auto& m : s.music) {
        if (m.picked) {
            keys.insert(fmt_key('m', m.lane));
        }
    }
    if (std::any_of(s.clips.begin(), s.clips.end(), [](const auto& c) { return c.picked; })) {
        keys.insert("cuts");
    }
    if (std::any_of(s.captions.begin(), s.captions.end(), [](const auto& c) { return c.picked; })) {
        keys.insert("captions");
    }
    if (s.voice_picked) {
        keys.insert("voice");
    }
    return keys;
}

// Stands in for the main track while an own project has no pictures. Box, icon and text are placed
// from the timeline's start at pixel 16, and the box ends 4 pixels before the right edge of the
// view.
void paint_empty_own(const draw::Pen& pen, const scene::Scene& s, const LaneBox& cuts, double right, const Colors& c,
                     bool empty) {
    const double bx = 16;
    const double by = cuts.top + 2;
    const double bh = cuts.height - 4;
    draw::fill(pen, bx, by, right - 20, bh, c.raised.times(0.28f), 6);
    const double mid = by + bh / 2;
    draw::outline(pen, 30.65, mid - 5.85, 14.7, 11.7, c.ink_muted, 2, 1.3);
    draw::segment(pen, 33.5, mid - 6.5, 33.5, mid + 6.5, c.ink_muted, 1);
    draw::segment(pen, 42.5, mid - 6.5, 42.5, mid + 6.5, c.ink_muted, 1);
    for (const double dy : {-4.0, 0.0, 4.0}) {
        draw::disc(pen, 31.75, mid + dy, 0.7, c.ink_muted);
        draw::disc(pen, 44.25, mid + dy, 0.7, c.ink_muted);
    }
    // A track that holds only gaps gets the box and icon but not the invitation, as it isn't
    // empty.
    if (empty) {
        draw::text(pen, "Drag media here and start to create", fonts::sf(510, 12), 60, mid + 4, c.ink_muted);
    }
    // paint_cuts leaves out the gaps while this hint shows, so a picked or marked gap gets its
    // outline here or nowhere.
    for (const auto& clip : s.clips) {
        if (clip.picked || clip.marked) {
            draw::outline(pen, clip.x, by, clip.width, bh, c.ink, 6, 1.5);
        }
    }
}

void paint_captions(const draw::Pen& pen, const scene::Scene& s, const LaneBox& row, const Colors& c) {
    const double y = row.top + 2;
    const double h = row.height - 4;
    const double mid = y + h / 2;
    for (const auto& cap : s.captions) {
        const double w = cap.width;
        draw::fill(pen, cap.x, y, w, h, c.caption_block, 4);
        if (cap.picked) {
            draw::outline(pen, cap.x + 1, row.top + 3, w - 2, row.height - 6, c.ink, 3, 1.5);
        } else {
            draw::outline(pen, cap.x + 1, row.top + 3, w - 2, row.height - 6, c.caption_edge, 3, 2);
        }
        // Below 20 pixels the block and its outline stand alone; the "A" and its three small bars
        // need that much.
        if (w >= 20) {
            draw::clip(pen, cap.x, y, w, h);
            draw::text(pen, "A", fonts::sf(590, 10), cap.x + 6, mid + 0.5, c.on_caption);
            for (const double dy : {-3.0, -0.5, 2.0}) {
                draw::fill(pen, cap.x + 13, mid + dy, 4, 1, c.on_caption);
            }
            if (cap.text) {
                const auto font = fonts::sf(510, 10.5f);
                // The text starts 22 pixels in, after the icon, and stops 6 before the end of the
                // block.
                draw::text(pen, fit_text(font, *cap.text, w - 28), font, cap.x + 22, mid + 0.5, c.on_caption);
            }
            draw::unclip(pen);
        }
    }
}

void paint_lines(const draw::Pen& pen, const scene::Scene& s, const LaneBox& row, const Colors& c) {
    const double y = row.top + 2;
    const double h = row.height - 4;
    const double mid = y + h / 2;
    for (const auto& line : s.lines) {
        const double w = line.width;
        draw::fill(pen, line.x, y, w, h, line.picked ? c.line_block_picked : c.line_block, 4);
        if (line.picked) {
            draw::outline(pen, line.x + 0.5, y + 0.5, w - 1, h - 1, c.line_accent, 4, 1);
        }
        if (w >= 16) {
            draw::clip(pen, line.x, y, w, h);
            const auto number_font = fonts::sf(590, 10.5f);
            const std::string number = std::to_string(line.line + 1);
            draw::text(pen, number, number_font, line.x + 6, mid + 0.5, c.line_accent);
            if (line.label) {
                const auto font = fonts::sf(510, 10.5f);
                // The label starts after the measured number, so it moves right for longer
                // numbers. A number 12 wide in a block of 100 puts it 24 pixels in and leaves 100
                // - 24 - 4 = 72 for it.
                const double tx = line.x + 6 + text_width(number, number_font) + 6;
                draw::text(pen, fit_text(font, *line.label, line.x + w - tx - 4), font, tx, mid + 0.5, c.line_text);
            }
            draw::unclip(pen);
        }
    }
}

// Draws in pixels whose second zero is at 16. The body covers the span, but the clip rectangle and
// the picked outline cover the whole duration.
void paint_voice(const draw::Pen& pen, const scene::Scene& s, const LaneBox& row, const PaintArgs& args) {
    const Colors& c = args.colors;
    if (!s.span || row.height <= 0) {
        return;
    }
    const double x = s.span->x;
    const double w = s.span->width;
    const double top = row.top + 1;
    const double bottom = row.top + row.height - 1;
    // 30 seconds at zoom 50 give 1500 pixels; the minimum of 1 keeps the clip rectangle from
    // closing when the duration is zero.
    const double full = std::max(args.duration * args.zoom, 1.0);
    draw::clip(pen, 16, top, full, row.height - 2);
    draw::fill(pen, x, top, w, bottom - top, c.voice_clip);
    if (args.voice_peaks && args.voice_gain > 0) {
        // The wave stands 13 pixels above the row's foot to leave a strip for the words and their
        // ticks.
        const double baseline = bottom - 13;
        const double hmax = std::max(baseline - (top + 4), 4.0);
        const double scale = wave_scale(args.wave_size);
        for (double px = std::floor(x); px < x + w; px += 2) {
            // Peaks are read by time on the timeline, not from the start of the span, so the
            // span's x is not subtracted: pixel 116 at zoom 50 reads at 2 s.
            const double t0 = (px - 16) / args.zoom;
            const double t1 = (px + 2 - 16) / args.zoom;
            draw::level_bar(pen, px, baseline, hmax, args.voice_gain * peak(*args.voice_peaks, t0, t1) * scale,
                            c.voice_wave, c);
        }
    }
    const auto word_font = fonts::sf(510, 9.5f);
    for (const auto& word : s.words) {
        const double wx = nearest(word.x);
        // The first word of a script line gets a wider, taller tick in the accent colour, so line
        // starts stand out from the other words.
        if (word.line_start) {
            draw::fill(pen, wx, bottom - 14, 2, 12, c.line_accent);
        } else {
            draw::fill(pen, wx, bottom - 11, 1, 9, c.voice_wave.times(0.7f));
        }
        if (word.text) {
            draw::text(pen, fit_text(word_font, *word.text, word.width - 3), word_font, wx + 4, bottom - 6.5,
                       c.ink_muted);
        }
    }
    if (s.fade_boxes) {
        const auto& fi = s.fade_boxes->fade_in;
        const auto& fo = s.fade_boxes->fade_out;
        const Color shadow{0, 0, 0, 107};
        // Fades under half a pixel are skipped. Otherwise the shadow darkens the corner above the
        // ramp, and the ramp rises to the top for the fade in and falls back to the bottom for the
        // fade out.
        if (fi.x1 - fi.x0 >= 0.5) {
            draw::convex(pen, {{fi.x0, top}, {fi.x1, top}, {fi.x0, bottom}}, shadow);
            draw::segment(pen, fi.x0, bottom, fi.x1, top, c.voice_wave, 1.25);
        }
        if (fo.x1 - fo.x0 >= 0.5) {
            draw::convex(pen, {{fo.x1, top}, {fo.x0, top}, {fo.x1, bottom}}, shadow);
            draw::segment(pen, fo.x1, bottom, fo.x0, top, c.voice_wave, 1.25);
        }
    }
    draw::unclip(pen);
    // Comes after the unclip so that the clip rectangle doesn't cut the outline.
    if (s.voice_picked) {
        draw::outline(pen, 17, row.top + 2, full - 2, row.height - 4, c.ink, 4, 2);
    }
}

// The joins must come in order of x, as the spacing test compares each one with the last badge
// drawn to its left.
void paint_joins(const draw::Pen& pen, const scene::Scene& s, const LaneBox& cuts, const Colors& c) {
    // Centres a badge 16 high in the clip's box, which is one pixel inside the row at top and
    // bottom. A row at 100 with height 60 puts it at 101 + 21 = 122.
    const double badge_top = cuts.top + 1 + (cuts.height - 2 - 16) / 2;
    const double cy = badge_top + 8;
    // Minus infinity makes the first distance infinite, so the first badge is never skipped.
    double last_badge = -std::numeric_limits<double>::infinity();
    for (const auto& join : s.joins) {
        const double x = join.x;
        // Zoomed far out, badges closer than half a badge would only cover each other.
        if (join.has_transition && !join.picked && x - last_badge < 8) {
            continue;
        }
        if (join.hovered && !join.has_transition) {
            draw::fill(pen, nearest(x) - 1.5, cuts.top, 3, cuts.height, c.good);
        }
        if (!join.has_transition) {
            continue;
        }
        // A picked badge widens to the transition's own width but never shrinks below 16; the
        // others stay at 16.
        const double wb = join.picked && join.transition ? std::max(join.transition->width, 16.0) : 16.0;
        if (join.picked) {
            draw::fill(pen, x - wb / 2, badge_top, wb, 16, Color{18, 18, 20, 230}, 4);
            draw::outline(pen, x - wb / 2 + 0.75, badge_top + 0.75, wb - 1.5, 14.5, c.ink, 4, 1.5);
        } else {
            draw::fill(pen, x - wb / 2, badge_top, wb, 16, Color{16, 16, 17, 199}, 4);
        }
        draw::path(pen, {{x - 3.5, cy - 3.5}, {x + 3.5, cy + 3.5}, {x + 3.5, cy - 3.5}, {x - 3.5, cy + 3.5}},
                   Color::hex(0xE8E8EA), 1.3, true);
        // Set only after drawing, so skipped badges don't push the next one away. With joins at 0,
        // 5 and 10, the one at 5 is skipped and the one at 10 is drawn.
        last_badge = x;
    }
}

// The lines that tie linked layers and music to the main track.
void paint_link_lines(const draw::Pen& pen, const scene::Scene& s, const geometry::LaneLayout& layout,
                      const PaintArgs& args) {
    const Colors& c = args.colors;
    const LaneBox& cuts = layout.main;
    for (const auto& o : s.overlays) {
        if (!o.clip.linked) {
            continue;
        }
        const LaneBox lane = layer_box(layout, args, o.lane);
        // The line fills the space between the foot of the layer's lane and the main track.
        // Without such space its height would not be positive, so it is left out; the music loop
        // does the same downwards.
        if (lane.top + lane.height < cuts.top) {
            draw::fill(pen, nearest(o.clip.x), lane.top + lane.height, 1, cuts.top - lane.top - lane.height,
                       c.link_line);
        }
    }
    for (const auto& m : s.music) {
        const LaneBox lane = music_box(layout, m.lane);
        if (m.linked && lane.top > cuts.top + cuts.height) {
            draw::fill(pen, nearest(m.x), cuts.top + cuts.height, 1, lane.top - cuts.top - cuts.height, c.link_line);
        }
    }
}

// Where dragged media would land: the line of a new layer lane, or the box on a lane.
void paint_drop(const draw::Pen& pen, const scene::Scene& s, const geometry::LaneLayout& layout,
                const PaintArgs& args) {
    const Colors& c = args.colors;
    if (s.drop->new_lane) {
        const double border = s.drop->lane < layout.overlays.size()
                                  ? layout.overlays[s.drop->lane].top + layout.overlays[s.drop->lane].height
                                  : layout.layers_top;
        draw::fill(pen, s.drop->x, border - 1.5, s.drop->width, 3, c.accent);
    } else {
        const LaneBox lane = layer_box(layout, args, s.drop->lane);
        draw::fill(pen, s.drop->x, lane.top + 1, s.drop->width, lane.height - 2, c.accent.times(0.25f), 4);
        draw::dashed(pen, s.drop->x + 0.75, lane.top + 1.75, s.drop->x + s.drop->width - 0.75,
                     lane.top + lane.height - 1.75, c.accent, 1.5, 4, 3);
    }
}

// The caption, line and voice rows, where they show.
void paint_text_rows(const draw::Pen& pen, const scene::Scene& s, const geometry::LaneLayout& layout,
                     const PaintArgs& args) {
    const Colors& c = args.colors;
    // An explicit show brings captions up even in an own project; unset shows them only outside
    // one. The script lines and the voice below never show in an own project.
    if (!s.no_captions && layout.captions.height > 0 &&
        (layout.hide_captions == geometry::ROW_SHOW ||
         (layout.hide_captions == geometry::ROW_UNSET && !s.own_project))) {
        paint_captions(pen, s, layout.captions, c);
    }
    if (!s.own_project && layout.hide_lines != geometry::ROW_HIDE && !s.lines.empty() && layout.lines.height > 0) {
        paint_lines(pen, s, layout.lines, c);
    }
    if (!s.own_project && s.voiceover) {
        paint_voice(pen, s, layout.voice, args);
    }
}

// The main track's clips; with `hint` (an own project whose track is empty or all gaps) no gap. The gap after an
// own video's last picture (room for what reaches past it) is drawn as the gap it is: the export holds it.
void paint_cuts(const ui::Ui& ui, const scene::Scene& s, const PaintArgs& args, const LaneBox& cuts, bool hint) {
    // Minus infinity lets the first clip through, however narrow it is.
    double covered = -std::numeric_limits<double>::infinity();  // right edge of the last clip painted
    for (std::size_t i = 0; i < s.clips.size(); ++i) {
        const auto& clip = s.clips[i];
        if (clip.gap && hint) {
            continue;
        }
        // Zoomed far out, many clips share a pixel: the first one painted there stands for the others.
        if (clip.width < 1 && !clip.picked && clip.x + clip.width <= std::floor(covered) + 1) {
            continue;
        }
        covered = std::max(covered, clip.x + std::max(clip.width, 1.0));
        // Strips are matched to clips by index, so the list must run parallel to s.clips, gaps
        // included. A short list or an empty entry means no strip, and the clip repeats its thumb.
        const Strip* strip = args.cut_strips != nullptr && i < args.cut_strips->size() && (*args.cut_strips)[i]
                                 ? &*(*args.cut_strips)[i]
                                 : nullptr;
        paint_clip(ui, clip, args, strip, cuts.top + 1, cuts.height - 2);
    }
}

}  // namespace

// Works on a copy of the lane input. What the scene knows (lane counts, project kind, hidden rows)
// replaces the caller's values, while a caption size the caller set wins over the track size.
geometry::LaneLayout scene_layout(const scene::Scene& s, geometry::TrackSize track, const geometry::LaneInput& lanes) {
    geometry::LaneInput in = lanes;
    in.overlay_lanes = s.overlay_lanes;
    in.music_lanes = s.music_lanes;
    in.effect_lanes = s.effect_lanes;
    in.own_project = s.own_project;
    // Without a choice in the scene both rows become unset, which is not the same as shown:
    // paint_text_rows then decides the captions by the kind of project.
    if (s.row_hiding) {
        in.hide_captions = s.row_hiding->captions ? geometry::ROW_HIDE : geometry::ROW_SHOW;
        in.hide_lines = s.row_hiding->lines ? geometry::ROW_HIDE : geometry::ROW_SHOW;
    } else {
        in.hide_captions = geometry::ROW_UNSET;
        in.hide_lines = geometry::ROW_UNSET;
    }
    in.caption_size = in.caption_size.value_or(track);
    return geometry::lane_layout(in);
}

// Opens a space in a finished layout by moving down whatever starts at or below `at`. No room, or
// a height that is zero, negative or NaN, changes nothing.
void make_room(geometry::LaneLayout& layout, const std::optional<std::pair<double, double>>& room) {
    if (!room || !(room->second > 0)) return;
    const auto [at, height] = *room;
    const auto move = [&](geometry::LaneBox& box) {
        // Half a pixel of tolerance catches rows that rounding put just above the mark. With `at`
        // 120 and height 40, a row at 119.6 moves to 159.6 and a row at 80 stays, even if it
        // reaches past 120.
        if (box.top >= at - 0.5) box.top += height;
    };
    for (auto* rows : {&layout.effects, &layout.overlays, &layout.music}) {
        for (auto& box : *rows) move(box);
    }
    for (auto* box : {&layout.captions, &layout.lines, &layout.main, &layout.voice}) move(*box);
    if (layout.layers_top >= at - 0.5) layout.layers_top += height;
    // Follows from layers_top, so it must be set after that has moved.
    layout.divider_y = layout.layers_top - 1;
    if (layout.bottom >= at - 0.5) layout.bottom += height;
    layout.height += height;
}

// Paints from back to front in one pass, each step over the one before. The layout is settled
// first, since the rows and every painter after them take their positions from it.
void paint_scene(const ui::Ui& ui, const scene::Scene& s, const PaintArgs& args) {
    const draw::Pen pen{ui, args.origin};
    const Colors& c = args.colors;
    const double left = args.left;
    const double right = args.left + args.width;
    geometry::LaneLayout layout = scene_layout(s, args.track_size, args.lanes);
    // Must come before rows_of, which copies the boxes; otherwise the lane backgrounds would stay
    // behind while the clips move.
    make_room(layout, args.room);
    const std::vector<Row> rows = rows_of(s, layout, args);
    const std::set<std::string> picked = picked_rows(s);

    for (const Row& row : rows) {
        if (row.box.height > 0) {
            draw::fill(pen, left, row.box.top, right - left, row.box.height,
                       picked.contains(row.key) ? c.lane_picked : c.lane);
        }
    }

    // A reference into the layout, which must not change from here on.
    const LaneBox& cuts = layout.main;
    // Judged on the whole track: the cuts in view may be a gap alone, or none past the end.
    const bool empty_own = s.own_project && s.no_cuts;
    const bool hint = s.own_project && s.no_pictures;
    if (hint && cuts.height > 0) {
        paint_empty_own(pen, s, cuts, right, c, empty_own);
    }

    // Drawn before any clip, so clips cover the link lines that pass behind them.
    if (cuts.height > 0) {
        paint_link_lines(pen, s, layout, args);
    }

    for (const auto& o : s.overlays) {
        const LaneBox lane = layer_box(layout, args, o.lane);
        const Strip* strip = nullptr;
        if (args.layer_strips != nullptr) {
            // Layer strips are found by the layer's id, not by position as on the main track, and
            // a layer without one repeats its thumb.
            const auto at = args.layer_strips->find(o.id);
            strip = at == args.layer_strips->end() ? nullptr : &at->second;
        }
        paint_clip(ui, o.clip, args, strip, lane.top + 1, lane.height - 2);
    }

    // Over the layer clips, so the landing place shows on a full lane, but under the text rows and
    // the main track.
    if (s.drop) {
        paint_drop(pen, s, layout, args);
    }

    paint_text_rows(pen, s, layout, args);

    paint_cuts(ui, s, args, cuts, hint);

    for (const auto& m : s.music) {
        const LaneBox lane = music_box(layout, m.lane);
        paint_music(ui, m, args, lane.top, lane.height);
    }

    // A dashed frame on the first music lane, as wide as the voice span. It comes after the music
    // clips, which would otherwise hide it.
    if (s.span && !s.own_project && !s.music.empty()) {
        const LaneBox m0 = music_box(layout, 0);
        draw::dashed(pen, s.span->x + 0.5, m0.top + 1.5, s.span->x + s.span->width - 0.5, m0.top + m0.height - 1.5,
                     c.link_line.times(0.6f), 1, 4, 3);
    }

    // Badges and the caret come after the clips because they sit across the edge between two of
    // them.
    if (cuts.height > 0) {
        paint_joins(pen, s, cuts, c);
        if (s.insert_x) {
            // Two pixels wide and moved left by one, so the caret is centred on the insertion
            // point.
            draw::fill(pen, nearest(*s.insert_x) - 1, cuts.top, 2, cuts.height, c.ink);
        }
    }

    // Last, so the bands shade everything drawn in them, across the full width of the view.
    for (const auto& [top, height] : args.bands) {
        draw::fill(pen, left, top, right - left, height, c.shade.times(0.6f));
    }
}

}  // namespace kavro_editor::editor::timeline::paint
