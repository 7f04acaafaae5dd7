// The guide: its search over titles, leads and steps, this system's key names in its steps, its built-in pictures
// and their badges, and the window that lists the topics, shows one with its pictures and opens other windows from
// its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kavro_editor/chat/composer.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/guide.h"
#include "kavro_media/picture.h"
#include "support/app_on_project.h"

using namespace kavro_editor;

namespace {

// Gives the keys in the order guide::found returns their indexes. Those indexes are looked up in
// guide::topics(), which depends on the edition in force, so the edition must not change between
// the search and the lookup.
std::vector<std::string_view> keys_found(std::string_view query) {
    std::vector<std::string_view> out;
    for (const std::size_t i : guide::found(query)) out.push_back(guide::topics()[i].key);
    return out;
}

}  // namespace

TEST(GuideSearch, TitlesLeadsAndStepsMatchInAnyCaseAndLinksDoNot) {
    ASSERT_EQ(guide::topics().size(), 16u);
    EXPECT_EQ(guide::found("").size(), 16u);
    EXPECT_EQ(guide::found("  \t ").size(), 16u) << "blank is empty";
    EXPECT_EQ(keys_found("CAPTIONS"), (std::vector<std::string_view>{"editor", "captions", "transcript", "export"}));
    EXPECT_EQ(keys_found("zoom"), (std::vector<std::string_view>{"cut", "record"}));
    EXPECT_TRUE(keys_found("keyboard").empty()) << "a link label is not searched";
    EXPECT_TRUE(keys_found("xylophone").empty());
    // The step is written with a placeholder for the modifier key, so this query matches only if
    // the search runs over the text after the key names are put in, as the reader sees it.
    EXPECT_EQ(keys_found("ctrl+b"), (std::vector<std::string_view>{"cut"})) << "the key names shown are searched";
}

