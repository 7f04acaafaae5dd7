/*
 * Writes GIF files byte by byte from plain descriptions, so that tests control details an encoder
 * would choose itself. bytes emits the header and global palette, then for each frame its control
 * block, descriptor, optional palette and pixels. The pixels are valid LZW data that never uses a
 * table entry, so they are not compressed. Sizes and offsets are written as given: an empty
 * screen, or a frame reaching past it, goes into the file unchanged.
 */
#include "support/gif.h"

#include <algorithm>

namespace media_test::gif_file {

namespace {

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// The size field of a palette: it holds 2^(field + 1) colours.
unsigned size_field(std::size_t colours) {
    unsigned field = 0;
    while ((std::size_t{2} << field) < colours && field < 7) ++field;
    return field;
}

void put_palette(std::string& out, const std::vector<Colour>& palette) {
    const std::size_t padded = std::size_t{2} << size_field(palette.size());
    for (std::size_t i = 0; i < padded; ++i) {
        // A reader works out the palette's length from the size field alone, so the unused entries
        // must be present; 3 colours are followed by one black.
        const Colour c = i < palette.size() ? palette[i] : Colour{0, 0, 0};
        out.append(reinterpret_cast<const char*>(c.data()), 3);
    }
}

// Codes of a fixed width, least significant bit first, cut into sub-blocks of at most 255 bytes.
class CodeWriter {
  public:
    explicit CodeWriter(unsigned width) : width_(width) {}
    void put(unsigned code) {
        // The code goes above the bits still waiting, of which there are at most 7. It is not
        // masked, so it must fit the width. At width 3, the codes 4, 0, 5 become the bytes 44 01
        // in hex.
        bits_ |= std::uint64_t{code} << count_;
        count_ += width_;
        while (count_ >= 8) {
            data_.push_back(static_cast<char>(bits_ & 0xff));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish(std::string& out) {
        if (count_ > 0) data_.push_back(static_cast<char>(bits_ & 0xff));
        for (std::size_t at = 0; at < data_.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data_.size() - at);
            out.push_back(static_cast<char>(n));
            out.append(data_, at, n);
        }
        // An empty sub-block ends the data.
        out.push_back(0);
    }

  private:
    unsigned width_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    std::string data_;
};

// The rows of a frame in the order the file stores them.
std::vector<std::uint16_t> row_order(std::uint16_t height, bool interlaced) {
    std::vector<std::uint16_t> rows;
    if (!interlaced) {
        for (std::uint16_t y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // Four passes; 8 rows come out as 0, 4, 2, 6, 1, 3, 5, 7.
    for (const auto& [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = first; y < height; y += step) rows.push_back(static_cast<std::uint16_t>(y));
    }
    return rows;
}

void put_pixels(std::string& out, const Frame& f, unsigned min_code_size) {
    out.push_back(static_cast<char>(min_code_size));
    const unsigned clear = 1u << min_code_size;
    // Every code after a clear adds a table entry; a clear before the table reaches the next code width keeps
    // all codes one bit wider than the indices.
    const unsigned run = clear - 2;
    CodeWriter codes(min_code_size + 1);
    codes.put(clear);
    unsigned since_clear = 0;
    // `coded` can end the data early while the descriptor still claims the full size.
    std::size_t left = f.coded.value_or(std::size_t{f.width} * f.height);
    for (const std::uint16_t y : row_order(f.height, f.interlaced)) {
        for (std::size_t x = 0; x < f.width && left > 0; ++x, --left) {
            const std::size_t at = std::size_t{y} * f.width + x;
            if (since_clear == run) {
                codes.put(clear);
                since_clear = 0;
            }
            // The mask keeps an index from turning into the clear or end code. Pixels without an
            // index become 0, so a frame may leave its indices out.
            codes.put(at < f.indices.size() ? f.indices[at] & (clear - 1) : 0);
            ++since_clear;
        }
    }
    codes.put(clear + 1);
    codes.finish(out);
}

}  // namespace

std::string bytes(const File& file) {
    std::string out = "GIF89a";
    put16(out, file.width);
    put16(out, file.height);
    const unsigned global_field = size_field(file.palette.size());
    out.push_back(static_cast<char>(file.palette.empty() ? 0 : 0x80 | global_field));
    out.push_back(0);  // background colour index
    out.push_back(0);  // no aspect ratio
    if (!file.palette.empty()) put_palette(out, file.palette);
    for (const Frame& f : file.frames) {
        out += "\x21\xf9\x04";
        out.push_back(static_cast<char>((static_cast<unsigned>(f.disposal) << 2) | (f.transparent ? 1 : 0)));
        put16(out, f.delay_cs);
        out.push_back(static_cast<char>(f.transparent.value_or(0)));
        out.push_back(0);
        out.push_back(',');
        put16(out, f.x);
        put16(out, f.y);
        put16(out, f.width);
        put16(out, f.height);
        const unsigned local_field = size_field(f.palette.size());
        out.push_back(static_cast<char>((f.palette.empty() ? 0 : 0x80 | local_field) | (f.interlaced ? 0x40 : 0)));
        if (!f.palette.empty()) put_palette(out, f.palette);
        // The code size follows the palette the frame really uses. GIF allows no less than 2, even
        // for two colours.
        const unsigned field = f.palette.empty() ? global_field : local_field;
        put_pixels(out, f, std::max(2u, field + 1));
    }
    out.push_back(';');
    return out;
}

}  // namespace media_test::gif_file
