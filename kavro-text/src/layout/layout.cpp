// Building layouts from measured pieces, the process-wide layout cache and the CSS font of a typography.
#include "kavro_text/layout.h"

#include "kavro_text/layout/inline.h"
#include "kavro_text/layout/vertical.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kavro_text::layout {

namespace {

// Reaching this many entries empties the whole cache, so there is no record of which entry was
// used last.
constexpr std::size_t CACHE_LIMIT = 400;

// `lock` guards `map`. The layouts are shared and const, so callers may go on using one after the
// lock is released or the map is cleared.
struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, LayoutPtr> map;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Whole numbers are written without a fraction, so 700.0 becomes "700" and 12.5 stays "12.5". The
// bound keeps the cast within 64 bits, and infinities fail it.
std::string number_text(double n) {
    if (std::floor(n) == n && std::fabs(n) < 1e15) return fmt::format("{}", static_cast<std::int64_t>(n));
    return fmt::format("{}", n);
}

// The union of boxes; all zero for none. Values that are not numbers are passed over.
Rect union_of(const std::vector<LayoutPiece>& pieces, const std::vector<std::size_t>* members) {
    // Starts inside out, so the first real box replaces all four edges. `fmin` and `fmax` ignore a
    // NaN operand, and edges still infinite at the end mean that no usable box was found.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    auto add = [&](const Rect& r) {
        x0 = std::fmin(x0, r.x);
        y0 = std::fmin(y0, r.y);
        x1 = std::fmax(x1, r.x + r.w);
        y1 = std::fmax(y1, r.y + r.h);
    };
    if (members) {
        for (const std::size_t i : *members) add(pieces[i].rect);
    } else {
        for (const auto& p : pieces) add(p.rect);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

LayoutGroup group_of(const LayoutBase& base, const Rect& bounds, std::vector<std::size_t> members, std::size_t index,
                     int kind) {
    LayoutGroup g;
    g.rect = members.empty() ? Rect{} : union_of(base.pieces, &members);
    g.baseline = members.empty() ? base.ascent : base.pieces[members.front()].baseline;
    // Where the middle of the group lies across the bounds, as a fraction. A group from 60 to 100
    // in bounds from 10 to 210 gives (80 - 10) / 200 = 0.35. Bounds without width give 0.5 instead
    // of a division by zero.
    g.center = bounds.w > 0 ? (g.rect.x + 0.5 * g.rect.w - bounds.x) / bounds.w : 0.5;
    // Depends only on the index and kind, so rebuilding a layout gives the same value. The kind
    // keeps the first char, word and line from sharing a number: index 3 of kind 2 hashes 23759.
    g.random = unit_hash(static_cast<double>(index) * 7919 + kind);
    g.index = index;
    g.members = std::move(members);
    return g;
}

// The ordered map yields groups by rising key, with members in piece order. Groups are numbered by
// rank rather than by key, so a word without pieces leaves no hole.
std::vector<LayoutGroup> groups_by(const LayoutBase& base, const Rect& bounds, std::size_t LayoutPiece::*key,
                                   int kind) {
    std::map<std::size_t, std::vector<std::size_t>> by;
    for (std::size_t i = 0; i < base.pieces.size(); ++i) by[base.pieces[i].*key].push_back(i);
    std::vector<LayoutGroup> out;
    std::size_t k = 0;
    for (auto& [value, members] : by) out.push_back(group_of(base, bounds, std::move(members), k++, kind));
    return out;
}

}  // namespace

double unit_hash(double x) {
    std::uint32_t m = 0;
    if (std::isfinite(x)) {
        const double t = std::trunc(x);
        // Brings the number into the 32-bit range before the cast, with negatives wrapping round:
        // -1 becomes 4294967295.
        const double r = std::fmod(t, 4294967296.0);
        m = static_cast<std::uint32_t>(static_cast<std::int64_t>(r < 0 ? r + 4294967296.0 : r));
    }
    std::uint32_t h = (m ^ 0x9E3779B9u) * 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return static_cast<double>(h) / 4294967296.0;
}

Layout build_layout(LayoutBase base) {
    Layout l;
    // Without pieces the bounds are a box of no width in the middle, one font size high, so there
    // is still a position to work with.
    l.bounds = base.pieces.empty() ? Rect{base.width / 2, 0, 0, base.font_size} : union_of(base.pieces, nullptr);
    for (std::size_t i = 0; i < base.pieces.size(); ++i) l.chars.push_back(group_of(base, l.bounds, {i}, i, 1));
    l.words = groups_by(base, l.bounds, &LayoutPiece::word, 2);
    l.lines = groups_by(base, l.bounds, &LayoutPiece::line, 3);
    std::vector<std::size_t> all(base.pieces.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    l.whole = group_of(base, l.bounds, std::move(all), 0, 4);
    // The pieces may be moved out only now, as every group above reads them from `base`.
    l.font = std::move(base.font);
    l.pieces = std::move(base.pieces);
    l.width = base.width;
    l.height = base.height;
    l.font_size = base.font_size;
    l.ascent = base.ascent;
    l.descent = base.descent;
    l.rtl = base.rtl;
    l.measured = base.measured;
    return l;
}

std::string canvas_font(const fonts::book::FontBook& book, std::string_view family, bool italic, double weight,
                        double size) {
    std::string name(family);
    const auto first = name.find_first_not_of(" \t\n\r\f\v");
    name = first == std::string::npos ? std::string()
                                      : name.substr(first, name.find_last_not_of(" \t\n\r\f\v") + 1 - first);
    if (name.empty()) name = "Montserrat";
    // Asks for the weight the book has nearest to the wanted one, so the string names a weight
    // that can be matched.
    const double w = book.nearest_weight(name, italic, static_cast<float>(weight));
    // Sizes below 1 are raised to 1, and NaN becomes 1 as well.
    const double s = std::isnan(size) ? 1 : std::max(size, 1.0);
    return fmt::format(
        "{}{} {}px \"Kavro Caption {}\", \"Kavro Caption Noto Nastaliq Urdu\", \"Kavro Devanagari\", "
        "system-ui, sans-serif",
        italic ? "italic " : "", number_text(w), number_text(s), name);
}

LayoutPtr get_layout(const fonts::book::BookPtr& book, std::string_view text, const model::Typography& typography,
                     const std::vector<model::TextSpan>& spans, double width) {
    // Rounds to whole pixels and allows no less than 40, so 300.2 and 299.8 share one cache entry.
    // NaN also becomes 40.
    const double w = std::isnan(width) ? 40 : std::max(std::floor(width + 0.5), 40.0);
    // The key holds everything the layout is made from, so any new input must be added to it or
    // stale layouts would be returned. The book counts by serial and address, and zero bytes mark
    // off the text.
    std::string key = fmt::format("{}:{}", book ? book->serial() : 0, static_cast<const void*>(book.get()));
    key += '\0';
    key += text;
    key += '\0';
    key += model::text_form(typography);
    key += '|';
    key += number_text(w);
    key += '|';
    key += model::text_form(spans);
    {
        // The lock is let go before measuring, so slow shaping does not hold up other threads. Two
        // threads may then build the same layout; the later one replaces the entry, and both
        // results stay valid.
        std::lock_guard lock(cache().lock);
        if (auto it = cache().map.find(key); it != cache().map.end()) return it->second;
    }
    static const fonts::book::FontBook empty_book;
    const fonts::book::FontBook& b = book ? *book : empty_book;
    std::optional<Layout> made = inline_::measure(b, text, typography, spans, w);
    // Used when no face can measure the text, so callers get a layout in either case.
    if (!made) made = vertical::estimate(b, text, typography, w);
    auto shared = std::make_shared<const Layout>(std::move(*made));
    std::lock_guard lock(cache().lock);
    if (cache().map.size() >= CACHE_LIMIT) cache().map.clear();
    cache().map[std::move(key)] = shared;
    return shared;
}

std::size_t layout_cache_size() {
    std::lock_guard lock(cache().lock);
    return cache().map.size();
}

}  // namespace kavro_text::layout
