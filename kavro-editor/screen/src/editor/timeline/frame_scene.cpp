// What a frame of the timeline draws from: the scene (taken again from an earlier frame drawn from the same things),
// its marks and its lane layout. Where the frame puts things (the pointer's join, dragged media, the lanes' origin,
// the painters' arguments) is in frame_place.cpp.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "editor/timeline/draw.h"
#include "editor/timeline/frame.h"
#include "kavro_core/speed.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/timeline/heads.h"

namespace kavro_editor::editor::timeline {

namespace {

namespace scene = kavro_core::timeline::scene;

void clamp_scroll_x(const Parts& parts, double width) {
    const double most =
        std::max(std::max(width / 2 + std::ceil(parts.session.length() * parts.zoom) + 32, width) - width, 0.0);
    if (!(parts.scroll >= 0)) {
        parts.scroll = 0;
    }
    parts.scroll = std::min(parts.scroll, most);
}

// How many lists of cuts the view keeps the marks of: the one drawn, and those an undo or redo draws next.
constexpr std::size_t KEPT_MARKS = 4;

// The marks of `items`: those kept for that list (an earlier frame's, or the opening's), else read from the cuts,
// only those that differ from the list of the newest kept marks when there are some. `keep`: the list is the
// document's, whose marks later frames read again (a drag's preview changes every frame).
std::shared_ptr<const scene::TrackMarks> marks_of(View& view, const edit::List<kavro_core::model::Item>& items,
                                                  bool keep) {
    auto& kept = view.marks;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->describes(items)) {
            if (keep && it != kept.begin()) {
                std::rotate(kept.begin(), it, std::next(it));
                return kept.front().marks;
            }
            return it->marks;
        }
    }
    auto marks = std::make_shared<const scene::TrackMarks>(
        kept.empty() || !kept.front().marks ? scene::TrackMarks::of(items)
                                            : scene::TrackMarks::after(*kept.front().marks, kept.front().items, items));
    if (keep) {
        kept.insert(kept.begin(), scene::ListMarks{items, marks});
        while (kept.size() > KEPT_MARKS) {
            // The oldest list may be the last holder of its table: it is freed off this thread.
            edit::Snapshot s;
            s.items = std::move(kept.back().items);
            kept.pop_back();
            edit::free_elsewhere(std::move(s));
        }
    }
    return marks;
}

// The lanes a list of clips takes: one more than its highest lane, at most four, at least `least`.
template <typename Clips>
std::uint64_t lanes_of(const Clips& clips, std::uint64_t least) {
    std::uint64_t lanes = least;
    for (const auto& c : clips) {
        lanes = std::max(lanes, std::min<std::uint64_t>(c.lane, 3) + 1);
    }
    return lanes;
}

// The name of the person who made a picture or video, kept with it; empty when none is.
std::string creator_of(const kavro_core::model::Visual& visual) {
    return std::string(kavro_core::model::creator_name(visual).value_or(""));
}

// What a drop of media at `media` shows on the lanes.
void show_landing(scene::SceneInput& in, const drag::MediaLanding& media) {
    using Landing = drag::MediaLanding::Kind;
    if (media.kind == Landing::OntoCut) {
        in.drop_cut = media.cut;
    } else if (media.kind == Landing::MainEnd && media.cut > 0) {
        in.insert_after = media.cut - 1;
    } else if (media.kind == Landing::MainEnd) {
        in.insert_at = 0;
    } else {
        in.drop_box = scene::DropBox{media.new_lane, media.lane, media.start, media.end};
    }
}

// The picked things as the scene shows them.
void show_pick(scene::SceneInput& in, const edit::Pick& pick) {
    for (const auto c : pick.cuts()) {
        in.picked_cuts.insert(static_cast<std::size_t>(c));
    }
    in.picked_overlay = pick.overlay;
    in.picked_overlays = {pick.overlay_set.begin(), pick.overlay_set.end()};
    in.picked_music = pick.music;
    in.picked_music_ids = {pick.music_set.begin(), pick.music_set.end()};
    if (pick.transition) {
        in.picked_join = static_cast<std::size_t>(*pick.transition);
    }
    in.voice_picked = pick.voice;
}

// Filmstrip strips for the clips in view only: the painter asks for no others.
void add_strips(View::Drawn& next) {
    const auto& items = next.items;
    next.cut_strips.assign(next.scene.clips.size(), std::nullopt);
    for (std::size_t i = 0; i < next.scene.clips.size(); ++i) {
        const auto& clip = next.scene.clips[i];
        if (clip.index < items.size()) {
            const auto& cut = items[clip.index];
            if (cut.shot().visual && cut.shot().visual->kind == "video") {
                next.cut_strips[i] = paint::Strip{cut.shot().visual->id, cut.start, cut.shot().video_offset,
                                                  kavro_core::speed::rate_of(kavro_core::model::shown(cut))};
            }
        }
    }
    if (!next.scene.overlays.empty()) {
        for (const auto& o : next.overlays) {
            if (o.visual.kind == "video") {
                next.layer_strips[o.id] = {o.visual.id, o.start, o.video_offset,
                                           kavro_core::speed::rate_of(kavro_core::model::shown(o))};
            }
        }
    }
}

}  // namespace

void Frame::assemble() {
    View& view = p_.view;
    const edit::Snapshot* preview = p_.live_drag && p_.live_drag->preview ? &*p_.live_drag->preview : nullptr;
    clamp_scroll_x(p_, width_);
    hover_join(preview ? preview->items : session_.doc.project.items);
    const std::optional<drag::MediaLanding> media = media_landing();

    // What this frame draws from; the scene of an earlier frame drawn from the same things is taken again.
    const bool reusable = !preview && !media;
    std::shared_ptr<View::Drawn> next = drawn_input(preview);
    if (reusable && view.drawn && view.drawn->same_input(*next)) {
        drawn_ = view.drawn;
    } else {
        build_scene(*next, preview, media);
        drawn_ = next;
        if (reusable) {
            view.drawn = std::move(next);
        }
    }
    place_lanes();
    paint_args();
}

