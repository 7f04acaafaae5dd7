// Writing a caption track's words into its stored settings: the heard list and the edits, signed with the heard
// words, in the tree or held as runs.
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

}  // namespace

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

}  // namespace kavro_text::captions::track_words
