// Notes to the maker: screenshots turned into JPEGs, the panel's state, the panel and the crash card drawn by the
// application and sending to a loopback maker's server (their calls run inline).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>

#include "kavro_core/crash.h"
#include "kavro_core/json.h"
#include "kavro_editor/crash_reports.h"
#include "kavro_editor/feedback/crash.h"
#include "kavro_editor/feedback/panel.h"
#include "kavro_editor/flavor.h"
#include "kavro_media/picture.h"
#include "kavro_os/temp_folder.h"
#include "support/drive.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

namespace net = kavro_net::account;
using kavro_editor::feedback::FeedbackUi;
using kavro_editor::feedback::SendSlot;
using kavro_editor::feedback::ShotPick;
using kavro_editor::feedback::State;
using kavro_editor::feedback::crash::CrashSend;
using kavro_net_test::MakerServer;

// A picture of flat colour, or of noise (which JPEG cannot make small).
kavro_os::window::Image picture(int w, int h, bool noise = false) {
    // Four bytes a pixel, all 200, alpha included. The cast comes first so that the product is
    // computed as size_t and not as int.
    kavro_os::window::Image image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 200)};
    if (noise) {
        // The fixed seed gives the same noise in each run, so the encoded size does not vary
        // between runs.
        std::mt19937 random(7);
        for (auto& b : image.rgba) {
            b = static_cast<std::uint8_t>(random());
        }
    }
    return image;
}

std::pair<std::uint32_t, std::uint32_t> size_of(const std::string& jpeg) {
    // Decodes the JPEG again, so the tests compare the size really encoded. Bytes that cannot be
    // decoded give 0 × 0, which fails the comparison instead of dereferencing nothing.
    const auto p =
        kavro_media::picture::load_picture({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, 1u << 20);
    return p ? std::pair{p->width, p->height} : std::pair{0u, 0u};
}

// Corners are in window units, before the screen's scale is applied: 100 × 50 units at scale 2
// become 200 × 100 pixels.
ShotPick area(float x0, float y0, float x1, float y1) {
    ShotPick pick;
    pick.kind = ShotPick::Kind::Area;
    pick.area = {x0, y0, x1, y1};
    return pick;
}

}  // namespace

