// LUT files on their way in: .cube text written back and read again, .3dl text converted with its scale and entry
// order, the import's resampling, and hostile files refused whole with one sentence.
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/lut.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lut_import_test {
namespace {

namespace cube = kavro_render::colour::cube;
namespace lut = kavro_render::colour::lut;

using lut::Rgb;

// Each channel is treated differently, so a swapped axis or channel shows up as wrong numbers: the
// point (1, 0, 0) gives (0, 1, 0.5), while (0, 0, 1) gives (1, 1, 0). Inputs within 0 to 1 give
// results in that range too.
Rgb mixed(const Rgb& c) { return {c[2], 1 - c[1], c[0] * 0.5}; }

// A .3dl text of n points a side, blue fastest, holding f of each grid point in integers of `top` (1023, 4095 …),
// with an optional Mesh line.
std::string three_dl(std::uint32_t n, double top, std::string_view head = "") {
    std::string out(head);
    // The first line after the head lists the grid steps as integers: with n = 17 and top = 1023,
    // step 1 is 63.94 and is written as 64. n must be at least 2, since n - 1 is the divisor.
    for (std::uint32_t i = 0; i < n; ++i) out += fmt::format("{} ", std::lround(top * i / (n - 1)));
    out += '\n';
    for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t g = 0; g < n; ++g)
            for (std::uint32_t b = 0; b < n; ++b) {
                const Rgb v = mixed({double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1)});
                // Rounding moves a value by at most half an integer step. Green is 1 wherever g is
                // 0, so top itself is among the values and a reader can tell the scale from the
                // largest one.
                out += fmt::format("{} {} {}\n", std::lround(v[0] * top), std::lround(v[1] * top),
                                   std::lround(v[2] * top));
            }
    return out;
}

// A tiny negative number has to come out as plain 0, without a minus sign, and digits are rounded,
// not cut: 12.3456789 ends in 679.
TEST(NumberText, SixDecimalsTrimmed) {
    const std::pair<double, std::string_view> cases[] = {
        {0.5, "0.5"}, {1, "1"}, {0.0000004, "0"}, {-0.0000004, "0"}, {12.3456789, "12.345679"}, {-2.25, "-2.25"},
    };
    for (const auto& [v, want] : cases) {
        SCOPED_TRACE(want);
        EXPECT_EQ(cube::number_text(v), want);
    }
}

TEST(SerializeCube, WrittenTextReadsBackToTheSameTables) {
    lut::Lut both = lut::sample_lut(mixed, 5);
    both.table1 = lut::LutTable{4, {0, 0, 0, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 1, 1, 1}, {-1, -1, -1}, {2, 2, 2}};
    lut::Lut domain = lut::sample_lut(mixed, 3);
    domain.table3->min = {0, -0.5f, 0};
    domain.table3->max = {1, 1.5f, 2};
    struct Case {
        std::string_view name;
        lut::Lut lut;
        std::optional<std::string_view> title;
        std::string_view head;  // how the text starts
    };
    // Double quotes are dropped from a title, a title of blanks writes no TITLE line, and a unit
    // domain writes no DOMAIN lines: the first head goes straight from the size to the first
    // entry, whose red is 0.
    const Case cases[] = {
        {"3-D only, unit domain", lut::sample_lut(mixed, 5), "My \"look\"", "TITLE \"My look\"\nLUT_3D_SIZE 5\n0 "},
        {"shaper and 3-D", both, std::nullopt, "LUT_1D_SIZE 4\nLUT_3D_SIZE 5\nLUT_1D_INPUT_RANGE -1 2\n"},
        {"3-D with its own domain", domain, "  ", "LUT_3D_SIZE 3\nDOMAIN_MIN 0 -0.5 0\nDOMAIN_MAX 1 1.5 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = cube::serialize_cube(c.lut, c.title);
        EXPECT_EQ(text.substr(0, c.head.size()), c.head);
        const auto back = cube::parse_cube(text);
        ASSERT_TRUE(back) << cube::reason(back.error());
        // Just the first 64 characters are handed over, so the title must be found without the
        // whole table. Where there is no TITLE line, both ways of reading must agree on that too.
        EXPECT_EQ(cube::title_of(text.substr(0, 64)), back->title) << "the head of the text gives the same title";
        ASSERT_EQ(back->lut.table3.has_value(), c.lut.table3.has_value());
        EXPECT_EQ(back->lut.table3->min, c.lut.table3->min);
        EXPECT_EQ(back->lut.table3->max, c.lut.table3->max);
        ASSERT_EQ(back->lut.table3->data.size(), c.lut.table3->data.size());
        for (std::size_t i = 0; i < c.lut.table3->data.size(); ++i) {
            // Text with six decimals can shift a value by up to 0.0000005, which this tolerance
            // leaves room for.
            ASSERT_NEAR(back->lut.table3->data[i], c.lut.table3->data[i], 1e-6) << "entry value " << i;
        }
        EXPECT_EQ(back->lut.table1.has_value(), c.lut.table1.has_value());
        if (c.lut.table1) {
            EXPECT_EQ(back->lut.table1->min, c.lut.table1->min);
        }
    }
}

TEST(ThreeDl, ScaleFollowsTheDepthOrTheLargestValueAndEntriesTurnRedFastest) {
    struct Case {
        std::string_view name;
        std::string text;
        // One step of the file's integer scale, twice the error that rounding an entry can cause.
        double tolerance;
    };
    const Case cases[] = {
        {"10-bit integers", three_dl(17, 1023), 1.0 / 1023},
        {"12-bit by its Mesh line", three_dl(17, 4095, "Mesh 4 12\n"), 1.0 / 4095},
        {"16-bit integers", three_dl(5, 65535), 1.0 / 65535},
        {"a 2-point grid", three_dl(2, 1023), 1.0 / 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lut = cube::parse_three_dl(c.text);
        ASSERT_TRUE(lut) << cube::reason(lut.error());
        const std::uint32_t n = lut->table3->size;
        // Every grid point of the table holds the formula of that point, whatever order the file had.
        for (std::uint32_t r = 0; r < n; ++r)
            for (std::uint32_t g = 0; g < n; ++g)
                for (std::uint32_t b = 0; b < n; ++b) {
                    const Rgb want = mixed({double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1)});
                    // Red moves fastest in the table. With n = 17 the point r = 1, g = 2, b = 3 is
                    // entry 1 + 17 * (2 + 17 * 3) = 902, so its floats start at 2706. In the .3dl
                    // text the same point is row 3 + 17 * (2 + 17 * 1) = 326, counted from 0.
                    const std::size_t at = (r + n * (g + n * b)) * 3;
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_NEAR(lut->table3->data[at + k], want[k], c.tolerance) << r << " " << g << " " << b;
                    }
                }
        // Double quotes in this title turn into single ones, while serialize_cube drops them from
        // the title it is given.
        const auto text = cube::three_dl_to_cube(c.text, "Shot \"A\"");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->substr(0, 14), "TITLE \"Shot 'A");
        const auto back = cube::parse_cube(*text);
        ASSERT_TRUE(back) << cube::reason(back.error());
        EXPECT_EQ(back->lut.table3->size, n);
        EXPECT_EQ(back->title, std::optional<std::string>("Shot 'A'"));
    }
}

