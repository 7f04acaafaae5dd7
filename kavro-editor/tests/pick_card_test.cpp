// The pick card: its answers from the owner's choices, the picture address of a candidate, the pick records, and
// the card drawn over the assistant's home page, headless, answering on its channel.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "harness.h"
#include "kavro_core/fsx.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/pick_card.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/flavor.h"
#include "kavro_media/picture.h"
#include "kavro_os/folders.h"
#include "support/drive.h"

namespace pick_card_tests {

namespace fs = std::filesystem;
namespace bj = boost::json;
namespace pc = kavro_editor::chat::pick_card;
using kavro_editor::ui::a11y::Role;
using kavro_run::pick::PickAnswer;
using kavro_run::pick::PickAsk;
using kavro_run::pick::Visual;

// Goes through the program's own reader, so the tests work with visuals as they would come from
// JSON. The id and kind given here replace any of the same name in the keys, and the result is
// dereferenced at once, so the keys must form a readable visual.
Visual visual(std::string id, std::string kind, bj::object keys = {}) {
    keys["id"] = id;
    keys["kind"] = kind;
    return *kavro_core::model::read_visual(std::move(keys));
}

PickAsk ask(std::vector<Visual> choices, bool can_search = true) {
    PickAsk a;
    a.text = "Whales sing across thousands of miles of water.";
    a.show = "a whale";
    a.kind = "thing";
    a.choices = std::move(choices);
    a.phrase = 1;
    a.can_search = can_search;
    return a;
}

// Two layers are unwrapped here: the outer one tells whether anything was sent, the inner one
// whether it holds answers or is the empty reply of a stop. If nothing was sent, the check fails
// and the caller gets an empty value as well.
std::optional<pc::Answers> taken(pc::Reply& reply) {
    auto got = reply.try_receive();
    EXPECT_TRUE(got) << "the card sent an answer";
    return got ? std::move(*got) : std::nullopt;
}

TEST(PickCardAnswers, EachChoiceBecomesItsAnswer) {
    auto reply = std::make_shared<pc::Reply>(1);
    const Visual own = visual("own-1", "image");
    // Six parts, one for each way a choice can turn out. The third may not search.
    pc::PickCard card({ask({visual("a", "image"), visual("b", "video")}), ask({visual("c", "image")}), ask({}, false),
                       ask({visual("d", "image")}), ask({}), ask({})},
                      reply, "/tmp/p");
    EXPECT_EQ(card.answers(), PickAnswer::from_elem(6, PickAnswer{})) << "an untouched card leaves every part";
    // Tiles count from 0, so 1 takes the second choice, "b".
    card.choices[0].what = pc::Choice::Tile{1};
    card.choices[1].what = pc::Choice::Tile{5};   // out of range
    card.choices[2].what = pc::Choice::Search{};  // this part may not search
    card.words[2] = "orca";
    card.choices[3].what = pc::Choice::Search{};
    // Spaces and line breaks around the words are removed before they are sent.
    card.words[3] = "  blue whale \n";
    card.choices[4].what = pc::Choice::Search{};
    // Words made of spaces alone are empty after trimming, so the part is left instead of
    // searched.
    card.words[4] = "   ";
    card.choices[5].what = pc::Choice::Own{own, "whale.jpg"};
    const pc::Answers want{
        PickAnswer{PickAnswer::Picked{"b"}},          PickAnswer{}, PickAnswer{},
        PickAnswer{PickAnswer::Search{"blue whale"}}, PickAnswer{}, PickAnswer{PickAnswer::Own{own}}};
    EXPECT_EQ(card.answers(), want);
    // Sending uses the card up, which is why it is moved; afterwards the answer is waiting and the
    // channel is closed.
    std::move(card).send(want);
    EXPECT_EQ(taken(*reply), want);
    EXPECT_TRUE(reply->closed());
}

TEST(PickCardAnswers, ADroppedOrReplacedCardClosesItsChannelAndALateSendIsDropped) {
    auto first = std::make_shared<pc::Reply>(1);
    auto second = std::make_shared<pc::Reply>(1);
    std::optional<pc::PickCard> held;
    held.emplace(std::vector<PickAsk>{ask({})}, first, "/tmp/p");
    // Filling the optional again destroys the card it held, and that closes the first channel
    // without an answer. A run waiting on it would then be released rather than wait for good.
    held.emplace(std::vector<PickAsk>{ask({})}, second, "/tmp/p");
    EXPECT_TRUE(first->closed()) << "the replaced card ended its wait";
    EXPECT_FALSE(first->try_receive());
    EXPECT_FALSE(second->closed());
    // Stops from the receiving side, so the card below still exists but nobody listens to it.
    second->stop();  // the run no longer waits
    auto card = std::move(*held);
    // The card has been moved out, so emptying the holder leaves the moved card able to send.
    held.reset();
    std::move(card).send(pc::Answers{PickAnswer{}});  // dropped without a word
    EXPECT_FALSE(second->try_receive());
}

TEST(PickCardTexts, SubtitleLabelAndReason) {
    EXPECT_EQ(pc::subtitle(1), "1 part needs your eye: pick a picture, search with your own words, or leave it.");
    EXPECT_EQ(pc::subtitle(3),
              "3 parts need your eye: pick a picture for each, search with your own words, or leave it.");
    EXPECT_EQ(pc::part_label(0, 3, 4), "Part 1 of 3 \u00b7 line 5");
    auto named = ask({});
    named.kind = "name";
    EXPECT_EQ(pc::reason_of(named), "Is this the right person? No Wikipedia picture was found.");
    // The reason depends on the verdicts stored with the choices. A single choice marked as not to
    // be kept gives "Nothing found fits."; one kept choice beside an unjudged one gives the milder
    // sentence.
    EXPECT_EQ(pc::reason_of(ask({visual("a", "image", {{"vision", {{"keep", false}}}})})), "Nothing found fits.");
    EXPECT_EQ(pc::reason_of(ask({visual("a", "image"), visual("b", "image", {{"vision", {{"keep", true}}}})})),
              "Nothing found fits well.");
}

TEST(PickCardPictures, TheAddressThatStandsForAVisual) {
    const bj::array frames{"https://f/1.jpg", "https://f/2.jpg"};
    struct Case {
        const char* name;
        Visual v;
        std::optional<std::string> url;
    };
    // A clip is shown by its first preview frame and then by its thumbnail; its imageUrl is not
    // used, so a clip with nothing else has no address. A picture ignores frames and takes the
    // first filled address of thumbnail, check picture and image. Empty texts are skipped for
    // pictures, but an empty first frame of a clip is returned as it is. Frames that are not texts
    // count as absent.
    const Case cases[] = {
        {"clip with frames", visual("a", "video", {{"previewFrames", frames}, {"thumbnailUrl", "https://t/a.jpg"}}),
         "https://f/1.jpg"},
        {"picture with frames", visual("a", "image", {{"previewFrames", frames}, {"thumbnailUrl", "https://t/a.jpg"}}),
         "https://t/a.jpg"},
        {"empty thumbnail falls through",
         visual("a", "image", {{"thumbnailUrl", ""}, {"checkImageUrl", ""}, {"imageUrl", "https://i/a.jpg"}}),
         "https://i/a.jpg"},
        {"check picture", visual("a", "image", {{"checkImageUrl", "https://c/a.jpg"}, {"imageUrl", "https://i/a"}}),
         "https://c/a.jpg"},
        {"clip without frames or thumbnail", visual("a", "video", {{"imageUrl", "https://i/a.jpg"}}), std::nullopt},
        {"clip whose first frame is empty", visual("a", "video", {{"previewFrames", bj::array{""}}}), ""},
        {"frames not texts", visual("a", "video", {{"previewFrames", bj::array{1}}, {"thumbnailUrl", "https://t"}}),
         "https://t"},
        {"nothing", visual("a", "image"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::tile_url(c.v), c.url);
    }
}

TEST(PickRecords, OneLinePerPartAppended) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("pick-records");
    const Visual checked = visual("a", "image",
                                  {{"source", "pexels"},
                                   {"query", "whale"},
                                   {"thumbnailUrl", "https://images.pexels.com/a.jpg"},
                                   {"vision", {{"model", "siglip2"}, {"local", {{"sim", 1}, {"junk", 0.2}}}}}});
    // Its vision value is a text instead of an object, so it has no model or scores to give and
    // they are written as null.
    const Visual odd = visual("b", "video", {{"vision", "not an object"}});
    // The odd visual comes first, so the record's model has to come from the second one, the first
    // that names any.
    auto mine = ask({odd, checked});
    mine.words = "orca";
    const std::vector<PickAsk> asks{mine, ask({}), ask({checked})};
    const Visual own = visual("own-7", "image");
    // Fewer answers than asks: the last part counts as skipped.
    const pc::Answers answers{PickAnswer{PickAnswer::Own{own}}, PickAnswer{PickAnswer::Search{"blue whale"}}};
    const auto r = pc::records(asks, answers, "2026-12-28T10:00:00.000Z");
    ASSERT_EQ(r.size(), 3u);
    // The whole line is compared, which pins the order of the keys, the nulls for absent values,
    // and the score given as the whole number 1 being written as 1.0.
    EXPECT_EQ(kavro_core::json::to_text(r[0]),
              "{\"at\":\"2026-12-28T10:00:00.000Z\",\"text\":\"Whales sing across thousands of miles of water.\","
              "\"show\":\"a whale\",\"kind\":\"thing\",\"mine\":\"orca\",\"model\":\"siglip2\",\"shown\":["
              "{\"id\":\"b\",\"kind\":\"video\",\"source\":null,\"query\":null,\"url\":null,\"sim\":null,"
              "\"junk\":null,\"junkKind\":null},"
              "{\"id\":\"a\",\"kind\":\"image\",\"source\":\"pexels\",\"query\":\"whale\","
              "\"url\":\"https://images.pexels.com/a.jpg\",\"sim\":1.0,\"junk\":0.2,\"junkKind\":null}],"
              "\"answer\":\"own\",\"picked\":\"own-7\",\"search\":null}");
    // A part without choices still gets a record, with an empty list and no model.
    EXPECT_EQ(r[1].at("shown"), bj::array{});
    EXPECT_TRUE(r[1].at("model").is_null());
    EXPECT_EQ(r[1].at("answer"), "searched");
    EXPECT_EQ(r[1].at("search"), "blue whale");
    EXPECT_EQ(r[2].at("answer"), "skipped");

    // An empty list makes the file; two answers append two groups and keep the first.
    pc::keep_records(data, {}, {}, "t0");
    const fs::path file = data / "learning" / "picks.jsonl";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    // Three parts make three lines, though only two answers were given.
    pc::keep_records(data, asks, answers, "t1");
    const auto first = kavro_core::fsx::read_file(file, 1 << 20);
    pc::keep_records(data, {mine}, {PickAnswer{PickAnswer::Picked{"a"}}}, "t2");
    const auto both = kavro_core::fsx::read_file(file, 1 << 20);
    ASSERT_TRUE(first && both);
    EXPECT_EQ(std::ranges::count(*first, '\n'), 3);
    // The later call adds its one line behind the earlier text, which must remain unchanged at the
    // start of the file: 3 + 1 = 4 lines.
    EXPECT_TRUE(both->starts_with(*first));
    EXPECT_EQ(std::ranges::count(*both, '\n'), 4);
    EXPECT_NE(both->find("\"answer\":\"picked\",\"picked\":\"a\""), std::string::npos);
    // A data folder that cannot hold the learning folder: nothing written, nothing thrown.
    ASSERT_TRUE(kavro_core::fsx::atomic_write(data / "file", "x"));
    // Here the data folder's path is a regular file, so no learning folder can be created below
    // it. The call has to return quietly, because a lost record must not disturb the answer.
    pc::keep_records(data / "file", asks, answers, "t3");
    fs::remove_all(data);
}

// ---- The card on the page ----

struct PickCardPage : ::testing::Test {
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-pick-card");
    kavro_os::window::Headless window{1400, 900};
    // The flavor is shared by the whole process. It is read while the members are being built,
    // before SetUp changes it, so that TearDown can put it back.
    std::uint8_t before = kavro_editor::flavor::FLAVOR.load();
    // Held as an optional so that the application can be built after the flavor is set and
    // destroyed before the folder is removed.
    std::optional<kavro_editor::app::KavroApp> app;
    std::optional<support::Drive> drive;
    // Shared with the card, so an answer can still be received after the card has gone.
    std::shared_ptr<pc::Reply> reply = std::make_shared<pc::Reply>(1);

