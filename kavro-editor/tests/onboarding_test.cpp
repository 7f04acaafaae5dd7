// The mascot's shapes and easing, and the first start's downloads drawn by the application: the models from a
// loopback model hub and the library's items from a loopback maker's server, a failure with its two buttons.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "kavro_editor/account/face.h"
#include "kavro_editor/account/onboarding.h"
#include "kavro_net/library_client.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_os/temp_folder.h"
#include "support/drive.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

namespace net = kavro_net::account;
namespace face = kavro_editor::account::face;
namespace onboarding = kavro_editor::account::onboarding;
using kavro_editor::account::Act;
using kavro_editor::account::Mood;
using kavro_net::testing::LibraryServer;

// Adds the straight distances between neighbouring points, so {0,0}, {10,0}, {10,10} gives 20.
// Counting starts at index 1, which makes the sum 0 for an empty list or a single point.
float length_of(const face::Points& p) {
    float total = 0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        total += std::hypot(p[i].first - p[i - 1].first, p[i].second - p[i - 1].second);
    }
    return total;
}

// Joins the application to an account server, a library served through that same server, and an
// HTTPS model hub, all on loopback. A test routes its model on the hub, puts its items in the
// library, hands the models over with use_onboarding and only then signs in; after that it draws
// frames until the outcome it waits for is reached.
class Onboarding : public support::AppFrames {
  protected:
    // The user is added before any test can sign in with the same address and password. The client
    // reads its time from the server's now_ms instead of the system clock, so both sides agree on
    // the time.
    void SetUp() override {
        server.add_user("ada@example.com", "correct horse", "Ada");
        client = std::make_shared<net::Account>(net::AccountOptions{
            .base = server.base(),
            .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
            .app = "editor",
            .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
            .store = store,
            .clock = [this] { return server.now_ms.load(); },
        });
        start_on_store(folder.path());
        // The account is attached to an application that already exists, so this has to come after
        // start_on_store.
        app->use_account(client, true);
        step();
    }
    // Members of this class are destroyed before those of its base, so an application left to the
    // base destructor would outlive the servers, the client and the folder it uses. Resetting it
    // here ends it first.
    void TearDown() override { app.reset(); }