// Kavro AI's help is about Kavro AI: its own topics, searched alone, not the editor edition's guide.
TEST(GuideSearch, EachEditionHasItsOwnTopics) {
    // FLAVOR is shared by the whole process, so the value found on entry is kept and stored back
    // at the end; otherwise later tests would search another edition's topics.
    const std::uint8_t before = kavro_editor::flavor::FLAVOR.load();
    struct Case {
        std::uint8_t flavor;
        std::vector<std::string_view> keys;
        std::vector<std::string_view> voice;  ///< the topics found for "voice"
    };
    // The first row's "voice" list is computed while this table is built, before the loop stores
    // any edition, so it records what the edition in force on entry finds. The second row's list
    // is written out by hand.
    const Case cases[] = {
        {0,
         {"start", "editor", "cut", "text", "captions", "transitions", "effects", "colour", "sound", "speed", "record",
          "transcript", "cutout", "shape", "export", "help"},
         keys_found("voice")},
        {1, {"chat", "script", "voice", "keys", "help"}, {"script", "voice", "keys"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flavor));
        kavro_editor::flavor::FLAVOR.store(c.flavor);
        std::vector<std::string_view> keys;
        for (const auto& t : guide::topics()) keys.push_back(t.key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(keys_found("voice"), c.voice);
    }
    kavro_editor::flavor::FLAVOR.store(before);
}

// The assistant's first topic names the message box by what the box shows, not by a name it never shows.
TEST(GuideSearch, TheChatTopicNamesTheComposerByWhatItShows) {
    const std::uint8_t before = kavro_editor::flavor::FLAVOR.load();
    kavro_editor::flavor::FLAVOR.store(1);
    const auto topics = guide::topics();
    ASSERT_FALSE(topics.empty());
    ASSERT_EQ(topics.front().key, "chat");
    ASSERT_FALSE(topics.front().steps.empty());
    const std::string first(topics.front().steps.front().text);
    // The needle is the hint wrapped in curly quotation marks, so the step has to quote the box's
    // text exactly; the same words without the marks would not pass.
    EXPECT_NE(first.find(fmt::format("\u201c{}\u201d", kavro_editor::chat::composer::NEW_CHAT_HINT)), std::string::npos)
        << first;
    EXPECT_EQ(first.find("Message Kavro AI"), std::string::npos) << "the box's spoken name, which it never shows";
    kavro_editor::flavor::FLAVOR.store(before);
}

TEST(GuideSearch, StepsUseThisSystemsKeyNames) {
    // A modifier is joined with a plus sign to whatever key follows it, and the order written is
    // kept: {Shift}{Mod}Z becomes Shift+Ctrl+Z, while {Mod}{Shift}2 becomes Ctrl+Shift+2. Before a
    // space there is no plus, so "{Mod} and" becomes "Ctrl and". A brace that is never closed is
    // left as it stands.
    const std::pair<const char*, const char*> cases[] = {
        {"press {Mod}B (Split)", "press Ctrl+B (Split)"},
        {"{Shift}{Mod}Z redoes", "Shift+Ctrl+Z redoes"},
        {"{Mod}{Shift}2 stops it", "Ctrl+Shift+2 stops it"},
        {"a pinch, or {Mod} and scroll.", "a pinch, or Ctrl and scroll."},
        {"Delete ({Backspace}) removes", "Delete (Backspace) removes"},
        {"drag them in from {Files}.", "drag them in from Files."},
        {"no marks at all, {Mod", "no marks at all, {Mod"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(guide::keys_here(in), out);
    }
}

TEST(GuidePictures, EveryPictureIsBuiltInAndIsA1280By800WebP) {
    // One set serves all topics, because the window keeps its loaded textures by picture name: two
    // topics sharing a name would share one texture.
    std::set<std::string_view> names;
    for (const guide::Topic& topic : guide::topics()) {
        ASSERT_FALSE(topic.pictures.empty()) << topic.key;
        for (const guide::Picture& picture : topic.pictures) {
            SCOPED_TRACE(picture.name);
            EXPECT_TRUE(names.insert(picture.name).second) << "picture names are unique";
            // The next check reads bytes 8 to 11, where a WebP file has its form type after the
            // four-byte RIFF tag and the four-byte size, so a shorter array must stop the test
            // here.
            ASSERT_GT(picture.bytes.size(), 12u) << "the picture is built into the program";
            EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(picture.bytes.data()) + 8, 4), "WEBP");
            const auto decoded = kavro_media::picture::load_picture(picture.bytes, 4096);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->width, 1280u);
            EXPECT_EQ(decoded->height, 800u);
            EXPECT_FALSE(picture.caption.empty());
        }
    }
    EXPECT_EQ(names.size(), 19u);
}

TEST(GuidePictures, EveryMarkLiesOnItsPictureAndNamesAStepOfItsTopic) {
    // Marks are placed in a space 1600 wide over a 1280 × 800 picture: 1000 high.
    for (const guide::Topic& topic : guide::topics()) {
        // The set is made anew for each topic but covers all of its pictures, so step 3 may be
        // marked in two topics but not on two pictures of the same one.
        std::set<unsigned> marked;
        for (const guide::Picture& picture : topic.pictures) {
            for (const guide::Mark& mark : picture.marks) {
                SCOPED_TRACE(fmt::format("{} mark {}", picture.name, mark.number));
                EXPECT_GE(mark.x, 0);
                EXPECT_LE(mark.x, guide::MARK_SPACE_WIDTH);
                EXPECT_GE(mark.y, 0);
                EXPECT_LE(mark.y, guide::MARK_SPACE_WIDTH * 800 / 1280);
                // Number 0 stands for a tip, which has no badge, so a mark carrying it would point
                // at no particular step.
                EXPECT_NE(mark.number, 0u);
                EXPECT_TRUE(std::any_of(topic.steps.begin(), topic.steps.end(),
                                        [&](const guide::Step& s) { return s.number == mark.number; }))
                    << "the mark names a step of " << topic.key;
                EXPECT_TRUE(marked.insert(mark.number).second) << "one mark a step";
            }
        }
        // This is the reverse check: a numbered step without a mark would send the reader looking
        // for a badge that is on none of the pictures. The unary plus turns the number into an
        // int, so that it prints as digits even if its type is a character-sized one.
        for (const guide::Step& step : topic.steps) {
            if (step.number != 0) {
                EXPECT_TRUE(marked.count(step.number)) << topic.key << " step " << +step.number;
            }
        }
    }
}

