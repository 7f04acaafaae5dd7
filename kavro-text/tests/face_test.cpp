/*
 * Feeds real, repacked and deliberately damaged fonts to sfnt_of and Face, and checks the metrics
 * read from them or the start of the error message. sfnt_of comes first and yields plain sfnt
 * bytes, from which Face::from_sfnt builds a face; Face::create is given the file's bytes
 * directly. The helpers edit big-endian fields in byte vectors: to_woff1 and to_woff2 wrap a font,
 * and with_table changes one table of a fresh copy.
 */
#include "kavro_text/fonts/face.h"
#include "support.h"

#include <gtest/gtest.h>
#include <woff2/encode.h>
#include <zlib.h>

#include <cstring>

namespace kavro_text::fonts::face {
namespace {

// Big-endian, the byte order of sfnt and WOFF. Bits above the low 16 are dropped, and v must
// already reach at + 1, since nothing here grows it.
void put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    v[at] = static_cast<std::uint8_t>(x >> 8);
    v[at + 1] = static_cast<std::uint8_t>(x);
}
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    put16(v, at, x >> 16);
    put16(v, at + 2, x & 0xFFFF);
}
std::uint32_t get32(const std::vector<std::uint8_t>& v, std::size_t at) {
    // The casts come before the shifts because a bare byte is promoted to int, where a shift by 24
    // can reach the sign bit.
    return std::uint32_t{v[at]} << 24 | std::uint32_t{v[at + 1]} << 16 | std::uint32_t{v[at + 2]} << 8 | v[at + 3];
}

/// Packs sfnt bytes as WOFF 1.0 with every table compressed.
std::vector<std::uint8_t> to_woff1(const std::vector<std::uint8_t>& sfnt) {
    std::size_t n = static_cast<std::size_t>(sfnt[4] << 8 | sfnt[5]);
    // Reserves the 44-byte header and 20 bytes of directory per table, so that table data appended
    // later starts behind them. With 10 tables the data starts at 244.
    std::vector<std::uint8_t> out(44 + n * 20, 0);
    std::memcpy(out.data(), "wOFF", 4);
    put32(out, 4, get32(sfnt, 0));
    put16(out, 12, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // An sfnt record is 16 bytes, after a 12-byte header: tag, checksum, offset and length,
        // four bytes each.
        std::size_t rec = 12 + i * 16;
        std::uint32_t off = get32(sfnt, rec + 8), len = get32(sfnt, rec + 12);
        uLongf size = compressBound(len);
        std::vector<std::uint8_t> z(size);
        // size goes in as the room in z and comes back as the bytes used, so z is longer than its
        // content from here on.
        compress(z.data(), &size, sfnt.data() + off, len);
        if (size >= len) {  // tables that do not shrink are stored as they are
            z.assign(sfnt.begin() + off, sfnt.begin() + off + len);
            size = len;
        }
        // Taken before the insert, because the directory entry needs the offset where this table
        // starts.
        std::size_t at = out.size();
        out.insert(out.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(size));
        // WOFF tables start on four-byte boundaries. The padding is left out of the length written
        // below: 13 bytes take up 16 but are recorded as 13.
        while (out.size() % 4) {
            out.push_back(0);
        }
        std::size_t dir = 44 + i * 20;
        put32(out, dir, get32(sfnt, rec));
        put32(out, dir + 4, static_cast<std::uint32_t>(at));
        put32(out, dir + 8, static_cast<std::uint32_t>(size));
        put32(out, dir + 12, len);
        put32(out, dir + 16, get32(sfnt, rec + 4));
    }
    // The total length goes in last, once every table and its padding has been appended.
    put32(out, 8, static_cast<std::uint32_t>(out.size()));
    return out;
}

/// Lohit Devanagari packed as WOFF2 (made once: packing takes half a second).
const std::vector<std::uint8_t>& lohit_woff2();

std::vector<std::uint8_t> to_woff2(const std::vector<std::uint8_t>& sfnt) {
    std::size_t size = woff2::MaxWOFF2CompressedSize(sfnt.data(), sfnt.size());
    std::vector<std::uint8_t> out(size);
    // size holds the capacity going in and the packed length coming out; the resize below cuts off
    // the unused rest.
    EXPECT_TRUE(woff2::ConvertTTFToWOFF2(sfnt.data(), sfnt.size(), out.data(), &size));
    out.resize(size);
    return out;
}

const std::vector<std::uint8_t>& lohit_woff2() {
    // A function-local static is built on the first call, so tests that never ask for the packed
    // font do not pay for it.
    static const std::vector<std::uint8_t> packed = to_woff2(test::read_bytes(test::LOHIT));
    return packed;
}

TEST(SfntOf, RefusesShortDataAndUnpacksBothWoffs) {
    EXPECT_EQ(sfnt_of(std::vector<std::uint8_t>{1, 2, 3}).error().message, "not a font");
    // Four bytes are enough to look at a signature. An unknown one passes through sfnt_of, and it
    // is the face built from it that refuses.
    std::vector<std::uint8_t> four{9, 9, 9, 9};
    ASSERT_TRUE(sfnt_of(four));
    auto f = Face::from_sfnt(std::make_shared<std::vector<std::uint8_t>>(four), 0, "X", Fixed{400}, false);
    ASSERT_FALSE(f);
    EXPECT_TRUE(f.error().message.starts_with("font: ")) << f.error().message;

    auto ttf = test::read_bytes(test::LOHIT);
    auto w1 = sfnt_of(to_woff1(ttf));
    ASSERT_TRUE(w1) << w1.error().message;
    auto w2 = sfnt_of(lohit_woff2());
    ASSERT_TRUE(w2) << w2.error().message;
    for (const auto* bytes : {&*w1, &*w2}) {
        auto face = Face::from_sfnt(std::make_shared<std::vector<std::uint8_t>>(*bytes), 0, "D", Fixed{400}, false);
        ASSERT_TRUE(face) << face.error().message;
        EXPECT_TRUE((*face)->has(U'ह'));
        EXPECT_EQ((*face)->units_per_em, 1024);
    }
}

