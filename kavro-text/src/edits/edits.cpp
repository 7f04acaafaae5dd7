#include "kavro_text/edits.h"

#include <kavro_core/text.h>
#include <kavro_core/title_recipe.h>

#include <algorithm>
#include <array>
#include <utility>

#include "detail/unicode.h"

namespace kavro_text::edits {

namespace {

namespace json = boost::json;
using model::TextSpan;

TextSpan edit_span(std::size_t start, std::size_t end) {
    TextSpan s;
    s.start = start;
    s.end = end;
    return s;
}

std::size_t edit_units(std::string_view s) { return kavro_core::text::utf16_length(s); }

bool edit_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

json::object& edit_object(json::value& v) {
    if (!v.is_object()) v = json::object{};
    return v.get_object();
}

json::object& edit_member(json::object& o, std::string_view key) {
    json::value& v = o[key];
    return edit_object(v);
}

template <class T>
void edit_put(std::optional<T>& field, const FieldChange<T>& change) {
    if (change) field = *change;
}

void edit_put_style(TextSpan& span, const SpanPatch& patch) {
    edit_put(span.color, patch.color);
    edit_put(span.scale, patch.scale);
    edit_put(span.font, patch.font);
    edit_put(span.bold, patch.bold);
    edit_put(span.italic, patch.italic);
    edit_put(span.underline, patch.underline);
}

// The style fields of the span holding unit `at` (start and end 0); none set where no span holds it.
TextSpan edit_style_at(const std::vector<TextSpan>& spans, std::size_t at) {
    for (const TextSpan& s : spans) {
        if (s.start <= at && at < s.end) {
            TextSpan style = s;
            style.start = style.end = 0;
            return style;
        }
    }
    return {};
}

template <class T>
void edit_keep_shared(std::optional<T>& field, const std::optional<T>& other) {
    if (field != other) field.reset();
}

// A position of the old text in the new one: in the common start it stays, in the common end it moves with the
// end, in the changed middle it goes to the middle's start (a span's end: to the middle's end). Words typed right
// where a span ends join it; words typed right where one starts do not.
std::size_t edit_moved(std::size_t at, std::size_t head, std::size_t old_mid, std::size_t new_mid, bool is_end) {
    if (at < head || (at == head && old_mid > 0)) return at;
    if (at >= head + old_mid) return at - old_mid + new_mid;
    return is_end ? head + new_mid : head;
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
        return edit_scan(std::string_view(hay), std::string_view(needle));
    }
    std::u16string hay = detail::utf16(text);
    std::u16string needle = detail::utf16(find);
    if (match == MatchCase::No) {
        // Lower case that changes the text's length would shift the offsets: such a text is compared as it is.
        std::u16string low = detail::lower(hay);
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
    if (only_at) std::erase_if(found.at, [&](std::size_t i) { return i != *only_at; });
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t units = 0;
    std::size_t byte = 0;
    // One walk over the text: the occurrences do not overlap, so their starts and ends come in order.
    const auto byte_at = [&](std::size_t target) {
        while (units < target && byte < text.size()) {
            const detail::Decoded d = detail::decode(text, byte);
            units += kavro_core::text::utf16_units(d.c);
            byte = d.next;
        }
        return byte;
    };
    for (const std::size_t at : found.at) {
        const std::size_t from = byte_at(at);
        ranges.emplace_back(from, byte_at(at + found.units));
    }
    return ranges;
}

}  // namespace

SpanPatch clear_span_style() {
    SpanPatch p;
    p.color = std::optional<std::string>();
    p.scale = std::optional<double>();
    p.font = std::optional<std::string>();
    p.bold = p.italic = p.underline = std::optional<bool>();
    return p;
}

TextSpan selection_style(const std::vector<TextSpan>& spans, std::size_t start, std::size_t end) {
    TextSpan shared = edit_style_at(spans, start);
    if (start >= end) return shared;
    // The range's stretches start at `start` and at every span edge inside it; each stretch has one style.
    std::vector<std::size_t> cuts;
    for (const TextSpan& s : spans) {
        if (s.start > start && s.start < end) cuts.push_back(s.start);
        if (s.end > start && s.end < end) cuts.push_back(s.end);
    }
    for (const std::size_t at : cuts) {
        const TextSpan style = edit_style_at(spans, at);
        edit_keep_shared(shared.color, style.color);
        edit_keep_shared(shared.scale, style.scale);
        edit_keep_shared(shared.font, style.font);
        edit_keep_shared(shared.bold, style.bold);
        edit_keep_shared(shared.italic, style.italic);
        edit_keep_shared(shared.underline, style.underline);
    }
    return shared;
}

std::vector<TextSpan> apply_span_style(const std::vector<TextSpan>& spans, std::size_t start, std::size_t end,
                                       const SpanPatch& style, std::size_t units_in_text) {
    end = std::min(end, units_in_text);
    if (start >= end) return model::normal_spans(spans, units_in_text);
    const std::vector<TextSpan> clean = model::normal_spans(spans, units_in_text);
    std::vector<TextSpan> out;
    std::size_t covered = start;  // the selected units before this are styled already
    for (const TextSpan& s : clean) {
        if (s.end <= start || s.start >= end) {
            out.push_back(s);
            continue;
        }
        if (s.start < start) {
            TextSpan before = s;
            before.end = start;
            out.push_back(before);
        }
        const std::size_t from = std::max(s.start, start), to = std::min(s.end, end);
        if (from > covered) {
            TextSpan gap = edit_span(covered, from);
            edit_put_style(gap, style);
            out.push_back(gap);
        }
        TextSpan inside = s;
        inside.start = from;
        inside.end = to;
        edit_put_style(inside, style);
        out.push_back(inside);
        covered = to;
        if (s.end > end) {
            TextSpan after = s;
            after.start = end;
            out.push_back(after);
        }
    }
    if (covered < end) {
        TextSpan rest = edit_span(covered, end);
        edit_put_style(rest, style);
        out.push_back(rest);
    }
    return model::normal_spans(out, units_in_text);
}

std::vector<TextSpan> spans_after_edit(std::string_view before, std::string_view after,
                                       const std::vector<TextSpan>& spans) {
    std::size_t pre = 0;
    while (pre < before.size() && pre < after.size() && before[pre] == after[pre]) ++pre;
    while (pre > 0 && pre < before.size() && edit_continuation(before[pre])) --pre;
    std::size_t suf = 0;
    while (suf < before.size() - pre && suf < after.size() - pre &&
           before[before.size() - 1 - suf] == after[after.size() - 1 - suf]) {
        ++suf;
    }
    while (suf > 0 && edit_continuation(before[before.size() - suf])) --suf;
    const std::size_t head = edit_units(before.substr(0, pre));
    const std::size_t old_mid = edit_units(before.substr(pre, before.size() - pre - suf));
    const std::size_t new_mid = edit_units(after.substr(pre, after.size() - pre - suf));
    std::vector<TextSpan> out;
    for (const TextSpan& s : spans) {
        TextSpan m = s;
        m.start = edit_moved(s.start, head, old_mid, new_mid, false);
        m.end = edit_moved(s.end, head, old_mid, new_mid, true);
        // A span wholly inside the changed middle goes, unless it covered all of it: then it covers what replaced it
        // (a replaced word keeps its style).
        if (old_mid > 0 && s.start >= head && s.end <= head + old_mid) {
            if (!(s.start == head && s.end == head + old_mid && new_mid > 0)) continue;
            m.start = head;
            m.end = head + new_mid;
        }
        out.push_back(std::move(m));
    }
    return model::normal_spans(out, edit_units(after));
}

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
        json::value keep = size != nullptr ? *size : json::value(96);
        const auto saved = kavro_core::title_recipe::parts_of(*p.saved_style);
        json::value typo = saved.typography != nullptr ? json::value(*saved.typography) : json::value(json::object{});
        typo.get_object()["fontSize"] = keep;
        o["typography"] = std::move(typo);
        o["look"] = saved.look != nullptr ? *saved.look : json::value(json::object{});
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
        o.erase("spans");
        if (!next.empty()) {
            json::array a;
            for (const TextSpan& s : next) a.push_back(span_value(s));
            o["spans"] = std::move(a);
        }
    }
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
    const json::value* size = kavro_core::title_recipe::parts_of(out).font_size;
    typo["fontSize"] = size != nullptr ? *size : json::value(96);
    o["typography"] = std::move(typo);
    o["look"] = style.look != nullptr ? *style.look : json::value(json::object{});
    static constexpr std::array<std::string_view, 2> OWN = {"lookId", "bubble"};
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
        spans = spans_after_edit(text, next, spans);
        text = std::move(next);
    }
    if (kavro_core::text::trim(text).empty() || edit_units(text) > model::MAX_TEXT_UNITS) return std::nullopt;
    TextPatch p;
    p.text = text;
    p.spans_change = SpanChange::Set;
    p.spans = std::move(spans);
    return patched_lab(recipe, p);
}

}  // namespace kavro_text::edits
