// The project's media as a whole: the list the all-media view shows, pointing every use of a lost file at another
// one, and taking in the copies of linked files that a job made.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/media_views.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace media_views = kavro_core::media_views;
namespace model = kavro_core::model;

std::string places_sentence(std::size_t places) {
    return places == 1 ? std::string("The file is used in 1 place.")
                       : fmt::format("The file is used in {} places.", places);
}

// With 3 copied and a.mp4, a.mp4, b.mp4 failed, this gives "3 copied; not found: a.mp4, b.mp4."
// and the hint; without failures, just the count.
std::string copied_sentence(const kavro_media::import::CopiedIn& done) {
    if (done.failed.empty()) {
        return fmt::format("{} files copied into the project.", done.copied);
    }
    // A file that several cuts link is named once.
    std::vector<std::string_view> named;
    std::string names;
    for (const auto& name : done.failed) {
        if (std::find(named.begin(), named.end(), name) != named.end()) {
            continue;
        }
        named.push_back(name);
        names += names.empty() ? name : ", " + name;
    }
    return fmt::format("{} copied; not found: {}. Use Find file\u2026 on them.", done.copied, names);
}

}  // namespace

std::vector<model::Visual> SessionProject::project_media() const {
    return media_views::project_media(doc.project.items, media_views::pools(doc.project.extra), doc.overlays);
}

std::size_t SessionProject::linked_count() const {
    return media_views::linked_count(doc.project.items, doc.overlays, doc.project.extra);
}

// Checks first, so a refused replacement changes nothing. Tracks and canvas then change in one
// edit step, and the bin follows only if that step succeeded.
commands::Result SessionProject::relink(std::string_view id, model::Visual replacement) {
    if (auto why = media_views::refusal(doc.project.items, doc.overlays, id, replacement)) {
        return refuse(std::move(*why));
    }
    std::size_t places = 0;
    // An owned copy: id is only a view, and the project it may point into is changed below.
    const std::string missing(id);
    auto outcome = commands::result_of(edit({.label = "Linked a missing file"}, [&](Snapshot s) {
        auto relinked = media_views::relink_everywhere(s.items, s.overlays, missing, replacement);
        if (!relinked) {
            return s;
        }
        // Carried out of the edit by reference for the sentence at the end. Two uses on the tracks
        // plus the canvas give 3; bin entries are not counted.
        places = relinked->places;
        s.items = std::move(relinked->items);
        s.overlays = std::move(relinked->overlays);
        if (auto canvas = media_views::relink_canvas(s.frame.canvas, missing, replacement)) {
            s.frame.canvas = std::move(*canvas);
            ++places;
        }
        return s;
    }));
    if (!outcome) {
        return outcome;
    }
    // The bin lies in the project's extra, outside the snapshot, so it is changed directly and
    // needs its own touch().
    if (media_views::relink_bin(doc.project.extra, missing, replacement) > 0) {
        touch();
    }
    // The screen looks the new file up for its frames and peaks.
    listener().placed(replacement);
    say(places_sentence(places));
    outcome->said = places_sentence(places);
    return outcome;
}

// Done means only that the job has started. Its result comes back through poll(), which hands it
// to take_copied_in().
commands::Result SessionProject::copy_linked_in() {
    if (media_work.copying()) {
        return refuse("Media are being copied into the project already.");
    }
    if (linked_count() == 0) {
        return refuse("No media are linked from outside the project.");
    }
    // Only the linked records travel to the job, not the whole project.
    if (!media_work.start_copy_in(doc.folder,
                                  media_views::linked_document(doc.project.items, doc.overlays, doc.project.extra))) {
        return refuse("Media are being copied into the project already.");
    }
    return commands::Done{};
}

// A cancelled job leaves the project as it is, even if some files were already placed. Otherwise
// all cuts and layers switch to their copies in one step.
void SessionProject::take_copied_in(const kavro_media::import::CopiedIn& done) {
    if (done.cancelled) {
        say("Copying stopped: nothing was changed.");
        return;
    }
    // With nothing placed no step is made, but the failures are still reported below.
    if (!done.placed.empty()) {
        edit({.label = "Copy media into the project"}, [&](Snapshot s) {
            for (std::size_t k = 0; k < s.items.size(); ++k) {
                if (!s.items[k].shot().visual) {
                    continue;
                }
                // Worked on as a copy and written back only if take_copy() changed it, so
                // untouched cuts are never opened for editing.
                auto visual = *s.items[k].shot().visual;
                if (media_views::take_copy(visual, done.placed)) {
                    s.items.edit(k).edit_shot().visual = std::move(visual);
                }
            }
            for (std::size_t k = 0; k < s.overlays.size(); ++k) {
                auto visual = s.overlays[k].visual;
                if (media_views::take_copy(visual, done.placed)) {
                    s.overlays.edit(k).visual = std::move(visual);
                }
            }
            return s;
        });
        if (media_views::take_copies(doc.project.extra, done.placed) > 0) {
            touch();
        }
    }
    say(copied_sentence(done));
}

// The media jobs' results are taken into the session here, beside the steps they end in.
bool media_work::MediaWork::poll(Session& session) {
    bool any = false;
    if (auto checked = checked_->try_receive()) {
        check_.join();
        // Replaced before a read result is handled, so that a file relinked in the same call is
        // erased from the new list, not the old one.
        missing_ = std::move(checked->missing);
        checks_done_ = checked->generation;
        any = true;
    }
    if (auto read = read_result_->try_receive()) {
        read_.join();
        read_ = {};
        any = true;
        if (!read->visual) {
            session.say(read->visual.error().message);
        } else if (session.relink(read->id, *read->visual)) {
            missing_.erase(read->id);
        }
    }
    if (auto copied = copied_->try_receive()) {
        copy_.join();
        copy_ = {};
        any = true;
        session.take_copied_in(copied->result);
    }
    return any;
}

}  // namespace kavro_editor::editor
