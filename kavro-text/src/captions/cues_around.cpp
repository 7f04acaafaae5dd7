// The cues of a caption track around the stretch a move changed, read from the edited words there and paged as the
// whole track pages them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "kavro_core/caption_runs.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/text.h"
#include "kavro_text/captions.h"
#include "kavro_text/captions/cues.h"

namespace kavro_text::captions {
namespace {

namespace json = kavro_core::json;
namespace runs = kavro_core::caption_runs;
using kavro_core::caption_words::StoredWord;
using kavro_core::frame_grid::TIME_TOLERANCE;

// The entries of a list held in runs, read by their index.
class Entries {
  public:
    explicit Entries(const runs::Words& list) : list_(list) {
        at_.reserve(list.size());
        double latest = -std::numeric_limits<double>::infinity();
        for (const runs::RunPtr& run : list.runs()) {
            run_of_.insert(run_of_.end(), run->entries.size(), latest_.size());
            latest = std::max(latest, run->edit_latest);
            latest_.push_back(latest);
            for (const json::Value& v : run->entries) {
                at_.push_back(&v);
            }
        }
    }

    [[nodiscard]] std::size_t size() const { return at_.size(); }
    [[nodiscard]] std::optional<StoredWord> word(std::size_t k) const {
        return kavro_core::caption_words::stored_word_of(*at_[k]);
    }
    /// Whether a caption starts at entry `k` for the pager: a word with a page start whose text is not blank (the
    /// pager passes over a blank one, and its page start with it).
    [[nodiscard]] bool opens(std::size_t k) const {
        const auto w = word(k);
        return w && w->page && !kavro_core::text::trim_white_or_bom(w->text).empty();
    }
    /// The latest start of the words before entry `k`, as the edited words' reader runs them (minus infinity when
    /// there is none): read back from `k` only as far as an earlier run could still hold a later start or end. None
    /// when a start read is not finite (the reader's running order is no plain latest start then).
    [[nodiscard]] std::optional<double> latest_start_before(std::size_t k) const {
        double latest = -std::numeric_limits<double>::infinity();
        for (std::size_t i = k; i > 0; --i) {
            const std::size_t run = run_of_[i - 1];
            if ((i == k || run != run_of_[i]) && latest >= latest_[run]) {
                return latest;
            }
            if (const auto w = word(i - 1)) {
                if (!std::isfinite(w->start)) {
                    return std::nullopt;
                }
                latest = std::max(latest, w->start);
            }
        }
        return latest;
    }
    [[nodiscard]] bool edits_usable() const {
        return list_.size() == 0 || std::any_of(list_.runs().begin(), list_.runs().end(),
                                                [](const runs::RunPtr& r) { return r->edit_usable > 0; });
    }

