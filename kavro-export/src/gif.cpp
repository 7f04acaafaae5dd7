// The GIF writer: change mask, median-cut palette, LZW and the GIF89a blocks.
#include "kavro_export/gif.h"

#include "detail/gif_bins.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kavro_export::gif {

using detail::bin_of;

namespace {

// Turns full RGBA frames into a GIF stream, writing only what changed from frame to frame. The
// header goes out with the first frame, or at the end when there was none. Each frame is compared
// with previous_, cropped to the box around its changed pixels, given its own palette, packed by
// the LZW coder and cut into length-prefixed blocks. previous_ ties the frames together, so they
// must be added in display order, and finish comes last. The first failed write ends a call with
// an error.
constexpr unsigned CHANGE_THRESHOLD = 3;
// The last index of a 256-entry table. It stays free because quantize makes at most 255 colours,
// numbered 0 to 254.
constexpr std::uint8_t TRANSPARENT = 255;

// Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01. Bits above the sixteenth are
// dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t x) {
    out.push_back(static_cast<std::uint8_t>(x & 0xFF));
    out.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
}

// LSB-first bit packing of codes.
struct Bits {
    std::vector<std::uint8_t> bytes;
    std::uint32_t acc = 0;
    int used = 0;
    // At most 7 bits wait in acc between calls, so a 12-bit code brings it to 19 and never
    // overflows the 32.
    void put(std::uint32_t code, int width) {
        acc |= code << used;
        used += width;
        while (used >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            used -= 8;
        }
    }
    // Pads the last partial byte with zero bits and leaves the packer empty.
    void flush() {
        if (used > 0) bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
        acc = 0;
        used = 0;
    }
};

}  // namespace

// Delays in hundredths of a second. Each is the difference of two rounded frame times, so rounding
// errors do not add up: at 30 fps the times 0, 3, 7, 10 give delays 3, 4, 3. An fps of zero gives
// times that are not finite, and the delays become 0.
std::vector<std::uint16_t> frame_delays(std::size_t n, double fps) {
    std::vector<std::uint16_t> out;
    out.reserve(n);
    auto at = [&](std::size_t i) { return std::floor(static_cast<double>(i) * 100 / fps + 0.5); };
    for (std::size_t i = 0; i < n; ++i) {
        const double d = at(i + 1) - at(i);
        out.push_back(static_cast<std::uint16_t>(std::clamp(std::isfinite(d) ? d : 0.0, 0.0, 65535.0)));
    }
    return out;
}

// Every index must be below 1 << min_code_size, since the codes from there on are the clear code,
// the end code and the dictionary's entries. Empty input gives just the clear and end codes.
std::vector<std::uint8_t> lzw_encode(std::span<const std::uint8_t> indices, int min_code_size) {
    const std::uint32_t clear = 1U << min_code_size, end = clear + 1;
    std::uint32_t next = clear + 2;
    int width = min_code_size + 1;
    std::unordered_map<std::uint32_t, std::uint16_t> dictionary;
    dictionary.reserve(4096);
    Bits bits;
    bits.put(clear, width);
    if (!indices.empty()) {
        std::uint32_t current = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            // A known run's code (12 bits at most) and the next index (8 bits) make one unique
            // key, so runs are never stored as strings.
            const std::uint32_t key = current << 8 | indices[i];
            if (auto it = dictionary.find(key); it != dictionary.end()) {
                current = it->second;
                continue;
            }
            bits.put(current, width);
            if (next < 4096) {
                dictionary.emplace(key, static_cast<std::uint16_t>(next));
                // The width grows when the entry just added is the first that needs another bit.
                // With min_code_size 2, codes start 3 bits wide and entry 8 makes them 4.
                if (next == (1U << width)) ++width;
                ++next;
            } else {
                // Codes stop at 12 bits, so a full table is dropped. The clear code still goes out
                // at the old width, before the reset.
                bits.put(clear, width);
                dictionary.clear();
                width = min_code_size + 1;
                next = clear + 2;
            }
            current = indices[i];
        }
        bits.put(current, width);
    }
    bits.put(end, width);
    bits.flush();
    return bits.bytes;
}

// Each block is a length byte and up to 255 bytes, and a zero length ends the list: 600 bytes
// become blocks of 255, 255 and 90, then 0.
std::vector<std::uint8_t> sub_blocks(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + bytes.size() / 255 + 2);
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
}

// The stream is used by reference and must outlive the encoder. previous_ holds three bytes per
// pixel, without alpha.
GifEncoder::GifEncoder(std::uint32_t width, std::uint32_t height, std::ostream& out)
    : out_(out), previous_(std::size_t{width} * height * 3, 0), width_(width), height_(height) {}

// A stream that failed once stays failed, so later writes report the error too.
tl::expected<void, job::ExportError> GifEncoder::put(const std::vector<std::uint8_t>& bytes) {
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out_) return tl::make_unexpected(job::ExportError::failed("Writing the GIF failed: the disk may be full."));
    return {};
}

