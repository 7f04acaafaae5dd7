// Editing a title's styled spans: the style of a selection, a style patch over a range, and the spans after the
// text changes.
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

TextSpan edit_span(std::size_t start, std::size_t end) {
    TextSpan s;
    s.start = start;
    s.end = end;
    return s;
}

bool edit_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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

}  // namespace kavro_text::edits
