/*
 * Finds when each word of a script is spoken in a piece of audio. The script is spelled out as
 * letter tokens that remember their word, a model gives letter scores for each audio frame, and a
 * CTC alignment fits the tokens to the frames; the resulting path is then turned into a start and
 * an end for each word. Work that can't succeed is turned down before the model runs, with a
 * reason in the result, while an error is returned only when the model fails. With an open end the
 * script may reach beyond the audio, and only the words before the last one reached get times.
 */
#include <kavro_run/phrases.h>
#include <kavro_voice/align.h>
#include <kavro_voice/spoken.h>

#include <algorithm>
#include <cmath>

namespace kavro_voice::align {

namespace {

constexpr double END_EXTENSION = 0.04;

// The model's vocabulary: blank, three special ids, the separator, then the letters by their frequency in English.
constexpr std::string_view LETTERS = "ETAONIHSRDLUMWCFGYPBVK'XJQZ";

}  // namespace

// An id is 5 plus the letter's place in LETTERS: 'E' is 5, 'T' is 6 and 'Z' is 31. The order of
// LETTERS must therefore match the model. Lowercase letters and other characters become the blank,
// so the pieces should come in uppercase.
std::uint32_t letter_id(char c) {
    if (c == '\'') return APOSTROPHE_ID;
    if (c < 'A' || c > 'Z') return BLANK_ID;
    return static_cast<std::uint32_t>(5 + LETTERS.find(c));
}

// `ids` and `owners` grow together and stay the same length. Pieces "HI" and "YOU" of two words
// give H I, separator, Y O U with owners 0 0, none, 1 1 1. A word that yields several pieces gets
// separators inside it, and one that yields none is counted in `words` but has no tokens.
ScriptTokens script_tokens(std::string_view script) {
    ScriptTokens out;
    const auto words = kavro_run::phrases::tokenize_words(script);
    out.words = words.size();
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (const std::string& piece : spoken::spoken_letters(words[w].text)) {
            if (!out.ids.empty()) {
                out.ids.push_back(SEPARATOR_ID);
                out.owners.emplace_back();
            }
            for (char c : piece) {
                out.ids.push_back(letter_id(c));
                out.owners.emplace_back(w);
            }
        }
    }
    return out;
}

namespace {

// With an open end only the words before the one the path was last on are settled; the alignment resumes where
// that word's first letter began.
void settle_open_end(const ScriptTokens& tokens, const ctc::CtcPath& path, AlignResult& r) {
    const std::size_t n = tokens.ids.size();
    std::optional<std::size_t> last;
    // Searches backwards for the last token the path reached; a negative first frame marks one it
    // didn't reach.
    for (std::size_t i = n; i-- > 0;) {
        if (path.first_frame[i] >= 0) {
            last = i;
            break;
        }
    }
    if (!last) return;
    std::size_t t = *last;
    // On a separator the path has finished the piece before it, so the next token's word is the
    // one in question.
    if (!tokens.owners[t] && t + 1 < n) ++t;
    if (!tokens.owners[t]) return;
    // The word's index serves as a count: with index 3, words 0 to 2 are settled.
    r.settled = *tokens.owners[t];
    for (std::size_t i = 0; i < n; ++i) {
        if (tokens.owners[i] == tokens.owners[t]) {
            // Left unset when the path stopped on the separator before a new word, as none of its
            // letters has a frame yet.
            if (path.first_frame[i] >= 0) r.resume_at = path.first_frame[i] * FRAME_SECONDS;
            break;
        }
    }
}

// A settled word spans from its first letter's first frame to its last letter's last frame.
void gather_word_spans(const ScriptTokens& tokens, const ctc::CtcPath& path, AlignResult& r) {
    for (std::size_t i = 0; i < tokens.ids.size(); ++i) {
        const auto& owner = tokens.owners[i];
        if (!owner || *owner >= r.settled || path.first_frame[i] < 0 || path.last_frame[i] < 0) continue;
        auto& slot = r.times[*owner];
        // A frame covers a stretch of time, so the end is where the frame after it would begin.
        const double end = (path.last_frame[i] + 1) * FRAME_SECONDS;
        if (!slot) {
            slot = std::pair{path.first_frame[i] * FRAME_SECONDS, end};
        } else {
            // Tokens come in script order, so each later letter moves the word's end onward while
            // the start stays.
            slot->second = end;
        }
    }
}

// Each word's end reaches a little further, up to the next word's start (the last word's: the resume point or the
// audio's end).
void extend_word_ends(AlignResult& r, double seconds) {
    std::optional<std::size_t> previous;
    auto extend = [&](std::size_t w, double next) {
        double& end = r.times[w]->second;
        // With an end of 1.00, a next start of 1.50 gives 1.04 and one of 1.02 gives 1.02. The
        // inner max keeps the end from moving back when the next start lies before it.
        end = std::min(end + END_EXTENSION, std::max(end, next));
    };
    for (std::size_t w = 0; w < r.times.size(); ++w) {
        if (!r.times[w]) continue;
        // Words without times are passed over, so an end may reach towards the next timed word
        // beyond them.
        if (previous) extend(*previous, r.times[w]->first);
        previous = w;
    }
    if (previous) extend(*previous, r.resume_at.value_or(seconds));
}

}  // namespace

