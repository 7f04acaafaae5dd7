// Render in place: the pick checked, a copy document of the range exported into the project's media folder on a
// worker, then the range replaced by one cut playing the file, unless the range changed meanwhile.
#include "kavro_editor/editor/bake.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "card.h"
#include "kavro_core/bake.h"
#include "kavro_core/clip_sound.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/export_settings.h"
#include "kavro_core/media_views.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_export/job.h"
#include "kavro_media/decode.h"

namespace kavro_editor::editor::bake {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;
namespace core_bake = kavro_core::bake;

constexpr std::size_t NAME_CHARS = 120;
constexpr std::string_view BUSY = "Clips are being rendered \u2014 wait or cancel it.";

// Numbers the jobs of this process, so two started at the same clock reading still feed different
// values to stem_of.
std::atomic<std::uint64_t> STEMS{0};

std::filesystem::path media_folder(const SessionCore& state) { return state.doc.folder / "media"; }
// The same string becomes the visual's localPath and, joined to the document's folder, names the
// file to delete, so it has to agree with media_folder.
std::string relative_path(const std::string& stem) { return fmt::format("media/{}.mp4", stem); }

// The range of the pick on the main track, or why there is none.
std::variant<core_bake::Range, core_bake::BakeWhy> run_of(const SessionCore& state) {
    const auto picked = state.editing.pick.cuts();
    return core_bake::bake_run(state.doc.project.items, std::vector<std::size_t>(picked.begin(), picked.end()));
}

// The copy document of the range: the project with only the range's cuts, beginning at 0, and no captions.
kavro_core::editor_doc::EditorDoc copy_document(const SessionCore& state, std::size_t first, std::size_t last) {
    // Works on a copy throughout, so the session's own project keeps its length, cuts and
    // captions.
    model::Project project = state.doc.project;
    const auto& items = state.doc.project.items;
    kavro_core::lists::List<model::Item> range;
    for (std::size_t i = first; i <= last; ++i) range.push_back(items[i]);
    // The range's old start is kept for bake_input and for the new length: cuts running from 12 s
    // to 20 s give a project of 8 s.
    const double start = items[first].start;
    project.duration = items[last].end - start;
    project.items = core_bake::bake_input(std::move(range), start);
    project.kind = model::Kind::Own;
    // Captions are taken out of the project's extras, the options' extras and main_captions alike.
    // The later edit replaces only items, so the project still has its own captions, and any left
    // in the copy could end up in the rendered picture as well.
    project.extra.erase("captions");
    project.options.extra.erase("captions");
    project.options.main_captions.reset();
    return kavro_core::editor_doc::EditorDoc::make(std::move(project), state.doc.folder);
}

// Whether the cuts `first`…`last` are still the ones the job started from: the same times and the same visuals.
bool range_unchanged(const SessionCore& state, const BakeJob& job) {
    const auto& items = state.doc.project.items;
    // The indexes come from when the job began, and the list may have shrunk since. They are
    // checked before any item is read; for first 2 and last 4 the job must hold 3 cuts.
    if (job.last >= items.size() || job.last + 1 < job.first || job.last - job.first + 1 != job.cuts.size()) {
        return false;
    }
    for (std::size_t k = 0; k < job.cuts.size(); ++k) {
        const model::Item& now = items[job.first + k];
        const model::Item& then = job.cuts[k];
        if (now.start != then.start || now.end != then.end ||
            now.shot().visual.has_value() != then.shot().visual.has_value()) {
            return false;
        }
        // The test above has already established that both cuts have a visual or neither does, so
        // checking one side is enough before reading both ids.
        if (now.shot().visual && now.shot().visual->id != then.shot().visual->id) return false;
    }
    return true;
}

// The visual of the written file.
model::Visual rendered_visual(const BakeJob& job, std::uint32_t width, std::uint32_t height) {
    // Needs at least one cut in the job; bake_picked stores the whole range from first to last,
    // which is never empty.
    const model::Item& first = job.cuts.front();
    const double length = job.cuts.back().end - first.start;
    json::Object v;
    v["id"] = job.stem;
    v["kind"] = "video";
    v["pexelsId"] = 0;
    v["query"] = "";
    v["sourceUrl"] = "";
    v["creatorName"] = clip_name(first, job.render);
    v["creatorUrl"] = "";
    const auto thumb =
        first.shot().visual ? kavro_core::media_views::thumbnail_url(*first.shot().visual) : std::nullopt;
    v["thumbnailUrl"] = thumb.value_or("");
    v["width"] = width;
    v["height"] = height;
    // JSON has no form for infinity or NaN, so a length that is not finite is written as null.
    v["durationSeconds"] = std::isfinite(length) ? json::Value(length) : json::Value(nullptr);
    v["source"] = "local";
    v["localPath"] = relative_path(job.stem);
    return *model::read_visual(std::move(v));
}

// Used after a cancel or an error, when the file may not have been written at all; the error code
// keeps a failed removal from throwing.
void remove_file(const SessionCore& state, const std::string& stem) {
    std::error_code ec;
    std::filesystem::remove(state.doc.folder / relative_path(stem), ec);
}

}  // namespace

