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
#include "kavro_core/frame_grid.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/checks.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/settings.h"

namespace kavro_text::captions::track_words {
namespace {

namespace json = kavro_core::json;

using kavro_core::edits::span_cut::Span;

// A stored time after the spans are cut out, to the microsecond.
double shifted(double v, std::span<const Span> spans) {
    return json::round_us(kavro_core::edits::span_cut::time_after(v, spans));
}

// An entry of a list, held in place or pointed at.
const json::Value& entry(const json::Value& v) { return v; }
const json::Value& entry(const json::Value* v) { return *v; }

using kavro_core::caption_words::StoredWord;

// The entries `[lo, hi)` of a list in which words may move: from the first ending at or after the stretch's start to
// the last starting by its end, found by halving in the list's time order. An entry that is no word counts as
// inside, so the window only ever grows for it.
template <class List>
std::pair<std::size_t, std::size_t> moving_window(const List& list, MovingTimes within) {
    const auto word_of = [](const auto& v) { return kavro_core::caption_words::stored_word_of(entry(v)); };
    const auto lo = static_cast<std::size_t>(std::partition_point(list.begin(), list.end(),
                                                                  [&](const auto& v) {
                                                                      const auto w = word_of(v);
                                                                      return w && w->end < within.from;
                                                                  }) -
                                             list.begin());
    const auto hi =
        static_cast<std::size_t>(std::partition_point(list.begin() + static_cast<std::ptrdiff_t>(lo), list.end(),
                                                      [&](const auto& v) {
                                                          const auto w = word_of(v);
                                                          return !w || w->start <= within.to;
                                                      }) -
                                 list.begin());
    return {lo, hi};
}

// Whether the entry `k` of a list is a word that starts a caption.
template <class List>
bool starts_caption(const List& list, std::size_t k) {
    const auto w = kavro_core::caption_words::stored_word_of(entry(list[k]));
    return w && w->page;
}

// The window `[lo, hi)` grown to whole captions, with the caption before it too (a caption moved back onto it gives
// it the room up to its own start): true when the list's words are captions the person made (its first word starts
// one), false, leaving the window as it is, otherwise.
template <class List>
bool caption_window(const List& list, std::size_t& lo, std::size_t& hi) {
    if (lo >= hi || !starts_caption(list, 0)) {
        return false;
    }
    while (lo > 0 && !starts_caption(list, lo)) {
        --lo;
    }
    if (lo > 0) {
        do {
            --lo;
        } while (lo > 0 && !starts_caption(list, lo));
    }
    while (hi < list.size() && !starts_caption(list, hi)) {
        ++hi;
    }
    return true;
}

// An entry of the window that stays, as it is to be written: in place when nothing of it changed, else made anew
// with its new times, or starting a caption in place of the first words cut from it (taking that caption's look).
struct Kept {
    std::size_t at = 0;                           ///< its index in the list
    std::optional<StoredWord> word;               ///< none: an entry the captions can't read, kept as it stands
    std::optional<std::pair<double, double>> to;  ///< its new times, when they changed
    const json::Object* takes_page = nullptr;     ///< the entry whose caption it now starts
    /// The start it is ordered by: its own, or for an entry that is no word the start of the word before it.
    double order = 0;

    [[nodiscard]] bool changed() const { return to || takes_page != nullptr; }
};

// The window's entries that stay, with their new times: words `times` gives none go, and a caption whose first words
// go starts at its first word left, with its look. `changed` tells whether anything changed (a word went, moved or
// took a caption's start).
template <class List>
std::vector<Kept> retimed_window(const List& list, std::size_t lo, std::size_t hi, const WordTimes& times,
                                 bool& changed) {
    std::vector<Kept> kept;
    kept.reserve(hi - lo);
    changed = false;
    const json::Object* cut_start = nullptr;
    double last = -std::numeric_limits<double>::infinity();
    for (std::size_t k = lo; k < hi; ++k) {
        const json::Value& v = entry(list[k]);
        Kept e{k, kavro_core::caption_words::stored_word_of(v), std::nullopt, nullptr, last};
        if (!e.word) {
            kept.push_back(e);
            continue;
        }
        const auto moved = times(e.word->start, e.word->end);
        if (!moved) {
            changed = true;
            if (e.word->page) {
                cut_start = &v.get_object();
            }
            continue;
        }
        if (moved->first != e.word->start || moved->second != e.word->end) {
            e.to = moved;
        }
        if (cut_start != nullptr && !e.word->page) {
            e.takes_page = cut_start;
        }
        cut_start = nullptr;
        changed = changed || e.changed();
        last = e.to ? e.to->first : e.word->start;
        e.order = last;
        kept.push_back(e);
    }
    return kept;
}

// Words that moved past others (a cut moved along the track takes its words with it) go back into time order; each
// keeps whether it starts a page. They moved within the window: the words around it stay where they were.
void in_time_order(std::vector<Kept>& kept) {
    if (!std::is_sorted(kept.begin(), kept.end(), [](const Kept& x, const Kept& y) { return x.order < y.order; })) {
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& x, const Kept& y) { return x.order < y.order; });
    }
}

