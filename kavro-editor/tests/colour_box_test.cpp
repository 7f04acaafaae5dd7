// The colour box and its popup: hex reading, the colour model, the popup's size and place, the saved list, the
// brand bridge, and the popup as a user drives it from the project settings' background colour.
#include <gtest/gtest.h>

#include "kavro_core/brand_kit.h"
#include "kavro_editor/brand_card.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/yours.h"
#include "support/app_on_project.h"

namespace colour_box_test {

using namespace kavro_editor;
using namespace kavro_editor::editor::text::colour;
namespace json = kavro_core::json;

// Checks the colour rules by calling them directly, then drives the popup through a headless
// application. The popup tests share one fixture: it opens the popup, finds controls by their
// accessibility label and presses them with a simulated pointer. Results are read from two places,
// the popup's own state and the settings draft that a final pick is written to, so a test can tell
// a colour being shown from a colour applied. The brand colours live outside the fixture, which is
// why tests that set them also clear them.
TEST(ColourRules, ParseHexReadsTheFormsPeopleType) {
    // Three digits are doubled: "abc" becomes aa bb cc, which is 170, 187, 204. Eight digits lose
    // their last two. Outer spaces and repeated hashes are skipped, but a space after the hash is
    // refused. The last case has six bytes after its hash, the length of a full colour, so a check
    // of length alone would let it through.
    const std::pair<std::string_view, std::optional<Rgb>> cases[] = {
        {"#FFF", Rgb{255, 255, 255}},
        {"fff", Rgb{255, 255, 255}},
        {" #0a0B0c ", Rgb{10, 11, 12}},
        {"##abc", Rgb{170, 187, 204}},
        {"#abcdef12", Rgb{171, 205, 239}},
        {"#abcd", std::nullopt},
        {"#abcde", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"abcdeg", std::nullopt},
        {"# abcdef", std::nullopt},
        {"#\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_hex(text), want);
    }
    // Each channel is padded to two digits: 10 must give "0a", or the text would be too short to
    // read back.
    EXPECT_EQ(hex_of({10, 11, 255}), "#0a0bff");
}

TEST(ColourRules, HsvRoundTripsAndNamesThePrimaries) {
    const struct {
        Rgb rgb;
        float hue;
    } primaries[] = {{{255, 0, 0}, 0}, {{0, 255, 0}, 120}, {{0, 0, 255}, 240}, {{255, 0, 255}, 300}};
    for (const auto& p : primaries) {
        SCOPED_TRACE(p.hue);
        const Hsv hsv = to_hsv(p.rgb);
        EXPECT_FLOAT_EQ(hsv.hue, p.hue);
        EXPECT_FLOAT_EQ(hsv.sat, 1);
        EXPECT_FLOAT_EQ(hsv.val, 1);
    }
    // Saturation divides the spread of the channels by the largest one, which is 0 for black, so
    // black needs a case of its own.
    EXPECT_FLOAT_EQ(to_hsv({0, 0, 0}).sat, 0) << "black has no saturation";
    // The trip must return the exact bytes, so rounding matters most for a dark colour such as 1,
    // 2, 3. The grey has no hue of its own and must still come back unchanged.
    for (const Rgb c : {Rgb{233, 85, 43}, Rgb{34, 197, 94}, Rgb{1, 2, 3}, Rgb{128, 128, 128}, Rgb{214, 58, 223}}) {
        SCOPED_TRACE(hex_of(c));
        EXPECT_EQ(to_rgb(to_hsv(c)), c);
    }
    // At 359.9 the blue channel is 255 × 0.1 / 60, about 0.4, which rounds to 0.
    EXPECT_EQ(to_rgb({359.9f, 1, 1}), (Rgb{255, 0, 0})) << "the strip's right end is still red";
}

TEST(ColourRules, PopupSizeAndPlace) {
    // No kit and an empty kit differ: an empty one already adds 48. Up to eight colours fit in
    // that height, then 24 is added at 9 and again at 18, so a row holds nine cells and one cell
    // is taken besides the colours.
    const std::pair<std::optional<std::size_t>, float> heights[] = {{std::nullopt, 318}, {0, 366}, {8, 366}, {9, 390},
                                                                    {17, 390},           {18, 414}};
    for (const auto& [brand, h] : heights) {
        SCOPED_TRACE(brand.value_or(999));
        EXPECT_EQ(popup_height(brand), h);
    }
    const ui::Rect window{0, 0, 1440, 940};
    // The popup is 244 wide, with a gap of 4 to its anchor and 8 to the window's edge. First case:
    // x is 510 - 244 = 266 and y is 126 + 4 = 130. Second: 930 + 318 passes 940, so y is 900 - 4 -
    // 318 = 578. Third: 1266 is held to 1440 - 8 - 244 = 1188.
    const struct {
        const char* what;
        ui::Rect anchor;
        float x;
        float y;
    } places[] = {
        {"below, right edges aligned", {400, 100, 510, 126}, 266, 130},
        {"near the bottom: above", {1000, 900, 1110, 926}, 866, 578},
        {"near the right edge: pushed in", {1400, 100, 1510, 126}, 1188, 130},
        {"near the left edge: pushed in", {0, 100, 110, 126}, 8, 130},
        {"no room either way: kept 8 in", {400, 300, 510, 326}, 266, 8},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        // The height hangs on the case's text, so rewording "no room" changes what is tested. At
        // 900 tall the popup fits neither below 330 nor above 296.
        const float height = std::string_view(p.what).starts_with("no room") ? 900 : 318;
        const ui::Rect r = popup_rect(p.anchor, window, height);
        EXPECT_EQ(r.min_x, p.x);
        EXPECT_EQ(r.min_y, p.y);
        EXPECT_EQ(r.width(), 244);
        EXPECT_EQ(r.height(), height);
    }
}

TEST(ColourRules, SavedColoursKeepTheNewestSixteenOnce) {
    std::vector<std::string> saved = {"#111111", "#222222"};
    EXPECT_TRUE(save_colour(saved, "#222222"));
    EXPECT_EQ(saved, (std::vector<std::string>{"#222222", "#111111"})) << "moved to the front, not doubled";
    EXPECT_FALSE(save_colour(saved, "#12")) << "text that is no colour is not saved";
    EXPECT_TRUE(save_colour(saved, "#FFFFFF"));
    EXPECT_TRUE(save_colour(saved, "#ffffff"));
    EXPECT_EQ(saved.size(), 4u) << "equality is exact: upper and lower case are two entries";
    saved.clear();
    // Seventeen saves run from #000000 to #100000 (16 is hex 10), one more than fits, so only
    // #000000 drops off.
    for (int i = 0; i < 17; ++i) {
        ASSERT_TRUE(save_colour(saved, hex_of({static_cast<std::uint8_t>(i), 0, 0})));
    }
    ASSERT_EQ(saved.size(), MAX_SAVED);
    EXPECT_EQ(saved.front(), "#100000");
    EXPECT_EQ(saved.back(), "#010000") << "the oldest went";
}

TEST(ColourRules, TheBrandBridgeKeepsOneRequestAndTheKitsColours) {
    want_brand_add("#abcdef");
    want_brand_add("#123456");
    // Taking also empties the request, so the same colour can't be added twice.
    EXPECT_EQ(take_brand_add(), std::optional<std::string>("#123456")) << "a newer request replaces the older";
    EXPECT_EQ(take_brand_add(), std::nullopt);
    set_brand_colours({{"Sea", "#0a0b0c"}});
    EXPECT_EQ(brand_colours()->size(), 1u);
    brand_kit_gone();
    EXPECT_FALSE(brand_colours());
}

namespace {

struct ColourPopup : support::AppOnProject {
    const ui::a11y::Node* find(std::string_view label) { return app->a11y().find_label(label); }
    // The last node of this label (a saved swatch comes after the preset of the same colour).
    const ui::a11y::Node* last(std::string_view label) {
        const ui::a11y::Node* out = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label) out = &n;
        }
        return out;
    }
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    void click(const ui::a11y::Node* n) {
        ASSERT_NE(n, nullptr);
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    void click(std::string_view label) { click(find(label)); }
    void right_click(const ui::a11y::Node* n) {
        ASSERT_NE(n, nullptr);
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frame();
        // Press and release each get a frame, so the application sees the button both down and up.
        window.set_button(1, true);
        frame();
        window.set_button(1, false);
        frame();
    }
    // Opens the project settings with a colour background and its colour box's popup.
    editor::EditorState& open_popup() {
        app->open("trip-1");
        frame();
        auto& state = *app->editor();
        click("Modify");
        click("Fit");
        click("Colour");
        // EXPECT is needed here: ASSERT returns without a value, which a method returning a
        // reference can't do.
        EXPECT_NE(find("Background colour"), nullptr);
        click("Background colour");
        EXPECT_NE(find("Saturation and brightness"), nullptr) << "the popup opens the frame after the click";
        return state;
    }
    // Needs the settings dialog open, since the draft is read unchecked. A background that is
    // missing, not an object or without a colour gives empty text.
    std::string background(const editor::EditorState& state) {
        const auto& bg = state.ps_draft->background;
        return bg && bg->is_object() ? std::string(json::str_of(bg->as_object(), "color").value_or("")) : "";
    }
};

}  // namespace

TEST_F(ColourPopup, PresetsSavedColoursAndClosing) {
    auto& state = open_popup();
    ASSERT_TRUE(state.text_ui.colour_pop);
    EXPECT_EQ(state.text_ui.colour_pop->hex, "#000000");

    // Labels spell the hex in upper case while stored values are lower case.
    click("Use #22C55E");
    EXPECT_EQ(background(state), "#22c55e") << "a preset is a final pick";
    EXPECT_NE(find("#22C55E"), nullptr) << "the box follows the popup";

    click("Save this colour");
    EXPECT_EQ(saved_colours(state.text_ui), (std::vector<std::string>{"#22c55e"}));
    const auto kept = json::parse(app->prefs().kept);
    ASSERT_TRUE(kept && kept->is_object());
    EXPECT_EQ(kept->as_object().at("text").at("savedColours"), (json::Value(json::Array{"#22c55e"})))
        << "the saved list goes into the preferences";
    // Another colour is picked first, so a right click that wrongly picked the swatch would show
    // as a change back to #22c55e.
    click("Use #3D7BFF");
    right_click(last("Use #22C55E"));
    EXPECT_TRUE(saved_colours(state.text_ui).empty()) << "a right click removes a saved colour";
    EXPECT_EQ(state.text_ui.colour_pop->hex, "#3d7bff") << "and leaves the popup's colour alone";

    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state.text_ui.colour_pop) << "Escape closes the popup";
    EXPECT_TRUE(state.ps_draft) << "but not the dialog under it";

