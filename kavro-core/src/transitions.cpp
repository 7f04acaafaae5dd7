#include "kavro_core/transitions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::transitions {

namespace {

constexpr std::array<std::string_view, 16> CLASSIC_IDS = {
    "dissolve",  "fadeBlack", "fadeWhite", "blur",       "slideLeft", "slideRight", "pushLeft", "pushUp",
    "wipeRight", "wipeDown",  "softWipe",  "circleOpen", "zoomIn",    "zoomOut",    "whipPan",  "spin",
};

constexpr std::string_view LAB_PREFIX = "lab:";
constexpr std::size_t LAB_NAME_MAX = 80;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_lab_id(std::string_view id) {
    if (!id.starts_with(LAB_PREFIX)) return false;
    std::string_view name = id.substr(LAB_PREFIX.size());
    if (name.empty() || name.size() > LAB_NAME_MAX) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

// Frames are kept well inside the 64-bit range so that the differences and sums below cannot overflow, even for
// absurd stored times; NaN counts as frame 0.
constexpr double FRAME_LIMIT = 2305843009213693952.0;  // 2^61

std::int64_t saturate(double f) {
    if (std::isnan(f)) return 0;
    return static_cast<std::int64_t>(std::clamp(f, -FRAME_LIMIT, FRAME_LIMIT));
}

std::int64_t frame_of(double seconds, double rate) { return saturate(std::floor(seconds * rate + 0.5)); }

std::int64_t total_frames(double rate, double duration) {
    return std::max<std::int64_t>(0, saturate(std::ceil(rate * duration - 0.000001)));
}

}  // namespace

bool is_downloaded_id(std::string_view id) {
    constexpr std::string_view prefix = "dl:";
    constexpr std::array<std::size_t, 5> groups = {8, 4, 4, 4, 12};
    if (!id.starts_with(prefix)) return false;
    std::string_view rest = id.substr(prefix.size());
    std::size_t pos = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            if (pos >= rest.size() || rest[pos] != '-') return false;
            ++pos;
        }
        if (rest.size() - pos < groups[g]) return false;
        for (std::size_t k = 0; k < groups[g]; ++k) {
            if (!is_lower_hex(rest[pos + k])) return false;
        }
        pos += groups[g];
    }
    return pos == rest.size();
}

bool is_transition_shape(std::string_view id) {
    return std::find(CLASSIC_IDS.begin(), CLASSIC_IDS.end(), id) != CLASSIC_IDS.end() || is_lab_id(id) ||
           is_downloaded_id(id);
}

std::vector<TransitionWindow> transition_windows(const lists::List<model::Item>& items, double rate, double duration) {
    std::vector<TransitionWindow> windows;
    const std::size_t n = items.size();
    if (n < 2) return windows;
    const std::int64_t total = total_frames(rate, duration);
    // Where cut k begins; the track starts at frame 0 whatever the first cut says, and ends at the last frame.
    auto boundary = [&](std::size_t k) -> std::int64_t {
        if (k == 0) return 0;
        if (k >= n) return total;
        return frame_of(items[k].start, rate);
    };
    for (std::size_t i = 1; i < n; ++i) {
        std::optional<model::TransitionIn> in = model::transition_in(items[i]);
        if (!in || !is_transition_shape(in->type)) continue;
        const std::int64_t prev = boundary(i - 1);
        const std::int64_t here = boundary(i);
        const std::int64_t m = frame_of(items[i].start, rate);
        const std::int64_t next = boundary(i + 1);
        const std::int64_t before = std::max(here, prev) - prev;
        const std::int64_t after = std::max(next, m) - m;
        const std::int64_t wanted = frame_of(in->duration, rate);
        const std::int64_t frames = std::min({before, after, wanted});
        if (frames < 2) continue;
        windows.push_back(TransitionWindow{
            .transition = std::string(in->type),
            .cut = i,
            .first = m - frames / 2,
            .end = m + (frames + 1) / 2,
            .frames = frames,
        });
    }
    return windows;
}

}  // namespace kavro_core::transitions
