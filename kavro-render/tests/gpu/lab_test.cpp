/*
 * Checks how a GLSL transition program is turned into a shader and what that shader draws. The
 * LabTranslation tests work on text alone: they parse programs and compare block offsets, packed
 * bytes, rewritten source and errors. The LabTransition and PutSide tests draw, and share one
 * path: begin an encoder, make a frame, upload the sides, draw with lab or put, then give the
 * encoder to finish_read and compare pixels of the rows it returns. That last step moves the
 * encoder away, so each pass of a loop begins a new one.
 */
#include <cstring>

#include "gpu/support.h"
#include "kavro_render/lab/glsl.h"
#include "kavro_render/lab/library.h"

namespace kavro_render::gpu {
namespace {

using kavro_render::lab::LabImpl;
using kavro_render::lab::glsl::build_fragment;
using kavro_render::lab::glsl::hoist_globals;
using kavro_render::lab::glsl::LabShader;
using kavro_render::lab::glsl::Member;
using testing::at;
using testing::flat;
using testing::lab_program;
using testing::near;

// Between them the declarations cover two names in one statement, a precision qualifier, a vec3
// followed by a scalar, a bool, an int and a vec4. The body reads only progress, so the picture
// drawn does not depend on the declared uniforms.
constexpr const char* MIX_WITH_UNIFORMS = R"(
uniform float amount, unused;
uniform highp vec3 tint;
uniform bool invert;
uniform int steps;
uniform vec4 colour;
vec4 transition(vec2 uv) {
  return mix(getFromColor(uv), getToColor(uv), progress);
}
)";

TEST(LabTranslation, UniformsBecomeBlockMembersAtStd140Offsets) {
    auto shader = LabShader::parse(lab_program("mix", MIX_WITH_UNIFORMS));
    ASSERT_TRUE(shader) << shader.error().message;
    // A Member here is a byte offset, a component count and whether the value is stored as an
    // integer. The four built-in members come first, so the program's own start at 48. tint must
    // start on a multiple of 16 and skips from 56 to 64; invert fits in the four bytes left after
    // tint's twelve, at 76; colour skips from 84 to 96. unused keeps its place although the body
    // never reads it.
    const std::map<std::string, Member> want{{"progress", {0, 1, false}},  {"ratio", {4, 1, false}},
                                             {"_fromFit", {16, 4, false}}, {"_toFit", {32, 4, false}},
                                             {"amount", {48, 1, false}},   {"unused", {52, 1, false}},
                                             {"tint", {64, 3, false}},     {"invert", {76, 1, true}},
                                             {"steps", {80, 1, true}},     {"colour", {96, 4, false}}};
    EXPECT_EQ(shader->members, want);
    // colour ends at 96 + 16 = 112, already a multiple of 16, so no padding follows it.
    EXPECT_EQ(shader->size, 112u);
    const auto text = build_fragment(lab_program("mix", MIX_WITH_UNIFORMS));
    // The block stores the bool as an integer under another name, and the macro turns it back into
    // a condition, so program text such as "if (invert)" still compiles.
    EXPECT_NE(text.find("#define invert (_b_invert != 0)"), std::string::npos);
    // The loose declaration has to leave the text, because the value now lives in the block.
    EXPECT_EQ(text.find("uniform float amount"), std::string::npos);
}

TEST(LabTranslation, PackingFollowsTheValueCountRules) {
    auto shader = LabShader::parse(lab_program("mix", MIX_WITH_UNIFORMS));
    ASSERT_TRUE(shader) << shader.error().message;
    // Values are matched by name, so their order here differs from the declarations. Three entries
    // must have no effect: progress and _fromFit belong to the block itself, and nobody is not
    // declared at all.
    auto bytes = shader->uniform_bytes({{"colour", {0.5}},
                                        {"tint", {1, 2, 3, 4}},
                                        {"invert", {1}},
                                        {"steps", {-2.5}},
                                        {"amount", {2.5}},
                                        {"progress", {9}},
                                        {"_fromFit", {9, 9, 9, 9}},
                                        {"nobody", {1}}},
                                       0.25f, 2.0f);
    // Copying the bytes out avoids reading a byte buffer through a float pointer, which the
    // aliasing rules of C++ forbid.
    auto f = [&](std::size_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // Members flagged as integers need this reader; through f, the stored 1 of invert would come
    // back as a tiny fraction.
    auto i = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // The progress argument, 0.25, wins over the 9 in the list.
    EXPECT_EQ(f(0), 0.25f);
    EXPECT_EQ(f(4), 2.0f);
    // The four 9s given for _fromFit are ignored, and the member holds 1, 1, 0, 0.
    EXPECT_EQ((std::array{f(16), f(20), f(24), f(28)}), (std::array{1.0f, 1.0f, 0.0f, 0.0f}));
    // A single value for a vec4 fills the first three components and the fourth becomes 1, so
    // {0.5} is an opaque grey.
    EXPECT_EQ((std::array{f(96), f(100), f(104), f(108)}), (std::array{0.5f, 0.5f, 0.5f, 1.0f}));
    // The surplus fourth value is dropped. Written out, it would land at 64 + 12 = 76, on top of
    // invert.
    EXPECT_EQ((std::array{f(64), f(68), f(72)}), (std::array{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(i(76), 1);
    // Halves round upwards rather than away from zero: -2.5 gives -2 here and 2.5 gives 3 below,
    // as floor(v + 0.5) does. std::round would give -3 here, and plain truncation would give 2
    // below.
    EXPECT_EQ(i(80), -2);
    EXPECT_EQ(f(48), 2.5f);
    auto rounded = shader->uniform_bytes({{"steps", {2.5}}}, 0, 1);
    std::int32_t steps;
    std::memcpy(&steps, rounded.data() + 80, 4);
    EXPECT_EQ(steps, 3);
}

TEST(LabTranslation, HoistingMovesOnlyTopLevelInitialisersThatCallFunctions) {
    const std::string text =
        "const vec2 c = vec2(1.0);\n"
        "float plain = 2.0;\n"
        "#define K 3\n"
        "// the centre\n"
        "vec2 centre = vec2(0.5) * ratio;\n"
        "vec4 transition(vec2 uv) { vec2 inner = vec2(uv); return vec4(inner, 0.0, 1.0); }\n";
    // The first result is the text that stays at the top level, the second the assignments taken
    // out of it.
    auto [top, assigns] = hoist_globals(text);
    // A constructor such as vec2(0.5) counts as a call, so centre keeps a bare declaration and
    // gets its value in an assignment. c also calls vec2 but is const, and a const cannot be
    // assigned after its declaration.
    EXPECT_EQ(assigns, "  centre = vec2(0.5) * ratio;\n");
    EXPECT_NE(top.find("const vec2 c = vec2(1.0);"), std::string::npos);
    EXPECT_NE(top.find("float plain = 2.0;"), std::string::npos);
    // The newlines belong to the match, since a preprocessor directive must have a line to itself.
    EXPECT_NE(top.find("\n#define K 3\n"), std::string::npos);
    EXPECT_NE(top.find("vec2 centre;\n"), std::string::npos);
    EXPECT_EQ(top.find("// the centre"), std::string::npos);
    // inner calls vec2 as well, but it sits inside a function body and so stays where it is.
    EXPECT_NE(top.find("vec2 inner = vec2(uv);"), std::string::npos);
}

// Reads at the coordinate `transition` is given become reads at the pixel's place only where nothing in its body
// can have moved that coordinate first.
TEST(LabTranslation, SideReadsAtTheTransitionsOwnCoordinateAreReadsInPlace) {
    struct Case {
        const char* name;
        const char* glsl;
        bool in_place;
        const char* kept = nullptr;  // text the rewritten program still holds
    };
    // The decision is made read by read: a bare getFromColor(uv) may be rewritten while
    // getToColor(uv * 0.5) beside it is kept. Any write to the coordinate refuses the whole
    // program, including a write hidden in an inout argument or a macro, while the same text
    // inside a comment does not count. The last case is refused for another reason: none of its
    // reads uses the coordinate unchanged.
    const Case cases[] = {
        {"both sides", "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor( uv ), progress); }", true},
        {"another name", "vec4 transition(vec2 p) { return p.x < progress ? getToColor(p) : getFromColor(p); }", true},
        {"compared, not written",
         "vec4 transition(vec2 uv) { if (uv.x == 0.5 || uv.y <= progress || uv.x != uv.y) return getToColor(uv);\n"
         "  return getFromColor(uv); }",
         true},
        {"one read in place, one moved",
         "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv * 0.5), progress); }", true,
         "getToColor(uv * 0.5)"},
        {"a helper's own coordinate",
         "vec4 zoomed(vec2 uv) { return getFromColor(uv); }\n"
         "vec4 transition(vec2 uv) { return mix(zoomed(uv * 0.5), getToColor(uv), progress); }",
         true, "return getFromColor(uv); }"},
        {"a comment that writes it",
         "vec4 transition(vec2 uv) {\n  // uv = uv * 2.0;\n  /* uv += 1.0; */ return getFromColor(uv); }", true},
        {"assigned", "vec4 transition(vec2 uv) { uv = uv * 2.0; return getFromColor(uv); }", false},
        {"one component added to", "vec4 transition(vec2 uv) { uv.x += 0.1; return getFromColor(uv); }", false},
        {"indexed and written", "vec4 transition(vec2 uv) { uv[1] = 0.0; return getFromColor(uv); }", false},
        {"stepped", "vec4 transition(vec2 uv) { uv++; return getFromColor(uv); }", false},
        {"declared again", "vec4 transition(vec2 uv) { { vec2 uv = vec2(0.5); return getFromColor(uv); } }", false},
        {"an out parameter",
         "void shift(inout vec2 q) { q += 0.1; }\n"
         "vec4 transition(vec2 uv) { shift(uv); return getFromColor(uv); }",
         false},
        {"a macro naming it", "#define MOVE uv *= 2.0\nvec4 transition(vec2 uv) { MOVE; return getFromColor(uv); }",
         false},
        {"a prototype", "vec4 transition(vec2 uv);\nvec4 transition(vec2 uv) { return getFromColor(uv); }", false},
        {"reads elsewhere only", "vec4 transition(vec2 uv) { return getFromColor(uv * 0.5 + 0.25); }", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rewritten = kavro_render::lab::glsl::reads_in_place(c.glsl);
        // Asserted rather than expected, because the checks on the rewritten text below rely on
        // has_value matching the case.
        ASSERT_EQ(rewritten.has_value(), c.in_place);
        auto shader = LabShader::parse(lab_program("in-place", c.glsl));
        ASSERT_TRUE(shader) << shader.error().message;
        // A refused program still parses; its flag is simply false. The flag has to agree with the
        // direct call above, or a program could be drawn by a route its text does not suit.
        EXPECT_EQ(shader->in_place, c.in_place);
        if (!rewritten) continue;
        EXPECT_NE(rewritten->find("Here()"), std::string::npos);
        // kept is null for the cases with no moved read or helper to look for.
        if (c.kept) {
            EXPECT_NE(rewritten->find(c.kept), std::string::npos) << *rewritten;
        }
    }
}

TEST(LabTranslation, FailuresAreMessages) {
    struct Case {
        const char* name;
        LabImpl program;
    };
    // The qm_noise program is used twice, here with the helpers off and below with them on, so the
    // flag alone accounts for the different outcome.
    const Case cases[] = {
        {"syntax error", lab_program("bad", "vec4 transition(vec2 uv) { return vec4(1.0) }", false)},
        {"helpers off", lab_program("noise", "vec4 transition(vec2 uv) { return vec4(qm_noise(uv)); }", false)},
        {"no transition", lab_program("none", "float x;", false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shader = LabShader::parse(c.program);
        // The next line reads the error, which only a failed parse holds.
        ASSERT_FALSE(shader);
        EXPECT_FALSE(shader.error().message.empty());
    }
    auto helped =
        LabShader::parse(lab_program("noise", "vec4 transition(vec2 uv) { return vec4(qm_noise(uv)); }", true));
    EXPECT_TRUE(helped) << helped.error().message;
}

// Two flat sides drawn through a program, a failing program and the dissolve, read back.
struct Sides {
    Target frame;
    Tex from, to;
};
constexpr std::uint32_t SIDES_W = 8, SIDES_H = 4;
const std::array<std::uint8_t, 4> FROM{200, 40, 100, 255}, TO{20, 220, 60, 255};

TEST(LabTransition, HalfwayMixIsTheAverage) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto frame = rnd->target(enc, SIDES_W, SIDES_H);
    auto from = rnd->upload(enc, flat(1, SIDES_W, SIDES_H, FROM), 1);
    auto to = rnd->upload(enc, flat(2, SIDES_W, SIDES_H, TO), 1);
    EXPECT_TRUE(
        rnd->lab(enc, frame, from, to, lab_program("mix", MIX_WITH_UNIFORMS), {}, 0.5, SIDES_W, SIDES_H, false));
    auto rows = rnd->finish_read(std::move(enc), frame);
    // Halfway between FROM and TO: (200 + 20) / 2 = 110, (40 + 220) / 2 = 130 and (100 + 60) / 2 =
    // 80.
    EXPECT_TRUE(near(at(rows, SIDES_W, 3, 2), {110, 130, 80, 255}));
}

// A program that reads its sides at the pixel's own place draws the same bytes as one that reads them through the
// filter, upright and flipped, and with sides smaller than the frame (which are then read through the filter).
TEST(LabTransition, ReadsInPlaceDrawWhatTheFilteredReadsDraw) {
    KAVRO_NEED_GPU();
    // Both lengths are odd, so the smaller sides, 33 × 18, are not an exact half of the frame and
    // their texels do not line up with its pixels.
    constexpr std::uint32_t w = 67, h = 37;
    const LabImpl in_place =
        lab_program("here", "vec4 transition(vec2 uv) { return mix(getFromColor(uv), getToColor(uv), progress); }");
    // Copying uv into a local is enough to prevent the rewrite, because the reads no longer name
    // the parameter. The arithmetic stays the same, so any difference in the output comes from how
    // the sides are read.
    const LabImpl filtered = lab_program(
        "filtered",
        "vec4 transition(vec2 uv) { vec2 at = uv; return mix(getFromColor(at), getToColor(at), progress); }");
    // Without these two checks both programs might take the same route, and the comparison below
    // would prove nothing.
    ASSERT_TRUE(LabShader::parse(in_place)->in_place);
    ASSERT_FALSE(LabShader::parse(filtered)->in_place);
    // The casts wrap past 255, which gives neighbouring pixels clearly different bytes, so a read
    // that lands one pixel off shows up. The seed sets the two sides apart.
    auto side = [](std::uint64_t key, std::uint32_t sw, std::uint32_t sh, int seed) {
        return testing::picture(key, sw, sh, [=](std::uint32_t x, std::uint32_t y) {
            return std::array<std::uint8_t, 4>{std::uint8_t(x * 13 + y * seed), std::uint8_t((x ^ y) * 29 + seed),
                                               std::uint8_t(y * 11 + x * x), 255};
        });
    };
    for (bool flipped : {false, true}) {
        // At full size the in-place program can read texels directly; at w / 2 it has to fall back
        // to the filter and still match.
        for (std::uint32_t sw : {w, w / 2}) {
            SCOPED_TRACE(::testing::Message() << (flipped ? "flipped" : "upright") << ", sides " << sw << " wide");
            const std::uint32_t sh = sw == w ? h : h / 2;
            std::vector<std::uint8_t> drawn[2];
            for (int i = 0; i < 2; ++i) {
                auto enc = rnd->begin();
                auto frame = rnd->target(enc, w, h);
                auto from = rnd->upload(enc, side(1, sw, sh, 3), 1);
                auto to = rnd->upload(enc, side(2, sw, sh, 17), 1);
                ASSERT_TRUE(rnd->lab(enc, frame, from, to, i == 0 ? in_place : filtered, {}, 0.3, w, h, flipped));
                drawn[i] = rnd->finish_read(std::move(enc), frame);
            }
            ASSERT_EQ(drawn[0].size(), drawn[1].size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < drawn[0].size(); ++i) differ += drawn[0][i] != drawn[1][i];
            EXPECT_EQ(differ, 0u);
        }
    }
}

TEST(LabTransition, LibraryCoordinatesStartAtTheBottomLeft) {
    KAVRO_NEED_GPU();
    // Red where the library's y is below one half: the bottom rows of the frame.
    const LabImpl program = lab_program("lower",
                                        "vec4 transition(vec2 uv) { return uv.y < 0.5 ? vec4(1.0, 0.0, 0.0, 1.0) : "
                                        "getFromColor(uv); }");
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "plain");
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, SIDES_W, SIDES_H);
        auto from = rnd->upload(enc, flat(1, SIDES_W, SIDES_H, FROM), 1);
        // The same picture serves as both sides, so only the program's own test on uv.y decides
        // the colour of a pixel.
        ASSERT_TRUE(rnd->lab(enc, frame, from, from, program, {}, 0, SIDES_W, SIDES_H, flipped));
        auto rows = rnd->finish_read(std::move(enc), frame);
        const std::array<double, 4> red{255, 0, 0, 255}, side{200, 40, 100, 255};
        // Row 0 is the top of the frame. Of the four rows, the lower two have uv.y below one half,
        // so row 3 is red and row 0 shows the side; flipped swaps the two.
        EXPECT_TRUE(near(at(rows, SIDES_W, 1, flipped ? 0 : SIDES_H - 1), red));
        EXPECT_TRUE(near(at(rows, SIDES_W, 1, flipped ? SIDES_H - 1 : 0), side));
    }
}

// A program reads its uniforms wherever it names them: in a global's initialiser (run before `main`), beside a
// struct member of the same name, in a loop bound and in a branch. Each draws red = `level` × 255.
TEST(LabTransition, UniformsReadTheirValuesWhereverTheProgramNamesThem) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        const char* glsl;
    };
    // level * 0.5 holds no call and stays a global initialiser, while max(level, 0.0) is a call
    // and becomes an assignment. In the struct case, s.level must go on meaning the member and not
    // the uniform. The last case sums 0.6 four times and divides by 4; if on were read as false,
    // the pixel would be blue.
    const Case cases[] = {
        {"global initialiser",
         "uniform float level;\nfloat half_level = level * 0.5;\n"
         "vec4 transition(vec2 uv) { return vec4(half_level * 2.0, 0.0, 0.0, 1.0); }\n"},
        {"hoisted initialiser",
         "uniform float level;\nfloat kept = max(level, 0.0);\n"
         "vec4 transition(vec2 uv) { return vec4(kept, 0.0, 0.0, 1.0); }\n"},
        {"struct member of the same name",
         "uniform float level;\nstruct Step { float level; };\n"
         "vec4 transition(vec2 uv) { Step s = Step(level); return vec4(s.level, 0.0, 0.0, 1.0); }\n"},
        {"loop bound and branch",
         "uniform float level;\nuniform int steps;\nuniform bool on;\n"
         "vec4 transition(vec2 uv) {\n  float sum = 0.0;\n  for (int i = 0; i < steps; i++) sum += level;\n"
         "  if (on) return vec4(sum / float(steps), 0.0, 0.0, 1.0);\n  return vec4(0.0, 0.0, 1.0, 1.0);\n}\n"},
    };
    // One list serves all the cases. The first three programs declare only level, and the names
    // they lack are passed over.
    const lab::Uniforms uniforms{{"level", {0.6}}, {"steps", {4}}, {"on", {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, SIDES_W, SIDES_H);
        auto from = rnd->upload(enc, flat(1, SIDES_W, SIDES_H, FROM), 1);
        ASSERT_TRUE(
            rnd->lab(enc, frame, from, from, lab_program(c.name, c.glsl), uniforms, 0.5, SIDES_W, SIDES_H, false));
        auto rows = rnd->finish_read(std::move(enc), frame);
        // 0.6 × 255 = 153.
        EXPECT_TRUE(near(at(rows, SIDES_W, 3, 2), {153, 0, 0, 255}));
    }
}

TEST(LabTransition, AFailedProgramIsNotDrawnAndNotRetried) {
    KAVRO_NEED_GPU();
    // The text is well formed, but it calls a function that does not exist.
    const LabImpl broken = lab_program("broken-once", "vec4 transition(vec2 uv) { return nonsense(uv); }");
    (void)kavro_render::lab::take_failed_programs();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, SIDES_W, SIDES_H);
        // The blue ground shows that a failed draw leaves the frame as it was, since the pixel
        // read below must still be blue.
        rnd->clear_pass(enc, frame, {0, 0, 1, 1});
        auto from = rnd->upload(enc, flat(1, SIDES_W, SIDES_H, FROM), 1);
        EXPECT_FALSE(rnd->lab(enc, frame, from, from, broken, {}, 0.5, SIDES_W, SIDES_H, false));
        auto rows = rnd->finish_read(std::move(enc), frame);
        EXPECT_TRUE(near(at(rows, SIDES_W, 3, 2), {0, 0, 255, 255}));
        // The renderer's own set keeps the name through both attempts, unlike
        // take_failed_programs, which hands its names over and leaves none behind.
        EXPECT_TRUE(rnd->failed_programs().contains("broken-once"));
    }
    // The failure is handed on once, for the editor to say once.
    EXPECT_EQ(kavro_render::lab::take_failed_programs(), std::vector<std::string>{"broken-once"});
    // Noting a name that has already been handed on does not queue it again.
    kavro_render::lab::note_failed_program("broken-once");
    EXPECT_TRUE(kavro_render::lab::take_failed_programs().empty());
}

TEST(PutSide, MovedScaledAndClippedSides) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        transition::ClassicStep step;
        std::uint32_t x, y;
        std::array<double, 4> want;
    };
    transition::ClassicStep moved;
    // In a frame 8 wide the side now covers x from 4 to 8, so pixel 1 is bare and pixel 6 is
    // covered.
    moved.move = {4, 0};
    transition::ClassicStep clipped;
    // The side stays in place and only its part left of x = 4 is kept, the reverse of the moved
    // case at the same two pixels.
    clipped.clip = transition::ClipLeftOf{4};
    transition::ClassicStep small;
    // Scaling is about the centre of the frame: the side shrinks to 4 × 2 and covers x from 2 to 6
    // and y from 1 to 3.
    small.scale = 0.5;
    const std::array<double, 4> side{200, 40, 100, 255}, black{0, 0, 0, 255};
    const Case cases[] = {{"moved right: the left is bare", moved, 1, 2, black},
                          {"moved right: the right is covered", moved, 6, 2, side},
                          {"clipped at x = 4: right is bare", clipped, 6, 2, black},
                          {"clipped at x = 4: left is kept", clipped, 1, 2, side},
                          {"half size: the corner is bare", small, 0, 0, black},
                          {"half size: the centre is covered", small, 4, 2, side}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto enc = rnd->begin();
        auto frame = rnd->target(enc, SIDES_W, SIDES_H);
        auto from = rnd->upload(enc, flat(1, SIDES_W, SIDES_H, FROM), 1);
        // No clear_pass comes before this, so the opaque black expected on the bare pixels is the
        // colour given to put.
        rnd->put(enc, frame, from, c.step, false, SIDES_W, SIDES_H, Colour{0, 0, 0, 1});
        auto rows = rnd->finish_read(std::move(enc), frame);
        EXPECT_TRUE(near(at(rows, SIDES_W, c.x, c.y), c.want));
    }
}

}  // namespace
}  // namespace kavro_render::gpu
