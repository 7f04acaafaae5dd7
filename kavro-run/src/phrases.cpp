#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_run/phrases.h>

namespace kavro_run::phrases {

std::vector<ScriptWord> tokenize_words(std::string_view text) {
    const std::u16string units = kavro_core::text::utf16(text);
    std::vector<ScriptWord> out;
    std::size_t i = 0;
    while (i < units.size()) {
        while (i < units.size() && js::is_space(units[i])) ++i;
        if (i == units.size()) break;
        const std::size_t start = i;
        while (i < units.size() && !js::is_space(units[i])) ++i;
        out.push_back({js::utf8_of(std::u16string_view(units).substr(start, i - start)), start, i});
    }
    return out;
}

}  // namespace kavro_run::phrases
