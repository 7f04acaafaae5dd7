// The interface-overlay primitive: its pass, the painter dispatch, the shared drawing pieces and the camera
// painters, painted on a canvas that records what it is asked to draw.

#include "kavro_qm/effects/prims/painters.h"
#include "kavro_qm/effects/prims/graphics.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace kavro_qm::effects;
namespace pt = kavro_qm::effects::prims::painters;

// Records every call as one line of text; texts carry the fill colour they were drawn in.
class RecordingCanvas final : public Canvas {
  public:
    // In the order the painter made them. The tests compare whole lines or prefixes, so the
    // wording and number format of each recorded line are part of what they check.
    std::vector<std::string> calls;
    // A fixed advance makes text layout predictable without any font.
    double width_per_char = 10;
    // The pixels last given to set_fill_picture, four bytes each, kept so that a test can look at
    // single points.
    std::vector<std::uint8_t> picture;
    std::array<std::uint32_t, 2> picture_size{};

    // The canvas size is a dummy: the recorded places follow the 200 by 100 frame of the
    // FrameInput.
    std::uint32_t width() const override { return 1; }
    std::uint32_t height() const override { return 1; }
    void clear() override { calls.clear(); }
    void save() override { calls.push_back("save"); }
    void restore() override { calls.push_back("restore"); }
    void translate(double dx, double dy) override { calls.push_back(fmt::format("translate {} {}", dx, dy)); }
    // Scale, line cap, alpha, text alignment and closing a path leave no trace in the record, so
    // two paintings that differ in nothing else look the same to these tests.
    void scale(double, double) override {}
    // Gradients are reduced to a word; their geometry and stops are not recorded.
    void set_fill_linear(double, double, double, double, const Stops&) override { fill_ = "linear"; }
    void set_fill_radial(double, double, double, const Stops&) override { fill_ = "radial"; }
    void set_fill_picture(std::vector<std::uint8_t> px, std::uint32_t w, std::uint32_t h) override {
        fill_ = "picture";
        picture = std::move(px);
        picture_size = {w, h};
    }
    void rotate(double r) override { calls.push_back(fmt::format("rotate {:.4f}", r)); }
    // Setting a fill records nothing by itself. The colour shows up in the line of the next fill
    // or text, while fill_rect lines leave it out.
    void set_fill_color(std::string_view css) override { fill_ = std::string(css); }
    void set_stroke_color(std::string_view css) override { calls.push_back(fmt::format("stroke colour {}", css)); }
    void set_line_width(double w) override { calls.push_back(fmt::format("line width {}", w)); }
    void set_line_cap(LineCap) override {}
    void set_alpha(double) override {}
    void set_font(std::string_view css) override { calls.push_back(fmt::format("font {}", css)); }
    void set_text_align(TextAlign) override {}
    void set_text_top(bool) override {}
    void set_shadow(std::string_view css, double blur, double, double) override {
        calls.push_back(fmt::format("shadow {} {}", css, blur));
    }
    void begin_path() override { calls.push_back("begin"); }
    void close_path() override {}
    void move_to(double x, double y) override { calls.push_back(fmt::format("move {} {}", x, y)); }
    void line_to(double x, double y) override { calls.push_back(fmt::format("line {} {}", x, y)); }
    void quad_to(double, double, double, double) override {}
    // Control points are dropped, so a curve is known by its end point alone.
    void bezier_to(double, double, double, double, double x, double y) override {
        calls.push_back(fmt::format("curve {} {}", x, y));
    }
    // Recorded with the horizontal radius only, under the name "circle" even for an arc.
    void ellipse(double cx, double cy, double rx, double, double, double, double, bool) override {
        calls.push_back(fmt::format("circle {} {} {}", cx, cy, rx));
    }
    // A rectangle added to a path is not recorded, so counting "rect " lines counts fill_rect
    // calls and nothing else.
    void rect(double, double, double, double) override {}
    void round_rect(double, double, double, double, double) override {}
    void fill(FillRule) override { calls.push_back(fmt::format("fill {}", fill_)); }
    void stroke() override { calls.push_back("stroke"); }
    void fill_rect(double x, double y, double w, double h) override {
        calls.push_back(fmt::format("rect {} {} {} {}", x, y, w, h));
    }
    void stroke_rect(double x, double y, double w, double h) override {
        calls.push_back(fmt::format("frame {} {} {} {}", x, y, w, h));
    }
    void fill_text(std::string_view text, double x, double y) override {
        calls.push_back(fmt::format("text [{}] {} at {} {}", text, fill_, x, y));
    }
    // Counts bytes, not characters: "…" is three bytes in UTF-8 and measures 30.
    double measure(std::string_view text) override { return width_per_char * double(text.size()); }
    std::vector<std::uint8_t> premultiplied() const override { return {}; }

