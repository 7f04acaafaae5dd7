// Cutting spans out of a caption track's stored words and its languages' words.
#include "kavro_text/captions/track_words.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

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

using kavro_core::edits::span_cut::Span;

// A time after the spans before it are cut out: a span wholly before it counts whole, one it lies inside counts
// from its start. Compared against the time as it was.
double shifted(double v, std::span<const Span> spans) {
    double out = v;
    for (const Span& s : spans) {
        if (v >= s.end) {
            out -= s.end - s.start;
        } else if (v > s.start) {
            out -= v - s.start;
        }
    }
    return std::round(out * 1e6) / 1e6;
}

// An entry of a list, held in place or pointed at.
const json::Value& entry(const json::Value& v) { return v; }
const json::Value& entry(const json::Value* v) { return *v; }

// The entries of `list[from, to)` given anew: the rest of the list stays as it is.
struct MovedStretch {
    json::Array entries;
    std::size_t from = 0;
    std::size_t to = 0;
};

// The stored words with new times: words `times` gives none go, entries that are no word stay as they are; a
// caption start that goes passes to the next word kept. Only the words meeting `within` are read, found by halving
// in the list's time order. What changed is given as a stretch that starts at `first_copied(lo)`, an index no later
// than the first entry that may move (`lo`), and ends after the last that did. None when no entry changed: the list
// is read, not copied.
template <class List, class FirstCopied>
std::optional<MovedStretch> moved_stretch(const List& list, const WordTimes& times, MovingTimes within,
                                          FirstCopied first_copied) {
    // The window of entries that may move: from the first ending at or after its start to the last starting by its
    // end. An entry that is no word counts as inside, so the window only ever grows for it.
    const auto lo =
        static_cast<std::size_t>(std::partition_point(list.begin(), list.end(),
                                                      [&](const auto& v) {
                                                          const auto w =
                                                              kavro_core::caption_words::stored_word_of(entry(v));
                                                          return w && w->end < within.from;
                                                      }) -
                                 list.begin());
    const auto hi =
        static_cast<std::size_t>(std::partition_point(list.begin() + static_cast<std::ptrdiff_t>(lo), list.end(),
                                                      [&](const auto& v) {
                                                          const auto w =
                                                              kavro_core::caption_words::stored_word_of(entry(v));
                                                          return !w || w->start <= within.to;
                                                      }) -
                                 list.begin());
    std::optional<MovedStretch> out;
    // The entries before the first change, copied once one is made.
    const auto start_out = [&](std::size_t upto) {
        out.emplace();
        out->from = first_copied(lo);
        out->to = hi;
        out->entries.reserve(hi - out->from);
        for (std::size_t k = out->from; k < upto; ++k) {
            out->entries.push_back(entry(list[k]));
        }
    };
    // A caption whose first words are cut starts at its first word left, with its look.
    const json::Object* cut_start = nullptr;
    for (std::size_t k = lo; k < hi; ++k) {
        const json::Value& v = entry(list[k]);
        const auto w = kavro_core::caption_words::stored_word_of(v);
        if (!w) {
            // An entry the captions can't read is kept as it stands: it is no word of theirs to move.
            if (out) {
                out->entries.push_back(v);
            }
            continue;
        }
        const auto moved = times(w->start, w->end);
        if (!moved) {
            if (!out) {
                start_out(k);
            }
            if (w->page) {
                cut_start = &v.get_object();
            }
            continue;
        }
        const bool retimed = moved->first != w->start || moved->second != w->end;
        const bool takes_page = cut_start != nullptr && !w->page;
        if (!retimed && !takes_page) {
            cut_start = nullptr;
            if (out) {
                out->entries.push_back(v);
            }
            continue;
        }
        if (!out) {
            start_out(k);
        }
        json::Object o = v.get_object();
        if (takes_page) {
            kavro_core::caption_words::start_page(o, *cut_start);
        }
        cut_start = nullptr;
        if (retimed) {
            kavro_core::caption_words::set_entry_times(o, moved->first, moved->second);
        }
        out->entries.push_back(std::move(o));
    }
    if (!out) {
        return std::nullopt;
    }
    // Words that moved past others (a cut moved along the track takes its words with it) go back into time order;
    // each keeps whether it starts a page. They moved within the window: the words around it stay where they were.
    json::Array& moved = out->entries;
    const std::size_t window = lo - out->from;
    std::vector<double> starts;
    starts.reserve(moved.size() - window);
    double last = -std::numeric_limits<double>::infinity();
    for (std::size_t k = window; k < moved.size(); ++k) {
        // An entry that is no word keeps its place after the word before it.
        const auto w = kavro_core::caption_words::stored_word_of(moved[k]);
        last = w ? w->start : last;
        starts.push_back(last);
    }
    if (!std::is_sorted(starts.begin(), starts.end())) {
        std::vector<std::size_t> order(starts.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            order[k] = k;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return starts[x] < starts[y]; });
        std::vector<json::Value> sorted;
        sorted.reserve(order.size());
        for (const std::size_t k : order) {
            sorted.push_back(std::move(moved[window + k]));
        }
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            moved[window + k] = std::move(sorted[k]);
        }
    }
    return out;
}

