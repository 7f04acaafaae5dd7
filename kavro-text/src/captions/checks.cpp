/*
 * Judges caption texts by their shape alone: identifiers, colours and language tags pass or fail
 * without any lookup. The character tests compare ASCII ranges, so the locale plays no part and
 * accented letters are refused. The public identifier checks combine a plain form with prefixed
 * forms, and the slot parser also hands back the two halves it matched. Nothing is kept between
 * calls.
 */
#include "kavro_text/captions/checks.h"

#include <boost/json/value.hpp>

#include <algorithm>
#include <array>

namespace kavro_text::captions::checks {
namespace {

bool lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_word(char c) { return ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }
bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// `prefix` and then between `lo` and `hi` characters each accepted by `ok`.
template <typename Ok>
bool prefixed(std::string_view id, std::string_view prefix, std::size_t lo, std::size_t hi, Ok ok) {
    if (!id.starts_with(prefix)) return false;
    const std::string_view rest = id.substr(prefix.size());
    // all_of is true for an empty rest, so it is the callers' lower bound of 1 that refuses a bare
    // "dl:".
    return rest.size() >= lo && rest.size() <= hi && std::all_of(rest.begin(), rest.end(), ok);
}

bool is_plain_id(std::string_view id) {
    return !id.empty() && id.front() >= 'a' && id.front() <= 'z' && id.size() <= 80 &&
           std::all_of(id.begin() + 1, id.end(), [](char c) { return lower_or_digit(c) || c == '-'; });
}

}  // namespace

bool is_downloaded_id(std::string_view id) { return prefixed(id, "dl:", 1, 100, ascii_word); }

bool is_text_look_id(std::string_view id) { return is_plain_id(id) || is_downloaded_id(id); }

bool is_caption_template_id(std::string_view id) {
    return is_plain_id(id) || prefixed(id, "lab:", 1, 80, ascii_word) || is_downloaded_id(id);
}

bool is_caption_color(std::string_view text) {
    return text.size() == 7 && text.front() == '#' && std::all_of(text.begin() + 1, text.end(), hex);
}

bool is_caption_color(const boost::json::value& value) {
    return value.is_string() && is_caption_color(std::string_view(value.get_string()));
}

bool is_language_tag(std::string_view tag) {
    std::size_t n = 0;
    while (n < tag.size() && n < 3 && tag[n] >= 'a' && tag[n] <= 'z') ++n;
    // "pt-BR" leaves "-BR" (3 characters) and "zh-Hant" leaves "-Hant" (5); a fourth lowercase
    // letter stays in the rest and fails the '-' test.
    const std::string_view rest = tag.substr(n);
    if (rest.empty()) return true;
    return rest.front() == '-' && rest.size() >= 3 && rest.size() <= 5 &&
           std::all_of(rest.begin() + 1, rest.end(), ascii_letter);
}

std::optional<SlotOf> caption_anim_slot_of(std::string_view id) {
    for (const std::string_view slot : std::array<std::string_view, 4>{"in", "out", "loop", "word"}) {
        // Skips ids with nothing after the dash ("in-" has 3 characters, not more than 2 + 1), so
        // name.front() below has a character to read.
        if (id.size() <= slot.size() + 1 || !id.starts_with(slot) || id[slot.size()] != '-') continue;
        const std::string_view name = id.substr(slot.size() + 1);
        if (name.size() > 79 || !lower_or_digit(name.front())) return std::nullopt;
        if (!std::all_of(name.begin(), name.end(), [](char c) { return lower_or_digit(c) || c == '-'; }))
            return std::nullopt;
        return SlotOf{slot, name};
    }
    return std::nullopt;
}

}  // namespace kavro_text::captions::checks