    /// A model of `bytes` on the loopback model hub at `path`.
    kavro_net::models::SpeechModel model(const std::string& path, const std::string& bytes) {
        // Hash and size are worked out from the given bytes, so a download matches only when the
        // route serves exactly these bytes.
        return kavro_net::models::SpeechModel{
            "Fast",    "ggml-test.bin", kavro_net::library::sha256_hex(bytes), hub.url_as("localhost", path),
            "whisper", bytes.size()};
    }
    kavro_net::models::DownloadOptions download() {
        kavro_net::http::HttpOptions o;
        // The hub speaks HTTPS with a certificate from its own authority, so the client has to be
        // told that authority's file or the connection would be refused.
        o.ca_file = hub.ca_file();
        return kavro_net::models::DownloadOptions{std::make_shared<kavro_net::http::HttpClient>(o),
                                                  kavro_net::models::Hub{"localhost", "short.localhost"}};
    }
    void sign_in() {
        auto& a = *app->account_ui();
        a.email = "ada@example.com";
        a.password = "correct horse";
        a.sign_in();
        step();
        // Ends the celebration after signing in at once, so the next frame can move on without
        // waiting for its time to run out.
        a.celebrate_until.reset();
        step();
    }
    // Draws frames until `done` holds, with a generous bound; whether the onboarding title showed meanwhile.
    template <class F>
    bool frames_until(F done) {
        // Up to 3000 turns with a 10 ms sleep in each give the downloads at least 30 seconds. The
        // condition is asked before each frame and once more at the end, so it has to bear being
        // asked repeatedly, and a change made by the very last frame still counts.
        for (int i = 0; i < 3000 && !done(); ++i) {
            step();
            // Stays set once the title has been seen, even if it showed for a single frame.
            if (node(onboarding::TITLE)) saw_title = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    bool onboarded() { return kavro_editor::prefs::onboarded(app->prefs()); }

    kavro_net_test::MakerServer server;
    // Built on the account server above, so the two must stay declared in this order.
    LibraryServer library{server.server()};
    kavro_net::testing::TestServer hub{kavro_net::testing::Scheme::Https};
    std::shared_ptr<kavro_net_test::CountingStore> store = std::make_shared<kavro_net_test::CountingStore>();
    std::shared_ptr<net::Account> client;
    kavro_os::folders::TempFolder folder{"kavro-onboarding"};
    bool saw_title = false;
};

}  // namespace

TEST(MascotFace, MouthsSpiralsAndThePen) {
    for (const Mood mood : {Mood::Happy, Mood::Neutral, Mood::Puzzled, Mood::Surprised, Mood::Sad}) {
        const auto mouth = face::mouth_shape(mood);
        // Equal point counts let one mouth be compared with another index by index, as the easing
        // test below does.
        ASSERT_EQ(mouth.size(), 120U) << static_cast<int>(mood);
        // Evenly spaced: every step is the 119th part of the length.
        const float step = length_of(mouth) / 119;
        for (std::size_t i = 1; i < mouth.size(); ++i) {
            // The allowance grows with the step: a step of 2 may be off by 2 * 0.2 + 0.05 = 0.45.
            EXPECT_NEAR(std::hypot(mouth[i].first - mouth[i - 1].first, mouth[i].second - mouth[i - 1].second), step,
                        step * 0.2f + 0.05f);
        }
    }
    const auto neutral = face::mouth_shape(Mood::Neutral);
    // The neutral mouth runs from x 205 to x 420; the end points are pinned so that a reshaped
    // curve still starts and stops there.
    EXPECT_NEAR(neutral.front().first, 205, 1e-3);
    EXPECT_NEAR(neutral.back().first, 420, 1e-3);
    EXPECT_NEAR(neutral.back().second, 440, 1e-3);
    const auto oval = face::mouth_shape(Mood::Surprised);
    EXPECT_NEAR(oval.front().second, 388, 1e-3) << "the oval starts at its top";
    EXPECT_NEAR(oval.back().first, 318, 1e-2);
    EXPECT_NEAR(face::mouth_shape(Mood::Happy).back().second, 428.2f, 1e-3);

    // The spiral starts on its centre and, with radius 5 and angle 0, ends 5 to the right of it:
    // 10 + 5 = 15.
    const auto s = face::spiral({10, 20}, 5, 0);
    ASSERT_EQ(s.size(), 91U);
    EXPECT_EQ(s.front(), (face::Point{10, 20}));
    EXPECT_NEAR(s.back().first, 15, 1e-3);

    // This line is 20 long. At 0.75 the pen has covered 15: the whole first leg of 10 and 5 of the
    // second, hence the cut point {10, 5}. At 0 just the starting point is there, a value above 1
    // gives the whole line, and a single point has nothing to draw, so the result is empty.
    const face::Points line{{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(face::pen_points(line, 0), (face::Points{{0, 0}}));
    EXPECT_EQ(face::pen_points(line, 0.75f), (face::Points{{0, 0}, {10, 0}, {10, 5}}));
    EXPECT_EQ(face::pen_points(line, 2), line);
    EXPECT_TRUE(face::pen_points({{1, 1}}, 1).empty());
}

TEST(MascotFace, TheIntroHoldsThenMoodsEase) {
    // An intro length that is not a number falls back to 0.1 seconds.
    auto f = face::drawn_in(10, std::nan(""));
    EXPECT_DOUBLE_EQ(f.intro, 0.1);
    // Born at 10 with an intro of 1.9, so the intro ends at 11.9. That moment itself already
    // counts as over, as the checks at 11.8 and 11.9 show.
    f = face::drawn_in(10, 1.9);
    // A mood set during the intro is accepted, but its morph waits at 0 until the intro has ended.
    f.set_mood(Mood::Sad);
    EXPECT_EQ(f.morph, 0);
    f.step(11);  // still in the intro: only the clock moves
    EXPECT_EQ(f.morph, 0);
    EXPECT_EQ(f.last, 11);
    EXPECT_FALSE(f.intro_over(11.8));
    EXPECT_TRUE(f.intro_over(11.9));
    double now = 12;
    // 200 steps of 0.02 move the clock on by 4 seconds, from 12 to 16, long enough for the morph
    // to land on exactly 1. The same clock runs on in the second loop below.
    for (int i = 0; i < 200; ++i) f.step(now += 0.02);
    EXPECT_EQ(f.morph, 1);
    const auto sad = face::mouth_shape(Mood::Sad);
    ASSERT_EQ(f.mouth.size(), sad.size());
    for (std::size_t i = 0; i < sad.size(); ++i) {
        EXPECT_NEAR(f.mouth[i].second, sad[i].second, 1e-3) << i;
    }
    // Tilt and eye scale are checked with a tolerance because they approach their targets, while
    // the morph is expected to hit its end exactly.
    EXPECT_NEAR(f.tilt, 3, 0.01);
    EXPECT_NEAR(f.eye_scale.first, 0.92, 0.01);
    EXPECT_EQ(f.wink, 0) << "only a happy idle face winks";
    // The act is set directly on the face; the next 4 seconds of steps then close the lids.
    f.act = Act::Asleep;
    for (int i = 0; i < 200; ++i) f.step(now += 0.02);
    EXPECT_TRUE(f.eyes_shut);
    EXPECT_EQ(f.closed, 1) << "the lids snap shut at the end";
    const auto before = f;
    f.set_mood(Mood::Sad);
    EXPECT_EQ(f.morph, before.morph) << "the same mood changes nothing";
    // A replay starts the intro again from the given time and returns the mood to happy, although
    // sad was set just before.
    f.replay(now);
    EXPECT_EQ(f.born, now);
    EXPECT_EQ(f.mood, Mood::Happy);
}

TEST(OnboardingWords, Megabytes) {
    // Sizes are rounded to the nearest million bytes with the half going up: 499,999 gives 0,
    // 500,000 gives 1, and 249,793,112 gives 250.
    EXPECT_EQ(onboarding::megabytes(499'999), 0U);
    EXPECT_EQ(onboarding::megabytes(500'000), 1U);
    EXPECT_EQ(onboarding::megabytes(249'793'112), 250U);
    for (const auto& m : onboarding::ready_models(1)) EXPECT_FALSE(m.sha256.empty()) << m.file;
}

// The bar, its figure and the line under it count the same bytes, whichever part of the downloads is missing.
TEST(OnboardingWords, TheBarItsFigureAndItsLineTellTheSameProgress) {
    using Missing = std::vector<std::pair<std::string, std::string>>;
    // Each pair is an item's kind and its name. The line derives the finished items from this
    // list: with 4 items in all and these two missing, it says "2 of 4".
    const Missing two{{"effect", "a"}, {"effect", "b"}};
    const Missing four{{"effect", "a"}, {"effect", "b"}, {"font", "c"}, {"font", "d"}};
    struct Case {
        const char* what;
        std::uint64_t model_total, model_done;
        onboarding::LibraryCount lib;
        double fraction;
        const char* line;
        const char* percent;
    };
    // Model and library bytes are added before dividing: (250 + 5) of (250 + 10) million is 255 /
    // 260, about 98.08 percent, shown as "98 %". The percentage is cut, not rounded, as 4 of 758
    // is about 0.53 percent and shows "0 %". The count of items appears only while some are
    // missing, so the case with 40 items and an empty list has none. With both totals at zero the
    // fraction is 0 instead of a division by zero.
    const Case cases[] = {
        {"nothing's size known yet", 0, 0, {}, 0.0, "0 MB of 0 MB", "0 %"},
        {"the model failed, the library came in",
         754'000'000,
         0,
         {4'000'000, 4'000'000, {}, 40},
         4.0 / 758,
         "4 MB of 758 MB",
         "0 %"},
        {"half the model", 100'000'000, 50'000'000, {}, 0.5, "50 MB of 100 MB", "50 %"},
        {"no model, the library's items under way",
         0,
         0,
         {250'000'000, 0, four, 4},
         0.0,
         "0 MB of 250 MB \u00b7 transitions, effects and styles 0 of 4",
         "0 %"},
        {"the models in, half the items",
         250'000'000,
         250'000'000,
         {10'000'000, 5'000'000, two, 4},
         255.0 / 260,
         "255 MB of 260 MB \u00b7 transitions, effects and styles 2 of 4",
         "98 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = onboarding::progress_of(c.model_total, c.model_done, c.lib);
        EXPECT_DOUBLE_EQ(shown.fraction, c.fraction);
        EXPECT_EQ(shown.line, c.line);
        EXPECT_EQ(shown.percent, c.percent);
    }
}

TEST_F(Onboarding, FetchesTheModelsAndTheLibraryOnceThenShowsThePages) {
    const std::string bytes(300'000, 'k');
    hub.route("GET", "/m/fast.bin",
              [bytes](const kavro_net::testing::Asked&) { return kavro_net::testing::Answer{.body = bytes}; });
    // Two effects should be fetched at the first start; the sticker put below is there to prove
    // that its kind is left out.
    for (std::uint64_t n : {1, 2}) {
        library.put(LibraryServer::id_of(n), {LibraryServer::listing(LibraryServer::id_of(n), "effect", 1)});
    }
    library.put(LibraryServer::id_of(3), {LibraryServer::listing(LibraryServer::id_of(3), "sticker", 1)});
    const auto fast = model("/m/fast.bin", bytes);
    // Set before signing in, so the loopback model and hub are already in place when the signed-in
    // frames are drawn.
    app->use_onboarding({fast}, download());
    sign_in();
    ASSERT_TRUE(app->account_ui()->signed_in());
    ASSERT_TRUE(frames_until([&] { return onboarded(); }));
    EXPECT_TRUE(saw_title);
    EXPECT_TRUE(kavro_net::models::model_path(folder.path() / "data", fast).has_value());
    // Fetched items are looked up in the live library under their kind and the id with "dl:" in
    // front.
    const auto kept = app->network().library.live()->current();
    ASSERT_NE(kept, nullptr);
    for (std::uint64_t n : {1, 2}) EXPECT_NE(kept->get("effect", "dl:" + LibraryServer::id_of(n)), nullptr) << n;
    EXPECT_EQ(kept->get("sticker", "dl:" + LibraryServer::id_of(3)), nullptr) << "stickers are not fetched at first";
    // The preference may have changed during the last frame drawn, whose nodes can still hold the
    // title, so one more frame is needed before looking.
    step();
    EXPECT_EQ(node(onboarding::TITLE), nullptr) << "the pages show once onboarding is done";
}

TEST_F(Onboarding, AFailedModelShowsWhyAndContinueGoesOn) {
    // Shared with the route: a download may still ask after the test's end.
    const auto asked = std::make_shared<std::atomic<int>>(0);
    hub.route("GET", "/m/gone.bin", [asked](const kavro_net::testing::Asked&) {
        ++*asked;
        return kavro_net::testing::Answer{.status = 500, .content_type = "text/plain", .headers = {}, .body = "no"};
    });
    // The hub answers this path with status 500, so the 1000 bytes only serve to give the model a
    // size and a hash.
    app->use_onboarding({model("/m/gone.bin", std::string(1000, 'x'))}, download());
    sign_in();
    const std::string why = "The model couldn't be downloaded. Check the internet connection and try again.";
    ASSERT_TRUE(frames_until([&] { return node(why) != nullptr; }));
    EXPECT_TRUE(app->onboarding().sad) << "the mascot is sad while the error shows";
    EXPECT_NE(node(onboarding::STOPPED), nullptr);
    for (const auto& n : app->a11y().nodes()) EXPECT_FALSE(n.label.starts_with("Downloading")) << n.label;
    EXPECT_FALSE(onboarded());
    // One attempt may ask the hub more than once, so the retry is measured against the count
    // reached so far and not against 1.
    const int first = asked->load();
    click("Try again", Role::Button);
    // Both conditions are needed: the old error could still be on the screen right after the
    // click, and a higher count proves that the hub was really asked again.
    ASSERT_TRUE(frames_until([&] { return asked->load() > first && node(why) != nullptr; }));
    // Continue marks onboarding as done even though no model arrived, and the next frame no longer
    // draws the title.
    click("Continue", Role::Button);
    EXPECT_TRUE(onboarded());
    step();
    EXPECT_EQ(node(onboarding::TITLE), nullptr);
}
