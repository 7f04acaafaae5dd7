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

// The stored form of word `i` of the edits' list, read as the edits reader reads it back.
kavro_core::caption_words::StoredWord edit_entry(const CaptionWords& words, std::size_t i) {
    const TimedWord& w = words.words[i];
    kavro_core::caption_words::StoredWord entry;
    entry.text = w.text;
    entry.start = w.start;
    entry.end = w.end;
    entry.left_out = i < words.exact.size() && !words.exact[i];
    entry.page = i < words.breaks.size() && words.breaks[i];
    if (i < words.looks.size() && words.looks[i]) {
        entry.color = words.looks[i]->color;
        entry.highlight = words.looks[i]->highlight;
    }
    return entry;
}

json::Object edit_word(const CaptionWords& words, std::size_t i) {
    return kavro_core::caption_words::entry_of(edit_entry(words, i));
}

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

}  // namespace

void CaptionWords::push(TimedWord word, bool is_exact, bool starts, std::optional<CaptionLook> look) {
    words.push_back(std::move(word));
    exact.push_back(is_exact);
    breaks.push_back(starts);
    looks.push_back(std::move(look));
}

CaptionWords srt_words(std::span<const files::Cue> cues, double limit) {
    // Room for a word after every space or line break: a file's words are tens of thousands, and growing the lists
    // moved every word and look made so far again and again.
    std::size_t room = 0;
    for (const files::Cue& cue : cues) {
        room += 1 + static_cast<std::size_t>(std::count_if(cue.text.begin(), cue.text.end(), [](char c) {
                    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
                }));
    }
    CaptionWords out;
    out.words.reserve(room);
    out.exact.reserve(room);
    out.breaks.reserve(room);
    out.looks.reserve(room);
    double running = 0;
    for (const files::Cue& cue : cues) {
        const double s = std::max(cue.start, running);
        const double e = std::min(cue.end, limit);
        if (!(s < e)) {
            continue;
        }
        const std::vector<std::string> parts = words_of(cue.text);
        if (parts.empty()) {
            continue;
        }
        running = e;
        double total = 0;
        for (const auto& p : parts) {
            total += static_cast<double>(std::max<std::size_t>(scalars(p), 1));
        }
        double at = s;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const double weight = static_cast<double>(std::max<std::size_t>(scalars(parts[k]), 1));
            const double end = k + 1 == parts.size() ? e : at + (e - s) * weight / total;
            out.push(TimedWord{parts[k], at, end, false}, false, k == 0);
            at = end;
        }
    }
    return out;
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
    if (!(*v > 0)) {
        return 0;
    }
    return *v >= static_cast<double>(count) ? count : static_cast<std::size_t>(*v);
}

}  // namespace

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
    if (voice.service == "upload" || runs.size() != estimated.size()) {
        return std::vector<bool>(count, false);
    }
    std::vector<bool> exact(count, true);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (!estimated[r]) {
            continue;
        }
        const std::size_t from = word_index(phrases[runs[r].first].word_start, 0, count);
        const std::size_t to = word_index(phrases[runs[r].second].word_end, count, count);
        for (std::size_t k = from; k < to; ++k) {
            exact[k] = false;
        }
    }
    return exact;
}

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