std::shared_ptr<View::Drawn> Frame::drawn_input(const edit::Snapshot* preview) {
    const auto& doc = session_.doc;
    const View& view = p_.view;
    auto next = std::make_shared<View::Drawn>();
    next->items = preview ? preview->items : doc.project.items;
    next->overlays = preview ? preview->overlays : doc.overlays;
    next->music = preview ? preview->music : doc.music;
    next->effects = preview ? preview->effects : doc.effects;
    next->words = doc.words;
    next->spans = doc.spans.data();
    next->span_count = doc.spans.size();
    next->line_starts = &doc.line_starts;
    next->line_start_count = doc.line_starts.size();
    next->duration = session_.length();
    next->fps = fps();
    next->zoom = p_.zoom;
    next->scroll = p_.scroll;
    next->width = width_;
    next->height = lanes_.height();
    next->pick = session_.editing.pick;
    next->voiceover = session_.has_voice();
    next->hover_join = view.hover_join;
    next->open_compound = view.open_compound;
    next->muted = session_.editing.muted;
    next->link_marks = session_.rules().follows();
    next->link_kinds = session_.editing.link_kinds;
    next->track_size = static_cast<int>(p_.track_size);
    next->wave_size = static_cast<int>(p_.wave_size);
    next->lane_sizes = p_.lane_sizes;
    // The shown caption track gets its row while its captions are on; a project without captions keeps none.
    next->captions = captions::tab::caption_spans(session_, p_.captions);
    return next;
}

void Frame::build_scene(View::Drawn& next, const edit::Snapshot* preview,
                        const std::optional<drag::MediaLanding>& media) {
    View& view = p_.view;
    const auto& doc = session_.doc;
    const auto& items = next.items;
    // The scene input holds the windows by reference: a preview's live here until the scene is built.
    const kavro_core::transitions::Windows windows =
        preview ? kavro_core::transitions::Windows(items, fps(), session_.length())
                : kavro_core::transitions::Windows();
    next.marks = marks_of(view, items, !preview);
    scene::SceneInput in(items, session_.length(), fps());
    in.marks = next.marks.get();
    if (media) {
        show_landing(in, *media);
    }
    in.thin_cuts = true;
    in.words = doc.words;
    in.line_starts = doc.line_starts;
    if (next.captions) {
        // With a caption layout the caption row shows (own footage too) and takes the script lines' place.
        in.captions = std::span<const scene::CaptionSpan>(*next.captions);
        in.row_hiding = scene::RowHiding{false, true};
    }
    in.lines = doc.spans;
    in.windows = preview ? windows : doc.windows;
    in.overlays = next.overlays;
    in.music = next.music;
    in.effect_lanes = lanes_of(next.effects, 0);
    in.music_lanes = lanes_of(next.music, 1);
    show_pick(in, session_.editing.pick);
    in.hover_join = view.hover_join;
    in.open_compound = view.open_compound;
    in.muted = session_.editing.muted;
    in.own_project = own();
    in.voiceover = next.voiceover;
    in.link_marks = session_.rules().follows();
    in.link_kinds = session_.editing.link_kinds;
    in.visual_label = [](const kavro_core::model::Visual& v) { return creator_of(v); };
    in.overlay_label = [](const kavro_core::overlays::Overlay& o) { return creator_of(o.visual); };

    next.scene = scene::build_scene(in, p_.zoom, p_.scroll, width_);
    for (auto& clip : next.scene.clips) {
        clip.picked = clip.picked || in.picked_cuts.contains(clip.index);
    }

    geometry::LaneInput& lanes = next.lanes;
    lanes.height = std::max(static_cast<double>(lanes_.height()) - RULER, 0.0);
    lanes.media = geometry::media_lanes(next.overlays);
    lanes.own_project = in.own_project;
    lanes.wave = static_cast<geometry::WaveSize>(p_.wave_size);
    lane_sizes(lanes);
    next.layout = paint::scene_layout(next.scene, static_cast<geometry::TrackSize>(p_.track_size), next.lanes);
    add_strips(next);
}

// The project's sizes of the layer, effect and music lanes and of the captions row; unset rows stay Default.
void Frame::lane_sizes(geometry::LaneInput& lanes) const {
    using TrackKind = TrackId::Kind;
    const auto size = [&](TrackKind kind, std::uint64_t lane) {
        const auto s = heads::lane_size(p_.lane_sizes, TrackId{kind, lane});
        return s ? std::optional(static_cast<geometry::TrackSize>(*s)) : std::nullopt;
    };
    const std::uint64_t overlays = std::max<std::uint64_t>(lanes_of(session_.doc.overlays, 1), 1);
    lanes.sizes.assign(overlays, geometry::UNSET_SIZE);
    for (std::uint64_t n = 0; n < overlays; ++n) {
        if (const auto s = size(TrackKind::Overlay, n)) {
            lanes.sizes[n] = static_cast<std::uint8_t>(*s);
        }
    }
    lanes.effect_sizes.clear();
    for (std::uint64_t n = 0; n < 4; ++n) {
        lanes.effect_sizes.push_back(size(TrackKind::Effects, n));
    }
    lanes.music_sizes.clear();
    for (std::uint64_t n = 0; n < 4; ++n) {
        lanes.music_sizes.push_back(size(TrackKind::Music, n));
    }
    lanes.caption_size = size(TrackKind::Captions, 0);
}

}  // namespace kavro_editor::editor::timeline
