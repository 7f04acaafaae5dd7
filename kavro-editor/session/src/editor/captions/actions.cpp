// The caption track edits: reading a track's words and rows, and every change of them as one step of the edit
// transaction.
#include "kavro_editor/editor/captions/actions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>

#include "kavro_core/caption_tracks.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/text.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_text/captions/settings.h"

namespace kavro_editor::editor::captions {
namespace {

// Appends words a … b of `w` to `out`; without `breaks` the appended words start no new line.
void append_caption_words(CaptionWords& out, const CaptionWords& w, std::size_t a, std::size_t b, bool breaks) {
    const auto at = [](std::size_t k) { return static_cast<std::ptrdiff_t>(k); };
    out.words.insert(out.words.end(), w.words.begin() + at(a), w.words.begin() + at(b));
    out.exact.insert(out.exact.end(), w.exact.begin() + at(a), w.exact.begin() + at(b));
    if (breaks) {
        out.breaks.insert(out.breaks.end(), w.breaks.begin() + at(a), w.breaks.begin() + at(b));
    } else {
        out.breaks.insert(out.breaks.end(), b - a, false);
    }
    out.looks.insert(out.looks.end(), w.looks.begin() + at(a), w.looks.begin() + at(b));
}

namespace json = kavro_core::json;
namespace tw = kavro_text::captions::track_words;
using kavro_text::captions::TimedWord;

// A tenth of a second: the shortest time a retimed caption may show.
constexpr double SHORTEST_CAPTION = 0.1;

// Writes `value` as the settings of `track` into the snapshot; a language beyond the stored list takes nothing.
void put_track(Snapshot& s, std::size_t track, json::Value value) {
    if (track == 0) {
        s.captions = std::move(value);
        return;
    }
    if (!s.caption_languages || !(*s.caption_languages)->is_array()) {
        return;
    }
    json::Array& list = s.caption_languages->edit().get_array();
    if (track > list.size()) {
        return;
    }
    json::Value& entry = list[track - 1];
    if (entry.is_null()) {
        entry = json::Object{};
    }
    if (entry.is_object()) {
        entry.get_object()["captions"] = std::move(value);
    }
}

// Writes settings held in runs as those of `track`: the main track keeps the runs; a language takes the tree.
void put_track(Snapshot& s, std::size_t track, kavro_core::caption_runs::Captions value) {
    if (track == 0) {
        s.captions = std::move(value);
        return;
    }
    put_track(s, track, value.whole());
}

// The view with a caption start marked at every row, so that an edit of one row leaves the others as they are.
CaptionWords pinned(const TrackView& view) {
    CaptionWords words = view.words;
    std::fill(words.breaks.begin(), words.breaks.end(), false);
    for (const CaptionPage& row : view.rows) {
        if (row.first < words.breaks.size()) {
            words.breaks[row.first] = true;
        }
    }
    return words;
}

// Replaces words [first, last) of `words` by `fresh`.
void splice(CaptionWords& words, std::size_t first, std::size_t last, const CaptionWords& fresh) {
    const auto at = static_cast<std::ptrdiff_t>(first);
    const auto to = static_cast<std::ptrdiff_t>(last);
    words.words.erase(words.words.begin() + at, words.words.begin() + to);
    words.exact.erase(words.exact.begin() + at, words.exact.begin() + to);
    words.breaks.erase(words.breaks.begin() + at, words.breaks.begin() + to);
    words.looks.erase(words.looks.begin() + at, words.looks.begin() + to);
    words.words.insert(words.words.begin() + at, fresh.words.begin(), fresh.words.end());
    words.exact.insert(words.exact.begin() + at, fresh.exact.begin(), fresh.exact.end());
    words.breaks.insert(words.breaks.begin() + at, fresh.breaks.begin(), fresh.breaks.end());
    words.looks.insert(words.looks.begin() + at, fresh.looks.begin(), fresh.looks.end());
}

// `pinned(view)` with words [first, last) replaced by `fresh`, made in one copy of the view's words (a track holds
// tens of thousands: copying them and then moving the tail twice took a good part of a row edit).
CaptionWords pinned_spliced(const TrackView& view, std::size_t first, std::size_t last, const CaptionWords& fresh) {
    const CaptionWords& from = view.words;
    CaptionWords out;
    const std::size_t n = from.size() - (last - first) + fresh.size();
    out.words.reserve(n);
    out.exact.reserve(n);
    out.breaks.reserve(n);
    out.looks.reserve(n);
    const auto copy = [&out](const CaptionWords& w, std::size_t a, std::size_t b, bool breaks) {
        append_caption_words(out, w, a, b, breaks);
    };
    copy(from, 0, first, false);
    copy(fresh, 0, fresh.size(), true);
    copy(from, last, from.size(), false);
    for (const CaptionPage& row : view.rows) {
        if (row.first < first) {
            out.breaks[row.first] = true;
        } else if (row.first >= last && row.first < from.size()) {
            out.breaks[row.first - last + first + fresh.size()] = true;
        }
    }
    return out;
}

// The time the row's own words take (the page may be held longer than its last word).
std::pair<double, double> words_span(const TrackView& view, const CaptionPage& row) {
    return {view.words.words[row.first].start, view.words.words[row.last - 1].end};
}

// Words [first, old_last) of a view replaced by words [first, new_last) in the words stored next.
struct Replaced {
    std::size_t first = 0;
    std::size_t old_last = 0;
    std::size_t new_last = 0;
};

// The rows paged again around a replacement: the row before the replaced words (`head`), the first and last rows
// holding them (`from`, `after` - 1), the row after them (`after`), and the words [begin, end) those rows come to.
struct RepageSpan {
    std::size_t head = 0;
    std::size_t from = 0;
    std::size_t after = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::ptrdiff_t delta = 0;  ///< how far the words past the replaced ones moved

