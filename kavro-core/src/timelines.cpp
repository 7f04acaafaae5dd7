/*
 * Splits a JSON project document into the open timeline, whose content lies at the top level, and
 * the others, which wait as parts under "timelines". Reading goes through kept, which checks the
 * stored list and returns pointers into it; stored, take_stored and tabs_of turn that result into
 * copies, moved parts or tabs. A part leaves the top level through extract or take_part and enters
 * it through with_part, while with_list, with_moved_list and put_list write the list back. The
 * pointers from kept hold good just as long as the list they point into is left unchanged.
 */
#include "kavro_core/timelines.h"

#include "detail/text.h"
#include "detail/whole.h"
#include "kavro_core/text.h"
#include "kavro_core/work/disposer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

namespace kavro_core::timelines {

namespace {

using json::Array;
using json::Object;
using json::Value;

// A timeline's own keys, in the order a part holds them.
constexpr std::array<std::string_view, 6> PART_KEYS = {"items", "duration", "overlays", "music", "effects", "markers"};
// Options that belong to a timeline rather than to the whole document. Other keys under "options"
// are neither extracted nor touched when with_part swaps one part for another.
constexpr std::array<std::string_view, 9> PART_OPTIONS = {"orientation",      "frame",         "canvas",
                                                          "frameRate",        "frameOriginal", "captions",
                                                          "captionLanguages", "voiceAudio",    "laneVolume"};
// The subset of PART_OPTIONS that empty_part copies, so a new timeline starts without the
// document's captions, voiceAudio or laneVolume.
constexpr std::array<std::string_view, 4> EMPTY_PART_OPTIONS = {"orientation", "frame", "canvas", "frameRate"};

constexpr std::size_t MAX_ID_BYTES = 40;
constexpr std::size_t MAX_NAME_CHARS = 60;

// Ids are 1 to 40 bytes of ASCII letters, digits, hyphen and underscore, so here bytes and
// characters count the same.
bool is_id(std::string_view s) {
    if (s.empty() || s.size() > MAX_ID_BYTES) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Covers the C0 range, DEL and the C1 range, which is why it needs a decoded code point and not a
// single UTF-8 byte.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

const Value* member(const Value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

// The stored part is usable: an object whose "items" is an array and whose "duration" is finite and not negative.
bool is_part(const Value* data) {
    if (data == nullptr || !data->is_object()) return false;
    const Object& o = data->get_object();
    const Value* items = o.if_contains("items");
    auto duration = json::num_of(o, "duration");
    return items != nullptr && items->is_array() && duration && std::isfinite(*duration) && *duration >= 0;
}

template <class List>
std::string first_free(std::string_view prefix, const List& existing) {
    // Counts up from 1 and takes the first gap, so "t" with t1 and t3 in use gives "t2". The loop
    // ends because a finite list can't hold every number.
    for (std::size_t n = 1;; ++n) {
        std::string candidate = std::string(prefix) + std::to_string(n);
        if (std::find(existing.begin(), existing.end(), candidate) == existing.end()) return candidate;
    }
}

}  // namespace

Object TimelineMeta::to_value() const {
    Object o(3);
    o.emplace("id", id);
    o.emplace("name", name);
    // Written when set and otherwise left out, so an unpinned timeline carries no "pinned" key.
    if (pinned) o.emplace("pinned", true);
    return o;
}

TimelineMeta default_meta() { return TimelineMeta{"t1", "Timeline 1", false}; }

// Trims the text, then refuses it as a whole if a control character is left inside or its length
// is outside 1 to 60. Nothing is cut to fit: a name of 61 characters gives nullopt, as does one
// that is blank after trimming.
std::optional<std::string> clean_name(std::string_view text) {
    std::string_view s = kavro_core::text::trim(text);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto c = kavro_core::detail::char_at(s, i);
        if (is_control(c.cp)) return std::nullopt;
        // Counts decoded characters, not bytes, so a name in a multi-byte script gets the same 60
        // as an ASCII one.
        ++chars;
        i += c.len;
    }
    if (chars < 1 || chars > MAX_NAME_CHARS) return std::nullopt;
    return std::string(s);
}

// A bad id or name rejects the whole entry instead of being replaced by a default; callers choose
// the fallback. The name returned is the trimmed one, so it can differ from the stored text.
std::optional<TimelineMeta> meta_of(const Value& value) {
    if (!value.is_object()) return std::nullopt;
    const Object& o = value.get_object();
    auto id = json::str_of(o, "id");
    if (!id || !is_id(*id)) return std::nullopt;
    auto name = json::str_of(o, "name");
    if (!name) return std::nullopt;
    auto cleaned = clean_name(*name);
    if (!cleaned) return std::nullopt;
    return TimelineMeta{std::string(*id), std::move(*cleaned), json::flag_of(o, "pinned")};
}

TimelineMeta open_meta(const Value& document) {
    const Value* open = member(document, "timeline");
    if (open != nullptr) {
        if (auto m = meta_of(*open)) return std::move(*m);
    }
    return default_meta();
}

// Walks the list in its stored order and keeps the entries that can be used, counting the others
// in dropped. Each KeptEntry points at its "data" inside the list and owns no copy of it.
KeptList kept(const Value* open, const Value* list) {
    KeptList out;
    if (list == nullptr || !list->is_array()) {
        // An absent or null list means there are no other timelines and loses nothing; a value of
        // another type counts as one dropped entry.
        out.dropped = list != nullptr && !list->is_null() ? 1 : 0;
        return out;
    }
    std::optional<TimelineMeta> open_m = open != nullptr ? meta_of(*open) : std::nullopt;
    // Has to match the id in default_meta, since a document without a readable "timeline" is shown
    // under that id.
    const std::string open_id = open_m ? open_m->id : std::string("t1");
    for (const Value& entry : list->get_array()) {
        auto m = meta_of(entry);
        const Value* data = m ? entry.get_object().if_contains("data") : nullptr;
        // The first entry with an id wins, and one that repeats the open timeline's id is refused.
        // With t1 open and usable parts under t2, t2, t1, one entry is kept and two are dropped.
        // Entries past MAX_STORED count as dropped too.
        bool usable = m && is_part(data) && out.entries.size() < MAX_STORED && m->id != open_id &&
                      std::none_of(out.entries.begin(), out.entries.end(),
                                   [&](const KeptEntry& k) { return k.meta.id == m->id; });
        if (!usable) {
            ++out.dropped;
            continue;
        }
        out.entries.push_back(KeptEntry{std::move(*m), data});
    }
    return out;
}

// Copies each part, so the result doesn't depend on the document afterwards; take_stored is the
// variant that moves them.
StoredList stored(const Value& document) {
    KeptList k = kept(member(document, "timeline"), member(document, "timelines"));
    StoredList out;
    out.dropped = k.dropped;
    out.list.reserve(k.entries.size());
    for (KeptEntry& e : k.entries) out.list.push_back(Stored{std::move(e.meta), *e.part});
    return out;
}

// Lists the stored timelines in order and then inserts the open one, marked true, at its
// remembered position. The result is never empty, because the open tab is added even when the list
// is missing.
std::vector<Tab> tabs_of(const Value* open, const Value* list) {
    KeptList k = kept(open, list);
    std::vector<Tab> out;
    out.reserve(k.entries.size() + 1);
    for (KeptEntry& e : k.entries) out.push_back(Tab{std::move(e.meta), false});
    std::optional<TimelineMeta> m = open != nullptr ? meta_of(*open) : std::nullopt;
    std::size_t at = 0;
    if (auto n = json::detail::unsigned_of(open != nullptr ? member(*open, "at") : nullptr)) {
        // Limited to the number of stored tabs, so with two of them an "at" of 5 puts the open tab
        // last. Without a readable "at" it comes first.
        at = static_cast<std::size_t>(std::min<std::uint64_t>(*n, out.size()));
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), Tab{m ? std::move(*m) : default_meta(), true});
    return out;
}

std::vector<Tab> tabs(const Value& document) {
    if (!document.is_object()) return {Tab{default_meta(), true}};
    return tabs_of(member(document, "timeline"), member(document, "timelines"));
}

// The entries point into project_extra, so they must be used before put_list or another change
// replaces its list.
KeptList kept(const json::Kept& project_extra) {
    return kept(project_extra.if_contains("timeline"), project_extra.if_contains("timelines"));
}

std::vector<Tab> tabs(const json::Kept& project_extra) {
    return tabs_of(project_extra.if_contains("timeline"), project_extra.if_contains("timelines"));
}

namespace {

// The timeline's own options of a document, copied.
Object extract_options(const Value& document) {
    Object options;
    const Value* stored_options = member(document, "options");
    if (stored_options != nullptr && stored_options->is_object()) {
        for (std::string_view key : PART_OPTIONS) {
            if (const Value* v = stored_options->get_object().if_contains(key)) options.emplace(key, *v);
        }
    }
    return options;
}

}  // namespace

// Copies the open timeline out and leaves the document as it was. Keys the document lacks stay out
// of the part, but "options" is there even when empty.
Object extract(const Value& document) {
    Object part(PART_KEYS.size() + 1);
    const Object* d = document.if_object();
    for (std::string_view key : PART_KEYS) {
        if (const Value* v = d != nullptr ? d->if_contains(key) : nullptr) part.emplace(key, *v);
    }
    part.emplace("options", extract_options(document));
    return part;
}

// Like extract, but moves the six content values out, so the document must not be read for them
// afterwards. Its options are copied and remain whole.
Object take_part(Value& document) {
    // Made in the document's own memory, so that its keys are moved rather than copied into another resource.
    Object part(PART_KEYS.size() + 1, document.storage());
    Object* d = document.if_object();
    for (std::string_view key : PART_KEYS) {
        if (Value* v = d != nullptr ? d->if_contains(key) : nullptr) part.emplace(key, std::move(*v));
    }
    part.emplace("options", extract_options(document));
    return part;
}

json::Object part_of(const editor_doc::EditorDoc& doc) {
    // Builds a document-shaped object first, so that take_part applies the same key order and
    // option filter as for a stored document. Empty overlays, music, effects and markers are left
    // out.
    Value written = Object();
    Object& o = written.get_object();
    o.emplace("items", model::write_items(doc.project.items));
    o.emplace("duration", json::num(doc.project.duration));
    if (!doc.overlays.empty()) o.emplace("overlays", overlays::write_overlays(doc.overlays));
    if (!doc.music.empty()) o.emplace("music", music::write_music_clips(doc.music));
    if (!doc.effects.empty()) o.emplace("effects", effects::write_effect_clips(doc.effects));
    if (!doc.markers.empty()) o.emplace("markers", edits::markers::write_markers(doc.markers));
    o.emplace("options", model::write_options(doc.project.options));
    return take_part(written);
}

// Runs the same checks as stored, but moves the parts out, leaving the list's entries in the
// document without their content.
StoredList take_stored(Value& document) {
    StoredList out;
    Object* d = document.if_object();
    Value* list = d != nullptr ? d->if_contains("timelines") : nullptr;
    KeptList k = kept(member(document, "timeline"), list);
    out.dropped = k.dropped;
    out.list.reserve(k.entries.size());
    // The views point into the list: each part is found where it lies and moved out of it.
    for (KeptEntry& e : k.entries) {
        Value* data = nullptr;
        // Finds the part by address, not by id, because a dropped duplicate may carry the same id.
        // The list is an array whenever there is an entry to look for, so it needs no null check
        // here.
        for (Value& entry : list->get_array()) {
            Value* here = entry.is_object() ? entry.get_object().if_contains("data") : nullptr;
            if (here == e.part) data = here;
        }
        out.list.push_back(Stored{std::move(e.meta), data != nullptr ? std::move(*data) : Value(*e.part)});
    }
    return out;
}

// The least that is_part accepts, an empty "items" array and a zero duration, plus the few options
// a new timeline takes over.
Object empty_part(const Value& document) {
    Object part(3);
    part.emplace("items", Array());
    part.emplace("duration", 0);
    Object options;
    const Value* stored_options = member(document, "options");
    if (stored_options != nullptr && stored_options->is_object()) {
        for (std::string_view key : EMPTY_PART_OPTIONS) {
            if (const Value* v = stored_options->get_object().if_contains(key)) options.emplace(key, *v);
        }
    }
    part.emplace("options", std::move(options));
    return part;
}

// Replaces the open timeline's content with the part's, moving its values. A document that isn't
// an object comes back unchanged.
Value with_part(Value document, Value part) {
    if (!document.is_object()) return document;
    Object& d = document.get_object();
    Object* p = part.if_object();
    for (std::string_view key : PART_KEYS) {
        Value* v = p != nullptr ? p->if_contains(key) : nullptr;
        if (v != nullptr) {
            json::set(d, key, std::move(*v));
        } else {
            // Removed rather than left, or the previous timeline's overlays or music would show up
            // in one that has none.
            json::remove(d, key);
        }
    }
    Value* options = d.if_contains("options");
    if (options != nullptr && options->is_object()) {
        Object& o = options->get_object();
        Value* p_options = p != nullptr ? p->if_contains("options") : nullptr;
        Object* po = p_options != nullptr ? p_options->if_object() : nullptr;
        for (std::string_view key : PART_OPTIONS) {
            Value* v = po != nullptr ? po->if_contains(key) : nullptr;
            if (v != nullptr) {
                // Orientation is the exception: the document keeps its own when the part names
                // none, while the other timeline options are cleared.
                json::set(o, key, std::move(*v));
            } else if (key != "orientation") {
                json::remove(o, key);
            }
        }
    }
    return document;
}

namespace {

// `with_list` with each stored part copied (`stored` an lvalue) or moved (an rvalue) into the list.
template <class Entries>
Value list_into(Value document, const TimelineMeta& open, std::uint64_t at, Entries&& stored) {
    // Both callers hand over the document by value, so it can be edited in place and returned.
    if (!document.is_object()) return document;
    Object& d = document.get_object();
    if (stored.empty()) {
        json::remove(d, "timelines");
        // A lone timeline with the default name and no pin needs no entry, since open_meta
        // supplies one. The id isn't compared: such a timeline reads back as t1.
        if (open.name == "Timeline 1" && !open.pinned) {
            json::remove(d, "timeline");
        } else {
            json::set(d, "timeline", open.to_value());
        }
        return document;
    }
    Object timeline = open.to_value();
    // Counts stored timelines only, so the largest useful value is their number, which places the
    // open one last, as tabs_of reads it.
    timeline.emplace("at", static_cast<std::int64_t>(std::min<std::uint64_t>(at, stored.size())));
    json::set(d, "timeline", std::move(timeline));
    Array list;
    list.reserve(stored.size());
    for (auto&& s : stored) {
        Object entry = s.meta.to_value();
        if constexpr (std::is_rvalue_reference_v<Entries&&>) {
            entry.emplace("data", std::move(s.part));
        } else {
            entry.emplace("data", s.part);
        }
        list.emplace_back(std::move(entry));
    }
    json::set(d, "timelines", std::move(list));
    return document;
}

}  // namespace

Value with_list(Value document, const TimelineMeta& open, std::uint64_t at, std::span<const Stored> stored) {
    return list_into(std::move(document), open, at, stored);
}

Value with_moved_list(Value document, const TimelineMeta& open, std::uint64_t at, std::vector<Stored>&& stored) {
    return list_into(std::move(document), open, at, std::move(stored));
}

void put_list(json::Kept& project_extra, const TimelineMeta& open, std::uint64_t at, std::vector<Stored> stored) {
    // Builds the two keys in an empty object first; either may be missing from it, which means
    // that key has to go from project_extra.
    Value built = with_moved_list(Value(Object()), open, at, std::move(stored));
    Object& written = built.get_object();
    // The old list (most of the document on a large project) is let go on a job of its own: freeing it takes
    // milliseconds.
    static work::Disposer<Value> freeing;
    // With no other holder the keys can be changed in place without copying the rest.
    if (project_extra.sole()) {
        for (std::string_view key : {std::string_view("timeline"), std::string_view("timelines")}) {
            if (Value* v = written.if_contains(key)) {
                Value& place = project_extra[key];
                freeing.take(std::exchange(place, std::move(*v)));
            } else if (project_extra.contains(key)) {
                // The value is swapped out before the key is removed, so that the removal frees a
                // null and the large value goes to the disposer.
                freeing.take(std::exchange(project_extra[key], Value()));
                json::remove(project_extra, key);
            }
        }
        return;
    }
    // Shared with an undo step, the kept keys would be copied whole before a change, the old list with them: they
    // are made anew around the two written keys instead, each key in its place as setting it would leave it, one not
    // there before last.
    const auto is_list_key = [](std::string_view key) { return key == "timeline" || key == "timelines"; };
    Object next(project_extra.size() + 2);
    for (const auto& kv : project_extra) {
        if (!is_list_key(kv.key())) {
            next.emplace(kv.key(), kv.value());
        } else if (Value* v = written.if_contains(kv.key())) {
            next.emplace(kv.key(), std::move(*v));
            // Taken out once placed, so that the loop below appends just the keys project_extra
            // didn't have.
            written.erase(kv.key());
        }
    }
    for (auto& kv : written) next.emplace(kv.key(), std::move(kv.value()));
    project_extra = json::Kept(std::move(next));
}

// Existing must include the open timeline's id as well as the stored ones, because kept drops an
// entry that repeats it.
std::string new_id(std::span<const std::string> existing) { return first_free("t", existing); }

std::string new_name(std::span<const std::string> existing) { return first_free("Timeline ", existing); }

}  // namespace kavro_core::timelines
