// Word times for the owner's own recording.
#include <cmath>
#include <limits>

#include "kavro_core/text.h"
#include "kavro_run/js.h"
#include "kavro_run/phrases.h"
#include "kavro_voice/generate.h"

namespace kavro_voice::generate {

namespace {

constexpr double OPEN_WHEN_LEFT_S = 90;
constexpr double WINDOW_S = 60;
constexpr std::size_t OPEN_SPAN_UNITS = 1801;
constexpr std::size_t LAST_SPAN_UNITS = 3800;
constexpr double LEAST_LEFT_S = 0.2;
constexpr double BACK_S = 0.2;
constexpr double NO_POINT_STEP_S = 59;
constexpr double LEAST_ADVANCE_S = 1.0;

std::size_t sample_at(double seconds, std::uint32_t rate) {
    const double at = std::floor(seconds * rate + 0.5);
    return at <= 0 ? 0 : static_cast<std::size_t>(at);
}

}  // namespace

tl::expected<Voiceover, VoiceError> time_uploaded_voice(std::string_view script, std::vector<float> samples,
                                                        std::uint32_t rate, Aligner* aligner,
                                                        const std::shared_ptr<std::atomic<bool>>& cancel) {
    const auto words = kavro_run::phrases::tokenize_words(script);
    const std::size_t n = words.size();
    if (n == 0) return tl::unexpected(std::string("The script is empty."));
    const std::u16string units = kavro_core::text::utf16(script);
    transcript::Slots times(n);
    const double length = rate == 0 ? 0 : static_cast<double>(samples.size()) / rate;
    std::size_t w = 0;
    double start = 0, reached = 0;
    bool success = false;
    std::optional<std::string> note;

    const auto any_alignable =
        std::ranges::any_of(words, [](const auto& word) { return kavro_run::phrases::is_alignable_token(word.text); });
    if (aligner == nullptr) {
        note = "the word-timing model is only in the desktop app";
    } else if (!any_alignable) {
        note = "the script has no Latin letters to time";
    }
    while (!note && !success) {
        if (cancel && cancel->load()) return tl::unexpected(std::string("Voiceover generation was cancelled."));
        const double rest = length - start;
        const bool open_end = rest > OPEN_WHEN_LEFT_S;
        std::size_t last = n;  // one past the window's last word
        std::size_t from = sample_at(start, rate), to = samples.size();
        if (open_end) {
            last = w + 1;
            while (last < n && words[last].end - words[w].start < OPEN_SPAN_UNITS) ++last;
            to = std::min(samples.size(), sample_at(start + WINDOW_S, rate));
        } else if (rest < LEAST_LEFT_S || words[n - 1].end - words[w].start > LAST_SPAN_UNITS) {
            note = "the recording ends before the script does";
            break;
        }
        const std::size_t count = last - w;
        const std::u16string_view text =
            std::u16string_view(units).substr(words[w].start, words[last - 1].end - words[w].start);
        const std::span<const float> piece =
            from >= to ? std::span<const float>() : std::span<const float>(samples).subspan(from, to - from);
        auto answer = aligner->align(kavro_run::js::utf8_of(text), piece, rate, open_end);
        if (!answer) {
            note = answer.error().sentence;
            break;
        }
        if (answer->times.size() != count) {
            note = "the word-timing model gave an unexpected answer";
            break;
        }
        const std::size_t k = open_end ? std::min(count, answer->settled) : count;
        for (std::size_t i = 0; i < k; ++i) {
            const auto& t = answer->times[i];
            if (!t || !std::isfinite(t->first) || !std::isfinite(t->second)) continue;
            const double a = start + std::min(t->first, t->second), b = start + std::max(t->first, t->second);
            times[w + i] = std::pair{a, b};
            reached = std::max(reached, b);
        }
        if (!open_end) {
            success = true;
            reached = length;
            break;
        }
        w += k;
        const double candidate = answer->resume_at && std::isfinite(*answer->resume_at)
                                     ? start + *answer->resume_at - BACK_S
                                     : start + NO_POINT_STEP_S;
        const double next = std::max(reached, candidate);
        if (k == 0 && next < start + LEAST_ADVANCE_S) {
            note = "the voice doesn't match the script closely enough";
            break;
        }
        start = std::max(next, start);
        reached = std::min(reached, length);
        if (w >= n) {
            note = "the voice doesn't match the script closely enough";
            break;
        }
    }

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
    out.timing_note = success ? std::nullopt : note;
    out.samples = std::move(samples);
    out.sample_rate = rate;
    out.seconds = length;
    return out;
}

}  // namespace kavro_voice::generate
