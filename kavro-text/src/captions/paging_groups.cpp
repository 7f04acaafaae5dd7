// Caption paging: page groups by breaks or splitters, and page times.
#include "kavro_text/captions/paging.h"

#include "captions/paging_chars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kavro_text::captions::paging {

double line_width(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return static_cast<double>(text.size());
    double w = 0;
    each_char(text, [&](UChar32 c) {
        if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
            (c >= 0x20000 && c <= 0x2FFFF)) {
            w += 11.0 / 3;
        } else if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F) ||
                   (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF) ||
                   (c >= 0x0E00 && c <= 0x0E7F)) {
            w += 1.71875;
        } else if (c > 0xFFFF) {
            w += 2;
        } else {
            w += 1;
        }
    });
    return w;
}

std::vector<WordGroup> cut_by(std::span<const CaptionWord> words, std::size_t s, std::size_t e,
                              const Splitter& splitter) {
    if (e - s < 2) return {{s, e}};
    std::vector<std::size_t> cuts;  // indexes where a new group begins
    // The widths of the words before each one, counted from `s`, while every width is a whole number (as for any text
    // of plain letters): a sum of whole numbers is exact, so a stretch's width is the difference of two sums, the
    // very number that adding its words gives. The greedy cut asks the width of the rest of the group at every cut;
    // adding its words each time made a long unbroken group (ten thousand words heard without a pause) cost the
    // square of its length.
    std::vector<double> before;
    bool whole = splitter.kind == Splitter::Kind::MaxChars;
    if (whole) {
        before.reserve(e - s + 1);
        before.push_back(0);
        for (std::size_t j = s; j < e && whole; ++j) {
            const double w = line_width(words[j].text);
            whole = w == std::floor(w);
            before.push_back(before.back() + w);
        }
    }
    const auto width = [&](std::size_t i, std::size_t k) {
        if (k <= i) return 0.0;
        double w = static_cast<double>(k - i - 1);
        if (whole) return w + (before[k - s] - before[i - s]);
        for (std::size_t j = i; j < k; ++j) w += line_width(words[j].text);
        return w;
    };
    const auto duration = [&](std::size_t i, std::size_t k) {
        return k <= i ? 0.0 : (words[k - 1].end - words[i].start) * 1000;
    };
    const auto greedy = [&](const std::function<double(std::size_t, std::size_t)>& measure, double max) {
        if (measure(s, e) <= max) return;
        std::size_t i = s;
        do {
            std::size_t cut = i + 1;
            if (i + 1 < e) {
                const double rest = measure(i, e);
                const double target = rest / std::ceil(rest / max);
                std::optional<double> best;
                for (std::size_t k = i + 1; k < e; ++k) {
                    if (k > i + 1 && measure(i, k) > max) break;
                    double score = std::abs(measure(i, k) - target);
                    if (words[k - 1].clause_end) score -= 0.4 * target;
                    if (words[k - 1].weak) score += 0.35 * target;
                    if (measure(k, e) < 0.35 * target) score += 0.5 * target;
                    if (!best || score < *best) {
                        best = score;
                        cut = k;
                    }
                }
            }
            cuts.push_back(cut);
            i = cut;
        } while (e > i && e - i > 1 && measure(i, e) > max);
    };
    switch (splitter.kind) {
        case Splitter::Kind::Sentence:
        case Splitter::Kind::Clause:
            for (std::size_t k = s; k + 2 <= e; ++k)
                if (splitter.kind == Splitter::Kind::Sentence ? words[k].sentence_end : words[k].clause_end)
                    cuts.push_back(k + 1);
            break;
        case Splitter::Kind::Pause:
            for (std::size_t k = s; k + 2 <= e; ++k)
                if ((words[k + 1].start - words[k].end) * 1000 >= splitter.value) cuts.push_back(k + 1);
            break;
        case Splitter::Kind::MaxWords: {
            const double floored = std::floor(splitter.value);
            const std::size_t limit = floored >= 1 ? static_cast<std::size_t>(std::min(floored, 1e9)) : 1;
            const std::size_t n = e - s;
            const std::size_t p = (n + limit - 1) / limit;
            std::vector<std::size_t> sizes(p, n / p);
            for (std::size_t j = 0; j < n % p; ++j) ++sizes[j];
            std::size_t at = s;
            for (std::size_t j = 0; j + 1 < p; ++j) {
                std::size_t end = at + sizes[j];
                std::size_t weak = 0;
                while (weak < sizes[j] && words[end - 1 - weak].weak) ++weak;
                if (weak > 0 && weak < sizes[j] && sizes[j + 1] + weak <= limit) {
                    sizes[j] -= weak;
                    sizes[j + 1] += weak;
                    end -= weak;
                }
                cuts.push_back(end);
                at = end;
            }
            break;
        }
        case Splitter::Kind::MaxChars:
            greedy(width, std::max(splitter.value, 1.0));
            break;
        case Splitter::Kind::MaxDuration:
            greedy(duration, std::max(splitter.value, 1.0));
            break;
        case Splitter::Kind::Other:
            break;
    }
    std::vector<WordGroup> out;
    std::size_t from = s;
    for (const std::size_t c : cuts) {
        if (c <= from || c >= e) continue;  // a cut that would leave an empty group
        out.push_back({from, c});
        from = c;
    }
    out.push_back({from, e});
    return out;
}