TEST(PrepareCube, KeepsSmallTablesAsTheyCameAndShrinksLargeOnes) {
    std::string small;
    small = cube::serialize_cube(lut::sample_lut(mixed, 9), "small");
    // 9 points are within the limit of 65, so the text must come back byte for byte.
    const auto kept = cube::prepare_cube(small, 65);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, small);
    EXPECT_FALSE(kept->resized_from.has_value());

    // 67 is just above the limit. resized_from keeps the size the file had, while the table and
    // the text both take the new one.
    const std::string large = cube::serialize_cube(lut::sample_lut(mixed, 67), "large");
    const auto shrunk = cube::prepare_cube(large, 65);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->resized_from, std::optional<std::uint32_t>(67));
    EXPECT_EQ(shrunk->lut.table3->size, 65u);
    // The text is a result of its own beside the table, so it is parsed again to show that it was
    // resampled too and kept its title.
    const auto back = cube::parse_cube(shrunk->text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lut.table3->size, 65u);
    EXPECT_EQ(back->title, std::optional<std::string>("large"));
}

// Files of sizes that cannot be, rows missing, numbers that are not numbers and domains upside down: each is
// refused whole with its sentence, in both formats.
TEST(LutImport, HostileFilesAreRefusedWithOneSentence) {
    // The eight corners of a 2-point cube, red fastest. The rows are good by themselves, so a case
    // that uses them fails because of the lines before them.
    const std::string eight = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    struct Case {
        std::string_view name;
        std::string text;
        bool three_dl;
        std::string reason;
    };
    const Case cases[] = {
        {"cube size 0", "LUT_3D_SIZE 0\n" + eight, false, "its table size is missing or out of range"},
        {"cube size 1", "LUT_3D_SIZE 1\n0 0 0\n", false, "its table size is missing or out of range"},
        {"cube size 256 with rows missing", "LUT_3D_SIZE 256\n" + eight, false,
         "it has 8 table lines instead of 16777216"},
        {"cube size 2^31", "LUT_3D_SIZE 2147483648\n" + eight, false, "its table size is missing or out of range"},
        {"cube 1-D size 2^31", "LUT_1D_SIZE 2147483648\n" + eight, false, "its table size is missing or out of range"},
        {"cube rows missing", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n", false, "it has 2 table lines instead of 8"},
        {"cube NaN", "LUT_3D_SIZE 2\n0 0 0\nnan 0 0\n", false, "line 3 is not three numbers"},
        {"cube infinity", "LUT_3D_SIZE 2\n0 inf 0\n", false, "line 2 is not three numbers"},
        {"cube domain min above max", "DOMAIN_MIN 1 0 0\nDOMAIN_MAX 0 1 1\nLUT_3D_SIZE 2\n" + eight, false,
         "its input range is wrong (line 2)"},
        {"cube empty", "", false, "its table size is missing or out of range"},
        {"3dl grid of 3", "0 512 1023\n" + eight, true, "its table size is missing or out of range"},
        {"3dl grid of 1", "0\n0 0 0\n", true, "its table size is missing or out of range"},
        {"3dl empty", "", true, "its table size is missing or out of range"},
        {"3dl rows missing", "0 1023\n0 0 0\n", true, "it has 1 table lines instead of 8"},
        {"3dl NaN", "0 1023\n0 0 0\nNaN 0 0\n", true, "line 3 is not three numbers"},
        {"3dl a row of two", "0 1023\n0 0\n", true, "line 2 is not three numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two calls return different types on success, so both are mapped to an int to fit one
        // conditional expression; the error passes through unchanged.
        const auto result = c.three_dl ? cube::three_dl_to_cube(c.text, "x").map([](std::string) { return 0; })
                                       : cube::prepare_cube(c.text, 65).map([](cube::Prepared) { return 0; });
        ASSERT_FALSE(result);
        EXPECT_EQ(cube::reason(result.error()), c.reason);
    }
    // A grid line of 257 values is past the largest grid.
    std::string wide;
    for (int i = 0; i < 257; ++i) wide += "0 ";
    const auto refused = cube::parse_three_dl(wide + "\n");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), cube::CubeError{cube::BadSize{}});
}

}  // namespace
}  // namespace lut_import_test
