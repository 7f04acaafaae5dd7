/*
 * Tests colour tables from file text to finished colour. cube::parse_cube turns .cube text into a
 * Lut or an error that names the first bad line, the lut functions interpolate and shrink it,
 * looks supplies the built-in tables, and filter finds, loads and caches the ones belonging to a
 * project. Helpers generate cube text and sample known functions, so expected values can be
 * computed instead of stored. The cache tests depend on the order of their steps: write, read,
 * overwrite, forget, read again.
 */
#include "kavro_core/fsx.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"
#include "kavro_render/colour/cube.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/looks.h"
#include "kavro_render/colour/lut.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace kavro_render::colour {
namespace {

using lut::Rgb;

// A 3-D table of n points per axis holding f of each grid point, red fastest.
lut::LutTable grid(std::uint32_t n, Rgb (*f)(const Rgb&)) { return *lut::sample_lut(f, n).table3; }
Rgb same(const Rgb& c) { return c; }
// Exchanges red and blue and inverts green, so a mix-up of axes or channels shows: (0.9, 0.1, 0.5)
// becomes (0.5, 0.9, 0.9).
Rgb swapped(const Rgb& c) { return {c[2], 1 - c[1], c[0]}; }

// Writes an identity table, with blue in the outer loop because the format has red changing
// fastest. n must be at least 2, since n - 1 is the divisor, and head must end its own line.
std::string cube_text(std::uint32_t n, std::string_view head = "") {
    std::string out = fmt::format("{}LUT_3D_SIZE {}\n", head, n);
    for (std::uint32_t b = 0; b < n; ++b)
        for (std::uint32_t g = 0; g < n; ++g)
            for (std::uint32_t r = 0; r < n; ++r)
                out += fmt::format("{:.4f} {:.4f} {:.4f}\n", double(r) / (n - 1), double(g) / (n - 1),
                                   double(b) / (n - 1));
    return out;
}

// `text` followed by comment lines up to exactly `bytes` bytes.
std::string padded(std::string text, std::size_t bytes) {
    // Each remark is 11 bytes, so at most 10 bytes are left for the last line.
    constexpr std::string_view REMARK = "# a remark\n";
    // The texts run to tens of megabytes; reserving once avoids repeated copying as they grow.
    text.reserve(bytes);
    while (text.size() + REMARK.size() <= bytes) text += REMARK;
    // One byte goes to the # and the rest to spaces, which meets the size exactly even when a
    // single byte is missing.
    if (text.size() < bytes) text += "#" + std::string(bytes - text.size() - 1, ' ');
    return text;
}

void expect_rgb(const Rgb& got, const Rgb& want, double tol = 1e-6) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tol) << "channel " << c;
}