    void SetUp() override {
        kavro_editor::flavor::FLAVOR.store(1);
        app.emplace(kavro_editor::app::Folders{data / "d", data / "p"}, window, kavro_editor::app::JobMode::Inline);
        drive.emplace(*app);
        frames(2);
    }
    void TearDown() override {
        // The drive was made on the application, so it has to go first.
        drive.reset();
        app.reset();
        kavro_editor::flavor::FLAVOR.store(before);
        fs::remove_all(data);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) window.frame(*drive);
    }
    // Without a role, a node of any role with this label is found.
    const kavro_editor::ui::a11y::Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return app->a11y().find_label(label, role);
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        const auto* n = node(label, role);
        // An ASSERT in a helper leaves only the helper: the test itself is marked as failed but
        // runs on.
        ASSERT_NE(n, nullptr) << label;
        window.click(*drive, n->bounds.center_x(), n->bounds.center_y());
        settle();
    }
    void show(std::vector<PickAsk> asks) {
        // The card is placed straight into the page's state, with no run behind it; the test keeps
        // the receiving end of the channel.
        app->chat->video.card.emplace(std::move(asks), reply, data / "p" / "proj");
        settle();
    }
    // The card eases to a new height over 0.16 s: a person clicks once it stands still (12 frames of 1/60 s).
    void settle() { frames(12); }
};

