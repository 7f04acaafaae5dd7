#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "kavro_core/caption_words.h"
#include "kavro_core/text.h"
#include "kavro_text/captions.h"

namespace kavro_text::captions {
namespace {

namespace json = kavro_core::json;

// Longest stored word lists; a longer list is dropped whole, as the settings reader does.
constexpr std::size_t MAX_WORDS = 50000;
constexpr std::size_t MAX_WORD_UNITS = 200;

// Feeds the UTF-16 code units of UTF-8 text to `unit`. Bytes that do not form a character count as U+FFFD.
template <class Unit>
void utf16_units(std::string_view s, Unit unit) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            n = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            n = 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            n = 4;
        }
        if (n > 1) {
            if (i + n > s.size()) {
                n = 1;
            } else {
                cp = b & (0xFF >> (n + 1));
                for (std::size_t k = 1; k < n; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        n = 1;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        if (cp >= 0x10000) {
            unit(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            unit(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            unit(static_cast<std::uint16_t>(cp));
        }
        i += n;
    }
}

std::string base36(std::uint32_t h) {
    constexpr std::string_view DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        out.insert(out.begin(), DIGITS[h % 36]);
        h /= 36;
    } while (h != 0);
    return out;
}

long long millis(double seconds) { return static_cast<long long>(std::floor(seconds * 1000 + 0.5)); }

bool blank(std::string_view s) { return kavro_core::text::trim(s).empty(); }

// The heard words of the settings, in the stored form's running order: a start never before the previous start,
// an end never before its start. None when the list is missing, too long or holds no usable word.
std::vector<TimedWord> heard_words(const json::Object& settings) {
    std::vector<TimedWord> words;
    const json::Value* list = kavro_core::caption_words::heard_list(settings);
    if (list == nullptr || !list->is_array() || list->get_array().size() > MAX_WORDS) {
        return words;
    }
    for (const json::Value& v : list->get_array()) {
        const auto w = kavro_core::caption_words::stored_word_of(v);
        if (!w || !std::isfinite(w->start) || !std::isfinite(w->end) || blank(w->text)) {
            continue;
        }
        const double start = words.empty() ? w->start : std::max(w->start, words.back().start);
        words.push_back(
            TimedWord{kavro_core::text::utf16_prefix(w->text, MAX_WORD_UNITS), start, std::max(w->end, start), false});
    }
    return words;
}

}  // namespace

std::optional<std::vector<EditedWord>> edited_words(const json::Object& settings, const std::string& signature) {
    const auto edits = kavro_core::caption_words::edits_of(settings);
    const json::Value* list = edits ? edits->words : nullptr;
    if (!edits || edits->signature != signature || list == nullptr || !list->is_array() ||
        list->get_array().size() > MAX_WORDS) {
        return std::nullopt;
    }
    std::vector<EditedWord> out;
    std::optional<double> last_start;
    for (const json::Value& v : list->get_array()) {
        const auto w = kavro_core::caption_words::stored_word_of(v);
        if (!w) {
            continue;
        }
        const double start = last_start ? std::max(w->start, *last_start) : w->start;
        last_start = start;
        out.push_back(EditedWord{TimedWord{std::string(w->text), start, std::max(w->end, start), false}, w->page});
    }
    if (out.empty() && !list->get_array().empty()) {
        return std::nullopt;
    }
    return out;
}

std::vector<TimedWord> heard_words_of(const json::Object& settings) { return heard_words(settings); }

bool captions_on(const json::Value* value) { return kavro_core::caption_words::captions_on(value); }

std::string words_signature(std::span<const TimedWord> words) {
    std::uint32_t h = 5381;
    for (const TimedWord& w : words) {
        const std::string text =
            w.text + "|" + std::to_string(millis(w.start)) + "|" + std::to_string(millis(w.end)) + ";";
        utf16_units(text, [&h](std::uint16_t u) { h = h * 33 + u; });
    }
    return std::to_string(words.size()) + ":" + base36(h);
}

double captions_end_of(const json::Value* value) {
    if (!captions_on(value)) {
        return 0;
    }
    const json::Object& settings = value->get_object();
    const std::vector<TimedWord> words = heard_words(settings);
    std::vector<double> ends;
    if (auto edited = edited_words(settings, words_signature(words))) {
        for (const EditedWord& w : *edited) {
            ends.push_back(w.word.end);
        }
    } else {
        for (const TimedWord& w : words) {
            ends.push_back(w.end);
        }
    }
    double end = 0;
    for (const double e : ends) {
        if (e > end) {  // NaN fails the comparison
            end = e;
        }
    }
    return end;
}

}  // namespace kavro_text::captions