// How the entries of a list move: each word on its own (heard words, which the paging groups), or each caption the
// person made as one (edited words whose first word starts a caption).
enum class Grouping { Words, Captions };

// The times of a kept entry once moved.
std::pair<double, double> new_times(const Kept& e) { return e.to ? *e.to : std::pair(e.word->start, e.word->end); }

// Whether the word `next` of a caption no longer follows the word before it, `prev`, as it did: it now starts before
// it, or further after it than the time between them became where it lay (a freeze or a clip put in between them, a
// cut of the caption's footage moved elsewhere). A stretch taken out between them only brings them closer.
bool torn_apart(const Kept& prev, const Kept& next) {
    // Rounding to the microsecond and the scale read from the words' lengths leave no more than this.
    constexpr double NEAR = 0.001;
    const auto [p0, p1] = new_times(prev);
    const auto [n0, n1] = new_times(next);
    if (n0 < p0 - NEAR) {
        return true;
    }
    const auto scale_of = [](const Kept& e, double s, double t) {
        const double was = e.word->end - e.word->start;
        return was > NEAR ? (t - s) / was : 1.0;
    };
    const double scale = std::max({scale_of(prev, p0, p1), scale_of(next, n0, n1), 1.0});
    const double was_apart = std::max(next.word->start - prev.word->end, 0.0);
    return n0 - p1 > was_apart * scale + NEAR;
}

// One caption of the window once moved: the kept entries [from, to) in their order.
struct Unit {
    std::size_t from = 0;
    std::size_t to = 0;
    bool moved = false;  ///< an entry of it moved or now starts it
};

// The window's kept entries cut into captions: a caption starts at a word that starts one, and where its footage
// tore it apart the word after the tear starts a caption of its own, with the look that reached it.
template <class ObjectOf>
std::vector<Unit> caption_units(std::vector<Kept>& kept, ObjectOf&& object_of) {
    std::vector<Unit> units;
    const Kept* prev = nullptr;
    const json::Object* look = nullptr;  // the entry whose look reaches the words, or the caption's first
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Kept& e = kept[i];
        bool starts = units.empty();
        if (e.word) {
            const json::Object& o = object_of(e);
            if (e.word->page || e.takes_page != nullptr) {
                starts = true;
                look = e.takes_page != nullptr ? e.takes_page : &o;
            } else if (prev != nullptr && torn_apart(*prev, e)) {
                starts = true;
                e.takes_page = e.word->has_look || look == nullptr ? &o : look;
            }
            if (e.word->has_look) {
                look = &o;
            }
        }
        if (starts) {
            units.push_back({i, i, false});
        }
        units.back().to = i + 1;
        units.back().moved = units.back().moved || e.changed();
        if (e.word) {
            prev = &e;
        }
    }
    return units;
}

// The first start and the last end of a caption's words once moved; none for a caption of no word.
std::optional<std::pair<double, double>> unit_span(const std::vector<Kept>& kept, const Unit& u) {
    std::optional<std::pair<double, double>> span;
    for (std::size_t i = u.from; i < u.to; ++i) {
        if (!kept[i].word) {
            continue;
        }
        const auto [s, e] = new_times(kept[i]);
        span = span ? std::pair(std::min(span->first, s), std::max(span->second, e)) : std::pair(s, e);
    }
    return span;
}

