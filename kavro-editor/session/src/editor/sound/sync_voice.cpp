// Lining a clip up with the voiceover by its sound: a job decodes the clip's sound and the voice around the clip at
// 16 kHz and finds where they match; the UI thread then moves the clip as one step.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "editor/sound/clip_source.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/media_files.h"
#include "kavro_core/sound/sync.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_media/audio.h"

namespace kavro_editor::editor::sound_panels {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;

constexpr std::uint32_t SYNC_RATE = 16000;
constexpr double MARGIN_S = 5;       // how far either way of its place a clip's sound is looked for
constexpr double IN_SYNC_S = 0.005;  // a smaller move would not be seen or heard
constexpr std::string_view NO_OWN = "This clip has no sound of its own to match";
constexpr std::string_view NO_VOICE = "There is no voice to match it with";
constexpr std::string_view NO_MATCH = "Its sound doesn\u2019t match the voice here";

double round_to_ms(double t) { return std::floor(t * 1000 + 0.5) / 1000; }

// The sound of `file` over `span`, mixed to one channel; empty when the file has none or cannot be read.
std::vector<float> mono_of(const fs::path& file, kavro_media::audio::Span span) {
    auto decoded = kavro_media::audio::decode_sound_track(file, span, SYNC_RATE, std::nullopt);
    if (!decoded || !decoded->has_value() || (*decoded)->channels.empty()) return {};
    auto& channels = (*decoded)->channels;
    std::vector<float> out = std::move(channels[0]);
    for (std::size_t c = 1; c < channels.size(); ++c) {
        const std::size_t n = std::min(out.size(), channels[c].size());
        for (std::size_t i = 0; i < n; ++i) out[i] += channels[c][i];
    }
    if (channels.size() > 1) {
        const float share = 1.0f / static_cast<float>(channels.size());
        for (float& v : out) v *= share;
    }
    return out;
}

// What the job decodes and compares. A layer's own sound is looked for in the voice around its place; for a cut
// the voice under it is looked for in its source around its offset. `window` is the span of the longer sound.
struct Plan {
    fs::path clip_file, voice_file;
    bool layer = false;
    kavro_media::audio::Span needle, window;
};

SyncResult match(const Plan& plan) {
    const fs::path& needle_file = plan.layer ? plan.clip_file : plan.voice_file;
    const fs::path& haystack_file = plan.layer ? plan.voice_file : plan.clip_file;
    const std::vector<float> needle = mono_of(needle_file, plan.needle);
    if (needle.empty()) return tl::make_unexpected(EditorError{std::string(plan.layer ? NO_OWN : NO_MATCH)});
    const std::vector<float> haystack = mono_of(haystack_file, plan.window);
    if (haystack.empty()) return tl::make_unexpected(EditorError{std::string(plan.layer ? NO_MATCH : NO_OWN)});
    const auto found = kavro_core::sound::sync::find_sound(needle, haystack, SYNC_RATE, SYNC_RATE);
    if (!found) return tl::make_unexpected(EditorError{std::string(NO_MATCH)});
    return plan.window.first + found->offset;
}

}  // namespace

bool SoundWork::sync_with_voice(SessionClips& s, const Target& target) {
    if (sync_asked_) {
        s.say("A clip is being matched with the voice already.");
        return false;
    }
    const auto src = detail::find_source(s, target);
    if (!src || !sound_now(s, target) || src->curved || src->rate != 1) {
        s.say(NO_OWN);
        return false;
    }
    // The voice is the recording kept beside the project. Own projects are looked at too: they are the ones
    // that can be edited, and one that holds a voiceover file is lined up against it like any other.
    const fs::path voice = s.doc.folder / "voiceover.wav";
    std::error_code ec;
    if (!fs::is_regular_file(voice, ec)) {
        s.say(NO_VOICE);
        return false;
    }
    const auto file = kavro_core::media_files::local_file(s.doc.folder, *src->visual);
    if (!file) {
        s.say(NO_OWN);
        return false;
    }
    const double length = src->end - src->start;
    Plan plan{*file, voice, std::holds_alternative<details::Layer>(target), {}, {}};
    if (plan.layer) {
        plan.needle = {src->offset, src->offset + length};
        plan.window = {std::max(src->start - MARGIN_S, 0.0), std::min(s.doc.project.duration, src->end + MARGIN_S)};
    } else {
        plan.needle = {src->start, src->end};
        double until = src->offset + length + MARGIN_S;
        if (const auto d = kavro_core::model::stored_duration(*src->visual); d && *d > 0) until = std::min(until, *d);
        plan.window = {std::max(src->offset - MARGIN_S, 0.0), until};
    }
    try {
        sync_job_ = kavro_core::work::start(sync_results_, [plan] { return match(plan); });
    } catch (const std::system_error&) {
        s.say("The clip couldn't be matched with the voice.");
        return false;
    }
    auto clip = JobClip::of(s, target);
    if (!clip) return false;
    sync_asked_ = SyncAsked{std::move(*clip), s.jobs.started("Sync with the voice")};
    return true;
}

