// Putting a media bin's item on the timeline: a picture or video on the picked cut (or at the end of an own
// video), a sound on the Music track; an item whose file is gone is refused with what to do.
#include <fmt/format.h>

#include <algorithm>

#include "editor/actions/clip_kinds.h"
#include "editor/actions/common.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace bf = kavro_core::bin_folders;
namespace json = kavro_core::json;
namespace model = kavro_core::model;

// What is said of a bin item whose own file has gone from the project or from where it was linked.
std::string gone_from_computer(std::string_view title) {
    return fmt::format("The file of {} is no longer on this computer: import it again.", title);
}

}  // namespace

bool Session::use_visual(model::Visual visual, double photo_seconds) {
    if (model::is_own(doc.project)) {
        std::vector<model::Visual> one;
        one.push_back(std::move(visual));
        return add_to_own_video(std::move(one), std::nullopt, photo_seconds);
    }
    if (!editing.pick.cut) {
        say("Select a cut first.");
        return false;
    }
    return apply_visual(*editing.pick.cut, std::move(visual));
}

commands::Result SessionBin::add_sound(const json::Object& sound, std::optional<std::uint64_t> lane, double start,
                                       std::optional<kavro_core::edits::music::AddKind> asked) {
    namespace music = kavro_core::edits::music;
    const auto* stored = bf::sound_facts_of(sound).track;
    const auto track = stored != nullptr ? kavro_core::music::track_of(*stored) : std::nullopt;
    if (!track) {
        return refuse("That sound can\u2019t be read.");
    }
    // An own sound whose file went from the project is refused however it is added (the bin, the Yours shelf, a
    // drag), as the bin refuses a picture or clip whose file has gone.
    if (track->source == "file" && !kavro_core::media_files::music_file(doc.folder, track->source, track->url)) {
        return refuse(gone_from_computer(track->title));
    }
    if (doc.music.size() >= music::MAX_CLIPS) {
        return refuse(fmt::format("A video holds {} music clips at most.", music::MAX_CLIPS));
    }
    const double limit = rules().latest_end();
    const double from = std::clamp(start, 0.0, limit);
    const double end = std::min(from + track->duration, limit);
    const std::string id = music::new_music_id();
    const music::AddKind kind = asked.value_or(music::add_kind_of(*track));
    auto placed = music::add_clip(doc.music, *track, lane, kind, id, from, end);
    if (!placed) {
        using Texts = actions::detail::ClipTexts<kavro_core::music::MusicClip>;
        return refuse(limit - start < kavro_core::edit_rules::SHORTEST_SOUND ? Texts::too_close_to_end(kind)
                                                                             : Texts::no_room());
    }
    const std::string_view label = kind == music::AddKind::SoundEffect ? "Add a sound effect"
                                   : kind == music::AddKind::Voice     ? "Add a voice"
                                                                       : "Add music";
    auto done = commands::result_of(edit({.label = label}, [list = std::move(*placed)](Snapshot s) {
        s.music = list;
        return s;
    }));
    if (done) {
        editing.pick = Pick::of_music(id);
    }
    return done;
}

std::optional<std::string> SessionBin::bin_item_missing(const bin_view::BinItem& item) const {
    namespace files = kavro_core::media_files;
    bool there = true;
    if (const auto* v = item.visual()) {
        const bool own = model::local_path(*v).has_value() || model::linked_path(*v).has_value();
        there = !own || files::local_file(doc.folder, *v).has_value();
    } else if (const auto* stored = bf::sound_facts_of(std::get<json::Object>(item.source)).track;
               const auto track = kavro_core::music::track_of(stored != nullptr ? *stored : json::Value())) {
        there = track->source != "file" || files::music_file(doc.folder, track->source, track->url).has_value();
    }
    if (there) {
        return std::nullopt;
    }
    return gone_from_computer(item.title);
}

bool Session::use_bin_item(const bin_view::BinItem& item, double photo_seconds) {
    if (auto missing = bin_item_missing(item)) {
        say(*missing);
        return false;
    }
    if (const auto* v = item.visual()) {
        return use_visual(*v, photo_seconds);
    }
    return add_sound(std::get<json::Object>(item.source), std::nullopt, playhead_frame_start()).has_value();
}

}  // namespace kavro_editor::editor
