// The media bin's items: marks on clips, the hover preview, and taking items out of the bin or out of the whole
// project. What comes into the bin is written straight into the document; taking items out is an undo step, with
// their uses on the timeline when they go too.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>

#include "editor/actions/common.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace bf = kavro_core::bin_folders;
namespace json = kavro_core::json;
namespace model = kavro_core::model;

// The first media entry with `id`, as its index.
std::optional<std::size_t> entry_of(const std::vector<json::Value>& list, std::string_view id) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        // The object test comes first, so id_of is asked only of objects and a stray value in the
        // list is skipped.
        if (list[k].is_object() && bf::id_of(list[k]) == id) {
            return k;
        }
    }
    return std::nullopt;
}

// The entry must be an object; one found through entry_of is.
bool is_clip(const json::Value& entry) { return bf::kind_of(entry.as_object()) == "video"; }

// Removes every entry of `id`; false when none had it.
bool drop_id(std::vector<json::Value>& list, std::string_view id) {
    const auto before = list.size();
    std::erase_if(list, [&](const json::Value& e) { return e.is_object() && bf::id_of(e) == id; });
    return list.size() != before;
}

}  // namespace

// Keeps the last listing and builds it again only when the project's kept keys or the view's
// folder, filter, sort or direction differ. The picks aren't compared, so picking items costs no
// rebuild. The reference points into listing_, whose items a later call may replace: copy what has
// to outlast a change to the bin.
const std::vector<bin_view::BinItem>& SessionBin::bin_items() const {
    const auto& s = listing_.state;
    const bool same = listing_.made && listing_.kept.shares(doc.project.extra) && s.folder == bin.folder &&
                      s.filter == bin.filter && s.sort == bin.sort && s.descending == bin.descending;
    if (!same) {
        // Holding the kept keys makes any later change to them copy first, so sharing means unchanged.
        listing_ = {doc.project.extra, bin, bin_view::bin_items(doc.project.extra, bin), true};
    }
    return listing_.items;
}

// Picks what the current view lists. Earlier picks that the open folder or the filter leaves out
// are dropped.
void SessionBin::bin_pick_all() {
    bin.picked.clear();
    for (const auto& item : bin_items()) {
        bin.picked.push_back(item.id);
    }
}

// Gives the marks if the entry has them, otherwise the whole length: 12.5 seconds without marks
// gives 0 to 12.5, and an entry with no stored duration gives 0 to 0. nullopt means that the bin
// has no such entry.
std::optional<bin_view::Range> SessionBin::bin_range_of(std::string_view id) const {
    const auto list = bf::media_list(doc.project.extra);
    const auto at = entry_of(list, id);
    if (!at) {
        return std::nullopt;
    }
    if (auto range = bf::facts_of(list[*at]).range) {
        return range;
    }
    return bin_view::Range{0, json::num_of(list[*at].as_object(), "durationSeconds").value_or(0)};
}

// Writes straight into the document, with no undo step. It refuses an unknown id, an entry that
// isn't a video and a range that valid_range turns down. An absent range skips that last test and
// is passed on to with_range.
bool SessionBin::set_bin_range(std::string_view id, std::optional<bin_view::Range> range) {
    auto list = bf::media_list(doc.project.extra);
    const auto at = entry_of(list, id);
    if (!at || !is_clip(list[*at]) || (range && !bf::valid_range(*range))) {
        return false;
    }
    list[*at] = bf::with_range(list[*at], range);
    bf::set_media_list(doc.project.extra, std::move(list));
    touch("Trimmed a clip in the media bin");
    return true;
}

void SessionBin::preview_visual(model::Visual visual, std::string key) {
    listener().halt();
    // The start is read from the steady clock, which a change of the computer's time doesn't move,
    // because set_bin_point subtracts it from its own `now`.
    preview = bin_view::Preview{editing.pick, std::move(visual), std::move(key), std::chrono::steady_clock::now()};
}

// False means that there was no video preview with a usable time to mark. True means the request
// was dealt with, even if the marks stayed as they were.
bool SessionBin::set_bin_point(Point which, std::chrono::steady_clock::time_point now) {
    if (!preview || preview->visual.kind != "video") {
        return false;
    }
    const auto d = kavro_core::model::stored_duration(preview->visual);
    const auto range = bin_range_of(preview->visual.id);
    if (!d || !range) {
        return false;
    }
    const auto t = bin_view::preview_time(*preview, range, now - preview->started);
    if (!t) {
        return false;
    }
    // Written as a negation so that NaN, which fails every comparison, stops here too. Past this
    // point the length is a valid upper bound for std::clamp.
    if (!(*d >= 0)) {
        return true;  // a clip of no known length keeps its marks
    }
    // Rounds to a tenth of a second and keeps the point inside the clip: 3.47 becomes 3.5, or 3.48
    // if the clip is just 3.48 long.
    const double p = std::clamp(std::floor(*t * 10 + 0.5) / 10, 0.0, *d);
    // The other mark is kept if it still lies on the right side of the new point, otherwise it
    // goes to the clip's end or start. With marks 2 to 5 on a 10 second clip, In at 6 gives 6 to
    // 10 and Out at 1 gives 0 to 1.
    const bin_view::Range next = which == Point::In ? bin_view::Range{p, range->out > p ? range->out : *d}
                                                    : bin_view::Range{range->in < p ? range->in : 0, p};
    // In at the very end or Out at 0 would leave an empty range, so nothing is written then.
    if (next.out > next.in) {
        set_bin_range(preview->visual.id, next);
    }
    return true;
}