    // Mind the trailing space in a prefix: "stroke" alone would also match the "stroke colour"
    // lines.
    [[nodiscard]] std::size_t count(std::string_view prefix) const {
        return std::size_t(
            std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.starts_with(prefix); }));
    }
    // The 6 is the length of "text [". The text ends at the first closing bracket, so one that
    // contains a bracket would be cut short.
    [[nodiscard]] std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            if (c.starts_with("text [")) out.push_back(c.substr(6, c.find(']') - 6));
        }
        return out;
    }
    // The whole line has to match, down to the last digit of each number.
    [[nodiscard]] bool has(std::string_view line) const {
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }

  private:
    // save and restore do not touch this: after a restore the fill is still the one set last,
    // unlike on a real canvas.
    std::string fill_ = "none";
};

// A layer of the overlay primitive with its defaults and some values changed.
struct Hud {
    // Starting from the defaults lets a test name just the values it is about.
    Values values = resolve::param_defaults(by_id("hud")->params());
    double time = 0, progress = 0, seed = 7;

    // The input points at this object's values, so it must not outlive the Hud. A frame height of
    // 100 makes the painters' unit 1, which keeps the expected places easy to work out.
    [[nodiscard]] FrameInput input() const { return FrameInput{&values, time, 4, progress, 0, 30, seed, {200, 100}}; }
    [[nodiscard]] RecordingCanvas paint() const {
        RecordingCanvas canvas;
        const auto in = input();
        // EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(by_id("hud")->overlay(canvas, in));
        return canvas;
    }
};

const std::vector<ParamDef> NO_PARAMS;

TEST(QmHud, OnePassLaysThePaintedPictureWithItsOpacityAndBlend) {
    const auto prim = by_id("hud");
    ASSERT_TRUE(prim);
    EXPECT_TRUE(prim->has_overlay());
    EXPECT_FALSE(prim->temporal());
    EXPECT_FALSE(by_id("frame")->has_overlay());
    struct Case {
        Value blend;
        Value opacity;
        float want_blend, want_opacity;
    };
    // Blend names are matched by case: "Dodge" falls back to 0 where "dodge" gives 9. An opacity
    // that is text becomes 1, but a plain 0 is a real value and stays 0.
    const Case cases[] = {{std::string("dodge"), 0.5, 9, 0.5f},
                          {std::string("screen"), true, 1, 1},
                          {std::string("Dodge"), std::string("x"), 0, 1},
                          {std::string("difference"), 0.0, 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(debug_text(c.blend));
        Hud hud;
        hud.values["blend"] = c.blend;
        hud.values["opacity"] = c.opacity;
        const auto passes = prim->passes(hud.input());
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].program, "overlay");
        EXPECT_FALSE(passes[0].scale);
        ASSERT_EQ(passes[0].inputs.size(), 1u);
        EXPECT_EQ(passes[0].inputs[0].first, "uOverlay");
        EXPECT_TRUE(std::holds_alternative<Painted>(passes[0].inputs[0].second));
        ASSERT_EQ(passes[0].uniforms.size(), 2u);
        // The uniforms are compared by position, opacity before blend. Exact equality works since
        // 0.5 and small whole numbers have exact float forms.
        EXPECT_EQ(passes[0].uniforms[0], (std::pair<std::string, std::vector<float>>{"uOpacity", {c.want_opacity}}));
        EXPECT_EQ(passes[0].uniforms[1], (std::pair<std::string, std::vector<float>>{"uBlend", {c.want_blend}}));
    }
}