// A caption that moved over the start of the next one is given the room up to it: its words keep their order and
// their shares of its time.
void squeeze_into(std::vector<Kept>& kept, const Unit& u, std::pair<double, double> span, double room_end) {
    const double scale = (room_end - span.first) / (span.second - span.first);
    for (std::size_t i = u.from; i < u.to; ++i) {
        Kept& e = kept[i];
        if (!e.word) {
            continue;
        }
        const auto [s, t] = new_times(e);
        const auto at = [&](double x) { return std::round((span.first + (x - span.first) * scale) * 1e6) / 1e6; };
        e.to = std::pair(at(s), std::min(at(t), room_end));
    }
}

// The window's captions as units: each stays whole and in its words' order, the captions go into time order by their
// first words, and each ends by the time the next begins (`next_start`: the first caption after the window).
template <class ObjectOf>
void as_captions(std::vector<Kept>& kept, double next_start, ObjectOf&& object_of) {
    std::vector<Unit> units = caption_units(kept, object_of);
    const auto first_order = [&](const Unit& u) { return kept[u.from].order; };
    for (Unit& u : units) {
        if (const auto span = unit_span(kept, u)) {
            kept[u.from].order = span->first;
        }
    }
    const auto earlier = [&](const Unit& x, const Unit& y) { return first_order(x) < first_order(y); };
    if (!std::is_sorted(units.begin(), units.end(), earlier)) {
        std::stable_sort(units.begin(), units.end(), earlier);
    }
    constexpr double NEAR = 0.000001;
    for (std::size_t n = 0; n < units.size(); ++n) {
        const auto span = unit_span(kept, units[n]);
        std::optional<std::pair<double, double>> next;
        bool next_moved = false;
        for (std::size_t m = n + 1; m < units.size() && !next; ++m) {
            next = unit_span(kept, units[m]);
            next_moved = units[m].moved;
        }
        const double room_end = next ? next->first : next_start;
        if (span && (units[n].moved || next_moved) && span->second > room_end + NEAR && room_end > span->first + NEAR) {
            squeeze_into(kept, units[n], *span, room_end);
        }
    }
    std::vector<Kept> ordered;
    ordered.reserve(kept.size());
    for (const Unit& u : units) {
        ordered.insert(ordered.end(), kept.begin() + static_cast<std::ptrdiff_t>(u.from),
                       kept.begin() + static_cast<std::ptrdiff_t>(u.to));
    }
    kept = std::move(ordered);
}

// The entry `e` as written once moved, made in `sp`: its members in their order, the times new where they changed,
// and, when it starts a caption in place of a cut one, a page start and the colours of that caption it has none of.
json::Value written(const json::Value& was, const Kept& e, const json::Storage& sp) {
    if (!e.changed()) {
        return json::Value(was, sp);
    }
    const json::Object& o = was.get_object();
    const bool page = e.takes_page != nullptr;

    json::Object out(o.size() + (page ? 3 : 0), sp);
    for (const auto& kv : o) {
        const std::string_view key = kv.key();
        if (e.to && key == "s") {
            out.emplace(key, json::num(e.to->first));
        } else if (e.to && key == "e") {
            out.emplace(key, json::num(e.to->second));
        } else if (page && key == "p") {
            out.emplace(key, 1);
        } else {
            out.emplace(key, kv.value());
        }
    }
    if (page) {
        out.emplace("p", 1);  // kept where the entry had one already
        for (const char* key : {"c", "h"}) {
            if (const json::Value* look = e.takes_page->if_contains(key); look != nullptr) {
                out.emplace(key, *look);
            }
        }
    }
    return json::Value(std::move(out));
}

// What a move gives anew of a list: the entries `[from, to)`, as `entries` say. The rest of the list stays as it is.
struct MovedStretch {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t lo = 0;  ///< the first entry that may move: those from `from` are kept as they stand
    std::vector<Kept> window;
};

