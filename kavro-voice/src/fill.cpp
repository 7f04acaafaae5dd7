/*
 * Gives the words of a script start and end times when only some of them, or none, were timed.
 * place_token_times splits the script, takes over the usable times, lets fill_between estimate the
 * gaps and has ordered_words put the result in order. Times count from the start of the audio
 * piece until ordered_words adds the offset at the very end. normalize supplies the key of a word,
 * whose length decides its share of a gap.
 */
#include <kavro_core/icu_text.h>
#include <kavro_core/text.h>
#include <kavro_run/js.h>
#include <kavro_run/phrases.h>
#include <kavro_voice/skeleton.h>
#include <kavro_voice/transcript.h>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace kavro_voice::transcript {

// Brings a word to a key that ignores case, punctuation and compatibility forms of characters. The
// key is empty when the word has no letter or number, or when ICU fails, and callers must expect
// that.
std::string normalize(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString composed = nfkc->normalize(kavro_core::icu_text::from_utf8(text), status);
    if (U_FAILURE(status)) return {};
    // The root locale keeps lowercasing the same on every system; a Turkish locale would turn "I"
    // into a dotless i.
    composed.toLower(icu::Locale::getRoot());
    // The skeleton also reads the word's marks: Devanagari's nukta, anusvara and candrabindu are marks, and
    // without them "हिंदी" and "हिन्दी" would not share a key.
    icu::UnicodeString kept, spelled;
    for (int32_t i = 0; i < composed.length();) {
        const UChar32 c = composed.char32At(i);
        if (kavro_run::js::is_alnum(static_cast<char32_t>(c))) {
            kept.append(c);
            spelled.append(c);
        } else if ((U_GET_GC_MASK(c) & U_GC_M_MASK) != 0) {
            spelled.append(c);
        }
        i += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    if (out.empty()) return out;
    std::string marked;
    spelled.toUTF8String(marked);
    // A word without consonant classes comes back in its own script: its key stays its letters and numbers.
    if (auto sound = skeleton::sound_skeleton(marked); sound && std::all_of(sound->begin(), sound->end(), [](char ch) {
                                                           return static_cast<unsigned char>(ch) < 0x80;
                                                       }))
        return *sound;
    return out;
}

// Spreads each run of untimed words over the gap between its timed neighbours, by key length. Keys
// "ab" and "abcde" between 1.0 and 2.8 weigh 3 and 6, so they get 1.0 to 1.6 and 1.6 to 2.8.
// `slots` must have a place for each word named in `keyed`. Returns the words it filled in.
std::vector<std::size_t> fill_between(const std::vector<Keyed>& keyed, Slots& slots, double end) {
    std::vector<std::size_t> filled;
    const auto weight = [&](std::size_t e) {
        return static_cast<double>(kavro_core::text::utf16_length(keyed[e].key)) + 1;
    };
    std::size_t i = 0;
    while (i < keyed.size()) {
        if (slots[keyed[i].word]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < keyed.size() && !slots[keyed[j].word]) ++j;
        // The entry before a run is always timed, since the run would otherwise have begun there.
        // A run at the front starts at 0, one at the back reaches to `end`.
        const double from = i == 0 ? 0 : slots[keyed[i - 1].word]->second;
        const double to = j < keyed.size() ? slots[keyed[j].word]->first : end;
        // Neighbours that overlap leave no gap, and the words between them then get zero length at
        // `from`.
        const double gap = std::max(to - from, 0.0);
        double total = 0;
        for (std::size_t k = i; k < j; ++k) total += weight(k);
        double t = from;
        for (std::size_t k = i; k < j; ++k) {
            const double next = t + gap * weight(k) / total;
            slots[keyed[k].word] = std::pair{t, next};
            t = next;
            filled.push_back(keyed[k].word);
        }
        i = j;
    }
    return filled;
}

// Moves the times so that no word starts before the previous one ends and all stay within 0 and
// `limit`. After a word at 0.5 to 1.0, one at 0.8 to 1.4 becomes 1.0 to 1.4. A word without a slot
// gets zero length where the previous one ended.
std::vector<TimedWord> ordered_words(const std::vector<std::string>& texts, const Slots& slots, double limit,
                                     double offset) {
    std::vector<TimedWord> out;
    out.reserve(texts.size());
    double cursor = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const auto& slot = k < slots.size() ? slots[k] : std::nullopt;
        double start = slot ? std::max(slot->first, cursor) : cursor;
        start = std::min(std::max(start, 0.0), limit);
        const double end = slot ? std::min(std::max(slot->second, start), limit) : start;
        // The cursor leaves the offset out, because the slots it is compared with do too.
        cursor = end;
        out.push_back({texts[k], start + offset, end + offset});
    }
    return out;
}

std::vector<TimedWord> place_token_times(std::string_view script, const Slots& times, double offset, double length) {
    const auto words = kavro_run::phrases::tokenize_words(script);
    Slots slots(words.size());
    std::vector<std::string> texts;
    std::vector<Keyed> keyed;
    for (std::size_t k = 0; k < words.size(); ++k) {
        // A time that is not finite counts as missing and is estimated like the others; `times`
        // may also be shorter than the script.
        if (k < times.size() && times[k] && std::isfinite(times[k]->first) && std::isfinite(times[k]->second)) {
            slots[k] =
                std::pair{std::min(times[k]->first, times[k]->second), std::max(times[k]->first, times[k]->second)};
        }
        texts.push_back(words[k].text);
        // Words with an empty key, such as a lone dash, take no share of a gap. They stay without
        // a slot, and ordered_words places them.
        if (std::string key = normalize(words[k].text); !key.empty()) keyed.push_back({std::move(key), k});
    }
    (void)fill_between(keyed, slots, length);
    return ordered_words(texts, slots, length, offset);
}

}  // namespace kavro_voice::transcript
