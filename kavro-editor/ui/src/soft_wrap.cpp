#include "kavro_editor/soft_wrap.h"

#include <algorithm>

namespace kavro_editor::soft_wrap {

namespace {

// The soft breaks of one paragraph (no line breaks in it) that starts at `base` of the whole text.
void wrap_paragraph(std::string_view para, std::size_t base, float width, const Measure& measure,
                    std::vector<std::size_t>& out) {
    const float space = measure(" ");
    float x = 0;                                      // the line's width so far
    std::size_t last_space = std::string_view::npos;  // the line's last space
    for (std::size_t i = 0; i < para.size();) {
        if (para[i] == ' ') {
            if (x > 0 && x + space > width) {
                out.push_back(base + i);
                x = 0;
                last_space = std::string_view::npos;
            } else {
                last_space = i;
                x += space;
            }
            ++i;
            continue;
        }
        const std::size_t end = std::min(para.find(' ', i), para.size());
        const float w = measure(para.substr(i, end - i));
        if (x + w > width && last_space != std::string_view::npos) {
            // Words are whole runs between spaces: the line's last space is right before this word.
            out.push_back(base + last_space);
            x = w;
            last_space = std::string_view::npos;
        } else {
            x += w;
        }
        i = end;
    }
}

// The soft breaks of the paragraphs of `text` in [from, to): `from` starts a paragraph, `to` ends one.
void wrap_range(std::string_view text, std::size_t from, std::size_t to, float width, const Measure& measure,
                std::vector<std::size_t>& out) {
    while (from <= to) {
        const std::size_t nl = std::min(text.find('\n', from), to);
        wrap_paragraph(text.substr(from, nl - from), from, width, measure, out);
        from = nl + 1;
    }
}

std::string with_breaks(std::string text, const std::vector<std::size_t>& soft) {
    for (const std::size_t at : soft) text[at] = '\n';
    return text;
}

}  // namespace

Wrapped wrap(std::string_view text, float width, const Measure& measure) {
    Wrapped w;
    wrap_range(text, 0, text.size(), width, measure, w.soft);
    w.shown = with_breaks(std::string(text), w.soft);
    return w;
}

std::string true_text(std::string_view shown, const std::vector<std::size_t>& soft) {
    std::string text(shown);
    for (const std::size_t at : soft) {
        if (at < text.size() && text[at] == '\n') text[at] = ' ';
    }
    return text;
}

bool shows(const Wrapped& w, std::string_view text) {
    if (w.shown.size() != text.size()) return false;
    std::size_t from = 0;
    for (const std::size_t at : w.soft) {
        if (text[at] != ' ' || w.shown.compare(from, at - from, text.substr(from, at - from)) != 0) return false;
        from = at + 1;
    }
    return w.shown.compare(from, std::string::npos, text.substr(from)) == 0;
}

void take_edit(Wrapped& w, std::string_view edited, float width, const Measure& measure) {
    const std::string_view before = w.shown;
    const std::size_t most = std::min(before.size(), edited.size());
    std::size_t prefix = 0;
    while (prefix < most && before[prefix] == edited[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < most - prefix && before[before.size() - 1 - suffix] == edited[edited.size() - 1 - suffix]) {
        ++suffix;
    }
    std::vector<std::size_t> kept;
    for (const std::size_t at : w.soft) {
        if (at < prefix) {
            kept.push_back(at);
        } else if (at >= before.size() - suffix) {
            kept.push_back(at - before.size() + edited.size());
        }
    }
    const std::string text = true_text(edited, kept);
    // Only the paragraphs the edit touched wrap anew: the others keep their breaks.
    const std::size_t middle_end = edited.size() - suffix;
    const std::size_t from = prefix == 0 ? 0 : text.rfind('\n', prefix - 1) + 1;  // npos + 1 is 0
    const std::size_t to = std::min(text.find('\n', middle_end), text.size());
    std::vector<std::size_t> soft;
    for (const std::size_t at : kept) {
        if (at < from) soft.push_back(at);
    }
    wrap_range(text, from, to, width, measure, soft);
    for (const std::size_t at : kept) {
        if (at > to) soft.push_back(at);
    }
    w.soft = std::move(soft);
    w.shown = with_breaks(text, w.soft);
}

}  // namespace kavro_editor::soft_wrap