void SessionBin::remove_from_bin(std::string_view id) {
    // Copied before the erase, so the id stays readable even if the view points into bin.picked.
    const std::string taken(id);
    std::erase(bin.picked, taken);
    take_from_bin("Removed from the media bin", [&taken](edit::BinEntries& entries) { drop_id(entries.media, taken); });
}

// Same path as remove_from_bin, but it takes from the list of sounds, so a picture or clip with an
// equal id would stay.
void SessionBin::remove_audio_from_bin(std::string_view id) {
    const std::string taken(id);
    std::erase(bin.picked, taken);
    take_from_bin("Removed from the media bin",
                  [&taken](edit::BinEntries& entries) { drop_id(entries.sounds, taken); });
}

void SessionBin::take_from_bin(std::string_view label, const std::function<void(edit::BinEntries&)>& take) {
    // One step, so that Undo puts the entries back (and a redo kept from before is gone).
    const auto stepped = edit({.label = label, .bin = true}, [&](Snapshot s) {
        // The step is asked for with `.bin = true`, and s.bin is used without a test, so the two
        // belong together.
        take(*s.bin);
        return s;
    });
    // Only NotRun leads to the direct write; after any other outcome the document is left to what
    // edit() did.
    if (stepped.outcome == edit::Outcome::NotRun) {
        // A lyric video makes no steps: its bin is written as it is.
        auto entries = edit::bin_entries_of(doc);
        take(entries);
        bf::set_media_list(doc.project.extra, std::move(entries.media));
        bf::set_sound_list(doc.project.extra, std::move(entries.sounds));
        touch(label);
    }
}

