// One-line label fitting with a per-thread cache, and the ruler.
#include <cstdint>
#include <map>
#include <tuple>

#include "detail/interact.h"
#include "editor/timeline/draw.h"

namespace kavro_editor::editor::timeline::paint {

namespace {

using FitKey = std::tuple<std::uint32_t, std::string, std::int64_t>;
constexpr std::size_t FITS_LIMIT = 4000;

// Each thread has its own map, so no lock is needed as long as the reference stays on the thread
// that asked for it.
std::map<FitKey, std::string>& fits() {
    thread_local std::map<FitKey, std::string> cache;
    return cache;
}

/// Byte offsets of the code point starts of `s`, and its length at the end.
std::vector<std::size_t> code_points(std::string_view s) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Skips UTF-8 continuation bytes (10xxxxxx). For "aé", three bytes long, the offsets are
        // 0, 1 and 3, so the code point count is the size less one.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            at.push_back(i);
        }
    }
    at.push_back(s.size());
    return at;
}

}  // namespace

double text_width(std::string_view text, const fonts::FontId& font) { return widgets::detail::measure(font, text, 0); }

std::string fit_text(const fonts::FontId& font, std::string_view text, double max_width) {
    // Written as a negation so that a NaN width also returns empty, before it reaches the integer
    // cast in the key.
    if (!(max_width > 6)) {
        return {};
    }
    // Widths share an entry in steps of 4 points: 100 and 103 both fall in step 25.
    FitKey key{static_cast<std::uint32_t>(font.size * 10), std::string(text),
               static_cast<std::int64_t>(std::floor(max_width / 4))};
    auto& cache = fits();
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    std::string result;
    if (text_width(text, font) <= max_width) {
        result = std::string(text);
    } else {
        const auto at = code_points(text);
        const std::size_t n = at.size() - 1;
        std::size_t lo = 0;
        std::size_t hi = n;
        while (lo < hi) {
            // Rounded up so that `lo = mid` always advances. With `lo` 3 and `hi` 4, rounding down
            // would give 3 again and never end.
            const std::size_t mid = (lo + hi + 1) / 2;
            const std::string candidate = std::string(text.substr(0, at[mid])) + "\u2026";
            if (text_width(candidate, font) <= max_width) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        // When not even one code point fits beside the ellipsis, the result stays empty, and that
        // is cached too.
        if (lo > 0) {
            std::string_view head = text.substr(0, at[lo]);
            while (!head.empty() && (head.back() == ' ' || head.back() == '\t' || head.back() == '\n')) {
                head.remove_suffix(1);
            }
            result = std::string(head) + "\u2026";
        }
    }
    // Checked before the insert, so the map holds at most 4001 entries.
    if (cache.size() > FITS_LIMIT) {
        cache.clear();
    }
    cache.emplace(std::move(key), result);
    return result;
}

void paint_ruler(const ui::Ui& ui, const std::vector<scene::TickDraw>& ticks, const PaintArgs& args) {
    const draw::Pen pen{ui, args.origin};
    const fonts::FontId font = fonts::sf(510, 10.5f);
    // Right end of the latest label, which needs ticks from left to right. A label 20 wide at 100
    // sets it to 129, so a plain tick at 120 is dropped and one at 130 drawn.
    double last = -std::numeric_limits<double>::infinity();
    for (const auto& tick : ticks) {
        const double xr = nearest(tick.x);
        if (tick.label) {
            draw::fill(pen, xr, 8, 1, 11, args.colors.ruler_tick);
            draw::text(pen, *tick.label, font, xr + 5, 13.5, args.colors.ruler_text);
            last = xr + 5 + text_width(*tick.label, font) + 4;
        } else if (last < xr) {
            draw::fill(pen, xr, 8, 1, 6, args.colors.ruler_tick);
        }
    }
}

double peak(const kavro_media::peaks::Peaks& peaks, double t0, double t1) {
    const double s = peaks.bucket_seconds;
    const std::size_t n = std::min(peaks.mins.size(), peaks.maxs.size());
    if (!(s > 0) || n == 0 || !std::isfinite(t0) || !std::isfinite(t1)) {
        return 0;
    }
    const double i0d = std::max(std::floor(t0 / s), 0.0);
    // The last bucket is the one before `t1`, but never before the first. With buckets of 0.5 s, 1
    // to 2 s reads buckets 2 and 3, and 1 to 1.2 s still reads bucket 2.
    double i1d = std::max(i0d, std::floor(t1 / s) - 1);
    i1d = std::min(i1d, static_cast<double>(n) - 1);
    double best = 0;
    // True when `t0` lies past the last bucket. Returning here keeps both casts below within the
    // arrays.
    if (i0d > i1d) {
        return 0;
    }
    for (auto i = static_cast<std::size_t>(i0d); i <= static_cast<std::size_t>(i1d); ++i) {
        // Minimums are negated so that a deep trough counts like a crest: -0.8 and 0.5 give 0.8.
        best = std::max({best, static_cast<double>(peaks.maxs[i]), -static_cast<double>(peaks.mins[i])});
    }
    return best;
}

double wave_scale(geometry::WaveSize size) {
    switch (size) {
        case geometry::WaveSize::Small:
            return 0.6;
        case geometry::WaveSize::Large:
            return 1.7;
        default:
            return 1.0;
    }
}

}  // namespace kavro_editor::editor::timeline::paint