TEST(QmHud, PainterNamesReachTheirPaintersAndAnythingElsePaintsTheRecordingFrame) {
    struct Case {
        Value painter;
        std::string shows;  // a text only that painter draws
    };
    // "HUD" in capitals does not reach the "hud" painter, and an empty name or a number is no name
    // at all; each of these ends at the recording frame, known by its REC.
    const Case cases[] = {{std::string("rec"), "REC"},      {std::string("HUD"), "REC"},
                          {std::string(""), "REC"},         {3.0, "REC"},
                          {std::string("camcorder"), "SP"}, {std::string("viewfinder"), "AF-C"},
                          {std::string("countdown"), "3"},  {std::string("cctv"), "REC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(debug_text(c.painter));
        Hud hud;
        hud.values["painter"] = c.painter;
        const auto texts = hud.paint().texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.shows), texts.end());
    }
    Hud edge;
    edge.values["painter"] = std::string("film-edge");
    const auto texts = edge.paint().texts();
    // Five labels for each of the two edges. The count is asserted first because the lines below
    // index up to texts[9].
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_NE(texts[1].find("▸ 00000"), std::string::npos);
    // The right edge repeats the left edge's labels.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(texts[i], texts[i + 5]);
}

TEST(QmHudPieces, ColourTextsAndDigits) {
    Values values{{"color", std::vector<double>{0.5, 0.5}}, {"accent", std::vector<double>{1, 1, 1}}};
    const FrameInput in{&values, 0, 1, 0, 0, 30, 0, {1, 1}};
    const Cx cx{in, NO_PARAMS};
    // The stored colour has two channels; the missing third counts as 0. 0.5 * 255 = 127.5 rounds
    // up to 128.
    EXPECT_EQ(pt::colour(cx, 1), "rgba(128,128,0,1)");
    EXPECT_EQ(pt::colour_text(cx, "accent", {0, 0, 0}, 0.85), "rgba(255,255,255,0.85)");
    // No value is stored under this key, so the fallback is used: 0.23 * 255 = 58.65 gives 59 and
    // 0.19 * 255 = 48.45 gives 48.
    EXPECT_EQ(pt::colour_text(cx, "missing", {1, 0.23, 0.19}, 1), "rgba(255,59,48,1)");
    // The second argument is a least width: shorter numbers are padded with zeros, longer ones
    // keep all their digits. 1e20 does not fit in 64 bits, so going through an integer type would
    // break it, and NaN reads as zero.
    EXPECT_EQ(pt::digits(7, 2), "07");
    EXPECT_EQ(pt::digits(123, 2), "123");
    EXPECT_EQ(pt::digits(21, 5), "00021");
    EXPECT_EQ(pt::digits(1e20, 6), "100000000000000000000");
    EXPECT_EQ(pt::digits(std::nan(""), 2), "00");
}

