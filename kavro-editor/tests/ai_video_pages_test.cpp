// The assistant's Video and Voice settings pages: what they keep in the preferences ("aiVideo", "aiVoice"), the
// limits of their steppers and sliders, and how a chat video run and its question card start from them.
#include <gtest/gtest.h>

#include <string>

#include "kavro_core/json.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/look_card.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/prefs.h"
#include "kavro_net/account.h"
#include "support/app_on_project.h"

using namespace kavro_editor;
namespace bj = boost::json;

TEST(AiVideoPrefs, TheSectionIsReadCleanedAndWrittenBack) {
    struct Case {
        const char* name;
        const char* kept;
        prefs::AiVideo want;
    };
    const prefs::AiVideo defaults{};
    prefs::AiVideo set{.frame = 1, .quality = 0, .shortest = 2.0, .longest = 4.5, .between = 2, .transition = 0.8};
    set.cuts_set = true;
    prefs::AiVideo squeezed = defaults;
    squeezed.shortest = 9.5;
    squeezed.longest = 10.0;
    squeezed.transition = 1.2;
    squeezed.cuts_set = true;
    const std::vector<Case> cases{
        {"nothing kept", "{}", defaults},
        {"not an object", R"({"aiVideo":[1,2]})", defaults},
        {"set", R"({"aiVideo":{"frame":1,"quality":0,"shortest":2,"longest":4.5,"between":2,"transition":0.8}})", set},
        {"out of range", R"({"aiVideo":{"frame":7,"quality":9,"shortest":12,"longest":40,"between":5,"transition":3}})",
         [] {
             prefs::AiVideo v{
                 .frame = 1, .quality = 1, .shortest = 9.5, .longest = 10.0, .between = 2, .transition = 1.2};
             v.cuts_set = true;
             return v;
         }()},
        {"one cut length alone is not a pair", R"({"aiVideo":{"shortest":2}})", defaults},
        {"shortest above longest", R"({"aiVideo":{"shortest":9.9,"longest":10,"transition":1.25}})", squeezed},
        {"wrong types", R"({"aiVideo":{"frame":"9:16","cutFree":1,"transition":"long"}})", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs::Prefs p;
        p.kept = c.kept;
        const prefs::AiVideo read = prefs::ai_video(p);
        EXPECT_EQ(read, c.want);
        prefs::set_ai_video(p, read);
        EXPECT_EQ(prefs::ai_video(p), read) << "written and read back";
    }
    prefs::Prefs p;
    p.kept = R"({"other":true})";
    prefs::set_ai_video(p, set);
    const auto kept = kavro_core::json::parse(p.kept);
    ASSERT_TRUE(kept && kept->is_object());
    EXPECT_TRUE(kept->as_object().contains("other")) << "the rest of the document stays";
}

TEST(AiVideoPrefs, ARunAndItsQuestionsStartFromTheDefaults) {
    const chat::video_run::SetupKeys keys{};
    prefs::AiVideo v;
    EXPECT_EQ(chat::video_run::preset_picks(v), (std::array<std::size_t, 6>{0, 0, 0, 0, 0, 1}));
    auto s = chat::video_run::setup_of("script", nullptr, keys, 1, v);
    EXPECT_EQ(s.orientation, "landscape");
    EXPECT_EQ(s.cut_lengths, (std::pair{1.5, 3.0}));
    s = chat::video_run::setup_of("script", bj::object{{"format", "9:16 \u00b7 1080p"}}, keys, 1, v);
    EXPECT_EQ(s.cut_lengths, (std::pair{0.8, 1.6})) << "portrait keeps its own cuts while none were set";

    v = prefs::AiVideo{.frame = 1, .quality = 0, .shortest = 2.0, .longest = 4.0, .between = 2, .transition = 0.9};
    v.cuts_set = true;
    EXPECT_EQ(chat::video_run::preset_picks(v), (std::array<std::size_t, 6>{3, 0, 1, 0, 0, 1}))
        << "9:16 720p, Fade through black";
    s = chat::video_run::setup_of("script", nullptr, keys, 1, v);
    EXPECT_EQ(s.orientation, "portrait") << "no answers: the default format";
    EXPECT_EQ(s.quality, "720p");
    EXPECT_EQ(s.cut_lengths, (std::pair{2.0, 4.0}));
    s = chat::video_run::setup_of("script", bj::object{{"format", "16:9 \u00b7 1080p"}, {"transition", "Dissolve"}},
                                  keys, 1, v);
    EXPECT_EQ(s.orientation, "landscape") << "an answer wins over the default";
    ASSERT_TRUE(s.transition);
    EXPECT_DOUBLE_EQ(s.transition->duration, 0.9);
    v.between = 0;
    EXPECT_EQ(chat::video_run::preset_picks(v)[2], 4u) << "Off preselects None";
}

TEST(AiVideoPrefs, ANewLookCardOpensOnTheOwnersFormatTransitionAndStyle) {
    const std::array<std::size_t, 6> asked{0, 2, 0, 1, 5, 0};  // what the AI asked: media, hook, style 5, speed
    prefs::Prefs prefs;
    EXPECT_EQ(chat::video_run::opening_picks(asked, prefs), asked) << "the defaults change nothing the AI asked";
    prefs::set_ai_video(prefs, prefs::AiVideo{.frame = 1, .quality = 0, .between = 2});
    EXPECT_EQ(chat::video_run::opening_picks(asked, prefs), (std::array<std::size_t, 6>{3, 2, 1, 1, 5, 0}));
    prefs::set_ai_style(prefs, "tech");
    EXPECT_EQ(chat::video_run::opening_picks(asked, prefs)[4], 7u) << "one style for every video";
    prefs::set_ai_style(prefs, "no-such-style");
    EXPECT_EQ(chat::video_run::opening_picks(asked, prefs)[4], 5u) << "an unknown id leaves the AI's pick";
    prefs::set_ai_style(prefs, std::nullopt);
    EXPECT_FALSE(prefs::ai_style(prefs));
}

namespace {

struct AiDefaultsPages : support::AppOnProject {
    std::uint8_t before = flavor::FLAVOR.load();
    void SetUp() override {
        flavor::FLAVOR.store(1);
        AppOnProject::SetUp();
    }
    void TearDown() override {
        AppOnProject::TearDown();
        flavor::FLAVOR.store(before);
    }
    const ui::a11y::Node* node(std::string_view label) { return support::last_node(app->a11y(), label); }
    void click(std::string_view label) {
        const auto* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
        frame();
    }
    bool enabled(std::string_view label) {
        const auto* n = node(label);
        return n != nullptr && n->enabled;
    }
    bool toasted(std::string_view text) {
        for (const auto& t : app->toasts()) {
            if (t.text == text) return true;
        }
        return false;
    }
    void open(int page) {
        app->sheets().open_settings(page);
        frame();
        frame();
    }
};

}  // namespace

TEST_F(AiDefaultsPages, TheVideoPageKeepsItsLimitsAndWritesWhatTheRunReads) {
    open(account::AI_VIDEO_PAGE);
    ASSERT_NE(node("What the chat preselects. Each project keeps its own."), nullptr);
    click("9:16");
    EXPECT_EQ(prefs::ai_video(app->prefs()).frame, 1u);

    click("Cuts");
    ASSERT_NE(node("Longest cut: less"), nullptr);
    for (int i = 0; i < 10 && enabled("Shortest split length: more"); ++i) click("Shortest split length: more");
    EXPECT_DOUBLE_EQ(prefs::ai_video(app->prefs()).shortest, 2.5) << "half a second under the longest";
    EXPECT_FALSE(enabled("Longest cut: less"));
    for (int i = 0; i < 80 && enabled("Longest cut: more"); ++i) click("Longest cut: more");
    EXPECT_DOUBLE_EQ(prefs::ai_video(app->prefs()).longest, 10.0);
    EXPECT_TRUE(prefs::ai_video(app->prefs()).cuts_set);

    click("Transitions");
    for (int i = 0; i < 20 && enabled("Transition length: less"); ++i) click("Transition length: less");
    EXPECT_DOUBLE_EQ(prefs::ai_video(app->prefs()).transition, 0.2);
    click("Off");
    EXPECT_EQ(prefs::ai_video(app->prefs()).between, 0u);

    // Values survive switching tabs and closing the sheet.
    click("Format");
    app->settings_sheet().close();
    frame();
    open(account::AI_VIDEO_PAGE);
    EXPECT_EQ(prefs::ai_video(app->prefs()).frame, 1u);

    click("Reset video defaults: Reset");
    EXPECT_TRUE(toasted("Video defaults reset."));
    EXPECT_EQ(prefs::ai_video(app->prefs()), prefs::AiVideo{});
}

TEST_F(AiDefaultsPages, TheVoicePageSetsTheServiceAndTheVoiceSettingsARunCopies) {
    open(account::AI_VOICE_PAGE);
    ASSERT_NE(node("AI33 Pro \u00b7 Default"), nullptr) << "AI33 Pro is the default service of a new user";
    EXPECT_NE(node("AI33 Pro speed: 1.00\u00d7"), nullptr);
    // The "Default service" choice comes before the chip of the same name.
    const ui::a11y::Node* choice = nullptr;
    for (const auto& n : app->a11y().nodes()) {
        if (n.label == "ElevenLabs") {
            choice = &n;
            break;
        }
    }
    ASSERT_NE(choice, nullptr);
    window.click(drive, choice->bounds.center_x(), choice->bounds.center_y());
    frame();
    frame();
    EXPECT_EQ(prefs::ai_voice(app->prefs()).service, "elevenlabs");
    ASSERT_NE(node("ElevenLabs \u00b7 Default"), nullptr);
    EXPECT_NE(node("Stability: 0.50"), nullptr);
    EXPECT_NE(node("Clarity + similarity: 0.75"), nullptr);
    EXPECT_NE(node("Style exaggeration: 0.00"), nullptr);
    EXPECT_NE(node("Speed: 1.00\u00d7"), nullptr);

    // The sliders and the switch, not their rows' labels of the same name.
    const auto control = [&](std::string_view name, ui::a11y::Role role) {
        return support::last_node(app->a11y(), name, role);
    };
    const auto ends = [&](std::string_view name) {
        const auto* n = control(name, ui::a11y::Role::Button);
        ASSERT_NE(n, nullptr) << name;
        window.click(drive, n->bounds.min_x + 1, n->bounds.center_y());
        frame();
        window.click(drive, n->bounds.max_x - 1, n->bounds.center_y());
        frame();
    };
    ends("Speed");
    const auto eleven = [&] { return prefs::ai_voice(app->prefs()).eleven.as_object(); };
    EXPECT_DOUBLE_EQ(eleven().at("speed").to_number<double>(), 1.3) << "the right end";
    EXPECT_NE(node("Speed: 1.30\u00d7"), nullptr);
    const auto* stability = control("Stability", ui::a11y::Role::Button);
    ASSERT_NE(stability, nullptr);
    window.click(drive, stability->bounds.min_x + 1, stability->bounds.center_y());
    frame();
    EXPECT_DOUBLE_EQ(eleven().at("stability").to_number<double>(), 0.0);
    const auto* boost = control("Speaker boost", ui::a11y::Role::CheckBox);
    ASSERT_NE(boost, nullptr);
    window.click(drive, boost->bounds.center_x(), boost->bounds.center_y());
    frame();
    EXPECT_FALSE(eleven().at("useSpeakerBoost").as_bool());

    // The AI33 Pro chip shows its rows without moving the default.
    click("AI33 Pro");
    EXPECT_EQ(prefs::ai_voice(app->prefs()).service, "elevenlabs");
    ends("AI33 Pro speed");
    EXPECT_DOUBLE_EQ(prefs::ai_voice(app->prefs()).ai33.as_object().at("speed").to_number<double>(), 1.5);

    // What the run copies at its start.
    const auto kept = prefs::ai_voice(app->prefs()).object();
    EXPECT_EQ(kept.at("service").as_string(), "elevenlabs");

    click("Reset voice defaults: Reset");
    EXPECT_TRUE(toasted("Voice defaults reset."));
    EXPECT_DOUBLE_EQ(eleven().at("stability").to_number<double>(), 0.5);
    EXPECT_TRUE(eleven().at("useSpeakerBoost").as_bool());
    EXPECT_DOUBLE_EQ(prefs::ai_voice(app->prefs()).ai33.as_object().at("speed").to_number<double>(), 1.0);
    EXPECT_EQ(prefs::ai_voice(app->prefs()).service, "elevenlabs") << "the service stays";
}

TEST_F(AiDefaultsPages, TheGeneralPageCarriesTheChatsCards) {
    // The card's sample rows belong to the sample data the chat home shows before anything of the owner's (the
    // owner's own archived chats are listed instead from then on).
    ASSERT_NE(app->chat_ui(), nullptr);
    app->chat_ui()->sample = true;
    open(LOOK_PAGE);
    EXPECT_NE(node("General"), nullptr);
    ASSERT_NE(node("AI for the chat and the video"), nullptr);
    EXPECT_NE(node("If that AI fails"), nullptr);
    // The archived chats' sample rows say they are samples, and their buttons are off: they act on nothing.
    EXPECT_NE(node("Archived chats \u00b7 sample"), nullptr);
    EXPECT_NE(node("No project \u00b7 sample \u2014 chats you archive show here"), nullptr);
    for (const char* button : {"Restore Old test chat", "Delete Honey that never spoils \u2014 first try"}) {
        SCOPED_TRACE(button);
        EXPECT_FALSE(enabled(button));
        click(button);
    }
    EXPECT_TRUE(app->toasts().empty()) << "nothing claims to have been done";
    EXPECT_EQ(node("Delete this chat?"), nullptr);
    EXPECT_NE(node("Old test chat"), nullptr);
    EXPECT_NE(node("Honey that never spoils \u2014 first try"), nullptr);
    EXPECT_EQ(app->settings_sheet().faces.find("no-archived"), nullptr) << "no face while rows show";

    // Outside sample mode the owner's archived chats are listed: none here, which the card says under a sleeping
    // face.
    app->chat_ui()->sample = false;
    frame();
    frame();
    EXPECT_NE(node("No archived chats"), nullptr);
    EXPECT_NE(node("Archived chats"), nullptr);
    EXPECT_EQ(node("Old test chat"), nullptr);
    ASSERT_NE(app->settings_sheet().faces.find("no-archived"), nullptr);
    EXPECT_EQ(app->settings_sheet().faces.find("no-archived")->feel, chat::faces::Feel::Asleep);

    // The editor edition's Look page has no chat cards.
    flavor::FLAVOR.store(0);
    frame();
    frame();
    EXPECT_EQ(node("No archived chats"), nullptr);
    EXPECT_EQ(node("AI for the chat and the video"), nullptr);
    flavor::FLAVOR.store(1);
}

// "If that AI fails" names the AI that takes over a failed answer, as a turn falls back; with one AI connected it
// says none does rather than promise another.
TEST_F(AiDefaultsPages, TheGeneralPageNamesWhoTakesOverOrSaysNoneDoes) {
    using kavro_net::keys::KeyField;
    struct Case {
        const char* name;
        std::vector<KeyField> keys;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"Gemini alone",
         {KeyField::GeminiApiKey},
         "No other AI is connected, so none takes over. Add one in AI & keys."},
        {"Gemini and Anthropic",
         {KeyField::GeminiApiKey, KeyField::AnthropicApiKey},
         "Gemini takes over, and the reply says so."},
    };
    auto& keys = app->editor_services().net.keys;
    ASSERT_NE(keys, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto field : {KeyField::GeminiApiKey, KeyField::AnthropicApiKey, KeyField::OpenaiApiKey}) {
            const bool on = std::find(c.keys.begin(), c.keys.end(), field) != c.keys.end();
            ASSERT_TRUE(keys->save(field, on ? "loopback-key" : ""));
        }
        (void)keys->load();
        open(LOOK_PAGE);
        EXPECT_NE(node(c.says), nullptr);
        EXPECT_EQ(node("Another connected AI takes over, and the reply says so."), nullptr);
    }
}

