// The clip painter (main-track and layer clips): the body, the filmstrip or waveform, the media band, and the
// marks of a clip that is off or picked. The music lane painter is in paint_music.cpp.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/timeline/draw.h"

namespace kavro_editor::editor::timeline::paint {

namespace {

// Picks the body colour and the content inside it. Only Media gets the filmstrip, the waveform,
// the media band and the speed curve in paint_clip.
enum class Kind : std::uint8_t { Text, Graphic, Media };

// The default case takes each graphic value not named here, so a value added to the enum is
// painted as media until it gets a case of its own.
Kind kind_of(const scene::ClipDraw& clip) {
    switch (clip.graphic) {
        case scene::Graphic::TextLike:
            return Kind::Text;
        case scene::Graphic::ShapeLike:
            return Kind::Graphic;
        default:
            return Kind::Media;
    }
}

// The order of the tests is the precedence: kind beats layer, and layer beats weak. A weak layer
// clip therefore keeps the layer colour and shows its weakness only through the band icon and the
// line at its foot.
Color body_colour(const scene::ClipDraw& clip, Kind kind, const Colors& c) {
    if (kind == Kind::Text) {
        return c.text_clip;
    }
    if (kind == Kind::Graphic) {
        return c.graphic_clip;
    }
    if (clip.layer) {
        return c.layer_clip;
    }
    if (clip.weak != scene::Weak::None) {
        return c.media_warm;
    }
    return c.media_clip;
}

void paint_gap(const draw::Pen& pen, const scene::ClipDraw& clip, const Colors& c, double y, double h) {
    // A gap shows when picked or marked; the room after an own video's last picture always, since the export ends
    // in it.
    if (!clip.picked && !clip.marked && !clip.room) {
        return;
    }
    const double x = clip.x;
    const double w = clip.width;
    draw::fill(pen, x, y + 1, w, h - 2, c.ink.times(clip.picked ? 0.1f : 0.04f), 3);
    // The half-pixel offsets put the one-pixel dashes inside the box, and the max keeps the right
    // edge from falling left of the left edge on a gap narrower than a pixel.
    draw::dashed(pen, x + 0.5, y + 1.5, x + 0.5 + std::max(w - 1, 0.0), y + h - 1.5, c.ink.times(0.8f), 1, 4, 3);
    if (clip.length && w > 40) {
        draw::text(pen, "Gap " + *clip.length, fonts::sf(510, 10), x + 8, y + h / 2 + 3, c.ink);
    }
}

// Fills the picture area from left to right with tiles. With a strip each tile asks for the frame
// at its own time; without one the clip's thumb repeats. The caller sets the clip rectangle, since
// the last tile may reach past the clip's end.
void paint_filmstrip(const draw::Pen& pen, const scene::ClipDraw& clip, const PaintArgs& args, const Strip* strip,
                     double ay, double ah) {
    if (!clip.thumb || ah <= 0 || args.sources == nullptr) {
        return;
    }
    const double x = clip.x;
    const auto thumb = args.sources->thumb(*clip.thumb);
    // Until the thumb is in memory the average colour stands in for it, or the bare body if that
    // is missing too. A later repaint tries again.
    if (!thumb) {
        if (const auto colour = args.sources->colour(*clip.thumb)) {
            draw::fill(pen, x, ay, clip.width, ah, *colour);
        }
        return;
    }
    // The tile keeps the picture's proportions: 320 by 180 in an area 36 high gives 64 wide. The
    // minimum of 8 also guarantees that the loop below moves forward.
    const double tile = std::max(ah * thumb->width / std::max(thumb->height, 1.0f), 8.0);
    const double end = std::min(x + clip.width, args.left + args.width);
    const double zoom = std::max(args.zoom, 0.000001);
    // Skips whole tiles left of the view but stays on the clip's own grid, so pictures don't slide
    // while scrolling. With x 100, left 500 and tile 64, k is 6 and the first tile starts at 484,
    // partly out of view.
    double k = std::max(std::floor((args.left - x) / tile), 0.0);
    for (double tx = x + k * tile; tx < end; tx += tile, k += 1) {
        Picture picture = *thumb;
        double own = tile;
        if (strip != nullptr) {
            // Time at the tile's centre, in timeline seconds; second zero sits at pixel 16, as in
            // paint_voice. With tx 196, tile 40 and zoom 50 it is (196 + 20 - 16) / 50 = 4. A
            // strip with start 3, offset 10.5 and speed 1 then gives source time 11.5.
            const double tc = (tx + tile / 2 - 16) / zoom;
            double s = std::max(strip->offset + strip->speed * std::max(tc - strip->start, 0.0), 0.0);
            // The step is the source time one tile covers, brought to a power of two between 1/8
            // and 64 seconds. Tile 40 at zoom 50 and speed 1 covers 0.8 s, so q is 1 and 11.5
            // becomes 11. Small zoom changes then ask for the same frames instead of a new set
            // each time.
            const double q =
                std::clamp(std::pow(2.0, nearest(std::log2(std::max(strip->speed * tile / zoom, 0.001)))), 0.125, 64.0);
            s = q * std::floor(s / q);
            // While the frame is missing, the tile keeps the thumb chosen above.
            if (const auto frame = args.sources->frame(strip->visual, s)) {
                picture = *frame;
                own = std::max(ah * frame->width / std::max(frame->height, 1.0f), 8.0);
            }
        }
        const ImVec2 a = pen.at(tx, ay);
        // Up to half a pixel of overlap hides seams between tiles. A frame narrower than the tile
        // keeps its own width and leaves the body colour showing beside it.
        const ImVec2 b = pen.at(tx + std::min(own, tile + 0.5), ay + ah);
        pen.list()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture.texture.id)), a, b);
    }
}