namespace {

// Looks the key up in the topics of the edition in force. An unknown key throws, which GoogleTest
// reports as a failure of the running test, so callers need no check of their own.
const guide::Topic& topic_of(std::string_view key) {
    for (const guide::Topic& t : guide::topics()) {
        if (t.key == key) return t;
    }
    throw std::runtime_error("no topic");
}

// The step numbers of a list, 0 for a tip.
std::vector<int> numbers(const std::vector<const guide::Step*>& steps) {
    std::vector<int> out;
    for (const auto* s : steps) out.push_back(s->number);
    return out;
}

}  // namespace

TEST(GuideSteps, StepsGoUnderThePictureThatMarksThemAndTipsAfter) {
    // The entry drawn[i] tells whether picture i can be shown, and under[i] lists the step numbers
    // expected beneath it. What remains is expected in after, with 0 for each tip.
    struct Case {
        std::string_view topic;
        std::vector<bool> drawn;
        std::vector<std::vector<int>> under;
        std::vector<int> after;
    };
    // The topic "cutout" has steps 1, 0, 2, 0 in table order. With its picture drawn, 1 and 2 go
    // under it and the two tips follow; without it, all four stay together in that order, so each
    // tip keeps its place next to its step.
    const Case cases[] = {
        {"cutout", {true}, {{1, 2}}, {0, 0}},
        {"sound", {true, true}, {{1, 2}, {3, 4, 5}}, {}},
        {"cut", {true}, {{1, 2, 3, 4}}, {0, 0}},
        // A picture that cannot be shown leaves its steps to the list after the pictures, in table order.
        {"sound", {false, true}, {{}, {3, 4, 5}}, {1, 2}},
        {"cutout", {false}, {{}}, {1, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.topic, c.drawn[0]));
        const guide::StepPlaces places = guide::place_steps(topic_of(c.topic), c.drawn);
        // A picture that is not drawn still has an entry, an empty one, so that indexes into under
        // and into the topic's pictures agree. The sizes must match before the loop indexes both
        // lists.
        ASSERT_EQ(places.under.size(), c.under.size());
        for (std::size_t i = 0; i < c.under.size(); ++i) EXPECT_EQ(numbers(places.under[i]), c.under[i]);
        EXPECT_EQ(numbers(places.after), c.after);
    }
}

TEST(GuideSteps, BadgesGrowWithThePictureWithinTenToFifteen) {
    // The radius is 13 at a width of 820 and scales in proportion before it is limited. A width of
    // 900 gives about 14.3 and is kept; 500 would give about 7.9 and is raised to 10; 1000 would
    // give about 15.9 and is lowered to 15.
    const std::pair<float, float> cases[] = {{820, 13}, {500, 10},  {1000, 15},
                                             {200, 10}, {2000, 15}, {900, 900.0f / 820 * 13}};
    for (const auto& [width, radius] : cases) {
        SCOPED_TRACE(width);
        EXPECT_FLOAT_EQ(guide::badge_radius(width), radius);
    }
}

