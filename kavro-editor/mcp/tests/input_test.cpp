// The input tools' arguments as steps of window input, and the drawn pointer's spring motion.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/input.h"

namespace {

namespace input = kavro_editor::mcp::input;
using kavro_editor::mcp::Held;
using kavro_editor::mcp::Step;
using kavro_editor::mcp::UiPart;
using Kind = kavro_editor::mcp::InputEvent::Kind;

// The parse result is dereferenced without a check, so the text given must be valid JSON.
boost::json::value args(std::string_view text) { return *kavro_core::json::parse(text); }

// The pointer is left unset here, so a glide on this screen takes the short form of two moves.
// Each part's four numbers are its left, top, right and bottom edges: "Export" runs from 100 to
// 160 and from 10 to 30, so its middle is (130, 20). The click tests depend on these numbers.
input::Screen screen() {
    input::Screen s;
    s.width = 1000;
    s.height = 600;
    s.parts = std::vector<UiPart>{{"button", "Export", "", 100, 10, 160, 30, true, std::nullopt},
                                  {"button", "Export again", "", 200, 10, 300, 30, true, std::nullopt},
                                  {"tab", "Media", "", 0, 50, 40, 70, true, std::nullopt}};
    return s;
}

// The kinds of the events of the steps, one text a step ("" for a step that only holds the keys).
std::vector<std::string> shape(const std::vector<Step>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) {
        std::string kinds;
        for (const auto& e : s.events) {
            // The enum's number picks the name, so this order must follow InputEvent::Kind, and a
            // kind added there needs its entry here.
            static constexpr const char* NAMES[] = {"move", "press", "release", "wheel", "down", "up", "text"};
            kinds += (kinds.empty() ? "" : " ") + std::string(NAMES[static_cast<int>(e.kind)]);
        }
        // A step without events still adds its empty text, so the waits count in the comparison.
        out.push_back(kinds);
    }
    return out;
}