std::vector<WordGroup> page_groups(std::span<const CaptionWord> words, const PageLayout& layout,
                                   const std::optional<std::vector<bool>>& breaks, std::size_t max_words) {
    if (words.empty()) return {};
    if (breaks && std::find(breaks->begin(), breaks->end(), true) != breaks->end()) {
        std::vector<WordGroup> out{{0, 0}};
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (i < breaks->size() && (*breaks)[i]) {
                out.back().end = i;
                out.push_back({i, i});
            }
        }
        out.back().end = words.size();
        if (max_words == 0) return out;
        const Splitter limit{Splitter::Kind::MaxWords, static_cast<double>(max_words)};
        std::vector<WordGroup> cut;
        for (const WordGroup& g : out) {
            auto parts = cut_by(words, g.start, g.end, limit);
            cut.insert(cut.end(), parts.begin(), parts.end());
        }
        return cut;
    }
    std::vector<WordGroup> groups{{0, words.size()}};
    for (const Splitter& splitter : layout.splitters) {
        std::vector<WordGroup> next;
        for (const WordGroup& g : groups) {
            auto parts = cut_by(words, g.start, g.end, splitter);
            next.insert(next.end(), parts.begin(), parts.end());
        }
        groups = std::move(next);
    }
    return groups;
}

namespace {

// Which words belong to a caption that came timed: a run from a break up to the next one (or the end) in which no
// word time is exact, as the words spread over a cue of a caption file are.
std::vector<bool> timed_words(std::span<const CaptionWord> words, const std::optional<std::vector<bool>>& breaks) {
    std::vector<bool> out(words.size(), false);
    if (!breaks) return out;
    auto starts = [&](std::size_t i) { return i < breaks->size() && (*breaks)[i]; };
    for (std::size_t i = 0; i < words.size();) {
        if (!starts(i)) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < words.size() && !starts(j)) ++j;
        const bool heard =
            std::any_of(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(j),
                        [](const CaptionWord& w) { return w.exact; });
        if (!heard)
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(j), true);
        i = j;
    }
    return out;
}

}  // namespace

std::vector<PageTime> page_times(std::span<const WordGroup> groups, std::span<const CaptionWord> words,
                                 const PageLayout& layout, double end, const std::optional<std::vector<bool>>& breaks) {
    const std::vector<bool> cue_words = timed_words(words, breaks);
    std::vector<PageTime> out;
    double previous_end = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto [a, b] = groups[g];
        const bool last = g + 1 == groups.size();
        const double start = std::max(words[a].start, previous_end);
        const double speech_end = std::max(words[b - 1].end, start);
        const double next_start = last ? std::max(end, start) : std::max(words[groups[g + 1].start].start, start);
        const bool exact =
            std::all_of(words.begin() + static_cast<std::ptrdiff_t>(a), words.begin() + static_cast<std::ptrdiff_t>(b),
                        [](const CaptionWord& w) { return w.exact; });
        // A page of a caption that came timed (a cue of a caption file) ends where its words end, on the cue's
        // end: the hold, the bridge and the stretches are for pages made from speech.
        const bool timed = std::all_of(cue_words.begin() + static_cast<std::ptrdiff_t>(a),
                                       cue_words.begin() + static_cast<std::ptrdiff_t>(b), [](bool t) { return t; });
        double page_end = std::min(speech_end, next_start);
        if (!timed) {
            double provisional = speech_end + layout.hold_after_ms / 1000;
            if (!last && next_start - speech_end < layout.bridge_gaps_under_ms / 1000) provisional = next_start;
            provisional = std::max(provisional, start + layout.min_page_ms / 1000);
            if (layout.read_cps && *layout.read_cps > 0) {
                double width = static_cast<double>(b - a - 1);
                for (std::size_t j = a; j < b; ++j) width += line_width(words[j].text);
                provisional = std::max(provisional, start + width / *layout.read_cps);
            }
            page_end = std::min({provisional, std::max(speech_end, start + layout.max_page_ms / 1000), next_start});
        }
        page_end = std::max(page_end, start);
        out.push_back({start, page_end, last || next_start - page_end > 0.001, exact});
        previous_end = page_end;
    }
    return out;
}

}  // namespace kavro_text::captions::paging
