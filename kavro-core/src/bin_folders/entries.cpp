// Bin entries: the facts object each entry carries, the sound list's repair and the project's three bin lists.
#include <algorithm>
#include <cmath>
#include <set>

#include "kavro_core/bin_folders.h"
#include "kavro_core/music.h"

namespace kavro_core::bin_folders {
namespace {

// The same word is used at two levels: in the project "bin" is the list of media entries, and in
// an entry, as FACTS_KEY, it is the facts object.
constexpr std::string_view MEDIA_KEY = "bin";
constexpr std::string_view SOUND_KEY = "binAudio";
constexpr std::string_view FOLDER_KEY = "binFolders";
constexpr std::string_view FACTS_KEY = "bin";
// The largest "out" that sanitize_bin_facts accepts. valid_range does not apply this limit.
constexpr double LONGEST_RANGE = 86400;

// Points into the entry, so it holds only while the entry lives unchanged. It is null when the
// entry is no object or has no facts object.
const json::Object* facts_object(const json::Value& entry) {
    const auto* o = entry.if_object();
    const auto* bin = o != nullptr ? o->if_contains(FACTS_KEY) : nullptr;
    return bin != nullptr ? bin->if_object() : nullptr;
}

// The entry with its facts object replaced by `facts`; an empty one removes the key.
json::Value with_facts(const json::Value& entry, json::Object facts) {
    // Works on a copy and leaves the caller's entry alone. The entry must be an object, which
    // in_folder and with_range check before they call.
    json::Value out = entry;
    auto& o = out.as_object();
    if (facts.empty()) {
        json::remove(o, FACTS_KEY);
    } else {
        json::set(o, FACTS_KEY, std::move(facts));
    }
    return out;
}

std::optional<double> finite(const json::Value* v) {
    if (v == nullptr) {
        return std::nullopt;
    }
    const auto x = json::as_number(*v);
    return x && std::isfinite(*x) ? x : std::nullopt;
}

// The prefix takes 4 of the 16 characters, which leaves exactly 12 lower-case hex digits. The
// length is tested first, so stepping 4 characters in stays within the text.
bool audio_id(std::string_view id) {
    return id.size() == 16 && id.starts_with("aud-") && std::all_of(id.begin() + 4, id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::vector<json::Value> as_list(const json::Value* v) {
    std::vector<json::Value> out;
    if (v != nullptr && v->is_array()) {
        out.assign(v->as_array().begin(), v->as_array().end());
    }
    return out;
}

json::Array as_array(std::vector<json::Value> entries) {
    json::Array out;
    out.reserve(entries.size());
    for (auto& e : entries) {
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

// Comparisons with NaN are false, so a NaN at either end fails. Since `out` must be finite and
// `in` lies between 0 and it, `in` needs no finiteness test of its own.
bool valid_range(const Range& r) { return r.in >= 0 && std::isfinite(r.out) && r.in < r.out; }

Facts facts_of(const json::Value& entry) {
    const auto* o = entry.if_object();
    return o != nullptr ? facts_of(*o) : Facts{};
}

// Reads the facts as they are stored, without repair: the folder id is not checked for its form,
// nor the range for its order. Missing numbers read as 0, so "unknown" and 0 look the same to the
// caller.
Facts facts_of(const json::Object& entry) {
    Facts out;
    const auto* held = entry.if_contains(FACTS_KEY);
    const auto* bin = held != nullptr ? held->if_object() : nullptr;
    if (bin == nullptr) {
        return out;
    }
    if (const auto* f = bin->if_contains("folder"); f != nullptr && f->is_string()) {
        out.folder = std::string(f->as_string());
    }
    out.added_ms = json::num_of(*bin, "addedAt").value_or(0);
    out.bytes = json::num_of(*bin, "bytes").value_or(0);
    if (const auto* r = bin->if_contains("range"); r != nullptr && r->is_object()) {
        const auto in = json::num_of(r->as_object(), "in");
        const auto end = json::num_of(r->as_object(), "out");
        // A range with only one readable end is treated as no range.
        if (in && end) {
            out.range = Range{*in, *end};
        }
    }
    return out;
}

std::string_view id_of(const json::Value& entry) {
    const auto* o = entry.if_object();
    return o != nullptr ? json::str_of(*o, "id").value_or("") : std::string_view{};
}

std::optional<std::string_view> kind_of(const json::Object& entry) { return json::str_of(entry, "kind"); }

// Changes the entry in place, and only if it already has a facts object. in_folder, in contrast,
// returns a copy and creates the object when needed.
void file_read_entry(json::Object& entry, std::string_view folder) {
    if (auto* bin = entry.if_contains("bin"); bin != nullptr && bin->is_object()) bin->get_object()["folder"] = folder;
}

// Without a folder the entry goes back to the top level. The other facts are kept; if the folder
// was the only one, with_facts drops the whole facts object.
json::Value in_folder(const json::Value& entry, const std::optional<std::string>& folder) {
    if (!entry.is_object()) {
        return entry;
    }
    const auto* old = facts_object(entry);
    json::Object facts = old != nullptr ? *old : json::Object{};
    json::remove(facts, "folder");
    if (folder) {
        facts["folder"] = *folder;
    }
    return with_facts(entry, std::move(facts));
}

// Replaces the range or, given none, removes it, and keeps the other facts. The ends are stored as
// given, so checking them with valid_range is up to the caller.
json::Value with_range(const json::Value& entry, const std::optional<Range>& range) {
    if (!entry.is_object()) {
        return entry;
    }
    const auto* old = facts_object(entry);
    json::Object facts = old != nullptr ? *old : json::Object{};
    json::remove(facts, "range");
    if (range) {
        json::Object r;
        r["in"] = json::num(range->in);
        r["out"] = json::num(range->out);
        facts["range"] = std::move(r);
    }
    return with_facts(entry, std::move(facts));
}

// Moves the entries that sit directly in `from`; entries in folders below it stay where they are.
// Passing no target puts them at the top level.
std::vector<json::Value> refolder(std::vector<json::Value> entries, std::string_view from,
                                  const std::optional<std::string>& to) {
    for (auto& e : entries) {
        if (facts_of(e).folder == from) {
            e = in_folder(e, to);
        }
    }
    return entries;
}

SoundFacts sound_facts_of(const json::Object& entry) {
    SoundFacts out;
    // This pointer reaches into the entry, so the facts must not outlive it.
    out.track = entry.if_contains("track");
    out.extracted = json::flag_of(entry, "extracted");
    out.id = json::str_of(entry, "id");
    if (const json::Object* t = out.track != nullptr ? out.track->if_object() : nullptr) {
        // Lets a caller tell a track object with missing fields from a track that is no object at
        // all, since both leave the same default values.
        out.track_object = true;
        out.title = json::str_of(*t, "title").value_or("");
        out.url = json::str_of(*t, "url").value_or("");
        out.duration = json::num_of(*t, "duration").value_or(0);
    }
    return out;
}

// Each fact is judged on its own, so one bad value does not cost the others. If none survives, the
// result is empty and the caller writes no facts object.
std::optional<json::Object> sanitize_bin_facts(const json::Value& stored) {
    const auto* bin = stored.if_object();
    if (bin == nullptr) {
        return std::nullopt;
    }
    json::Object out;
    if (const auto* f = bin->if_contains("folder"); f != nullptr && f->is_string() && is_folder_id(f->as_string())) {
        out["folder"] = f->as_string();
    }
    if (const auto added = finite(bin->if_contains("addedAt")); added && *added >= 1) {
        // Rounds to the nearest whole number, halves upwards: 2.5 becomes 3. Times below 1 were
        // dropped above, while a byte count of 0 is kept.
        out["addedAt"] = json::num(std::floor(*added + 0.5));
    }
    if (const auto bytes = finite(bin->if_contains("bytes")); bytes && *bytes >= 0) {
        out["bytes"] = json::num(std::floor(*bytes + 0.5));
    }
    if (const auto* r = bin->if_contains("range"); r != nullptr && r->is_object()) {
        const auto* in = r->as_object().if_contains("in");
        const auto* end = r->as_object().if_contains("out");
        const auto a = finite(in);
        const auto b = finite(end);
        if (a && b && *a >= 0 && *b > *a && *b <= LONGEST_RANGE) {
            json::Object range;
            // The stored values are copied as they are, not the parsed doubles, so a valid range
            // keeps its number form.
            range["in"] = *in;
            range["out"] = *end;
            out["range"] = std::move(range);
        }
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

// Builds a fresh list in the stored order. Of two entries with one id the first usable one wins,
// and the limit counts only entries that were kept.
std::vector<json::Value> sanitize_bin_audio(const json::Value* stored) {
    std::vector<json::Value> out;
    if (stored == nullptr || !stored->is_array()) {
        return out;
    }
    std::set<std::string, std::less<>> ids;
    for (const auto& v : stored->as_array()) {
        if (out.size() >= MAX_SOUNDS) {
            break;
        }
        const auto* o = v.if_object();
        if (o == nullptr) {
            continue;
        }
        const auto id = json::str_of(*o, "id");
        const auto* track = o->if_contains("track");
        if (!id || !audio_id(*id) || track == nullptr || ids.contains(*id)) {
            continue;
        }
        const auto read = music::track_of(*track);
        if (!read || read->source != "file") {
            continue;
        }
        // The id is noted only after the track has passed. A broken entry thus does not block a
        // later good one with the same id.
        ids.emplace(*id);
        // The entry is put together from the keys known here; any other stored key is dropped.
        json::Object entry;
        entry["id"] = *id;
        entry["track"] = *track;
        if (const auto* bin = o->if_contains("bin")) {
            if (auto facts = sanitize_bin_facts(*bin)) {
                entry["bin"] = std::move(*facts);
            }
        }
        if (json::flag_of(*o, "extracted")) {
            entry["extracted"] = true;
        }
        out.emplace_back(std::move(entry));
    }
    return out;
}

// The one place where the three lists are read. Media entries are taken as stored, while sounds
// and folders go through their repair, so a getter can return fewer of them than the project
// holds.
const BinLists& bin_lists(const json::Kept& project) {
    return project.view<BinLists>([](const json::Object& o) {
        return BinLists{as_list(o.if_contains(MEDIA_KEY)), sanitize_bin_audio(o.if_contains(SOUND_KEY)),
                        sanitize_folders(o.if_contains(FOLDER_KEY))};
    });
}

std::vector<json::Value> media_list(const json::Kept& project) { return bin_lists(project).media; }

// An empty media list is still written as an empty array. The sound and folder setters below
// remove their key instead.
void set_media_list(json::Kept& project, std::vector<json::Value> entries) {
    json::set(project, MEDIA_KEY, as_array(std::move(entries)));
}

std::vector<json::Value> sound_list(const json::Kept& project) { return bin_lists(project).sounds; }

void set_sound_list(json::Kept& project, std::vector<json::Value> entries) {
    if (entries.empty()) {
        json::remove(project, SOUND_KEY);
    } else {
        json::set(project, SOUND_KEY, as_array(std::move(entries)));
    }
}

Folders folder_list(const json::Kept& project) { return bin_lists(project).folders; }

void set_folder_list(json::Kept& project, const Folders& folders) {
    if (folders.empty()) {
        json::remove(project, FOLDER_KEY);
    } else {
        json::set(project, FOLDER_KEY, write_folders(folders));
    }
}

}  // namespace kavro_core::bin_folders