// One text stands for one step, so a case checks the number of steps, their order and which events
// share a step. Two events in one step would read "press release", not two entries.
TEST(McpInput, EachToolMakesItsSteps) {
    using V = std::vector<std::string>;
    const struct {
        const char* tool;
        const char* args;
        V steps;
    } cases[] = {
        // The pointer glides in (two moves when it has not been shown), waits, presses, waits, lets go.
        {"click", R"({"x":10,"y":20})", V{"move", "move", "", "", "", "press", "", "release"}},
        {"click", R"({"label":"Media","double":true})",
         V{"move", "move", "", "", "", "press", "", "release", "press", "release"}},
        {"drag", R"({"from_x":0,"from_y":0,"to_x":10,"to_y":0})",
         V{"move", "move", "press", "move", "move", "move", "move", "release"}},
        {"scroll", R"({"x":5,"y":5,"dy":-120})", V{"move", "move", "wheel"}},
        {"type_text", R"({"text":"Hello"})", V{"text"}},
        {"press_key", R"({"key":"Space"})", V{"down", "up"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto steps = input::steps(c.tool, args(c.args), {}, screen());
        // An assertion that stops the test, because the steps are dereferenced on the next line.
        ASSERT_TRUE(steps) << steps.error();
        EXPECT_EQ(shape(*steps), c.steps);
    }
}

TEST(McpInput, RefusalsSayWhy) {
    input::Screen unknown = screen();
    // No list at all is a different case from a list without the label: the first asks for get_ui,
    // the second says that no part matches.
    unknown.parts.reset();
    // The bounds are tested on the exact number, not on the one shown: -0.4 is refused although
    // the message prints -0. Index 1 of "Export" is refused too, so "Export again" doesn't count
    // as a second match when a label fits exactly.
    const struct {
        const char* tool;
        const char* args;
        input::Screen on;
        const char* said;
    } cases[] = {
        {"click", "{}", screen(), "Give x and y (points, as on the screenshot)."},
        {"click", R"({"x":"10","y":20})", screen(), "Give x and y (points, as on the screenshot)."},
        {"click", R"({"x":1001,"y":20})", screen(), "(1001, 20) is outside the window (1000 \u00d7 600)."},
        {"click", R"({"x":-0.4,"y":20})", screen(), "(-0, 20) is outside the window (1000 \u00d7 600)."},
        {"click", R"({"label":"Export"})", unknown, "The screen's parts aren't known yet: call get_ui first."},
        {"click", R"({"label":"Import"})", screen(), "No part labelled \"Import\" on the screen now (get_ui)."},
        {"click", R"({"label":"Export","index":1})", screen(),
         "No part labelled \"Export\" on the screen now (get_ui)."},
        {"drag", R"({"from_x":1,"from_y":1,"to_x":1})", screen(), "Give x and y (points, as on the screenshot)."},
        {"scroll", R"({"x":1})", screen(), "Give x and y (points, as on the screenshot)."},
        {"type_text", R"({"text":""})", screen(), "Nothing to type."},
        {"press_key", R"({"key":"space"})", screen(), "No key named \u201cspace\u201d."},
        {"press_key", R"({"key":"F13"})", screen(), "No key named \u201cF13\u201d."},
        {"press_key", "{}", screen(), "No key named \u201c\u201d."},
        {"wave", "{}", screen(), "Unknown input."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto steps = input::steps(c.tool, args(c.args), {}, c.on);
        ASSERT_FALSE(steps);
        EXPECT_EQ(steps.error(), c.said);
    }
}

TEST(McpInput, ALabelClicksTheMiddleOfTheExactPartFirst) {
    const auto steps = input::steps("click", args(R"({"label":"Export"})"), {}, screen());
    ASSERT_TRUE(steps);
    // A single click ends with press, wait, release, which puts the press third from the end. A
    // double click ends differently, so this index would not find its first press.
    const auto& press = (*steps)[steps->size() - 3].events.at(0);
    EXPECT_EQ(press.kind, Kind::Press);
    EXPECT_EQ(press.x, 130);
    EXPECT_EQ(press.y, 20);
    // No label is exactly "again", so the part that contains it is taken, and its middle is (200 +
    // 300) / 2 = 250. The last step is the release, which must carry the same button and place as
    // the press.
    const auto right = input::steps("click", args(R"({"label":"again","button":"right"})"), {}, screen());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->back().events.at(0).button, 1);
    EXPECT_EQ(right->back().events.at(0).x, 250);
}

// Both "cmd" and "ctrl" become Mod, and entries that aren't strings or aren't known are passed
// over without an error. Plus brings its own Shift though none is held, since it is named by the
// Equal key.
TEST(McpInput, KeysAndTheKeysHeld) {
    const struct {
        const char* modifiers;
        const char* key;
        const char* combo;
    } cases[] = {
        {"[]", "S", "KeyS"},
        {R"(["cmd"])", "S", "Mod+KeyS"},
        {R"(["ctrl","shift"])", "Z", "Mod+Shift+KeyZ"},
        {R"(["option", 3, "hyper"])", "ArrowLeft", "Alt+ArrowLeft"},
        {"[]", "7", "Digit7"},
        {"[]", "F12", "F12"},
        {"[]", "Plus", "Shift+Equal"},
        {"[]", "Backtick", "Backquote"},
        {R"(["CMD"])", "Enter", "Enter"},  // names are exact
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        // Doubled braces are fmt's way to write one, so the second case becomes
        // {"modifiers":["cmd"]}.
        const Held held = input::modifiers(args(fmt::format(R"({{"modifiers":{}}})", c.modifiers)));
        // Compared as an optional, so a key without a combo fails the case instead of being
        // dereferenced.
        EXPECT_EQ(input::combo_of(c.key, held), std::optional<std::string>(c.combo));
    }
}

TEST(McpInput, TheGlideStartsWhereThePointerIsAndLandsOnTheTarget) {
    input::Screen s = screen();
    s.pointer = std::pair{0.0f, 0.0f};
    const auto far = input::glide(s, {}, 600, 0);
    ASSERT_EQ(far.size(), 4u) << "600 points: five times 120, at most four moves";
    // Four equal moves would put the first at 150; past 300 means that it covers more than half
    // the way.
    EXPECT_GT(far[0].events[0].x, 300) << "eased out: the first move goes furthest";
    EXPECT_EQ(far.back().events[0].x, 600);
    // 300 points are two and a half times 120, which gives two moves.
    const auto near = input::glide(s, {}, 300, 0);
    EXPECT_EQ(near.size(), 2u);
}

TEST(McpInput, LongTextIsTypedInSixOrSevenSteps) {
    const std::string long_text(100, 'x');
    const auto steps = input::steps("type_text", args(fmt::format(R"({{"text":"{}"}})", long_text)), {}, screen());
    ASSERT_TRUE(steps);
    // 100 characters make six steps of 16 and a seventh with the last 4.
    EXPECT_EQ(steps->size(), 7u) << "chunks of 16";
    // A character of several bytes is never cut.
    const auto wide = input::steps("type_text", args(R"({"text":"ééééééééééééé"})"), {}, screen());
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->size(), 2u);
    // This é is two bytes in UTF-8, so a cut inside it would leave a broken character here.
    EXPECT_EQ(wide->at(1).events.at(0).text, "é");
}

// The animation keeps its state from step to step, so the order matters: placed at rest, sent
// right, settled, then pressed.
TEST(McpCursor, SettlesOnItsTargetAndLeansWhileItMoves) {
    kavro_editor::mcp::cursor::CursorAnim a;
    a.step(false, 100, 100, 0.016f);
    EXPECT_EQ(a.x, 100);
    EXPECT_FALSE(a.moving(100, 100)) << "the first step puts it at rest";
    a.step(false, 400, 100, 0.016f);
    EXPECT_TRUE(a.moving(400, 100));
    EXPECT_GT(a.tilt_v, 0) << "moving right leans";
    // 300 frames of 0.016 s are 4.8 s of motion, enough for the spring to come to rest. It need
    // not reach 400 exactly, hence the tolerance below.
    for (int i = 0; i < 300; ++i) {
        a.step(false, 400, 100, 0.016f);
    }
    EXPECT_NEAR(a.x, 400, 0.3);
    EXPECT_FALSE(a.moving(400, 100));
    // The press shrinks the pointer gradually: after this one step the scale has left 1 but is
    // still above 0.9.
    a.step(true, 400, 100, 1.0f);  // a long frame counts as a tenth of a second
    EXPECT_LT(a.scale, 1.0f);
    EXPECT_GT(a.scale, 0.9f);
}

}  // namespace