namespace {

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

namespace {

// The edits reader keeps a list whole only when it is short enough and every word has finite times.
bool storable(const CaptionWords& words) {
    return words.size() <= MAX_TRACK_WORDS &&
           std::all_of(words.words.begin(), words.words.end(),
                       [](const TimedWord& w) { return std::isfinite(w.start) && std::isfinite(w.end); });
}

// The settings new word lists are written into: the stored ones (or, when they do not read, the default) with the
// edits' words and, when `heard_too`, the heard words' left empty in their places, neither read nor copied.
json::Object settings_for_words(const json::Value* settings, bool heard_too, bool turn_on) {
    json::Object o;
    if (settings::readable_settings(settings)) {
        o = kavro_core::caption_words::with_lists_emptied(settings->get_object(), heard_too);
    } else {
        o["template"] = DEFAULT_TEMPLATE;
        o["on"] = false;
    }
    if (turn_on) {
        o["on"] = true;
    }
    return o;
}

// The entry of a word of the heard words' list.
kavro_core::caption_words::StoredWord heard_entry(const TimedWord& w) {
    kavro_core::caption_words::StoredWord entry;
    entry.text = w.text;
    entry.start = w.start;
    entry.end = w.end;
    return entry;
}

// Adds the entry of a word with finite times to runs being made, with what its run keeps of it.
void add_entry(kavro_core::caption_runs::RunsMaker& runs, const kavro_core::caption_words::StoredWord& w) {
    runs.add(kavro_core::caption_words::entry_of(w, runs.storage()), kavro_core::caption_runs::facts_of(w));
}

// The heard words' list of `words`, whose times are finite.
json::Array heard_list(const CaptionWords& words) {
    json::Array list;
    list.reserve(words.size());
    for (const TimedWord& w : words.words) {
        list.push_back(kavro_core::caption_words::entry_of(heard_entry(w)));
    }
    return list;
}

// Whether a stored entry is exactly the one `edit_word(words, i)` makes: the same members in the same order with
// the same values (a number stored as 2.0 is not the 2 written), so that keeping it keeps the bytes written.
bool same_entry(const json::Value& v, const CaptionWords& words, std::size_t i) {
    const json::Object* o = v.if_object();
    if (o == nullptr) {
        return false;
    }
    const TimedWord& w = words.words[i];
    const bool left_out = i < words.exact.size() && !words.exact[i];
    const bool page = i < words.breaks.size() && words.breaks[i];
    const CaptionLook* look = i < words.looks.size() && words.looks[i] ? &*words.looks[i] : nullptr;
    const bool color = look != nullptr && look->color;
    const bool highlight = look != nullptr && look->highlight;
    if (o->size() != 3 + std::size_t{left_out} + std::size_t{page} + std::size_t{color} + std::size_t{highlight}) {
        return false;
    }
    auto at = o->begin();
    const auto text = [&at](std::string_view key, std::string_view want) {
        const auto* s = at->value().if_string();
        return at->key() == key && s != nullptr && std::string_view(*s) == want && (++at, true);
    };
    const auto number = [&at](std::string_view key, double want) {
        return at->key() == key && kavro_core::json::equal(at->value(), json::num(want)) && (++at, true);
    };
    const auto flag = [&at](std::string_view key) {
        return at->key() == key && kavro_core::json::equal(at->value(), json::Value(1)) && (++at, true);
    };
    return text("t", w.text) && number("s", w.start) && number("e", w.end) && (!left_out || flag("x")) &&
           (!page || flag("p")) && (!color || text("c", *look->color)) && (!highlight || text("h", *look->highlight));
}

bool same_entries(const json::Array& entries, const CaptionWords& words, std::size_t from) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (!same_entry(entries[k], words, from + k)) {
            return false;
        }
    }
    return true;
}

// The edits' list of `words` in runs: the runs of `kept` at the front and at the back whose entries are those the
// words make are kept, and only the words between them are made anew. The words' times are finite (`storable`).
kavro_core::caption_runs::WordsPtr edit_runs(const kavro_core::caption_runs::Words* kept, const CaptionWords& words) {
    namespace runs = kavro_core::caption_runs;
    const std::size_t n = words.size();
    std::vector<runs::RunPtr> out;
    std::vector<runs::RunPtr> back;
    std::size_t head = 0;
    std::size_t tail = n;
    if (kept != nullptr) {
        const auto& old = kept->runs();
        std::size_t r = 0;
        for (; r < old.size(); ++r) {
            const json::Array& e = old[r]->entries;
            if (head + e.size() > n || !same_entries(e, words, head)) {
                break;
            }
            out.push_back(old[r]);
            head += e.size();
        }
        for (std::size_t k = old.size(); k > r; --k) {
            const json::Array& e = old[k - 1]->entries;
            if (tail < head + e.size() || !same_entries(e, words, tail - e.size())) {
                break;
            }
            tail -= e.size();
            back.push_back(old[k - 1]);
        }
    }
    runs::RunsMaker made(tail - head);
    for (std::size_t i = head; i < tail; ++i) {
        add_entry(made, edit_entry(words, i));
    }
    for (runs::RunPtr& run : made.take()) {
        out.push_back(std::move(run));
    }
    out.insert(out.end(), back.rbegin(), back.rend());
    return std::make_shared<const runs::Words>(std::move(out));
}

