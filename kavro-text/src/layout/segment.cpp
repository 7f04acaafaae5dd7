/*
 * Turns a styled text into lines, words and units, the smallest pieces that the layouts in this
 * document place. segment_text applies the letter case first, then splits the result into lines,
 * words and units, marking words that must stay in one piece and words that run right to left.
 * piece_offsets walks the text as it was typed, before any case change, and pairs it line by line
 * and word by word with the segmented result, giving each unit its UTF-16 range. That pairing
 * holds only while split_lines and typed_lines break at the same places and both walks use
 * is_word_space. Nothing is kept between calls.
 */
#include "kavro_text/layout/segment.h"

#include "detail/unicode.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kavro_text::layout::segment {

namespace {

// The upper end is excluded, which is why the callers write 'Z' + 1, and why 0x250 itself is
// outside the range 0xC0 to 0x250.
bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c < hi; }

bool is_ltr_char(char32_t c) {
    return in(c, 'A', 'Z' + 1) || in(c, 'a', 'z' + 1) || in(c, 0xC0, 0x250) || in(c, 0x370, 0x500) ||
           in(c, 0x900, 0x10A0) || in(c, 0x1780, 0x18B0) || in(c, 0x3040, 0x3100) || in(c, 0x4E00, 0x9F00) ||
           in(c, 0xAC00, 0xD7B0);
}

// One character from these ranges keeps its whole word as a single unit. Hebrew letters, from
// 0x590 up to 0x600, are below the first range, so a Hebrew word is still cut into units although
// it runs right to left.
bool is_whole_word_char(char32_t c) {
    return in(c, 0x600, 0x10A0) || in(c, 0x1780, 0x18B0) || in(c, 0xA8E0, 0xA900) || in(c, 0xFB50, 0xFE00) ||
           in(c, 0xFE70, 0xFF00);
}

std::string utf8_of(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

icu::UnicodeString utf16_of(std::string_view s) { return kavro_core::icu_text::from_utf8(s); }

std::string title_case(std::string_view text) {
    // Everything is lowered first, so "HELLO" becomes "Hello". The root locale keeps the result
    // independent of the user's language settings.
    const icu::UnicodeString lowered = utf16_of(text).toLower(icu::Locale::getRoot());
    icu::UnicodeString out;
    UChar32 prev = -1;
    for (int32_t i = 0; i < lowered.length();) {
        const UChar32 c = lowered.char32At(i);
        // A character above 0xFFFF takes two UTF-16 units, so the step depends on the character.
        i += U16_LENGTH(c);
        bool starts = prev < 0;
        if (!starts) {
            const auto type = u_charType(prev);
            const bool mark =
                type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
            // A letter starts a word after anything that is not a letter, a mark or an apostrophe:
            // "well-known" gives "Well-Known" and "3d" gives "3D", but "don't" gives "Don't".
            // Marks are excluded so that a letter after a combining accent is not raised.
            starts = !u_hasBinaryProperty(prev, UCHAR_ALPHABETIC) && !mark && prev != 0x27 && prev != 0x2019;
        }
        if (starts && u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
            // The letter is raised as a string, not as a single code point, because an uppercase
            // form can be longer than one character.
            icu::UnicodeString one(c);
            out += one.toUpper(icu::Locale::getRoot());
        } else {
            out.append(c);
        }
        prev = c;
    }
    return utf8_of(out);
}

std::vector<std::string> units_of(std::string_view word) {
    std::vector<std::string> out;
    const auto starts = kavro_text::detail::grapheme_starts(word);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // A unit ends where the next one starts, and the last one ends with the word.
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : word.size();
        out.emplace_back(word.substr(starts[i], end - starts[i]));
    }
    return out;
}

}  // namespace

std::string apply_case(std::string_view text, TextCase mode) {
    switch (mode) {
        case TextCase::None:
            return std::string(text);
        case TextCase::Upper:
            return utf8_of(utf16_of(text).toUpper(icu::Locale::getRoot()));
        case TextCase::Lower:
            return utf8_of(utf16_of(text).toLower(icu::Locale::getRoot()));
        case TextCase::Title:
            return title_case(text);
    }
    return std::string(text);
}

std::vector<std::string> split_lines(std::string_view text) {
    // Starting with one line means that empty text gives one empty line, and a closing line break
    // gives an empty last line: "a\n" becomes "a" and "".
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // "\r\n" is one break, so its second byte is skipped here. Comparing single bytes is
            // enough, as UTF-8 never uses these values inside a longer character.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// The no-break space 0xA0 and the zero-width space 0x200B are not in the set, so neither splits a
// word.
bool is_word_space(char32_t c) { return c == 0x09 || c == 0x20 || in(c, 0x2000, 0x200B) || c == 0x3000; }

bool is_rtl_char(char32_t c) {
    return in(c, 0x590, 0x900) || in(c, 0xFB1D, 0xFE00) || in(c, 0xFE70, 0xFF00) || in(c, 0x10900, 0x10C00) ||
           in(c, 0x1E800, 0x1E900);
}

std::vector<std::string> split_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto d = kavro_text::detail::decode(line, i);
        if (is_word_space(d.c)) {
            // This is false at a leading space or a repeated one, so no empty words appear: "a  b"
            // gives "a" and "b".
            if (i > start) words.emplace_back(line.substr(start, i - start));
            start = d.next;
        }
        i = d.next;
    }
    if (line.size() > start) words.emplace_back(line.substr(start));
    return words;
}

