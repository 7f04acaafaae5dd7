// The music lane painter: a music clip's body, its waveform and keyframes, its fades and beats, its title, and the
// marks of a clip that is off or picked.
#include <algorithm>
#include <cmath>

#include "editor/timeline/draw.h"

namespace kavro_editor::editor::timeline::paint {

namespace {

// The volume line's height (0 to 1) at a pixel, straight between its points and flat past its ends.
double music_volume_at(const scene::VolumeDraw& volume, double px) {
    // The line must have at least one point and be sorted by x; the caller checks for an empty
    // one.
    const auto& line = volume.line;
    if (px <= line.front().x) {
        return line.front().y;
    }
    if (px > line.back().x) {
        return line.back().y;
    }
    // The two tests above put px after the first point and not after the last, so the search finds
    // a point and that point has one before it.
    const auto it = std::lower_bound(line.begin(), line.end(), px, [](const auto& p, double v) { return p.x < v; });
    const auto prev = std::prev(it);
    if (it->x == prev->x) {
        return it->y;
    }
    // Between (100, 0.5) and (200, 1.0), pixel 150 gives 0.75.
    return prev->y + (it->y - prev->y) * (px - prev->x) / (it->x - prev->x);
}

// One level bar every two pixels of the visible part, each scaled by the volume line at its place.
void paint_music_wave(const draw::Pen& pen, const scene::MusicDraw& clip, const PaintArgs& args, double bottom,
                      double wave_h) {
    // A muted clip asks for no peaks and shows no bars; its volume line is still drawn by
    // paint_music_volume.
    const auto peaks = args.sources != nullptr && !clip.muted ? args.sources->music_peaks(clip.url) : nullptr;
    if (!peaks || args.zoom <= 0) {
        return;
    }
    const double x = clip.x;
    const double scale = wave_scale(args.wave_size);
    const double nx = nearest(x);
    const double end = std::min(x + clip.width, args.left + args.width);
    // Starts on the first bar in view, still counted in twos from the clip's own start, so the
    // bars keep their places while scrolling.
    for (double px = nx + 2 * std::max(std::ceil((std::max(std::floor(x), std::floor(args.left)) - nx) / 2), 0.0);
         px < end; px += 2) {
        // Unlike paint_wave, these times run through the whole track, so the clip's offset is
        // added. Offset 5 at zoom 50 puts the bar 100 pixels in at 7 to 7.04 s.
        const double t0 = clip.offset + (px - x) / args.zoom;
        const double t1 = t0 + 2 / args.zoom;
        double gain = 1;
        if (!clip.volume.line.empty()) {
            // The height maps onto -60 to +20 dB: 0.75 is 0 dB and a gain of 1, and 1 is +20 dB
            // and a gain of 10. At the bottom the bar is left out, and a value that is not finite
            // leaves the gain at 1.
            const double db = music_volume_at(clip.volume, px) * 80 - 60;
            if (std::isfinite(db)) {
                if (db <= -60) {
                    continue;
                }
                gain = std::pow(10.0, db / 20);
            }
        }
        draw::level_bar(pen, px, bottom, wave_h, gain * peak(*peaks, t0, t1) * scale, args.colors.music_wave,
                        args.colors);
    }
}

// The volume line over the wave, amber once it has keys, with a diamond on each key.
void paint_music_volume(const draw::Pen& pen, const scene::VolumeDraw& volume, double wave_top, double wave_h) {
    // Flips the value, as y grows downwards, and keeps 2 pixels free at both ends. With wave_top
    // 20 and wave_h 44, 1 lands at 22 and 0 at 62.
    auto y_of = [&](double v) { return wave_top + 2 + (1 - v) * (wave_h - 4); };
    if (volume.line.size() >= 2) {
        auto* dl = pen.list();
        for (const auto& p : volume.line) {
            dl->PathLineTo(pen.at(p.x, y_of(p.y)));
        }
        const bool keyed = !volume.keys.empty();
        dl->PathStroke(ui::detail::im_color(keyed ? Color::hex(0xF5B301) : Color{115, 115, 115, 115}), ImDrawFlags_None,
                       keyed ? 1.5f : 1.0f);
    }
    for (const auto& key : volume.keys) {
        const double ky = y_of(key.y);
        draw::convex(pen, {{key.x, ky - 4}, {key.x + 4, ky}, {key.x, ky + 4}, {key.x - 4, ky}}, Color::hex(0xF5B301));
    }
}

// Runs after the clip rectangle has been lifted, so the fades are held to the clip's width here. A
// fade longer than the clip becomes a line from corner to corner.
void paint_music_fades_and_beats(const draw::Pen& pen, const scene::MusicDraw& clip, const PaintArgs& args, double t,
                                 double bottom) {
    const Colors& c = args.colors;
    const double x = clip.x;
    const double w = clip.width;
    if (clip.fade_in > 1) {
        draw::segment(pen, x, bottom, x + std::min(clip.fade_in, w), t, c.white.times(0.6f), 1);
    }
    if (clip.fade_out > 1) {
        draw::segment(pen, x + w - std::min(clip.fade_out, w), t, x + w, bottom, c.white.times(0.6f), 1);
    }
    for (const double b : clip.beats) {
        // The margin of 4 keeps a dot of radius 2 from vanishing while part of it is still in
        // view.
        if (b >= args.left - 4 && b <= args.left + args.width + 4) {
            draw::disc(pen, b, bottom - 4, 2, c.warn);
        }
    }
}

void paint_music_title(const draw::Pen& pen, const scene::MusicDraw& clip, const PaintArgs& args, double t, double h) {
    const double x = clip.x;
    const double w = clip.width;
    if (!clip.title || w < 24) {
        return;
    }
    // The title follows the view: once the clip's start scrolls past label_left, the label stays
    // there.
    const double lx = std::max(x, args.label_left) + 3;
    const auto font = fonts::sf(510, 10.5f);
    // The 12 covers the chip's 8 pixels of padding and leaves 4 before the clip's end.
    const std::string shown = fit_text(font, *clip.title, x + w - lx - 12);
    if (!shown.empty()) {
        draw::clip(pen, x + 2, t, w - 4, h);
        draw::fill(pen, lx, t + 3, text_width(shown, font) + 8, 14, args.colors.music_label, 2);
        draw::text(pen, shown, font, lx + 4, t + 10.5, args.colors.on_clip);
        draw::unclip(pen);
    }
}

}  // namespace

// The wave comes first, then the volume line, fades, beats and title, so the thin marks stay
// visible over the bars. Stripes and selection go on top of them all.
void paint_music(const ui::Ui& ui, const scene::MusicDraw& clip, const PaintArgs& args, double top, double height) {
    const draw::Pen pen{ui, args.origin};
    const double t = top + 1;
    const double h = height - 2;
    const double bottom = t + h;
    const double x = clip.x;
    const double w = clip.width;
    draw::fill(pen, x, t, w, h, args.colors.music_clip, 4);
    // A lane that music_box could not find has height 0, which makes h -2; the steps below need a
    // real height.
    if (h <= 0) {
        return;
    }
    // The top 20 pixels are kept for the title chip, which ends 17 down. The volume line uses the
    // same range, so it lines up with the bars.
    const double wave_h = bottom - (t + 20);
    draw::clip(pen, x, t, w, h);
    paint_music_wave(pen, clip, args, bottom, wave_h);
    paint_music_volume(pen, clip.volume, t + 20, wave_h);
    draw::unclip(pen);
    paint_music_fades_and_beats(pen, clip, args, t, bottom);
    paint_music_title(pen, clip, args, t, h);
    // The off stripes come before the picked outline, so the grips stay clear of the shade.
    if (clip.off) {
        paint_off(ui, args, x, t, w, h);
    }
    if (clip.picked) {
        paint_picked(ui, args, x, t, w, h);
    }
}

}  // namespace kavro_editor::editor::timeline::paint
