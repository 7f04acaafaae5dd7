/*
 * Compares the snapshots before and after an edit to find a locked track the edit would change,
 * and supplies the wording and time figures that go with such checks. The lock check takes the
 * main track first, then runs each clip list through the same path: the lanes touched are
 * collected by clip id, and the first locked one is the answer. Separate helpers turn a track or a
 * clip into words for messages, and others read gaps and the latest caption end from a snapshot.
 * Nothing here changes a snapshot or keeps state of its own.
 */
#include "kavro_editor/editor/edit/rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <unordered_map>

#include "kavro_core/caption_tracks.h"
#include "kavro_core/own_track.h"
#include "kavro_core/utf8.h"
#include "kavro_text/captions.h"

namespace kavro_editor::editor::edit {
namespace {

namespace json = kavro_core::json;

// Lanes whose clips the change touched: a changed clip touches its old and its new lane, a new or removed one its
// own. Moving a clip within the list without changing it touches nothing.
template <class Clip>
std::set<std::uint64_t> touched_lanes(const List<Clip>& before, const List<Clip>& after) {
    std::set<std::uint64_t> lanes;
    // Lists that share one table hold the same clips, so an untouched list costs no walk and no
    // maps.
    if (before.shares(after)) {
        return lanes;
    }
    // The keys are views into the clips' own ids, so both lists must stay alive and unchanged
    // while the maps are in use. `emplace` keeps the first entry, so with a repeated id the first
    // clip in `before` is the one compared.
    std::unordered_map<std::string_view, const Clip*> first_before;
    first_before.reserve(before.size());
    for (const Clip& c : before) {
        first_before.emplace(c.id, &c);
    }
    std::unordered_map<std::string_view, bool> in_after;
    in_after.reserve(after.size());
    for (const Clip& c : after) {
        in_after.emplace(c.id, true);
        const auto it = first_before.find(c.id);
        if (it == first_before.end()) {
            lanes.insert(c.lane);
        } else if (!(*it->second == c)) {
            // Both lanes count: a clip moved from lane 0 to lane 2 is refused by a lock on either.
            // A clip changed in place inserts the same lane twice, which the set folds into one.
            lanes.insert(it->second->lane);
            lanes.insert(c.lane);
        }
    }
    // Removed clips show up only here, since the loop above walks `after` alone.
    for (const Clip& c : before) {
        if (!in_after.contains(c.id)) {
            lanes.insert(c.lane);
        }
    }
    return lanes;
}

// The set is ordered, so with several locked lanes touched the lowest one is returned.
template <class Clip>
std::optional<TrackId> first_locked(const List<Clip>& before, const List<Clip>& after, TrackId::Kind kind,
                                    const TrackSet& locked) {
    for (const std::uint64_t lane : touched_lanes(before, after)) {
        if (locked.contains(TrackId{kind, lane})) {
            return TrackId{kind, lane};
        }
    }
    return std::nullopt;
}

}  // namespace

// Lanes count from 0 and names from 1: overlay lane 0 reads "Overlay 1".
std::string track_name(const TrackId& row) {
    switch (row.kind) {
        case TrackId::Kind::Captions:
            return "Captions";
        case TrackId::Kind::Main:
            return "Pictures";
        case TrackId::Kind::Voice:
            return "Voice";
        case TrackId::Kind::Overlay:
            return fmt::format("Overlay {}", row.lane + 1);
        case TrackId::Kind::Music:
            return fmt::format("Music {}", row.lane + 1);
        case TrackId::Kind::Effects:
            return fmt::format("Effects {}", row.lane + 1);
    }
    return {};
}

std::optional<TrackId> locked_track_of(const Snapshot& before, const Snapshot& after, const TrackSet& locked) {
    if (locked.empty()) {
        return std::nullopt;
    }
    // The cuts are compared as a whole list, so a mere change of their order counts here, unlike
    // in the clip lists.
    if (locked.contains(TrackId{TrackId::Kind::Main, 0}) && !(before.items == after.items)) {
        return TrackId{TrackId::Kind::Main, 0};
    }
    if (auto row = first_locked(before.overlays, after.overlays, TrackId::Kind::Overlay, locked)) {
        return row;
    }
    if (auto row = first_locked(before.music, after.music, TrackId::Kind::Music, locked)) {
        return row;
    }
    return first_locked(before.effects, after.effects, TrackId::Kind::Effects, locked);
}

bool content_gaps(const kavro_core::lists::List<kavro_core::model::Item>& cuts) {
    return kavro_core::own_track::needs_packing(cuts);
}

namespace {

// The latest end of the captions of a main track's settings, or of every track of a caption languages list.
struct MainCaptionsEnd {
    double end = 0;
};
struct LanguagesEnd {
    double end = 0;
};

// Anything but an array gives 0, and so does an empty one.
double languages_end(const json::Value& languages) {
    double end = 0;
    if (languages.is_array()) {
        for (const json::Value& language : languages.get_array()) {
            const auto entry = kavro_core::caption_tracks::language_entry_of(language);
            const double e = kavro_text::captions::captions_end_of(entry ? entry->captions : nullptr);
            if (e > end) {
                end = e;
            }
        }
    }
    return end;
}

}  // namespace

// The later of the two ends wins: 12.5 on the main track and 14.0 among the languages give 14.0.
double captions_end(const Snapshot& s) {
    // Kept with the stored trees: every edit of a project asks, and a track's words are read once per change of them.
    double end = s.captions ? s.captions
                                  ->view<MainCaptionsEnd>([](const kavro_core::caption_runs::Captions& c) {
                                      return MainCaptionsEnd{kavro_text::captions::captions_end_of(c)};
                                  })
                                  .end
                            : kavro_text::captions::captions_end_of(nullptr);
    if (s.caption_languages) {
        const double e =
            s.caption_languages->view<LanguagesEnd>([](const json::Value& v) { return LanguagesEnd{languages_end(v)}; })
                .end;
        if (e > end) {
            end = e;
        }
    }
    return end;
}

// A layer that is no graphic is a "picture", and a graphic outside the four text kinds a
// "sticker". A chart without words on lane 1 gives "the text on track 2".
std::string clip_words(const kavro_core::overlays::Overlay& layer) {
    const auto graphic = kavro_core::model::graphic_kind(layer.visual);
    const bool text = graphic && (*graphic == "text" || *graphic == "chart" || *graphic == "glyphworks" ||
                                  *graphic == "glyphworks-shape");
    // A text is named by its words; one without words (a chart, an empty text) by its row.
    if (text) {
        const json::Value* g = kavro_core::model::graphic(layer.visual);
        const json::Value* words = g != nullptr && g->is_object() ? g->get_object().if_contains("text") : nullptr;
        const std::string_view said =
            words != nullptr && words->is_string() ? std::string_view(words->get_string()) : std::string_view();
        // Words made only of spaces, tabs or line breaks count as none, so the quotes never look
        // empty.
        if (said.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            return fmt::format("the text \u201c{}\u201d", kavro_core::utf8::quotable(said, 40));
        }
    }
    return fmt::format("the {} on track {}", !graphic ? "picture" : text ? "text" : "sticker", layer.lane + 1);
}

std::string clip_words(const kavro_core::music::MusicClip& clip) {
    // A sound without a title is named by its row: empty quotes would name nothing.
    if (clip.track.title.empty()) {
        return fmt::format("the sound on music track {}", clip.lane + 1);
    }
    return fmt::format("the sound \u201c{}\u201d", kavro_core::utf8::quotable(clip.track.title));
}

std::string clip_words(const kavro_core::effects::EffectClip& clip) {
    return fmt::format("the effect on effect track {}", clip.lane + 1);
}

}  // namespace kavro_editor::editor::edit
