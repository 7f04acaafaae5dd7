// A caption track's words with their flags, and the stored edits they are written to and read from.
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

std::size_t scalars(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    const std::string joined = files::detail::collapsed(text);
    std::size_t at = 0;
    while (at < joined.size()) {
        const std::size_t space = std::min(joined.find(' ', at), joined.size());
        out.emplace_back(joined.substr(at, space - at));
        at = space + 1;
    }
    return out;
}

}  // namespace

void CaptionWords::push(TimedWord word, bool is_exact, bool starts, std::optional<CaptionLook> look) {
    words.push_back(std::move(word));
    exact.push_back(is_exact);
    breaks.push_back(starts);
    looks.push_back(std::move(look));
}

namespace {

// Cues that follow one another without a gap, within this, may be one caption shown as it is written.
constexpr double TOUCHING = 0.001;

// What the cue before showed: its words and, for captions that roll up, its lines' words.
struct Shown {
    std::vector<std::string> words;
    std::vector<std::string> lines;  // each line's words joined by single spaces
    std::string joined;              // all the words joined by single spaces
    double end = 0;
};

Shown shown_of(std::string_view text, std::vector<std::string> words, double end) {
    Shown out;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t lf = std::min(text.find('\n', at), text.size());
        if (std::string line = files::detail::collapsed(text.substr(at, lf - at)); !line.empty())
            out.lines.push_back(std::move(line));
        at = lf + 1;
    }
    out.joined = files::detail::collapsed(text);
    out.words = std::move(words);
    out.end = end;
    return out;
}

// How a cue's words stand to the ones the cue before showed.
struct Repeat {
    std::vector<std::string> fresh;  // the cue's words that were not shown yet, in the order it shows them
    // A word shown in part has grown ("HI" to "HI."): what was shown of it, and its whole text.
    std::optional<std::pair<std::string, std::string>> grown;
    bool scrolled = false;  // the top rows went away: the words after the repeated ones begin a new caption
    bool rows = false;      // text written into rows above the last: the words shown now are in another order
};

// The words of `text` after its first `from` bytes; when `from` falls inside a word, that word's whole text is
// `grown` and the rest are the fresh words.
void words_after(std::string_view text, std::size_t from, Repeat& out) {
    std::vector<std::string> words = words_of(text.substr(from));
    if (words.empty()) return;
    if (from > 0 && from < text.size() && text[from - 1] != ' ' && text[from] != ' ') {
        const std::size_t word_start = text.rfind(' ', from - 1);
        const std::size_t first = word_start == std::string_view::npos ? 0 : word_start + 1;
        const std::string shown(text.substr(first, from - first));
        // Two rows grown in part at once: the one grown first is made whole.
        if (out.grown) out.fresh.push_back(std::move(out.grown->second));
        out.grown.emplace(shown, shown + words.front());
        words.erase(words.begin());
    }
    for (std::string& w : words) out.fresh.push_back(std::move(w));
}

// The repeat of a cue that builds on the one before and touches it: painted on or rolled up, each cue holds all
// that is shown, so it begins with the text before it; or, once rows scroll away, with its last lines; or, where
// text is painted into other rows, keeps every row shown before (a row perhaps grown) among new ones.
std::optional<Repeat> repeat_of(const Shown& before, const Shown& now, double start) {
    if (before.words.empty() || start > before.end + TOUCHING) return std::nullopt;
    Repeat out;
    if (now.joined.size() > before.joined.size() && now.joined.starts_with(before.joined)) {
        words_after(now.joined, before.joined.size(), out);
        return out;
    }
    for (std::size_t k = std::min(before.lines.size() - 1, now.lines.size()); k > 0; --k) {
        if (!std::equal(now.lines.begin(), now.lines.begin() + static_cast<std::ptrdiff_t>(k),
                        before.lines.end() - static_cast<std::ptrdiff_t>(k)))
            continue;
        for (std::size_t i = k; i < now.lines.size(); ++i) words_after(now.lines[i], 0, out);
        out.scrolled = true;
        return out;
    }
    // Every row shown before, in its order, is a row now, whole or grown; the other rows are new.
    std::size_t next = 0;
    for (std::size_t i = 0; i < now.lines.size(); ++i) {
        const std::string& row = now.lines[i];
        if (next < before.lines.size() && row.starts_with(before.lines[next])) {
            if (row.size() > before.lines[next].size()) words_after(row, before.lines[next].size(), out);
            ++next;
        } else {
            words_after(row, 0, out);
        }
    }
    if (next < before.lines.size()) return std::nullopt;
    out.rows = true;
    return out;
}

