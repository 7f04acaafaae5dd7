/*
 * Builds numbered contact sheets of video frames and turns a caller's time spans into the parts to
 * cut. For a sheet, `cell` fixes an even size per frame, then `sheet` pastes the frames four to a
 * row and `label` burns each one's number and time over it. For a cut, `spans_to_cut` checks,
 * sorts, clips and merges the spans, and `gaps_between` gives their complement, so cutting the
 * spans and keeping only them share one path. Both halves write times with `clock`. Nothing is
 * kept between calls.
 */
#include "kavro_editor/mcp/watch.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/spoken.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kavro_editor::mcp {

// Rounds to tenths before splitting into minutes and seconds, so that 59.96 becomes 60.0 and
// prints as "1:00.0", not "0:60.0". Negative, infinite and NaN times print as "0:00.0".
std::string watch::clock(double seconds) {
    const double s = std::isfinite(seconds) && seconds > 0 ? std::round(seconds * 10) / 10 : 0.0;
    const double m = std::floor(s / 60);
    const double r = std::max(0.0, s - 60 * m);
    return fmt::format("{}:{:04.1f}", static_cast<long long>(m), r);
}

watch::Cell watch::cell(double ratio_width, double ratio_height, std::optional<std::uint64_t> width) {
    // Clearing the low bit makes the width even: 321 gives 320. A width of 50 is raised to 120,
    // and none given means 320.
    const std::uint64_t w = width ? std::clamp<std::uint64_t>(*width, 120, 640) & ~std::uint64_t{1} : 320;
    // Written as a negated "greater than" so that NaN fails it too. One bad side replaces both,
    // since half a ratio means nothing.
    if (!(ratio_width > 0) || !(ratio_height > 0)) {
        ratio_width = 16;
        ratio_height = 9;
    }
    const double h = std::round(static_cast<double>(w) * ratio_height / ratio_width);
    // Clamped while still a double, because converting one outside the integer's range is
    // undefined. A width of 322 at 16:9 gives 181.125, rounded to 181 and made even as 180.
    const auto even = static_cast<std::uint32_t>(std::clamp(h, 2.0, 100000.0)) & ~std::uint32_t{1};
    return Cell{static_cast<std::uint32_t>(w), std::max<std::uint32_t>(2, even)};
}

namespace {

// The label digits: 3 × 5 cells, each row a 3-bit pattern with the left column as the high bit.
struct Glyph {
    char c;
    std::uint8_t rows[5];
};
constexpr Glyph GLYPHS[] = {
    {'.', {0, 0, 0, 0, 2}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}},
    {'3', {7, 1, 7, 1, 7}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}},
    {'7', {7, 1, 1, 1, 1}}, {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {':', {0, 2, 0, 2, 0}},
};