    [[nodiscard]] std::size_t shift(std::size_t k) const {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(k) + delta);
    }
    [[nodiscard]] CaptionPage shifted(const CaptionPage& row) const {
        CaptionPage out = row;
        out.first = shift(row.first);
        out.last = shift(row.last);
        return out;
    }
};

std::optional<RepageSpan> repage_span(const std::vector<CaptionPage>& rows, std::size_t word_count, Replaced replaced) {
    RepageSpan span;
    span.delta = static_cast<std::ptrdiff_t>(replaced.new_last) - static_cast<std::ptrdiff_t>(replaced.old_last);
    // The row holding word `word` of the words before (the first row for a word before it).
    const auto row_at = [&rows](std::size_t word) {
        const auto at = std::upper_bound(rows.begin(), rows.end(), word,
                                         [](std::size_t w, const CaptionPage& row) { return w < row.first; });
        return at == rows.begin() ? std::size_t{0} : static_cast<std::size_t>(at - rows.begin() - 1);
    };
    span.from = row_at(replaced.first);
    const std::size_t to = std::max(span.from, row_at(std::max(replaced.old_last, replaced.first + 1) - 1));
    span.head = span.from > 0 ? span.from - 1 : span.from;
    span.after = to + 1;
    span.begin = rows[span.head].first;
    span.end = span.after + 1 < rows.size() ? span.shift(rows[span.after + 1].last) : word_count;
    if (span.begin > replaced.first || span.end < replaced.new_last || span.end > word_count ||
        span.begin >= span.end || (span.after < rows.size() && rows[span.after].first < replaced.old_last)) {
        return std::nullopt;
    }
    return span;
}

// The words of `span` paged by their caption starts, as the whole track is; none when they hold no start.
std::optional<std::vector<CaptionPage>> page_span(const TrackView& before, const CaptionWords& words,
                                                  const std::vector<bool>& breaks, const RepageSpan& span) {
    const auto part_words = std::span<const TimedWord>(words.words).subspan(span.begin, span.end - span.begin);
    const std::optional<std::vector<bool>> part_breaks(
        std::vector<bool>(breaks.begin() + static_cast<std::ptrdiff_t>(span.begin),
                          breaks.begin() + static_cast<std::ptrdiff_t>(span.end)));
    if (std::find(part_breaks->begin(), part_breaks->end(), true) == part_breaks->end()) {
        return std::nullopt;
    }
    // A word past the end of the exact flags is exact, as the whole track's paging takes it.
    const auto exact_at = [&](std::size_t k) { return std::min(k, words.exact.size()); };
    const std::vector<bool> part_exact(words.exact.begin() + static_cast<std::ptrdiff_t>(exact_at(span.begin)),
                                       words.exact.begin() + static_cast<std::ptrdiff_t>(exact_at(span.end)));
    std::vector<CaptionPage> made = kavro_text::captions::caption_pages(
        part_words, part_exact, part_breaks, span.end == words.size() ? before.paged_to : std::nullopt, before.paging);
    for (CaptionPage& page : made) {
        page.first += span.begin;
        page.last += span.begin;
    }
    return made;
}

// The rows made put in between the rows before `span` and the rows past it; none when the row before or the row
// after does not come out as it was.
std::optional<std::vector<CaptionPage>> spliced_rows(const std::vector<CaptionPage>& rows,
                                                     const std::vector<CaptionPage>& made, const RepageSpan& span) {
    const std::size_t head = span.head;
    const std::size_t after = span.after;
    // The row before comes out as it was, so the rows made start as paging every word starts them.
    if (made.empty() || (head < span.from && made.front() != rows[head])) {
        return std::nullopt;
    }
    // The row after comes out as it was (shifted), so every row past it is as it was.
    std::size_t keep = made.size();
    if (after < rows.size()) {
        const auto at = std::find_if(made.begin(), made.end(),
                                     [&](const CaptionPage& p) { return p.first == span.shift(rows[after].first); });
        if (at == made.end() || *at != span.shifted(rows[after])) {
            return std::nullopt;
        }
        keep = static_cast<std::size_t>(at - made.begin());
    }
    std::vector<CaptionPage> out;
    out.reserve(rows.size() + keep);
    out.insert(out.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(head));
    out.insert(out.end(), made.begin(), made.begin() + static_cast<std::ptrdiff_t>(keep));
    for (std::size_t r = after; r < rows.size(); ++r) {
        out.push_back(span.shifted(rows[r]));
    }
    return out;
}

// The rows of `words` with caption starts `breaks` paged as `before`'s rows were, made anew only around the words
// `replaced`: their rows, the row before them and the row after them, paged with one more row whose start the row
// after ends by. None when that could give other rows than paging every word: the row before or the row after not
// coming out as it was (a change reaching further, or a row pushed later by the one before it).
std::optional<std::vector<CaptionPage>> repaged(const TrackView& before, const CaptionWords& words,
                                                const std::optional<std::vector<bool>>& breaks, Replaced replaced) {
    const std::vector<CaptionPage>& rows = before.rows;
    if (!breaks || rows.empty() || replaced.first > replaced.old_last || replaced.old_last > before.words.size() ||
        replaced.first > replaced.new_last) {
        return std::nullopt;
    }
    const auto span = repage_span(rows, words.size(), replaced);
    if (!span) {
        return std::nullopt;
    }
    const auto made = page_span(before, words, *breaks, *span);
    if (!made) {
        return std::nullopt;
    }
    return spliced_rows(rows, *made, *span);
}

// The view of track `track` whose shown words are `words`: its rows are the pages the picture shows, paged by the
// track's template once the library's templates are in. Given `before` (the view the words were edited from) and
// the words `replaced`, only the rows around those words are paged again when that surely gives the same rows.
TrackView paged_view(const SessionCore& session, std::size_t track, std::shared_ptr<const tw::BaseWords> base,
                     CaptionWords words, const TrackView* before = nullptr, std::optional<Replaced> replaced = {}) {
    const auto& project = session.doc.project;
    TrackView view;
    view.library = kavro_text::captions::installed_templates();
    view.base = std::move(base);
    const json::Value* settings = kavro_text::captions::track_shell(project, track);
    view.on = kavro_text::captions::captions_on(settings);
    view.words = std::move(words);
    std::optional<std::vector<bool>> breaks;
    if (std::find(view.words.breaks.begin(), view.words.breaks.end(), true) != view.words.breaks.end()) {
        breaks = view.words.breaks;
    }
    // The paging reads the settings without their words, which it does not need and would copy.
    const kavro_text::captions::templates::CaptionLibrary plain;
    const std::optional<json::Value> look =
        settings != nullptr && settings->is_object()
            ? std::optional<json::Value>(kavro_core::caption_words::without_words(settings->get_object()))
            : std::nullopt;
    view.paging = kavro_text::captions::track_paging(look ? &*look : settings, view.library ? *view.library : plain);
    view.paged_to = project.duration > 0 ? std::optional(project.duration) : std::nullopt;
    if (before != nullptr && replaced && before->library == view.library && before->paging == view.paging &&
        before->paged_to == view.paged_to) {
        if (auto rows = repaged(*before, view.words, breaks, *replaced)) {
            view.rows = std::move(*rows);
            return view;
        }
    }
    view.rows =
        kavro_text::captions::caption_pages(view.words.words, view.words.exact, breaks, view.paged_to, view.paging);
    return view;
}

}  // namespace

