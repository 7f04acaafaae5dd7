/*
 * Splits a script into consecutive chunks of whole phrases that keep to a length limit, preferring
 * to break where a sentence ends. Each chunk also carries up to 600 units of the script before and
 * after it as context, with words cut by that window removed. Positions and lengths count UTF-16
 * units, so the script is converted once and cut in that form, then turned back to UTF-8.
 */
#include <kavro_core/pattern.h>
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_voice/chunks.h>

#include <algorithm>

namespace kavro_voice::chunks {

namespace {

using kavro_core::pattern::Pattern;

// Closing quotes and brackets may follow the mark, so a phrase ending in a full stop and a
// quotation mark counts too. White space after the mark does not match.
const Pattern& sentence_end() {
    static const Pattern p("[.!?\u2026\u06D4\u061F][\"'\u201D\u2019)\\]}\u00BB]*$");
    return p;
}
// The first word with the white space after it; "lf a word" loses "lf ". A text without white
// space doesn't match and stays whole.
const Pattern& head() {
    static const Pattern p(R"(^\S*\s)");
    return p;
}
const Pattern& tail() {
    static const Pattern p(R"(\s\S*$)");
    return p;
}

constexpr std::size_t CONTEXT = 600;
constexpr std::size_t CANDIDATES = 5;

// `a` must lie within the text, or substr() throws, and `b` must not be below `a`; the callers
// clamp both first.
std::string window(std::u16string_view units, std::size_t a, std::size_t b) {
    return kavro_run::js::utf8_of(units.substr(a, b - a));
}

// The text trimmed of the script's white space at both ends.
std::string trimmed(const std::string& text) {
    const std::u16string units = kavro_core::text::utf16(text);
    return kavro_run::js::utf8_of(kavro_run::js::trim(units));
}

std::string without(const std::string& text, const Pattern& p) {
    const auto m = p.find(text);
    if (!m) return text;
    return text.substr(0, m->start) + text.substr(m->end);
}

using Phrases = std::span<const kavro_run::phrases::ScriptPhrase>;

// One past the last phrase of the chunk from `start`: as many as fit the limit, ending at a sentence's end among the
// last few when there is one.
std::size_t chunk_end_phrase(Phrases phrases, std::size_t start, std::size_t limit) {
    const std::size_t n = phrases.size();
    const std::uint64_t base = phrases[start].char_start;
    // Starts at the second phrase, so the first one is always taken, even when it alone is over
    // the limit. This also makes the result larger than `start`, on which the caller's loop
    // depends.
    for (std::size_t j = start + 1; j < n; ++j) {
        // Measured from the chunk's start to the phrase's end, gaps between phrases included. For
        // phrases at 0-40, 41-80 and 81-120 and a limit of 100, the third reaches 120 and doesn't
        // fit.
        const std::uint64_t reach = phrases[j].char_end > base ? phrases[j].char_end - base : 0;
        if (reach <= limit) continue;
        const std::size_t lowest = std::max(start, j >= CANDIDATES ? j - CANDIDATES : std::size_t{0});
        // Looks back from the last phrase that fits over at most five, never before `start`. In
        // the example above, if only the first phrase ends a sentence the chunk is that phrase
        // alone; if none does, it takes both.
        for (std::size_t k = j; k-- > lowest;) {
            if (sentence_end().find(phrases[k].text)) return k + 1;
        }
        return j;
    }
    // Everything left fits, so the rest becomes the last chunk without looking for a sentence's
    // end.
    return n;
}

// The script just before a chunk starting at `cs`, without its cut-off first word.
std::string text_before_chunk(const std::u16string& units, std::uint64_t cs) {
    const std::size_t len = units.size();
    // The window stops one unit short of the chunk, leaving out the unit between them: for `cs`
    // 1000 it runs from 399 to 999. The subtraction is guarded because the type is unsigned.
    const std::uint64_t from = cs > CONTEXT + 1 ? cs - (CONTEXT + 1) : 0;
    const std::size_t a = static_cast<std::size_t>(std::min<std::uint64_t>(from, len));
    const std::size_t b =
        std::max<std::size_t>(a, static_cast<std::size_t>(std::min<std::uint64_t>(cs > 0 ? cs - 1 : 0, len)));
    std::string text = window(units, a, b);
    // Only a window that starts inside the script can begin with a cut word; one from the very
    // beginning keeps its first word.
    if (cs > CONTEXT + 1) text = without(text, head());
    return trimmed(text);
}

// The script just after a chunk ending at `ce`, without its cut-off last word.
std::string text_after_chunk(const std::u16string& units, std::uint64_t ce) {
    const std::size_t len = units.size();
    // Skips the unit right after the chunk: for `ce` 1000 the window runs from 1001 to 1601, or to
    // the script's end if that comes first.
    const std::size_t a = static_cast<std::size_t>(std::min<std::uint64_t>(ce + 1, len));
    const std::size_t b =
        std::max<std::size_t>(a, static_cast<std::size_t>(std::min<std::uint64_t>(ce + CONTEXT + 1, len)));
    std::string text = window(units, a, b);
    // When the window reaches the end of the script, its last word is whole and is kept.
    if (ce + CONTEXT + 1 < len) text = without(text, tail());
    return trimmed(text);
}

}  // namespace

std::vector<VoiceoverChunk> plan_voiceover_chunks(std::string_view script,
                                                  std::span<const kavro_run::phrases::ScriptPhrase> phrases,
                                                  std::size_t limit) {
    std::vector<VoiceoverChunk> out;
    const std::size_t n = phrases.size();
    if (n == 0) return out;
    const std::u16string units = kavro_core::text::utf16(script);
    const std::size_t len = units.size();

    std::size_t start = 0;
    while (start < n) {
        // One past the chunk's last phrase, and also the next chunk's start, so the chunks cover
        // each phrase once with none left out.
        const std::size_t end = chunk_end_phrase(phrases, start, limit);
        const std::uint64_t cs = phrases[start].char_start;
        const std::uint64_t ce = phrases[end - 1].char_end;
        VoiceoverChunk chunk;
        chunk.previous_text = text_before_chunk(units, cs);
        chunk.next_text = text_after_chunk(units, ce);
        {
            // Held to the script's length for cutting the text only; char_start and char_end below
            // keep the phrases' own positions.
            const std::size_t a = static_cast<std::size_t>(std::min<std::uint64_t>(cs, len));
            const std::size_t b = std::max<std::size_t>(a, static_cast<std::size_t>(std::min<std::uint64_t>(ce, len)));
            chunk.text = window(units, a, b);
        }
        chunk.index = out.size();
        chunk.first_phrase = start;
        chunk.end_phrase = end;
        chunk.char_start = static_cast<std::size_t>(cs);
        chunk.char_end = static_cast<std::size_t>(ce);
        out.push_back(std::move(chunk));
        start = end;
    }
    return out;
}

}  // namespace kavro_voice::chunks
