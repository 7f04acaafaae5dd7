// Auto adjust and colour match: reading the pictures on a job, then one step with the seven values.
#include "kavro_editor/editor/look_work.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/adjust.h"
#include "kavro_core/media_files.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/session_clips.h"
#include "kavro_media/decode.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::look_work {
namespace {

namespace al = kavro_render::colour::auto_look;
using details::Cut;
using details::Layer;
using details::Target;

// Writes the seven values into the clip's adjustments (a cut by index, a layer by id).
void put_values(kavro_core::json::Object& values, const al::Corrections& c) {
    // Starts from the adjustments the clip already has, not from a blank set, and stores the
    // result back into the same object.
    kavro_core::adjust::put_adjust(values, al::with_auto_values(kavro_core::adjust::adjust_of(values), c));
}

// Tests for exact zeros, so even a tiny correction counts as a change.
bool all_zero(const al::Corrections& c) {
    return std::all_of(c.begin(), c.end(), [](double v) { return v == 0; });
}

// One step writing each clip's values; nothing when no clip changes.
bool commit(SessionClips& s, const std::string& label, const std::vector<std::pair<Target, al::Corrections>>& writes) {
    // The changes are prepared first and then applied one after another to a single snapshot, so
    // many clips make one edit under one label. A target that no longer has values is passed over.
    std::vector<Change> puts;
    for (const auto& [target, c] : writes) {
        auto values = s.target_extra(target);
        if (!values) continue;
        put_values(*values, c);
        puts.push_back(SessionClips::key_put(target, std::move(*values)));
    }
    return s.edit({.label = label}, [puts](Snapshot snap) {
        for (const Change& put : puts) snap = put(std::move(snap));
        return snap;
    });
}

}  // namespace

// Gathers what the job needs (file, offset, span) on the session's side, so the reading itself
// never looks at the session. Empty means the target has no picture that can be read from a local
// file.
std::optional<LookRead> look_read(const SessionClips& s, const Target& target) {
    const kavro_core::model::Visual* visual = nullptr;
    double start = 0, end = 0, offset = 0;
    if (const auto* cut = std::get_if<Cut>(&target)) {
        const auto& items = s.doc.project.items;
        // The index is tested first, because the tests after it already read that item.
        if (cut->index >= items.size() || !items[cut->index].shot().visual ||
            kavro_core::model::is_gap(items[cut->index])) {
            return std::nullopt;
        }
        const auto& item = items[cut->index];
        visual = &*item.shot().visual;
        start = item.start, end = item.end, offset = item.shot().video_offset;
    } else if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id == layer->id) {
                visual = &o.visual;
                start = o.start, end = o.end, offset = o.video_offset;
            }
        }
    }
    // Covers a layer whose id is no longer in the list.
    if (visual == nullptr) return std::nullopt;
    const auto file = kavro_core::media_files::local_file(s.doc.folder, *visual);
    if (!file) return std::nullopt;
    // The span is the clip's time on the timeline: from 4 to 9 it is 5. An end before the start
    // counts as 0.
    return LookRead{target, *file, visual->kind == "video", offset, std::max(0.0, end - start), {}};
}

// Runs on the job's thread. A video gives up to ten frames and a still picture gives one, all
// measured together.
std::optional<LookStats> read_stats(const LookRead& read) {
    // A read may bring its own way of measuring, which then replaces opening the file.
    if (read.measure) return read.measure();
    std::vector<std::vector<std::uint8_t>> kept;
    std::vector<al::Rgba> pictures;
    if (read.video) {
        auto reader =
            kavro_media::decode::VideoReader::open(read.file, 320, 320, kavro_media::decode::Decoding::Preferred);
        if (!reader) return std::nullopt;
        const double length = reader->duration();
        // The span is cut to what the file still holds: offset 3, span 10 and a file of 8 seconds
        // leave 5.
        const double span = std::max(0.0, std::min(read.span, length - read.offset));
        for (int i = 0; i < 10; ++i) {
            // Takes the middle of each tenth: with offset 3 and span 5 the times are 3.25, 3.75
            // and so on to 7.75. This keeps clear of the very first and last frames of the span.
            const double t = std::min(read.offset + span * (i + 0.5) / 10, length);
            const auto* frame = reader->frame_at(t);
            // A frame that does not decode is skipped, so fewer than ten may be measured.
            if (frame == nullptr) continue;
            kept.push_back(frame->rgba);
            pictures.push_back({kept.back(), frame->width, frame->height});
        }
        // The vectors moved as `kept` grew: the spans are taken again over their final places.
        for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i].pixels = kept[i];
    } else {
        auto picture = kavro_media::picture::read_picture(read.file);
        if (!picture) return std::nullopt;
        kept.push_back(std::move(picture->rgba));
        pictures.push_back({kept.back(), picture->width, picture->height});
    }
    return al::measure_look(pictures);
}