  private:
    const runs::Words& list_;
    std::vector<const json::Value*> at_;
    std::vector<std::size_t> run_of_;  ///< the run of each entry
    std::vector<double> latest_;       ///< the latest start or end of the runs up to each
};

// Whether the settings' edited words are what the track shows, paged by their caption starts: captions on, and edits
// held in runs, made on the heard words as they are.
bool shown_from_edits(const runs::Captions& settings) {
    const json::Value& shell = settings.shell();
    if (!kavro_core::caption_words::captions_on(&shell) || settings.edits() == nullptr) {
        return false;
    }
    const auto edits = kavro_core::caption_words::edits_of(shell.get_object());
    return edits && edits->signature == heard_signature_of(settings) &&
           settings.edits()->size() <= track_words::MAX_TRACK_WORDS;
}

// The cues of the edited words `[from, to)`, read in running order from `latest` (the latest start before them);
// the last ends by `end`. None when no caption starts among them.
std::optional<std::vector<files::Cue>> cues_of(const Entries& list, std::size_t from, std::size_t to, double latest,
                                               std::optional<double> end, const TrackPaging& rules) {
    std::vector<TimedWord> words;
    std::vector<bool> exact;
    std::vector<bool> breaks;
    bool opens = false;
    std::optional<double> last_start;
    if (std::isfinite(latest)) {
        last_start = latest;
    }
    for (std::size_t k = from; k < to; ++k) {
        const auto w = list.word(k);
        if (!w) {
            continue;
        }
        if (!std::isfinite(w->start) || !std::isfinite(w->end)) {
            return std::nullopt;
        }
        const auto [start, stop] = edited_times(w->start, w->end, last_start);
        last_start = start;
        words.push_back(TimedWord{std::string(w->text), start, stop, false});
        exact.push_back(!w->left_out);
        breaks.push_back(w->page);
        opens = opens || list.opens(k);
    }
    // Paged by their caption starts, as the whole track is: a stretch with words holds one (it starts at one, or
    // at the track's start before any).
    if (!words.empty() && !opens) {
        return std::nullopt;
    }
    std::vector<files::Cue> cues;
    for (const CaptionPage& p : caption_pages(words, exact, breaks, end, rules)) {
        cues.push_back(files::Cue{p.start, p.end, p.text});
    }
    return cues;
}

// The entries read: from the caption before the one the first change lies in (that caption ends where the next one
// starts) to the first caption that starts among the entries that only moved (it and all after it are as they were,
// moved by the shift), and where that caption stands in the list after.
struct Stretch {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t to_now = 0;
};

Stretch stretch_of(const Entries& was, const track_words::MovedEdits& moved) {
    Stretch out;
    out.from = std::min(moved.same, was.size());
    for (int starts = out.from < was.size() && was.opens(out.from) ? 1 : 0; out.from > 0 && starts < 2;) {
        --out.from;
        starts += was.opens(out.from) ? 1 : 0;
    }
    out.to = moved.tail_before;
    while (out.to < was.size() && !was.opens(out.to)) {
        ++out.to;
    }
    out.to_now = out.to - moved.tail_before + moved.tail_after;
    return out;
}

// Where the stretch's last caption ends: at the start of the caption after it (entry `at`), or at the project's end.
// None when a word before that caption starts later than it (the reader would move its start, and those after it).
std::optional<std::optional<double>> stretch_end(const Entries& list, std::size_t at, double duration) {
    if (at == list.size()) {
        return duration > 0 ? std::optional(duration) : std::nullopt;
    }
    const double start = list.word(at)->start;
    const auto latest_before = list.latest_start_before(at);
    if (!latest_before || *latest_before > start || !std::isfinite(start)) {
        return std::nullopt;
    }
    return std::optional(start);
}

// Whether the project's end moved with the captions past the stretch (or neither side has one), so that the last
// caption of the track is as it was, moved by the shift.
bool end_follows(const TrackSide& before, const TrackSide& after, double shift) {
    if (!(before.duration > 0) && !(after.duration > 0)) {
        return true;
    }
    return before.duration > 0 && after.duration > 0 &&
           std::abs((after.duration - before.duration) - shift) <= TIME_TOLERANCE;
}

}  // namespace

std::optional<CuesAround> cues_around(const TrackSide& before, const TrackSide& after,
                                      const track_words::MovedEdits& moved) {
    if (!shown_from_edits(before.settings) || !shown_from_edits(after.settings)) {
        return std::nullopt;
    }
    const auto library = installed_templates();
    const templates::CaptionLibrary plain;
    const TrackPaging rules = track_paging(&before.settings.shell(), library ? *library : plain);
    if (!(track_paging(&after.settings.shell(), library ? *library : plain) == rules)) {
        return std::nullopt;
    }
    const Entries was(*before.settings.edits());
    const Entries now(*after.settings.edits());
    if (!was.edits_usable() || !now.edits_usable() || moved.same > moved.tail_before ||
        moved.tail_before > was.size() || moved.tail_after > now.size() ||
        was.size() - moved.tail_before != now.size() - moved.tail_after) {
        return std::nullopt;
    }
    const Stretch stretch = stretch_of(was, moved);
    if (stretch.to < was.size() && !end_follows(before, after, moved.shift)) {
        return std::nullopt;
    }
    const auto latest = was.latest_start_before(stretch.from);
    const auto end_was = stretch_end(was, stretch.to, before.duration);
    const auto end_now = stretch_end(now, stretch.to_now, after.duration);
    if (!latest || !end_was || !end_now) {
        return std::nullopt;
    }
    auto cues_was = cues_of(was, stretch.from, stretch.to, *latest, *end_was, rules);
    auto cues_now = cues_of(now, stretch.from, stretch.to_now, *latest, *end_now, rules);
    if (!cues_was || !cues_now) {
        return std::nullopt;
    }
    return CuesAround{std::move(*cues_was), std::move(*cues_now)};
}

}  // namespace kavro_text::captions
