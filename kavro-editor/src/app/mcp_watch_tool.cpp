// The outside tool that watches the open video in one call: a storyboard of chosen moments drawn off the UI thread
// into one JPEG contact sheet, and a text account of what is on screen at each moment, the tracks, the music, the
// effects, the markers and what is said.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/frames.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/spoken.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/effects.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/mcp/watch.h"
#include "kavro_export/cover.h"
#include "kavro_export/job.h"
#include "kavro_export/sound.h"
#include "kavro_media/picture.h"
#include "kavro_render/frames.h"
#include "kavro_text/captions/cues.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

using kavro_os::window::Context;
using mcp::Call;
using mcp::Reply;
using mcp::watch::clock;

namespace watching {
namespace {

using mcp::watch::MOST_FRAMES;
// Caps the caption lines in one reply; with 350 cues, said_lines writes 300 and then a line saying
// 50 more.
constexpr std::size_t MOST_CUES = 300;

// The moments to show: the times asked for (at most 36, kept within the video), else one in the middle of each
// picture cut when they fit in `frames`, else `frames` spread evenly.
std::vector<double> moments(const kavro_core::editor_doc::EditorDoc& doc, std::uint64_t frames,
                            const std::vector<double>& asked) {
    // A negative duration becomes 0 here because std::clamp below needs its lower bound to be no
    // greater than its upper one.
    const double length = std::max(0.0, doc.project.duration);
    std::vector<double> out;
    // Times asked for override `frames` entirely. They keep the caller's order and any repeats,
    // and those past the cap are dropped.
    if (!asked.empty()) {
        for (std::size_t i = 0; i < asked.size() && i < MOST_FRAMES; ++i) {
            out.push_back(std::clamp(asked[i], 0.0, length));
        }
        return out;
    }
    // Zero frames becomes 1, which also keeps the division in the even spread from being by zero.
    const std::size_t n = std::clamp<std::uint64_t>(frames, 1, MOST_FRAMES);
    // Gaps and cuts of no length give no moment. A cut from 2 to 6 s gives 4 s, well away from the
    // edges it shares with its neighbours.
    for (const auto& cut : doc.project.items) {
        if (!kavro_core::model::is_gap(cut) && cut.start < cut.end) {
            out.push_back((cut.start + cut.end) / 2);
        }
    }
    // All cuts or none: 12 cuts fit in 12 frames, but with 13 the middles are thrown away and the
    // even spread is used, so no cut is favoured by coming first. A video of gaps alone also gets
    // the spread.
    if (!out.empty() && out.size() <= n) {
        return out;
    }
    out.clear();
    // Each moment is the middle of one of n equal slices, so neither the very start nor the very
    // end is picked: 12 s in 3 frames gives 2, 6 and 10 s.
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(length * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
    }
    return out;
}

// Keeps text typed over several lines from breaking the one-entry-per-line layout of the account.
// Each character is replaced on its own, so "\r\n" becomes two spaces.
std::string one_line(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
}

// "text “…”", or "clip beach.mp4" / "picture sunset.jpg" by its creator, its file or its kind.
std::string visual_name(const kavro_core::model::Visual& v) {
    // A graphic's own text wins over creator and file, since the words are what the viewer sees. A
    // graphic without a text string falls through to the naming below.
    const auto& extra = v.extra.get();
    if (const auto* g = extra.if_contains("graphic"); g != nullptr && g->is_object()) {
        if (const auto* t = g->get_object().if_contains("text"); t != nullptr && t->is_string()) {
            return fmt::format("text \u201c{}\u201d", one_line(t->get_string()));
        }
    }
    const std::string_view word = v.kind == "video" ? "clip" : "picture";
    std::string name;
    // An empty creator name counts as none. The file is then named by its last path part only, so
    // "/videos/trip/beach.mp4" reads "beach.mp4"; `linkedPath` is read only when there is no
    // `localPath` key.
    if (const auto creator = kavro_core::json::str_of(extra, "creatorName"); creator && !creator->empty()) {
        name = *creator;
    } else if (const auto path =
                   kavro_core::json::str_of(extra, extra.contains("localPath") ? "localPath" : "linkedPath")) {
        name = std::filesystem::path(std::string(*path)).filename().string();
    }
    // With neither creator nor file the kind itself stands in, so a nameless video reads "clip
    // video".
    return fmt::format("{} {}", word, name.empty() ? v.kind : name);
}

std::string cut_name(const kavro_core::model::Item& cut) {
    const auto* v = cut.shot().visual.get();
    return kavro_core::model::is_gap(cut) || v == nullptr ? std::string("black gap") : visual_name(*v);
}

std::string plain_number(double v) { return fmt::format("{}", v); }

// Writes one numbered line per moment, in the order of `times`. The same list is given to the
// sheet, so the text and the pictures must keep sharing it for line k to describe frame k.
std::string frame_lines(const kavro_core::editor_doc::EditorDoc& doc, const std::vector<double>& times) {
    std::string out;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double t = times[k];
        std::vector<std::string> seen;
        const auto& items = doc.project.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The start is inside and the end is outside, here and for layers and effects below:
            // with cuts 0–4 and 4–8, a moment at 4 s belongs to the second alone.
            if (items[i].start <= t && t < items[i].end) {
                const bool black = kavro_core::model::is_gap(items[i]) || !items[i].shot().visual;
                seen.push_back(black ? fmt::format("cut {} (black gap)", i + 1)
                                     : fmt::format("cut {} ({})", i + 1, cut_name(items[i])));
                // One cut is enough for a moment on the main track; the layers and effects below
                // have no such stop because several may be on at once.
                break;
            }
        }
        for (const auto& o : doc.overlays) {
            if (o.start <= t && t < o.end) {
                seen.push_back(fmt::format("layer {} ({})", o.id, visual_name(o.visual)));
            }
        }
        for (const auto& e : doc.effects) {
            if (e.start <= t && t < e.end) {
                seen.push_back(fmt::format("effect {}", editor::effects::effect_name(e.effect)));
            }
        }
        out += fmt::format("{}. {} \u2014 {}\n", k + 1, clock(t),
                           seen.empty() ? "nothing" : fmt::format("{}", fmt::join(seen, ", ")));
    }
    return out;
}