// The chat's AI is the person's: with nothing picked, the AI that answers once the logins and keys are read stays
// the chat's AI when a key is added later (the new one is offered, not switched to); a pick made in the model menu
// is kept through a restart.
TEST_F(AiDefaultsPages, TheChatsAIStaysThePersonsChoiceThroughNewKeysAndRestarts) {
    using chat::agent_run::Provider;
    using kavro_net::keys::KeyField;
    auto& keys = app->editor_services().net.keys;
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(app->chat);
    const auto answers = [&] { return chat::composer::pill_text(*app->chat, keys->loaded()); };
    app->chat->agent.set_up = chat::agent_chat::SetUp{false, false};
    app->chat->agent.set_up_started = true;
    ASSERT_TRUE(keys->save(KeyField::GeminiApiKey, "loopback-key"));
    (void)keys->load();
    frame();
    const std::string gemini = answers();
    ASSERT_TRUE(gemini.starts_with("Gemini")) << gemini;

    ASSERT_TRUE(keys->save(KeyField::AnthropicApiKey, "loopback-key"));
    (void)keys->load();
    frame();
    frame();
    EXPECT_EQ(answers(), gemini) << "a new key doesn't take the chat";
    EXPECT_TRUE(toasted(fmt::format(
        "Claude (API key) is set up. The chat keeps {}: pick Claude in the model menu to use it.", gemini)));
    open(LOOK_PAGE);
    EXPECT_NE(node(gemini), nullptr) << "Settings \u203a General names the same AI";

    // Claude picked in the model menu, then Gemini again: the last pick is the one kept.
    chat::composer::pick(*app, *app->chat, Provider::ClaudeCli, 0);
    EXPECT_TRUE(answers().starts_with("Claude")) << answers();
    chat::composer::pick(*app, *app->chat, Provider::GeminiKey, 0);
    const std::string picked = answers();
    app.reset();
    app = std::make_unique<app::KavroApp>(app::Folders{data / "data", projects}, window, app::JobMode::Inline);
    toast_time.hold(*app);
    drive.app = app.get();
    frame();
    ASSERT_TRUE(app->chat);
    app->chat->agent.set_up = chat::agent_chat::SetUp{true, false};
    app->chat->agent.set_up_started = true;
    frame();
    EXPECT_EQ(app->chat->provider, Provider::GeminiKey) << "the pick is kept across a restart";
    auto& again = app->editor_services().net.keys;
    ASSERT_TRUE(again->save(KeyField::GeminiApiKey, "loopback-key"));
    (void)again->load();
    frame();
    EXPECT_EQ(chat::composer::pill_text(*app->chat, again->loaded()), picked) << "not Claude, though it is set up";
}