// The words of a cue that mends the one before (a backspace, an accented letter over its stand-in): those after the
// words both show alike replace the ones the cue before showed there, which are the last words made. Nothing when
// they are not (the words were made otherwise), so the cue is its own caption.
struct Mend {
    std::size_t kept = 0;  // words of the cue before that stay
    std::vector<std::string> fresh;
};

std::optional<Mend> mend_of(const Shown& before, const Shown& now, double start, const CaptionWords& out) {
    if (before.words.empty() || start > before.end + TOUCHING) return std::nullopt;
    Mend m;
    const std::size_t common = std::min(before.words.size(), now.words.size());
    while (m.kept < common && before.words[m.kept] == now.words[m.kept]) ++m.kept;
    const std::size_t taken = before.words.size() - m.kept;
    if (taken > out.size()) return std::nullopt;
    for (std::size_t k = 0; k < taken; ++k)
        if (out.words[out.size() - taken + k].text != before.words[m.kept + k]) return std::nullopt;
    m.fresh.assign(now.words.begin() + static_cast<std::ptrdiff_t>(m.kept), now.words.end());
    return m;
}

// Where the caption being made began: the index of its first word.
std::size_t caption_start(const CaptionWords& out) {
    for (std::size_t k = out.size(); k > 0; --k)
        if (out.breaks[k - 1]) return k - 1;
    return 0;
}

// Whether the caption being made holds just the words `shown`, in their order.
bool holds_just(const CaptionWords& out, std::size_t from, std::span<const std::string> shown) {
    if (out.size() - from != shown.size()) return false;
    for (std::size_t k = 0; k < shown.size(); ++k)
        if (out.words[from + k].text != shown[k]) return false;
    return true;
}

// Words given a share of [s, e] each by their number of characters, the first starting a caption when `opens`.
void spread(CaptionWords& out, std::span<const std::string> parts, double s, double e, bool opens) {
    double total = 0;
    for (const auto& p : parts) {
        total += static_cast<double>(std::max<std::size_t>(scalars(p), 1));
    }
    double at = s;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const double weight = static_cast<double>(std::max<std::size_t>(scalars(parts[k]), 1));
        const double end = k + 1 == parts.size() ? e : at + (e - s) * weight / total;
        out.push(TimedWord{parts[k], at, end, false}, false, opens && k == 0);
        at = end;
    }
}

// Text written into a row above the last: the caption from word `from` on shows its words in the rows' order, so it
// is made again in that order, from its start to `end`, each word once.
void remake_caption(CaptionWords& out, std::size_t from, std::span<const std::string> words, double end) {
    const double began = out.words[from].start;
    out.words.resize(from);
    out.exact.resize(from);
    out.breaks.resize(from);
    out.looks.resize(from);
    spread(out, words, began, end, true);
}

// The last `taken` words made are taken back for `fresh`, which is shown from where the first of them began; a
// caption that began among them begins at the first fresh word.
void replace_last(CaptionWords& out, std::size_t taken, std::span<const std::string> fresh, double s, double e) {
    const std::size_t from = out.size() - taken;
    const double began = taken > 0 ? out.words[from].start : s;
    const bool opens =
        std::find(out.breaks.begin() + static_cast<std::ptrdiff_t>(from), out.breaks.end(), true) != out.breaks.end();
    out.words.resize(from);
    out.exact.resize(from);
    out.breaks.resize(from);
    out.looks.resize(from);
    if (fresh.empty()) {
        if (out.size() > 0) out.words.back().end = e;
        return;
    }
    spread(out, fresh, began, e, opens);
}