TrackView track_view(const SessionCore& session, std::size_t track) {
    const auto& project = session.doc.project;
    auto base = std::make_shared<const tw::BaseWords>(tw::base_words(project, track));
    CaptionWords words =
        tw::shown_words(kavro_text::captions::track_settings(project, track), *base, tw::base_exact(project, track));
    return paged_view(session, track, std::move(base), std::move(words));
}

std::optional<kavro_core::caption_runs::Captions> pages_as_captions(const SessionCore& session) {
    const auto held = kavro_core::caption_tracks::main_captions(session.doc.project.options);
    if (!held) {
        return std::nullopt;
    }
    if (const auto* edits = held->edits();
        edits != nullptr && !edits->runs().empty() && !edits->runs().front()->entries.empty()) {
        // Edits made on other heard words are kept as they are, for the words they were made on.
        const json::Value& shell = held->shell();
        const auto stored = shell.is_object() ? kavro_core::caption_words::edits_of(shell.get_object()) : std::nullopt;
        if (!stored || stored->signature != kavro_text::captions::heard_signature_of(*held)) {
            return std::nullopt;
        }
        // Edits whose first word starts a caption are paged by their own captions: the common case, told by one word.
        const auto first = kavro_core::caption_words::stored_word_of(edits->runs().front()->entries.front());
        if (first && first->page) {
            return std::nullopt;
        }
    }
    TrackView view = track_view(session, 0);
    if (view.rows.empty() || view.base->words().empty() ||
        std::find(view.words.breaks.begin(), view.words.breaks.end(), true) != view.words.breaks.end()) {
        return std::nullopt;
    }
    view.words.breaks.assign(view.words.size(), false);
    for (const CaptionPage& row : view.rows) {
        if (row.first < view.words.size()) {
            view.words.breaks[row.first] = true;
        }
    }
    return tw::with_words_held(&*held, *view.base, view.words, false);
}