TEST(SfntOf, DamagedWoffsGiveTheirPrefix) {
    auto ttf = test::read_bytes(test::LOHIT);
    auto w1 = to_woff1(ttf);
    // 200 bytes leave the header and at most seven whole directory entries (44 + 7 * 20 = 184),
    // while the header still announces the full table count.
    w1.resize(200);
    EXPECT_TRUE(sfnt_of(w1).error().message.starts_with("WOFF: ")) << sfnt_of(w1).error().message;
    // auto drops the reference, so the cut below is made to a copy and the shared packed font
    // stays whole for other tests.
    auto w2 = lohit_woff2();
    w2.resize(w2.size() / 2);
    EXPECT_TRUE(sfnt_of(w2).error().message.starts_with("WOFF2: ")) << sfnt_of(w2).error().message;
    // A WOFF header claiming tables past the end of the file.
    std::vector<std::uint8_t> lying(44, 0);
    std::memcpy(lying.data(), "wOFF", 4);
    // 500 tables would need a directory of 10000 bytes, but the data ends right after the 44-byte
    // header.
    put16(lying, 12, 500);
    EXPECT_TRUE(sfnt_of(lying).error().message.starts_with("WOFF: "));
}

TEST(Face, ReadsMetricsAxisAndNames) {
    auto dejavu = test::load_face(test::DEJAVU, "Dj");
    EXPECT_EQ(dejavu->family, "Dj");
    EXPECT_EQ(dejavu->ascent, 1901);
    EXPECT_EQ(dejavu->descent, 483);
    EXPECT_FALSE(dejavu->wght_axis);
    EXPECT_TRUE(dejavu->has(U'A'));
    EXPECT_FALSE(dejavu->has(U'中'));
    // Reads the name from the font's own bytes, unlike family, which is the name given when the
    // face was loaded.
    EXPECT_EQ(Face::name_family(*dejavu->data, 0), "DejaVu Sans");

    auto inter = test::load_face(test::INTER, "Inter", Range{100, 900});
    ASSERT_TRUE(inter->wght_axis);
    EXPECT_EQ(inter->wght_axis->first, 100);
    EXPECT_EQ(inter->wght_axis->second, 900);
    EXPECT_TRUE(inter->typo);

    // Collections: each face by its index; an index past the end is refused.
    auto bytes = test::read_bytes(test::WQY);
    EXPECT_TRUE(Face::create(bytes, 1, "W", Fixed{400}, false));
    auto past = Face::create(bytes, 7, "W", Fixed{400}, false);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "font: face index out of bounds");
}

/// A copy of DejaVu Sans with one table's bytes changed by `edit`.
std::vector<std::uint8_t> with_table(
    const char* tag, const std::function<void(std::vector<std::uint8_t>&, std::size_t, std::size_t)>& edit) {
    auto d = test::read_bytes(test::DEJAVU);
    std::size_t n = static_cast<std::size_t>(d[4] << 8 | d[5]);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t rec = 12 + i * 16;
        if (std::memcmp(d.data() + rec, tag, 4) == 0) {
            // edit receives the bytes, the position of the table's record and the offset of its
            // data, so it can change either the directory or the content. It is not called when no
            // record has the tag, and the copy then stays as read.
            edit(d, rec, get32(d, rec + 8));
        }
    }
    return d;
}

TEST(Face, FallsBackToWindowsMetricsAndRefusesShortHead) {
    auto zero_hhea = with_table("hhea", [](auto& d, std::size_t, std::size_t off) {
        // Offsets 4 and 6 of hhea are the ascender and the descender. With both at zero, positive
        // metrics have to come from elsewhere in the font.
        put16(d, off + 4, 0);
        put16(d, off + 6, 0);
    });
    auto f = Face::create(zero_hhea, 0, "Z", Fixed{400}, false);
    ASSERT_TRUE(f);
    EXPECT_GT((*f)->ascent, 0);
    EXPECT_GT((*f)->descent, 0);

    // Offset 12 of the record is the length. A head table is 54 bytes long, so 20 leaves its later
    // fields outside.
    auto short_head = with_table("head", [](auto& d, std::size_t rec, std::size_t) { put32(d, rec + 12, 20); });
    EXPECT_EQ(Face::create(short_head, 0, "H", Fixed{400}, false).error().message, "head: out of bounds");
    auto no_head =
        with_table("head", [](auto& d, std::size_t rec, std::size_t) { std::memcpy(d.data() + rec, "hexd", 4); });
    EXPECT_EQ(Face::create(no_head, 0, "H", Fixed{400}, false).error().message, "head: missing table");
    // Only the record's offset field changes; it then points far past the end of the file.
    auto outside = with_table("glyf", [](auto& d, std::size_t rec, std::size_t) { put32(d, rec + 8, 0x7FFFFFF0); });
    EXPECT_TRUE(Face::create(outside, 0, "H", Fixed{400}, false).error().message.starts_with("font: "));
}

}  // namespace
}  // namespace kavro_text::fonts::face