// `moved_stretch` over one stored list, given whole.
std::optional<json::Array> moved_words(const json::Array& list, const WordTimes& times, MovingTimes within) {
    auto stretch = moved_stretch(list, times, within, [](std::size_t) { return std::size_t{0}; });
    if (!stretch) {
        return std::nullopt;
    }
    json::Array out = std::move(stretch->entries);
    out.reserve(out.size() + list.size() - stretch->to);
    for (std::size_t k = stretch->to; k < list.size(); ++k) {
        out.push_back(list[k]);
    }
    return out;
}

// `moved_stretch` over a list held in runs: the runs wholly before the first entry that may move, and those wholly
// after the last that moved, are shared; the entries between are cut into new runs.
std::optional<kavro_core::caption_runs::WordsPtr> moved_runs(const kavro_core::caption_runs::Words& list,
                                                             const WordTimes& times, MovingTimes within) {
    namespace runs = kavro_core::caption_runs;
    std::vector<const json::Value*> at;
    at.reserve(list.size());
    // The index of each run's first entry, and one past the last.
    std::vector<std::size_t> run_starts;
    run_starts.reserve(list.runs().size() + 1);
    for (const runs::RunPtr& run : list.runs()) {
        run_starts.push_back(at.size());
        for (const json::Value& v : run->entries) {
            at.push_back(&v);
        }
    }
    run_starts.push_back(at.size());
    // The run an entry lies in.
    const auto run_of = [&](std::size_t k) {
        return static_cast<std::size_t>(std::upper_bound(run_starts.begin(), run_starts.end(), k) -
                                        run_starts.begin()) -
               1;
    };
    auto stretch = moved_stretch(at, times, within, [&](std::size_t lo) { return run_starts[run_of(lo)]; });
    if (!stretch) {
        return std::nullopt;
    }
    const std::size_t first_run = run_of(stretch->from);
    // The first run wholly after the stretch; the entries between its end and that run are copied.
    const auto last_run = static_cast<std::size_t>(std::lower_bound(run_starts.begin(), run_starts.end(), stretch->to) -
                                                   run_starts.begin());
    json::Array entries = std::move(stretch->entries);
    for (std::size_t k = stretch->to; k < run_starts[last_run]; ++k) {
        entries.push_back(*at[k]);
    }
    std::vector<runs::RunPtr> out(list.runs().begin(), list.runs().begin() + static_cast<std::ptrdiff_t>(first_run));
    if (!entries.empty()) {
        runs::add_runs(out, std::move(entries));
    }
    out.insert(out.end(), list.runs().begin() + static_cast<std::ptrdiff_t>(last_run), list.runs().end());
    return std::make_shared<const runs::Words>(std::move(out));
}

}  // namespace

std::optional<json::Value> moved_caption_words(const json::Value& settings, const WordTimes& times,
                                               MovingTimes within) {
    if (!settings.is_object()) {
        return std::nullopt;
    }
    const json::Object& stored = settings.get_object();
    const json::Value* heard = kavro_core::caption_words::heard_list(stored);
    if (heard == nullptr || !heard->is_array()) {
        return std::nullopt;
    }
    auto words = moved_words(heard->get_array(), times, within);
    const auto edits = kavro_core::caption_words::edits_of(stored);
    const bool edited_list = edits && edits->words != nullptr && edits->words->is_array();
    auto edited = edited_list ? moved_words(edits->words->get_array(), times, within) : std::nullopt;
    if (!words && !edited) {
        return std::nullopt;
    }
    // The edits move with the words they were made on; edits made on other words stay as they are.
    const bool edits_match = edited_list && edits->signature == words_signature(heard_words_of(stored));
    if (!words && !edits_match) {
        return std::nullopt;
    }
    json::Object o = stored;
    if (words) {
        kavro_core::caption_words::set_heard_list(o, std::move(*words));
    }
    if (edits_match) {
        kavro_core::caption_words::set_edits(o, words_signature(heard_words_of(o)),
                                             edited ? std::move(*edited) : edits->words->get_array());
    }
    return json::Value(std::move(o));
}

