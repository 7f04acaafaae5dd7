// The median-cut palette of a GIF frame.
#include "kavro_export/gif.h"

#include "detail/gif_bins.h"

#include <algorithm>
#include <cmath>

namespace kavro_export::gif {

using detail::bin_of;

namespace {

// Picks up to 255 colours for a frame's changed pixels by median cut. The pixels are counted into
// 32 × 32 × 32 bins, and one box holding all used bins is split again and again, the most populous
// divisible box first. Each final box gives one palette entry, the mean of its pixels. The limit
// leaves index 255 to the writer for transparency.
constexpr std::size_t MAX_COLOURS = 255;

struct Bin {
    // The sums are of full 8-bit values, so the means are finer than the bins' 5-bit steps.
    std::uint32_t count = 0;
    std::uint64_t r = 0, g = 0, b = 0;
};

// Axis 0, 1, 2 is red, green, blue, 5 bits each from the top: bin 1058 gives 1, 1, 2. It must
// match the layout of bin_of.
unsigned channel(std::size_t bin, int axis) { return static_cast<unsigned>(bin >> (10 - 5 * axis)) & 31; }

struct Box {
    std::vector<std::uint16_t> bins;
    std::uint64_t count = 0;
    unsigned range = 0;
    int axis = 0;
};

// Finds the channel with the widest spread, the earlier one on a tie. A range of 0 means a single
// bin, which cannot be split.
Box box_of(std::vector<std::uint16_t> bins, const std::vector<Bin>& histogram) {
    Box box;
    box.bins = std::move(bins);
    std::array<unsigned, 3> lo{31, 31, 31}, hi{0, 0, 0};
    for (auto bin : box.bins) {
        box.count += histogram[bin].count;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], channel(bin, a));
            hi[a] = std::max(hi[a], channel(bin, a));
        }
    }
    for (int a = 0; a < 3; ++a) {
        if (!box.bins.empty() && hi[a] - lo[a] > box.range) {
            box.range = hi[a] - lo[a];
            box.axis = a;
        }
    }
    return box;
}

}  // namespace

Palette quantize(std::span<const std::uint8_t> rgba, const std::vector<bool>& changed) {
    std::vector<Bin> histogram(32'768);
    for (std::size_t i = 0; i < changed.size() && i * 4 + 3 < rgba.size(); ++i) {
        if (!changed[i]) continue;
        Bin& b = histogram[bin_of(&rgba[i * 4])];
        ++b.count;
        b.r += rgba[i * 4];
        b.g += rgba[i * 4 + 1];
        b.b += rgba[i * 4 + 2];
    }
    std::vector<std::uint16_t> used;
    for (std::size_t i = 0; i < histogram.size(); ++i)
        if (histogram[i].count > 0) used.push_back(static_cast<std::uint16_t>(i));
    std::vector<Box> boxes;
    if (!used.empty()) boxes.push_back(box_of(std::move(used), histogram));

    while (boxes.size() < MAX_COLOURS) {
        auto pick = boxes.end();
        for (auto it = boxes.begin(); it != boxes.end(); ++it)
            if (it->range != 0 && (pick == boxes.end() || it->count > pick->count)) pick = it;
        if (pick == boxes.end()) break;
        const int axis = pick->axis;
        std::vector<std::uint16_t> bins = pick->bins;
        // Stable, so bins level on this channel keep their order and the same frame gives the same
        // palette.
        std::stable_sort(bins.begin(), bins.end(),
                         [&](std::uint16_t a, std::uint16_t b) { return channel(a, axis) < channel(b, axis); });
        std::uint64_t sum = 0;
        std::size_t split = bins.size();
        for (std::size_t i = 0; i < bins.size(); ++i) {
            sum += histogram[bins[i]].count;
            // Cuts where half the pixels are reached, or earlier if needed to leave a bin for the
            // upper half.
            if (2 * sum >= pick->count || i + 2 >= bins.size()) {
                split = i + 1;
                break;
            }
        }
        while (split < bins.size() && channel(bins[split], axis) == channel(bins[split - 1], axis)) ++split;
        // Bins level on the axis stay together, which can push the cut to the end. It then goes
        // after the first level instead: values 3, 9, 9 split into 3 and 9, 9. A range above 0
        // ensures that both halves hold something.
        if (split >= bins.size()) {
            split = 1;
            while (split < bins.size() && channel(bins[split], axis) == channel(bins[0], axis)) ++split;
        }
        std::vector<std::uint16_t> low(bins.begin(), bins.begin() + static_cast<std::ptrdiff_t>(split));
        std::vector<std::uint16_t> high(bins.begin() + static_cast<std::ptrdiff_t>(split), bins.end());
        // Taken as an index because the insert can move the boxes and leave pick dangling.
        const auto at = pick - boxes.begin();
        boxes[static_cast<std::size_t>(at)] = box_of(std::move(low), histogram);
        boxes.insert(boxes.begin() + at + 1, box_of(std::move(high), histogram));
    }

    Palette p;
    p.size = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::uint64_t r = 0, g = 0, b = 0;
        for (auto bin : boxes[i].bins) {
            r += histogram[bin].r;
            g += histogram[bin].g;
            b += histogram[bin].b;
        }
        // Never zero, since boxes hold only used bins. The mean is rounded to nearest: a sum of
        // 301 over 2 pixels gives 151.
        const double n = static_cast<double>(boxes[i].count);
        p.colours[i * 3] = static_cast<std::uint8_t>(std::min(255.0, std::floor(static_cast<double>(r) / n + 0.5)));
        p.colours[i * 3 + 1] = static_cast<std::uint8_t>(std::min(255.0, std::floor(static_cast<double>(g) / n + 0.5)));
        p.colours[i * 3 + 2] = static_cast<std::uint8_t>(std::min(255.0, std::floor(static_cast<double>(b) / n + 0.5)));
    }
    return p;
}

}  // namespace kavro_export::gif