// Cuts are listed by position and everything else by id. The "cut N" numbers match those in
// frame_lines, and the index beside each is one lower: cut 3 is index 2.
std::string track_lines(const kavro_core::editor_doc::EditorDoc& doc) {
    std::string out = "\nMain track (index from 0 for the tools; cut N = index N\u22121):\n";
    const auto& items = doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& cut = items[i];
        std::vector<std::string> extras;
        // Speed, transition and filter are added only when the cut carries them, so a plain cut
        // ends after its name with no brackets.
        if (const auto speed = kavro_core::json::num_of(cut.extra, "speed")) {
            extras.push_back(fmt::format("speed {}\u00d7", plain_number(*speed)));
        }
        if (const auto in = kavro_core::model::transition_in(cut)) {
            extras.push_back(fmt::format("transition in: {} {:.1f} s", editor::transitions::name_of(in->type),
                                         kavro_core::format::spoken(in->duration)));
        }
        // The filter must be an object with a string `id`; any other shape is passed over and the
        // cut is still listed.
        if (const auto* f = cut.extra.get().if_contains("filter"); f != nullptr && f->is_object()) {
            if (const auto* id = f->get_object().if_contains("id"); id != nullptr && id->is_string()) {
                extras.push_back(fmt::format("filter {}", std::string_view(id->get_string())));
            }
        }
        out += fmt::format("- cut {} (index {}): {}\u2013{} {}{}\n", i + 1, i, clock(cut.start), clock(cut.end),
                           cut_name(cut), extras.empty() ? "" : fmt::format(" [{}]", fmt::join(extras, ", ")));
    }
    // Layers, music and effects each get a heading only when there is something under it, unlike
    // the main track, whose heading is always written.
    if (!doc.overlays.empty()) {
        out += "\nLayers over the video:\n";
        for (const auto& o : doc.overlays) {
            // Lanes are stored from 0 and shown from 1, so lane 0 reads "track 1".
            out += fmt::format("- {} on track {}: {}\u2013{} {}\n", o.id, o.lane + 1, clock(o.start), clock(o.end),
                               visual_name(o.visual));
        }
    }
    if (!doc.music.empty()) {
        out += "\nMusic and sounds:\n";
        for (const auto& m : doc.music) {
            out += fmt::format("- {}: {}\u2013{} \u201c{}\u201d at {:.1f} dB\n", m.id, clock(m.start), clock(m.end),
                               m.track.title, kavro_core::format::spoken(m.volume_db));
        }
    }
    if (!doc.effects.empty()) {
        out += "\nEffects:\n";
        for (const auto& e : doc.effects) {
            out += fmt::format("- {}: {}\u2013{} {}\n", e.id, clock(e.start), clock(e.end),
                               editor::effects::effect_name(e.effect));
        }
    }
    return out;
}

