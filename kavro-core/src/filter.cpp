/*
 * Reads, checks and writes the filter kept under an item's "filter" key. filter_of gives a
 * ClipFilter, or none when the id or strength is unusable; set_filter writes one back through
 * filter_json or removes the key. Writing clamps the strength and cleans the name again, but does
 * not check the id.
 */
#include "kavro_core/filter.h"

#include "kavro_core/look_num.h"
#include "kavro_core/text.h"

#include <algorithm>

namespace kavro_core::filter {

namespace {

bool name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool hex_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool rest_ok(std::string_view rest, std::size_t max, bool (*ok)(char)) {
    return !rest.empty() && rest.size() <= max && std::all_of(rest.begin(), rest.end(), ok);
}

constexpr std::size_t NAME_MAX_CHARS = 120;

}  // namespace

bool filter_id_ok(std::string_view id) {
    if (id.starts_with("kavro:")) return rest_ok(id.substr(6), 40, name_char);
    if (id.starts_with("qm:")) return rest_ok(id.substr(3), 80, name_char);
    // The prefix is 4 characters, so a total of 16 means exactly 12 hex digits; the other two
    // kinds allow any length from 1 to their limit.
    if (id.starts_with("own:")) return id.size() == 16 && rest_ok(id.substr(4), 12, hex_char);
    return false;
}

std::string clean_name(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Unsigned, so that UTF-8 bytes of 128 and up are not taken for negative and dropped as
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) out.push_back(c);
    }
    out = std::string(text::trim(out));
    // Characters, not bytes: a cut never splits a UTF-8 sequence.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls at
        // the first byte of character 121.
        if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
        if (++chars > NAME_MAX_CHARS) {
            out.resize(i);
            break;
        }
    }
    return out;
}

std::optional<ClipFilter> filter_of(const json::Object& item) {
    const json::Object* o = look_num::object_at(item, "filter");
    if (o == nullptr) return std::nullopt;
    const auto id = json::str_of(*o, "id");
    if (!id || !filter_id_ok(*id)) return std::nullopt;
    const auto strength = look_num::finite(*o, "strength");
    if (!strength) return std::nullopt;
    ClipFilter f;
    f.id = std::string(*id);
    // A name is read only for "own:" ids, and one that cleans to nothing stays unset.
    if (id->starts_with("own:")) {
        if (auto name = json::str_of(*o, "name")) {
            std::string cleaned = clean_name(*name);
            if (!cleaned.empty()) f.name = std::move(cleaned);
        }
    }
    f.skin = json::flag_of(*o, "skin");
    f.strength = look_num::round_up(look_num::clamp(*strength, 0, 100), 1);
    return f;
}

json::Object filter_json(const ClipFilter& filter) {
    json::Object out;
    out["id"] = filter.id;
    out["strength"] = look_num::number(look_num::round_up(look_num::clamp(filter.strength, 0, 100), 1));
    if (filter.name && filter.id.starts_with("own:")) out["name"] = clean_name(*filter.name);
    if (filter.skin) out["skin"] = true;
    return out;
}

void set_filter(json::Object& item, const std::optional<ClipFilter>& filter) {
    if (filter) {
        json::set(item, "filter", filter_json(*filter));
    } else {
        json::remove(item, "filter");
    }
}

}  // namespace kavro_core::filter
