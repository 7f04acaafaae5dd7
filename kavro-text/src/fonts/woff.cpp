// Unpacking WOFF 1.0 (zlib per table, done here) and WOFF 2.0 (through the woff2 library) into sfnt bytes.
#include "fonts/woff.h"

#include "fonts/sfnt.h"

#include <woff2/decode.h>
#include <zlib.h>

#include <algorithm>
#include <exception>

namespace kavro_text::fonts::woff {
namespace {

// Unpacked fonts larger than this are refused: no font the program draws comes near it, and a hostile
// header must not make us allocate gigabytes.
constexpr std::size_t MAX_SFNT = 64u << 20;

// Writes big-endian, high byte first, and drops whatever is above bit 15 of `v`. The vector must
// already reach past `at + 1`, since nothing here grows it.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put16(out, at, v >> 16);
    put16(out, at + 2, v & 0xFFFF);
}

}  // namespace

tl::expected<std::vector<std::uint8_t>, std::string> unpack_woff1(std::span<const std::uint8_t> d) {
    using sfnt::u16;
    using sfnt::u32;
    if (d.size() < 44) {
        return tl::make_unexpected("WOFF: header too short");
    }
    std::uint32_t flavor = u32(d, 4);
    std::size_t n = u16(d, 12);
    // `n` comes from a 16-bit field, so 44 + n * 20 stays small and cannot wrap. Once this passes,
    // the reads of 20-byte directory entries below stay inside `d`.
    if (44 + n * 20 > d.size()) {
        return tl::make_unexpected("WOFF: table directory out of bounds");
    }
    std::size_t head = 12 + n * 16;
    std::size_t total = head;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t orig = u32(d, 44 + i * 20 + 12);
        // Tables start on 4-byte boundaries, so a table of 5 bytes takes 8. The limit is checked
        // after each addition, before anything is allocated.
        total += (orig + 3) & ~std::size_t{3};
        if (total > MAX_SFNT) {
            return tl::make_unexpected("WOFF: font too large");
        }
    }
    // Zero filling also supplies the padding bytes after each table, which nothing writes later.
    std::vector<std::uint8_t> out(total, 0);
    put32(out, 0, flavor);
    put16(out, 4, static_cast<std::uint32_t>(n));
    // The binary search fields of the sfnt header come from the largest power of two not above
    // `n`. For 10 tables that is 8, giving 128, 3 and 160 - 128 = 32.
    std::uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    put16(out, 6, pow2 * 16);
    put16(out, 8, log2);
    put16(out, 10, static_cast<std::uint32_t>(n * 16 - pow2 * 16));
    std::size_t at = head;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t rec = 44 + i * 20;
        std::uint32_t tag = u32(d, rec);
        // Held in 64 bits so that the sum of two 32-bit values cannot wrap past the bounds check.
        std::uint64_t off = u32(d, rec + 4);
        std::uint64_t comp = u32(d, rec + 8);
        std::size_t orig = u32(d, rec + 12);
        if (off + comp > d.size() || comp > orig) {
            return tl::make_unexpected("WOFF: table data out of bounds");
        }
        auto src = d.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(comp));
        // Equal lengths mean the table is stored raw, and a shorter one is a zlib stream. A longer
        // one was refused above.
        if (comp == orig) {
            std::copy(src.begin(), src.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            // `got` goes in as the room for this table and comes back as the bytes written, so
            // zlib cannot run into the next table. A stream that ends early is caught by comparing
            // it with `orig`.
            uLongf got = static_cast<uLongf>(orig);
            int rc = uncompress(out.data() + at, &got, src.data(), static_cast<uLong>(src.size()));
            if (rc != Z_OK || got != orig) {
                return tl::make_unexpected("WOFF: a table does not inflate");
            }
        }
        std::size_t dir = 12 + i * 16;
        put32(out, dir, tag);
        put32(out, dir + 4, u32(d, rec + 16));
        put32(out, dir + 8, static_cast<std::uint32_t>(at));
        put32(out, dir + 12, static_cast<std::uint32_t>(orig));
        // The same rounding as in the sizing loop, so the last table ends within `total`.
        at += (orig + 3) & ~std::size_t{3};
    }
    return out;
}

tl::expected<std::vector<std::uint8_t>, std::string> unpack_woff2(std::span<const std::uint8_t> d) {
    // Anything thrown below, such as a failed allocation, becomes an ordinary error value.
    try {
        std::size_t size = woff2::ComputeWOFF2FinalSize(d.data(), d.size());
        if (size == 0 || size > MAX_SFNT) {
            return tl::make_unexpected("WOFF2: invalid or oversized font");
        }
        std::vector<std::uint8_t> out(size);
        woff2::WOFF2MemoryOut sink(out.data(), out.size());
        if (!woff2::ConvertWOFF2ToTTF(d.data(), d.size(), &sink)) {
            return tl::make_unexpected("WOFF2: the data does not unpack");
        }
        // The computed size only sets the room for the output. The sink knows how much was really
        // written, and the rest is cut off.
        out.resize(sink.Size());
        return out;
    } catch (const std::exception& e) {
        return tl::make_unexpected(std::string("WOFF2: ") + e.what());
    }
}

}  // namespace kavro_text::fonts::woff