std::string said_lines(const kavro_core::editor_doc::EditorDoc& doc) {
    std::string out;
    if (!doc.markers.empty()) {
        std::vector<std::string> at;
        for (const auto& m : doc.markers) {
            at.push_back(clock(m.time));
        }
        out += fmt::format("\n\nMarkers: {}\n", fmt::join(at, ", "));
    }
    const auto cues = kavro_text::captions::caption_cues_of(doc.project, 0);
    // The markers gathered so far are kept in this early answer; only the caption list is replaced
    // by the hint.
    if (cues.empty()) {
        return out + "\nWhat is said: no captions yet (auto_captions hears the speech and makes them).";
    }
    out += "\nWhat is said (the captions):\n";
    for (std::size_t i = 0; i < cues.size() && i < MOST_CUES; ++i) {
        out += fmt::format("[{}\u2013{}] {}\n", clock(cues[i].start), clock(cues[i].end), one_line(cues[i].text));
    }
    if (cues.size() > MOST_CUES) {
        out += fmt::format("\u2026 and {} more (get_captions has them all).\n", cues.size() - MOST_CUES);
    }
    return out;
}

// Joins the parts known from the document alone. What an export leaves out is added later by
// `answer`, because the missing media is known only once the frames are drawn.
std::string summary(const kavro_core::editor_doc::EditorDoc& doc, const std::vector<double>& times) {
    return fmt::format("Video \u201c{}\u201d: {} long, shape {}, {} fps.\n", doc.project.name,
                       clock(doc.project.duration), doc.frame(), plain_number(doc.frame_rate())) +
           "\nThe storyboard's frames, left to right then down (each numbered with its time):\n" +
           frame_lines(doc, times) + track_lines(doc) + said_lines(doc);
}

// What the worker hands the frame loop: the reply, once made.
struct Slot {
    // Guards `reply`, which the worker writes and the frame loop reads.
    std::mutex lock;
    // Empty until the worker is done, and empty again once the wait has taken it.
    std::optional<Reply> reply;
};

// Draws the frames and makes the reply; runs on the worker thread with its own copy of the project.
// What an export made now would leave out, as its answer says it: the media of the frames shown that is not on
// this computer, the sounds whose files are gone, and the rows muted or hidden in the editor (`rows`).
std::string left_out_lines(const kavro_core::editor_doc::EditorDoc& doc, std::vector<std::string> missing,
                           const kavro_core::timeline::scene::TrackSet& muted, const std::vector<std::string>& rows) {
    // Fills in a result for an export that never ran, so that the sentences come from the same
    // `left_out` function that takes a real result.
    kavro_export::job::ExportResult would;
    would.missing = std::move(missing);
    would.unheard = kavro_export::sound::missing_sounds(doc, muted);
    const auto left = editor::export_window::left_out(would, rows);
    if (left.empty()) {
        return {};
    }
    std::string out = "\n\nWhat an export leaves out now:\n";
    for (const auto& sentence : left) {
        out += fmt::format("- {}\n", sentence);
    }
    return out;
}