TEST(FeedbackShots, PicturesAreCutScaledAndEncodedWithinTheLimit) {
    struct Case {
        const char* name;
        kavro_os::window::Image picture;
        ShotPick pick;
        float scale;
        std::pair<std::uint32_t, std::uint32_t> size;
    };
    // An empty pick means the whole window. In the third case x runs from 700 to 900 but the
    // window ends at 800, and y from 400 to 600 but it ends at 500, which leaves 100 × 100. In the
    // fourth, 3200 is halved to 1600, and the height with it.
    const Case cases[] = {
        {"the whole window as it is", picture(800, 500), {}, 1, {800, 500}},
        {"a 100 × 50 area on a 2× screen", picture(800, 500), area(10, 10, 110, 60), 2, {200, 100}},
        {"an area partly outside the window is cut to it", picture(800, 500), area(700, 400, 900, 600), 1, {100, 100}},
        {"a wide window is scaled to 1,600 pixels", picture(3200, 1000), {}, 1, {1600, 500}},
        {"an area far outside keeps one pixel", picture(100, 100), area(500, 500, 600, 600), 1, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto jpeg = kavro_editor::feedback::shot_jpeg(c.picture, c.pick, c.scale);
        ASSERT_TRUE(jpeg.has_value());
        EXPECT_EQ(size_of(*jpeg), c.size);
    }
    // A picture short of its bytes, or of no size, gives nothing.
    auto short_one = picture(10, 10);
    // A 10 × 10 picture needs 400 bytes, so 399 is the nearest size that must be refused.
    short_one.rgba.resize(399);
    EXPECT_FALSE(kavro_editor::feedback::shot_jpeg(short_one, {}, 1));
    EXPECT_FALSE(kavro_editor::feedback::shot_jpeg(kavro_os::window::Image{}, {}, 1));
}

TEST(FeedbackShots, APictureTooLargeAtBothQualitiesIsSentAtMost1100Wide) {
    // Noise 1,600 × 2,400 is several MiB at quality 82 and 60; the last try is kept whatever its size.
    const auto jpeg = kavro_editor::feedback::shot_jpeg(picture(1600, 2400, true), {}, 1);
    // Still a result, although no try got under the limit. The shape is kept: 2400 × 1100 / 1600 =
    // 1650. Flat colour would compress too well to get this far, hence the noise.
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(size_of(*jpeg), (std::pair<std::uint32_t, std::uint32_t>{1100, 1650}));
}

TEST(FeedbackUiState, ShotsAreCappedAndRemovedWithTheirThumbnails) {
    kavro_os::window::Headless window{800, 600};
    FeedbackUi fb;
    // Each width is different, so that a screenshot can be told from its neighbours after one is
    // removed.
    const auto jpeg = [](int w) { return *kavro_editor::feedback::shot_jpeg(picture(w, 100), {}, 1); };
    for (int w : {100, 200, 300, 400, 500}) {
        fb.add_shot(jpeg(w));
    }
    ASSERT_EQ(fb.shots.size(), 4u) << "a fifth screenshot is dropped";
    ASSERT_EQ(fb.thumbs.size(), 4u);
    // Thumbnails are made on request, so the fourth stays empty here; shots and thumbs must still
    // have the same length.
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(fb.thumb(i, window).has_value());
    }
    // A copy, because the removal below shifts the vector. The picture is 300 × 100, so the width
    // is the tighter limit: 160 / 300 × 100 is 53.3, kept as 53.
    const auto third = fb.thumbs[2];
    EXPECT_EQ(third->width, 160) << "fitted into 160 × 120";
    EXPECT_EQ(third->height, 53);
    EXPECT_EQ(fb.thumb(2, window), third) << "made once, then reused";
    // Read before the removal, since afterwards this index holds the next thumbnail.
    const auto second = fb.thumbs[1]->id;
    fb.remove_shot(1, window);
    // Exactly one texture is freed, that of the removed picture. Freeing none would leak it, and
    // freeing another would spoil a thumbnail still shown.
    EXPECT_EQ(window.freed_textures, std::vector<kavro_os::window::TextureId>{second});
    ASSERT_EQ(fb.shots.size(), 3u);
    EXPECT_EQ(fb.thumbs[1], third) << "the third moves up with its thumbnail";
    // The picture and its thumbnail must move together: index 1 now holds the one 300 wide.
    EXPECT_EQ(size_of(fb.shots[1]).first, 300u);
    // An index past the end is ignored.
    fb.remove_shot(7, window);
    EXPECT_EQ(fb.shots.size(), 3u);
    // A screenshot that cannot be decoded has no thumbnail, and is kept.
    fb.shots[2] = "not a picture";
    // Cleared so that thumb has to decode again; a cached thumbnail would hide the broken bytes.
    fb.thumbs[2].reset();
    EXPECT_FALSE(fb.thumb(2, window).has_value());
}

TEST(FeedbackUiState, ASendsResultBecomesTheView) {
    struct Case {
        const char* name;
        kavro_net::account::AccountResult<void> result;
        State want;
        bool kept;
    };
    // A default result is success. The server's "x" must not reach the user: "unavailable" gets a
    // fixed sentence, and "unauthorized" and "offline" leave the sentence empty. The sentence that
    // came with "invalid_argument" is passed on as it is.
    const Case cases[] = {
        {"sent", {}, {State::Kind::Sent, std::nullopt}, false},
        {"no account",
         tl::make_unexpected(net::AccountError{"unavailable", "x"}),
         {State::Kind::Failed, "Feedback needs your Kavro account."},
         true},
        {"refused with its sentence",
         tl::make_unexpected(net::AccountError{"invalid_argument", "The screenshots could not be read."}),
         {State::Kind::Failed, "The screenshots could not be read."},
         true},
        {"not signed in", tl::make_unexpected(net::AccountError{"unauthorized", "x"}), {State::Kind::Failed, {}}, true},
        {"offline", tl::make_unexpected(net::AccountError{"offline", "x"}), {State::Kind::Failed, {}}, true},
    };
    kavro_os::window::Headless window{800, 600};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedbackUi fb;
        fb.note = "The export stalls.";
        fb.add_shot("jpeg");
        // Puts the panel in the middle of a send by hand: state Sending, and a slot whose result
        // is still empty. No request is made.
        fb.state.kind = State::Kind::Sending;
        fb.rx = std::make_shared<SendSlot>();
        // With an empty slot collect must change nothing, since it may run many times before the
        // answer is there.
        fb.collect(window);
        EXPECT_EQ(fb.state.kind, State::Kind::Sending) << "nothing yet";
        fb.rx->result = c.result;
        fb.collect(window);
        EXPECT_EQ(fb.state, c.want);
        // The slot is dropped once read, so one result is not applied twice.
        EXPECT_EQ(fb.rx, nullptr);
        // Only a successful send clears the form; after a failure the note and the screenshots
        // must be there for another try.
        EXPECT_EQ(!fb.note.empty(), c.kept);
        EXPECT_EQ(!fb.shots.empty(), c.kept);
    }
}

