/*
 * Turns a video clip backwards by writing a reversed copy on a worker and then exchanging the
 * clip's visual for it; a clip already reversed gets its forward visual back at once. reverse_clip
 * checks the clip and fills the slot, reverse_card polls that slot whenever it is drawn, and
 * poll_reverse empties it and lands the result. The slot holds one job, so further requests are
 * refused until it is empty. The worker gets copies of the paths and leaves the session alone; the
 * document changes in swap_reversed, which finds the clip by the visual id noted at the start.
 */
#include "kavro_editor/editor/reverse_job.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "editor/clip_tools/card.h"
#include "editor/clip_tools/swap.h"
#include "kavro_core/edits/reverse.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/speed_tab.h"
#include "kavro_media/reverse.h"
#include "kavro_os/fs.h"

namespace kavro_editor::editor::speed_tab {
namespace {

namespace fs = std::filesystem;
using kavro_core::model::Visual;

constexpr std::string_view NOT_VIDEO = "Select a video clip to reverse it";

}  // namespace

// Returns a copy, so the result stays valid when the document changes. An index past the end, a
// gap, a missing layer and a picture that is not a video all give none.
std::optional<Visual> shown_video(const SessionCore& s, const details::Target& target) {
    std::optional<Visual> visual;
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = s.doc.project.items;
        if (cut->index < items.size() && !kavro_core::model::is_gap(items[cut->index])) {
            visual = items[cut->index].shot().visual;
        }
    } else if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id == layer->id) {
                visual = o.visual;
                break;
            }
        }
    }
    if (!visual || visual->kind != "video") {
        return std::nullopt;
    }
    return visual;
}

// The lambda takes `auto&` because swap_clip_visual hands it either a cut or a layer. It owns
// copies of the visual and the length.
bool swap_reversed(SessionCore& s, const details::Target& target, std::string_view old_id, const Visual& visual,
                   std::string_view label, double length) {
    return clip_tools::detail::swap_clip_visual(s, target, old_id, label, [visual, length](auto& clip) {
        kavro_core::edits::reverse::swap_visual(clip, visual, length);
    });
}

// True means that a job was started or that the forward visual was put back; the reversed picture
// itself lands later, through poll_reverse.
bool reverse_clip(SessionCore& session, std::optional<ReverseJob>& slot, const details::Target& target) {
    // Checked first, so even the immediate way back to forward play waits until the running job is
    // done.
    if (slot) {
        session.say(REVERSE_BUSY);
        return false;
    }
    const auto visual = shown_video(session, target);
    if (!visual) {
        session.say(NOT_VIDEO);
        return false;
    }
    namespace rev = kavro_core::edits::reverse;
    if (rev::is_reversed(*visual)) {
        const auto forward = rev::original_of(*visual);
        if (!forward) {
            return false;
        }
        // The reversed copy's own stored length comes first, then the forward visual's, and 0 when
        // neither has one.
        const double length = kavro_core::model::stored_duration(*visual).value_or(
            kavro_core::model::stored_duration(*forward).value_or(0));
        return swap_reversed(session, target, visual->id, *forward, "Played the clip forwards", length);
    }
    if (const auto d = kavro_core::model::stored_duration(*visual); d && *d > kavro_media::reverse::LONGEST_SECONDS) {
        session.say("Only clips up to 5 minutes can be reversed");
        return false;
    }
    // swap_clip_visual would refuse such a project at the end, so it is turned away before any
    // work is spent on it.
    if (!kavro_core::model::is_own(session.doc.project)) {
        return false;
    }
    const auto source = kavro_core::media_files::local_file(session.doc.folder, *visual);
    if (!source) {
        session.say("Couldn't reverse the clip: its file isn't in the project");
        return false;
    }
    // The fresh name serves as the new visual's id and as the file's name; `file` is relative to
    // the project folder.
    std::string name = "local-reverse-" + hex12();
    std::string file = fmt::format("media/{}.mp4", name);
    std::error_code ec;
    fs::create_directories(session.doc.folder / "media", ec);
    const fs::path out = session.doc.folder / file;
    try {
        // The worker outlives this call, so it captures the paths by value. A thread that cannot
        // be started throws std::system_error, which is caught below.
        clip_job::ClipJob<tl::expected<double, EditorError>> work(
            [source = *source, out](const clip_job::Work& w) {
                return clip_tools::detail::write_copy(
                    out, w.cancel, "The reverse was stopped.", [&](const fs::path& part) {
                        return kavro_media::reverse::reverse_video_file(source, part, w.report, w.cancel);
                    });
            },
            {});
        slot.emplace(ReverseJob{target, *visual, std::move(name), std::move(file), std::move(work)});
    } catch (const std::system_error&) {
        session.say("Couldn't reverse the clip: no worker could be started");
        return false;
    }
    return true;
}

// True when a job ended in this call, whether it landed, failed or was cancelled; false while
// there is none or it still runs.
bool poll_reverse(SessionCore& session, std::optional<ReverseJob>& slot) {
    if (!slot) {
        return false;
    }
    auto result = slot->work.take();
    if (!result) {
        return false;
    }
    ReverseJob job = std::move(*slot);
    slot.reset();
    // Cancelling can come after the worker has already put its copy in place, so a finished result
    // is dropped here and its file removed.
    if (job.work.cancelled()) {
        kavro_os::remove_quietly(session.doc.folder / job.file);
        session.say("Reverse cancelled — nothing changed");
        return true;
    }
    if (!*result) {
        session.say(fmt::format("Couldn't reverse the clip: {}", result->error().message));
        return true;
    }
    // `result` is an optional around an expected, so the second star reaches the length in
    // seconds.
    const double length = **result;
    const Visual copy = kavro_core::edits::reverse::reversed_visual(job.visual, job.name, job.file, length);
    if (!swap_reversed(session, job.target, job.visual.id, copy, "Reversed the clip", length)) {
        // The copy was made for this step alone, under a name of its own: a step that does not land leaves no file.
        kavro_os::remove_quietly(session.doc.folder / job.file);
        session.say("The clip changed while it was reversed — nothing was changed");
    }
    return true;
}

// Polls before drawing, so the card is gone in the same frame in which the job ends. Stop only
// raises the cancel flag; the slot stays filled until the worker has finished and a later poll
// takes its result.
void reverse_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionCore& session,
                  std::optional<ReverseJob>& slot) {
    (void)poll_reverse(session, slot);
    if (!slot) {
        return;
    }
    const unsigned percent = clip_job::percent_of(slot->work.progress());
    const std::string status = fmt::format("Reversing… {}%", percent);
    if (clip_tools::detail::draw(ui, ed, area, {260, status, percent, "ed-reverse-stop"})) {
        slot->work.cancel();
    }
}

}  // namespace kavro_editor::editor::speed_tab