namespace {

using ui::a11y::Role;

// Drives the guide as a person would: it finds nodes in the app's accessibility tree by label and
// role, sends pointer and key input at their bounds, and draws frames so that the result can be
// looked up.
struct GuideWindow : support::AppOnProject {
    const ui::a11y::Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return support::last_node(app->a11y(), label, role);
    }
    // The assertion leaves only this helper, not the test that called it: a missing node is
    // recorded as a failure and the test goes on without the click.
    void click(std::string_view label, std::optional<Role> role = std::nullopt) {
        const auto* n = node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    // Turns the wheel over the topic until the node lies above the card's bottom edge (the pictures push the
    // buttons below it); false when it never does.
    bool scroll_to(std::string_view label, Role role) {
        // The node is looked up again on every turn because its bounds move as the topic scrolls.
        // The limit of 40 turns ends the loop when the label is not in the topic at all.
        for (int i = 0; i < 40; ++i) {
            const auto* n = node(label, role);
            if (n != nullptr && n->bounds.max_y < 860) return true;
            window.move_pointer(900, 500);
            window.scroll_wheel(0, -3);
            frame();
        }
        return false;
    }
    // A second search is expected to replace the first one's text: after "zoom" and then
    // "xylophone", guide_ui.search holds just "xylophone".
    void search(std::string_view text) {
        click("Search the guide", Role::TextField);
        window.type_text(drive, text);
        frame();
        frame();
    }
    // The window has to be drawn before node() can find anything in it, so the frames belong to
    // opening it.
    void open() {
        (void)app->run_command("guide", 0);
        frame();
        frame();
    }
};

}  // namespace

TEST_F(GuideWindow, TheSearchNarrowsTheListAndTheShownTopicFollows) {
    open();
    ASSERT_TRUE(app->guide_ui.open);
    EXPECT_NE(node("Home is where every video starts and where your projects wait.", Role::Label), nullptr);
    EXPECT_NE(node("If something is wrong", Role::Button), nullptr) << "every topic listed";
    search("zoom");
    EXPECT_EQ(node("If something is wrong", Role::Button), nullptr);
    // The role tells two uses of one title apart: as a Button it is a row in the list, as a Label
    // it is text in the topic shown.
    EXPECT_NE(node("Record your screen", Role::Button), nullptr);
    EXPECT_NE(node("The timeline is where the video is put together.", Role::Label), nullptr)
        << "the first topic found is shown";
    EXPECT_NE(node("Put the playhead where you want and press Ctrl+B (Split) to cut the clip in two.", Role::Label),
              nullptr);
    click("Record your screen", Role::Button);
    EXPECT_NE(node("Start recording. Ctrl+Shift+2 stops it any time.", Role::Label), nullptr);

    // With no match there is no first topic to switch to, so the one chosen before the search
    // remains, although its row has left the list.
    search("xylophone");
    EXPECT_NE(node("Nothing found", Role::Label), nullptr);
    EXPECT_NE(node("Record your screen", Role::Label), nullptr) << "the topic stays";
    // The first Escape leaves the search field, the next closes the guide.
    click("Record your screen", Role::Label);

    // The click on the title took the focus out of the search field, so this single press is the
    // one that closes the guide.
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(app->guide_ui.open);
    EXPECT_EQ(app->guide_ui.search, "xylophone") << "the search is kept for the next opening";
}

TEST_F(GuideWindow, ALinkClosesTheGuideAndOpensItsWindow) {
    open();
    click("If something is wrong", Role::Button);
    ASSERT_TRUE(scroll_to("Check this computer", Role::Button));
    click("Check this computer", Role::Button);
    EXPECT_FALSE(app->guide_ui.open);
    EXPECT_TRUE(app->env_check.shown());

    // Puts the computer check back to its initial, closed state, so that it does not lie over the
    // guide when that is opened again.
    app->env_check = {};
    open();
    // No topic is chosen after reopening: the button is found because the guide still shows the
    // topic that was open when it closed.
    ASSERT_TRUE(scroll_to("What\u2019s new", Role::Button));
    click("What\u2019s new", Role::Button);
    EXPECT_FALSE(app->guide_ui.open);
    EXPECT_EQ(app->update_ui.open, std::optional<updates::ui::NotesView>(updates::ui::AllNotes{}));
}

