/*
 * Runs the AI upscale of one clip at a time, from the switch in the clip's panel to the swapped
 * picture. `section` draws the controls and calls `upscale_clip`, which checks the clip and starts
 * a worker that holds its own copies of what it needs. The job sits in `Upscale::job`, and `card`
 * collects its result through `poll_upscale` before drawing progress. The timeline changes only at
 * that last step, through `swap_upscaled`, and the clip is looked up again there because it may
 * have changed meanwhile. A copy remembers its source, so turning the upscale off or running it
 * again goes back to that source.
 */
#include "kavro_editor/editor/upscale_job.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

#include "editor/clip_tools/card.h"
#include "editor/clip_tools/swap.h"
#include "kavro_core/edits/reverse.h"
#include "kavro_core/look_num.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/reverse_job.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_media/probe.h"
#include "kavro_media/upscale.h"
#include "kavro_net/models.h"
#include "kavro_os/fs.h"
#include "kavro_speech/upscale.h"

namespace kavro_editor::editor::upscale {
namespace {

namespace fs = std::filesystem;
namespace ups = kavro_core::edits::upscale;
using kavro_core::model::Visual;

constexpr double FIRST_STRENGTH = 50;
constexpr float ROW = 34;

// The visual an upscale starts from: the source an upscaled copy was made from, else the clip's own.
Visual source_of(const Visual& shown) { return ups::upscale_original(shown).value_or(shown); }

// Whether the job at work belongs to the clip at `target`.
bool job_here(const Upscale& up, const details::Target& target) { return up.job && up.job->target == target; }

// Used for the slider's value, the Apply button and the step's label, so all three show a strength
// rounded the same way.
double whole(double v) { return kavro_core::look_num::round_away(v, 1); }

}  // namespace

// Both directions go through here: a finished job puts the copy on the clip, and `remove_upscale`
// puts the source back. `shown` is the visual the caller found on the clip, and its id goes along
// with the swap.
bool swap_upscaled(SessionCore& s, const details::Target& target, const Visual& shown, const Visual& next,
                   std::string_view label) {
    return clip_tools::detail::swap_clip_visual(s, target, shown.id, label,
                                                [next](auto& clip) { kavro_core::model::show(clip, next); });
}

// Returns false and changes nothing when `target` shows no video or when its visual is not an
// upscaled copy. The copy's file is not deleted here.
bool remove_upscale(SessionCore& s, const details::Target& target) {
    const auto shown = speed_tab::shown_video(s, target);
    if (!shown) {
        return false;
    }
    const auto source = ups::upscale_original(*shown);
    if (!source) {
        return false;
    }
    return swap_upscaled(s, target, *shown, *source, "AI upscale off");
}

namespace {

// The upscaler's network and how it is fetched.
struct ModelSource {
    kavro_net::models::SpeechModel model;
    kavro_net::models::DownloadOptions download;
};

// The upscaler's network in the data folder: kept, or downloaded now (once; a file placed there by hand is taken
// only when it is the published network, anything else is set aside first, so the runtime is never fed a stranger);
// why not, as the end of the sentence "Couldn't upscale the clip: …". On the job's thread.
tl::expected<void, EditorError> fetch_model(const fs::path& data_folder, const std::atomic<bool>& cancel,
                                            const ModelSource& source) {
    namespace models = kavro_net::models;
    // A model already in the folder ends the work here, before any request is made.
    if (models::model_path(data_folder, source.model)) return {};
    // The download wants a shared flag of its own while the job has only a reference to its flag,
    // so the job's flag is copied across: once now, and again on each progress call. A cancel
    // therefore reaches the download when it next reports progress.
    const auto stop = std::make_shared<std::atomic<bool>>(cancel.load());
    const auto got = models::download(
        data_folder, source.model, [&](std::uint64_t) { stop->store(cancel.load()); }, stop, source.download);
    if (got) return {};
    const auto& why = got.error().why;
    // The cause picks the sentence: a checksum mismatch and a failed save get their own, and
    // whatever is left falls through to the connection message.
    if (std::holds_alternative<models::Mismatch>(why)) {
        return tl::make_unexpected(
            EditorError{"its AI model's download didn't match the checksum built into Kavro, so it was not kept"});
    }
    if (const auto* save = std::get_if<models::Save>(&why)) {
        return tl::make_unexpected(EditorError{"its AI model couldn't be saved: " + save->error});
    }
    // A download that was stopped also ends here, but its text isn't shown, because `poll_upscale`
    // tests for a cancel before it reads the error.
    return tl::make_unexpected(
        EditorError{"its AI model couldn't be downloaded \u2014 check the internet connection and try again"});
}

// The clip an upscale starts from: its source, its file in the project and its size.
struct UpscaleFrom {
    // For a clip that is already a copy these describe the source, not the copy, so a second run
    // never enlarges an enlarged picture.
    Visual source;
    fs::path file;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The clip at `target` when it can be upscaled now; else what stops it is said.
std::optional<UpscaleFrom> upscalable(SessionCore& session, const Upscale& up, const details::Target& target) {
    // One slot serves all clips, so a job on another clip blocks this one too. A finished job also
    // counts until `poll_upscale` has collected it.
    if (up.job) {
        session.say(UPSCALE_BUSY);
        return std::nullopt;
    }
    const auto shown = speed_tab::shown_video(session, target);
    if (!shown) {
        session.say("Select a video clip to upscale it");
        return std::nullopt;
    }
    const Visual source = source_of(*shown);
    // Only a known duration over the limit is refused; a visual without a stored duration goes on
    // to the next checks.
    if (const auto d = kavro_core::model::stored_duration(source); d && *d > kavro_media::upscale::LONGEST_SECONDS) {
        session.say("AI upscale works on clips up to 3 minutes");
        return std::nullopt;
    }
    const auto file = kavro_core::media_files::local_file(session.doc.folder, source);
    if (!file) {
        session.say("Couldn't upscale the clip: its file isn't in the project");
        return std::nullopt;
    }
    const auto facts = kavro_media::probe::probe(*file);
    if (!facts) {
        session.say("Couldn't read the clip's size");
        return std::nullopt;
    }
    // The shorter side decides, so portrait and landscape are treated alike: 1280×720 and 720×1280
    // both give 720 and are refused, while 640×1136 gives 640 and passes. A side of 0 is refused
    // as well.
    const std::uint32_t side = std::min(facts->width, facts->height);
    if (side < 1 || side > 719) {
        session.say("This clip is already HD — AI upscale is for low-quality clips (under 720p)");
        return std::nullopt;
    }
    return UpscaleFrom{source, *file, facts->width, facts->height};
}

// The job's work, on its thread: the model fetched and loaded, then the upscaled copy of `from` written to `out`.
tl::expected<double, EditorError> upscale_copy(const fs::path& from, const fs::path& out, const fs::path& folder,
                                               double share, const ModelSource& source, const clip_job::Work& w) {
    // The fetch has to come first, since the load below reads the network from the same folder.
    if (auto fetched = fetch_model(folder, w.cancel, source); !fetched) {
        return tl::make_unexpected(fetched.error());
    }
    auto model = kavro_speech::upscale::Upscaler::load(folder);
    if (!model) {
        return tl::make_unexpected(EditorError{fmt::format("the AI model couldn't run ({})", model.error().message)});
    }
    // Adapts the model to the function type the video writer takes and turns its errors into media
    // errors. It holds `model` by reference, so it must not be used after this function returns.
    const kavro_media::upscale::ModelFn run =
        [&model](std::span<const std::uint8_t> rgba, std::uint32_t width,
                 std::uint32_t height) -> tl::expected<std::vector<std::uint8_t>, kavro_media::MediaError> {
        return model->frame(rgba, width, height).map_error([](const kavro_speech::SpeechError& e) {
            return kavro_media::plain(e.message);
        });
    };
    // The frames go to the `part` path that `write_copy` hands over, not straight to `out`. The
    // number returned on success travels through the job to `upscaled_visual`.
    return clip_tools::detail::write_copy(out, w.cancel, "The upscale was stopped.", [&](const fs::path& part) {
        return kavro_media::upscale::upscale_video_file(from, part, run, w.report, share, w.cancel);
    });
}

}  // namespace

// True means only that a job has started; its outcome comes later through `poll_upscale`.
// `strength` is a percentage from 0 to 100.
bool upscale_clip(SessionCore& session, Upscale& up, const std::optional<fs::path>& data_folder,
                  const details::Target& target, double strength) {
    const auto from = upscalable(session, up, target);
    if (!from) {
        return false;
    }
    if (!data_folder) {
        return false;
    }
    // Each run gets a new name, so a rerun doesn't write over the file the clip is using now.
    // `copy` is relative to the project folder, and `out` is the full path built from it before
    // the string is moved into the job.
    std::string name = "local-upscale-" + speed_tab::hex12();
    std::string copy = fmt::format("media/{}.mp4", name);
    std::error_code ec;
    fs::create_directories(session.doc.folder / "media", ec);
    const fs::path out = session.doc.folder / copy;
    try {
        // Everything is captured by value because the worker runs beside the interface and must
        // not reach into `session` or `up`. The model choice is read now, so a later change to
        // `up.model` doesn't touch this run. A strength of 50 becomes a share of 0.5.
        clip_job::ClipJob<tl::expected<double, EditorError>> work(
            [from = from->file, out, folder = *data_folder, share = strength / 100,
             source = ModelSource{up.model ? *up.model : kavro_net::models::ESRGAN, kavro_net::models::app_options()}](
                const clip_job::Work& w) { return upscale_copy(from, out, folder, share, source, w); },
            {});
        // The slot is filled only once the worker exists, so a failed start leaves `up.job` empty
        // and another try possible. The job keeps the source visual, which `poll_upscale` compares
        // with the clip later.
        up.job.emplace(UpscaleJob{target, from->source, std::move(name), std::move(copy), strength,
                                  kavro_media::upscale::upscaled_size(from->width, from->height), std::move(work)});
    } catch (const std::system_error&) {
        session.say("Couldn't upscale the clip: no worker could be started");
        return false;
    }
    return true;
}

// Returns true when a job has ended, whether it was swapped in, failed or was stopped, and false
// when there is none or it is still running.
bool poll_upscale(SessionCore& session, Upscale& up) {
    if (!up.job) {
        return false;
    }
    auto result = up.job->work.take();
    if (!result) {
        return false;
    }
    // The job is moved out and the slot cleared before the outcome is looked at, so every return
    // below leaves room for a new job.
    UpscaleJob job = std::move(*up.job);
    up.job.reset();
    // A cancel wins even if the copy was finished first: the file is removed and the clip stays as
    // it was.
    if (job.work.cancelled()) {
        kavro_os::remove_quietly(session.doc.folder / job.file);
        session.say("AI upscale stopped — nothing changed");
        return true;
    }
    if (!*result) {
        session.say(fmt::format("Couldn't upscale the clip: {}", result->error().message));
        return true;
    }
    const Visual copy =
        ups::upscaled_visual(job.visual, job.name, job.file, job.size.first, job.size.second, **result, job.strength);
    const auto shown = speed_tab::shown_video(session, job.target);
    // The clip still counts as the same if it shows the source itself or any upscaled copy of it.
    // With a 50% copy on the clip and a 70% job ending, the shown id differs from the job's, but
    // the copy's original matches.
    const bool same = shown && (shown->id == job.visual.id || [&] {
                          const auto of = ups::upscale_original(*shown);
                          return of && of->id == job.visual.id;
                      }());
    const std::string label = fmt::format("AI upscale ({}%)", whole(job.strength));
    // `same` is tested first because it also proves that `shown` holds a value.
    if (same && swap_upscaled(session, job.target, *shown, copy, label)) {
        session.say("AI upscale done");
    } else {
        // The copy was made for this step alone, under a name of its own: a step that does not land leaves no file.
        kavro_os::remove_quietly(session.doc.folder / job.file);
        session.say("The clip changed while it was upscaled — nothing was changed");
    }
    return true;
}

// Returns the height it took, so the caller can place what follows, or 0 when the target shows no
// video.
float section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& session, Upscale& up,
              const std::optional<fs::path>& data_folder, const details::Target& target, float x, float y, float width,
              std::uint32_t shift_step) {
    const auto shown = speed_tab::shown_video(session, target);
    if (!shown) {
        return 0;
    }
    const inspector::Colours c = details::kit_colours(ed);
    const auto own = ups::upscale_strength(*shown);
    const bool copy = ups::upscale_original(*shown).has_value();
    const bool here = job_here(up, target);
    if (inspector::switch_busy(ui, c, {x, y, x + width, y + ROW}, "AI upscale", here || copy,
                               "For low-quality clips (under 720p): made sharper and bigger by AI on this computer. "
                               "It takes a while — about 11× the clip's length.",
                               false)) {
        // A running job is tested before an existing copy, so switching off during a rerun stops
        // that job and keeps the copy already on the clip.
        if (here) {
            up.job->work.cancel();
        } else if (copy) {
            (void)remove_upscale(session, target);
        } else {
            (void)upscale_clip(session, up, data_folder, target, up.strength.value_or(FIRST_STRENGTH));
        }
    }
    // A value the user has set comes first, then the strength the shown copy was made with, then
    // 50.
    const double v = up.strength ? *up.strength : (copy && own ? *own : FIRST_STRENGTH);
    const auto spec = details::slider_spec(shift_step, "Upscale strength", "", 0, 0, 100, 1);
    if (const auto moved = inspector::slider_with(ui, c, spec, x, y + ROW, width, v)) {
        up.strength = whole(*moved);
    }
    // Offered when the chosen strength is at least 1 away from the copy's: a copy made at 50 with
    // the slider at 70 shows "Apply 70%". It runs the upscale again from the source.
    if (copy && own && std::abs(v - *own) >= 1 && !here) {
        const std::string label = fmt::format("Apply {}%", whole(v));
        if (view::btn(ui, ed, {x, y + 68, x + 150, y + 96}, label, std::nullopt, "ed-upscale-apply").clicked) {
            (void)upscale_clip(session, up, data_folder, target, v);
        }
        // Two 34 rows make 68; the button ends at 96, and 8 are left under it.
        return 104;
    }
    return 68;
}

void card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionCore& session, Upscale& up) {
    (void)poll_upscale(session, up);
    if (!up.job) {
        return;
    }
    const unsigned percent = clip_job::percent_of(up.job->work.progress());
    const std::string status = fmt::format("AI upscaling… {}%", percent);
    if (clip_tools::detail::draw(ui, ed, area, {280, status, percent, "ed-upscale-stop", "Stop"})) {
        // This only asks the worker to stop. The card stays until a later `poll_upscale` takes the
        // result and clears the job.
        up.job->work.cancel();
    }
}

}  // namespace kavro_editor::editor::upscale