// `with_words` on base words whose signature is `base_signature`; `heard_too` when there are none.
std::optional<json::Value> with_words_signed(const json::Value* settings, bool heard_too,
                                             const std::string& base_signature, const CaptionWords& words,
                                             bool turn_on) {
    if (!storable(words)) {
        return std::nullopt;
    }
    // When the words are also the heard words (no base), the heard list is written too and signs the edits.
    json::Object o = settings_for_words(settings, heard_too, turn_on);
    std::string signature;
    if (heard_too) {
        kavro_core::caption_words::set_heard_list(o, heard_list(words));
        // Signed as the heard-words reader will give them back, made without reading the list written.
        signature = words_signature(heard_words(words));
    } else {
        signature = base_signature;
    }
    json::Array list;
    list.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        list.push_back(edit_word(words, i));
    }
    kavro_core::caption_words::set_edits(o, signature, std::move(list));
    return json::Value(std::move(o));
}

// `with_words_held` on base words whose signature is `base_signature`; `heard_too` when there are none, with
// `heard` the heard words the words give (`heard_words(words)`) when made already.
std::optional<kavro_core::caption_runs::Captions> held_signed(const kavro_core::caption_runs::Captions* settings,
                                                              bool heard_too, const std::string& base_signature,
                                                              const CaptionWords& words, bool turn_on,
                                                              const std::vector<TimedWord>* heard_made = nullptr) {
    namespace runs = kavro_core::caption_runs;
    if (!storable(words)) {
        return std::nullopt;
    }
    const json::Value* shell = settings != nullptr ? &settings->shell() : nullptr;
    const bool readable = settings::readable_settings(shell);
    json::Object o = settings_for_words(shell, heard_too, turn_on);
    runs::WordsPtr heard;
    std::string signature;
    if (heard_too) {
        runs::RunsMaker list(words.size());
        for (const TimedWord& w : words.words) {
            add_entry(list, heard_entry(w));
        }
        heard = std::make_shared<const runs::Words>(list.take());
        std::string signed_on =
            heard_made != nullptr ? words_signature(*heard_made) : words_signature(heard_words(words));
        kavro_core::caption_words::set_heard_list(o, json::Array());
        // The heard words' reader gives back the words signed above: every edit of the track asks their signature,
        // and reading 50,000 entries back for it took a good part of an import.
        keep_heard_signature(*heard, signed_on);
        signature = std::move(signed_on);
    } else {
        // The stored heard words stand in the settings copied above, where their runs keep their place.
        if (readable) {
            heard = settings->heard_runs();
        }
        signature = base_signature;
    }
    runs::WordsPtr edits = edit_runs(readable ? settings->edits() : nullptr, words);
    kavro_core::caption_words::set_edits(o, signature, json::Array());
    return runs::Captions(json::Value(std::move(o)), std::move(heard), std::move(edits));
}

}  // namespace

std::optional<json::Value> with_words(const json::Value* settings, std::span<const TimedWord> base,
                                      const CaptionWords& words, bool turn_on) {
    return with_words_signed(settings, base.empty(), words_signature(base), words, turn_on);
}

std::optional<json::Value> with_words(const json::Value* settings, const BaseWords& base, const CaptionWords& words,
                                      bool turn_on) {
    return with_words_signed(settings, base.words().empty(), base.signature(), words, turn_on);
}

