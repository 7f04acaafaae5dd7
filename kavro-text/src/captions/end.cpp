#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kavro_core/caption_runs.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/text.h"
#include "kavro_text/captions.h"

namespace kavro_text::captions {
namespace {

namespace json = kavro_core::json;

// Longest stored word lists; a longer list is dropped whole, as the settings reader does.
constexpr std::size_t MAX_WORDS = 50000;
constexpr std::size_t MAX_WORD_UNITS = 200;

// Feeds the UTF-16 code units of UTF-8 text to `unit`. Bytes that do not form a character count as U+FFFD.
template <class Unit>
void utf16_units(std::string_view s, Unit unit) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            n = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            n = 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            n = 4;
        }
        if (n > 1) {
            if (i + n > s.size()) {
                n = 1;
            } else {
                cp = b & (0xFF >> (n + 1));
                for (std::size_t k = 1; k < n; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        n = 1;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        if (cp >= 0x10000) {
            unit(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            unit(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            unit(static_cast<std::uint16_t>(cp));
        }
        i += n;
    }
}

std::string base36(std::uint32_t h) {
    constexpr std::string_view DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        out.insert(out.begin(), DIGITS[h % 36]);
        h /= 36;
    } while (h != 0);
    return out;
}

long long millis(double seconds) { return static_cast<long long>(std::floor(seconds * 1000 + 0.5)); }

bool blank(std::string_view s) { return kavro_core::text::trim(s).empty(); }

// The djb2 hash of a signature, fed one word at a time with the UTF-16 units of "text|start ms|end ms;". The
// separators and digits are ASCII, so the text's units are those of the joined string and no string is made.
class SignatureHash {
  public:
    void add(std::string_view text, double start, double end) {
        utf16_units(text, [this](std::uint16_t u) { h_ = h_ * 33 + u; });
        ascii("|");
        number(millis(start));
        ascii("|");
        number(millis(end));
        ascii(";");
        ++count_;
    }
    [[nodiscard]] std::string signature() const { return std::to_string(count_) + ":" + base36(h_); }

  private:
    void ascii(std::string_view s) {
        for (const char c : s) {
            h_ = h_ * 33 + static_cast<unsigned char>(c);
        }
    }
    void number(long long v) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        ascii(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
    }

    std::uint32_t h_ = 5381;
    std::size_t count_ = 0;
};

// A heard word as the reader takes it: its text a view of the stored text, or of `cut` when that is longer than
// 200 UTF-16 units.
struct HeardWord {
    std::string_view text;
    double start = 0;
    double end = 0;
};

// A stored heard word as the reader takes it: none when its times are not finite or its text is blank; else its
// text cut to 200 UTF-16 units, its start no earlier than `previous` (the start of the word before it, when there is
// one) and its end no earlier than its start.
std::optional<HeardWord> heard_word(std::string_view text, double start, double end, const double* previous,
                                    std::string& cut) {
    if (!std::isfinite(start) || !std::isfinite(end) || blank(text)) {
        return std::nullopt;
    }
    // A text of at most 200 bytes has at most 200 units: only a longer one is cut.
    if (text.size() > MAX_WORD_UNITS) {
        cut = kavro_core::text::utf16_prefix(text, MAX_WORD_UNITS);
        text = cut;
    }
    const double s = previous != nullptr ? std::max(start, *previous) : start;
    return HeardWord{text, s, std::max(end, s)};
}

// A stored word list: the one in a settings tree, or one held in runs.
class StoredList {
  public:
    StoredList() = default;
    explicit StoredList(const json::Value* list)
        : array_(list != nullptr && list->is_array() ? &list->get_array() : nullptr) {}
    explicit StoredList(const kavro_core::caption_runs::Words* runs) : runs_(runs) {}

    [[nodiscard]] bool present() const { return array_ != nullptr || runs_ != nullptr; }
    [[nodiscard]] std::size_t size() const {
        return array_ != nullptr ? array_->size() : runs_ != nullptr ? runs_->size() : 0;
    }
    [[nodiscard]] const kavro_core::caption_runs::Words* runs() const { return runs_; }
    template <class F>
    void each(F&& f) const {
        if (array_ != nullptr) {
            for (const json::Value& v : *array_) f(v);
        } else if (runs_ != nullptr) {
            runs_->each(f);
        }
    }
    // Whether some entry is one the edited words' reader uses.
    [[nodiscard]] bool any_usable() const {
        if (runs_ != nullptr) {
            return std::any_of(runs_->runs().begin(), runs_->runs().end(),
                               [](const auto& run) { return run->edit_usable > 0; });
        }
        return array_ != nullptr && std::any_of(array_->begin(), array_->end(), [](const json::Value& v) {
                   return kavro_core::caption_words::stored_word_of(v).has_value();
               });
    }

  private:
    const json::Array* array_ = nullptr;
    const kavro_core::caption_runs::Words* runs_ = nullptr;
};

// The heard words' and the edited words' lists of settings: held in runs by `held`, else in the tree.
StoredList heard_list_of(const json::Object& settings, const kavro_core::caption_runs::Captions* held) {
    if (held != nullptr && held->heard() != nullptr) return StoredList(held->heard());
    return StoredList(kavro_core::caption_words::heard_list(settings));
}
StoredList edits_list_of(const json::Object& settings, const kavro_core::caption_runs::Captions* held) {
    if (held != nullptr && held->edits() != nullptr) return StoredList(held->edits());
    const auto edits = kavro_core::caption_words::edits_of(settings);
    return StoredList(edits ? edits->words : nullptr);
}

// Calls `f(text, start, end)` for each heard word of the list in the stored form's running order (the text a view,
// valid during the call). False, calling nothing, when the list is missing or too long.
template <class F>
bool each_heard(const StoredList& list, F&& f) {
    if (!list.present() || list.size() > MAX_WORDS) {
        return false;
    }
    std::optional<double> previous;
    std::string cut;
    list.each([&](const json::Value& v) {
        const auto w = kavro_core::caption_words::stored_word_of(v);
        if (!w) {
            return;
        }
        const auto word = heard_word(w->text, w->start, w->end, previous ? &*previous : nullptr, cut);
        if (!word) {
            return;
        }
        previous = word->start;
        f(word->text, word->start, word->end);
    });
    return true;
}

template <class F>
bool each_heard(const json::Object& settings, F&& f) {
    return each_heard(heard_list_of(settings, nullptr), f);
}

// Whether the settings hold edits made on words with this signature in a list the edits reader keeps: not too long,
// and empty or holding some usable entry (a list none of whose entries is usable is not the user's edits).
bool edits_kept(const json::Object& settings, const StoredList& list, const std::string& signature) {
    const auto edits = kavro_core::caption_words::edits_of(settings);
    return edits && edits->signature == signature && list.present() && list.size() <= MAX_WORDS &&
           (list.size() == 0 || list.any_usable());
}

// Calls `f(entry, start, end)` for each usable edited word of the list in running order (a start never before the
// previous start, an end never before its start), when the settings hold edits made on words with this signature.
// False, calling nothing, when they do not, or when no stored edited word is usable.
template <class F>
bool each_edited(const json::Object& settings, const StoredList& list, const std::string& signature, F&& f) {
    if (!edits_kept(settings, list, signature)) {
        return false;
    }
    std::optional<double> last_start;
    list.each([&](const json::Value& v) {
        const auto w = kavro_core::caption_words::stored_word_of(v);
        if (!w) {
            return;
        }
        const auto [start, end] = edited_times(w->start, w->end, last_start);
        last_start = start;
        f(*w, start, end);
    });
    return true;
}

template <class F>
bool each_edited(const json::Object& settings, const std::string& signature, F&& f) {
    return each_edited(settings, edits_list_of(settings, nullptr), signature, f);
}

std::string signature_of(const StoredList& heard) {
    SignatureHash hash;
    each_heard(heard, [&](std::string_view text, double start, double end) { hash.add(text, start, end); });
    return hash.signature();
}

std::string signature_of_heard(const json::Object& settings) { return signature_of(heard_list_of(settings, nullptr)); }

// The signature of heard words held in runs, kept with them: edits leave the heard words as they are.
struct HeardSignature {
    std::string signature;
};

std::string signature_of_heard(const json::Object& settings, const kavro_core::caption_runs::Captions& held) {
    if (held.heard() == nullptr) {
        return signature_of_heard(settings);
    }
    return held.heard()
        ->view<HeardSignature>(
            [](const kavro_core::caption_runs::Words& w) { return HeardSignature{signature_of(StoredList(&w))}; })
        .signature;
}

// The hash of heard words held in runs as it stood before each run, and after the last, with the start of the word
// before: a list that shares its first runs with another (the words a move left in place) goes on from where that
// one's stood after them. Empty for a list too long to read.
struct HashAt {
    SignatureHash hash;
    std::optional<double> previous;
};
struct HeardHashes {
    std::vector<HashAt> at_runs;
};

// `from`'s hashes before its first `shared` runs, which `list` shares, and `list`'s own after them.
HeardHashes hashes_of(const kavro_core::caption_runs::Words& list, const HeardHashes* from, std::size_t shared) {
    HeardHashes out;
    if (list.size() > MAX_WORDS) {
        return out;
    }
    HashAt state;
    std::size_t r = 0;
    if (from != nullptr && shared > 0 && shared < from->at_runs.size()) {
        out.at_runs.assign(from->at_runs.begin(), from->at_runs.begin() + static_cast<std::ptrdiff_t>(shared));
        state = from->at_runs[shared];
        r = shared;
    }
    out.at_runs.reserve(list.runs().size() + 1);
    std::string cut;
    for (; r < list.runs().size(); ++r) {
        out.at_runs.push_back(state);
        for (const json::Value& v : list.runs()[r]->entries) {
            const auto w = kavro_core::caption_words::stored_word_of(v);
            if (!w) {
                continue;
            }
            const auto word = heard_word(w->text, w->start, w->end, state.previous ? &*state.previous : nullptr, cut);
            if (!word) {
                continue;
            }
            state.previous = word->start;
            state.hash.add(word->text, word->start, word->end);
        }
    }
    out.at_runs.push_back(state);
    return out;
}

}  // namespace

std::string heard_signature_after(const kavro_core::caption_runs::Words& now,
                                  const kavro_core::caption_runs::Words& was) {
    using kavro_core::caption_runs::Words;
    const HeardHashes& before = was.view<HeardHashes>([](const Words& w) { return hashes_of(w, nullptr, 0); });
    std::size_t shared = 0;
    while (shared < now.runs().size() && shared < was.runs().size() && now.runs()[shared] == was.runs()[shared]) {
        ++shared;
    }
    const HeardHashes& after = now.view<HeardHashes>([&](const Words& w) { return hashes_of(w, &before, shared); });
    std::string signature = after.at_runs.empty() ? SignatureHash{}.signature() : after.at_runs.back().hash.signature();
    keep_heard_signature(now, signature);
    return signature;
}

void keep_heard_signature(const kavro_core::caption_runs::Words& heard, std::string signature) {
    (void)heard.view<HeardSignature>(
        [&](const kavro_core::caption_runs::Words&) { return HeardSignature{std::move(signature)}; });
}

std::string heard_signature_of(const kavro_core::caption_runs::Captions& settings) {
    const json::Value& shell = settings.shell();
    static const json::Object NONE;
    return signature_of_heard(shell.is_object() ? shell.get_object() : NONE, settings);
}

namespace {

// The latest end the running order gives the usable words of a list: each start is held no earlier than the starts
// before it and each end no earlier than its start, so it is the latest of all their starts and ends.
template <class Latest>
double latest_of(const StoredList& list, Latest latest) {
    double end = 0;
    for (const auto& run : list.runs()->runs()) {
        end = std::max(end, latest(*run));
    }
    return end;
}

}  // namespace

std::pair<double, double> edited_times(double start, double end, std::optional<double> last_start) {
    const double s = last_start ? std::max(start, *last_start) : start;
    return {s, std::max(end, s)};
}

bool each_edited_word(const json::Object& settings, const std::string& signature,
                      const std::function<void(const kavro_core::caption_words::StoredWord&, double, double)>& f) {
    return each_edited(settings, signature, f);
}

std::optional<std::vector<EditedWord>> edited_words(const json::Object& settings, const std::string& signature) {
    std::vector<EditedWord> out;
    if (!each_edited(settings, signature,
                     [&](const kavro_core::caption_words::StoredWord& w, double start, double end) {
                         out.push_back(EditedWord{TimedWord{std::string(w.text), start, end, false}, w.page});
                     })) {
        return std::nullopt;
    }
    return out;
}

std::vector<TimedWord> heard_words_of(const json::Object& settings) {
    std::vector<TimedWord> words;
    each_heard(settings, [&](std::string_view text, double start, double end) {
        words.push_back(TimedWord{std::string(text), start, end, false});
    });
    return words;
}

bool captions_on(const json::Value* value) { return kavro_core::caption_words::captions_on(value); }

void add_heard_word(std::vector<TimedWord>& words, std::string_view text, double start, double end) {
    std::string cut;
    if (const auto word = heard_word(text, start, end, words.empty() ? nullptr : &words.back().start, cut)) {
        words.push_back(TimedWord{std::string(word->text), word->start, word->end, false});
    }
}

std::string words_signature(std::span<const TimedWord> words) {
    SignatureHash hash;
    for (const TimedWord& w : words) {
        hash.add(w.text, w.start, w.end);
    }
    return hash.signature();
}

double captions_end_of(const json::Value* value) {
    if (!captions_on(value)) {
        return 0;
    }
    // Read without making a string of any word: a track holds tens of thousands, and every edit asks.
    const json::Object& settings = value->get_object();
    double end = 0;
    const auto later = [&end](double e) {
        if (e > end) {  // NaN fails the comparison
            end = e;
        }
    };
    if (each_edited(settings, signature_of_heard(settings),
                    [&](const kavro_core::caption_words::StoredWord&, double, double e) { later(e); })) {
        return end;
    }
    each_heard(settings, [&](std::string_view, double, double e) { later(e); });
    return end;
}

double captions_end_of(const kavro_core::caption_runs::Captions& held) {
    const json::Value& shell = held.shell();
    if (held.heard() == nullptr && held.edits() == nullptr) {
        return captions_end_of(&shell);
    }
    if (!captions_on(&shell)) {
        return 0;
    }
    // Each run keeps the latest time of its usable entries, and the heard words their signature: an edit makes new
    // runs only around the words it changed, so this reads only those.
    const json::Object& settings = shell.get_object();
    const StoredList edits = edits_list_of(settings, &held);
    if (edits_kept(settings, edits, signature_of_heard(settings, held))) {
        if (edits.runs() == nullptr) {
            double end = 0;
            each_edited(
                settings, edits, signature_of_heard(settings, held),
                [&](const kavro_core::caption_words::StoredWord&, double, double e) { end = std::max(end, e); });
            return end;
        }
        return latest_of(edits, [](const kavro_core::caption_runs::Run& r) { return r.edit_latest; });
    }
    const StoredList heard = heard_list_of(settings, &held);
    if (!heard.present() || heard.size() > MAX_WORDS) {
        return 0;
    }
    if (heard.runs() == nullptr) {
        double end = 0;
        each_heard(heard, [&](std::string_view, double, double e) { end = std::max(end, e); });
        return end;
    }
    return latest_of(heard, [](const kavro_core::caption_runs::Run& r) { return r.heard_latest; });
}

}  // namespace kavro_text::captions