    click("Background colour");
    ASSERT_TRUE(state.text_ui.colour_pop);
    // The box lies outside the popup, yet its click must not close the popup and then open it
    // again.
    click("Background colour");
    EXPECT_FALSE(state.text_ui.colour_pop) << "a second click on its box closes it";
    click("Background colour");
    ASSERT_TRUE(state.text_ui.colour_pop);
    click("Shape and canvas change \u2014 one step you can undo");
    EXPECT_FALSE(state.text_ui.colour_pop) << "a press beside the popup and its box closes it";
    EXPECT_TRUE(state.ps_draft);
}

TEST_F(ColourPopup, AreaAndHueStripDragToTheirEnds) {
    auto& state = open_popup();
    // This orange has a saturation of about 0.82 and a value of about 0.91, so landing on 0.5 for
    // both proves that the click moved them.
    click("Use #E9552B");
    const auto* area = find("Saturation and brightness");
    ASSERT_NE(area, nullptr);
    click(area);
    const ColourPop after_click = *state.text_ui.colour_pop;
    EXPECT_EQ(after_click.drag, 0) << "a single click ends as a final pick in its own frame";
    EXPECT_EQ(background(state), after_click.hex);
    EXPECT_NEAR(after_click.sat, 0.5, 0.02);
    EXPECT_NEAR(after_click.val, 0.5, 0.02);

    const auto* hue = find("Hue");
    ASSERT_NE(hue, nullptr);
    window.move_pointer(hue->bounds.min_x + 10, hue->bounds.center_y());
    frame();
    window.set_button(0, true);
    frame();
    window.move_pointer(hue->bounds.max_x + 200, hue->bounds.center_y());
    frame();
    frame();
    EXPECT_EQ(state.text_ui.colour_pop->drag, 2) << "the drag is under way";
    window.set_button(0, false);
    frame();
    // 360 is the same angle as 0, so the strip stops just short of it.
    EXPECT_FLOAT_EQ(state.text_ui.colour_pop->hue, 359.9f) << "the hue never wraps back to 0";
    EXPECT_EQ(state.text_ui.colour_pop->drag, 0);
    EXPECT_EQ(background(state), state.text_ui.colour_pop->hex);
}

