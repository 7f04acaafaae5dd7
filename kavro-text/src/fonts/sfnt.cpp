/*
 * Locates tables inside raw sfnt bytes. Both check and table start with face_offset, which turns a
 * face index into the position of that face's table directory, and then walk its 16-byte records.
 * Nothing is kept between calls: the bytes are parsed afresh, and a span returned by table views
 * the caller's data, so that data has to outlive it. wght_axis takes the bytes of an fvar table
 * alone and counts its offsets from their start.
 */
#include "fonts/sfnt.h"

#include <utility>

namespace kavro_text::fonts::sfnt {
namespace {

bool known_version(std::uint32_t v) {
    return v == 0x00010000 || v == 0x4F54544F /* OTTO */ || v == 0x74727565 /* true */ || v == 0x74797031 /* typ1 */;
}

/// Offset of the offset table of face `index`, or none when there is no such face.
std::optional<std::size_t> face_offset(std::span<const std::uint8_t> d, std::uint32_t index, std::string* why) {
    if (d.size() < 12) {
        *why = "unknown magic";
        return std::nullopt;
    }
    std::uint32_t tag = u32(d, 0);
    if (tag == 0x74746366 /* ttcf */) {
        std::uint32_t count = u32(d, 8);
        // The face offsets start at byte 12 with four bytes each, so index 2 is read from bytes 20
        // to 23 and needs at least 24 bytes of data.
        if (index >= count || 12 + std::size_t{index} * 4 + 4 > d.size()) {
            *why = "face index out of bounds";
            return std::nullopt;
        }
        std::size_t at = u32(d, 12 + std::size_t{index} * 4);
        if (at + 12 > d.size() || !known_version(u32(d, at))) {
            *why = "malformed font";
            return std::nullopt;
        }
        return at;
    }
    if (!known_version(tag)) {
        *why = "unknown magic";
        return std::nullopt;
    }
    if (index != 0) {
        *why = "face index out of bounds";
        return std::nullopt;
    }
    return 0;
}

}  // namespace

std::optional<std::string> check(std::span<const std::uint8_t> d, std::uint32_t index) {
    std::string why;
    auto at = face_offset(d, index, &why);
    if (!at) {
        return why;
    }
    std::size_t n = u16(d, *at + 4);
    if (*at + 12 + n * 16 > d.size()) {
        return std::string("malformed table directory");
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t rec = *at + 12 + i * 16;
        std::uint64_t off = u32(d, rec + 8);
        std::uint64_t len = u32(d, rec + 12);
        // Two 32-bit values added in 64 bits cannot wrap, so 0xFFFFFFFF + 2 stays large and fails
        // here instead of passing as 1.
        if (off + len > d.size()) {
            return std::string("malformed table directory");
        }
    }
    return std::nullopt;
}

std::span<const std::uint8_t> table(std::span<const std::uint8_t> d, std::uint32_t index, std::string_view tag) {
    std::string why;
    auto at = face_offset(d, index, &why);
    if (!at || tag.size() != 4) {
        return {};
    }
    // Packed the way u32 reads a record's tag, so "wght" becomes 0x77676874. The casts to uint8_t
    // keep a negative char from spreading its sign bits.
    std::uint32_t want = std::uint32_t(std::uint8_t(tag[0])) << 24 | std::uint32_t(std::uint8_t(tag[1])) << 16 |
                         std::uint32_t(std::uint8_t(tag[2])) << 8 | std::uint32_t(std::uint8_t(tag[3]));
    std::size_t n = u16(d, *at + 4);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t rec = *at + 12 + i * 16;
        if (rec + 16 > d.size()) {
            break;
        }
        if (u32(d, rec) == want) {
            std::uint64_t off = u32(d, rec + 8);
            std::uint64_t len = u32(d, rec + 12);
            if (off + len > d.size()) {
                return {};
            }
            return d.subspan(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
        }
    }
    return {};
}

std::optional<std::pair<float, float>> wght_axis(std::span<const std::uint8_t> fvar) {
    if (fvar.size() < 16) {
        return std::nullopt;
    }
    std::size_t offset = u16(fvar, 4);
    std::size_t count = u16(fvar, 8);
    std::size_t size = u16(fvar, 10);
    // The loop reads 20 bytes of a record, so a smaller stride is raised to that; a stride of 0
    // would read the first record over and over.
    if (size < 20) {
        size = 20;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = offset + i * size;
        if (rec + 20 > fvar.size()) {
            break;
        }
        if (u32(fvar, rec) == 0x77676874 /* wght */) {
            return std::make_pair(fixed16(fvar, rec + 4), fixed16(fvar, rec + 12));
        }
    }
    return std::nullopt;
}

}  // namespace kavro_text::fonts::sfnt