// A word shown in part grows in place when it is the word made last; otherwise it is made whole, first of `fresh`.
void grow_last(CaptionWords& out, const std::optional<std::pair<std::string, std::string>>& grown,
               std::vector<std::string>& fresh) {
    if (!grown) return;
    if (out.size() > 0 && out.words.back().text == grown->first)
        out.words.back().text = grown->second;
    else
        fresh.insert(fresh.begin(), grown->second);
}

}  // namespace

SpreadCues spread_cues(std::span<const files::Cue> cues, double limit, Repeats repeats) {
    // Room for a word after every space or line break: a file's words are tens of thousands, and growing the lists
    // moved every word and look made so far again and again.
    std::size_t room = 0;
    for (const files::Cue& cue : cues) {
        room += 1 + static_cast<std::size_t>(std::count_if(cue.text.begin(), cue.text.end(), [](char c) {
                    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
                }));
    }
    SpreadCues result;
    CaptionWords& out = result.words;
    out.words.reserve(room);
    out.exact.reserve(room);
    out.breaks.reserve(room);
    out.looks.reserve(room);
    double running = 0;
    Shown before;
    // Rows scrolled away with no new word yet: the next new word begins a caption.
    bool opens_next = false;
    for (const files::Cue& cue : cues) {
        const double s = std::max(cue.start, running);
        const double e = std::min(cue.end, limit);
        if (!(s < e)) {
            if (cue.start < cue.end && cue.end <= running && !words_of(cue.text).empty()) ++result.inside;
            continue;
        }
        std::vector<std::string> parts = words_of(cue.text);
        if (parts.empty()) {
            continue;
        }
        if (cue.start < running) ++result.moved;
        running = e;
        Shown now = shown_of(cue.text, std::move(parts), e);
        // Only a cue the file marks as built on the one before gives up its repeated words.
        auto repeat = repeats == Repeats::OnceEach && cue.builds ? repeat_of(before, now, cue.start) : std::nullopt;
        // One that mends the one before (and adds to it in no other way) replaces the words it changed, which were
        // the last made.
        if (!repeat && repeats == Repeats::OnceEach && cue.builds && cue.mends) {
            if (auto mend = mend_of(before, now, cue.start, out)) {
                ++result.folded;
                ++result.mended;
                replace_last(out, before.words.size() - mend->kept, mend->fresh, s, e);
                before = std::move(now);
                continue;
            }
        }
        if (!repeat) {
            opens_next = false;
            spread(out, now.words, s, e, true);
        } else {
            ++result.folded;
            if (const std::size_t from = caption_start(out); repeat->rows && holds_just(out, from, before.words)) {
                remake_caption(out, from, now.words, e);
                opens_next = false;
                before = std::move(now);
                continue;
            }
            std::vector<std::string> fresh = std::move(repeat->fresh);
            grow_last(out, repeat->grown, fresh);
            opens_next = opens_next || repeat->scrolled;
            if (fresh.empty()) {
                // Nothing new yet: what is shown stays on screen for the cue's time.
                if (out.size() > 0) out.words.back().end = e;
            } else {
                spread(out, fresh, s, e, opens_next);
                opens_next = false;
            }
        }
        before = std::move(now);
    }
    return result;
}

CaptionWords srt_words(std::span<const files::Cue> cues, double limit) {
    return spread_cues(cues, limit, Repeats::Kept).words;
}

CaptionWords with_cues(const CaptionWords& base, std::span<const files::Cue> cues) {
    if (cues.empty()) {
        return base;
    }
    const double first = cues.front().start;
    const double last = cues.back().end;
    const CaptionWords fresh = srt_words(cues, std::numeric_limits<double>::infinity());
    CaptionWords out;
    auto flag = [](const std::vector<bool>& list, std::size_t i, bool otherwise) {
        return i < list.size() ? bool(list[i]) : otherwise;
    };
    std::size_t i = 0;
    for (; i < base.size() && base.words[i].end <= first + 1e-6; ++i) {
        out.push(base.words[i], flag(base.exact, i, true), flag(base.breaks, i, false),
                 i < base.looks.size() ? base.looks[i] : std::nullopt);
    }
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        out.push(fresh.words[k], false, fresh.breaks[k]);
    }
    bool first_kept = true;
    for (std::size_t k = i; k < base.size(); ++k) {
        if (base.words[k].start < last - 1e-6) {
            continue;
        }
        std::optional<CaptionLook> look = k < base.looks.size() ? base.looks[k] : std::nullopt;
        bool starts = flag(base.breaks, k, false);
        if (first_kept) {
            starts = true;
            // The caption the kept word was in lends it its look.
            for (std::size_t back = k; !look; --back) {
                if (back < base.looks.size() && base.looks[back]) {
                    look = base.looks[back];
                } else if (flag(base.breaks, back, false) || back == 0) {
                    break;
                }
            }
            first_kept = false;
        }
        out.push(base.words[k], flag(base.exact, k, true), starts, std::move(look));
    }
    return out;
}