std::shared_ptr<const TrackView> shown_view(SessionCore& session, std::size_t track) {
    auto& kept = session.caption_view;
    if (!kept.view || kept.edit_count != session.editing.edit_count || kept.track != track ||
        kept.view->library != kavro_text::captions::installed_templates()) {
        kept = {session.editing.edit_count, track, std::make_shared<const TrackView>(track_view(session, track))};
    }
    return kept.view;
}

namespace {

// `set_words` of words made from the view `before` of the track by replacing the words `replaced`: the rows of the
// view the edit keeps are paged again only around them.
edit::Stepped store_words(SessionCore& session, std::size_t track, CaptionWords words, std::string_view label,
                          std::optional<std::string_view> merge_key, bool turn_on,
                          const std::shared_ptr<const TrackView>& before = nullptr,
                          std::optional<Replaced> replaced = {}) {
    const auto& project = session.doc.project;
    // A language the project doesn't store takes no words: no step, rather than one that would change nothing.
    if (track > kavro_text::captions::language_count(project)) {
        return {};
    }
    const json::Value* settings = kavro_text::captions::track_shell(project, track);
    // The base words of the view kept of the track while the project is as it was then, else read.
    const auto& kept = session.caption_view;
    auto base = kept.view && kept.edit_count == session.editing.edit_count && kept.track == track && kept.view->base
                    ? kept.view->base
                    : std::make_shared<const tw::BaseWords>(tw::base_words(project, track));
    // Stored settings that read keep their heard words, so the base words stay those of before; words stored where
    // there were none become the heard words.
    const bool same_base = !base->words().empty() && kavro_text::captions::settings::readable_settings(settings);
    // Words stored on empty base words become the heard words, and so the base words of what follows: made here
    // from the words rather than read back out of the stored list (most of a 10,000-cue import's time).
    std::optional<std::vector<TimedWord>> heard;
    if (base->words().empty()) {
        heard = tw::heard_words(words);
    }
    // The main track's words are kept in runs: the edit makes anew only the runs around the words it changed.
    std::optional<kavro_core::caption_runs::Captions> value;
    if (track == 0) {
        const auto held = kavro_core::caption_tracks::main_captions(project.options);
        const kavro_core::caption_runs::Captions* stored = held ? &*held : nullptr;
        value = heard ? tw::with_words_held_as_heard(stored, words, *heard, turn_on)
                      : tw::with_words_held(stored, *base, words, turn_on);
    } else if (auto tree =
                   tw::with_words(kavro_text::captions::track_settings(project, track), *base, words, turn_on)) {
        value.emplace(std::move(*tree));
    }
    if (!value) {
        return {};
    }
    edit::Stepped stepped =
        session.edit({.label = label, .merge = merge_key}, [track, v = std::move(*value)](Snapshot s) mutable {
            put_track(s, track, std::move(v));
            return s;
        });
    if (!stepped) {
        return stepped;
    }
    if (heard) {
        base = std::make_shared<const tw::BaseWords>(std::move(*heard));
    } else if (!same_base) {
        base = std::make_shared<const tw::BaseWords>(tw::base_words(project, track));
    }
    // The track now shows the words as stored: their view is made from them rather than read back.
    session.caption_view = {
        session.editing.edit_count, track,
        std::make_shared<const TrackView>(
            paged_view(session, track, std::move(base), tw::as_read_back(std::move(words)), before.get(), replaced))};
    return stepped;
}

}  // namespace