namespace {

// Uses the system clock because the value is stored with the entry and has to mean the same in a
// later run, which a steady clock's reading would not.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The entry names no folder, unlike one from add_own_sound, and its `extracted` mark is what
// extracted() looks for.
void SessionBin::add_extracted_sound(std::string_view id, const json::Object& track, std::uint64_t bytes) {
    put_first_sound({{"id", std::string(id)},
                     {"track", track},
                     {"extracted", true},
                     {"bin", json::Object{{"addedAt", now_ms()}, {"bytes", bytes}}}});
}

// The id comes from the track itself. A track that yields none adds nothing and gives false.
bool SessionBin::add_own_sound(const json::Object& track, std::uint64_t bytes) {
    const auto id = kavro_core::music::audio_id_of(track);
    if (!id) {
        return false;
    }
    const json::Value entry(
        json::Object{{"id", *id}, {"track", track}, {"bin", json::Object{{"addedAt", now_ms()}, {"bytes", bytes}}}});
    put_first_sound(bf::in_folder(entry, bin.folder).as_object());
    return true;
}

void SessionBin::put_first_sound(json::Object entry) {
    // A sound added again (the same stored file) is the item Media holds already, moved first.
    const auto viewed = json::str_of(entry, "id");
    // The id is copied out because the next line moves the entry away, which would leave the view
    // pointing at nothing reliable.
    const std::optional<std::string> id = viewed ? std::optional<std::string>(*viewed) : std::nullopt;
    std::vector<json::Value> list{json::Value(std::move(entry))};
    for (auto& old : bf::sound_list(doc.project.extra)) {
        // The new entry counts towards the limit: if the list was full and the sound is new, the
        // last old entry falls off. A sound added again takes its own old place in the count, so
        // the others all stay.
        if (list.size() >= bf::MAX_SOUNDS) break;
        const auto* o = old.if_object();
        if (id && o != nullptr && bf::sound_facts_of(*o).id == *id) continue;
        list.push_back(std::move(old));
    }
    bf::set_sound_list(doc.project.extra, std::move(list));
    touch("Added to the media bin");
}

std::vector<std::pair<std::string, json::Object>> SessionBin::extracted() const {
    std::vector<std::pair<std::string, json::Object>> out;
    for (const auto& entry : bf::sound_list(doc.project.extra)) {
        const auto* o = entry.if_object();
        if (o == nullptr) continue;
        const auto facts = bf::sound_facts_of(*o);
        const auto id = facts.id;
        // An entry counts only if it is marked extracted, has an id and holds a track that can be
        // read; the rest are passed over.
        if (!facts.extracted || !id || facts.track == nullptr || !kavro_core::music::track_of(*facts.track)) continue;
        // Id and object are copied, since the list they are read from ends with the loop.
        out.emplace_back(std::string(*id), *o);
    }
    return out;
}

namespace {

// The bin items being deleted: the ids of their pictures and clips, and the addresses of their sounds.
struct BinDoomed {
    std::set<std::string, std::less<>> media;
    // Sounds are matched by address because a music clip is compared through its track's url, not
    // through a bin id.
    std::set<std::string, std::less<>> urls;
};

// Where the project uses them: the cuts, overlays and music clips that go with them.
struct BinUses {
    // These are positions, which hold only while the list of cuts is unchanged; the overlays and
    // music clips are kept as ids.
    std::vector<std::size_t> cuts;
    std::vector<std::string> layers;
    std::vector<std::string> music;
    [[nodiscard]] bool empty() const { return cuts.empty() && layers.empty() && music.empty(); }
};

BinDoomed doomed_of_items(const std::vector<bin_view::BinItem>& items) {
    BinDoomed out;
    for (const auto& item : items) {
        if (const auto* v = item.visual()) {
            out.media.insert(v->id);
        } else if (const auto sound = bf::sound_facts_of(std::get<json::Object>(item.source)); sound.track_object) {
            out.urls.emplace(sound.url);
        }
    }
    return out;
}

BinUses uses_in_doc(const kavro_core::editor_doc::EditorDoc& doc, const BinDoomed& doomed) {
    BinUses out;
    for (std::size_t k = 0; k < doc.project.items.size(); ++k) {
        const auto& cut = doc.project.items[k];
        // shot() is asked only of cuts that aren't gaps, and a shot with no visual is passed over.
        if (!model::is_gap(cut) && cut.shot().visual && doomed.media.contains(cut.shot().visual->id)) {
            out.cuts.push_back(k);
        }
    }
    for (const auto& o : doc.overlays) {
        if (doomed.media.contains(o.visual.id)) {
            out.layers.push_back(o.id);
        }
    }
    for (const auto& m : doc.music) {
        if (doomed.urls.contains(m.track.url)) {
            out.music.push_back(m.id);
        }
    }
    return out;
}

}  // namespace

// Takes its items by value, so the list stays whole while the bin's listing changes. False means
// that the list was empty.
bool SessionBin::delete_media(std::vector<bin_view::BinItem> items) {
    if (items.empty()) {
        return false;
    }
    const BinDoomed doomed = doomed_of_items(items);
    const BinUses uses = uses_in_doc(doc, doomed);
    for (const auto& item : items) {
        std::erase(bin.picked, item.id);
    }
    // The entries leave the bin and their uses the timeline in one step, which one undo brings back whole.
    auto take = [&items](edit::BinEntries& entries) {
        for (const auto& item : items) {
            // Pictures and clips are in one list and sounds in another, so each item has to be
            // dropped from its own.
            drop_id(item.is_sound() ? entries.sounds : entries.media, item.id);
        }
    };
    if (uses.empty()) {
        take_from_bin("Removed from the media bin", take);
    } else {
        const std::string label = items.size() == 1 ? fmt::format("Deleted {}", items.front().title)
                                                    : fmt::format("Deleted {} files", items.size());
        const kavro_core::edit_rules::Rules rules = this->rules();
        const auto main = rules.main_track();
        const auto known = known_track();
        const bool done =
            edit({.label = label, .track = edit::laid_out_when_rippling(rules), .bin = true, .rules = rules},
                 [&](Snapshot s) {
                     if (!uses.cuts.empty()) {
                         // All the cuts go in one call because their positions were found
                         // together, and removing one could shift those after it. Ids don't shift,
                         // so overlays and music clips can go one by one.
                         s.items = actions::detail::cut_rule(s.items, uses.cuts, main, known, this);
                     }
                     for (const auto& id : uses.layers) {
                         s.overlays = kavro_core::edits::layers::remove_overlay(s.overlays, id);
                     }
                     for (const auto& id : uses.music) {
                         s.music = kavro_core::edits::music::remove_clip(s.music, id);
                     }
                     take(*s.bin);
                     return s;
                 });
        if (done) {
            // The pick may name a clip that has just gone, so it is cleared once the step has gone
            // through.
            editing.pick = {};
        }
    }
    // A preview of a deleted picture or clip ends here, whichever way it was removed.
    if (preview && doomed.media.contains(preview->visual.id)) {
        preview.reset();
    }
    return true;
}

// Deletes the picked items that the current view lists. A pick outside the open folder or the
// filter is cleared, but its item stays; if none is listed, the empty list makes delete_media
// return false.
bool SessionBin::bin_remove_picked() {
    if (bin.picked.empty()) {
        return false;
    }
    const std::set<std::string, std::less<>> picked(bin.picked.begin(), bin.picked.end());
    bin.picked.clear();
    std::vector<bin_view::BinItem> items;
    for (const auto& item : bin_items()) {
        if (picked.contains(item.id)) {
            // Copied out of the cached listing, which is built again once the entries leave the
            // bin.
            items.push_back(item);
        }
    }
    return delete_media(std::move(items));
}

}  // namespace kavro_editor::editor