void paint_wave(const draw::Pen& pen, const scene::ClipDraw& clip, const PaintArgs& args, double y, double h,
                double band) {
    if (!clip.wave || clip.width < 4 || args.sources == nullptr) {
        return;
    }
    const double k = wave_scale(args.wave_size) * clip.wave->gain;
    // Written as a negation so that a NaN gain stops here as well as zero or a negative one.
    if (!(k > 0)) {
        return;
    }
    const auto peaks = args.sources->clip_peaks(clip.wave->media_id, clip.wave->from, clip.wave->to);
    if (!peaks) {
        return;
    }
    const double x = clip.x;
    const double w = clip.width;
    const double span = std::max(clip.wave->to - clip.wave->from, 0.000001);
    const double nx = nearest(x);
    const double end = std::min(x + w, args.left + args.width);
    // Bars sit on every second pixel counted from the clip's start, beginning at the first one in
    // view: nx 10 and left 105 give 10 + 2 * 48 = 106. Counting from the clip keeps the bars still
    // while scrolling.
    for (double px = nx + 2 * std::max(std::ceil((std::max(nx, std::floor(args.left)) - nx) / 2), 0.0); px < end;
         px += 2) {
        // Times count from the start of the requested range, not of the media, so `from` is not
        // added. A 6 s span over 300 pixels puts pixel 100 at 2 s.
        const double t0 = span * (px - x) / w;
        const double t1 = span * (px + 2 - x) / w;
        // Loudness is capped at the band's height less 2, and silence still leaves a one-pixel
        // line. In a band of 16, a scaled peak of 0.5 gives a bar of 7.
        const double bar = std::max(nearest((band - 2) * std::min(peak(*peaks, t0, t1) * k, 1.0)), 1.0);
        draw::fill(pen, px, y + h - bar, 1, bar, Color{77, 77, 77, 77});
    }
}

// Two cursors share one row: rx moves left as marks are placed, lx moves right as chips are. The
// marks go first, so the text gets only what they leave.
void paint_media_band(const draw::Pen& pen, const scene::ClipDraw& clip, const Colors& c, double y) {
    const double x = clip.x;
    const double w = clip.width;
    const double ty = y + 9;
    // With w 100 and all three marks, rx goes from x + 95 to 85, 73 and 60, which leaves 57 pixels
    // for the chips.
    double rx = x + w - 5;
    if (clip.vision != scene::Vision::None) {
        const Color dot = clip.vision == scene::Vision::Strong   ? c.good
                          : clip.vision == scene::Vision::Usable ? c.warn
                                                                 : c.bad;
        draw::disc(pen, rx - 3, y + 8.5, 3, dot);
        rx -= 10;
    }
    if (clip.flagged && w >= 14) {
        draw::convex(pen, {{rx - 4, y + 4.5}, {rx, y + 12.5}, {rx - 8, y + 12.5}}, Color::hex(0xFDE68A));
        rx -= 12;
    }
    if (clip.weak != scene::Weak::None && w >= 30) {
        if (clip.weak == scene::Weak::CloseUp) {
            draw::ring(pen, rx - 5.5, y + 7.5, 3, c.white, 1.2);
            draw::segment(pen, rx - 3.2, y + 9.8, rx - 0.5, y + 12.5, c.white, 1.2);
        } else {
            draw::outline(pen, rx - 8.5, y + 6.5, 5.5, 5.5, c.white, 0, 1.2);
            draw::outline(pen, rx - 6, y + 4.5, 5.5, 5.5, c.white, 0, 1.2);
        }
        rx -= 13;
    }
    double lx = x + 3;
    const auto font = fonts::sf(510, 10.5f);
    // `m` is the widest the chip may be, with 4 pixels of padding on each side of the text. If no
    // text fits, nothing is drawn and lx stays, so the next chip can use the place.
    auto chip = [&](const std::string& text, double m) {
        const std::string shown = fit_text(font, text, m - 8);
        if (shown.empty()) {
            return;
        }
        const double tw = text_width(shown, font);
        draw::fill(pen, lx, y + 2, tw + 8, 13, c.chip, 2);
        draw::text(pen, shown, font, lx + 4, ty, c.on_clip);
        lx += tw + 8 + 3;
    };
    const double room = rx - lx;
    const std::optional<std::string>& badge = clip.timecode ? clip.length : clip.length;
    const double wb = badge ? text_width(*badge, font) + 8 : 0;
    if (clip.label) {
        // The label gives way to the badge only if the badge can fit at all. With room 100 and wb
        // 37 the label may take 60, and after its gap of 3 exactly 37 remain.
        chip(*clip.label, badge && room >= wb ? room - (wb + 3) : room);
    }
    if (badge && rx - lx >= wb) {
        // The spare pixel keeps rounding from making fit_text shorten a text that has just been
        // measured to fit.
        chip(*badge, wb + 1);
    }
}

}  // namespace