// The targets are positions in the present list of cuts, so they should be used before that list
// changes.
std::vector<Target> every_cut(const SessionClips& s) {
    std::vector<Target> out;
    const auto& items = s.doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].shot().visual && !kavro_core::model::is_gap(items[i])) out.emplace_back(Cut{i});
    }
    return out;
}

LookWork::~LookWork() = default;

// Targets that cannot be read are counted, not refused, and the job starts even if none is left;
// the landing then says so. Of five targets with two unreadable, three are read and the count of 2
// goes along.
bool LookWork::auto_adjust(SessionClips& s, const std::vector<Target>& targets, std::string label) {
    std::vector<LookRead> reads;
    std::size_t unread = 0;
    for (const Target& t : targets) {
        if (auto r = look_read(s, t)) {
            reads.push_back(std::move(*r));
        } else {
            ++unread;
        }
    }
    Done done;
    done.label = std::move(label);
    // Counts the targets asked for, not those readable, since it chooses between the wordings for
    // one picture and for several.
    done.many = targets.size() >= 2;
    return start(s, std::move(reads), unread, std::move(done), std::nullopt);
}

bool LookWork::auto_adjust_read(SessionClips& s, LookRead read, std::string label) {
    Done done;
    done.label = std::move(label);
    std::vector<LookRead> reads;
    reads.push_back(std::move(read));
    return start(s, std::move(reads), 0, std::move(done), std::nullopt);
}

// Both pictures must be readable before a job is started. The reference travels apart from the
// list of reads, and its presence is what makes the landing match colours and not auto adjust.
bool LookWork::colour_match(SessionClips& s, const Target& target, std::uint64_t reference) {
    Done done;
    done.label = "Colour match";
    auto own = look_read(s, target);
    auto ref = look_read(s, Cut{reference});
    if (!own || !ref) {
        s.say("Colour match couldn’t read the pictures.");
        return false;
    }
    std::vector<LookRead> reads;
    reads.push_back(std::move(*own));
    return start(s, std::move(reads), 0, std::move(done), std::move(ref));
}

// The common start of all three requests. Its refusals come before the job is entered in the
// session's list, so none leaves an entry open.
bool LookWork::start(SessionClips& s, std::vector<LookRead> reads, std::size_t unread, Done done,
                     std::optional<LookRead> reference) {
    if (busy()) {
        s.say("The colours of a clip are being read already.");
        return false;
    }
    // What each read clip was, kept to find it again when the pictures are in.
    std::vector<JobClip> clips;
    for (const LookRead& r : reads) {
        auto clip = JobClip::of(s, r.target);
        // A clip that cannot be described still gets an entry, which keeps clips and reads the
        // same length; the job pairs them by index.
        if (!clip) clip = JobClip{r.target, {}, {}, 0, 0, 0, 1, 0, 1};
        clips.push_back(std::move(*clip));
    }
    if (reference) {
        done.reference = JobClip::of(s, reference->target);
        if (!done.reference) {
            s.say("Colour match couldn’t read the pictures.");
            return false;
        }
    }
    done.unread = unread;
    // The job's number has to be in the result before the result is moved into the work below.
    done.job = s.jobs.started(done.reference ? "Colour match" : done.label);
    // The work owns all it uses, including its own handle on the channel, and sends one result at
    // the end.
    job_ = kavro_core::work::Job(
        [out = done_, reads = std::move(reads), clips = std::move(clips), done = std::move(done),
         reference = std::move(reference)]() mutable {
            // A failed reading is kept with empty stats, so the landing can count it.
            for (std::size_t i = 0; i < reads.size(); ++i) done.read.emplace_back(clips[i], read_stats(reads[i]));
            if (reference) done.reference_stats = read_stats(*reference);
            out->send(std::move(done));
        },
        wake);
    return true;
}

