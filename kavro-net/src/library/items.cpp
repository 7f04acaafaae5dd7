/*
 * Turns the library's JSON records into checked values and back, and finds the kept copies on
 * disk. Summary::of is the gate: a record from the server, the saved index or an item file becomes
 * a Summary only after passing it, with FileInfo::of checking the nested payload record.
 * item_fields and to_json write the same field names that Summary::of reads, so a record survives
 * a save and a reload. read_kept walks the folders, parses each item file through that gate and
 * builds the map of kept versions.
 */
#include "kavro_net/library_items.h"

#include <fmt/format.h>
#include <array>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <kavro_os/fs.h>

#include "kavro_core/library.h"

namespace kavro_net::library {

namespace fs = std::filesystem;

namespace {

// Lower case only, because digests are compared as text with the lower-case output of sha256_hex.
bool hex_lower(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. A two-byte
// letter such as C3 A9 counts as 1, so length limits do not depend on the script.
std::size_t code_points(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string_view trimmed(std::string_view s) {
    constexpr std::string_view WS = " \t\n\r\f\v";
    const auto a = s.find_first_not_of(WS);
    // Text of nothing but whitespace has no first character to start from and gives an empty view.
    // The result points into the argument and must not outlive it.
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(WS) - a + 1);
}

// A JSON integer of at least 1.
std::optional<std::uint64_t> positive(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    // The parser may hold a number as signed or unsigned, so both forms are tried. Doubles, zero
    // and negatives give none.
    if (v->is_uint64() && v->get_uint64() >= 1) return v->get_uint64();
    if (v->is_int64() && v->get_int64() >= 1) return static_cast<std::uint64_t>(v->get_int64());
    return std::nullopt;
}

bool media_type(std::string_view t) {
    const auto slash = t.find('/');
    // Both sides of the slash must be non-empty. "image/svg+xml" passes, while "text/plain; x=y"
    // fails on the semicolon and the space, and a second slash fails as well.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == t.size()) return false;
    const std::string_view a = t.substr(0, slash), b = t.substr(slash + 1);
    return std::all_of(a.begin(), a.end(), alnum) &&
           std::all_of(b.begin(), b.end(), [](char c) { return alnum(c) || c == '.' || c == '+' || c == '-'; });
}

// Checks only the shape of the first ten characters, four digits, a dash, two digits, a dash and
// two digits. Month and day ranges are not checked, and whatever follows is ignored.
bool date_start(std::string_view s) {
    if (s.size() < 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool digit = s[i] >= '0' && s[i] <= '9';
        if ((i == 4 || i == 7) ? s[i] != '-' : !digit) return false;
    }
    return true;
}

// None becomes JSON null, which positive() reads back as none.
json::Value opt(const std::optional<std::uint64_t>& v) { return v ? json::Value(*v) : json::Value(nullptr); }

}  // namespace

// Lenient reader for counters: a value that is missing, negative or not a number becomes 0 instead
// of failing the record. Fractions are rounded down, so 3.9 gives 3.
std::uint64_t count(const json::Value* value) {
    if (value == nullptr) return 0;
    if (value->is_uint64()) return value->get_uint64();
    if (value->is_int64()) return value->get_int64() < 0 ? 0 : static_cast<std::uint64_t>(value->get_int64());
    if (value->is_double()) {
        const double d = value->get_double();
        if (!std::isfinite(d) || d < 0) return 0;
        // As a double this limit rounds to 2^64, so a value that gets past it fits in 64 bits.
        // Converting a larger double would be undefined behaviour, hence the clamp to the maximum.
        if (d >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(std::floor(d));
    }
    return 0;
}

// True only for a row that is shown, runs on the "data" engine and has one of the listed kinds. A
// font or a sound gives false whatever its engine.
bool filled_unasked(const Summary& row) {
    static constexpr std::array<std::string_view, 7> FILLED = {"text",     "effect",    "filter",    "caption",
                                                               "template", "animation", "transition"};
    return row.shown && row.engine == "data" && std::find(FILLED.begin(), FILLED.end(), row.kind) != FILLED.end();
}

// Accepts 36 characters in groups of 8, 4, 4, 4 and 12 lower-case hex digits. An accepted id holds
// no slash, dot or comma, which lets the callers put it unescaped into file names and comma-joined
// queries.
bool is_item_id(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !hex_lower(id[i])) return false;
    }
    return true;
}

// Gives the first reason the payload record is unusable, or none when it is sound. The text is
// written to follow an item's name in a message, and keep_one passes it on as the reason for a
// refusal.
std::optional<std::string> FileInfo::problem(const json::Value& value) {
    if (!value.is_object()) return "its payload record is not an object";
    const json::Object& o = value.get_object();
    const auto type = json::str_of(o, "type");
    if (!type || !media_type(*type)) return "its payload record names no valid media type";
    const auto sha = json::str_of(o, "sha256");
    if (!sha || sha->size() != 64 || !std::all_of(sha->begin(), sha->end(), hex_lower)) {
        return "its payload record holds no SHA-256 digest";
    }
    const json::Value* bytes = o.if_contains("bytes");
    if (!positive(bytes)) return "its payload record holds no valid size";
    // The size is compared before anything is fetched. The shift by 20 turns bytes into units of
    // 1,048,576 for the message.
    if (*positive(bytes) > MAX_PAYLOAD_BYTES) {
        return fmt::format("its payload is said to be larger than {} MB", MAX_PAYLOAD_BYTES >> 20);
    }
    return std::nullopt;
}

std::optional<FileInfo> FileInfo::of(const json::Value& value) {
    // problem() has already proved that each field is there and well formed, so the dereferences
    // below need no checks of their own. A rule dropped there would make them invalid here.
    if (problem(value)) return std::nullopt;
    const json::Object& o = value.get_object();
    return FileInfo{std::string(*json::str_of(o, "type")), std::string(*json::str_of(o, "sha256")),
                    *positive(o.if_contains("bytes"))};
}

// Reads one record strictly where identity is concerned and leniently elsewhere. A bad id, kind,
// name, group or version rejects the whole record, as does an appId, origin, engine or file that
// is present but wrong. Flags, counters and the creation date fall back to a default instead.
std::optional<Summary> Summary::of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    Summary s;
    const auto id = json::str_of(o, "id");
    if (!id || !is_item_id(*id)) return std::nullopt;
    s.id = std::string(*id);
    const auto kind = json::str_of(o, "kind");
    if (!kind || !kavro_core::library::is_kind(*kind)) return std::nullopt;
    s.kind = std::string(*kind);
    const auto name = json::str_of(o, "name");
    // The length is measured before trimming, so a name of 60 letters with one trailing space
    // counts 61 and is refused.
    if (!name || code_points(*name) > 60 || trimmed(*name).empty()) return std::nullopt;
    s.name = std::string(trimmed(*name));
    const auto group = json::str_of(o, "group");
    if (!group) return std::nullopt;
    s.group = std::string(*group);
    const auto version = positive(o.if_contains("version"));
    if (!version) return std::nullopt;
    s.version = *version;
    // A null appId counts as absent, which is how item_fields writes an item without one.
    if (const json::Value* a = o.if_contains("appId"); a != nullptr && !a->is_null()) {
        if (!a->is_string() || a->get_string().empty() || code_points(a->get_string()) > 120) return std::nullopt;
        s.app_id = std::string(a->get_string());
    }
    // An absent origin or engine leaves the default of Summary, but an unknown word rejects the
    // record.
    if (const json::Value* v = o.if_contains("origin")) {
        if (!v->is_string() || (v->get_string() != "panel" && v->get_string() != "builtin")) return std::nullopt;
        s.origin = std::string(v->get_string());
    }
    if (const json::Value* v = o.if_contains("engine")) {
        if (!v->is_string() || (v->get_string() != "data" && v->get_string() != "app")) return std::nullopt;
        s.engine = std::string(v->get_string());
    }
    auto is_true = [&](std::string_view k) {
        const json::Value* v = o.if_contains(k);
        return v != nullptr && v->is_bool() && v->get_bool();
    };
    // Only a literal false hides an item; a missing or odd value leaves the default. The starter
    // and featured flags work the other way and need a literal true.
    if (const json::Value* v = o.if_contains("shown"); v != nullptr && v->is_bool() && !v->get_bool()) s.shown = false;
    s.starter = is_true("starter");
    s.featured = is_true("featured");
    s.position = count(o.if_contains("position"));
    s.size = count(o.if_contains("size"));
    s.preview = positive(o.if_contains("preview"));
    s.motion = positive(o.if_contains("motion"));
    if (const auto at = json::str_of(o, "createdAt"); at && date_start(*at)) s.created_at = std::string(*at);
    if (const json::Value* f = o.if_contains("file"); f != nullptr && !f->is_null()) {
        // A payload record that is present but unusable rejects the item, since treating it as an
        // item without a payload would hide that its file is missing.
        s.file = FileInfo::of(*f);
        if (!s.file) return std::nullopt;
    }
    if (s.kind == "music" || s.kind == "sound") {
        if (const json::Value* m = o.if_contains("meta"); m != nullptr && m->is_object()) s.meta = m->get_object();
    }
    if (s.kind == "font") {
        const json::Value* f = o.if_contains("font");
        // The "meta" object stands in only when the "font" key is absent. A "font" of null stays
        // none, which matches what to_json writes for a font without details.
        if (f == nullptr) f = o.if_contains("meta");
        if (f != nullptr && f->is_object()) s.font = f->get_object();
    }
    if (const json::Value* u = o.if_contains("uses")) s.uses = count(u);
    return s;
}