bool SoundWork::poll_sync(SessionClips& s) {
    if (!sync_asked_) return false;
    auto result = sync_results_.try_receive();
    return result && place_sync(s, std::move(*result));
}

bool SoundWork::finish_sync(SessionClips& s) {
    if (!sync_asked_) return false;
    auto result = sync_results_.receive();
    return result && place_sync(s, std::move(*result));
}

bool SoundWork::place_sync(SessionClips& s, SyncResult result) {
    sync_job_.join();
    const SyncAsked asked = *sync_asked_;
    sync_asked_.reset();
    const auto refuse = [&](std::string why) {
        s.say(why);
        s.jobs.refused(asked.job, std::move(why));
        return false;
    };
    if (!result) return refuse(result.error().message);
    // The answer is about the clip as it was, against the voice under its place: one moved, trimmed or gone
    // meanwhile is left alone.
    const auto at = asked.clip.find(s);
    const auto src = at ? detail::find_source(s, *at) : std::nullopt;
    if (!at && at.error() == ClipLost::Gone)
        return refuse(lost_sentence(ClipLost::Gone, "its sound was being matched"));
    const auto moved_from = [](double now, double then) {
        return !(std::abs(now - then) <= kavro_core::frame_grid::TIME_TOLERANCE);
    };
    if (!src || moved_from(src->start, asked.clip.start) || moved_from(src->end, asked.clip.end)) {
        return refuse(lost_sentence(ClipLost::Changed, "its sound was being matched"));
    }
    const auto* layer = std::get_if<details::Layer>(&*at);
    const double now = layer ? asked.clip.start : asked.clip.offset;
    const double moved = layer ? round_to_ms(*result) : std::max(0.0, round_to_ms(*result));
    const double shift = std::abs(moved - now);
    if (shift < IN_SYNC_S) return refuse("Already in sync with the voice");
    constexpr std::string_view LABEL = "Synced the clip with the voice";
    const std::uint64_t said = s.said.count;
    bool done = false;
    if (layer) {
        const double end = std::min(s.doc.project.duration, moved + asked.clip.length());
        done = s.edit({.label = std::string(LABEL)}, [id = layer->id, moved, end](Snapshot snap) {
            for (std::size_t k = 0; k < snap.overlays.size(); ++k) {
                if (snap.overlays[k].id != id) continue;
                auto& o = snap.overlays.edit(k);
                o.start = moved;
                o.end = end;
                break;
            }
            return snap;
        });
    } else {
        done = s.edit({.label = std::string(LABEL)}, [i = std::get<details::Cut>(*at).index, moved](Snapshot snap) {
            if (i < snap.items.size()) snap.items.edit(i).edit_shot().video_offset = moved;
            return snap;
        });
    }
    if (!done) {
        s.jobs.refused(asked.job, s.said.since(said).value_or("Sync with the voice changed nothing."));
        return false;
    }
    s.say(fmt::format("Moved {} s to match the voice",
                      kavro_core::format::to_fixed(2, std::isfinite(shift) ? shift : 0)));
    s.jobs.landed(asked.job, std::string(LABEL));
    return done;
}

}  // namespace kavro_editor::editor::sound_panels