TEST_F(PickCardPage, TheOwnerPicksATileAndSearchesWithOwnWords) {
    // The first part offers a picture and a clip, the second has no choices and must say so.
    show({ask({visual("a", "image"), visual("b", "video")}), ask({})});
    EXPECT_NE(node("Choose pictures"), nullptr);
    EXPECT_NE(node(pc::subtitle(2)), nullptr);
    EXPECT_NE(node("Part 1 of 2 \u00b7 line 2"), nullptr);
    EXPECT_NE(node("No pictures were found for it."), nullptr);
    EXPECT_NE(node("Clip"), nullptr) << "the clip's tile has its badge";
    // The label counts pictures from 1 and the stored tile from 0, so picture 2 becomes Tile{1}.
    click("Part 1 \u00b7 picture 2");
    ASSERT_TRUE(app->chat->video.card);
    EXPECT_EQ(app->chat->video.card->choices[0], pc::Choice{pc::Choice::Tile{1}});
    // The words field shows once the search row is chosen, and takes the keyboard.
    EXPECT_EQ(node("Your words", Role::TextField), nullptr);
    // Each part has a button with this same label, so a lookup by label could not tell them apart.
    // The nodes are collected in the order they are listed, and the second belongs to the second
    // part.
    const auto rows = [&] {
        std::vector<const kavro_editor::ui::a11y::Node*> out;
        for (const auto& n : app->a11y().nodes())
            if (n.label == "Search with my words" && n.role == Role::Button) out.push_back(&n);
        return out;
    };
    ASSERT_EQ(rows().size(), 2u);
    // The rectangle is copied before the click, because drawing new frames replaces the nodes.
    const auto second = rows()[1]->bounds;
    window.click(*drive, second.center_x(), second.center_y());
    settle();
    ASSERT_NE(node("Your words", Role::TextField), nullptr);
    // The field is not clicked first: the words arrive only if choosing the row gave it the
    // keyboard.
    window.type_text(*drive, "a whale breaching");
    frames(2);
    EXPECT_EQ(app->chat->video.card->words[1], "a whale breaching");
    click("Use my picks");
    EXPECT_FALSE(app->chat->video.card) << "the card goes once it has answered";
    const auto got = taken(*reply);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    const auto* picked = std::get_if<PickAnswer::Picked>(&got->at(0).answer);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->id, "b");
    const auto* search = std::get_if<PickAnswer::Search>(&got->at(1).answer);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->words, "a whale breaching");
    frames(1);
    EXPECT_EQ(node("Choose pictures"), nullptr);
}

