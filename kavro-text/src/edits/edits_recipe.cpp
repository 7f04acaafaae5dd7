// Editing a title's recipe: a patch of its text, spans and look, its style copied to a mate, and finding text in it.
#include "kavro_text/edits.h"

#include <kavro_core/text.h>
#include <kavro_core/title_recipe.h>
#include "edits/edit_units.h"

#include <algorithm>
#include <array>
#include <utility>

#include "detail/unicode.h"

namespace kavro_text::edits {

namespace {

namespace json = boost::json;
using model::TextSpan;

// A value that is not an object, null included, is replaced by an empty one; an object keeps its
// members. The reference points into `v`.
json::object& edit_object(json::value& v) {
    if (!v.is_object()) v = json::object{};
    return v.get_object();
}

json::object& edit_member(json::object& o, std::string_view key) {
    // A missing key is added as null here, which edit_object then turns into an empty object. The
    // reference points into `o`, so it must not be used after members of `o` are added or erased.
    json::value& v = o[key];
    return edit_object(v);
}

// Where `find` occurs in `text` (UTF-16 offsets) and how many units of the text each occurrence covers: the
// length of the search as compared, which lower-casing may have made longer than the search as typed.
struct EditOccurrences {
    std::vector<std::size_t> at;
    std::size_t units = 0;
};

// Offsets of `needle` in `hay`, left to right without overlaps.
template <class Char>
EditOccurrences edit_scan(std::basic_string_view<Char> hay, std::basic_string_view<Char> needle) {
    EditOccurrences found;
    found.units = needle.size();
    // The sizes are unsigned, so the bound adds instead of subtracting: a needle longer than the
    // text ends the loop at once. A match is stepped over whole, so "aa" in "aaaa" is found at 0
    // and 2, not at 1.
    for (std::size_t i = 0; i + needle.size() <= hay.size();) {
        if (hay.compare(i, needle.size(), needle) == 0) {
            found.at.push_back(i);
            i += std::max<std::size_t>(1, needle.size());
        } else {
            ++i;
        }
    }
    return found;
}

bool edit_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string edit_ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

EditOccurrences edit_occurrences(std::string_view text, std::string_view find, MatchCase match) {
    if (find.empty()) return {};
    // ASCII text is its own UTF-16 form, a unit a byte, and its lower case is ASCII lower case.
    if (edit_ascii(text) && edit_ascii(find)) {
        if (match == MatchCase::Yes) return edit_scan(text, find);
        const std::string hay = edit_ascii_lower(text);
        const std::string needle = edit_ascii_lower(find);
        // The views are spelled out because template deduction does not convert a std::string.
        return edit_scan(std::string_view(hay), std::string_view(needle));
    }
    std::u16string hay = detail::utf16(text);
    std::u16string needle = detail::utf16(find);
    if (match == MatchCase::No) {
        // Lower case that changes the text's length would shift the offsets: such a text is compared as it is.
        std::u16string low = detail::lower(hay);
        // "İ" is one unit but its full lower case is two, so a text of just that letter fails this
        // test. The needle then keeps its case too, and the search heeds case although
        // MatchCase::No was asked for.
        if (low.size() == hay.size()) {
            hay = std::move(low);
            needle = detail::lower(needle);
        }
    }
    return edit_scan(std::u16string_view(hay), std::u16string_view(needle));
}

// The byte ranges of the occurrences in `text` (only the one at `only_at` when given), left to right.
std::vector<std::pair<std::size_t, std::size_t>> edit_ranges(std::string_view text, std::string_view find,
                                                             MatchCase match, std::optional<std::size_t> only_at) {
    EditOccurrences found = edit_occurrences(text, find, match);
    // `only_at` has to be the start of an occurrence the scan found. For "aa" in "aaaa", 2 leaves
    // one range and 1 leaves none.
    if (only_at) std::erase_if(found.at, [&](std::size_t i) { return i != *only_at; });
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t units = 0;
    std::size_t byte = 0;
    // One walk over the text: the occurrences do not overlap, so their starts and ends come in order.
    const auto byte_at = [&](std::size_t target) {
        // `units` and `byte` carry over between calls, so targets must not go down. In "😀ab" the
        // search "b" is at unit 3: the emoji takes 2 units and 4 bytes, the "a" one of each, so
        // the range starts at byte 5 and ends at 6.
        while (units < target && byte < text.size()) {
            const detail::Decoded d = detail::decode(text, byte);
            units += kavro_core::text::utf16_units(d.c);
            byte = d.next;
        }
        return byte;
    };
    for (const std::size_t at : found.at) {
        // Taken in its own statement: the order in which two arguments are evaluated is not fixed,
        // and the walk has to reach the start before the end.
        const std::size_t from = byte_at(at);
        ranges.emplace_back(from, byte_at(at + found.units));
    }
    return ranges;
}

}  // namespace

json::value span_value(const TextSpan& s) {
    json::object o;
    o["start"] = s.start;
    o["end"] = s.end;
    if (s.color) o["color"] = *s.color;
    if (s.scale) o["scale"] = *s.scale;
    if (s.font) o["font"] = *s.font;
    if (s.bold) o["bold"] = *s.bold;
    if (s.italic) o["italic"] = *s.italic;
    if (s.underline) o["underline"] = *s.underline;
    return o;
}

// The steps run in a fixed order on a copy, and a later one overrides an earlier one where both
// set the same member. `recipe` stays unchanged, as the span step still needs its old text. A
// patch that sets nothing returns an equal copy.
json::value patched_lab(const json::value& recipe, const TextPatch& p) {
    json::value out = recipe;
    if (p.look_entry) {
        json::object& o = edit_object(out);
        o["look"] = p.look_entry->look;
        o["lookId"] = p.look_entry->id;
        json::object& t = edit_member(o, "typography");
        if (const auto* extra = p.look_entry->typography.if_object()) {
            for (const auto& kv : *extra) t[kv.key()] = kv.value();
        }
    }
    if (p.saved_style) {
        json::object& o = edit_object(out);
        const json::value* size = kavro_core::title_recipe::parts_of(out).font_size;
        // Copied before the typography is replaced below. A saved style therefore leaves the
        // title's font size alone, and 96 is used where the title has none.
        json::value keep = size != nullptr ? *size : json::value(96);
        const auto saved = kavro_core::title_recipe::parts_of(*p.saved_style);
        json::value typo = saved.typography != nullptr ? json::value(*saved.typography) : json::value(json::object{});
        typo.get_object()["fontSize"] = keep;
        o["typography"] = std::move(typo);
        o["look"] = saved.look != nullptr ? *saved.look : json::value(json::object{});
        // The saved style replaces the old one whole, so the id of the former look goes, and the
        // bubble goes too unless the saved style has its own.
        o.erase("lookId");
        o.erase("bubble");
        if (saved.bubble) o["bubble"] = *saved.bubble;
    }
    if (p.preset_look) {
        json::object& o = edit_object(out);
        o["look"] = *p.preset_look;
        o.erase("lookId");
    }
    if (p.text) edit_object(out)["text"] = *p.text;
    if (p.typography) {
        json::object& t = edit_member(edit_object(out), "typography");
        for (const auto& kv : *p.typography) {
            if (kv.value().is_null()) {
                t.erase(kv.key());
            } else {
                t[kv.key()] = kv.value();
            }
        }
    }
    if (p.fill) {
        json::object& look = edit_member(edit_object(out), "look");
        look["fill"] = json::object{{"kind", "solid"}, {"color", *p.fill}};
    }
    // Old text and spans come from `recipe`: `out` may hold the new text by now, and the stored
    // offsets count units of the old one.
    const auto old_parts = kavro_core::title_recipe::parts_of(recipe);
    const std::string_view old_text = old_parts.text.value_or("");
    const std::vector<TextSpan> old_spans = model::spans_of(old_parts.spans, edit_units(old_text));
    if (!(p.spans_change == SpanChange::Unchanged && (!p.text || old_spans.empty()))) {
        const std::string new_text(kavro_core::title_recipe::parts_of(out).text.value_or(""));
        json::object& o = edit_object(out);
        std::vector<TextSpan> next;
        if (p.spans_change == SpanChange::Unchanged) {
            next = spans_after_edit(old_text, new_text, old_spans);
        } else if (p.spans_change == SpanChange::Set) {
            next = model::normal_spans(p.spans, edit_units(new_text));
        }
        // `next` is still empty when the change is neither Unchanged nor Set, so the key is then
        // removed. An empty array is not written.
        o.erase("spans");
        if (!next.empty()) {
            json::array a;
            for (const TextSpan& s : next) a.push_back(span_value(s));
            o["spans"] = std::move(a);
        }
    }
    // There are two levels of optional: unset outside leaves the bubble, set outside but empty
    // inside removes it, and an inner value replaces it.
    if (p.bubble) {
        json::object& o = edit_object(out);
        o.erase("bubble");
        if (*p.bubble) o["bubble"] = **p.bubble;
    }
    const std::pair<const std::optional<json::value>*, std::string_view> slots[] = {
        {&p.in, "in"}, {&p.loop, "loop"}, {&p.out, "out"}};
    for (const auto& [slot, key] : slots) {
        if (!*slot) continue;
        json::object& o = edit_object(out);
        o.erase(key);
        if (!(*slot)->is_null()) o[key] = **slot;
    }
    // This comes after the steps that replace the look or its fill, so it has the last word: a
    // patch with both `fill` and a null "fill" here ends with no fill.
    if (p.look_values) {
        json::object& look = edit_member(edit_object(out), "look");
        for (const auto& kv : *p.look_values) {
            if (kv.value().is_null()) {
                look.erase(kv.key());
            } else {
                look[kv.key()] = kv.value();
            }
        }
    }
    return out;
}

json::value style_of(const json::value& recipe) {
    json::object style;
    const auto parts = kavro_core::title_recipe::parts_of(recipe);
    json::object typo;
    if (parts.typography != nullptr) {
        typo = *parts.typography;
        // The size is left out because patched_lab, given this as `saved_style`, keeps the size of
        // the title it is applied to.
        typo.erase("fontSize");
    }
    style["typography"] = std::move(typo);
    const json::object* look = parts.look_object();
    style["look"] = look != nullptr ? json::value(*look) : json::value(json::object{});
    if (parts.bubble) style["bubble"] = *parts.bubble;
    return style;
}

json::value track_style(const json::value& mate, const json::value& source) {
    json::value out = mate;
    json::object& o = edit_object(out);
    const json::object* from = source.if_object();
    const auto style = kavro_core::title_recipe::parts_of(source);
    json::object typo = style.typography != nullptr ? *style.typography : json::object{};
    // Read before the typography is overwritten, since the mate keeps its own font size. Its text,
    // spans and other members outside the style stay as well.
    const json::value* size = kavro_core::title_recipe::parts_of(out).font_size;
    typo["fontSize"] = size != nullptr ? *size : json::value(96);
    o["typography"] = std::move(typo);
    o["look"] = style.look != nullptr ? *style.look : json::value(json::object{});
    static constexpr std::array<std::string_view, 2> OWN = {"lookId", "bubble"};
    // Both keys go first, so the mate loses what the source does not have. The id may be copied
    // here because the source's look comes with it.
    for (const std::string_view key : OWN) o.erase(key);
    for (const std::string_view key : OWN) {
        if (const json::value* v = from != nullptr ? from->if_contains(key) : nullptr) o[key] = *v;
    }
    return out;
}

std::vector<std::size_t> positions(std::string_view text, std::string_view find, MatchCase match) {
    return edit_occurrences(text, find, match).at;
}

Replaced replace_all(std::string_view text, std::string_view find, std::string_view with, MatchCase match,
                     std::optional<std::size_t> only_at) {
    const auto ranges = edit_ranges(text, find, match, only_at);
    // The count is of replacements made. For "a" to "bb" in "cac" the range is bytes 1 to 2, the
    // pieces are "c", "bb" and "c", and the count is 1. Inserted text is not searched again.
    Replaced r{std::string(), ranges.size()};
    std::size_t from = 0;
    for (const auto& [begin, end] : ranges) {
        r.text.append(text.substr(from, begin - from));
        r.text.append(with);
        from = end;
    }
    r.text.append(text.substr(from));
    return r;
}

std::optional<json::value> replaced_recipe(const json::value& recipe, std::string_view find, std::string_view with,
                                           MatchCase match, std::optional<std::size_t> only_at) {
    const auto parts = kavro_core::title_recipe::parts_of(recipe);
    if (!parts.text) return std::nullopt;
    std::string text(*parts.text);
    const auto ranges = edit_ranges(text, find, match, only_at);
    if (ranges.empty()) return std::nullopt;
    std::vector<TextSpan> spans = model::spans_of(parts.spans, edit_units(text));
    // Right to left, so the offsets still to do stay valid; the spans move with each replacement.
    for (auto i = ranges.rbegin(); i != ranges.rend(); ++i) {
        std::string next = text.substr(0, i->first) + std::string(with) + text.substr(i->second);
        // Going one replacement at a time gives spans_after_edit a single small changed middle.
        // Done all at once, the middle would run from the first replacement to the last and spans
        // between them would lose their places.
        spans = spans_after_edit(text, next, spans);
        text = std::move(next);
    }
    // Checked on the finished text only. A result that is blank or too long gives no recipe, just
    // as a missing text or no match does.
    if (kavro_core::text::trim(text).empty() || edit_units(text) > model::MAX_TEXT_UNITS) return std::nullopt;
    TextPatch p;
    p.text = text;
    // The spans have been moved already; with Unchanged, patched_lab would work them out again
    // from the old and new text as one big change.
    p.spans_change = SpanChange::Set;
    p.spans = std::move(spans);
    return patched_lab(recipe, p);
}

}  // namespace kavro_text::edits