TEST(ChatAiPrefs, APickIsReadOnlyWhenItNamesAProvider) {
    struct Case {
        const char* name;
        const char* kept;
        std::optional<prefs::ChatAi> want;
    };
    const std::vector<Case> cases{
        {"nothing kept", "{}", std::nullopt},
        {"kept", R"({"chatAi":{"provider":"gemini-api","model":"gemini-flash-latest"}})",
         prefs::ChatAi{"gemini-api", "gemini-flash-latest"}},
        {"no model", R"({"chatAi":{"provider":"claude-cli"}})", prefs::ChatAi{"claude-cli", ""}},
        {"empty provider", R"({"chatAi":{"provider":"","model":"x"}})", std::nullopt},
        {"provider not a text", R"({"chatAi":{"provider":3}})", std::nullopt},
        {"not an object", R"({"chatAi":"gemini-api"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs::Prefs p;
        p.kept = c.kept;
        EXPECT_EQ(prefs::chat_ai(p), c.want);
    }
    prefs::Prefs p;
    prefs::set_chat_ai(p, {"openai-api", ""});
    EXPECT_EQ(prefs::chat_ai(p), (prefs::ChatAi{"openai-api", ""}));
}

TEST(AiCheckPrefs, TheSectionIsReadCleanedAndGivenToTheRun) {
    struct Case {
        const char* name;
        const char* kept;
        prefs::AiCheck want;
    };
    const std::vector<Case> cases{
        {"nothing kept", "{}", {}},
        {"set", R"({"aiCheck":{"on":false,"strongOnly":false,"partsPerRequest":3}})", {false, false, 3}},
        {"out of range", R"({"aiCheck":{"partsPerRequest":40}})", {true, true, 12}},
        {"below range", R"({"aiCheck":{"partsPerRequest":-2}})", {true, true, 1}},
        {"wrong types", R"({"aiCheck":{"on":0,"strongOnly":"no","partsPerRequest":"5"}})", {}},
        {"not an object", R"({"aiCheck":true})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs::Prefs p;
        p.kept = c.kept;
        const prefs::AiCheck read = prefs::ai_check(p);
        EXPECT_EQ(read, c.want);
        prefs::set_ai_check(p, read);
        EXPECT_EQ(prefs::ai_check(p), read) << "written and read back";
    }
    auto s = chat::video_run::setup_of("script", nullptr, {}, 1);
    chat::video_run::apply_check(s, {});
    EXPECT_TRUE(s.check);
    EXPECT_TRUE(s.strong_only);
    EXPECT_EQ(s.plan_lines, 12u);
    chat::video_run::apply_check(s, {false, false, 4});
    EXPECT_FALSE(s.check);
    EXPECT_FALSE(s.strong_only);
    EXPECT_EQ(s.plan_lines, 4u);
}

TEST_F(AiDefaultsPages, ThePictureCheckPageWritesWhatTheRunReads) {
    open(account::AI_CHECK_PAGE);
    ASSERT_NE(node("An AI ranks each stock picture Strong, Usable or Rejected, and remembers it."), nullptr);
    ASSERT_NE(node("Use pictures that are"), nullptr) << "the rows are open while the check is on";
    EXPECT_NE(node("Picture filter model: Not on this computer \u00b7 504 MB"), nullptr);
    // The files' checksums come with the build, so the model is downloaded with the first checked video and no
    // sentence asks for it to be placed by hand.
    EXPECT_EQ(node("This build carries no checksum to download the Picture check model with, so put "
                   "\u201ctokenizer.json\u201d, \u201ctext_model_quantized.onnx\u201d and "
                   "\u201cvision_model_fp16.onnx\u201d (503840830 bytes in all) into " +
                   (app->folders().data / "models" / "siglip2-base-patch16-224").string() +
                   " yourself; each is checked before it is used."),
              nullptr);

    click("Strong or usable");
    EXPECT_FALSE(prefs::ai_check(app->prefs()).strong_only);
    EXPECT_FALSE(enabled("Parts per request: more")) << "12 is the most";
    for (int i = 0; i < 20 && enabled("Parts per request: less"); ++i) click("Parts per request: less");
    EXPECT_EQ(prefs::ai_check(app->prefs()).parts_per_request, 1u);
    click("Parts per request: more");
    EXPECT_EQ(prefs::ai_check(app->prefs()).parts_per_request, 2u);

    // Off closes the rows (over a few frames); on opens them with the values they had.
    const auto* toggle = support::last_node(app->a11y(), "Check pictures with AI", ui::a11y::Role::CheckBox);
    ASSERT_NE(toggle, nullptr);
    window.click(drive, toggle->bounds.center_x(), toggle->bounds.center_y());
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_FALSE(prefs::ai_check(app->prefs()).on);
    EXPECT_EQ(node("Use pictures that are"), nullptr);
    toggle = support::last_node(app->a11y(), "Check pictures with AI", ui::a11y::Role::CheckBox);
    ASSERT_NE(toggle, nullptr);
    window.click(drive, toggle->bounds.center_x(), toggle->bounds.center_y());
    for (int i = 0; i < 40; ++i) frame();
    EXPECT_TRUE(prefs::ai_check(app->prefs()).on);
    EXPECT_NE(node("Parts per request: 2"), nullptr);
    EXPECT_EQ(prefs::ai_check(app->prefs()), (prefs::AiCheck{true, false, 2}));

    // Kept in the preferences file the next start reads.
    app->settings_sheet().close();
    frame();
    open(account::AI_CHECK_PAGE);
    EXPECT_NE(node("Parts per request: 2"), nullptr);
}

TEST_F(AiDefaultsPages, TheStylesPageKeepsTheStyleEveryNewLookCardOpensOn) {
    EXPECT_EQ(account::ai_pages::style_columns(600), 2u);
    EXPECT_EQ(account::ai_pages::style_columns(601), 3u);
    open(account::AI_STYLES_PAGE);
    ASSERT_NE(node("Default style"), nullptr);
    ASSERT_NE(node("Cinematic reflective"), nullptr);
    EXPECT_NE(node("Fast reel"), nullptr);
    EXPECT_FALSE(prefs::ai_style(app->prefs())) << "the AI chooses at first";

    click("One style");
    EXPECT_EQ(prefs::ai_style(app->prefs()), "cinematic");
    click("Stock + data explainer");
    EXPECT_EQ(prefs::ai_style(app->prefs()), "explainer");
    EXPECT_TRUE(toasted("Saved"));
    click("One style");
    EXPECT_EQ(prefs::ai_style(app->prefs()), "explainer") << "a chosen style stays";
    click("AI chooses");
    EXPECT_FALSE(prefs::ai_style(app->prefs()));
    click("Map documentary");
    EXPECT_EQ(prefs::ai_style(app->prefs()), "map") << "a card picked while the AI chooses switches to one style";
    EXPECT_EQ(chat::look_card::style_place("map"), 2u);
    EXPECT_FALSE(chat::look_card::style_place("gore"));

    // No styles of one's own exist yet: the card says so and offers nothing that would not work.
    click("Your styles");
    EXPECT_NE(node(account::ai_pages::NO_OWN_STYLES), nullptr);
    EXPECT_EQ(node("Cinematic reflective"), nullptr);
}

TEST(AiUsageRows, TheSidebarsLimitsBecomeTheRowsAndTheLead) {
    using chat::live::Limit;
    const std::vector<Limit> chatgpt = {{"5 hours", "resets 21:40", 0.62f}, {"Week", "resets Mon", 0.22f}};
    const std::vector<Limit> claude = {{"5 hours", "OK", std::nullopt}};
    const auto rows = account::ai_pages::usage_rows(chatgpt, claude);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].brand, "openai");
    EXPECT_EQ(rows[0].name, "ChatGPT \u00b7 5 hours");
    EXPECT_EQ(rows[0].detail, "Resets 21:40");
    EXPECT_EQ(rows[0].value, "62% used");
    EXPECT_NEAR(rows[0].percent.value_or(0), 62, 1e-4);
    EXPECT_EQ(rows[1].name, "ChatGPT \u00b7 this week");
    EXPECT_EQ(rows[1].value, "22% used");
    EXPECT_EQ(rows[2], (account::ai_pages::UsageRow{"claude", "Claude \u00b7 5 hours", "Within the limit",
                                                    "Within the limit", std::nullopt}));
    EXPECT_EQ(account::ai_pages::usage_lead(rows), "ChatGPT \u00b7 5 hours is the tightest: 38% left (Resets 21:40).");

    // Before anything is read each card holds its placeholder; a full window says so.
    const auto unread = account::ai_pages::usage_rows({{"Shown once you chat", "", std::nullopt}}, {});
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].name, "ChatGPT");
    EXPECT_EQ(unread[0].detail, "Shown once you chat");
    EXPECT_EQ(account::ai_pages::usage_lead(unread), account::ai_pages::USAGE_UNREAD);
    EXPECT_EQ(account::ai_pages::usage_rows({{"5 hours", "21:40", 1.0f}}, {})[0].value, "Limit reached");
}