TEST(FeedbackUiState, PanelHeights) {
    using kavro_editor::feedback::panel::panel_height;
    // The first screenshot adds 76 to the form, 310 to 386, and three need no more than one. At
    // four the height falls to 346. Sending is as tall as Idle, while Sent and Failed are 190,
    // even with two screenshots waiting.
    const std::tuple<State::Kind, std::size_t, float> cases[] = {
        {State::Kind::Idle, 0, 310}, {State::Kind::Idle, 1, 386}, {State::Kind::Sending, 3, 386},
        {State::Kind::Idle, 4, 346}, {State::Kind::Sent, 0, 190}, {State::Kind::Failed, 2, 190},
    };
    for (const auto& [kind, shots, h] : cases) {
        EXPECT_EQ(panel_height(State{kind, std::nullopt}, shots), h) << static_cast<int>(kind) << " " << shots;
    }
}

namespace {

// The application over a loopback maker's server; `signed_in` signs the client in before the application starts.
class FeedbackApp : public support::AppFrames {
  protected:
    void start(bool with_client, bool signed_in) {
        // Made once per test: a later start reuses the account and its session, so signed_in
        // counts only in the first call. The client is made even when with_client is false; the
        // application is then just not given it.
        if (!client) {
            server.add_user("ada@example.com", "correct horse", "Ada");
            client = std::make_shared<net::Account>(net::AccountOptions{
                .base = server.base(),
                .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
                .app = "editor",
                .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
                .store = store,
                .clock = [this] { return server.now_ms.load(); },
            });
            if (signed_in) {
                // A failed ASSERT here returns from start, not from the test that called it.
                ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
            }
        }
        // The earlier application has to be gone before another one opens the same folder.
        app.reset();
        start_on_store(folder.path());
        app->show_feedback_trigger();
        // Must follow start_on_store, which makes the application that the client is handed to.
        if (with_client) {
            app->use_account(client, true);
        }
        step();
        step();
    }
    // app belongs to the base class, whose members are destroyed after those declared here.
    // Without this reset it would outlive the server and the folder it works with.
    void TearDown() override { app.reset(); }
    bool shows(std::string_view label) { return node(label) != nullptr; }
    void open_panel() {
        click("Send feedback", Role::Button);
        step();
    }
    void type_note(std::string_view text) {
        click("Your note", Role::TextField);
        window.type_text(*this, text);
        step();
    }
    void drag(float x0, float y0, float x1, float y1) {
        window.move_pointer(x0, y0);
        step();
        window.set_button(0, true);
        step();
        // A stop halfway gives the application a frame with the button down and the pointer
        // moving, as in a real drag; a step after each change lets it see press, move and release
        // separately.
        window.move_pointer((x0 + x1) / 2, (y0 + y1) / 2);
        step();
        window.move_pointer(x1, y1);
        step();
        window.set_button(0, false);
        step();
        step();
    }
    // The body of the last note the server took.
    boost::json::value last_note() {
        // Without a request, or with a body that is not JSON, the result is a null value, so the
        // callers' is_object check fails before any field is read.
        const auto asked = server.asked("/v1/feedback");
        if (asked.empty()) {
            return {};
        }
        return kavro_core::json::parse(asked.back().body).value_or(boost::json::value());
    }

    MakerServer server;
    std::shared_ptr<kavro_net_test::CountingStore> store = std::make_shared<kavro_net_test::CountingStore>();
    std::shared_ptr<net::Account> client;
    kavro_os::folders::TempFolder folder{"kavro-feedback"};
};

}  // namespace