// Draws `text` into the cell whose outer corner, border included, is (x0, y0): first a darkened
// strip, then white glyphs of 9 × 15 pixels, three pixels in from the strip's top and left.
void label(watch::Sheet& s, std::uint32_t x0, std::uint32_t y0, std::string_view text) {
    const auto at = [&](std::uint64_t x, std::uint64_t y) -> std::uint8_t* {
        // Null past the right or bottom edge, so a label too long or too tall for the sheet is cut
        // off there instead of wrapping into the next row or writing past the buffer.
        return x < s.width && y < s.height ? &s.rgb[(y * s.width + x) * 3] : nullptr;
    };
    // Each character takes 12 pixels. The 8 of "1 0:00.0" end the strip at x0 + 110, 6 pixels
    // after the last glyph.
    const std::uint64_t strip_end_x = x0 + 12 * text.size() + 14;
    for (std::uint64_t y = y0 + 8; y < y0 + 29; ++y) {
        for (std::uint64_t x = x0 + 8; x < strip_end_x; ++x) {
            if (auto* p = at(x, y)) {
                // Two shifts right leave a quarter of the brightness (200 becomes 50): the picture
                // still shows through, and white digits stand out on it.
                p[0] >>= 2;
                p[1] >>= 2;
                p[2] >>= 2;
            }
        }
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto* g =
            std::find_if(std::begin(GLYPHS), std::end(GLYPHS), [&](const Glyph& x) { return x.c == text[k]; });
        // The space between number and time has no glyph. Skipping it still leaves its 12 pixels
        // empty, because the position comes from `k`.
        if (g == std::end(GLYPHS)) {
            continue;
        }
        const std::uint64_t gx = x0 + 11 + 12 * k;
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (((g->rows[row] >> (2 - col)) & 1) == 0) {
                    continue;
                }
                for (int dy = 0; dy < 3; ++dy) {
                    for (int dx = 0; dx < 3; ++dx) {
                        if (auto* p = at(gx + 3 * col + dx, y0 + 11 + 3 * row + dy)) {
                            p[0] = p[1] = p[2] = 255;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

// Expects pictures of four bytes a pixel at exactly the cell's size, and writes three bytes a
// pixel. Six pictures of 320 × 180 make 4 columns and 2 rows, a sheet of 1300 × 372 with a 4-pixel
// border around every cell.
std::optional<watch::Sheet> watch::sheet(std::span<const std::vector<std::uint8_t>> pictures,
                                         std::span<const double> times, Cell cell) {
    if (pictures.empty()) {
        return std::nullopt;
    }
    const std::size_t n = pictures.size();
    const std::size_t columns = std::min<std::size_t>(n, 4);
    const std::size_t rows = (n + 3) / 4;
    Sheet s;
    s.width = static_cast<std::uint32_t>((cell.width + 4) * columns + 4);
    s.height = static_cast<std::uint32_t>((cell.height + 4) * rows + 4);
    s.rgb.assign(static_cast<std::size_t>(s.width) * s.height * 3, 0);
    const std::size_t cell_bytes = static_cast<std::size_t>(cell.width) * cell.height * 4;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x0 = static_cast<std::uint32_t>((cell.width + 4) * (i % 4));
        const auto y0 = static_cast<std::uint32_t>((cell.height + 4) * (i / 4));
        // A picture with too few bytes is left out, not read past its end: its cell stays black
        // but keeps its label, so the numbering still matches the caller's list.
        if (pictures[i].size() >= cell_bytes) {
            for (std::uint32_t y = 0; y < cell.height; ++y) {
                for (std::uint32_t x = 0; x < cell.width; ++x) {
                    const std::uint8_t* from = &pictures[i][(static_cast<std::size_t>(y) * cell.width + x) * 4];
                    std::uint8_t* to = &s.rgb[((static_cast<std::size_t>(y0) + 4 + y) * s.width + x0 + 4 + x) * 3];
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                }
            }
        }
        // Drawn after the picture is copied, since the copy would overwrite it. Numbers start at
        // 1, and a picture without a time is shown as 0:00.0.
        label(s, x0, y0, fmt::format("{} {}", i + 1, clock(i < times.size() ? times[i] : 0.0)));
    }
    return s;
}

// Needs the spans sorted by start; they may overlap, because `cursor` only moves forward. Spans
// 2–4 and 6–8 of a total of 10 give 0–2, 4–6 and 8–10.
std::vector<std::pair<double, double>> direct::gaps_between(const std::vector<std::pair<double, double>>& spans,
                                                            double total) {
    std::vector<std::pair<double, double>> out;
    double cursor = 0;
    for (const auto& [start, end] : spans) {
        if (cursor < start) {
            out.emplace_back(cursor, std::min(start, total));
        }
        cursor = std::max(cursor, end);
    }
    if (cursor < total) {
        out.emplace_back(cursor, total);
    }
    // Also removes the backwards gaps that spans past the total produce: 12–13 and 15–16 with a
    // total of 10 give 0–10 and then 13–10, which goes here with slivers of a microsecond or less.
    std::erase_if(out, [](const auto& g) { return !(g.second - g.first > 1e-6); });
    return out;
}

namespace {

// A time of an answer about spans, in seconds to the millisecond: the caller's own numbers read back as given.
std::string seconds_text(double t) {
    return fmt::format("{}", kavro_core::format::spoken(std::round(t * 1000) / 1000));
}

std::string span_text(double start, double end) {
    return fmt::format("{}\u2013{} s", seconds_text(start), seconds_text(end));
}

}  // namespace

// With a total of 10, the spans 6–12, 1–3 and 2–4 become 1–4 and 6–10. Under `Take::Spans` those
// are cut, 7 seconds in all, and 0–1 and 4–6 stay; otherwise the two lists change places. One bad
// span refuses the whole call.
tl::expected<direct::SpanTake, McpError> direct::spans_to_cut(const std::vector<std::pair<double, double>>& spans,
                                                              double total, Take how, double fps) {
    const double length = std::isfinite(total) ? std::max(total, 0.0) : 0.0;
    const std::string_view what = how == Take::Spans ? "the stretch" : "the part to keep";
    // A span given backwards is refused wherever it stands: read as nothing it would cut, or keep, what the call
    // never asked for.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [start, end] = spans[i];
        // Done before the sort, so that the index in the message is the caller's own, and because
        // a NaN would break the ordering `std::sort` relies on.
        if (!(std::isfinite(start) && std::isfinite(end) && start < end)) {
            return tl::make_unexpected(mcp_error(
                "backwards-span", fmt::format("spans[{}]: {} is not taken (its end must come after its start).", i,
                                              span_text(start, end))));
        }
    }
    std::vector<std::pair<double, double>> sorted = spans;
    std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<double, double>> inside;
    std::vector<std::string> clipped;
    for (const auto& [start, end] : sorted) {
        const double a = std::max(start, 0.0);
        const double b = std::min(end, length);
        // A span with a microsecond or less inside the video counts as outside: 12–15 of a video
        // of 10 seconds gives b - a = -2.
        if (!(b - a > 1e-6)) {
            return tl::make_unexpected(mcp_error(
                "outside-video", fmt::format("Nothing was cut: {} {} lies outside the video ({}\u2013{}).", what,
                                             span_text(start, end), watch::clock(0), watch::clock(length))));
        }
        if (a != start || b != end) {
            clipped.push_back(fmt::format("{} of {}", span_text(a, b), span_text(start, end)));
        }
        // Touching spans join as well: 1–3 and 3–5 become 1–5. Looking at the last stretch is
        // enough because the starts are sorted.
        if (!inside.empty() && a <= inside.back().second) {
            inside.back().second = std::max(inside.back().second, b);  // overlapping spans are one stretch
        } else {
            inside.emplace_back(a, b);
        }
    }
    // Must come before `out.cut` is filled, which moves `inside` away.
    const std::vector<std::pair<double, double>> kept = how == Take::Spans ? gaps_between(inside, length) : inside;
    SpanTake out;
    out.cut = how == Take::Spans ? std::move(inside) : gaps_between(inside, length);
    if (out.cut.empty()) {
        // Only parts to keep can leave nothing to cut: they cover the whole video.
        return tl::make_unexpected(mcp_error(
            "keeps-whole-video", fmt::format("Nothing was cut: the parts to keep cover the whole video ({}\u2013{}).",
                                             watch::clock(0), watch::clock(length))));
    }
    // What stays must be a frame at least, or the video is cut away whole: each tool refuses that alike.
    const double rate = kavro_core::frame_grid::usable_rate(fps);
    // One kept part of a frame or more is enough; shorter ones beside it don't refuse the cut.
    if (std::none_of(kept.begin(), kept.end(), [&](const auto& k) {
            return kavro_core::frame_grid::at_least_a_frame(k.first, k.second, rate);
        })) {
        return tl::make_unexpected(mcp_error(
            "cuts-whole-video",
            how == Take::Spans
                ? fmt::format("Nothing was cut: the stretches cover the whole video ({}\u2013{}), which would leave "
                              "nothing.",
                              watch::clock(0), watch::clock(length))
                : std::string("Nothing was cut: the parts to keep are shorter than a frame, which would leave "
                              "nothing.")));
    }
    // The cut stretches don't overlap by now, so no second is counted twice.
    for (const auto& [a, b] : out.cut) {
        out.taken += b - a;
    }
    if (!clipped.empty()) {
        std::string list;
        for (const std::string& c : clipped) {
            list += list.empty() ? c : fmt::format(", {}", c);
        }
        out.note =
            fmt::format(" Only the part inside the video was {}: {}.", how == Take::Spans ? "cut" : "kept", list);
    }
    return out;
}

}  // namespace kavro_editor::mcp