// Mixes clock and counter, then shifts 16 bits away. The 48 bits left fill at most 12 hex digits,
// so the padded id has a fixed width, after local-render- or local-merge-.
std::string stem_of(bool render, std::uint64_t now_ns, std::uint64_t counter) {
    const std::uint64_t id = ((now_ns ^ (counter * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL) >> 16;
    return fmt::format("local-{}-{:012x}", render ? "render" : "merge", id);
}

// A rendered clip takes its visual's creator name, or the shot's keyword when there is no visual
// or no name. The limit is applied after the suffix is added, so a very long name loses the suffix
// first.
std::string clip_name(const model::Item& first, bool render) {
    if (!render) return "Merged clip";
    const auto creator = first.shot().visual ? model::creator_name(*first.shot().visual) : std::nullopt;
    const std::string base = creator ? std::string(*creator) : first.shot().keyword;
    return std::string(kavro_core::utf8::first(fmt::format("{} (rendered)", base), NAME_CHARS));
}

// An empty result means a bake may start. A running job is reported before the pick is looked at;
// after that the count of cuts is checked, and last the rules of bake_run for the range itself.
std::optional<std::string> bake_why(const SessionCore& state, const std::optional<BakeJob>& job, bool render) {
    if (job) return std::string(BUSY);
    const std::size_t picked = state.editing.pick.cuts().size();
    if (render && picked != 1) return std::string("Pick one clip to render it.");
    if (!render && picked < 2) return std::string("Pick two or more clips side by side to merge them.");
    const auto run = run_of(state);
    if (const auto* why = std::get_if<core_bake::BakeWhy>(&run)) return std::string(core_bake::message(*why));
    return std::nullopt;
}

// True means only that a worker has been started. The timeline stays as it is until poll_bake
// collects the result.
bool bake_picked(SessionCore& state, std::optional<BakeJob>& bake_job, bool render) {
    if (const auto why = bake_why(state, bake_job, render)) {
        state.say(*why);
        return false;
    }
    if (state.doc.project.kind == model::Kind::Lyric) return false;
    // bake_why gives back only a message, so the range is worked out again here.
    const auto run = run_of(state);
    const auto* range = std::get_if<core_bake::Range>(&run);
    if (range == nullptr) return false;
    const auto [first, last] = *range;
    const auto& items = state.doc.project.items;

    kavro_export::job::ExportJob job;
    // The document is copied before the worker starts, and the worker captures nothing but the
    // job, so editing can go on in the session while it exports.
    job.doc = copy_document(state, first, last);
    const double fps = state.doc.frame_rate();
    job.settings = kavro_core::export_settings::ExportSettings::defaults(state.doc.project.options.quality, fps);
    job.settings.done_sound = false;
    job.folder = media_folder(state);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before its epoch gives 0, not a negative count turned into a huge unsigned
    // number.
    const auto ns = now.count() > 0 ? std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() : 0;
    job.name = stem_of(render, static_cast<std::uint64_t>(ns), STEMS.fetch_add(1));
    std::error_code ec;
    std::filesystem::create_directories(job.folder, ec);

    std::vector<model::Item> cuts;
    bool has_sound = false;
    for (std::size_t i = first; i <= last; ++i) {
        // These copies are what range_unchanged later compares with the timeline. One cut with a
        // clip sound is enough to mark the whole range as having sound.
        cuts.push_back(items[i]);
        has_sound = has_sound || kavro_core::clip_sound::clip_sound_of(items[i].extra).has_value();
    }
    // Copied out before the job is moved into the worker, because poll_bake needs the stem to name
    // or delete the file.
    std::string stem = job.name;
    auto worker = [job = std::move(job)](const clip_job::Work& work) -> Outcome {
        const auto progress = [&work](const kavro_export::job::Progress& p) {
            // A total of 0 reports no progress and avoids dividing by zero.
            work.report(p.total < 1 ? 0.0 : static_cast<double>(p.done) / static_cast<double>(p.total));
        };
        // The outcome is a string for a failure and a width and height pair for success; poll_bake
        // tells them apart by that type alone.
        auto result = kavro_export::job::run_with(job, std::nullopt, job.name, progress, work.cancel);
        if (!result) return result.error().debug();
        // The credits text an export writes beside its video is for a finished video, not for a clip's media.
        if (result->credits) {
            std::error_code ec;
            std::filesystem::remove(*result->credits, ec);
        }
        if (!result->video) return std::string("no file");
        // Opening the written file shows that it can be read and gives the picture size that
        // rendered_visual stores.
        auto reader = kavro_media::decode::VideoReader::open(*result->video, 8192, 8192,
                                                             kavro_media::decode::Decoding::SoftwareOnly);
        if (!reader) return reader.error().text;
        return std::pair(reader->out_width(), reader->out_height());
    };
    // Emptied before the try, so if the thread cannot be started the slot holds no half-made job
    // and another bake can be tried.
    bake_job.reset();
    try {
        // The card asks for frames while it shows, so the job needs no waking.
        bake_job.emplace(BakeJob{std::move(cuts), std::move(stem), first, last, render, has_sound,
                                 clip_job::ClipJob<Outcome>(std::move(worker), {})});
    } catch (const std::system_error&) {
        state.say("Couldn\u2019t render the clips: no worker could be started.");
        return false;
    }
    return true;
}

// True means that a job has ended, whether it was applied, stopped, failed or overtaken by
// changes. False means there is no job or it is still working.
bool poll_bake(SessionCore& state, std::optional<BakeJob>& bake_job) {
    if (!bake_job) return false;
    auto outcome = bake_job->work.take();
    if (!outcome) return false;
    // The job is moved out and the slot cleared first, so every return below leaves room for the
    // next bake.
    BakeJob job = std::move(*bake_job);
    bake_job.reset();
    // Checked before the outcome, so a render that finished just as Cancel was clicked still
    // counts as stopped and its file is removed.
    if (job.work.cancelled()) {
        remove_file(state, job.stem);
        state.say("Stopped \u2014 nothing was changed.");
        return true;
    }
    if (const auto* error = std::get_if<std::string>(&*outcome)) {
        remove_file(state, job.stem);
        state.say(fmt::format("Couldn\u2019t render the clips: {}", *error));
        return true;
    }
    if (!range_unchanged(state, job)) {
        state.say("The clips changed while they were rendered \u2014 nothing was replaced.");
        return true;
    }
    const auto [width, height] = std::get<std::pair<std::uint32_t, std::uint32_t>>(*outcome);
    const model::Visual visual = rendered_visual(job, width, height);
    // Clip numbers in labels begin at 1: index 2 reads "Rendered clip 3", and a merge of indexes 2
    // to 4 reads "Merged 3 clips".
    const std::string label = job.render ? fmt::format("Rendered clip {}", job.first + 1)
                                         : fmt::format("Merged {} clips", job.last - job.first + 1);
    const auto sound = job.has_sound ? core_bake::Sound::Yes : core_bake::Sound::No;
    const bool applied = state.edit({.label = label}, [&job, visual, sound](Snapshot next) {
        next.items = core_bake::baked_timeline(next.items, job.first, job.last, visual, sound);
        return next;
    });
    if (applied) {
        // The range is now one cut at the index first, so the old picked indexes no longer name
        // the same cuts and the pick is set to the new one.
        state.editing.pick = Pick{};
        state.editing.pick.cut = job.first;
    }
    return true;
}

// Polls before drawing, so a finished job takes its card away in the same frame.
void bake_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionCore& session,
               std::optional<BakeJob>& job) {
    (void)poll_bake(session, job);
    if (!job) return;
    const unsigned percent = clip_job::percent_of(job->work.progress());
    const std::string status = fmt::format("Rendering\u2026 {}%", percent);
    if (clip_tools::detail::draw(ui, ed, area, {260, status, percent, "ed-bake-stop"}) && job) {
        // Only asks the worker to stop. The job stays in its slot, and blocks another bake, until
        // poll_bake takes its outcome.
        job->work.cancel();
    }
}

}  // namespace kavro_editor::editor::bake