// Shared with the music lane. Shade and stripes are limited to the part in view, while the clip
// rectangle cuts the slanted ends at the clip's edges.
void paint_off(const ui::Ui& ui, const PaintArgs& args, double x, double y, double w, double h) {
    const draw::Pen pen{ui, args.origin};
    const double x0 = std::max(x, args.left);
    const double x1 = std::min(x + w, args.left + args.width);
    if (x1 <= x0) {
        return;
    }
    draw::clip(pen, x, y, w, h);
    draw::fill(pen, x0, y, x1 - x0, h, Color{0, 0, 0, 140});
    // A stripe leans h pixels to the right, so the first one starts up to h left of the visible
    // part. Whole multiples of 7 from x hold the pattern to the clip as it scrolls. With x 0, x0
    // 100 and h 40 the first is at 56.
    for (double s = x + 7 * std::floor((x0 - h - x) / 7); s < x1; s += 7) {
        draw::segment(pen, s, y + h, s + h, y, Color{56, 56, 56, 56}, 1);
    }
    draw::unclip(pen);
}

void paint_picked(const ui::Ui& ui, const PaintArgs& args, double x, double y, double w, double h) {
    // A thin outline and, on a clip wide enough to take them, a grip at each end that says its edges can be dragged.
    const draw::Pen pen{ui, args.origin};
    draw::outline(pen, x + 0.5, y + 0.5, std::max(w - 1, 0.0), std::max(h - 1, 0.0), args.colors.ink.times(0.7f), 4, 1);
    // Two grips of 3 pixels then leave at least 2 between them.
    if (w >= 8) {
        draw::fill(pen, x, y, 3, h, args.colors.ink);
        draw::fill(pen, x + w - 3, y, 3, h, args.colors.ink);
    }
}