AlignResult word_times(const ScriptTokens& tokens, const std::optional<ctc::CtcPath>& path, bool open_end,
                       double seconds) {
    AlignResult r;
    if (tokens.ids.empty()) {
        r.reason = "no-letters";
        return r;
    }
    if (!path || path->first_frame.size() != tokens.ids.size() || path->last_frame.size() != tokens.ids.size()) {
        r.reason = "too-short";
        return r;
    }
    // Written as a negated comparison so that a NaN score also counts as a mismatch.
    if (!(path->mean_score >= MISMATCH_SCORE)) {
        r.reason = "mismatch";
        if (std::isfinite(path->mean_score)) r.score = path->mean_score;
        return r;
    }
    r.timed = true;
    r.score = path->mean_score;
    r.open_end = open_end;
    r.times.assign(tokens.words, std::nullopt);
    // `settled` must be set before the spans are gathered, which skip every word from that index
    // on.
    if (!open_end) {
        r.settled = tokens.words;
    } else {
        settle_open_end(tokens, *path, r);
    }
    gather_word_spans(tokens, *path, r);
    extend_word_ends(r, seconds);
    return r;
}

tl::expected<AlignResult, VoiceError> align_chunk(std::span<const float> samples, std::uint32_t rate,
                                                  std::string_view script, emissions::RunModel& model, bool open_end) {
    const ScriptTokens tokens = script_tokens(script);
    AlignResult untimed;
    untimed.open_end = open_end;
    if (tokens.ids.empty()) {
        untimed.reason = "no-letters";
        return untimed;
    }
    // The work is estimated from the length alone, before any resampling or model work.
    const double seconds_in = rate == 0 ? 0 : static_cast<double>(samples.size()) / rate;
    const auto estimate = static_cast<std::size_t>(std::floor(seconds_in * emissions::MODEL_RATE + 0.5));
    // The alignment's table has a row for each token and for the blanks around them: 3 tokens make
    // 7 states per frame. The product is taken in double so that it can't wrap around.
    const double cells =
        static_cast<double>(emissions::frame_count(estimate)) * (2.0 * static_cast<double>(tokens.ids.size()) + 1);
    if (cells > MOST_CELLS) {
        untimed.reason = "too-long";
        return untimed;
    }
    const std::vector<float> audio = emissions::resample_to_16k(samples, rate);
    // A closed end needs at least one frame for each token; an open end may stop part-way through
    // the script.
    if (!open_end && emissions::frame_count(audio.size()) < tokens.ids.size()) {
        untimed.reason = "too-short";
        return untimed;
    }
    auto matrix = emissions::emissions_of(audio, model);
    if (!matrix) return tl::make_unexpected(std::move(matrix.error()));
    const auto path =
        ctc::ctc_align(matrix->first, matrix->second, emissions::VOCABULARY, tokens.ids, BLANK_ID, open_end);
    AlignResult r = word_times(tokens, path, open_end, static_cast<double>(audio.size()) / emissions::MODEL_RATE);
    // word_times() sets this only on success, so it is repeated here for the results that carry a
    // reason.
    r.open_end = open_end;
    return r;
}

}  // namespace kavro_voice::align