edit::Stepped set_words(SessionCore& session, std::size_t track, CaptionWords words, std::string_view label,
                        std::optional<std::string_view> merge_key, bool turn_on) {
    return store_words(session, track, std::move(words), label, merge_key, turn_on);
}

kavro_text::captions::settings::CaptionSettings settings_of(const SessionCore& session, std::size_t track) {
    auto settings =
        kavro_text::captions::settings::read_settings(kavro_text::captions::track_settings(session.doc.project, track));
    if (!settings) {
        settings.emplace();
        settings->template_id = tw::DEFAULT_TEMPLATE;
    }
    return *settings;
}

bool change_settings(SessionCore& session, std::size_t track,
                     const kavro_text::captions::settings::CaptionSettings& settings, std::string_view label,
                     std::optional<std::string_view> merge_key) {
    return session.edit({.label = label, .merge = merge_key},
                        [track, v = json::Value(settings.to_value())](Snapshot s) mutable {
                            put_track(s, track, std::move(v));
                            return s;
                        });
}

bool set_anim_choice(SessionCore& session, std::size_t track,
                     std::optional<kavro_text::captions::settings::AnimChoice> choice, std::string_view label,
                     std::optional<std::string_view> merge_key) {
    auto settings = settings_of(session, track);
    settings.anim = std::move(choice);
    return change_settings(session, track, settings, label, merge_key);
}

bool set_text_look(SessionCore& session, std::size_t track, std::optional<std::string_view> look) {
    auto settings = settings_of(session, track);
    settings.text_look = look ? std::optional<std::string>(*look) : std::nullopt;
    return change_settings(session, track, settings, "Caption look");
}

bool pick_style(SessionCore& session, std::size_t track, std::string_view id, std::string_view name) {
    json::Value value = tw::with_template(kavro_text::captions::track_settings(session.doc.project, track), id);
    return session.edit({.label = fmt::format("Caption style: {}", name)},
                        [track, v = std::move(value)](Snapshot s) mutable {
                            put_track(s, track, std::move(v));
                            return s;
                        });
}

bool edit_row_text(SessionCore& session, std::size_t track, std::size_t row, std::string_view text) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (row >= view.rows.size()) {
        return false;
    }
    const CaptionPage& page = view.rows[row];
    const auto [s, e] = words_span(view, page);
    CaptionWords fresh = tw::srt_words(std::vector<Cue>{Cue{s, std::max(e, s + SHORTEST_CAPTION), std::string(text)}},
                                       std::numeric_limits<double>::infinity());
    if (fresh.size() > 0 && page.first < view.words.looks.size()) {
        fresh.looks[0] = view.words.looks[page.first];
    }
    CaptionWords words = pinned_spliced(view, page.first, page.last, fresh);
    if (page.first < words.size()) {
        words.breaks[page.first] = true;
    }
    const std::string label =
        fresh.size() == 0 ? fmt::format("Deleted caption {}", row + 1) : fmt::format("Edited caption {}", row + 1);
    return store_words(session, track, std::move(words), label, std::nullopt, false, shown,
                       Replaced{page.first, page.last, page.first + fresh.size()});
}

