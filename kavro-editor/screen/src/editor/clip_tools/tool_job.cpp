#include "kavro_editor/editor/tool_job.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "editor/clip_tools/card.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/media_files.h"
#include "kavro_core/names.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/session.h"
#include "kavro_media/audio.h"
#include "kavro_media/scenes.h"

namespace kavro_editor::editor::clip_tools {
namespace {

namespace fs = std::filesystem;
using Kind = ToolOn::Kind;

constexpr std::string_view NO_SCENE = "No scene change in this clip";
constexpr std::string_view UNREAD_CLIP = "This clip can’t be read here";
constexpr std::string_view UNREAD_MUSIC = "This music can’t be read here";

// The shown part of a clip: its place on the timeline, the file time at its start and its mean rate.
struct Span {
    double start = 0;
    double end = 0;
    double offset = 0;
    double rate = 1;
    [[nodiscard]] double file_end() const { return offset + (end - start) * rate; }
};

template <class Clip>
Span span_of(const Clip& clip) {
    return {clip.start, clip.end, clip.video_offset, kavro_core::speed::rate_of(kavro_core::model::shown(clip))};
}

// The video clip at `target`: its visual and shown span.
std::optional<std::pair<kavro_core::model::Visual, Span>> video_of(const Session& session,
                                                                   const details::Target& target) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = session.doc.project.items;
        if (cut->index >= items.size() || kavro_core::model::is_gap(items[cut->index]) || !items[cut->index].visual) {
            return std::nullopt;
        }
        return std::pair{*items[cut->index].visual, span_of(items[cut->index])};
    }
    if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == layer->id) {
                return std::pair{o.visual, span_of(o)};
            }
        }
    }
    return std::nullopt;
}

bool start(std::optional<ToolJob>& slot, ToolOn on, std::function<ToolOut(const clip_job::Work&)> work) {
    try {
        slot.emplace(ToolJob{std::move(on), clip_job::ClipJob<ToolOut>(std::move(work), {})});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void apply_scenes(Session& session, const details::Target& target, const std::vector<double>& changes) {
    const double frame = 1 / session.doc.frame_rate();
    const auto clip = video_of(session, target);
    if (!clip) {
        return;  // the clip went while the job ran
    }
    const Span s = clip->second;
    std::vector<double> times;
    for (const double c : changes) {
        if (c > s.offset + frame && c < s.file_end() - frame) {
            times.push_back(s.start + (c - s.offset) / s.rate);
        }
    }
    if (times.empty()) {
        session.say(NO_SCENE);
        return;
    }
    std::sort(times.begin(), times.end(), [](double a, double b) { return std::strong_order(a, b) > 0; });
    const std::string label = plural(times.size(), "Split at {n} scene change", "Split at {n} scene changes");
    const double fps = session.doc.frame_rate();
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        (void)session.edit(label, [index = cut->index, times, fps](Snapshot snap) {
            for (const double t : times) {
                snap.items = kavro_core::edits::cuts::split_at_frame(std::move(snap.items), index, t, fps);
            }
            return snap;
        });
        return;
    }
    const auto& id = std::get<details::Layer>(target).id;
    (void)session.edit(label, [id, times, fps](Snapshot snap) {
        for (const double t : times) {
            if (auto split = kavro_core::edits::layers::split_overlay_at(
                    snap.overlays, id, "ov-" + kavro_core::names::short_id(), t, fps)) {
                snap.overlays = std::move(split->first);
            }
        }
        return snap;
    });
}

void apply_beats(Session& session, const std::string& id, const std::vector<double>& beats) {
    if (beats.size() < 2) {
        session.say("No beat found in this music");
        return;
    }
    (void)session.edit(fmt::format("Found {} beats", beats.size()), [id, beats](Snapshot snap) {
        for (std::size_t i = 0; i < snap.music.size(); ++i) {
            if (snap.music[i].id == id) {
                snap.music.edit(i).beats = beats;
            }
        }
        return snap;
    });
}

}  // namespace

std::string plural(std::size_t n, std::string_view singular, std::string_view plural) {
    std::string out(n == 1 ? singular : plural);
    if (const auto at = out.find("{n}"); at != std::string::npos) {
        out.replace(at, 3, std::to_string(n));
    }
    return out;
}

std::optional<std::string> tool_busy(const std::optional<ToolJob>& slot) {
    if (!slot) {
        return std::nullopt;
    }
    return std::string(slot->on.kind == Kind::Beats ? "Finding beats…" : "Looking for scene changes…");
}

bool split_scenes_as(Session& session, std::optional<ToolJob>& slot, const details::Target& target, bool group) {
    if (slot) {
        session.say(TOOL_BUSY);
        return false;
    }
    if (!kavro_core::model::is_own(session.doc.project)) {
        return false;
    }
    const auto clip = video_of(session, target);
    if (!clip || clip->first.kind != "video") {
        session.say(NO_SCENE);
        return false;
    }
    const auto file = kavro_core::media_files::local_file(session.doc.folder, clip->first);
    if (!file) {
        session.say(UNREAD_CLIP);
        return false;
    }
    const double from = clip->second.offset;
    const double to = clip->second.file_end();
    return start(slot, {Kind::Scenes, target, {}}, [file = *file, group, from, to](const clip_job::Work& w) {
        return kavro_media::scenes::detect(file, group, w.report, w.cancel, from, to);
    });
}

bool find_beats(Session& session, std::optional<ToolJob>& slot, std::string_view music_id) {
    if (slot) {
        session.say(TOOL_BUSY);
        return false;
    }
    const auto clip = std::find_if(session.doc.music.begin(), session.doc.music.end(),
                                   [&](const auto& m) { return m.id == music_id; });
    if (clip == session.doc.music.end()) {
        session.say(UNREAD_MUSIC);
        return false;
    }
    const auto file = kavro_core::media_files::music_file(session.doc.folder, clip->track.source, clip->track.url);
    if (!file) {
        session.say(UNREAD_MUSIC);
        return false;
    }
    // Finding beats cannot tell how far it got, and cannot be stopped half way: a cancelled run ends and is dropped.
    return start(slot, {Kind::Beats, {}, std::string(music_id)}, [file = *file](const clip_job::Work& w) -> ToolOut {
        w.report(0.3);
        return kavro_media::audio::file_beats(file);
    });
}

bool poll_tool(Session& session, std::optional<ToolJob>& slot) {
    if (!slot) {
        return false;
    }
    auto result = slot->work.take();
    if (!result) {
        return false;
    }
    ToolJob job = std::move(*slot);
    slot.reset();
    if (job.work.cancelled()) {
        return true;
    }
    const ToolOut& out = *result;
    if (job.on.kind == Kind::Scenes) {
        if (!out) {
            session.say(UNREAD_CLIP);
        } else {
            apply_scenes(session, job.on.target, *out);
        }
    } else if (!out) {
        session.say(UNREAD_MUSIC);
    } else {
        apply_beats(session, job.on.music_id, *out);
    }
    return true;
}

void tool_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& session,
               std::optional<ToolJob>& slot) {
    (void)poll_tool(session, slot);
    if (!slot) {
        return;
    }
    const unsigned percent = clip_job::percent_of(slot->work.progress());
    const bool beats = slot->on.kind == Kind::Beats;
    const std::string status =
        beats ? std::string("Finding beats…") : fmt::format("Looking for scene changes… {} %", percent);
    if (detail::draw(ui, ed, area, {280, status, percent, "ed-tool-stop"})) {
        slot->work.cancel();
    }
}

}  // namespace kavro_editor::editor::clip_tools