TEST_F(PickCardPage, LeaveThemAllAndStopTheVideo) {
    show({ask({visual("a", "image")})});
    EXPECT_NE(node(pc::subtitle(1)), nullptr);
    click("Part 1 \u00b7 picture 1");
    // Leaving them all overrules the tile picked just before, so the answer for that part is the
    // empty one.
    click("Leave them all");
    EXPECT_EQ(taken(*reply), pc::Answers{PickAnswer{}});

    // Stop with no run working: the absent answer, and no stop flag touched.
    reply = std::make_shared<pc::Reply>(1);
    show({ask({})});
    click("Stop the video");
    EXPECT_FALSE(app->chat->video.card);
    // Something was sent, but it holds no answers. Leaving all parts differs: that sends a list
    // with an empty answer for each part.
    auto got = reply->try_receive();
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got) << "a stop answers nothing";
}

TEST_F(PickCardPage, AnOwnFileIsCopiedIntoTheProjectAndABadOneSaysWhy) {
    // The chosen file is copied into the project, so its folder must be there.
    fs::create_directories(data / "p" / "proj");
    // 16 by 9 pixels with 4 bytes each make 576 bytes; encoding them gives a real PNG that can be
    // decoded.
    kavro_media::picture::Picture pic{std::vector<std::uint8_t>(16 * 9 * 4, 200), 16, 9};
    const auto png = kavro_media::picture::png(pic);
    ASSERT_TRUE(png);
    const fs::path good = data / "whale.png";
    ASSERT_TRUE(kavro_core::fsx::atomic_write(good, std::string(png->begin(), png->end())));
    const fs::path bad = data / "broken.jpg";
    ASSERT_TRUE(kavro_core::fsx::atomic_write(bad, "not a picture"));
    // The file dialog answers from this list instead of opening a window: the first click ends
    // with whale.png, and the second gets a file that is refused.
    app->set_dialogs(kavro_editor::editor::Dialogs::canned({data / "voice.wav", good, bad}, std::nullopt));
    show({ask({})});
    click("Use my own picture or clip");
    ASSERT_TRUE(app->chat->video.card);
    const auto* own = std::get_if<pc::Choice::Own>(&app->chat->video.card->choices[0].what);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name, "whale.png");
    EXPECT_NE(node("Your file: whale.png"), nullptr);
    // Another file that cannot be used keeps the first.
    click("Choose another file");
    // Looked up afresh, because the second click could have replaced the choice that the earlier
    // pointer refers to.
    const auto* still = std::get_if<pc::Choice::Own>(&app->chat->video.card->choices[0].what);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->name, "whale.png");
    // Only the opening words are compared, since the reason that follows depends on the file.
    EXPECT_TRUE(std::ranges::any_of(app->a11y().nodes(), [](const auto& n) {
        return n.label.starts_with("That file can\u2019t be used: ");
    })) << "the refusal is said in a toast";
    // Copied now because the card, and the choice inside it, are gone once the answer has been
    // sent.
    const std::string visual_id = still->visual.id;
    click("Use my picks");
    const auto answers = taken(*reply);
    ASSERT_TRUE(answers);
    const auto* sent = std::get_if<PickAnswer::Own>(&answers->at(0).answer);
    ASSERT_NE(sent, nullptr);
    // The same id shows that the answer carries the file kept from the first choice, untouched by
    // the refused one.
    EXPECT_EQ(sent->picture.id, visual_id);
}

}  // namespace pick_card_tests
