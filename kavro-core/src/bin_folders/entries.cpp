// Bin entries: the facts object each entry carries, the sound list's repair, the project's three bin lists, and
// the order the bin shows entries in.
#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kavro_core/bin_folders.h"
#include "kavro_core/music.h"

#include "kavro_core/icu_text.h"

namespace kavro_core::bin_folders {
namespace {

constexpr std::string_view MEDIA_KEY = "bin";
constexpr std::string_view SOUND_KEY = "binAudio";
constexpr std::string_view FOLDER_KEY = "binFolders";
constexpr std::string_view FACTS_KEY = "bin";
constexpr double LONGEST_RANGE = 86400;

const json::Object* facts_object(const json::Value& entry) {
    const auto* o = entry.if_object();
    const auto* bin = o != nullptr ? o->if_contains(FACTS_KEY) : nullptr;
    return bin != nullptr ? bin->if_object() : nullptr;
}

// The entry with its facts object replaced by `facts`; an empty one removes the key.
json::Value with_facts(const json::Value& entry, json::Object facts) {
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

// Case and accents folded: decomposed, combining marks dropped, lower-cased.
std::u32string fold(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u = icu_text::from_utf8(s);
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString d = nfd->normalize(u, status);
        if (U_SUCCESS(status)) {
            u = d;
        }
    }
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        i += U16_LENGTH(c);
        const auto type = u_charType(c);
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK && type != U_COMBINING_SPACING_MARK) {
            kept.append(c);
        }
    }
    kept.toLower(icu::Locale::getRoot());
    std::u32string out;
    for (std::int32_t i = 0; i < kept.length();) {
        const UChar32 c = kept.char32At(i);
        i += U16_LENGTH(c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool digit(char32_t c) { return c >= U'0' && c <= U'9'; }

int class_of(char32_t c) {
    if (c != 0xFEFF &&
        ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000)) {
        return 0;
    }
    if ((c >= 0x21 && c <= 0x23) || (c >= 0x25 && c <= 0x2A) || (c >= 0x2C && c <= 0x2F) || c == 0x3A || c == 0x3B ||
        c == 0x3F || c == 0x40 || (c >= 0x5B && c <= 0x5D) || c == 0x5F || c == 0x7B || c == 0x7D) {
        return 1;
    }
    if (digit(c)) {
        return 3;
    }
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
        (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))) {
        return 4;
    }
    return 2;
}

// IEEE 754 total order of doubles.
std::int64_t total_key(double x) {
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

}  // namespace

bool valid_range(const Range& r) { return r.in >= 0 && std::isfinite(r.out) && r.in < r.out; }

Facts facts_of(const json::Value& entry) {
    const auto* o = entry.if_object();
    return o != nullptr ? facts_of(*o) : Facts{};
}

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

void file_read_entry(json::Object& entry, std::string_view folder) {
    if (auto* bin = entry.if_contains("bin"); bin != nullptr && bin->is_object()) bin->get_object()["folder"] = folder;
}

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
    out.track = entry.if_contains("track");
    out.extracted = json::flag_of(entry, "extracted");
    out.id = json::str_of(entry, "id");
    if (const json::Object* t = out.track != nullptr ? out.track->if_object() : nullptr) {
        out.track_object = true;
        out.title = json::str_of(*t, "title").value_or("");
        out.url = json::str_of(*t, "url").value_or("");
        out.duration = json::num_of(*t, "duration").value_or(0);
    }
    return out;
}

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
        ids.emplace(*id);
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

const BinLists& bin_lists(const json::Kept& project) {
    return project.view<BinLists>([](const json::Object& o) {
        return BinLists{as_list(o.if_contains(MEDIA_KEY)), sanitize_bin_audio(o.if_contains(SOUND_KEY)),
                        sanitize_folders(o.if_contains(FOLDER_KEY))};
    });
}

std::vector<json::Value> media_list(const json::Kept& project) { return bin_lists(project).media; }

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

namespace {

std::strong_ordering folded_cmp(const std::u32string& x, const std::u32string& y) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < x.size() && j < y.size()) {
        if (digit(x[i]) && digit(y[j])) {
            std::size_t ie = i;
            std::size_t je = j;
            while (ie < x.size() && digit(x[ie])) {
                ++ie;
            }
            while (je < y.size() && digit(y[je])) {
                ++je;
            }
            std::size_t is = i;
            std::size_t js = j;
            while (is < ie && x[is] == U'0') {
                ++is;
            }
            while (js < je && y[js] == U'0') {
                ++js;
            }
            if (ie - is != je - js) {
                return ie - is <=> je - js;
            }
            for (; is < ie; ++is, ++js) {
                if (x[is] != y[js]) {
                    return x[is] <=> y[js];
                }
            }
            i = ie;
            j = je;
            continue;
        }
        const int cx = class_of(x[i]);
        const int cy = class_of(y[j]);
        if (cx != cy) {
            return cx <=> cy;
        }
        if (x[i] != y[j]) {
            return x[i] <=> y[j];
        }
        ++i;
        ++j;
    }
    return (x.size() - i) <=> (y.size() - j);
}

}  // namespace

std::strong_ordering natural_cmp(std::string_view a, std::string_view b) { return folded_cmp(fold(a), fold(b)); }

std::vector<BinEntry> sort_entries(std::vector<BinEntry> entries, SortKey key, bool ascending) {
    const auto number = [key](const BinEntry& e) {
        switch (key) {
            case SortKey::Added:
                return total_key(e.added);
            case SortKey::Duration:
                return total_key(e.duration);
            default:
                return total_key(e.bytes);
        }
    };
    // Each name is folded once, not once per comparison.
    std::vector<std::pair<std::u32string, std::size_t>> keyed;
    keyed.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        keyed.emplace_back(key == SortKey::Name ? fold(entries[k].name) : std::u32string(), k);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const std::strong_ordering c = key == SortKey::Name ? folded_cmp(a.first, b.first)
                                                            : number(entries[a.second]) <=> number(entries[b.second]);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<BinEntry> out;
    out.reserve(entries.size());
    for (const auto& [folded, k] : keyed) {
        out.push_back(std::move(entries[k]));
    }
    return out;
}

}  // namespace kavro_core::bin_folders