// The fields shared by the index and the item file of a kept copy. keep_one adds "data" to them,
// and to_json adds the fields that only the list needs.
json::Object Summary::item_fields() const {
    json::Object o;
    o["id"] = id;
    o["kind"] = kind;
    o["name"] = name;
    o["group"] = group;
    o["version"] = version;
    o["shown"] = shown;
    o["appId"] = app_id ? json::Value(*app_id) : json::Value(nullptr);
    o["origin"] = origin;
    o["engine"] = engine;
    o["starter"] = starter;
    o["createdAt"] = created_at;
    if (file) {
        json::Object f;
        f["type"] = file->type;
        f["bytes"] = file->bytes;
        f["sha256"] = file->sha256;
        o["file"] = std::move(f);
    } else {
        // Written as null rather than left out; Summary::of reads null as no payload.
        o["file"] = nullptr;
    }
    return o;
}

// The form saved in the index. Each field compared by operator== has to come back unchanged
// through Summary::of, or refresh() would see a difference after every reload.
json::Value Summary::to_json() const {
    json::Object o = item_fields();
    o["featured"] = featured;
    o["position"] = position;
    o["size"] = size;
    o["preview"] = opt(preview);
    o["motion"] = opt(motion);
    if (kind == "font") o["font"] = font ? json::Value(*font) : json::Value(nullptr);
    if (kind == "music" || kind == "sound") o["meta"] = meta ? json::Value(*meta) : json::Value(nullptr);
    // Left out when unknown, so that none is not read back as a count of 0.
    if (uses) o["uses"] = *uses;
    return o;
}