TEST_F(FeedbackApp, ANoteWithAScreenshotIsSentAndTheFormIsEmptyAfterwards) {
    start(true, true);
    open_panel();
    ASSERT_TRUE(shows("Your note"));
    const auto* send = node("Send", Role::Button);
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->enabled) << "nothing to send yet";
    type_note("   ");
    EXPECT_FALSE(node("Send", Role::Button)->enabled) << "only spaces";

    // "Whole app": the window's picture becomes a screenshot; the panel is hidden in the frame it is asked for.
    window.screenshot = picture(1440, 940);
    // The picture has to be set before this click, because the headless window answers the request
    // from it.
    click("Whole app", Role::Button);
    step();
    EXPECT_EQ(window.screenshots_asked, 1u);
    ASSERT_TRUE(shows("Screenshot 1"));
    EXPECT_TRUE(shows("Remove screenshot 1"));

    type_note("The export stalls.");
    ASSERT_TRUE(node("Send", Role::Button)->enabled);
    click("Send", Role::Button);
    step();
    EXPECT_TRUE(shows("Thanks!"));
    EXPECT_TRUE(shows("Your note helps us make Kavro better."));
    const auto body = last_note();
    ASSERT_TRUE(body.is_object());
    // The spaces typed earlier are not part of what is sent.
    EXPECT_EQ(body.at("message"), "The export stalls.");
    EXPECT_EQ(body.at("version").as_string(), std::string(kavro_editor::crash_reports::version()));
    EXPECT_EQ(body.at("screenshots").as_array().size(), 1u);
    const auto& context = body.at("context").as_object();
    EXPECT_EQ(context.at("page"), "/");
    EXPECT_EQ(context.at("language"), "en");
    EXPECT_TRUE(context.contains("window"));
    EXPECT_TRUE(context.contains("memory")) << "the computer's facts";

    click("Close", Role::Button);
    open_panel();
    EXPECT_TRUE(shows("Your note")) << "the form again";
    // The note itself is checked as well as the view, since a form that is shown again could still
    // hold the old text.
    EXPECT_TRUE(app->feedback_ui.note.empty());
    EXPECT_FALSE(shows("Screenshot 1"));
}

TEST_F(FeedbackApp, ANoteSaysWhichEditionSentIt) {
    // The edition is a value shared by the whole process, so it is put back at the end for the
    // tests that follow.
    const std::uint8_t before = kavro_editor::flavor::FLAVOR.load();
    for (const auto& [flavor, word] : {std::pair<std::uint8_t, std::string_view>{0, "editor"}, {1, "ai"}}) {
        SCOPED_TRACE(word);
        // Set before the application starts, so that it runs under this edition from its first
        // frame.
        kavro_editor::flavor::FLAVOR.store(flavor);
        start(true, true);
        open_panel();
        type_note("It froze.");
        click("Send", Role::Button);
        step();
        // Both rounds use one server, which keeps the earlier note; last_note takes the newest, so
        // the second round does not read the first one's word.
        const auto body = last_note();
        ASSERT_TRUE(body.is_object());
        EXPECT_EQ(body.at("app").as_string(), word);
        app.reset();
    }
    kavro_editor::flavor::FLAVOR.store(before);
}

TEST_F(FeedbackApp, FailuresKeepTheNoteAndSayWhy) {
    start(true, true);
    // Signed out on the server's side: the authorised call is refused.
    server.expire_access_tokens();
    // Both are needed: with the access token alone expired, the client could get a new one from
    // its refresh token and the note would go through.
    server.revoke_refresh_tokens();
    open_panel();
    type_note("Hello");
    click("Send", Role::Button);
    step();
    EXPECT_TRUE(shows("It couldn\u2019t be sent"));
    EXPECT_TRUE(shows("Check your connection and try again.")) << "signed out";
    click("Close", Role::Button);
    open_panel();
    EXPECT_TRUE(shows("It couldn\u2019t be sent")) << "the failure stays until Try again";
    // This does not send again; it leads back to the form, where the note can be changed first.
    click("Try again", Role::Button);
    step();
    EXPECT_TRUE(shows("Your note"));
    EXPECT_EQ(app->feedback_ui.note, "Hello") << "the note is kept";
}

TEST_F(FeedbackApp, WithoutAnAccountNothingIsSent) {
    // Not signed in either, because signing in would itself reach the server and spoil the count
    // of zero below.
    start(false, false);
    open_panel();
    type_note("Hello");
    click("Send", Role::Button);
    step();
    EXPECT_TRUE(shows("Feedback needs your Kavro account."));
    EXPECT_EQ(server.server().total_hits(), 0u);
}