tl::expected<void, job::ExportError> GifEncoder::start() {
    std::vector<std::uint8_t> head = {'G', 'I', 'F', '8', '9', 'a'};
    put16(head, width_);
    put16(head, height_);
    head.insert(head.end(), {0x70, 0, 0});
    // The repeat count of 0 means endless. loop_ counts only until the header is written.
    if (loop_) {
        head.insert(head.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01});
        put16(head, 0);
        head.push_back(0);
    }
    started_ = true;
    return put(head);
}

tl::expected<void, job::ExportError> GifEncoder::add_frame(std::span<const std::uint8_t> rgba, std::uint16_t delay) {
    if (!started_) {
        if (auto r = start(); !r) return r;
    }
    const std::size_t w = width_, h = height_;
    if (rgba.size() != w * h * 4)
        return tl::make_unexpected(job::ExportError::failed("A GIF frame has the wrong size."));
    // On the first frame every pixel counts as changed, even one equal to the black that previous_
    // starts with.
    std::vector<bool> changed(w * h, first_);
    std::size_t x0 = w, y0 = h, x1 = 0, y1 = 0;
    bool any = false;
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            bool c = first_;
            for (int k = 0; k < 3 && !c; ++k) {
                const int d = static_cast<int>(rgba[i * 4 + k]) - static_cast<int>(previous_[i * 3 + k]);
                // A difference of 3 is left alone and 4 is redrawn. The comparison is with the
                // colour last drawn, so slow drift still shows: 100, 102, 104 redraws at 104.
                c = static_cast<unsigned>(std::abs(d)) > CHANGE_THRESHOLD;
            }
            if (!c) continue;
            changed[i] = true;
            any = true;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    // The flags keep the earlier picture in place and turn on a transparent index, which is how
    // unchanged pixels show through.
    std::vector<std::uint8_t> frame = {0x21, 0xF9, 0x04, 0x05};
    put16(frame, delay);
    if (!any) {
        // Nothing changed: one transparent pixel that carries the delay.
        frame.insert(frame.end(), {1, 0, 0x2C});
        put16(frame, 0);
        put16(frame, 0);
        put16(frame, 1);
        put16(frame, 1);
        // A two-entry table of black that is never seen, as index 1 is the transparent one. The
        // code size is 2, the smallest GIF allows.
        frame.insert(frame.end(), {0x80, 0, 0, 0, 0, 0, 0, 2});
        const std::uint8_t one[] = {1};
        const auto data = sub_blocks(lzw_encode(one, 2));
        frame.insert(frame.end(), data.begin(), data.end());
        first_ = false;
        return put(frame);
    }
    Palette palette = quantize(rgba, changed);
    std::vector<std::uint8_t> indices;
    indices.reserve((x1 - x0 + 1) * (y1 - y0 + 1));
    for (std::size_t y = y0; y <= y1; ++y) {
        for (std::size_t x = x0; x <= x1; ++x) {
            const std::size_t i = y * w + x;
            if (!changed[i]) {
                indices.push_back(TRANSPARENT);
                continue;
            }
            const std::uint8_t* px = &rgba[i * 4];
            // A reference into the lookup: the first pixel of a bin searches for the nearest
            // entry, and the bin's later pixels in this frame reuse it.
            std::int16_t& slot = palette.lookup[bin_of(px)];
            if (slot < 0) {
                int best = 0;
                long best_d = -1;
                for (std::size_t k = 0; k < palette.size; ++k) {
                    long d = 0;
                    for (int c = 0; c < 3; ++c) {
                        const long e = static_cast<long>(px[c]) - palette.colours[k * 3 + c];
                        d += e * e;
                    }
                    if (best_d < 0 || d < best_d) {
                        best_d = d;
                        best = static_cast<int>(k);
                    }
                }
                slot = static_cast<std::int16_t>(best);
            }
            indices.push_back(static_cast<std::uint8_t>(slot));
            // Keeps the true colour, not the palette's, so that palette error alone does not mark
            // the pixel as changed next time.
            std::copy(px, px + 3, &previous_[i * 3]);
        }
    }
    frame.insert(frame.end(), {TRANSPARENT, 0, 0x2C});
    put16(frame, static_cast<std::uint32_t>(x0));
    put16(frame, static_cast<std::uint32_t>(y0));
    put16(frame, static_cast<std::uint32_t>(x1 - x0 + 1));
    put16(frame, static_cast<std::uint32_t>(y1 - y0 + 1));
    // Announces a table of 256 entries for this frame, so palette.colours must supply 768 bytes
    // however few are used.
    frame.push_back(0x87);
    frame.insert(frame.end(), palette.colours.begin(), palette.colours.end());
    frame.push_back(8);
    const auto data = sub_blocks(lzw_encode(indices, 8));
    frame.insert(frame.end(), data.begin(), data.end());
    first_ = false;
    return put(frame);
}

tl::expected<void, job::ExportError> GifEncoder::finish() {
    if (!started_) {
        if (auto r = start(); !r) return r;
    }
    if (auto r = put({0x3B}); !r) return r;
    // Buffered bytes may fail only here, so the stream is checked once more after the flush.
    out_.flush();
    if (!out_) return tl::make_unexpected(job::ExportError::failed("Writing the GIF failed: the disk may be full."));
    return {};
}

}  // namespace kavro_export::gif
