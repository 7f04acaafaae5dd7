// A caption track's base words: the project's word timings, which of them are exact, and their stored looks.
#include "kavro_text/captions/track_words.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "captions/files_detail.h"
#include "kavro_core/caption_runs.h"
#include "kavro_core/caption_runs_maker.h"
#include "kavro_core/caption_settings.h"
#include "kavro_core/caption_tracks.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/checks.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/settings.h"

namespace kavro_text::captions::track_words {
namespace {

namespace json = kavro_core::json;

// The project's word timings that read, in order.
std::vector<TimedWord> project_words(const kavro_core::model::Project& project) {
    std::vector<TimedWord> words;
    for (const json::Value& v : project.words) {
        const auto w = kavro_core::caption_words::timed_entry_of(v);
        if (!w || !std::isfinite(w->start) || !std::isfinite(w->end)) {
            continue;
        }
        words.push_back(TimedWord{std::string(w->text), w->start, w->end, w->cut});
    }
    return words;
}

// The requests of a voiceover rebuilt from its phrases: each run's first and last phrase.
std::vector<std::pair<std::size_t, std::size_t>> request_runs(std::span<const kavro_core::voice_times::PhraseSpan> p,
                                                              double limit) {
    // Phrases join a run while the characters from its first phrase's start to the newest one's
    // end stay within `limit`. With phrases of 40 characters end to end and a limit of 100, the
    // first two fit (80) and a third would reach 120.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t i = 0;
    while (i < p.size()) {
        std::size_t j = i + 1;
        while (j < p.size() && p[j].char_end - p[i].char_start <= limit) {
            ++j;
        }
        if (j >= p.size()) {
            runs.emplace_back(i, p.size() - 1);
            break;
        }
        std::size_t end = j - 1;
        // The run ends at the last sentence end among the five phrases before `j`, but not before
        // `i`: with i = 2 and j = 10, phrases 9 down to 5 are tried. Testing `j` first keeps the
        // unsigned subtraction from wrapping.
        const std::size_t lowest = j >= 5 ? std::max(i, j - 5) : i;
        for (std::size_t k = j; k-- > lowest;) {
            if (paging::ends_sentence(p[k].text)) {
                end = k;
                break;
            }
        }
        runs.emplace_back(i, end);
        i = end + 1;
    }
    return runs;
}

// A phrase's word index as stored, held to 0…`count`; `missing` when absent.
std::size_t word_index(std::optional<double> v, std::size_t missing, std::size_t count) {
    if (!v) {
        return missing;
    }
    // Written as a negation so that NaN lands here too, since casting NaN or a negative number to
    // an unsigned integer is undefined. With a count of 10, 7.9 gives 7 and 12 gives 10.
    if (!(*v > 0)) {
        return 0;
    }
    return *v >= static_cast<double>(count) ? count : static_cast<std::size_t>(*v);
}

}  // namespace

// Without a record, or with no request marked as estimated, every word is exact; with a record but
// no marks, words are exact only when `has_service` is false. Otherwise the marks, one per
// request, are laid over the runs rebuilt from the phrases.
std::vector<bool> exact_word_times(const kavro_core::voice_times::VoiceTimes& voice,
                                   std::span<const kavro_core::voice_times::PhraseSpan> phrases, std::size_t count) {
    if (!voice.record) {
        return std::vector<bool>(count, true);
    }
    if (!voice.estimated) {
        return std::vector<bool>(count, !voice.has_service);
    }
    const auto& estimated = *voice.estimated;
    if (std::find(estimated.begin(), estimated.end(), true) == estimated.end()) {
        return std::vector<bool>(count, true);
    }
    const auto runs = request_runs(phrases, voice.chunk_chars);
    // Marks pair with runs by position, so when the counts differ nothing tells which words a mark
    // covers, and none is called exact.
    if (voice.service == "upload" || runs.size() != estimated.size()) {
        return std::vector<bool>(count, false);
    }
    std::vector<bool> exact(count, true);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (!estimated[r]) {
            continue;
        }
        // The end is exclusive, and an absent bound widens the range to the first or last word, so
        // doubt makes words inexact.
        const std::size_t from = word_index(phrases[runs[r].first].word_start, 0, count);
        const std::size_t to = word_index(phrases[runs[r].second].word_end, count, count);
        for (std::size_t k = from; k < to; ++k) {
            exact[k] = false;
        }
    }
    return exact;
}

// An empty list marks nothing, and `shown_words` takes a word past the list's end as exact. Heard
// words, which `base_words` falls back on, are thus exact.
std::vector<bool> base_exact(const kavro_core::model::Project& project, std::size_t n) {
    if (n != 0) {
        return {};
    }
    const std::size_t count = project_words(project).size();
    if (count == 0) {
        return {};
    }
    return exact_word_times(kavro_core::voice_times::voice_times_of(project),
                            kavro_core::voice_times::phrase_spans(project.phrases.get()), count);
}

std::vector<TimedWord> base_words(const kavro_core::model::Project& project, std::size_t n) {
    std::vector<TimedWord> base;
    if (n == 0) {
        base = project_words(project);
    }
    if (base.empty()) {
        const json::Value* settings = track_settings(project, n);
        if (settings != nullptr && settings->is_object()) {
            base = heard_words_of(settings->get_object());
        }
    }
    return base;
}

std::vector<std::optional<CaptionLook>> caption_looks(const CaptionWords& words) {
    std::vector<std::optional<CaptionLook>> out(words.size());
    bool any = false;
    // A look reaches from its word to the next look or caption start: with captions starting at 0
    // and 3 and a look on word 1 alone, words 1 and 2 get it and the others none.
    const std::optional<CaptionLook>* reaching = nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool has_look = i < words.looks.size() && words.looks[i];
        if (i == 0 || has_look || (i < words.breaks.size() && words.breaks[i])) {
            reaching = has_look ? &words.looks[i] : nullptr;
        }
        if (reaching != nullptr) {
            out[i] = *reaching;
            any = true;
        }
    }
    if (!any) {
        out.clear();
    }
    return out;
}

}  // namespace kavro_text::captions::track_words