// Only waits for the work; the result stays in the channel until the next poll takes it.
void LookWork::finish() { job_.join(); }

bool LookWork::poll(SessionClips& s) {
    auto done = done_->try_receive();
    if (!done) return false;
    job_.join();
    job_ = {};
    // Noted before landing, so a refused job is given the sentence said during the landing, with
    // the general one as a fallback.
    const std::uint64_t said = s.said.count;
    if (auto label = land(s, *done)) {
        s.jobs.landed(done->job, std::move(*label));
    } else {
        s.jobs.refused(done->job, s.said.since(said).value_or(fmt::format("{} changed nothing.", done->label)));
    }
    return true;
}

// Runs on the session's side and finds each clip again before writing. It returns the label of the
// step made, or nothing when none was made, having said why where it knows.
std::optional<std::string> LookWork::land(SessionClips& s, const Done& done) {
    constexpr std::string_view READING = "its colours were being read";
    if (done.reference) {
        const auto& own = done.read.empty() ? std::nullopt : done.read.front().second;
        if (!own || !done.reference_stats) {
            s.say("Colour match couldn’t read the pictures.");
            return std::nullopt;
        }
        // Both land where they now are: the clip matched, and the cut it was matched to (named by its number now).
        const auto at = done.read.front().first.find(s);
        if (!at) {
            s.say(lost_sentence(at.error(), READING));
            return std::nullopt;
        }
        const auto ref = done.reference->find(s);
        if (!ref) {
            s.say(lost_sentence(ref.error(), READING, "The cut it was matched to"));
            return std::nullopt;
        }
        const al::Corrections c = al::match_values(*own, *done.reference_stats);
        if (all_zero(c)) {
            s.say("The colours already match.");
            return std::nullopt;
        }
        // The reference is a cut, as colour_match builds it from one, so the get holds. Index 2 is
        // shown as cut 3.
        std::string label = fmt::format("Colour match to cut {}", std::get<Cut>(*ref).index + 1);
        if (!commit(s, label, {{*at, c}})) return std::nullopt;
        return label;
    }
    std::vector<std::pair<Target, al::Corrections>> writes;
    // Starts from the targets refused before the job, and clips that failed during it are added
    // below.
    std::size_t unread = done.unread;
    std::optional<ClipLost> lost;  // why the last clip that moved off was not found
    std::size_t lost_count = 0;
    for (const auto& [clip, stats] : done.read) {
        if (!stats) {
            ++unread;
            continue;
        }
        if (const auto at = clip.find(s)) {
            writes.emplace_back(*at, al::auto_values(*stats));
        } else {
            lost = at.error();
            ++lost_count;
        }
    }
    // Every target asked for is counted once: clips that were lost or failed in the job are still
    // entries of done.read.
    const std::size_t asked = done.read.size() + done.unread;
    if (writes.empty()) {
        // A lost clip is told before an unread one, here and further down. With one of each, only
        // the change is mentioned.
        if (lost) {
            s.say(asked >= 2 ? std::string("The cuts changed while their colours were being read; nothing was changed.")
                             : lost_sentence(*lost, READING));
        } else {
            s.say(done.many ? "Auto adjust couldn’t read any cut." : "Auto adjust couldn’t read this picture.");
        }
        return std::nullopt;
    }
    // Says that no change is needed but still goes on to the commit, whose answer decides whether
    // the job lands.
    if (asked == 1 && all_zero(writes.front().second)) {
        s.say("This picture needs no change.");
    } else if (lost) {
        s.say(lost_count == 1
                  ? std::string("1 cut changed while its colours were being read and is left as it is; the others "
                                "are adjusted.")
                  : fmt::format("{} cuts changed while their colours were being read and are left as they are; the "
                                "others are adjusted.",
                                lost_count));
    } else if (unread == 1) {
        s.say("1 cut couldn’t be read; the others are adjusted.");
    } else if (unread >= 2) {
        s.say(fmt::format("{} cuts couldn’t be read; the others are adjusted.", unread));
    }
    // The sentences above tell of clips left out; they do not stop the others from being written,
    // in one step.
    if (!commit(s, done.label, writes)) return std::nullopt;
    return done.label;
}

}  // namespace kavro_editor::editor::look_work