// The app's own id when there is one, otherwise the item id behind "dl:".
std::string Summary::key() const { return app_id ? *app_id : "dl:" + id; }

// refresh() uses this to decide whether the index must be rewritten. A field added to Summary but
// not compared here could change on the server without being saved.
bool Summary::operator==(const Summary& b) const {
    auto same = [](const std::optional<json::Object>& x, const std::optional<json::Object>& y) {
        // Two absent objects are equal, an absent and an empty one are not, and two present ones
        // are compared by content.
        return x.has_value() == y.has_value() && (!x || json::equal(*x, *y));
    };
    return id == b.id && kind == b.kind && name == b.name && group == b.group && version == b.version &&
           app_id == b.app_id && origin == b.origin && engine == b.engine && shown == b.shown && starter == b.starter &&
           featured == b.featured && position == b.position && size == b.size && preview == b.preview &&
           motion == b.motion && created_at == b.created_at && file == b.file && same(meta, b.meta) &&
           same(font, b.font) && uses == b.uses;
}

fs::path KeptLibrary::item_file(const fs::path& root, std::string_view kind, std::string_view id, std::uint64_t version,
                                std::string_view ext) {
    std::string name(id);
    name += '@';
    name += std::to_string(version);
    name += '.';
    name += ext;
    return root / std::string(kind) / name;
}

