/*
 * Runs the slow clip tools on a worker, one at a time: splitting a clip at its scene changes,
 * finding the beats of a music clip, and lining up layers by their sound into a multi-camera clip.
 * The starting functions check their input, resolve the files and fill the shared slot; the worker
 * gets copies and does not touch the session. tool_card polls the slot, and poll_tool empties it
 * and applies the result by its kind. The document may change while a job runs, so results go to
 * clips looked up again at that time. Switching an angle needs no worker and is done at once.
 */
#include "kavro_editor/editor/tool_job.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "editor/clip_tools/card.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/multicam.h"
#include "kavro_core/media_files.h"
#include "kavro_core/names.h"
#include "kavro_core/sound/sync.h"
#include "kavro_core/speed.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_media/audio.h"
#include "kavro_media/scenes.h"

namespace kavro_editor::editor::clip_tools {
namespace {

namespace fs = std::filesystem;
using Kind = ToolOn::Kind;

constexpr std::string_view NO_SCENE = "No scene change in this clip";
constexpr std::string_view UNREAD_CLIP = "This clip can’t be read here";
constexpr std::string_view UNREAD_MUSIC = "This music can’t be read here";
// The excerpt and the sound it is searched in are both decoded at this rate, and it is passed for
// both; 30 seconds come to 480,000 samples.
constexpr std::uint32_t MULTICAM_RATE = 16'000;

// The shown part of a clip: its place on the timeline, the file time at its start and its mean rate.
struct Span {
    double start = 0;
    double end = 0;
    double offset = 0;
    double rate = 1;
    // Timeline length times rate gives the length in the file: from 10 to 14 on the timeline at
    // rate 2 and offset 2, the shown part ends at 2 + 4 * 2 = 10.
    [[nodiscard]] double file_end() const { return offset + (end - start) * rate; }
};

// Serves cuts and layers alike: the place on the timeline comes from the clip, the offset and rate
// from its shown view.
template <class Clip>
Span span_of(const Clip& clip) {
    const auto view = kavro_core::model::shown(clip);
    return {clip.start, clip.end, view.video_offset(), kavro_core::speed::rate_of(view)};
}

// The video clip at `target`: its visual and shown span.
std::optional<std::pair<kavro_core::model::Visual, Span>> video_of(const SessionCore& session,
                                                                   const details::Target& target) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = session.doc.project.items;
        // The index may be out of date, so the range is checked before the item is read, and a gap
        // is ruled out before its shot is asked for.
        if (cut->index >= items.size() || kavro_core::model::is_gap(items[cut->index]) ||
            !items[cut->index].shot().visual) {
            return std::nullopt;
        }
        return std::pair{*items[cut->index].shot().visual, span_of(items[cut->index])};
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

// The job is built before the slot is filled, so a worker that cannot be started leaves the slot
// empty. That case returns false without a message.
bool start(std::optional<ToolJob>& slot, ToolOn on, std::function<ToolOut(const clip_job::Work&)> work) {
    try {
        slot.emplace(ToolJob{std::move(on), clip_job::ClipJob<ToolOut>(std::move(work), {})});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Turns file times into splits of the clip as it stands now, which may have been moved or trimmed
// since the job began. The splits are made in one step, so one undo takes them all back.
void apply_scenes(SessionClips& session, const ToolOn& on, const std::vector<double>& changes) {
    const double frame = 1 / session.doc.frame_rate();
    // The changes are those of the clip as it was read: they split it wherever it now is, and nothing else.
    const auto found = on.clip ? on.clip->find(session) : tl::expected<details::Target, ClipLost>(on.target);
    if (!found) {
        session.say(lost_sentence(found.error(), "its scene changes were looked for"));
        return;
    }
    const details::Target& target = *found;
    const auto clip = video_of(session, target);
    if (!clip) {
        session.say(lost_sentence(ClipLost::Gone, "its scene changes were looked for"));
        return;
    }
    const Span s = clip->second;
    std::vector<double> times;
    for (const double c : changes) {
        // Changes outside the part now shown are dropped, and so are those within a frame of
        // either end, which would leave a sliver. At 25 frames a second, a part from 2 to 10 keeps
        // changes between 2.04 and 9.96.
        if (c > s.offset + frame && c < s.file_end() - frame) {
            // Maps file time back to the timeline: with start 10, offset 2 and rate 2, a change at
            // 6 in the file falls at 10 + 4 / 2 = 12.
            times.push_back(s.start + (c - s.offset) / s.rate);
        }
    }
    if (times.empty()) {
        session.say(NO_SCENE);
        return;
    }
    // Latest first, because the splits below keep addressing the same index or id, which must stay
    // with the earlier piece. For a cut from 10 to 14, splitting at 12 leaves 10 to 12 at that
    // index, where a split at 11 still fits; the other way round, 12 would lie in the next cut.
    std::sort(times.begin(), times.end(), [](double a, double b) { return std::strong_order(a, b) > 0; });
    const std::string label = plural(times.size(), "Split at {n} scene change", "Split at {n} scene changes");
    const double fps = session.doc.frame_rate();
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        (void)session.edit({.label = label}, [index = cut->index, times, fps](Snapshot snap) {
            for (const double t : times) {
                snap.items = kavro_core::edits::cuts::split_at_frame(std::move(snap.items), index, t, fps);
            }
            return snap;
        });
        return;
    }
    const auto& id = std::get<details::Layer>(target).id;
    (void)session.edit({.label = label}, [id, times, fps](Snapshot snap) {
        // Every split gets a fresh id for the new piece. One that is refused is passed over, and
        // the remaining times are still tried.
        for (const double t : times) {
            if (auto split = kavro_core::edits::layers::split_overlay_at(
                    snap.overlays, id, "ov-" + kavro_core::names::short_id(), t, fps)) {
                snap.overlays = std::move(split->first);
            }
        }
        return snap;
    });
}

// Fewer than two beats give no interval, so they count as none found and the music keeps what it
// had.
void apply_beats(SessionCore& session, const std::string& id, const std::vector<double>& beats) {
    if (beats.size() < 2) {
        session.say("No beat found in this music");
        return;
    }
    (void)session.edit({.label = fmt::format("Found {} beats", beats.size())}, [id, beats](Snapshot snap) {
        for (std::size_t i = 0; i < snap.music.size(); ++i) {
            // The music is matched by id inside the step. If it was deleted during the job,
            // nothing matches and the snapshot goes back as it came.
            if (snap.music[i].id == id) {
                snap.music.edit(i).beats = beats;
            }
        }
        return snap;
    });
}

// The mono sound of `file` at 16 kHz from `from` for `seconds` (each channel's samples divided by the channel count
// and summed); none without a file, sound or samples.
std::optional<std::vector<float>> mono_sound(const std::optional<fs::path>& file, double from, double seconds) {
    if (!file) {
        return std::nullopt;
    }
    auto sound = kavro_media::audio::decode_sound_track(*file, kavro_media::audio::Span{from, from + seconds},
                                                        MULTICAM_RATE, std::nullopt);
    // Three cases end here: decoding failed, the file has no sound track, or the track has no
    // channels.
    if (!sound || !*sound || (*sound)->channels.empty()) {
        return std::nullopt;
    }
    const auto& channels = (*sound)->channels;
    // The first channel sets the length: samples of a longer channel are left out, and a shorter
    // one adds nothing past its end.
    std::vector<float> mono(channels[0].size(), 0.0f);
    const auto n = static_cast<float>(channels.size());
    for (const auto& c : channels) {
        for (std::size_t i = 0; i < mono.size() && i < c.size(); ++i) {
            // Dividing before adding keeps the sum within the range of the samples: 0.4 on the
            // left and 0.2 on the right give 0.3.
            mono[i] += c[i] / n;
        }
    }
    if (mono.empty()) {
        return std::nullopt;
    }
    return mono;
}

// The picked layers in angle order: by start, then by lane (a stable sort of the list order).
std::vector<const kavro_core::overlays::Overlay*> angle_order(const SessionCore& session,
                                                              const std::vector<std::string>& ids) {
    // The pointers lead into the session's layer list, so they must not be used after an edit. Ids
    // whose layer has gone are simply left out.
    std::vector<const kavro_core::overlays::Overlay*> out;
    for (const auto& o : session.doc.overlays) {
        if (std::find(ids.begin(), ids.end(), o.id) != ids.end()) {
            out.push_back(&o);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) {
        // std::strong_order puts all doubles in one total order, which the sort needs to behave
        // predictably.
        if (const auto c = std::strong_order(a->start, b->start); c != 0) {
            return c < 0;
        }
        return a->lane < b->lane;
    });
    return out;
}

// Lines each clip's sound (from second 1, 6 s long) up inside the first clip's first 30 s.
MulticamOut line_up(const std::vector<std::pair<std::string, std::optional<fs::path>>>& clips,
                    const clip_job::Work& w) {
    MulticamOut out;
    const std::size_t n = clips.size();
    // The first clip is the reference and must exist. If its sound can't be read, every later
    // angle is listed as failed.
    const auto base = mono_sound(clips[0].second, 0, 30);
    // `k` is the angle's number as the user sees it, counted from 1, so the failures can be shown
    // as they are; its clip is at `k - 1`.
    for (std::size_t k = 2; k <= n; ++k) {
        // Leaves with a partial result, which is harmless because poll_tool drops the result of a
        // cancelled job.
        if (w.cancel.load()) {
            break;
        }
        w.report(std::min(static_cast<double>(k - 1) / static_cast<double>(n), 1.0));
        const auto excerpt = base ? mono_sound(clips[k - 1].second, 1, 6) : std::nullopt;
        const auto match =
            excerpt ? kavro_core::sound::sync::find_sound(*excerpt, *base, MULTICAM_RATE, MULTICAM_RATE) : std::nullopt;
        if (!match) {
            out.failed.push_back(k);
            continue;
        }
        // The excerpt begins at second 1 of its clip, so the shift is what turns a time in the
        // first clip into a time in this one. Found at 4.5, it gives 1 - 4.5 = -3.5. The key is
        // the visual's id, not the layer's.
        out.shifts[clips[k - 1].first] = 1 - match->offset;
    }
    return out;
}

void apply_multicam(SessionCore& session, const std::vector<std::string>& ids, const MulticamOut& found) {
    const auto order = angle_order(session, ids);
    if (order.empty()) {
        return;
    }
    // Copied before the edit, since `order` points into the layer list that the edit replaces.
    const std::string first = order.front()->id;
    const std::size_t n = std::min<std::size_t>(ids.size(), 9);
    const std::string mc = "mc-" + fresh_hex8();
    const bool made =
        session.edit({.label = fmt::format("Make multi-camera clip ({} angles)", n)}, [ids, found, mc](Snapshot snap) {
            // Grouped again on the step's own layers. If they no longer qualify, the snapshot
            // stays unchanged.
            if (auto layers = kavro_core::edits::multicam::make_multicam(snap.overlays, ids, found.shifts, mc)) {
                snap.overlays = std::move(*layers);
            }
            return snap;
        });
    if (!made) {
        return;
    }
    session.editing.pick = edit::Pick::of_overlay(first);
    // Angles that could not be matched do not stop the clip from being made; they are named
    // afterwards by their numbers.
    if (found.failed.size() == 1) {
        session.say(fmt::format("Angle {} couldn’t be lined up by its sound — put at the start.", found.failed[0]));
    } else if (found.failed.size() > 1) {
        session.say(fmt::format("Angles {} couldn’t be lined up by their sound — put at the start.",
                                fmt::join(found.failed, ", ")));
    }
}

}  // namespace

// Only the first "{n}" is replaced, and a text without one stays as it is. The plural serves every
// count but 1, so 0 takes it too.
std::string plural(std::size_t n, std::string_view singular, std::string_view plural) {
    std::string out(n == 1 ? singular : plural);
    if (const auto at = out.find("{n}"); at != std::string::npos) {
        out.replace(at, 3, std::to_string(n));
    }
    return out;
}

// None means that the slot is free. Scenes leaves the switch and takes the sentence at the end, so
// that the function returns on every path.
std::optional<std::string> tool_busy(const std::optional<ToolJob>& slot) {
    if (!slot) {
        return std::nullopt;
    }
    switch (slot->on.kind) {
        case Kind::Beats:
            return std::string("Finding beats…");
        case Kind::Multicam:
            return std::string("Lining up the angles…");
        case Kind::Scenes:
            break;
    }
    return std::string("Looking for scene changes…");
}

// True means only that the worker was started; the splits are made later, when poll_tool takes the
// result.
bool split_scenes_as(SessionClips& session, std::optional<ToolJob>& slot, const details::Target& target, bool group) {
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
    // The search is limited to the shown part, with both bounds in file seconds, as apply_scenes
    // expects of the changes it gets.
    const double from = clip->second.offset;
    const double to = clip->second.file_end();
    // JobClip notes the clip as it is now, so that it can be found again after edits made during
    // the search.
    return start(slot, {Kind::Scenes, target, JobClip::of(session, target), {}, {}},
                 [file = *file, group, from, to](const clip_job::Work& w) {
                     return kavro_media::scenes::detect(file, group, w.report, w.cancel, from, to);
                 });
}

// Keeps the music's id rather than its place in the list, so the beats reach the right clip even
// if the list changes meanwhile.
bool find_beats(SessionCore& session, std::optional<ToolJob>& slot, std::string_view music_id) {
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
    return start(slot, {Kind::Beats, {}, std::nullopt, std::string(music_id), {}},
                 [file = *file](const clip_job::Work& w) -> ToolOut {
                     w.report(0.3);
                     return kavro_media::audio::file_beats(file);
                 });
}

// True when a job ended in this call, cancelled or not; false when there is none or it still runs.
bool poll_tool(SessionClips& session, std::optional<ToolJob>& slot) {
    if (!slot) {
        return false;
    }
    auto result = slot->work.take();
    if (!result) {
        return false;
    }
    // The job is moved out and the slot freed before the result is applied, so every way out below
    // leaves room for a new job.
    ToolJob job = std::move(*slot);
    slot.reset();
    if (job.work.cancelled()) {
        return true;
    }
    if (const auto* lined = std::get_if<MulticamOut>(&*result)) {
        apply_multicam(session, job.on.layers, *lined);
        return true;
    }
    // Scenes and beats share this type, so the kind tells them apart. No value means the file
    // could not be read; an empty list means it was read and nothing was found.
    const auto& out = std::get<std::optional<std::vector<double>>>(*result);
    if (job.on.kind == Kind::Scenes) {
        if (!out) {
            session.say(UNREAD_CLIP);
        } else {
            apply_scenes(session, job.on, *out);
        }
    } else if (!out) {
        session.say(UNREAD_MUSIC);
    } else {
        apply_beats(session, job.on.music_id, *out);
    }
    return true;
}

// Polls first, so a finished job is applied and its card gone in the same frame.
void tool_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionClips& session,
               std::optional<ToolJob>& slot) {
    (void)poll_tool(session, slot);
    if (!slot) {
        return;
    }
    const unsigned percent = clip_job::percent_of(slot->work.progress());
    std::string status = fmt::format("Looking for scene changes… {} %", percent);
    // Beats show no percentage, because their progress is one fixed value.
    if (slot->on.kind == Kind::Beats) {
        status = "Finding beats…";
    } else if (slot->on.kind == Kind::Multicam) {
        status = fmt::format("Lining up the angles… {} %", percent);
    }
    if (detail::draw(ui, ed, area, {280, status, percent, "ed-tool-stop"})) {
        // Only asks the worker to stop; the card stays until the job has ended and is polled.
        slot->work.cancel();
    }
}

// Checks the pick by a trial grouping without shifts, whose result is thrown away. This comes
// before the check for a running job, so an unsuitable pick is told so even while a tool is busy.
bool make_multicam_from_pick(SessionCore& session, std::optional<ToolJob>& slot) {
    const std::vector<std::string> ids = session.editing.pick.overlays();
    if (!kavro_core::edits::multicam::make_multicam(session.doc.overlays, ids, {}, "check")) {
        session.say("Pick 2 to 9 clips on the tracks over the video.");
        return false;
    }
    if (slot) {
        session.say(TOOL_BUSY);
        return false;
    }
    // A layer without a local file stays in the list with an empty path. Leaving it out would
    // shift the numbers of the angles after it; line_up counts it as failed instead.
    std::vector<std::pair<std::string, std::optional<fs::path>>> clips;
    for (const auto* o : angle_order(session, ids)) {
        clips.emplace_back(o->visual.id, kavro_core::media_files::local_file(session.doc.folder, o->visual));
    }
    return start(slot, {Kind::Multicam, {}, std::nullopt, {}, ids},
                 [clips = std::move(clips)](const clip_job::Work& w) -> ToolOut { return line_up(clips, w); });
}

// Returns false when the layer is missing or not multi-camera, when the angle can't show there, or
// when the step did not land.
bool switch_angle_here(SessionCore& session, std::string_view id, std::uint64_t angle) {
    const auto& layers = session.doc.overlays;
    const auto it = std::find_if(layers.begin(), layers.end(), [&](const auto& o) { return o.id == id; });
    if (it == layers.end() || !kavro_core::edits::multicam::multicam_of(it->extra)) {
        return false;
    }
    const double t = session.playhead;
    // Both ends are excluded: on a layer from 5 to 9 a playhead at 6 is passed on, while at 5, at
    // 9 or outside no time is given.
    const bool here = t > it->start && t < it->end;
    const double fps = session.doc.frame_rate();
    // Worked out before the step, so a refusal can be explained without touching the history. A
    // frame rate that is not above zero is replaced by 30.
    auto switched =
        kavro_core::edits::multicam::switch_angle(layers, id, angle, here ? std::optional(t) : std::nullopt,
                                                  "ov-" + kavro_core::names::short_id(), fps > 0 ? fps : 30);
    if (!switched) {
        session.say("That angle can’t show here (its clip starts later).");
        return false;
    }
    const std::string shown = switched->second;
    const bool done =
        session.edit({.label = fmt::format("Angle {}", angle + 1)}, [list = std::move(switched->first)](Snapshot snap) {
            snap.overlays = list;
            return snap;
        });
    // The pick moves to the layer now showing the angle only once the step has landed; before that
    // its id may not exist in the document.
    if (done) {
        session.editing.pick = edit::Pick::of_overlay(shown);
    }
    return done;
}

}  // namespace kavro_editor::editor::clip_tools