std::vector<files::Cue> manual_cues(std::string_view typed, double t0) {
    std::vector<files::Cue> out;
    double t = std::max(t0, 0.0);
    for (const std::string& line : files::lines_of(typed)) {
        if (out.size() == 500) {
            break;
        }
        const std::string text(
            kavro_core::text::trim(kavro_core::text::utf16_prefix(files::detail::collapsed(line), 500)));
        if (text.empty()) {
            continue;
        }
        const auto words = static_cast<double>(std::count(text.begin(), text.end(), ' ') + 1);
        const double length = std::clamp(0.35 * words + 0.5, 1.0, 6.0);
        out.push_back(files::Cue{files::detail::to_ms(t) / 1000, files::detail::to_ms(t + length) / 1000, text});
        t += length;
    }
    return out;
}

namespace {

// The look of a stored word with these colours: a caption's colours are kept only in the "#rrggbb" form, and a
// look of neither is none.
std::optional<CaptionLook> shown_look(std::optional<std::string_view> color,
                                      std::optional<std::string_view> highlight) {
    auto text = [](std::optional<std::string_view> s) {
        return s && checks::is_caption_color(*s) ? std::optional<std::string>(*s) : std::nullopt;
    };
    CaptionLook l{text(color), text(highlight)};
    return l.color || l.highlight ? std::optional(std::move(l)) : std::nullopt;
}

// `shown_words` of base words whose signature is `signature`.
CaptionWords shown_signed(const json::Value* settings, std::span<const TimedWord> base, const std::string& signature,
                          const std::vector<bool>& exact) {
    CaptionWords out;
    if (settings != nullptr && settings->is_object()) {
        // One walk over the stored edits gives each word with its flags and look.
        const auto shown = [&out](const kavro_core::caption_words::StoredWord& w, double start, double end) {
            out.push(TimedWord{std::string(w.text), start, end, false}, !w.left_out, w.page,
                     w.has_look ? shown_look(w.color, w.highlight) : std::nullopt);
        };
        if (each_edited_word(settings->get_object(), signature, shown)) {
            return out;
        }
    }
    for (std::size_t k = 0; k < base.size(); ++k) {
        out.push(base[k], k >= exact.size() || exact[k], false);
    }
    return out;
}

}  // namespace

CaptionWords shown_words(const json::Value* settings, std::span<const TimedWord> base, const std::vector<bool>& exact) {
    return shown_signed(settings, base, words_signature(base), exact);
}

CaptionWords shown_words(const json::Value* settings, const BaseWords& base, const std::vector<bool>& exact) {
    return shown_signed(settings, base.words(), base.signature(), exact);
}

std::vector<TimedWord> heard_words(const CaptionWords& words) {
    std::vector<TimedWord> out;
    out.reserve(words.size());
    for (const TimedWord& w : words.words) {
        add_heard_word(out, w.text, w.start, w.end);
    }
    return out;
}

CaptionWords as_read_back(CaptionWords words) {
    std::optional<double> last_start;
    for (std::size_t i = 0; i < words.size(); ++i) {
        TimedWord& w = words.words[i];
        std::tie(w.start, w.end) = edited_times(w.start, w.end, last_start);
        last_start = w.start;
        w.cut = false;
        if (std::optional<CaptionLook>& look = words.looks[i]) {
            look = shown_look(look->color, look->highlight);
        }
    }
    return words;
}

}  // namespace kavro_text::captions::track_words
