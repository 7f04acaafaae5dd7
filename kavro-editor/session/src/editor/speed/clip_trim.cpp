// The trim window's span of the source, its one step, and the strip's thumbnails read on a job.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "kavro_core/edits/layers.h"
#include "kavro_core/media_files.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_media/decode.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::clip_windows {
namespace {

namespace model = kavro_core::model;

// Turns a cut or layer into a span of source seconds, lets that span be adjusted, and writes it
// back as one edit. trim_clip_of resolves the target against the document, and trim_span_of builds
// the span from the clip found. with_in and with_out take a span and return a changed copy, so
// nothing reaches the session until commit_trim, which resolves the target afresh and checks both
// times before editing. Thumbnails take a separate path: a job decodes them and sends them through
// a channel that take() empties. Times shown are rounded to hundredths, halves up.
double trim_hundredths(double v) { return std::floor(v * 100 + 0.5) / 100; }

// The cut or layer a target names; null for an effect, a gap or a clip gone.
struct TrimClip {
    // Both pointers lead into the session's document, so they hold only until the next edit; at
    // most one is set.
    const model::Item* cut = nullptr;
    const kavro_core::overlays::Overlay* layer = nullptr;
};

TrimClip trim_clip_of(const Session& s, const details::Target& target) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = s.doc.project.items;
        if (cut->index < items.size() && !model::is_gap(items[cut->index]) && items[cut->index].shot().visual) {
            return {&items[cut->index], nullptr};
        }
    } else if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id == layer->id) return {nullptr, &o};
        }
    }
    return {};
}

// Times here are source seconds, not timeline seconds. A clip from 2 to 5 s at rate 2 covers (5 -
// 2) * 2 = 6 s of source; with an offset of 1.234 in a 20 s file it reads In 1.23 and Out 7.23.
template <class Clip>
std::optional<TrimSpan> span_of_clip(const Clip& clip, bool keeps_length) {
    const auto view = model::shown(clip);
    const model::Visual* visual = view.visual();
    if (visual == nullptr || visual->kind != "video") return std::nullopt;
    // An unknown duration becomes 0 and is refused by the next check, so a span that exists has a
    // finite duration above zero for the later clamps to rely on.
    const double d = model::stored_duration(*visual).value_or(0);
    if (!std::isfinite(d) || !(d > 0)) return std::nullopt;
    TrimSpan span;
    span.rate = kavro_core::speed::rate_of(view);
    span.length = (clip.end - clip.start) * span.rate;
    span.in_s = trim_hundredths(view.video_offset());
    // Out stops at the file's end even when the clip's length reaches past it; span.length keeps
    // the full value.
    span.out_s = trim_hundredths(std::min(d, view.video_offset() + span.length));
    span.duration = d;
    span.keeps_length = keeps_length;
    return span;
}

}  // namespace

std::optional<TrimSpan> trim_span_of(const Session& s, const details::Target& target) {
    const TrimClip clip = trim_clip_of(s, target);
    // A cut keeps its length unless the project is of the own kind; a layer may change length in
    // either.
    if (clip.cut != nullptr) return span_of_clip(*clip.cut, !model::is_own(s.doc.project));
    if (clip.layer != nullptr) return span_of_clip(*clip.layer, false);
    return std::nullopt;
}

// Asks trim_span_of itself, so the reason and the span cannot disagree; a clip that is gone gets
// the same sentence as a picture.
std::optional<std::string> trim_why(const Session& s, const details::Target& target) {
    if (trim_span_of(s, target)) return std::nullopt;
    return std::string(TRIM_NOT_VIDEO);
}

