/*
 * Gives each script word a time within its audio chunk, using a transcript of that audio when it
 * has usable words. align_transcript_words reduces both sides to normalized keys, has align_keys
 * match them, and turns each match into a start and end. Keyed words left without a match are
 * handed to fill_between, and without any usable transcript word the chunk is shared out by key
 * length. Slots are indexed by script word and hold times relative to the chunk; the offset is
 * passed on only in the last step.
 */
#include <kavro_core/text.h>
#include <kavro_run/phrases.h>
#include <kavro_voice/transcript.h>

#include <algorithm>
#include <cmath>

namespace kavro_voice::transcript {

namespace {

// Affects only the matched count; a match with a higher cost still sets the word's time.
constexpr double CLOSE_MATCH = 0.5;

double key_units(const std::string& key) { return static_cast<double>(kavro_core::text::utf16_length(key)); }

// The transcript's words that can be matched: words (not spacing or marks) with finite times and a key.
std::vector<Heard> usable_words(const std::optional<std::vector<TranscriptWord>>& transcript) {
    // A missing transcript and one with nothing usable both give an empty list, which sends the
    // caller to the proportional spread.
    std::vector<Heard> out;
    if (!transcript) return out;
    for (const auto& w : *transcript) {
        if (w.kind != "word" || !std::isfinite(w.start) || !std::isfinite(w.end)) continue;
        std::string key = normalize(w.text);
        if (key.empty()) continue;
        // Reversed times are put in order, so later code can rely on start not being after end.
        out.push_back({std::move(key), std::min(w.start, w.end), std::max(w.start, w.end)});
    }
    return out;
}

// Every keyed word spread over the chunk by key length plus one.
void spread_over(const std::vector<Keyed>& keyed, Slots& slots, double length) {
    // Keys of 3 and 5 units over 10 seconds weigh 4 and 6, giving 0 to 4 and 4 to 10. The extra
    // one keeps the total above zero for a non-empty list.
    double total = 0;
    for (const auto& k : keyed) total += key_units(k.key) + 1;
    double t = 0;
    for (const auto& k : keyed) {
        const double next = t + length * (key_units(k.key) + 1) / total;
        slots[k.word] = std::pair{t, next};
        t = next;
    }
}

// The time of keyed word `e` by its match.
std::pair<double, double> matched_time(const std::vector<Keyed>& keyed, const std::vector<Heard>& heard,
                                       const std::vector<std::optional<Match>>& matches, std::size_t e) {
    // The caller must have checked that this word has a match.
    const Match& m = *matches[e];
    const Heard& h = heard[m.heard];
    switch (m.kind) {
        case MatchKind::OneToOne:
            return {h.start, h.end};
        case MatchKind::HeardPair:
            return {h.start, heard[m.heard + 1].end};
        case MatchKind::ScriptPair: {
            // Two script words share one heard word by key length. With keys of 2 and 6 units
            // heard from 1.0 to 3.0, the first gets 1.0 to 1.5 and the second 1.5 to 3.0, so they
            // meet without a gap.
            const std::size_t partner = m.second_part ? e - 1 : e + 1;
            const double mine = key_units(keyed[e].key), theirs = key_units(keyed[partner].key);
            const double share = mine + theirs == 0 ? 0.5 : mine / (mine + theirs);
            const double span = h.end - h.start;
            if (!m.second_part) return {h.start, h.start + share * span};
            return {h.start + span * (1 - share), h.end};
        }
    }
    return {h.start, h.end};
}

}  // namespace

TranscriptTiming align_transcript_words(std::string_view text, const std::optional<std::vector<TranscriptWord>>& heard,
                                        double offset, double length) {
    const auto words = kavro_run::phrases::tokenize_words(text);
    std::vector<std::string> texts;
    std::vector<Keyed> keyed;
    texts.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        texts.push_back(words[k].text);
        // Tokens whose key is empty, such as bare punctuation, take no part in matching; k
        // remembers which slot a keyed word belongs to.
        if (std::string key = normalize(words[k].text); !key.empty()) keyed.push_back({std::move(key), k});
    }
    const std::vector<Heard> usable = usable_words(heard);
    Slots slots(words.size());
    TranscriptTiming out;
    out.method = "proportional";
    if (!keyed.empty() && usable.empty()) {
        spread_over(keyed, slots, length);
        for (const auto& k : keyed) out.estimated.push_back(k.word);
    } else if (!keyed.empty()) {
        // These lists keep the order of keyed and usable, so the indexes in the matches apply to
        // both.
        std::vector<std::string> script_keys, heard_keys;
        for (const auto& k : keyed) script_keys.push_back(k.key);
        for (const auto& h : usable) heard_keys.push_back(h.key);
        const auto matches = align_keys(script_keys, heard_keys);
        for (std::size_t e = 0; e < keyed.size(); ++e) {
            if (!matches[e]) continue;
            slots[keyed[e].word] = matched_time(keyed, usable, matches, e);
            if (matches[e]->cost < CLOSE_MATCH) ++out.matched;
        }
        // Must run after the matched slots are written, since it works from them to time the rest.
        out.estimated = fill_between(keyed, slots, length);
        out.method = "transcript";
    }
    out.words = ordered_words(texts, slots, length, offset);
    return out;
}

}  // namespace kavro_voice::transcript