std::optional<kavro_core::caption_runs::Captions> moved_caption_words(
    const kavro_core::caption_runs::Captions& settings, const WordTimes& times, MovingTimes within) {
    namespace runs = kavro_core::caption_runs;
    const runs::Words* heard = settings.heard();
    if (heard == nullptr) {
        // Settings without a heard list held in runs are read whole (they hold no heard words to move).
        auto moved = moved_caption_words(settings.get(), times, within);
        return moved ? std::optional<runs::Captions>(std::move(*moved)) : std::nullopt;
    }
    const json::Object& stored = settings.shell().get_object();
    auto words = moved_runs(*heard, times, within);
    const auto edits = kavro_core::caption_words::edits_of(stored);
    const runs::Words* edited_runs = settings.edits();
    const bool edited_list = edits && edited_runs != nullptr;
    auto edited = edited_list ? moved_runs(*edited_runs, times, within) : std::nullopt;
    if (!words && !edited) {
        return std::nullopt;
    }
    // The edits move with the words they were made on; edits made on other words stay as they are.
    const std::string signed_on = edited_list ? heard_signature_of(settings) : std::string();
    const bool edits_match = edited_list && edits->signature == signed_on;
    if (!words && !edits_match) {
        return std::nullopt;
    }
    json::Object o = stored;
    runs::WordsPtr heard_now = words ? std::move(*words) : settings.heard_runs();
    runs::WordsPtr edits_now;
    if (edited_runs != nullptr) {
        edits_now =
            edits_match && edited ? std::move(*edited) : std::make_shared<const runs::Words>(edited_runs->runs());
    }
    if (edits_match) {
        // Signed on the heard words as they are now; the signature is kept with their runs.
        const std::string signature =
            words ? heard_signature_of(runs::Captions(json::Value(o), heard_now, nullptr)) : signed_on;
        kavro_core::caption_words::set_edits(o, signature, json::Array());
    }
    return runs::Captions(json::Value(std::move(o)), std::move(heard_now), std::move(edits_now));
}

std::optional<json::Value> moved_language_words(const json::Value& languages, const WordTimes& times,
                                                MovingTimes within) {
    if (!languages.is_array()) {
        return std::nullopt;
    }
    json::Array out = languages.get_array();
    bool changed = false;
    for (json::Value& v : out) {
        const auto entry = kavro_core::caption_tracks::language_entry_of(v);
        if (entry && entry->captions != nullptr) {
            if (auto moved = moved_caption_words(*entry->captions, times, within)) {
                v.get_object()["captions"] = std::move(*moved);
                changed = true;
            }
        }
    }
    if (!changed) {
        return std::nullopt;
    }
    return json::Value(std::move(out));
}

namespace {

// The times of the words left when `spans` are cut out: a word whose middle lies in a span goes, every other word
// moves earlier by the time cut before it.
WordTimes cut_times(std::span<const Span> spans) {
    return [spans](double start, double end) -> std::optional<std::pair<double, double>> {
        const double middle = (start + end) / 2;
        if (std::any_of(spans.begin(), spans.end(),
                        [&](const Span& s) { return middle >= s.start && middle < s.end; })) {
            return std::nullopt;
        }
        return std::pair(shifted(start, spans), shifted(end, spans));
    };
}

}  // namespace

json::Value cut_caption_spans(const json::Value& settings, std::span<const Span> spans) {
    auto cut = moved_caption_words(settings, cut_times(spans));
    return cut ? std::move(*cut) : settings;
}

json::Value cut_language_spans(const json::Value& languages, std::span<const Span> spans) {
    auto cut = moved_language_words(languages, cut_times(spans));
    return cut ? std::move(*cut) : languages;
}

}  // namespace kavro_text::captions::track_words