tl::expected<std::size_t, commands::CommandError> edit_row_texts(
    SessionCore& session, std::size_t track, std::span<const std::pair<std::size_t, std::string>> texts,
    std::string_view label) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    std::map<std::size_t, std::string_view> wanted;
    for (const auto& [row, text] : texts) {
        if (row >= view.rows.size()) {
            return tl::make_unexpected(commands::CommandError{fmt::format(
                "There is no caption {} (the track has {}; get_captions gives the indexes).", row, view.rows.size())});
        }
        wanted[row] = text;
    }
    // One pass over the rows: a row given new words gets them spread over its own time, the others stay.
    const CaptionWords& from = view.words;
    CaptionWords out;
    const auto copy = [&out](const CaptionWords& w, std::size_t a, std::size_t b, bool breaks) {
        append_caption_words(out, w, a, b, breaks);
    };
    std::size_t done_to = 0;
    for (std::size_t r = 0; r < view.rows.size(); ++r) {
        const CaptionPage& page = view.rows[r];
        copy(from, done_to, page.first, false);
        const std::size_t row_start = out.size();
        if (const auto it = wanted.find(r); it != wanted.end()) {
            const auto [s, e] = words_span(view, page);
            CaptionWords fresh =
                tw::srt_words(std::vector<Cue>{Cue{s, std::max(e, s + SHORTEST_CAPTION), std::string(it->second)}},
                              std::numeric_limits<double>::infinity());
            if (fresh.size() > 0 && page.first < from.looks.size()) {
                fresh.looks[0] = from.looks[page.first];
            }
            copy(fresh, 0, fresh.size(), true);
        } else {
            copy(from, page.first, page.last, false);
        }
        if (row_start < out.size()) {
            out.breaks[row_start] = true;
        }
        done_to = page.last;
    }
    copy(from, done_to, from.size(), false);
    if (!store_words(session, track, std::move(out), label, std::nullopt, false, shown)) {
        return tl::make_unexpected(commands::CommandError{"The captions couldn't be written."});
    }
    return wanted.size();
}

bool retime_row(SessionCore& session, std::size_t track, std::size_t row, double start, double end) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (row >= view.rows.size() || !std::isfinite(start) || !std::isfinite(end)) {
        return false;
    }
    const CaptionPage& page = view.rows[row];
    // Kept between the words of the rows around it.
    const double low = row > 0 ? view.words.words[view.rows[row - 1].last - 1].end : 0.0;
    const double high = row + 1 < view.rows.size() ? view.words.words[view.rows[row + 1].first].start
                                                   : std::numeric_limits<double>::infinity();
    const double s = std::clamp(start, low, std::max(low, high));
    const double e = std::clamp(end, s, std::max(s, high));
    if (e - s < SHORTEST_CAPTION - 1e-9) {
        session.say("A caption is on screen for a tenth of a second at least.");
        return false;
    }
    const auto [old_s, old_e] = words_span(view, page);
    const double scale = old_e > old_s ? (e - s) / (old_e - old_s) : 0.0;
    CaptionWords words = pinned(view);
    const std::size_t n = page.last - page.first;
    for (std::size_t k = page.first; k < page.last; ++k) {
        TimedWord& w = words.words[k];
        if (scale > 0) {
            w.start = s + (w.start - old_s) * scale;
            w.end = s + (w.end - old_s) * scale;
        } else {
            w.start = s + (e - s) * static_cast<double>(k - page.first) / static_cast<double>(n);
            w.end = s + (e - s) * static_cast<double>(k - page.first + 1) / static_cast<double>(n);
        }
        words.exact[k] = false;
    }
    words.words[page.last - 1].end = e;
    return store_words(session, track, std::move(words), fmt::format("Caption {} time", row + 1), std::nullopt, false,
                       shown, Replaced{page.first, page.last, page.last});
}