// With a kept length, In slides the whole window: for a 10 s file and a 4 s length, asking for 8
// gives In 6 and Out 10. Otherwise In moves alone and may pass Out, which trimmed_length counts as
// 0 and commit_trim refuses.
TrimSpan with_in(TrimSpan span, double in_s) {
    if (!std::isfinite(in_s)) return span;
    if (span.keeps_length) {
        // The inner max keeps the upper bound from falling below 0 when the clip is longer than
        // its file; std::clamp needs ordered bounds.
        const double in = std::clamp(in_s, 0.0, std::max(span.duration - span.length, 0.0));
        span.in_s = trim_hundredths(in);
        span.out_s = trim_hundredths(in + span.length);
    } else {
        span.in_s = trim_hundredths(std::clamp(in_s, 0.0, span.duration));
    }
    return span;
}

// Out has no freedom of its own when the length is kept, so the span comes back unchanged.
TrimSpan with_out(TrimSpan span, double out_s) {
    if (span.keeps_length || !std::isfinite(out_s)) return span;
    span.out_s = trim_hundredths(std::clamp(out_s, 0.0, span.duration));
    return span;
}

// Converts back to timeline seconds: In 1 and Out 5 at rate 2 give 2. The floor on the rate
// prevents a division by zero.
double trimmed_length(const TrimSpan& span) {
    return trim_hundredths(std::max(span.out_s - span.in_s, 0.0) / std::max(span.rate, 1e-9));
}

bool commit_trim(Session& s, const details::Target& target, double in_s, double out_s) {
    const auto span = trim_span_of(s, target);
    if (!span || !std::isfinite(in_s) || !std::isfinite(out_s)) return false;
    if (!(in_s >= 0) || !(out_s > in_s) || !(out_s <= span->duration + 1e-6)) return false;
    const double length = (out_s - in_s) / span->rate;
    // The limit is a thirtieth of a second on the timeline, not in the source: 0.05 s of source at
    // rate 2 lasts 0.025 s and is refused. The small slack lets an exact thirtieth through.
    if (length < 1.0 / 30 - 1e-9) return false;
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const std::size_t index = cut->index;
        // Only In is stored for a kept length; out_s has served the checks above and goes no
        // further.
        if (span->keeps_length) return speed_tab::set_cut_start(s, index, in_s);
        return s.edit({.label = fmt::format("Trim clip {}", index + 1)}, [index, in_s, length](Snapshot next) {
            if (index < next.items.size()) {
                auto& item = next.items.edit(index);
                item.edit_shot().video_offset = in_s;
                item.end = item.start + length;
                // The end must be moved first, because the track is laid out from the cuts' new
                // lengths.
                next.items = kavro_core::own_track::laid_out(std::move(next.items));
            }
            return next;
        });
    }
    // This get cannot throw: a span exists only for a cut or a layer, and cuts have returned by
    // now.
    const std::string id = std::get<details::Layer>(target).id;
    std::uint64_t lane = 0;
    for (const auto& o : s.doc.overlays) {
        if (o.id == id) lane = o.lane;
    }
    const double limit = s.doc.project.duration;
    return s.edit({.label = fmt::format("Trim the clip on Overlay {}", lane + 1)},
                  [id, in_s, length, limit](Snapshot next) {
                      for (std::size_t i = 0; i < next.overlays.size(); ++i) {
                          if (next.overlays[i].id != id) continue;
                          auto& layer = next.overlays.edit(i);
                          layer.video_offset = in_s;
                          // Worked out before the assignment below, which replaces the list that
                          // layer refers into; the loop breaks after it for the same reason.
                          const double end = layer.start + length;
                          next.overlays = kavro_core::edits::layers::trim_overlay(
                              next.overlays, id, kavro_core::edits::layers::Edge::End, end, limit);
                          break;
                      }
                      return next;
                  });
}

// Unlike trim_span_of, this does not ask for a video, so a picture's file is found too.
std::optional<std::filesystem::path> trim_file_of(const Session& s, const details::Target& target) {
    const TrimClip clip = trim_clip_of(s, target);
    const model::Visual* visual = clip.cut != nullptr     ? &*clip.cut->shot().visual
                                  : clip.layer != nullptr ? &clip.layer->visual
                                                          : nullptr;
    if (visual == nullptr) return std::nullopt;
    return kavro_core::media_files::local_file(s.doc.folder, *visual);
}

