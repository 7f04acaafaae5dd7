// Word times for the owner's own recording.
#include <cmath>
#include <limits>

#include "kavro_core/text.h"
#include "kavro_run/js.h"
#include "kavro_run/phrases.h"
#include "kavro_voice/generate.h"

namespace kavro_voice::generate {

namespace {

// With more than this left, a window is cut from the recording; otherwise the window takes
// everything to the end.
constexpr double OPEN_WHEN_LEFT_S = 90;
constexpr double WINDOW_S = 60;
// Script spans are counted in UTF-16 units, the unit of the word offsets.
constexpr std::size_t OPEN_SPAN_UNITS = 1801;
constexpr std::size_t LAST_SPAN_UNITS = 3800;
constexpr double LEAST_LEFT_S = 0.2;
constexpr double BACK_S = 0.2;
constexpr double NO_POINT_STEP_S = 59;
constexpr double LEAST_ADVANCE_S = 1.0;

// Rounds to the nearest sample. Negative times become 0, because converting a negative double to
// an unsigned type is undefined.
std::size_t sample_at(double seconds, std::uint32_t rate) {
    const double at = std::floor(seconds * rate + 0.5);
    return at <= 0 ? 0 : static_cast<std::size_t>(at);
}

using Words = std::vector<kavro_run::phrases::ScriptWord>;

/// Why the recording can't be timed by the model at all; none when it can.
std::optional<std::string> why_untimed(const Words& words, const Aligner* aligner) {
    const auto any_alignable =
        std::ranges::any_of(words, [](const auto& word) { return kavro_run::phrases::is_alignable_token(word.text); });
    // The missing model is reported first, even when the script also has nothing to align.
    if (aligner == nullptr) return "the word-timing model is only in the desktop app";
    if (!any_alignable) return "the script has no Latin letters to time";
    return std::nullopt;
}

/// One piece of the recording and the script words it is aligned with, from word `first` to one before `last`.
struct UploadWindow {
    // True when the recording goes on past this piece, so the last words sent may not be spoken in
    // it.
    bool open_end = false;
    std::size_t last = 0;
    std::size_t from = 0, to = 0;  // samples
};

/// The next piece from `start`: a minute with the words that may fit when much is left, else all that is left;
/// none when the recording ends before the script does.
std::optional<UploadWindow> upload_window(const Words& words, std::size_t first, double start, double length,
                                          std::size_t samples, std::uint32_t rate) {
    const std::size_t n = words.size();
    const double rest = length - start;
    UploadWindow win{rest > OPEN_WHEN_LEFT_S, n, sample_at(start, rate), samples};
    if (win.open_end) {
        // Takes at least one word, however long, then adds words while the span stays under the
        // limit. This offers more text than a minute may hold; the answer's settled count says how
        // much of it was used.
        win.last = first + 1;
        while (win.last < n && words[win.last].end - words[first].start < OPEN_SPAN_UNITS) ++win.last;
        // Everything left of the script goes into the final window, so it is refused when almost
        // no sound remains or the remaining text is too long for one request.
        win.to = std::min(samples, sample_at(start + WINDOW_S, rate));
    } else if (rest < LEAST_LEFT_S || words[n - 1].end - words[first].start > LAST_SPAN_UNITS) {
        return std::nullopt;
    }
    return win;
}

/// Keeps the first `k` answered times, moved to the recording's clock; returns how far the latest one reaches.
double keep_window_times(const Aligned& answer, std::size_t k, std::size_t first, double start, double reached,
                         transcript::Slots& times) {
    // Times missing or not finite leave their slot empty for place_token_times to deal with, and
    // the word still counts as used.
    for (std::size_t i = 0; i < k; ++i) {
        const auto& t = answer.times[i];
        if (!t || !std::isfinite(t->first) || !std::isfinite(t->second)) continue;
        // The model's times count from the start of the window, so a word at 2.5 in a window
        // starting at 54.8 lands at 57.3.
        const double a = start + std::min(t->first, t->second), b = start + std::max(t->first, t->second);
        times[first + i] = std::pair{a, b};
        reached = std::max(reached, b);
    }
    return reached;
}

// Builds the same kind of result for full, partial and absent alignment. Slots filled before a
// failure are still used; the labels then say estimated, and aligned_until tells how far the
// alignment got.
Voiceover uploaded_voiceover(std::string_view script, const transcript::Slots& times, std::vector<float> samples,
                             std::uint32_t rate, double length, bool success, double reached,
                             std::optional<std::string> note) {
    Voiceover out;
    out.words = transcript::place_token_times(script, times, 0, length);
    ChunkInfo chunk;
    chunk.source = "upload";
    chunk.mapping = success ? "aligned" : "proportional";
    chunk.timing = success ? "aligned" : "estimated";
    chunk.index = 0;
    chunk.seconds = length;
    out.chunks = {chunk};
    out.timings = {chunk.timing};
    out.aligned_until = success ? length : reached;
    out.timing_note = success ? std::nullopt : std::move(note);
    out.samples = std::move(samples);
    out.sample_rate = rate;
    out.seconds = length;
    return out;
}

}  // namespace

// Walks the recording window by window, w being the first word not yet timed and start the second
// where the next window begins. Only an empty script or a cancellation returns an error; other
// failures set a note, end the loop and still return a voiceover with estimated timing.
tl::expected<Voiceover, VoiceError> time_uploaded_voice(std::string_view script, std::vector<float> samples,
                                                        std::uint32_t rate, Aligner* aligner,
                                                        const std::shared_ptr<std::atomic<bool>>& cancel) {
    const auto words = kavro_run::phrases::tokenize_words(script);
    const std::size_t n = words.size();
    if (n == 0) return tl::unexpected(std::string("The script is empty."));
    // The text views below point into this string, so it must live as long as the loop.
    const std::u16string units = kavro_core::text::utf16(script);
    transcript::Slots times(n);
    const double length = rate == 0 ? 0 : static_cast<double>(samples.size()) / rate;
    std::size_t w = 0;
    double start = 0, reached = 0;
    bool success = false;
    std::optional<std::string> note = why_untimed(words, aligner);
    while (!note && !success) {
        // Checked once per window, so a cancellation during an align call takes effect only after
        // that call returns.
        if (cancel && cancel->load()) return tl::unexpected(std::string("Voiceover generation was cancelled."));
        const auto win = upload_window(words, w, start, length, samples.size(), rate);
        if (!win) {
            note = "the recording ends before the script does";
            break;
        }
        const std::size_t count = win->last - w;
        const std::u16string_view text =
            std::u16string_view(units).substr(words[w].start, words[win->last - 1].end - words[w].start);
        // An empty range gets an empty span, since subspan with an offset past the end is
        // undefined.
        const std::span<const float> piece =
            win->from >= win->to ? std::span<const float>()
                                 : std::span<const float>(samples).subspan(win->from, win->to - win->from);
        auto answer = aligner->align(kavro_run::js::utf8_of(text), piece, rate, win->open_end);
        if (!answer) {
            note = answer.error().sentence;
            break;
        }
        // keep_window_times pairs answers with words by position, so a different count would put
        // times on the wrong words.
        if (answer->times.size() != count) {
            note = "the word-timing model gave an unexpected answer";
            break;
        }
        // In an open window only the settled words are kept; the others are sent again with the
        // next window.
        const std::size_t k = win->open_end ? std::min(count, answer->settled) : count;
        reached = keep_window_times(*answer, k, w, start, reached, times);
        if (!win->open_end) {
            success = true;
            reached = length;
            break;
        }
        w += k;
        // Resumes slightly before the point the model names: with start 60 and resume_at 50, the
        // candidate is 109.8. Without a usable point it moves on 59 seconds, which overlaps the
        // 60-second window by one.
        const double candidate = answer->resume_at && std::isfinite(*answer->resume_at)
                                     ? start + *answer->resume_at - BACK_S
                                     : start + NO_POINT_STEP_S;
        // The next window never begins before the end of a word already kept.
        const double next = std::max(reached, candidate);
        // Guarantees that the loop ends: each further round either uses up words or moves at least
        // a second forward.
        if (k == 0 && next < start + LEAST_ADVANCE_S) {
            note = "the voice doesn't match the script closely enough";
            break;
        }
        start = std::max(next, start);
        reached = std::min(reached, length);
        // The words ran out in an open window, which had more than 90 seconds left when it began,
        // so too much sound has no script.
        if (w >= n) {
            note = "the voice doesn't match the script closely enough";
            break;
        }
    }
    // The samples can be moved only now, because the spans given to the aligner pointed into them.
    return uploaded_voiceover(script, times, std::move(samples), rate, length, success, reached, std::move(note));
}

}  // namespace kavro_voice::generate
