// The script lists (refusing), keyword cleaning and the picture-plan data (dropped when damaged).
#include "validate/steps.h"

#include "detail/member.h"
#include "detail/text.h"
#include "detail/whole.h"
#include "kavro_core/text.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>

namespace kavro_core::validate {

namespace {

using json::Array;
using json::Object;
using json::Value;

constexpr std::array<std::string_view, 11> BEAT_KINDS = {"cta",    "fact",   "list",   "calm",    "place",   "quote",
                                                         "number", "person", "reveal", "emotion", "question"};
constexpr std::size_t MAX_EMPHASIS_UNITS = 80;
// The limits below make a whole value fail when exceeded; the lists are not cut down to fit.
constexpr std::size_t MAX_SEARCHED = 2000;
constexpr std::size_t MAX_QUERIES_PER_SEARCH = 3;
constexpr std::size_t MAX_QUERY_UNITS = 200;
constexpr std::size_t MAX_TOPIC_CANDIDATES = 60;

using json::detail::member;

[[gnu::always_inline]] inline bool is_num(const Object& o, std::string_view key) {
    const Value* v = member(o, key);
    return v != nullptr && json::as_number(*v).has_value();
}

[[gnu::always_inline]] inline bool is_str(const Object& o, std::string_view key) {
    const Value* v = member(o, key);
    return v != nullptr && v->is_string();
}

// Accepts a null pointer as a failed match, so lookups can be passed straight in.
bool is_text_in(const Value* v, std::span<const std::string_view> texts) {
    return v != nullptr && v->is_string() && std::find(texts.begin(), texts.end(), v->get_string()) != texts.end();
}

// Lets callers write the texts in braces. The span views the list's own storage, which lives until
// the call ends, so it must not be kept.
bool is_text_in(const Value* v, std::initializer_list<std::string_view> texts) {
    return is_text_in(v, std::span<const std::string_view>(texts.begin(), texts.size()));
}

// An empty array passes. The rule is a plain function pointer, so a lambda given here cannot
// capture; checks that need the script bounds call std::all_of directly.
bool all_of(const Array& a, bool (*rule)(const Value&)) { return std::all_of(a.begin(), a.end(), rule); }

// A whole number of 0 or more.
std::optional<double> count_of(const Object& o, std::string_view key) {
    // A missing key, a fraction and a negative number all come back as none, so callers need a
    // single test.
    auto x = json::detail::whole_of(o.if_contains(key));
    if (!x || *x < 0) return std::nullopt;
    return x;
}

// "overlay", when present, is an object whose "big" and "label" are strings.
bool overlay_ok(const Object& entry) {
    const Value* overlay = entry.if_contains("overlay");
    // Absent is fine, but a stored null is not: it is present and is not an object.
    if (overlay == nullptr) return true;
    const Object* o = overlay->if_object();
    return o != nullptr && is_str(*o, "big") && is_str(*o, "label");
}

bool source_ok(const Object& entry) { return is_text_in(entry.if_contains("source"), {"ai", "mark", "rule"}); }

// Tests the place in the script first, then the two query texts, the source and the optional
// overlay. Its bounds must come from the same document as the entry.
bool is_line_item(const Value& v, const ScriptBounds& bounds) {
    const Object* o = v.if_object();
    return o != nullptr && in_script(*o, bounds, LINE_ITEM_KINDS) && is_str(*o, "query") &&
           is_str(*o, "fallbackQuery") && source_ok(*o) && overlay_ok(*o);
}

bool is_brief(const Value* v) {
    const Object* o = v != nullptr ? v->if_object() : nullptr;
    if (o == nullptr) return false;
    const Value* queries = o->if_contains("queries");
    // Exactly three queries are required. The array test comes before get_array, which needs a
    // value that is an array.
    if (queries == nullptr || !queries->is_array() || queries->get_array().size() != 3) return false;
    for (const Value& q : queries->get_array()) {
        if (!q.is_string()) return false;
    }
    return is_str(*o, "show") && is_str(*o, "avoid") && is_text_in(o->if_contains("prefer"), {"any", "photo", "clip"});
}

// Differs from a line item in its allowed kinds and in carrying a "brief" object where the item
// has two query texts.
bool is_line_part(const Value& v, const ScriptBounds& bounds) {
    const Object* o = v.if_object();
    return o != nullptr && in_script(*o, bounds, LINE_PART_KINDS) && is_brief(o->if_contains("brief")) &&
           source_ok(*o) && overlay_ok(*o);
}

bool is_string(const Value& v) { return v.is_string(); }

// The kind and an energy from 1 to 5 are required, and without them the beat is dropped. The
// emphasis and section are optional: a bad one is left out and the beat survives.
std::optional<Object> clean_beat(const Value* stored) {
    const Object* b = stored != nullptr ? stored->if_object() : nullptr;
    if (b == nullptr || !is_text_in(b->if_contains("kind"), BEAT_KINDS)) return std::nullopt;
    const Value* energy = b->if_contains("energy");
    auto e = json::detail::whole_of(energy);
    if (!e || *e < 1 || *e > 5) return std::nullopt;
    Object beat(4);
    beat.emplace("kind", b->at("kind"));
    beat.emplace("energy", *energy);
    auto emphasis = json::str_of(*b, "emphasis");
    // Trimming serves only to reject blank text; the emphasis is stored untrimmed, and its length
    // is measured with the outer spaces included.
    if (emphasis && !kavro_core::text::trim(*emphasis).empty() &&
        kavro_core::text::utf16_length(*emphasis) <= MAX_EMPHASIS_UNITS) {
        beat.emplace("emphasis", *emphasis);
    }
    if (json::flag_of(*b, "section")) beat.emplace("section", true);
    return beat;
}

}  // namespace

// Returns none when every entry passes, else a message for the first fault. Positions in it count
// from 1, so a bad a[1] under "words" reads: "words" entry 2 is invalid.
std::optional<std::string> check_array(const Value* list, std::string_view key, EntryRule rule) {
    return detail::check_entries(list, key, rule);
}

// Tests presence and type, not ranges or order. bounds_of later reads "wordEnd" from the last
// phrase.
bool is_phrase(const Value& entry) {
    const Object* o = entry.if_object();
    return o != nullptr && is_num(*o, "index") && is_num(*o, "wordStart") && is_num(*o, "wordEnd") &&
           is_num(*o, "charStart") && is_num(*o, "charEnd") && is_str(*o, "text");
}

bool is_keyword(const Value& entry) {
    const Object* o = entry.if_object();
    return o != nullptr && is_num(*o, "phraseIndex") && is_str(*o, "keyword") && is_str(*o, "query") &&
           is_str(*o, "fallbackQuery");
}

bool is_word(const Value& entry) {
    const Object* o = entry.if_object();
    return o != nullptr && is_str(*o, "text") && is_num(*o, "start") && is_num(*o, "end");
}

bool is_visual_list(const Value& entry) { return entry.is_array() && all_of(entry.get_array(), is_visual); }

// Shares its test with checked_entry and discards the facts, so the two cannot disagree on which
// entries are valid.
bool is_item(const Value& entry) { return detail::checked_entry(entry).has_value(); }

// Null fails, which makes the motion a required member for checked_entry.
bool detail::is_motion(const Value* motion) {
    const Object* m = motion != nullptr ? motion->if_object() : nullptr;
    return m != nullptr && is_num(*m, "zoomFrom") && is_num(*m, "zoomTo") && is_num(*m, "panX") && is_num(*m, "panY");
}

bool is_visual(const Value& value) {
    const Object* o = value.if_object();
    return o != nullptr && is_str(*o, "id") && is_text_in(member(*o, "kind"), {"image", "video"}) &&
           is_num(*o, "pexelsId") && is_str(*o, "sourceUrl");
}

// Two levels deep: an array of lists, each holding visuals. Empty lists pass at both levels.
bool lists_of_visuals(const Value& value) { return value.is_array() && all_of(value.get_array(), is_visual_list); }

// Ties an entry to the script it was made for. With 4 phrases and a last word end of 20,
// phraseIndex 3 with words 18 to 20 passes; phraseIndex 4, words 20 to 20, or an end of 21 fails.
// With no phrases, no entry can pass.
bool in_script(const Object& entry, const ScriptBounds& bounds, std::span<const std::string_view> kinds) {
    auto phrase = count_of(entry, "phraseIndex");
    if (!phrase || !(*phrase < static_cast<double>(bounds.phrase_count))) return false;
    if (!is_text_in(entry.if_contains("kind"), kinds)) return false;
    auto word_start = count_of(entry, "wordStart");
    auto word_end = count_of(entry, "wordEnd");
    // Written as negated comparisons so that a NaN on either side counts as a failure.
    if (!word_start || !word_end || !(*word_start < *word_end) || !(*word_end <= bounds.last_word_end)) return false;
    return is_str(entry, "text");
}

// Rebuilds a keyword from four known keys plus an optional beat, which is how other stored keys
// fall away. It does not test types; is_keyword does that.
Object clean_keyword(const Value& entry) {
    static const Object none;
    // An entry that is not an object is read as an empty one and gives four null members.
    const Object& o = entry.is_object() ? entry.get_object() : none;
    Object out(5);
    for (std::string_view key : {"phraseIndex", "keyword", "query", "fallbackQuery"}) {
        const Value* v = o.if_contains(key);
        // A missing key is written as null, so the result has all four keys whatever was stored.
        out.emplace(key, v != nullptr ? *v : Value());
    }
    // A damaged beat disappears without a note and the keyword stays.
    if (auto beat = clean_beat(o.if_contains("beat"))) out.emplace("beat", std::move(*beat));
    return out;
}

namespace detail {

// Takes the end from the last phrase alone, so it relies on the phrases being stored in script
// order. Missing or empty phrases leave the default bounds.
ScriptBounds bounds_of(const Object& document) {
    ScriptBounds b;
    const Value* phrases = document.if_contains("phrases");
    if (phrases == nullptr || !phrases->is_array() || phrases->get_array().empty()) return b;
    const Array& list = phrases->get_array();
    b.phrase_count = list.size();
    if (const Object* last = list.back().if_object()) {
        if (auto end = json::num_of(*last, "wordEnd")) b.last_word_end = *end;
    }
    return b;
}

void write_line_items(const Object& document, const ScriptBounds& bounds, Object& out, Notes& notes) {
    const Value* items = document.if_contains("lineItems");
    const Value* candidates = document.if_contains("candidatesByItem");
    if (items == nullptr && candidates == nullptr) return;
    // Candidates stored without items land here with items_ok false, so they are noted as damage
    // instead of passing unseen.
    bool items_ok = items != nullptr && items->is_array() &&
                    std::all_of(items->get_array().begin(), items->get_array().end(),
                                [&](const Value& v) { return is_line_item(v, bounds); });
    bool candidates_ok = candidates == nullptr || lists_of_visuals(*candidates);
    // Items and candidates stand or fall together: a fault in either drops both under one note.
    if (!items_ok || !candidates_ok) {
        notes.add(Repair::LineItems);
        return;
    }
    out.emplace("lineItems", *items);
    // Items stored without candidates are valid and get an empty array, so the two keys appear
    // together in the output.
    out.emplace("candidatesByItem", candidates != nullptr ? *candidates : Value(Array()));
}

// Unlike line items, good parts survive bad candidates: these are replaced by empty lists, with no
// note.
void write_line_parts(const Object& document, const ScriptBounds& bounds, Object& out, Notes& notes) {
    const Value* parts = document.if_contains("lineParts");
    if (parts == nullptr) return;
    bool ok = parts->is_array() && std::all_of(parts->get_array().begin(), parts->get_array().end(),
                                               [&](const Value& v) { return is_line_part(v, bounds); });
    if (!ok) {
        notes.add(Repair::LineParts);
        return;
    }
    const Array& list = parts->get_array();
    // An empty list is valid but leaves out both keys, even if candidates are stored.
    if (list.empty()) return;
    out.emplace("lineParts", list);
    const Value* candidates = document.if_contains("candidatesByPart");
    // Candidate lists belong to parts by position, so the counts must match. Three parts with two
    // lists would leave a part without one, and the stored lists are then replaced by three empty
    // ones.
    if (candidates != nullptr && candidates->is_array() && candidates->get_array().size() == list.size() &&
        lists_of_visuals(*candidates)) {
        out.emplace("candidatesByPart", *candidates);
        return;
    }
    Array empty_lists;
    empty_lists.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) empty_lists.emplace_back(Array());
    out.emplace("candidatesByPart", std::move(empty_lists));
}

// An array of arrays of strings. The strings are not matched against known candidates here.
bool is_candidate_order(const Value& v) {
    return v.is_array() &&
           all_of(v.get_array(), [](const Value& e) { return e.is_array() && all_of(e.get_array(), is_string); });
}

// Allows up to 2000 searches of up to 3 queries, each at most 200 UTF-16 units. Each size is
// tested before the entries are walked, so an oversized list is turned down without reading them.
bool is_searched_queries(const Value& v) {
    return v.is_array() && v.get_array().size() <= MAX_SEARCHED && all_of(v.get_array(), [](const Value& e) {
               return e.is_array() && e.get_array().size() <= MAX_QUERIES_PER_SEARCH &&
                      all_of(e.get_array(), [](const Value& q) {
                          return q.is_string() && kavro_core::text::utf16_length(q.get_string()) <= MAX_QUERY_UNITS;
                      });
           });
}

bool is_topic_candidates(const Value& v) {
    return v.is_array() && v.get_array().size() <= MAX_TOPIC_CANDIDATES && all_of(v.get_array(), is_visual);
}

bool is_topic_sheet(const Value& v) { return is_text_in(&v, {"judged", "failed"}); }

// A whole number from 1 to 999; 0 and 1.5 fail.
bool is_parts_version(const Value& v) {
    auto x = json::detail::whole_of(&v);
    return x && *x >= 1 && *x <= 999;
}

// Looks only at the types of the three members. Empty arrays pass, and the entries inside are not
// examined, so code reading them must check each one.
bool is_lyric(const Value& v) {
    const Object* o = v.if_object();
    if (o == nullptr) return false;
    const Value* song = o->if_contains("song");
    const Value* lines = o->if_contains("lines");
    const Value* photos = o->if_contains("photos");
    return song != nullptr && song->is_object() && lines != nullptr && lines->is_array() && photos != nullptr &&
           photos->is_array();
}

}  // namespace detail

}  // namespace kavro_core::validate