std::optional<kavro_core::caption_runs::Captions> with_words_held(const kavro_core::caption_runs::Captions* settings,
                                                                  std::span<const TimedWord> base,
                                                                  const CaptionWords& words, bool turn_on) {
    return held_signed(settings, base.empty(), words_signature(base), words, turn_on);
}

std::optional<kavro_core::caption_runs::Captions> with_words_held(const kavro_core::caption_runs::Captions* settings,
                                                                  const BaseWords& base, const CaptionWords& words,
                                                                  bool turn_on) {
    return held_signed(settings, base.words().empty(), base.signature(), words, turn_on);
}

std::optional<kavro_core::caption_runs::Captions> with_words_held_as_heard(
    const kavro_core::caption_runs::Captions* settings, const CaptionWords& words, const std::vector<TimedWord>& heard,
    bool turn_on) {
    return held_signed(settings, true, std::string(), words, turn_on, &heard);
}

json::Value with_template(const json::Value* settings, std::string_view id) {
    json::Object o;
    o["template"] = id;
    o["on"] = true;
    if (settings != nullptr && settings->is_object()) {
        for (auto& kept : kavro_core::caption_settings::kept_on_template_change(settings->get_object())) {
            o[kept.key()] = std::move(kept.value());
        }
    }
    return o;
}

namespace {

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

// The stored words with the spans cut out: words whose middle lies in a span go, unusable entries too; a caption
// start that goes passes to the next word kept.
json::Array shifted_words(const json::Array& list, std::span<const Span> spans) {
    json::Array out;
    out.reserve(list.size());
    // A caption whose first words are cut starts at its first word left, with its look.
    const json::Object* cut_start = nullptr;
    for (const json::Value& v : list) {
        const auto w = kavro_core::caption_words::stored_word_of(v);
        if (!w) {
            continue;
        }
        const double middle = (w->start + w->end) / 2;
        if (std::any_of(spans.begin(), spans.end(),
                        [&](const Span& s) { return middle >= s.start && middle < s.end; })) {
            if (w->page) {
                cut_start = &v.get_object();
            }
            continue;
        }
        json::Object o = v.get_object();
        if (cut_start != nullptr && !w->page) {
            kavro_core::caption_words::start_page(o, *cut_start);
        }
        cut_start = nullptr;
        kavro_core::caption_words::set_entry_times(o, shifted(w->start, spans), shifted(w->end, spans));
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace

json::Value cut_caption_spans(const json::Value& settings, std::span<const Span> spans) {
    if (!settings.is_object()) {
        return settings;
    }
    const json::Object& stored = settings.get_object();
    const json::Value* heard = kavro_core::caption_words::heard_list(stored);
    if (heard == nullptr || !heard->is_array()) {
        return settings;
    }
    const std::string old_signature = words_signature(heard_words_of(stored));
    json::Object o = stored;
    kavro_core::caption_words::set_heard_list(o, shifted_words(heard->get_array(), spans));
    if (const auto edits = kavro_core::caption_words::edits_of(stored);
        edits && edits->signature == old_signature && edits->words != nullptr && edits->words->is_array()) {
        kavro_core::caption_words::set_edits(o, words_signature(heard_words_of(o)),
                                             shifted_words(edits->words->get_array(), spans));
    }
    return o;
}

json::Value cut_language_spans(const json::Value& languages, std::span<const Span> spans) {
    if (!languages.is_array()) {
        return languages;
    }
    json::Array out = languages.get_array();
    for (json::Value& v : out) {
        const auto entry = kavro_core::caption_tracks::language_entry_of(v);
        if (entry && entry->captions != nullptr) {
            json::Value cut = cut_caption_spans(*entry->captions, spans);
            v.get_object()["captions"] = std::move(cut);
        }
    }
    return out;
}

}  // namespace kavro_text::captions::track_words