TEST(QmHudPieces, SevenSegmentsAdvanceAndLightTheirSegments) {
    // With h = 10 a digit is 5.5 wide and a stroke 1.1 thick, so a cell is 5.5 + 1.54 = 7.04.
    const double h = 10, dw = 0.55 * h, th = 0.11 * h, cell = dw + 1.4 * th;
    struct Case {
        const char* text;
        double advance;
        std::size_t rects;
    };
    // The rectangles are lit segments, added up per character: 1 has two, 2 and 3 have five, 4 has
    // four, a colon has two dots. "12:34" thus makes 18 and advances 28.16 + 2.86 = 31.02. An
    // unknown character lights nothing but still takes a cell, and "●" takes one cell, not three,
    // so the text is walked by character and not by byte. A space is narrower, 0.6 of a digit.
    const Case cases[] = {{"12:34", 4 * cell + 2.6 * th, 2 + 5 + 2 + 5 + 4},
                          {"8", cell, 7},
                          {"-", cell, 1},
                          {"x", cell, 0},
                          {"'97 06 14", 2.6 * th + 6 * cell + 2 * 0.6 * dw, 1 + 6 + 3 + 6 + 6 + 2 + 4},
                          {"●", cell, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingCanvas canvas;
        // The result is the distance advanced, not the end position: the start at x = 3 is not in
        // it.
        EXPECT_NEAR(pt::seven_seg(canvas, c.text, "red", 3, 0, h, 0), c.advance, 1e-9);
        EXPECT_EQ(canvas.count("rect "), c.rects);
        // A glow of 0 must not set a shadow at all.
        EXPECT_EQ(canvas.count("shadow"), 0u);
    }
    RecordingCanvas glowing;
    (void)pt::seven_seg(glowing, "1", "red", 0, 0, h, 2);
    EXPECT_TRUE(glowing.has("shadow red 2"));
}

TEST(QmHudPieces, BatteryBarsAndTimecodes) {
    // The bars fit level * 3 rounded to the nearest, with one bar as the least: 0.7 gives 2.1 and
    // 0.8 gives 2.4, both two bars, and an empty battery still shows one.
    for (const auto& [level, bars] : {std::pair{0.0, 1u}, {0.7, 2u}, {0.8, 2u}, {1.0, 3u}}) {
        SCOPED_TRACE(level);
        RecordingCanvas canvas;
        pt::battery(canvas, "white", 0, 0, 10, level);
        EXPECT_EQ(canvas.count("rect "), bars + 1);  // and the terminal nub
        EXPECT_EQ(canvas.count("frame "), 1u);
    }
    // Reads a timecode back into whole seconds and frames, so that the test can subtract two of
    // them without knowing where the seed makes them start.
    auto seconds_of = [](const std::string& tc) {
        int hh = 0, mm = 0, ss = 0, ff = 0;
        EXPECT_EQ(std::sscanf(tc.c_str(), "%d:%d:%d:%d", &hh, &mm, &ss, &ff), 4) << tc;
        return std::pair{hh * 3600 + mm * 60 + ss, ff};
    };
    for (const double seed : {0.0, 7.0, 123456.0}) {
        SCOPED_TRACE(seed);
        // The seed moves the start to somewhere within the first hour mark and the second, always
        // on a whole second. From there 59.5 s at 30 frames per second adds 59 seconds and 15
        // frames.
        const auto [start, start_frames] = seconds_of(pt::timecode(0, seed, 30));
        EXPECT_EQ(start_frames, 0);
        EXPECT_GE(start, 3600);
        EXPECT_LT(start, 7200);
        const auto [later, frames] = seconds_of(pt::timecode(59.5, seed, 30));
        EXPECT_EQ(later - start, 59);
        EXPECT_EQ(frames, 15);
    }
    EXPECT_NE(pt::timecode(0, 1, 30), pt::timecode(0, 2, 30));
}

TEST(QmHudPieces, HeartSpansItsBox) {
    RecordingCanvas canvas;
    // The arguments are the centre line, the top and the size. The box runs from 40 to 60 across
    // and 10 to 30 down; the path starts in the notch at 10 + 0.3 * 20 = 16, passes the left side,
    // the tip and the right side, and returns to the notch.
    pt::heart_path(canvas, 50, 10, 20);
    const std::vector<std::string> want{"begin",       "move 50 16",  "curve 40 16",
                                        "curve 50 30", "curve 60 16", "curve 50 16"};
    EXPECT_EQ(canvas.calls, want);
}

TEST(QmCameraPainters, BlinkingAndMovingParts) {
    // The recording dot shows for the first 55 % of each second.
    for (const auto& [t, dot] : {std::pair{0.0, true}, {0.54, true}, {0.56, false}, {1.2, true}}) {
        // 0.54 and 0.56 lie on either side of the switch; 1.2 is 0.2 into the second second, so
        // the dot is back.
        SCOPED_TRACE(t);
        Hud hud;
        hud.time = t;
        EXPECT_EQ(hud.paint().count("circle"), dot ? 1u : 0u);
    }
    // The camcorder's mark blinks at 0.8 per second and its counter reads minutes and seconds.
    for (const auto& [t, mark, counter_rects] :
         {std::tuple{0.5, "● REC", 6 + 2 + 6 + 6}, {0.75, "  REC", 6 + 2 + 6 + 6}, {65.9, "  REC", 2 + 2 + 6 + 5}}) {
        // At 0.8 blinks per second, 0.5 s is 0.4 of a blink and the mark is lit; 0.75 s is 0.6,
        // and 65.9 s is 52.72 blinks, so both are dark. When dark, a space stands in for the dot
        // and REC stays in the text. The counter drops fractions: 65.9 s reads 1:05.
        SCOPED_TRACE(t);
        Hud hud;
        hud.values["painter"] = std::string("camcorder");
        hud.time = t;
        const auto canvas = hud.paint();
        EXPECT_EQ(canvas.texts().front(), mark);
        // 0:00 and 1:05 in seven segments, the zoom knob beside them.
        EXPECT_EQ(canvas.count("rect "), std::size_t(counter_rects) + 1);
    }
    // The viewfinder hunts until just after 45 % of the clip and then shows the green box.
    for (const auto& [p, green] : {std::pair{0.45, false}, {0.46, true}}) {
        SCOPED_TRACE(p);
        Hud hud;
        hud.values["painter"] = std::string("viewfinder");
        hud.progress = p;
        EXPECT_EQ(hud.paint().has("stroke colour rgba(77,255,115,1)"), green);
    }
    // The leader counts 3, 2, 1 over the clip.
    for (const auto& [p, shown] : {std::pair{0.0, "3"}, {0.34, "2"}, {0.67, "1"}, {1.0, "1"}}) {
        // The number fits 3 - floor(3 p): 0.34 gives 1.02 and so 2, 0.67 gives 2.01 and so 1. At p
        // = 1 that would be 0, but the last number is held.
        SCOPED_TRACE(p);
        Hud hud;
        hud.values["painter"] = std::string("countdown");
        hud.progress = p;
        EXPECT_EQ(hud.paint().texts(), std::vector<std::string>{shown});
    }
}

TEST(QmCameraPainters, ScaleGrowsLengthsButNotPlaces) {
    Hud plain, doubled;
    doubled.values["scale"] = 2.0;
    // With H = 100 the unit is 1 (2 when doubled); the recording frame's first bracket starts at (5 u, 12 u).
    EXPECT_TRUE(plain.paint().has("move 5 12"));
    EXPECT_TRUE(doubled.paint().has("move 10 24"));
    plain.values["painter"] = doubled.values["painter"] = std::string("viewfinder");
    // The thirds grid stays where it is.
    EXPECT_TRUE(plain.paint().has("move 66.66666666666666 0"));
    EXPECT_TRUE(doubled.paint().has("move 66.66666666666666 0"));
}

TEST(QmCameraPainters, DateStampAndTimecodeBox) {
    for (const double variant : {0.0, 1.0, 3.0}) {
        SCOPED_TRACE(variant);
        Hud hud;
        hud.values["painter"] = std::string("date");
        hud.values["variant"] = variant;
        const auto canvas = hud.paint();
        // The date is nine characters, placed by their count; the time above it only with a variant.
        const double size = 5.2, x = 200 - 7 - 0.62 * size * 9;
        // Looks for the first segment drawn, the apostrophe of a date such as '97 06 14: a short
        // stroke, one thickness wide and a quarter of the height, 0.3 of a thickness in from x.
        // With these sizes x is 193 - 29.016 = 163.984. The sums are compared as printed text, so
        // rounding has to come out the same as in the painter.
        const bool starts = std::any_of(canvas.calls.begin(), canvas.calls.end(), [&](const std::string& c) {
            return c ==
                   fmt::format("rect {} {} {} {}", x + 0.3 * 0.11 * size, 100 - 7 - size, 0.11 * size, 0.25 * size);
        });
        EXPECT_TRUE(starts);
        // Each seven-segment line is drawn within its own save, so a second one means that the
        // time was drawn as well.
        EXPECT_EQ(canvas.count("save"), variant > 0 ? 2u : 1u);
    }
    Hud hud;
    hud.values["painter"] = std::string("timecode");
    const auto canvas = hud.paint();
    // Built with the seed and frame rate that Hud passes on, so that it equals the painted text.
    // Eleven characters of 10 each would give a box from 43 with a width of 114.
    const std::string tc = pt::timecode(0, hud.seed, 30);
    // The box fits the measured text with 2 u on each side.
    EXPECT_TRUE(canvas.has(
        fmt::format("rect {} 87 {} 7.5", 100 - 10.0 * double(tc.size()) / 2 - 2, 10.0 * double(tc.size()) + 4)));
    EXPECT_EQ(canvas.texts(), std::vector<std::string>{tc});
}

TEST(QmHud, EveryListedPainterHasAPainterOfItsOwn) {
    const auto& params = by_id("hud")->params();
    const auto it = std::find_if(params.begin(), params.end(), [](const ParamDef& d) { return d.key == "painter"; });
    ASSERT_NE(it, params.end());
    const auto& options = std::get<SelectDef>(it->kind).options;
    // A painter added to the list needs this number raised.
    ASSERT_EQ(options.size(), 26u);
    std::vector<std::vector<std::string>> seen;
    for (const auto& [name, label] : options) {
        SCOPED_TRACE(name);
        // Asked directly, because painting would hide a missing painter: an unknown name quietly
        // draws the recording frame.
        ASSERT_NE(pt::painter_of(name), nullptr);
        Hud hud;
        hud.values["painter"] = name;
        // Time, progress and seed are the same for all, so a difference between two recordings
        // comes from the painters themselves.
        hud.time = 1.1, hud.progress = 0.3;
        const auto calls = hud.paint().calls;
        EXPECT_FALSE(calls.empty());
        // No two painters draw the same picture.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), calls), seen.end());
        seen.push_back(calls);
    }
}

TEST(QmInstrumentPainters, TextsFollowTimeAndSeed) {
    struct Case {
        const char* painter;
        double t, p;
        std::vector<std::string> texts;
    };
    // The target reads ACQUIRING at half of the clip and TARGET LOCKED at 0.8, where the words
    // blink: there at 0.1 s, gone at 0.25 s. NO SIGNAL blinks too. The story's hours are worked
    // out with the same random draw as the painter, whose 7 is Hud's default seed and must change
    // with it.
    const Case cases[] = {
        {"hud", 0, 0, {"ALT 1200", "SPD 42.0", "SYSTEM ONLINE"}},
        {"target", 0, 0.5, {"ACQUIRING…"}},
        {"target", 0.1, 0.8, {"TARGET LOCKED"}},
        {"target", 0.25, 0.8, {}},
        {"no-signal", 0.5, 0, {"NO SIGNAL"}},
        {"no-signal", 1, 0, {}},
        {"story",
         0,
         0,
         {"your.story", fmt::format("{}h", std::floor(20 * kavro_qm::effects::rand({3}, 7)) + 1), "Send message"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", c.painter, c.t, c.p));
        Hud hud;
        hud.values["painter"] = std::string(c.painter);
        hud.time = c.t, hud.progress = c.p;
        EXPECT_EQ(hud.paint().texts(), c.texts);
    }
    Hud scanner;
    scanner.values["painter"] = std::string("scanner");
    scanner.progress = 0.427;
    // The cast is needed because the X format takes integers only. As above, the 7 is the default
    // seed. The progress is cut, not rounded: 0.427 reads 42%.
    const auto id = static_cast<long long>(std::floor(90000 * kavro_qm::effects::rand({9}, 7)) + 10000);
    EXPECT_EQ(scanner.paint().texts(), (std::vector<std::string>{"SCANNING… 42%", fmt::format("ID {:X}", id)}));
}

TEST(QmInstrumentPainters, CounterAndColourBars) {
    // The frame counter shows 000030 after one second: digits of 0, 0, 0, 0, 3, 0.
    Hud counter;
    counter.values["painter"] = std::string("counter");
    counter.time = 1;
    // Five zeros of six segments, one 3 of five, and one more rectangle beside the digits: 36.
    EXPECT_EQ(counter.paint().count("rect "), 1 + 6 * 5 + 5);
    // Variant 1 fills seven rectangles more than the single one of the plain picture.
    for (const auto& [variant, rects] : {std::pair{0.0, 1u}, {1.0, 8u}}) {
        Hud hud;
        hud.values["painter"] = std::string("no-signal");
        hud.values["variant"] = variant;
        EXPECT_EQ(hud.paint().count("rect "), rects);
    }
}

TEST(QmInstrumentPainters, TheRadarSweepTrailsItsBeam) {
    Hud hud;
    hud.values["painter"] = std::string("radar");
    hud.time = 0.75;  // the sweep starts at angle 1.6 t - 1.2 = 0 (pointing right)
    const auto canvas = hud.paint();
    // The sweep comes as one picture the size of the frame. Asserting that first keeps the pixel
    // lookups below within the buffer.
    ASSERT_EQ(canvas.picture_size, (std::array<std::uint32_t, 2>{200, 100}));
    // Rows of 200 pixels with four bytes each; the alpha is the last of the four.
    auto alpha = [&](int x, int y) { return int(canvas.picture[(std::size_t(y) * 200 + std::size_t(x)) * 4 + 3]); };
    // The disc is centred at (180, 80) with a radius of 14; angles grow clockwise on screen.
    const double cx = 180, cy = 80;
    // Samples 10 pixels from the centre, well inside the radius of 14. Coordinates are cut to
    // whole pixels, so the angle hit is slightly off, hence the tolerances below.
    auto at_angle = [&](double a) { return alpha(int(cx + 10 * std::cos(a)), int(cy + 10 * std::sin(a))); };
    EXPECT_LE(at_angle(0.05), 15);                   // just past the start: nearly clear
    // The alpha rises evenly along the sweep: 0.16 / 0.19 * 0.45 * 255 is about 97.
    EXPECT_NEAR(at_angle(0.16 * 2 * M_PI), 97, 15);  // towards the bright edge at 0.19 of a turn: 0.45 alpha
    EXPECT_EQ(at_angle(0.5 * 2 * M_PI), 0);          // beyond the edge: nothing
    EXPECT_EQ(alpha(10, 10), 0);                     // far from the disc
}

TEST(QmFestivePainters, HeartsWalkTheBorder) {
    Hud hud;
    hud.values["painter"] = std::string("love");
    // The perimeter of 600 pixels at u = 1 holds floor(600 / 9 + 0.5) = 67 hearts.
    EXPECT_EQ(hud.paint().count("fill "), 67u);
    // The spacing would be 9e-12 pixels, some 6.7e13 hearts, so the painter has to give up before
    // its loop starts.
    hud.values["scale"] = 1e-12;  // a unit too small to see leaves the border bare
    EXPECT_EQ(hud.paint().count("fill "), 0u);
    Hud comic;
    comic.values["painter"] = std::string("comic");
    const auto words = comic.paint().texts();
    ASSERT_EQ(words.size(), 1u);
    const std::vector<std::string> all{"POW!", "BOOM!", "WHAM!", "ZAP!"};
    // The seed picks the first word, so the test finds its place in the list instead of naming it.
    const auto first = std::find(all.begin(), all.end(), words[0]);
    ASSERT_NE(first, all.end());
    // The next word of the list comes 1.25 s later.
    comic.time = 1.25;
    // The remainder wraps the list: after ZAP! comes POW! again.
    EXPECT_EQ(comic.paint().texts()[0], all[std::size_t((first - all.begin() + 1) % 4)]);
}

}  // namespace
