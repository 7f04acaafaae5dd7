#include "kavro_text/captions/languages.h"

#include <kavro_core/caption_tracks.h>
#include <kavro_core/text.h>

#include <algorithm>

namespace kavro_text::captions::languages {
namespace {

namespace json = kavro_core::json;

constexpr std::size_t MAX_NAME_CHARS = 40;

bool code_ok(std::optional<std::string_view> code) {
    if (!code || code->size() != 2) return false;
    const std::string_view s = *code;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The display name of an entry: a string, trimmed, 1 to 40 characters, none of them a control character.
std::optional<std::string> name_of(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    const std::string_view s = kavro_core::text::trim(*name);
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // C0 controls and DEL in one byte; the C1 controls U+0080 to U+009F are 0xC2 0x80 to 0xC2 0x9F.
        if (b < 0x20 || b == 0x7F) return std::nullopt;
        if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return std::nullopt;
        i += len;
        ++chars;
    }
    if (chars == 0 || chars > MAX_NAME_CHARS) return std::nullopt;
    return std::string(s);
}

}  // namespace

Languages sanitize_caption_languages(const json::Value* value) {
    Languages out;
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array()) {
        out.left_out = 1;
        return out;
    }
    for (const json::Value& v : value->get_array()) {
        const auto entry = kavro_core::caption_tracks::language_entry_of(v);
        const json::Value* captions = entry ? entry->captions : nullptr;
        auto read = captions != nullptr ? settings::read_settings(captions) : std::nullopt;
        const bool usable = entry && code_ok(entry->lang) && read;
        const bool repeated = usable && std::any_of(out.list.begin(), out.list.end(),
                                                    [&](const CaptionLanguage& l) { return l.lang == *entry->lang; });
        if (!usable || repeated || out.list.size() == MAX_LANGUAGES) {
            ++out.left_out;
            continue;
        }
        out.list.push_back({std::string(*entry->lang), name_of(entry->name), std::move(*read), captions});
    }
    return out;
}

}  // namespace kavro_text::captions::languages