TEST_F(AiDefaultsPages, TheUsagePageShowsTheReadLimitsAndRefreshReadsThemAgain) {
    frame();
    auto* chat = app->chat_ui();
    ASSERT_NE(chat, nullptr);
    open(account::AI_USAGE_PAGE);
    chat->data.chatgpt_limits = {{"5 hours", "resets 21:40", 0.62f}};
    chat->data.claude_limits = {{"5 hours", "OK", std::nullopt}};
    chat->agent.limits_started = true;
    frame();
    frame();
    EXPECT_NE(node("ChatGPT \u00b7 5 hours"), nullptr);
    EXPECT_NE(node("62% used"), nullptr);
    EXPECT_NE(node("Claude \u00b7 5 hours"), nullptr);
    EXPECT_NE(node(account::ai_pages::USAGE_FOOT), nullptr);
    EXPECT_NE(node("Your usage"), nullptr);
    // Refresh reads the ChatGPT limits again, or says there are none to read (and looks for a sign-in again); that
    // Claude reports its own is said only where the Claude login is set up.
    const std::string no_chatgpt(account::ai_pages::USAGE_NO_CHATGPT);
    struct Case {
        const char* name;
        chat::agent_chat::SetUp set_up;
        std::string said;
    };
    const Case cases[] = {
        {"both", {true, true}, "Reading your ChatGPT limits again \u2014 Claude reports its own with each reply."},
        {"ChatGPT only", {false, true}, "Reading your ChatGPT limits again."},
        {"Claude only", {true, false}, no_chatgpt + " Claude reports its own with each reply."},
        {"neither", {false, false}, no_chatgpt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chat->agent.set_up = c.set_up;
        chat->agent.set_up_started = true;
        chat->agent.limits_started = true;
        frame();
        click("Refresh");
        EXPECT_TRUE(toasted(c.said));
        EXPECT_FALSE(chat->agent.limits_started) << "the readers start again at the next step";
        EXPECT_EQ(chat->agent.set_up_started, c.set_up.codex) << "a ChatGPT sign-in made since is found";
    }

    // The home's sample figures are marked as samples here too, and Refresh reads nothing over them.
    chat->sample = true;
    chat->data = chat::demo::data();
    frame();
    frame();
    EXPECT_NE(node("ChatGPT \u00b7 5 hours \u00b7 sample"), nullptr);
    EXPECT_NE(node("Claude \u00b7 5 hours \u00b7 sample"), nullptr);
    EXPECT_NE(node(account::ai_pages::USAGE_SAMPLE), nullptr);
    EXPECT_NE(node("Sample usage"), nullptr);
    EXPECT_EQ(node("Your usage"), nullptr) << "sample figures are nobody's";
    EXPECT_EQ(node("ChatGPT \u00b7 this week is the tightest: 59% left (Resets mon)."), nullptr);
    chat->agent.limits_started = true;
    click("Refresh");
    EXPECT_TRUE(chat->agent.limits_started) << "nothing of the owner's to read again";
    EXPECT_TRUE(toasted(std::string(account::ai_pages::USAGE_SAMPLE)));
}

// The Remote page names the account server the phones go through: the maker's for its own, else the one set up.
TEST(RemotePage, NamesTheAccountServerSetUp) {
    namespace pages = account::ai_pages;
    const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
        {std::nullopt, "kavro.app"},
        {"https://api.kavro.app", "kavro.app"},
        {"https://kavro.app/", "kavro.app"},
        {"http://127.0.0.1:43117", "127.0.0.1"},
        {"https://accounts.example.org/kavro", "accounts.example.org"},
        {"https://notkavro.app", "notkavro.app"},
    };
    for (const auto& [base, name] : cases) {
        SCOPED_TRACE(base.value_or("(none)"));
        EXPECT_EQ(pages::server_name(base), name);
    }
    EXPECT_EQ(pages::remote_tip("127.0.0.1"),
              "While this is on and you are signed in, this computer stays connected to 127.0.0.1 for your phones.");
    EXPECT_TRUE(
        pages::remote_lead("127.0.0.1").ends_with("through the account server set up for this copy, 127.0.0.1."));
    EXPECT_EQ(pages::remote_lead("127.0.0.1").find("kavro.app"), std::string::npos);
    EXPECT_TRUE(pages::remote_lead("kavro.app").ends_with("through Kavro\u2019s own server at kavro.app."));
}