TEST(ParseCube, ReadsTablesDomainsAndTitle) {
    // The bits of i give the corner: bit 0 is red, bit 1 green and bit 2 blue, so i = 3 writes 1 1
    // 0.
    const auto eight = [] {
        std::string s;
        for (int i = 0; i < 8; ++i) s += fmt::format("{} {} {}\n", i & 1, (i >> 1) & 1, (i >> 2) & 1);
        return s;
    }();
    // Line ends of every kind, a byte-order mark, comments and a title with quotes and a comment read alike.
    const std::string lf = "TITLE \"My \"look\" # note\nLUT_3D_SIZE 2\n# comment\n\n" + eight;
    std::string crlf, cr;
    // The comma joins two appends in one loop body, building the CRLF and the CR version side by
    // side from the same text.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c), cr += c == '\n' ? '\r' : c;
    for (const std::string& text : {lf, crlf, cr, "\xEF\xBB\xBF" + lf}) {
        const auto parsed = cube::parse_cube(text);
        ASSERT_TRUE(parsed) << cube::reason(parsed.error());
        EXPECT_EQ(parsed->title, "My look");
        ASSERT_TRUE(parsed->lut.table3);
        EXPECT_FALSE(parsed->lut.table1);
        EXPECT_EQ(parsed->lut.table3->size, 2u);
        EXPECT_EQ(parsed->lut.table3->data,
                  (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}));
        EXPECT_EQ(parsed->lut.table3->max, (std::array<float, 3>{1, 1, 1}));
    }
    // A shaper and a cube: the cube's domain is the unit cube unless its own range is given.
    std::string both = "LUT_1D_SIZE 4\nLUT_3D_SIZE 2\nDOMAIN_MAX 2 2 2\n";
    // The four shaper rows have to come before the eight cube rows, as both tables share one run
    // of lines. DOMAIN_MAX 2 applies to the shaper alone.
    for (int i = 0; i < 4; ++i) both += fmt::format("{0} {0} {0}\n", i / 3.0);
    both += eight;
    auto parsed = cube::parse_cube(both);
    ASSERT_TRUE(parsed) << cube::reason(parsed.error());
    ASSERT_TRUE(parsed->lut.table1 && parsed->lut.table3);
    EXPECT_EQ(parsed->lut.table1->size, 4u);
    EXPECT_EQ(parsed->lut.table1->max, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(parsed->lut.table3->max, (std::array<float, 3>{1, 1, 1}));
    // One pair of numbers sets the range for all three channels. Keywords are case-sensitive, so
    // lut_3d_size 9 is passed over like the unknown OTHER, while 2.0 is accepted as a whole
    // number.
    parsed = cube::parse_cube("LUT_3D_INPUT_RANGE -1 3\nlut_3d_size 9\nLUT_3D_SIZE 2.0\nOTHER x\n" + eight);
    ASSERT_TRUE(parsed) << cube::reason(parsed.error());
    EXPECT_EQ(parsed->lut.table3->min, (std::array<float, 3>{-1, -1, -1}));
    EXPECT_EQ(parsed->lut.table3->max, (std::array<float, 3>{3, 3, 3}));
}