TEST_F(ColourPopup, TypedHexIsTakenWhenTheFieldIsLeft) {
    auto& state = open_popup();
    const auto* field = find("Hex");
    ASSERT_NE(field, nullptr);
    window.click(drive, field->bounds.max_x - 2, field->bounds.center_y());  // the caret after the text
    frame();
    // "#000000" has seven characters; the eighth press falls on an empty field.
    for (int i = 0; i < 8; ++i) window.press_key(drive, kavro_os::window::Headless::Key::Backspace);
    window.type_text(drive, "F0A");
    frame();
    EXPECT_EQ(state.text_ui.colour_pop->hex, "f0a") << "typed text is kept as typed";
    EXPECT_EQ(background(state), "#000000") << "and not applied before the field is left";
    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    frame();
    // Leaving the field writes the short form out in full: f, 0, a become ff, 00, aa.
    EXPECT_EQ(state.text_ui.colour_pop->hex, "#ff00aa");
    EXPECT_EQ(background(state), "#ff00aa");
}

TEST_F(ColourPopup, BrandRowUsesAndAddsKitColours) {
    const auto kit = editor::yours::kit_of(data / "data");
    ASSERT_TRUE(kavro_core::brand_kit::set_colour(kit, std::nullopt, "Sea", "#0a0b0c").has_value());
    // The test hands the kit's colours to the popup itself, before the popup is opened.
    editor::yours::show_brand_colours(kavro_core::brand_kit::list(kit));
    auto& state = open_popup();
    click("Use Sea");
    EXPECT_EQ(background(state), "#0a0b0c");
    click("Use #FFD23F");
    click("Add to brand colours");
    // One more frame after the click's own, before the kit is read back from its folder.
    frame();
    const auto colours = kavro_core::brand_kit::list(kit).colours;
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].hex, "#ffd23f");
    EXPECT_NE(find("Use Colour 2"), nullptr) << "the popup's brand row shows the new colour";
    // Clears the shared brand colours, so a later test in the same process opens its popup without
    // a brand row.
    brand_kit_gone();
}

}  // namespace colour_box_test
