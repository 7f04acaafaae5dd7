/*
 * Reads and writes the word lists inside caption settings: the words heard, the user's edits and
 * the single entries of both. Entries are stored under one-letter keys, which stored_word_of reads
 * into a StoredWord and entry_of writes back. The other functions find, empty or replace the lists
 * within the settings, creating the surrounding object when it is missing.
 */
#include "kavro_core/caption_words.h"

namespace kavro_core::caption_words {
namespace {

const json::Value* number_at(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr && v->is_number() ? v : nullptr;
}

// Strict on purpose: a number 1 does not count here, unlike in flag_set.
bool is_true(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

// A word's flags are written as the number 1. Files written before that hold true, which sets them too: reading
// it as unset would lose a caption's page starts and left-out words.
bool flag_set(const json::Value& v) {
    // Compared as a double, so an integer 1 and 1.0 both set the flag, while 2 or a string does
    // not.
    return (v.is_number() && v.to_number<double>() == 1) || (v.is_bool() && v.get_bool());
}

}  // namespace

// Reads the form with long keys. Text, start and end are all required; a missing "cut" simply
// means false.
std::optional<TimedEntry> timed_entry_of(const json::Value& v) {
    const json::Object* o = v.if_object();
    if (o == nullptr) return std::nullopt;
    const auto text = json::str_of(*o, "text");
    const json::Value* start = number_at(*o, "start");
    const json::Value* end = number_at(*o, "end");
    if (!text || start == nullptr || end == nullptr) return std::nullopt;
    return TimedEntry{*text, start->to_number<double>(), end->to_number<double>(), is_true(*o, "cut")};
}

// Reads the form with one-letter keys. A word needs its text and both times; flags and looks are
// optional. The order of start and end is not tested here, which is why facts_of takes the larger
// of the two.
std::optional<StoredWord> stored_word_of(const json::Value& v) {
    const json::Object* o = v.if_object();
    if (o == nullptr) return std::nullopt;
    // One walk over the entry's few members: a track's lists hold tens of thousands of entries, and looking each
    // of the seven keys up in turn was most of the time of reading them.
    StoredWord w;
    bool text = false;
    bool start = false;
    bool end = false;
    for (const auto& kv : *o) {
        const std::string_view key = kv.key();
        // The switch looks at the first letter alone, so a longer key such as "text" must not get
        // that far, nor may an empty key, which has no first letter.
        if (key.size() != 1) continue;
        const json::Value& m = kv.value();
        switch (key[0]) {
            case 't':
                // A member of the wrong type leaves its flag false, and the whole entry is then
                // refused after the walk.
                if (const auto* s = m.if_string()) {
                    w.text = std::string_view(*s);
                    text = true;
                }
                break;
            case 's':
                if (m.is_number()) {
                    w.start = m.to_number<double>();
                    start = true;
                }
                break;
            case 'e':
                if (m.is_number()) {
                    w.end = m.to_number<double>();
                    end = true;
                }
                break;
            case 'p':
                w.page = flag_set(m);
                break;
            case 'x':
                w.left_out = flag_set(m);
                break;
            case 'c':
                // Set by the key's presence, even if its value is no string and so gives no
                // colour. The same holds for "h" below.
                w.has_look = true;
                if (const auto* s = m.if_string()) w.color = std::string_view(*s);
                break;
            case 'h':
                w.has_look = true;
                if (const auto* s = m.if_string()) w.highlight = std::string_view(*s);
                break;
            default:
                break;
        }
    }
    if (!text || !start || !end) return std::nullopt;
    return w;
}

// Gives whatever stands under "words", or null; the caller still has to test that it is an array.
const json::Value* heard_list(const json::Object& settings) {
    const json::Value* heard = settings.if_contains("heard");
    return heard != nullptr && heard->is_object() ? heard->get_object().if_contains("words") : nullptr;
}

std::string_view heard_language(const json::Object& settings) {
    const json::Value* heard = settings.if_contains("heard");
    if (heard == nullptr || !heard->is_object()) return {};
    return json::str_of(heard->get_object(), "lang").value_or(std::string_view{});
}

json::Object without_words(const json::Object& settings) {
    json::Object out;
    for (const auto& kv : settings) {
        if (kv.key() != "heard" && kv.key() != "edits") out.emplace(kv.key(), kv.value());
    }
    return out;
}

// Copies the settings with the "words" of edits, and of heard when asked, replaced by an empty
// list. Other members of those objects, such as "lang" or "for", are kept.
json::Object with_lists_emptied(const json::Object& settings, bool heard_too) {
    json::Object out(settings.size());
    for (const auto& kv : settings) {
        const bool emptied = kv.key() == "edits" || (heard_too && kv.key() == "heard");
        const json::Object* lists = emptied ? kv.value().if_object() : nullptr;
        // A member that is not to be emptied, or that is no object and so holds no list, is copied
        // as it stands.
        if (lists == nullptr) {
            out.emplace(kv.key(), kv.value());
            continue;
        }
        json::Object kept(lists->size());
        for (const auto& member : *lists) {
            // Replaces an existing "words" only; an object without one does not gain it.
            kept.emplace(member.key(), member.key() == "words" ? json::Value(json::Array()) : member.value());
        }
        out.emplace(kv.key(), std::move(kept));
    }
    return out;
}

std::optional<Edits> edits_of(const json::Object& settings) {
    const json::Value* edits = settings.if_contains("edits");
    if (edits == nullptr || !edits->is_object()) return std::nullopt;
    const json::Object& o = edits->get_object();
    return Edits{json::str_of(o, "for"), o.if_contains("words")};
}

json::Object entry_of(const StoredWord& w, json::Storage sp) {
    // Made at its size: a track writes tens of thousands of entries at once, and growing each one's table as its
    // keys went in was a good part of that.
    const std::size_t keys = 3 + std::size_t{w.left_out} + std::size_t{w.page} + std::size_t{w.color.has_value()} +
                             std::size_t{w.highlight.has_value()};
    // Three keys are always written and each flag or look that is set adds one: a left-out word
    // with a colour gives 3 + 1 + 0 + 1 + 0 = 5. A key added below must be counted above too.
    json::Object o(keys, std::move(sp));
    o.emplace("t", w.text);
    o.emplace("s", json::num(w.start));
    o.emplace("e", json::num(w.end));
    // Flags are written only when set, since readers take a missing key as unset.
    if (w.left_out) o.emplace("x", 1);
    if (w.page) o.emplace("p", 1);
    if (w.color) o.emplace("c", *w.color);
    if (w.highlight) o.emplace("h", *w.highlight);
    return o;
}

void set_entry_times(json::Object& entry, double start, double end) {
    entry["s"] = json::num(start);
    entry["e"] = json::num(end);
}

// Marks the entry as the start of a page and lets it take over the looks of `from`. A look the
// entry already has wins.
void start_page(json::Object& entry, const json::Object& from) {
    entry["p"] = 1;
    for (const char* key : {"c", "h"}) {
        if (const json::Value* look = from.if_contains(key); look != nullptr && !entry.contains(key)) {
            entry[key] = *look;
        }
    }
}

void set_heard_list(json::Object& settings, json::Array words) {
    if (json::Value* heard = settings.if_contains("heard"); heard != nullptr && heard->is_object()) {
        // Replaces the list alone, so the language already stored beside it stays.
        heard->get_object()["words"] = std::move(words);
        return;
    }
    // Without a usable "heard" object a new one is made, with the language left empty.
    settings["heard"] = json::Object{{"lang", ""}, {"words", std::move(words)}};
}

// Stores the signature together with the words, so that the two change in one call. Other members
// of an existing edits object are kept.
void set_edits(json::Object& settings, std::string_view signature, json::Array words) {
    json::Value* edits = settings.if_contains("edits");
    if (edits == nullptr || !edits->is_object()) {
        settings["edits"] = json::Object{{"for", signature}, {"words", std::move(words)}};
        return;
    }
    json::Object& e = edits->get_object();
    e["for"] = signature;
    e["words"] = std::move(words);
}

// Captions count as on only with a true "on" and a template id that is not empty; null settings
// are off.
bool captions_on(const json::Value* settings) {
    const json::Object* o = settings != nullptr ? settings->if_object() : nullptr;
    if (o == nullptr || !is_true(*o, "on")) return false;
    const auto id = json::str_of(*o, "template");
    return id && !id->empty();
}

}  // namespace kavro_core::caption_words