// The stored words with new times: words `times` gives none go, entries that are no word stay as they are; a
// caption start that goes passes to the next word kept. Only the words meeting `within` are read. What changed is
// given as a stretch that starts at `first_copied(lo)`, an index no later than the first entry that may move
// (`lo`), and ends after the last that did. None when no entry changed: the list is read, not copied.
template <class List, class FirstCopied>
std::optional<MovedStretch> moved_stretch(const List& list, const WordTimes& times, MovingTimes within,
                                          Grouping grouping, FirstCopied first_copied) {
    auto [lo, hi] = moving_window(list, within);
    const bool captions = grouping == Grouping::Captions && caption_window(list, lo, hi);
    bool changed = false;
    std::vector<Kept> window = retimed_window(list, lo, hi, times, changed);
    if (!changed) {
        return std::nullopt;
    }
    if (captions) {
        const auto after = hi < list.size() ? kavro_core::caption_words::stored_word_of(entry(list[hi])) : std::nullopt;
        as_captions(window, after ? after->start : std::numeric_limits<double>::infinity(),
                    [&](const Kept& e) -> const json::Object& { return entry(list[e.at]).get_object(); });
        // The words read only to see whether the captions after them reached back over them, and left as they were,
        // stay out of the stretch made anew.
        std::size_t same = 0;
        while (same < window.size() && window[same].at == lo + same && !window[same].changed()) {
            ++same;
        }
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(same));
        lo += same;
    } else {
        in_time_order(window);
    }
    return MovedStretch{first_copied(lo), hi, lo, std::move(window)};
}

// Calls `put(entry, kept)` for every entry of the stretch in its new order: those before the window as they stand
// (with no `kept`), then the window's.
template <class List, class Put>
void each_written(const List& list, const MovedStretch& stretch, Put&& put) {
    for (std::size_t k = stretch.from; k < stretch.lo; ++k) {
        put(entry(list[k]), nullptr);
    }
    for (const Kept& e : stretch.window) {
        put(entry(list[e.at]), &e);
    }
}

// Where the stretch left the list of `size` entries as it was, or only moved its entries by one shift.
MovedEdits moved_edits(const MovedStretch& stretch, std::size_t size) {
    using kavro_core::frame_grid::TIME_TOLERANCE;
    MovedEdits out{stretch.lo, stretch.to, stretch.lo + stretch.window.size(), 0};
    // The entries past the window stayed: the shift is nought wherever they follow it.
    bool shifted = stretch.to < size;
    for (auto e = stretch.window.rbegin(); e != stretch.window.rend(); ++e) {
        if (!e->word || e->takes_page != nullptr || e->at + 1 != out.tail_before) {
            break;
        }
        const double by_start = e->to ? e->to->first - e->word->start : 0;
        const double by_end = e->to ? e->to->second - e->word->end : 0;
        if (!shifted) {
            out.shift = by_start;
            shifted = true;
        }
        if (std::abs(by_start - out.shift) > TIME_TOLERANCE || std::abs(by_end - out.shift) > TIME_TOLERANCE) {
            break;
        }
        --out.tail_before;
        --out.tail_after;
    }
    return out;
}

// `moved_stretch` over one stored list, given whole.
std::optional<json::Array> moved_words(const json::Array& list, const WordTimes& times, MovingTimes within,
                                       Grouping grouping) {
    auto stretch = moved_stretch(list, times, within, grouping, [](std::size_t) { return std::size_t{0}; });
    if (!stretch) {
        return std::nullopt;
    }
    json::Array out;
    out.reserve(stretch->lo + stretch->window.size() + list.size() - stretch->to);
    const json::Storage& sp = out.storage();
    each_written(list, *stretch,
                 [&](const json::Value& v, const Kept* e) { out.push_back(e != nullptr ? written(v, *e, sp) : v); });
    for (std::size_t k = stretch->to; k < list.size(); ++k) {
        out.push_back(list[k]);
    }
    return out;
}

// The new runs of the entries `[from, to)` of a list held in runs, as `put_each(put)` gives them (`put(entry,
// kept)`). Each entry is made once, in the memory of the run it goes into, with what its run keeps of it; entries
// the captions can't read are cut into runs as they are.
template <class PutEach>
std::vector<kavro_core::caption_runs::RunPtr> made_runs(std::size_t count, PutEach&& put_each) {
    namespace runs = kavro_core::caption_runs;
    bool all_words = true;
    put_each([&](const json::Value& v, const Kept* e) {
        all_words = all_words &&
                    (e != nullptr ? e->word.has_value() : kavro_core::caption_words::stored_word_of(v).has_value());
    });
    if (!all_words) {
        json::Array entries;
        entries.reserve(count);
        put_each([&](const json::Value& v, const Kept* e) {
            entries.push_back(e != nullptr ? written(v, *e, entries.storage()) : v);
        });
        std::vector<runs::RunPtr> out;
        runs::add_runs(out, std::move(entries));
        return out;
    }
    runs::RunsMaker maker(count);
    put_each([&](const json::Value& v, const Kept* e) {
        StoredWord w = e != nullptr ? *e->word : *kavro_core::caption_words::stored_word_of(v);
        if (e != nullptr && e->to) {
            std::tie(w.start, w.end) = *e->to;
        }
        json::Value made = e != nullptr ? written(v, *e, maker.storage()) : json::Value(v, maker.storage());
        maker.add(std::move(made), runs::facts_of(w));
    });
    return maker.take();
}