TEST_F(AiDefaultsPages, TheRemotePageShowsItsTwoRowsAndItsSwitchSaysOnOrOff) {
    open(account::AI_REMOTE_PAGE);
    EXPECT_NE(node(account::ai_pages::remote_lead("kavro.app")), nullptr) << "the local test account";
    EXPECT_NE(node("Install the app on your phone and sign in with the same Kavro account. No code to scan."), nullptr);
    EXPECT_NE(node("Kavro Remote for Android"), nullptr);
    EXPECT_EQ(node("This page is not part of this version yet."), nullptr);
    EXPECT_NE(node("Kavro Remote: On"), nullptr) << "the remote starts on";

    const auto flip = [&] {
        const auto* toggle = support::last_node(app->a11y(), "Kavro Remote", ui::a11y::Role::CheckBox);
        ASSERT_NE(toggle, nullptr);
        window.click(drive, toggle->bounds.center_x(), toggle->bounds.center_y());
        frame();
        frame();
    };
    flip();
    EXPECT_FALSE(app->settings_sheet().ai.remote_on);
    EXPECT_NE(node("Kavro Remote: Off"), nullptr);
    EXPECT_EQ(node("Kavro Remote: On"), nullptr);
    flip();
    EXPECT_TRUE(app->settings_sheet().ai.remote_on);

    // A run without an account server says so on the card, and its remote is off with no switch to turn on.
    EXPECT_EQ(node(kavro_net::account::NO_SERVER_WORDS), nullptr);
    EXPECT_NE(node(account::ai_pages::remote_tip("kavro.app")), nullptr);
    app->use_no_account_server();
    open(account::AI_REMOTE_PAGE);
    EXPECT_NE(node(kavro_net::account::NO_SERVER_WORDS), nullptr);
    EXPECT_NE(node(account::ai_pages::REMOTE_NO_SERVER), nullptr);
    // Nor does the paragraph above it name a server the phones would go through.
    EXPECT_NE(node(account::ai_pages::remote_lead(std::nullopt)), nullptr);
    EXPECT_EQ(node(account::ai_pages::remote_lead("kavro.app")), nullptr);
    EXPECT_EQ(account::ai_pages::remote_lead(std::nullopt).find("kavro.app"), std::string::npos);
    EXPECT_EQ(node(account::ai_pages::remote_tip("kavro.app")), nullptr) << "nothing says it stays connected";
    EXPECT_NE(node("Kavro Remote: Off"), nullptr);
    EXPECT_EQ(support::last_node(app->a11y(), "Kavro Remote", ui::a11y::Role::CheckBox), nullptr);
}