bool split_row(SessionCore& session, std::size_t track, std::size_t row, std::optional<std::size_t> word) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (row >= view.rows.size()) {
        return false;
    }
    const CaptionPage& page = view.rows[row];
    const std::size_t n = page.last - page.first;
    const std::size_t at = word.value_or(n / 2);
    if (n < 2 || at < 1 || at >= n) {
        session.say("A caption is split between two of its words — put the playhead on a later word.");
        return false;
    }
    CaptionWords words = pinned(view);
    words.breaks[page.first + at] = true;
    return set_words(session, track, std::move(words), fmt::format("Split caption {}", row + 1));
}

bool split_row_at(SessionCore& session, std::size_t track, std::size_t row, double t) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (row >= view.rows.size()) {
        return false;
    }
    const CaptionPage& page = view.rows[row];
    // Before the word the playhead is on; not before the row's first word.
    for (std::size_t k = page.first; k < page.last; ++k) {
        if (view.words.words[k].end > t) {
            if (k > page.first) {
                return split_row(session, track, row, k - page.first);
            }
            break;
        }
    }
    session.say("A caption is split between two of its words \u2014 put the playhead on a later word.");
    return false;
}

bool merge_row(SessionCore& session, std::size_t track, std::size_t row) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (row + 1 >= view.rows.size()) {
        session.say("This is the last caption.");
        return false;
    }
    CaptionWords words = pinned(view);
    words.breaks[view.rows[row + 1].first] = false;
    return set_words(session, track, std::move(words), fmt::format("Merged captions {} and {}", row + 1, row + 2));
}

bool delete_rows(SessionCore& session, std::size_t track, std::vector<std::size_t> rows) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    const std::set<std::size_t> picked(rows.begin(), rows.end());
    if (picked.empty() || *picked.rbegin() >= view.rows.size()) {
        return false;
    }
    CaptionWords words = pinned(view);
    for (auto r = picked.rbegin(); r != picked.rend(); ++r) {
        splice(words, view.rows[*r].first, view.rows[*r].last, CaptionWords{});
        if (view.rows[*r].first < words.size()) {
            words.breaks[view.rows[*r].first] = true;
        }
    }
    const std::string label = picked.size() == 1 ? fmt::format("Deleted caption {}", *picked.begin() + 1)
                                                 : fmt::format("Deleted {} captions", picked.size());
    return set_words(session, track, std::move(words), label);
}

bool recolour_row(SessionCore& session, std::size_t track, std::size_t row, std::optional<std::string> colour,
                  std::optional<std::string_view> merge_key) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (row >= view.rows.size()) {
        return false;
    }
    CaptionWords words = pinned(view);
    std::optional<CaptionLook>& look = words.looks[view.rows[row].first];
    CaptionLook next = look.value_or(CaptionLook{});
    next.color = std::move(colour);
    look = next.color || next.highlight ? std::optional(next) : std::nullopt;
    return set_words(session, track, std::move(words), fmt::format("Caption {} colour", row + 1), merge_key);
}

bool pages_pinned(const TrackView& view) {
    const auto& w = view.words;
    return std::find(w.breaks.begin(), w.breaks.end(), true) != w.breaks.end() ||
           std::any_of(w.looks.begin(), w.looks.end(),
                       [](const std::optional<CaptionLook>& l) { return l.has_value(); });
}

bool reset_pages(SessionCore& session, std::size_t track) {
    const auto shown = shown_view(session, track);
    const TrackView& view = *shown;
    if (!pages_pinned(view)) {
        return false;
    }
    CaptionWords words = view.words;
    std::fill(words.breaks.begin(), words.breaks.end(), false);
    std::fill(words.looks.begin(), words.looks.end(), std::nullopt);
    return set_words(session, track, std::move(words), "Captions paged by their style");
}

bool reset_edits(SessionCore& session, std::size_t track) {
    auto settings = settings_of(session, track);
    if (!settings.edits) {
        return false;
    }
    settings.edits.reset();
    return change_settings(session, track, settings, "Captions back to the voice\u2019s words");
}