bool needs_whole_word(std::string_view word) {
    for (std::size_t i = 0; i < word.size();) {
        const auto d = kavro_text::detail::decode(word, i);
        if (is_whole_word_char(d.c)) return true;
        i = d.next;
    }
    return false;
}

// A line without words is still added as an empty entry, so line numbers here match those of
// typed_lines.
std::vector<SegmentLine> segment_text(std::string_view text, TextCase mode) {
    std::vector<SegmentLine> out;
    for (const auto& line : split_lines(apply_case(text, mode))) {
        SegmentLine words;
        for (auto& w : split_words(line)) {
            SegmentWord sw;
            sw.whole = needs_whole_word(w);
            sw.units = sw.whole ? std::vector<std::string>{w} : units_of(w);
            // One right-to-left character marks the whole word, and the scan stops at the first
            // one found.
            for (std::size_t i = 0; i < w.size() && !sw.rtl;) {
                const auto d = kavro_text::detail::decode(w, i);
                sw.rtl = is_rtl_char(d.c);
                i = d.next;
            }
            // The move comes last because the steps above still read w.
            sw.text = std::move(w);
            words.push_back(std::move(sw));
        }
        out.push_back(std::move(words));
    }
    return out;
}

// Returns true for right to left and false for left to right, decided by the first character that
// belongs to either set. Digits and punctuation are passed over, and text with no such character
// gives nullopt.
std::optional<bool> first_strong_direction(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = kavro_text::detail::decode(text, i);
        if (is_rtl_char(d.c)) return true;
        if (is_ltr_char(d.c)) return false;
        i = d.next;
    }
    return std::nullopt;
}

namespace {

// A typed line with its UTF-16 start offset in the whole text.
struct TypedLine {
    std::string_view text;
    std::size_t start = 0;
};

// The text's lines, split at "\n", "\r" and "\r\n".
std::vector<TypedLine> typed_lines(std::string_view text) {
    std::vector<TypedLine> lines;
    std::size_t line_start_byte = 0, offset16 = 0, line_start16 = 0;
    // The loop runs one step past the last byte so that the final line is stored too, even when it
    // is empty, as in split_lines.
    for (std::size_t i = 0; i <= text.size();) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            lines.push_back({text.substr(line_start_byte, i - line_start_byte), line_start16});
            if (i == text.size()) break;
            const std::size_t brk = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            i += brk;
            // Break characters count towards the offsets: in "a\r\nb" the second line starts at 3.
            offset16 += brk;
            line_start_byte = i;
            line_start16 = offset16;
            continue;
        }
        const auto d = kavro_text::detail::decode(text, i);
        offset16 += kavro_core::text::utf16_units(d.c);
        i = d.next;
    }
    return lines;
}

// The UTF-16 ranges of a word's units within the word: one for a word kept whole.
std::vector<std::pair<std::size_t, std::size_t>> word_unit_offsets(std::string_view word) {
    std::vector<std::pair<std::size_t, std::size_t>> own;
    if (needs_whole_word(word)) {
        own.emplace_back(0, kavro_core::text::utf16_length(word));
        return own;
    }
    std::size_t pos = 0;
    for (const auto& u : units_of(word)) {
        const std::size_t n = kavro_core::text::utf16_length(u);
        own.emplace_back(pos, pos + n);
        pos += n;
    }
    return own;
}

}  // namespace

// Gives one range for each unit of segment_text, in the same order of lines, words and units, as
// start and end offsets into the whole typed text.
std::vector<std::pair<std::size_t, std::size_t>> piece_offsets(std::string_view text, TextCase mode) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (text.empty()) return out;
    const auto segmented = segment_text(text, mode);
    const std::vector<TypedLine> lines = typed_lines(text);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::string_view line = lines[li].text;
        std::size_t counter = 0, at16 = 0, word_byte = 0, word16 = 0;
        bool in_word = false;
        auto finish_word = [&](std::size_t end_byte) {
            const std::string_view word = line.substr(word_byte, end_byte - word_byte);
            const auto own = word_unit_offsets(word);
            const std::size_t base = lines[li].start + word16;
            const SegmentWord* seg =
                li < segmented.size() && counter < segmented[li].size() ? &segmented[li][counter] : nullptr;
            // A case change can alter the number of units: "straße" has six, but in upper case it
            // is "STRASSE" with seven. The units can then not be matched one to one, so each of
            // the seven gets the range of the whole typed word.
            if (seg && seg->units.size() != own.size()) {
                for (std::size_t k = 0; k < seg->units.size(); ++k)
                    out.emplace_back(base, base + kavro_core::text::utf16_length(word));
            } else {
                for (const auto& [a, b] : own) out.emplace_back(base + a, base + b);
            }
            ++counter;
        };
        for (std::size_t i = 0; i < line.size();) {
            const auto d = kavro_text::detail::decode(line, i);
            if (is_word_space(d.c)) {
                if (in_word) finish_word(i);
                in_word = false;
            } else if (!in_word) {
                in_word = true;
                word_byte = i;
                word16 = at16;
            }
            // Advanced for spaces as well as letters, so word16 holds the true distance from the
            // line's start.
            at16 += kavro_core::text::utf16_units(d.c);
            i = d.next;
        }
        // A word that reaches the end of the line has no space after it to close it.
        if (in_word) finish_word(line.size());
    }
    return out;
}

}  // namespace kavro_text::layout::segment