TEST_F(FeedbackApp, PickingAnAreaAndScreenshotsThatFail) {
    start(true, true);
    open_panel();
    // No picture comes back: a toast, nothing added.
    click("Whole app", Role::Button);
    step();
    EXPECT_TRUE(toasted("The screenshot couldn\u2019t be taken."));
    EXPECT_FALSE(shows("Screenshot 1"));

    window.screenshot = picture(1440, 940);
    click("Select area", Role::Button);
    step();
    ASSERT_TRUE(shows("Select an area to capture"));
    EXPECT_FALSE(shows("Your note")) << "no panel over the picking";
    // Only 7 wide but 40 high: one side that is too short is enough to refuse the area, and the
    // picking stays open for another try.
    drag(100, 100, 107, 140);
    EXPECT_TRUE(shows("Select an area to capture")) << "a 7 × 40 drag picks nothing";
    EXPECT_EQ(window.screenshots_asked, 1u);
    window.press_combo(*this, "Escape");
    step();
    EXPECT_FALSE(shows("Select an area to capture")) << "Escape gives up";
    EXPECT_EQ(window.screenshots_asked, 1u);

    click("Select area", Role::Button);
    step();
    drag(100, 100, 300, 200);
    step();
    // One request for "Whole app" and one for this area; the short drag and the Escape asked for
    // none.
    EXPECT_EQ(window.screenshots_asked, 2u);
    ASSERT_TRUE(shows("Screenshot 1"));
    click("Remove screenshot 1", Role::Button);
    step();
    EXPECT_FALSE(shows("Screenshot 1"));
}

namespace {

// A report of the last crash in the data folder before the application starts.
void keep_report(const std::filesystem::path& data, std::optional<std::string_view> page) {
    std::filesystem::create_directories(data);
    const auto facts = kavro_core::crash::CrashFacts{"1.0.0", "Linux", std::nullopt, std::chrono::system_clock::now()};
    kavro_editor::crash_reports::store_of(data).keep_now(kavro_core::crash::crash_record(
        kavro_core::crash::CrashKind::Main, "panic", std::nullopt, page, "boom\n  at main.cpp:1:1", facts));
}

}  // namespace

TEST_F(FeedbackApp, TheCrashCardSendsTheReportOnce) {
    keep_report(folder.path() / "data", std::nullopt);
    start(true, true);
    ASSERT_TRUE(shows("Kavro closed unexpectedly"));
    click("Send report", Role::Button);
    step();
    EXPECT_FALSE(shows("Kavro closed unexpectedly"));
    // The file has to go with the card, or the same crash would be offered again at the next
    // start.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data" / std::string(kavro_core::crash::FILE_NAME)));
    const auto texts = toast_texts();
    // Counted rather than just looked for, so a report that is sent or announced twice fails here.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Report sent \u2014 thank you"), 1);
    const auto body = last_note();
    ASSERT_TRUE(body.is_object());
    EXPECT_TRUE(std::string_view(body.at("message").as_string()).starts_with("Crash report"));
    EXPECT_EQ(body.at("context").at("page"), "/") << "a report without a page";
    EXPECT_FALSE(body.as_object().contains("screenshots"));
}

TEST_F(FeedbackApp, TheCrashCardSaysWhyItWasNotSentAndKeepsTheReport) {
    struct Case {
        const char* name;
        bool with_client;
        const char* code;
        int queued;
        const char* line;
    };
    const Case cases[] = {
        {"no account client", false, "", 0, "Sign in to send it"},
        {"the server has no account for it", true, "unavailable", 1, "Sign in to send it"},
        // Last: the client asks once more after "unauthorized", so it is answered twice.
        {"refused", true, "unauthorized", 2, "The report couldn\u2019t be sent \u2014 try again later"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew each round, so a round does not depend on the file the one before it left
        // behind.
        keep_report(folder.path() / "data", "/project");
        // queued has to match the number of requests the client makes: an answer left over would
        // be served to the next case.
        for (int i = 0; i < c.queued; ++i) {
            server.queue("/v1/feedback",
                         kavro_net::testing::Answer{
                             .status = 403,
                             .content_type = "application/json",
                             .headers = {},
                             .body = fmt::format(R"({{"error":{{"code":"{}","message":"no"}}}})", c.code)});
        }
        // Signed in even in the first case, so what that case lacks is the client in the
        // application and not the session.
        start(c.with_client, true);
        click("Send report", Role::Button);
        step();
        EXPECT_TRUE(shows(c.line));
        EXPECT_TRUE(shows("Kavro closed unexpectedly"));
        // A report that was not sent stays on disk, and the card stays open for another try.
        EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / std::string(kavro_core::crash::FILE_NAME)));
    }
    // Uses the application left by the last round. Declining deletes the report just as sending
    // does.
    click("Don\u2019t send", Role::Button);
    step();
    EXPECT_FALSE(shows("Kavro closed unexpectedly"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data" / std::string(kavro_core::crash::FILE_NAME)));
}