fs::path KeptLibrary::picture_file(std::string_view id, std::uint64_t preview) const {
    return root_ / "previews" / (std::string(id) + "@" + std::to_string(preview) + ".webp");
}

// Rebuilds the map of kept items from the disk alone. A file that fails any check is passed over
// without an error, and nothing is deleted here.
std::map<std::string, Kept> KeptLibrary::read_kept() const {
    std::map<std::string, Kept> out;
    for (std::string_view kind : kavro_core::library::KINDS) {
        std::error_code ec;
        fs::directory_iterator it(root_ / std::string(kind), ec);
        // A kind whose folder is missing or unreadable adds nothing, and the scan goes on with the
        // next kind.
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const std::string name = it->path().filename().string();
            // Needs at least one character before ".json". The ".json.tmp" files of write_atomic
            // do not end this way and are skipped.
            if (name.size() <= 5 || !name.ends_with(".json")) continue;
            const std::string_view stem = std::string_view(name).substr(0, name.size() - 5);
            const auto at = stem.find('@');
            if (at == std::string_view::npos) continue;
            const std::string_view id = stem.substr(0, at);
            std::string_view vtext = stem.substr(at + 1);
            if (vtext.starts_with('+')) vtext.remove_prefix(1);
            std::uint64_t version = 0;
            if (vtext.empty()) continue;
            auto [end, perr] = std::from_chars(vtext.data(), vtext.data() + vtext.size(), version);
            // The whole text after the '@' must be a number that fits 64 bits, so "3x" and an
            // overflowing version are refused.
            if (perr != std::errc() || end != vtext.data() + vtext.size()) continue;
            std::error_code sec;
            // symlink_status does not follow links, so a link to a regular file is not taken for
            // one.
            if (it->symlink_status(sec).type() != fs::file_type::regular || sec) continue;
            auto bytes = kavro_os::read_all(it->path(), kavro_core::library::MAX_ITEM_BYTES);
            if (!bytes) continue;
            auto parsed = json::parse(*bytes, json::Bounds{kavro_core::library::MAX_ITEM_BYTES, 0});
            if (!parsed || !parsed->is_object()) continue;
            const json::Value* item = parsed->get_object().if_contains("item");
            if (item == nullptr) continue;
            auto s = Summary::of(*item);
            // The record inside must agree with the file name and the folder it lies in, because
            // later paths are built from id, kind and version alone.
            if (!s || s->id != id || s->version != version || s->kind != kind) continue;
            const json::Value* data = item->get_object().if_contains("data");
            if (data == nullptr || !data->is_object()) continue;
            std::uint64_t payload = 0;
            if (s->file) {
                const fs::path p = item_file(root_, kind, id, version, "file");
                std::error_code pec;
                const fs::file_status st = fs::symlink_status(p, pec);
                if (pec || st.type() != fs::file_type::regular) continue;
                const auto size = fs::file_size(p, pec);
                // Only the size of the payload is compared at this point. The digest was checked
                // by keep_one at download, and hashing every payload on each scan would mean
                // reading them all.
                if (pec || size != s->file->bytes) continue;
                payload = size;
            }
            // The total covers text and payload together; whole() relies on this to work out the
            // payload's share again.
            Kept k{std::string(id), std::string(kind), s->key(), version, bytes->size() + payload};
            auto found = out.find(k.id);
            // With several versions of one id on disk the highest wins, whatever order the folder
            // lists them in. With 2 and 5 present, 5 stays.
            if (found != out.end() && found->second.version >= version) continue;
            out.insert_or_assign(k.id, std::move(k));
        }
    }
    return out;
}

}  // namespace kavro_net::library