bool set_shown(SessionCore& session, std::size_t track, bool on, std::optional<std::string_view> label) {
    const json::Value* stored = kavro_text::captions::track_settings(session.doc.project, track);
    if (track > 0 && stored == nullptr) {
        return false;
    }
    json::Object o;
    if (kavro_text::captions::settings::read_settings(stored)) {
        o = stored->get_object();
    } else if (!on) {
        return false;
    } else {
        o = json::Object{{"template", tw::DEFAULT_TEMPLATE}, {"on", false}};
    }
    if (o["on"] == json::Value(on)) {
        return false;
    }
    o["on"] = on;
    const std::string_view named = label.value_or(on ? "Captions shown" : "Captions hidden");
    return session.edit({.label = named}, [track, v = json::Value(std::move(o))](Snapshot s) {
        put_track(s, track, v);
        return s;
    });
}

std::vector<std::size_t> find_rows(std::span<const CaptionPage> rows, std::string_view query) {
    std::vector<std::size_t> out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (query.empty() ||
            !kavro_text::edits::positions(rows[r].text, query, kavro_text::edits::MatchCase::No).empty()) {
            out.push_back(r);
        }
    }
    return out;
}

void put_track_settings(edit::Snapshot& snap, std::size_t track, json::Value value) {
    put_track(snap, track, std::move(value));
}

std::size_t replace_in(SessionCore& session, std::size_t track, std::string_view query, std::string_view with,
                       std::span<const std::size_t> rows) {
    auto replaced = replaced_in(session, track, query, with, rows);
    if (!replaced) {
        return 0;
    }
    const std::size_t changed = replaced->second;
    const bool done = session.edit({.label = fmt::format("Replaced {}", changed)},
                                   [track, v = std::move(replaced->first)](Snapshot s) mutable {
                                       put_track(s, track, std::move(v));
                                       return s;
                                   });
    return done ? changed : 0;
}

std::optional<std::pair<json::Value, std::size_t>> replaced_in(const SessionCore& session, std::size_t track,
                                                               std::string_view query, std::string_view with,
                                                               std::span<const std::size_t> rows,
                                                               kavro_text::edits::MatchCase match,
                                                               std::optional<std::size_t> only_at) {
    if (query.empty()) {
        return std::nullopt;
    }
    const TrackView view = track_view(session, track);
    std::vector<std::size_t> targets(rows.begin(), rows.end());
    if (targets.empty()) {
        // Every row: those without an occurrence are passed over below.
        targets.resize(view.rows.size());
        std::iota(targets.begin(), targets.end(), std::size_t{0});
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    CaptionWords words = pinned(view);
    std::size_t changed = 0;
    // From the last row back, so that a row's new word count leaves the earlier rows' positions as they are.
    for (auto r = targets.rbegin(); r != targets.rend(); ++r) {
        if (*r >= view.rows.size()) {
            continue;
        }
        const CaptionPage& page = view.rows[*r];
        const kavro_text::edits::Replaced replaced =
            kavro_text::edits::replace_all(page.text, query, with, match, only_at);
        if (replaced.count == 0) {
            continue;
        }
        const std::string& next = replaced.text;
        // A replacement never empties a caption: deleting one is a row edit of its own.
        if (kavro_core::text::trim(next) == kavro_core::text::trim(page.text) || kavro_core::text::trim(next).empty()) {
            continue;
        }
        const auto [s, e] = words_span(view, page);
        CaptionWords fresh = tw::srt_words(std::vector<Cue>{Cue{s, std::max(e, s + SHORTEST_CAPTION), next}},
                                           std::numeric_limits<double>::infinity());
        if (fresh.size() == page.last - page.first) {
            // As many words as before: each keeps its own times.
            for (std::size_t k = 0; k < fresh.size(); ++k) {
                fresh.words[k].start = view.words.words[page.first + k].start;
                fresh.words[k].end = view.words.words[page.first + k].end;
                fresh.exact[k] = view.words.exact[page.first + k];
            }
        }
        if (fresh.size() > 0) {
            fresh.breaks[0] = true;
            fresh.looks[0] = view.words.looks[page.first];
        }
        splice(words, page.first, page.last, fresh);
        ++changed;
    }
    if (changed == 0) {
        return std::nullopt;
    }
    const auto& project = session.doc.project;
    auto value = tw::with_words(kavro_text::captions::track_settings(project, track), tw::base_words(project, track),
                                words, false);
    if (!value) {
        return std::nullopt;
    }
    return std::pair{std::move(*value), changed};
}

}  // namespace kavro_editor::editor::captions