// Works only from its arguments and never touches the app or the editor, which is what lets it run
// off the UI thread.
Reply answer(const kavro_core::editor_doc::EditorDoc& doc, const std::vector<double>& times, mcp::watch::Cell cell,
             const std::string& summary_text, const kavro_core::timeline::scene::TrackSet& muted,
             const std::vector<std::string>& rows) {
    kavro_render::frames::FrameDrawer drawer(cell.width, cell.height);
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::string> missing;
    // Must come before the text is put together: this call fills `missing`, which is then moved
    // into left_out_lines.
    auto drawn = kavro_export::cover::frames_at(doc, times, drawer, &missing);
    const std::string text = summary_text + left_out_lines(doc, std::move(missing), muted, rows);
    for (auto& p : drawn) {
        // A picture of another size is swapped for an empty one, not removed, so the pictures
        // after it keep their places beside their times.
        pictures.push_back(p.width == cell.width && p.height == cell.height ? std::move(p.rgba)
                                                                            : std::vector<std::uint8_t>{});
    }
    const auto sheet = mcp::watch::sheet(pictures, times, cell);
    // Without a sheet the written account still goes out alone, as it does below when the JPEG
    // cannot be made.
    if (!sheet) {
        return Reply::text(text);
    }
    // Filling with 255 sets every alpha byte to opaque in advance, since the copy below writes
    // only the three colour bytes. The cast comes first so that the product is computed in
    // std::size_t.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(sheet->width) * sheet->height * 4, 255);
    for (std::size_t i = 0, n = static_cast<std::size_t>(sheet->width) * sheet->height; i < n; ++i) {
        // Three bytes per pixel in, four out: pixel 2 is read from bytes 6–8 and written to 8–10,
        // leaving byte 11 at 255.
        std::copy_n(&sheet->rgb[i * 3], 3, &rgba[i * 4]);
    }
    const auto jpeg = kavro_media::picture::jpeg({std::move(rgba), sheet->width, sheet->height}, 80);
    return jpeg ? Reply::image_jpeg(*jpeg, text) : Reply::text(text);
}

// Reads everything it needs from the live editor here, then hands copies to a job. A call that
// cannot be served is answered at once through `now`; otherwise the returned Wait delivers the
// reply later.
std::optional<Wait> watch_video(KavroApp& app, Context& ctx, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return now(call, fail(NO_PROJECT));
    }
    // Written as "not greater than" so that a NaN length is turned away too, along with zero and
    // negative ones.
    if (!(ed->length() > 0)) {
        return now(call, fail("The video is empty \u2014 nothing to watch yet."));
    }
    std::vector<double> asked;
    if (const auto* list = arg(call, "times"); list != nullptr && list->is_array()) {
        for (const auto& v : list->get_array()) {
            // Entries that are not finite numbers are skipped without an error; a NaN would pass
            // through std::clamp unchanged. If none are left, `asked` is empty and the moments are
            // chosen as if no times had been given.
            if (v.is_number() && std::isfinite(v.to_number<double>())) {
                asked.push_back(v.to_number<double>());
            }
        }
    }
    const auto times = moments(ed->doc, whole_arg(call, "frames").value_or(12), asked);
    const auto ratio = kavro_core::frames::ratio(ed->doc.frame());
    const auto cell = mcp::watch::cell(ratio.width, ratio.height, whole_arg(call, "width"));
    auto text = summary(ed->doc, times);
    // Shared by the worker and the wait, so it lasts as long as either still holds it.
    auto slot = std::make_shared<Slot>();
    // The job outlives the frame that started it: the wait holds it until the reply is taken.
    auto job = std::make_shared<kavro_core::work::Job>(
        [slot, doc = editor::export_window::doc_copy(*ed), times, cell, text = std::move(text),
         muted = ed->editing.muted, rows = editor::export_window::rows_left_out(*ed), wake = ctx.waker()]() mutable {
            // The slow drawing is done before the lock is taken, so a frame that checks the slot
            // meanwhile is not held up.
            Reply made = answer(doc, times, cell, text, muted, rows);
            {
                const std::lock_guard<std::mutex> hold(slot->lock);
                slot->reply = std::move(made);
            }
            // Comes after the lock is released and the reply stored, so the frame it wakes finds
            // the reply there. The waker may be empty, hence the test.
            if (wake) {
                wake();
            }
        });
    // `call` is moved only now, after its arguments have been read. Capturing `job`, though the
    // lambda never uses it, is what keeps the job alive.
    return Wait{std::move(call),
                [slot, job](KavroApp&, Context&) -> std::optional<Reply> {
                    const std::lock_guard<std::mutex> hold(slot->lock);
                    // Gives nothing until the worker has stored a reply, then hands it over and
                    // clears the slot, so it is delivered once.
                    return std::exchange(slot->reply, std::nullopt);
                },
                LONG_WAIT_FRAMES, "The frames took too long to draw."};
}

constexpr Tool TOOLS[] = {{"watch_video", watch_video}};

}  // namespace
}  // namespace watching

// The span points into a constexpr array with static storage, so it stays valid for the whole run.
std::span<const Tool> watch_tools() { return watching::TOOLS; }

}  // namespace kavro_editor::app::mcp_tools::kit