// Each time is the middle of its equal slice: 10 s in 4 slices gives 1.25, 3.75, 6.25 and 8.75. A
// count of 0 gives an empty list and never divides.
std::vector<double> strip_times(double duration, std::size_t count) {
    std::vector<double> times;
    for (std::size_t i = 0; i < count; ++i) {
        times.push_back(duration * (static_cast<double>(i) + 0.5) / static_cast<double>(count));
    }
    return times;
}

std::optional<StillAt> still_at_playhead(const Session& s, const details::Target& target) {
    const TrimClip clip = trim_clip_of(s, target);
    const auto at = [&s](const auto& c) -> std::optional<StillAt> {
        const auto view = model::shown(c);
        const model::Visual& visual = *view.visual();
        if (model::graphic_kind(visual)) return std::nullopt;
        auto file = kavro_core::media_files::local_file(s.doc.folder, visual);
        if (!file) return std::nullopt;
        // A playhead outside the clip is held to its nearer edge. For a clip starting at 2 with
        // offset 1 and rate 2, a playhead at 4 reads source time 1 + 2 * 2 = 5.
        const double t = std::clamp(s.playhead - c.start, 0.0, std::max(c.end - c.start, 0.0));
        return StillAt{std::move(*file), visual.kind == "video",
                       view.video_offset() + kavro_core::speed::rate_of(view) * t};
    };
    if (clip.cut != nullptr) return at(*clip.cut);
    if (clip.layer != nullptr) return at(*clip.layer);
    return std::nullopt;
}

StripThumbs::StripThumbs(std::filesystem::path file, bool video, std::vector<double> times, std::uint32_t max_side,
                         std::function<void()> wake)
    : arrived_(std::make_shared<kavro_core::work::Channel<StripThumb>>()) {
    // The job holds its own share of the channel and copies of its inputs, so it never reaches
    // into this object from its thread.
    job_ = kavro_core::work::Job([arrived = arrived_, file = std::move(file), video, times = std::move(times), max_side,
                                  wake = std::move(wake)](const std::stop_token& stop) {
        if (!video) {
            if (auto picture = kavro_media::picture::read_picture(file); picture && picture->width > 0) {
                // Fitted into the square, proportions kept.
                const double scale =
                    std::min(1.0, static_cast<double>(max_side) / std::max(picture->width, picture->height));
                // At least one pixel per side: a 4000 by 10 picture fitted to 100 has a height of
                // 0.25, which would round to 0.
                const auto w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(picture->width * scale + 0.5));
                const auto h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(picture->height * scale + 0.5));
                arrived->send(StripThumb{0, scale < 1 ? kavro_media::picture::fill(*picture, w, h) : *picture});
                if (wake) wake();
            }
            arrived->close();
            return;
        }
        auto reader = kavro_media::decode::VideoReader::open(file, max_side, max_side,
                                                             kavro_media::decode::Decoding::SoftwareOnly);
        if (reader) {
            // Lets a stop request interrupt a read under way, not just the gap between two frames.
            reader->stop_when([stop] { return stop.stop_requested(); });
            for (std::size_t i = 0; i < times.size() && !stop.stop_requested(); ++i) {
                auto frame = reader->take_at(times[i]);
                // A frame that fails is skipped and the rest go on; each thumb carries its index,
                // so later ones still land in their own place.
                if (!frame) continue;
                arrived->send(StripThumb{i, {std::move(frame->rgba), frame->width, frame->height}});
                if (wake) wake();
            }
        }
        // Reached even when the file would not open, so the channel is closed on that path as
        // well.
        arrived->close();
    });
}

std::vector<StripThumb> StripThumbs::take() { return arrived_->drain(); }

// Thumbs can still be waiting in the channel when this turns true, so take() once more afterwards.
bool StripThumbs::done() const { return !job_.running(); }

// Waits without asking for a stop, so the remaining thumbnails are still read.
void StripThumbs::finish() { job_.join(); }

}  // namespace kavro_editor::editor::clip_windows