// `moved_stretch` over a list held in runs: the runs wholly before the first entry that may move, and those wholly
// after the last that moved, are shared; the entries between are made into new runs.
std::optional<kavro_core::caption_runs::WordsPtr> moved_runs(const kavro_core::caption_runs::Words& list,
                                                             const WordTimes& times, MovingTimes within,
                                                             Grouping grouping, MovedEdits* moved = nullptr) {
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
    auto stretch = moved_stretch(at, times, within, grouping, [&](std::size_t lo) { return run_starts[run_of(lo)]; });
    if (!stretch) {
        return std::nullopt;
    }
    if (moved != nullptr) {
        *moved = moved_edits(*stretch, at.size());
    }
    const std::size_t first_run = run_of(stretch->from);
    // The first run wholly after the stretch; the entries between its end and that run are made anew too.
    const auto last_run = static_cast<std::size_t>(std::lower_bound(run_starts.begin(), run_starts.end(), stretch->to) -
                                                   run_starts.begin());
    const std::size_t count = stretch->lo - stretch->from + stretch->window.size() + run_starts[last_run] - stretch->to;
    std::vector<runs::RunPtr> made = made_runs(count, [&](auto&& put) {
        each_written(at, *stretch, put);
        for (std::size_t k = stretch->to; k < run_starts[last_run]; ++k) {
            put(*at[k], nullptr);
        }
    });
    std::vector<runs::RunPtr> out(list.runs().begin(), list.runs().begin() + static_cast<std::ptrdiff_t>(first_run));
    out.insert(out.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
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
    auto words = moved_words(heard->get_array(), times, within, Grouping::Words);
    const auto edits = kavro_core::caption_words::edits_of(stored);
    const bool edited_list = edits && edits->words != nullptr && edits->words->is_array();
    auto edited =
        edited_list ? moved_words(edits->words->get_array(), times, within, Grouping::Captions) : std::nullopt;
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
    const kavro_core::caption_runs::Captions& settings, const WordTimes& times, MovingTimes within,
    MovedEdits* moved_edits) {
    namespace runs = kavro_core::caption_runs;
    const runs::Words* heard = settings.heard();
    if (heard == nullptr) {
        // Settings without a heard list held in runs are read whole (they hold no heard words to move).
        auto moved = moved_caption_words(settings.get(), times, within);
        return moved ? std::optional<runs::Captions>(std::move(*moved)) : std::nullopt;
    }
    const json::Object& stored = settings.shell().get_object();
    auto words = moved_runs(*heard, times, within, Grouping::Words);
    const auto edits = kavro_core::caption_words::edits_of(stored);
    const runs::Words* edited_runs = settings.edits();
    const bool edited_list = edits && edited_runs != nullptr;
    MovedEdits edits_moved{edited_runs != nullptr ? edited_runs->size() : 0,
                           edited_runs != nullptr ? edited_runs->size() : 0,
                           edited_runs != nullptr ? edited_runs->size() : 0, 0};
    auto edited =
        edited_list ? moved_runs(*edited_runs, times, within, Grouping::Captions, &edits_moved) : std::nullopt;
    if (!words && !edited) {
        return std::nullopt;
    }
    // The edits move with the words they were made on; edits made on other words stay as they are.
    const std::string signed_on = edited_list ? heard_signature_of(settings) : std::string();
    const bool edits_match = edited_list && edits->signature == signed_on;
    if (!words && !edits_match) {
        return std::nullopt;
    }
    if (moved_edits != nullptr && edited_list) {
        // Edits made on other words stay as they are.
        const std::size_t n = edited_runs->size();
        *moved_edits = edits_match && edited ? edits_moved : MovedEdits{n, n, n, 0};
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
        const std::string signature = words ? heard_signature_after(*heard_now, *heard) : signed_on;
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