TEST_F(GuideWindow, TheCloseButtonAndAClickOutsideCloseIt) {
    open();
    click("Close the guide", Role::Button);
    EXPECT_FALSE(app->guide_ui.open);
    open();
    // This point lies below the card, whose lower part scroll_to takes to reach down to about 860,
    // so the click lands outside it.
    window.click(drive, 720, 915);
    frame();
    EXPECT_FALSE(app->guide_ui.open);
}

TEST_F(GuideWindow, APictureShowsWithItsCaptionAsLabelAndItsStepsUnderIt) {
    open();
    click("Sound and music", Role::Button);
    const auto* audio = node("Audio: music and sound effects", Role::Image);
    const auto* sound = node("A clip\u2019s Sound page", Role::Image);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(sound, nullptr);
    const ui::Rect audio_box = audio->bounds;
    const ui::Rect sound_box = sound->bounds;
    EXPECT_NEAR(audio_box.height() / audio_box.width(), 800.0 / 1280.0, 0.01) << "drawn in its own proportions";
    const auto* step1 = node("Audio has music by mood, sound effects, and sounds you took out of clips.", Role::Label);
    const auto* step3 = node(
        "Reduce noise removes hiss and hum by AI on this computer; Enhance voice makes speech clear.", Role::Label);
    ASSERT_NE(step1, nullptr);
    ASSERT_NE(step3, nullptr);
    // Vertical positions grow downwards, so a step lies under a picture when its min_y is greater
    // than the picture's max_y. Step 1 must also end before the second picture starts, which
    // places it between the two.
    EXPECT_GT(step1->bounds.min_y, audio_box.max_y) << "step 1 under the first picture";
    EXPECT_LT(step1->bounds.max_y, sound_box.min_y);
    EXPECT_GT(step3->bounds.min_y, sound_box.max_y) << "step 3 under the second";

    // Each picture is decoded and loaded once, under its name; later frames only draw it.
    ASSERT_TRUE(app->guide_ui.textures.count("audio"));
    // An entry with a value means the picture was decoded; an entry without one records a failed
    // attempt.
    EXPECT_TRUE(app->guide_ui.textures.at("audio").has_value());
    const auto loaded = std::count(window.texture_names.begin(), window.texture_names.end(), "guide-audio");
    EXPECT_EQ(loaded, 1);
    frame();
    frame();
    EXPECT_EQ(std::count(window.texture_names.begin(), window.texture_names.end(), "guide-audio"), loaded);
}

TEST_F(GuideWindow, APictureThatCannotBeShownLeavesItsStepsShown) {
    // A picture that did not decode is not tried again and is left out with its caption; its steps stay.
    app->guide_ui.textures["audio"] = std::nullopt;
    // The empty entry has to be in place before the topic is drawn, or the picture would be
    // decoded and loaded as usual.
    open();
    click("Sound and music", Role::Button);
    EXPECT_EQ(node("Audio: music and sound effects", Role::Image), nullptr);
    EXPECT_EQ(node("Audio: music and sound effects", Role::Label), nullptr) << "its caption goes with it";
    const auto* sound = node("A clip\u2019s Sound page", Role::Image);
    ASSERT_NE(sound, nullptr);
    const ui::Rect sound_box = sound->bounds;
    const auto* step1 = node("Audio has music by mood, sound effects, and sounds you took out of clips.", Role::Label);
    ASSERT_NE(step1, nullptr) << "the step is still shown";
    // This is the on-screen side of the place_steps case where the first of two pictures is not
    // drawn: steps 1 and 2 move to the list after the pictures, so step 1 now lies below the
    // second one.
    EXPECT_GT(step1->bounds.min_y, sound_box.max_y) << "after the pictures";
    // No texture was loaded under this name, which shows that the empty entry was respected and
    // decoding was not tried again.
    EXPECT_EQ(std::count(window.texture_names.begin(), window.texture_names.end(), "guide-audio"), 0);
}