TEST(ParseCube, RefusesBadFilesWithTheFirstBadLine) {
    const std::string eight = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    struct Case {
        std::string text;
        cube::CubeError want;
        // Empty means that the wording is not compared for this case.
        std::string reason;
    };
    const Case cases[] = {
        {"LUT_3D_SIZE 257\n" + eight, cube::BadSize{}, "its table size is missing or out of range"},
        {"LUT_3D_SIZE 1\n" + eight, cube::BadSize{}, ""},
        {"LUT_3D_SIZE 2.5\n" + eight, cube::BadSize{}, ""},
        {"LUT_1D_SIZE 65537\n" + eight, cube::BadSize{}, ""},
        {eight, cube::BadSize{}, ""},
        {"LUT_3D_SIZE 2\n", cube::BadSize{}, ""},
        {"TITLE \"x\"\nLUT_3D_SIZE 2\nLUT_3D_SIZE 2\n" + eight, cube::Twice{3}, "a setting is given twice (line 3)"},
        {"LUT_3D_INPUT_RANGE 1 0\nLUT_3D_SIZE 2\n" + eight, cube::BadRange{1}, "its input range is wrong (line 1)"},
        {"LUT_3D_SIZE 2\nDOMAIN_MIN 1 1 1\n" + eight, cube::BadRange{2}, ""},
        {"LUT_3D_SIZE 2\n0 0\n", cube::NotThree{2}, "line 2 is not three numbers"},
        {"LUT_3D_SIZE 2\n0 0 x\n", cube::NotThree{2}, ""},
        {"LUT_3D_SIZE 2\n0 0 1e38\n", cube::NotThree{2}, ""},
        {"LUT_3D_SIZE 2\n0 0 0\nLUT_1D_SIZE 2\n", cube::NotThree{3}, ""},
        {"DOMAIN_MIN 0 0\nLUT_3D_SIZE 2\n" + eight, cube::NotThree{1}, ""},
        {"LUT_3D_SIZE 2\n" + eight + "1 1 1\n", cube::WrongCount{8, 9}, "it has 9 table lines instead of 8"},
        {"LUT_3D_SIZE 2\n0 0 0\n", cube::WrongCount{8, 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto parsed = cube::parse_cube(c.text);
        // Stops before error() is called on a result that holds a value, which would not be valid.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.want);
        if (!c.reason.empty()) {
            EXPECT_EQ(cube::reason(parsed.error()), c.reason);
        }
    }
}

TEST(ParseCube, LongTextsAreReadLineByLineUpToTheLimit) {
    const std::string eight = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    const std::size_t most = cube::MAX_CUBE_BYTES;
    struct Case {
        const char* name;
        std::function<std::string()> text;  // made one at a time: each is tens of megabytes
        // Empty means that the text has to parse.
        std::optional<cube::CubeError> want;
    };
    const Case cases[] = {
        {"line feeds up to the limit", [&] { return std::string(most, '\n'); }, cube::BadSize{}},
        {"one byte past the limit", [&] { return std::string(most + 1, '\n'); }, cube::TooBig{}},
        {"a table and comment lines up to the limit", [&] { return padded(cube_text(2), most); }, std::nullopt},
        {"carriage returns end lines", [&] { return "LUT_3D_SIZE 2" + std::string(5'000'000, '\r') + "0 0\n"; },
         cube::NotThree{5'000'001}},
        {"a carriage return and line feed end one line",
         [&] {
             std::string t;
             for (int i = 0; i < 3'000'000; ++i) t += "\r\n";
             return t + "LUT_3D_SIZE 2\n" + eight + "TITLE late\n";
         },
         cube::NotThree{3'000'010}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = cube::parse_cube(c.text());
        if (!c.want) {
            ASSERT_TRUE(parsed) << cube::reason(parsed.error());
            ASSERT_TRUE(parsed->lut.table3);
            // Eight points with three channels each: the padding has added no rows.
            EXPECT_EQ(parsed->lut.table3->data.size(), 24u);
            continue;
        }
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), *c.want);
    }
    EXPECT_EQ(cube::reason(cube::TooBig{}), "the file is bigger than 64 MB");
}

TEST(NumberShape, PlainDecimalsOnly) {
    for (const char* yes : {"1", "-1", "+1.5", ".5", "5.", "1e5", "1E-5", "-0.25e+2"})
        EXPECT_TRUE(cube::number_shape(yes)) << yes;
    // General parsers such as strtod accept inf, nan and 0x10, so the shape is checked separately.
    // The whole text has to match, which is why a trailing space fails, and there must be at least
    // one digit before any exponent.
    for (const char* no : {"", "inf", "nan", "0x10", "1e", ".", "1.2.3", "+", "e5", "1 "})
        EXPECT_FALSE(cube::number_shape(no)) << no;
}

TEST(LutMaths, TetrahedralApplyAndResample) {
    const lut::LutTable id = grid(2, same);
    expect_rgb(lut::tetrahedral(id, 0.2, 0.7, 0.4), {0.2, 0.7, 0.4});
    expect_rgb(lut::tetrahedral(id, -1, 2, 1), {0, 1, 1});  // outside the cube: its edge
    const lut::LutTable sw = grid(5, swapped);
    // The swap is linear per channel, so interpolation reproduces it in each of the six tetrahedra.
    for (const Rgb& p : std::initializer_list<Rgb>{{0.9, 0.5, 0.1},
                                                   {0.9, 0.1, 0.5},
                                                   {0.5, 0.1, 0.9},
                                                   {0.1, 0.5, 0.9},
                                                   {0.1, 0.9, 0.5},
                                                   {0.5, 0.9, 0.1},
                                                   {1, 1, 1}}) {
        // The first six points put the channels in each possible order of size, and that order
        // selects the tetrahedron. (1, 1, 1) is the far corner, where no next grid point exists.
        expect_rgb(lut::tetrahedral(sw, p[0], p[1], p[2]), swapped(p), 1e-6);
    }
    // A shaper alone: each channel follows its own column; a [0, 2] domain puts 1 in the middle of the curve.
    lut::Lut shaper;
    // Rows are grid points and columns are channels. Blue 0.5 is a quarter of the domain, so it
    // falls halfway between the first two rows of its column: (0 + 0.25) / 2 = 0.125.
    shaper.table1 = lut::LutTable{3, {0, 1, 0, 0.5, 0.5, 0.25, 1, 0, 1}, {0, 0, 0}, {2, 2, 2}};
    expect_rgb(lut::apply_lut({1, 1, 0.5}, shaper), {0.5, 0.5, 0.125});
    // With neither table the colour comes back unchanged, so exact equality is expected.
    EXPECT_EQ(lut::apply_lut({0.3, 0.4, 0.5}, lut::Lut{}), (Rgb{0.3, 0.4, 0.5}));

    lut::Lut big;
    big.table3 = grid(9, swapped);
    big.table3->min = {0, 0, 0};
    big.table3->max = {2, 2, 2};
    // Five points fall on every second one of the nine, so the values match a table sampled at 5
    // directly. The domain has to be carried over, or the smaller table would answer for other
    // inputs.
    const lut::Lut small = lut::resample_lut(big, 5);
    ASSERT_TRUE(small.table3);
    EXPECT_EQ(small.table3->size, 5u);
    EXPECT_EQ(small.table3->max, big.table3->max);
    for (std::size_t i = 0; i < small.table3->data.size(); ++i)
        EXPECT_NEAR(small.table3->data[i], grid(5, swapped).data[i], 1e-6);
    // Resampling only ever shrinks: asking for 65 points leaves a table of 5 as it is.
    EXPECT_EQ(lut::resample_lut(small, 65), small);
}

TEST(BuiltinLooks, FormulasTablesAndNames) {
    const Rgb mid{0.5, 0.4, 0.3};
    // Brightness with the Rec. 709 weights, here 0.1063 + 0.28608 + 0.02166 = 0.41404. Mono moves
    // it a tenth of the way towards the smoothstep curve, to about 0.4099.
    const double l = 0.2126 * 0.5 + 0.7152 * 0.4 + 0.0722 * 0.3;
    struct Case {
        const char* name;
        Rgb want;
    };
    const Case cases[] = {
        {"sepia",
         {0.393 * 0.5 + 0.769 * 0.4 + 0.189 * 0.3, 0.349 * 0.5 + 0.686 * 0.4 + 0.168 * 0.3,
          0.272 * 0.5 + 0.534 * 0.4 + 0.131 * 0.3}},
        {"mono",
         {l + 0.1 * (l * l * (3 - 2 * l) - l), l + 0.1 * (l * l * (3 - 2 * l) - l),
          l + 0.1 * (l * l * (3 - 2 * l) - l)}},
        {"vintage",
         {0.88 * (0.5 + 0.35 * (1.07 * l + 0.05 - 0.5)) + 0.06, 0.88 * (0.4 + 0.35 * (0.92 * l + 0.02 - 0.4)) + 0.07,
          0.88 * (0.3 + 0.35 * (0.72 * l - 0.3)) + 0.06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = looks::formula(c.name, mid);
        ASSERT_TRUE(got);
        expect_rgb(*got, c.want, 1e-12);
    }
    EXPECT_EQ(looks::formula("Warm", mid), std::nullopt);

    const auto warm = looks::builtin_lut("kavro:warm");
    ASSERT_TRUE(warm && warm->table3);
    EXPECT_EQ(warm->table3->size, 33u);
    // Comparing shared pointers compares addresses, so this proves that the same table is handed
    // out again, not merely an equal one.
    EXPECT_EQ(looks::builtin_lut("kavro:warm"), warm);  // made once
    for (const char* id : {"kavro:", "kavro:Warm", "kavro:sunset", "own:0123456789ab"})
        EXPECT_EQ(looks::builtin_lut(id), nullptr) << id;
    for (const char* name : {"warm", "cool", "golden", "vivid", "faded", "vintage", "matte", "cinematic", "teal-orange",
                             "night", "mono", "noir", "sepia"}) {
        SCOPED_TRACE(name);
        const auto t = looks::builtin_lut(std::string("kavro:") + name);
        ASSERT_TRUE(t);
        // ASSERT stops at the first bad value; a table of 33 points per axis has 107,811 of them,
        // and EXPECT could report each one.
        for (float v : t->table3->data) ASSERT_TRUE(v >= 0 && v <= 1);
    }
    EXPECT_EQ(looks::look_name("kavro:teal-orange"), "Teal & orange");
    EXPECT_EQ(looks::look_name("kavro:nope"), std::nullopt);
}

TEST(ProjectLuts, ImportedFilesAreReadOnceUntilForgotten) {
    const kavro_os::folders::TempFolder project("kavro-luts");
    const std::string id = "own:0123456789ab";
    const auto path = filter::lut_path(project.path(), id);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, project.path() / "media" / "luts" / "0123456789ab.cube");
    // The digits after own: become the file name, and only lowercase hex is taken. Other prefixes
    // have no file in the project.
    for (const char* bad : {"own:0123456789AB", "kavro:warm", "own:", "qm:film"})
        EXPECT_EQ(filter::lut_path(project.path(), bad), std::nullopt) << bad;

    // If this miss were remembered, the read after the file is written below would still find
    // nothing.
    EXPECT_EQ(filter::project_lut(project.path(), id), nullptr);  // not there yet: not kept either
    ASSERT_TRUE(kavro_os::make_folders(path->parent_path()));
    ASSERT_TRUE(kavro_os::atomic_write(*path, cube_text(3)));
    const auto first = filter::project_lut(project.path(), id);
    ASSERT_TRUE(first && first->table3);
    EXPECT_EQ(first->table3->size, 3u);
    ASSERT_TRUE(kavro_os::atomic_write(*path, cube_text(2)));
    // The file now holds 2 points per axis, yet the pointer is still the first one: a changed file
    // is not noticed until forget_lut is called for its path. The earlier table stays valid for
    // whoever holds it.
    EXPECT_EQ(filter::lut_at(*path), first);  // kept until forgotten
    filter::forget_lut(*path);
    const auto second = filter::lut_at(*path);
    ASSERT_TRUE(second && second->table3);
    EXPECT_EQ(second->table3->size, 2u);

    // Large tables are brought down to 65 points; an unreadable file gives nothing.
    const auto big = project / "big.cube";
    // 66 points is the smallest size above 65, so this catches a limit that is off by one.
    ASSERT_TRUE(kavro_os::atomic_write(big, cube_text(66)));
    const auto shrunk = filter::lut_at(big);
    ASSERT_TRUE(shrunk && shrunk->table3);
    EXPECT_EQ(shrunk->table3->size, 65u);
    const auto broken = project / "broken.cube";
    ASSERT_TRUE(kavro_os::atomic_write(broken, "LUT_3D_SIZE 2\n0 0\n"));
    EXPECT_EQ(filter::lut_at(broken), nullptr);
    // A path that exists but cannot be read as a file gives null, as a broken table does.
    EXPECT_EQ(filter::lut_at(project.path()), nullptr);  // a folder

    // Built-in looks never touch the project.
    EXPECT_EQ(filter::project_lut(project.path(), "kavro:warm"), looks::builtin_lut("kavro:warm"));
}

TEST(ProjectLuts, FilesPastTheImportLimitAreRefusedUnread) {
    // Such a file reaches a project from outside (a package, a copy by hand) without passing the import.
    const kavro_os::folders::TempFolder folder("kavro-luts");
    // The limit itself is still accepted and one byte more is not, the same boundary that
    // parse_cube keeps.
    for (const auto& [bytes, kept] :
         {std::pair{cube::MAX_CUBE_BYTES, true}, std::pair{cube::MAX_CUBE_BYTES + 1, false}}) {
        SCOPED_TRACE(bytes);
        // The size is part of the name, so the two files have different paths and a table cached
        // for the first cannot answer for the second.
        const auto path = folder / fmt::format("{}.cube", bytes);
        ASSERT_TRUE(kavro_os::atomic_write(path, padded(cube_text(2), bytes)));
        // Declared outside the macro so that the result is still there for the check after it.
        std::shared_ptr<const lut::Lut> read;
        EXPECT_NO_THROW(read = filter::lut_at(path));
        EXPECT_EQ(read != nullptr, kept);
    }
}

}  // namespace
}  // namespace kavro_render::colour