// Later drawing covers earlier drawing, so the order of steps here is the stacking order. Each
// draw::clip needs its unclip before any return; the early returns for gaps and narrow clips come
// before the first one.
void paint_clip(const ui::Ui& ui, const scene::ClipDraw& clip, const PaintArgs& args, const Strip* strip, double y,
                double h) {
    const draw::Pen pen{ui, args.origin};
    const Colors& c = args.colors;
    if (clip.gap) {
        paint_gap(pen, clip, c, y, h);
        // Picked, a gap takes the picked outline and grips every clip takes.
        if (clip.picked && !clip.marked) {
            paint_picked(ui, args, clip.x, y, clip.width, h);
        }
        return;
    }
    const Kind kind = kind_of(clip);
    const Color body = body_colour(clip, kind, c);
    const double x = clip.x;
    const double w = clip.width;
    // Too narrow for pictures or text: a 16 pixel cap in the body colour over the thumb's average
    // colour. It returns here, so marks drawn further down don't reach narrow clips.
    if (clip.narrow) {
        draw::fill(pen, x, y, w, 16, body);
        const auto colour = clip.thumb && args.sources ? args.sources->colour(*clip.thumb) : std::nullopt;
        draw::fill(pen, x, y + 16, w, h - 16, colour.value_or(c.shade));
        if (clip.picked) {
            draw::fill(pen, x, y, w, 2, c.ink);
            draw::fill(pen, x, y + h - 2, w, 2, c.ink);
        }
        if (clip.off) {
            paint_off(ui, args, x, y, w, h);
        }
        return;
    }
    const double band = h < 70 ? 10 : 16;
    const bool media = kind == Kind::Media;
    const double ay = media ? y + 17 : y;
    // The picture area lies between the 17 pixels of the media band and the waveform band at the
    // foot. A height of 80 leaves 80 - 17 - 16 = 47; a very low row can make it zero or less,
    // which paint_filmstrip checks.
    const double ah = media ? h - 17 - band : h;
    draw::fill(pen, x, y, w, h, body, 4);
    if (media) {
        draw::clip(pen, x, y, w, h);
        paint_filmstrip(pen, clip, args, strip, ay, ah);
        paint_wave(pen, clip, args, y, h, band);
        draw::unclip(pen);
    }
    const bool plain = media && clip.weak == scene::Weak::None;
    draw::outline(pen, x + 0.5, y + 0.5, w - 1, h - 1, plain ? c.media_edge : Color{0, 0, 0, 71}, 4, 1);

    const double cy = y + h / 2 + 0.5;
    draw::clip(pen, x, y, w, h);
    if (kind == Kind::Text) {
        if (h >= 12) {
            const auto font = fonts::sf(510, 11);
            draw::text(pen, fit_text(font, clip.label.value_or("Text"), w - 9), font, x + 6, cy, c.on_clip);
        }
    } else if (kind == Kind::Graphic) {
        // The thumb is a 16 pixel square and needs a row of 20; a lower row, or a thumb not yet
        // loaded, falls back to the ring.
        const auto thumb = clip.thumb && args.sources && h >= 20 ? args.sources->thumb(*clip.thumb) : std::nullopt;
        if (thumb) {
            const ImVec2 a = pen.at(x + 5, y + (h - 16) / 2);
            pen.list()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(thumb->texture.id)), a,
                                 ImVec2(a.x + 16, a.y + 16));
        } else if (h >= 16) {
            draw::ring(pen, x + 11, cy, 5, c.on_clip, 1.2);
        }
    } else {
        paint_media_band(pen, clip, c, y);
    }
    draw::unclip(pen);
    // Comes before the curve, the animation bars and the selection marks, which therefore stay
    // readable on top of the stripes.
    if (clip.off) {
        paint_off(ui, args, x, y, w, h);
    }

    // At least two samples are needed, since the spacing divides by n - 1. Five samples on a clip
    // 104 wide land at x + 2, 27, 52, 77 and 102.
    if (media && clip.speed && clip.speed->size() >= 2) {
        const auto& samples = *clip.speed;
        const double n = static_cast<double>(samples.size());
        auto* dl = pen.list();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            dl->PathLineTo(pen.at(x + 2 + std::max(w - 4, 1.0) * static_cast<double>(i) / (n - 1),
                                  ay + ah - 3 - samples[i] * std::max(ah / 3, 6.0)));
        }
        dl->PathStroke(ui::detail::im_color(c.white.times(0.85f)), ImDrawFlags_None, 1.25f);
    }
    if (clip.anim_in) {
        draw::fill(pen, x, ay, *clip.anim_in, 2, c.ink.times(0.85f));
    }
    if (clip.anim_out) {
        draw::fill(pen, x + w - *clip.anim_out, ay, *clip.anim_out, 2, c.ink.times(0.85f));
    }
    if (clip.focused || clip.marked || clip.drop_target) {
        // Focus beats marked in both width and colour. The outline is inset by half its stroke so
        // that it stays within the clip.
        const double sw = clip.focused ? 3 : 2;
        const Color colour = clip.marked && !clip.focused ? c.good : c.accent;
        draw::outline(pen, x + sw / 2, y + sw / 2, w - sw, h - sw, colour, 4, sw);
    }
    if (clip.picked && !clip.focused && !clip.marked) {
        paint_picked(ui, args, x, y, w, h);
    }
    // The weak line gives way to every stronger state, because they draw on the same edge.
    if (clip.weak != scene::Weak::None && !clip.picked && !clip.focused && !clip.marked && !clip.drop_target) {
        draw::fill(pen, x, y + h - 2, w, 2, c.warn);
    }
    // Last, so that it dims the marks as well as the clip.
    if (clip.dimmed) {
        draw::fill(pen, x, y, w, h, c.shade.times(0.6f), 4);
    }
}

}  // namespace kavro_editor::editor::timeline::paint
