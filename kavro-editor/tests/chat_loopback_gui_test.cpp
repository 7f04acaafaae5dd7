// The assistant edition's chat against a loopback Gemini API, headless: a request typed in a project's chat runs a
// real turn over HTTPS, its tool call edits the project, and the reply's "Undo" puts the project back; a new chat
// begun from the project's menu is filed in the project and edits it, and that menu opens the project in the editor.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "chat_fixture.h"
#include "harness.h"
#include "kavro_core/chats.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/chat/faces.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/voice_picker.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/library/hub.h"
#include "kavro_editor/prefs.h"
#include "kavro_net/keys.h"
#include "kavro_net/library.h"
#include "kavro_net_testing/ai_sites.h"
#include "kavro_os/folders.h"
#include "kavro_test/env.h"
#include "support/drive.h"

namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
using kavro_net::testing::Asked;
using kavro_net::testing::TestServer;

constexpr std::string_view PROJECT = "spice-1";

// The transitions into each cut of the stored project.
std::vector<std::optional<std::string>> stored_transitions(const fs::path& projects) {
    auto store = app::open_store(projects);
    auto opened = store->open(PROJECT);
    EXPECT_TRUE(opened.has_value());
    std::vector<std::optional<std::string>> out;
    if (!opened) return out;
    for (const auto& cut : opened->take_project().items) out.push_back(chat_fixture::transition_into(cut));
    return out;
}

struct LoopbackChat : ::testing::Test {
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-chat-loopback");
    kavro_os::window::Headless window{1400, 900};
    std::uint8_t before = flavor::FLAVOR.load();
    TestServer server{kavro_net::testing::Scheme::Https};

    void SetUp() override {
        flavor::FLAVOR.store(1);
        // Each turn asks twice (the call, then its answer); turns take turns between dissolves on every cut and
        // none, so each reply edits the project.
        server.route_under(
            "POST", "/v1beta/models/", [asked_so_far = std::make_shared<std::atomic<int>>(0)](const Asked& asked) {
                const bool dissolve = asked_so_far->fetch_add(1) / 2 % 2 == 0;
                return kavro_net::testing::gemini_turn_answer(
                    asked, dissolve ? kavro_net::testing::GeminiTurn{"Smoother now. ", "set_transitions",
                                                                     R"({"scope":"all","type":"dissolve"})",
                                                                     "Dissolves on every cut."}
                                    : kavro_net::testing::GeminiTurn{"Plain cuts again. ", "set_transitions",
                                                                     R"({"scope":"all","type":"none"})",
                                                                     "No transitions left."});
            });
        ::setenv("KAVRO_GEMINI_API", server.url("/v1beta/models").c_str(), 1);
        ::setenv("KAVRO_CA_FILE", server.ca_file().c_str(), 1);
        kavro_test::put(data / "p" / std::string(PROJECT) / "project.json", chat_fixture::script_project(PROJECT));
        auto file = chat::agent_chat::ChatFile::make(data / "d" / "chats", "Spices", "2026-01-01T00:00:00.000Z");
        kavro_core::json::set(file.doc.as_object(), "projectId", boost::json::value(PROJECT));
        ASSERT_TRUE(file.save());
    }
    // The pointer over the project's row in the sidebar (its recent card on the welcome page carries the name too,
    // further right), so that its menu button shows.
    void hover_project_row(app::KavroApp& app, support::Drive& drive) {
        const ui::a11y::Node* row = nullptr;
        for (const auto& n : app.a11y().nodes()) {
            if (n.label == "Spice market" && n.role == ui::a11y::Role::Button &&
                (row == nullptr || n.bounds.min_x < row->bounds.min_x))
                row = &n;
        }
        ASSERT_NE(row, nullptr);
        window.move_pointer(row->bounds.center_x(), row->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
    }
    // Types `text` into the composer, sends it and draws frames until the turn has ended.
    void send(app::KavroApp& app, support::Drive& drive, std::string_view text) {
        const auto press = [&](std::string_view label, ui::a11y::Role role) {
            const auto* node = app.a11y().find_label(label, role);
            ASSERT_NE(node, nullptr) << label;
            window.click(drive, node->bounds.center_x(), node->bounds.center_y());
            window.frame(drive);
            window.frame(drive);
        };
        press("Message Kavro AI", ui::a11y::Role::TextField);
        window.type_text(drive, text);
        window.frame(drive);
        press("Send prompt", ui::a11y::Role::Button);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (app.chat->agent.working && std::chrono::steady_clock::now() < until) {
            window.frame(drive);
            std::this_thread::yield();
        }
        ASSERT_FALSE(app.chat->agent.working);
    }
    void TearDown() override {
        ::unsetenv("KAVRO_GEMINI_API");
        ::unsetenv("KAVRO_CA_FILE");
        flavor::FLAVOR.store(before);
        fs::remove_all(data);
    }
};

TEST_F(LoopbackChat, ARequestEditsTheProjectThroughTheProviderAndTheRepliesUndoPutsItBack) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    ASSERT_TRUE(app.editor_services().net.keys->save(kavro_net::keys::KeyField::GeminiApiKey, "loopback-key"));
    const auto click = [&](std::string_view label, std::optional<ui::a11y::Role> role = std::nullopt) {
        const auto* node = role ? app.a11y().find_label(label, *role) : app.a11y().find_label(label);
        ASSERT_NE(node, nullptr) << label;
        window.click(drive, node->bounds.center_x(), node->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
    };
    window.frame(drive);
    click("Spices", ui::a11y::Role::Button);
    click("Choose the AI");
    click("Gemini");
    click("Flash");
    const auto cuts_before = stored_transitions(data / "p");
    ASSERT_EQ(cuts_before, (std::vector<std::optional<std::string>>(3, std::nullopt)));

    send(app, drive, "make the cuts smoother");
    ASSERT_FALSE(HasFatalFailure());
    window.frame(drive);

    // Two requests: the first answered with the tool call, the second carried the tool's answer back.
    EXPECT_EQ(server.total_hits(), 2u);
    const auto last = server.last("/v1beta/models/gemini-flash-latest:streamGenerateContent");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->header("x-goog-api-key"), "loopback-key");
    EXPECT_NE(last->body.find("functionResponse"), std::string::npos);
    EXPECT_NE(app.a11y().find_label("Smoother now. Dissolves on every cut."), nullptr);
    EXPECT_NE(app.a11y().find_label("1 action \u00b7 2 edits"), nullptr);
    EXPECT_EQ(stored_transitions(data / "p"),
              (std::vector<std::optional<std::string>>{std::nullopt, "dissolve", "dissolve"}))
        << "the project holds a dissolve on each of its two cut points";

    click("Undo", ui::a11y::Role::Button);
    EXPECT_NE(app.a11y().find_label("Undone"), nullptr);
    EXPECT_EQ(stored_transitions(data / "p"), cuts_before) << "the reply undone in one step";
    ASSERT_TRUE(app.chat->held);
    const auto back = kavro_core::chats::read_chat_file(app.chat->held->path);
    ASSERT_TRUE(back) << back.error();
    const auto& events = back->tree.at("events").as_array();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].at("provider"), "gemini-api");
    EXPECT_EQ(events[1].at("undone"), true);
}

// With only a Gemini key and Claude left picked, the pill names Gemini and the message goes to Gemini as the pill
// says: no note that Claude isn't set up, the reply signed by Gemini in the window and in the file. With no key at
// all, the reply is signed by none.
TEST_F(LoopbackChat, AMessageGoesToTheAiThePillNames) {
    // No command-line AI to be found, whatever this computer has.
    const fs::path bin = data / "bin";
    fs::create_directories(bin);
    fs::create_directories(data / "home");
    kavro_test::EnvGuard env;
    env.set("PATH", bin.string());
    env.set("HOME", (data / "home").string());
    const struct {
        std::string name;
        std::string key, pill, provider, model, head;
    } cases[] = {
        {"a Gemini key", "loopback-key", "Gemini \u00b7 Flash-Lite", "gemini-api", "gemini-flash-lite-latest",
         "Gemini \u00b7 gemini-flash-lite-latest"},
        {"nothing set up", "", "No AI set up", "none", "", "No AI answered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
        support::Drive drive(app);
        window.frame(drive);
        ASSERT_TRUE(app.editor_services().net.keys->save(kavro_net::keys::KeyField::GeminiApiKey, c.key));
        (void)app.editor_services().net.keys->load();
        window.frame(drive);
        chat::screens::new_chat(*app.chat);
        ASSERT_EQ(app.chat->provider, chat::agent_run::Provider::ClaudeCli) << "Claude is the pick";
        window.frame(drive);
        EXPECT_NE(app.a11y().find_label(c.pill), nullptr) << "the pill";
        const std::size_t hits = server.total_hits();
        send(app, drive, "Hello");
        ASSERT_FALSE(HasFatalFailure());
        window.frame(drive);
        EXPECT_EQ(server.total_hits() > hits, !c.key.empty());

        ASSERT_TRUE(app.chat->held);
        const auto back = kavro_core::chats::read_chat_file(app.chat->held->path);
        ASSERT_TRUE(back) << back.error();
        const auto& reply = back->tree.at("events").as_array().back().as_object();
        EXPECT_EQ(reply.at("provider"), boost::json::value(c.provider));
        EXPECT_EQ(reply.at("model"), boost::json::value(c.model));
        EXPECT_EQ(std::string(reply.at("text").as_string()).find("isn't set up"), std::string::npos)
            << reply.at("text");
        bool signed_so = false;
        for (const auto& n : app.a11y().nodes()) signed_so = signed_so || n.label.starts_with(c.head + " \u00b7 ");
        EXPECT_TRUE(signed_so) << "the reply is headed " << c.head;
    }
}

// "New chat in project" begins a chat that belongs to the project: its first message is filed in the project's
// chats, and the turn's tool call edits that project.
TEST_F(LoopbackChat, ANewChatInAProjectIsFiledInItAndEditsIt) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    ASSERT_TRUE(app.editor_services().net.keys->save(kavro_net::keys::KeyField::GeminiApiKey, "loopback-key"));
    const auto click = [&](std::string_view label, std::optional<ui::a11y::Role> role = std::nullopt) {
        const auto* node = role ? app.a11y().find_label(label, *role) : app.a11y().find_label(label);
        ASSERT_NE(node, nullptr) << label;
        window.click(drive, node->bounds.center_x(), node->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
    };
    window.frame(drive);
    hover_project_row(app, drive);
    click("More", ui::a11y::Role::Button);
    ASSERT_TRUE(app.chat->menu_project);
    click("New chat in project", ui::a11y::Role::Button);
    EXPECT_FALSE(app.chat->open) << "the welcome page, to begin the chat";
    EXPECT_NE(
        app.a11y().find_label("A new chat in \u201cSpice market\u201d \u2014 what you ask here changes that project."),
        nullptr)
        << "it says where the chat goes";
    click("Choose the AI");
    click("Gemini");
    click("Flash");
    send(app, drive, "make the cuts smoother");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app.chat->open);
    const auto file = data / "p" / std::string(PROJECT) / "chats" / (*app.chat->open + ".json");
    ASSERT_TRUE(fs::is_regular_file(file)) << "the chat is filed in the project";
    const auto back = kavro_core::chats::read_chat_file(file);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->tree.at("projectId"), boost::json::value(std::string(PROJECT)));
    EXPECT_EQ(stored_transitions(data / "p"),
              (std::vector<std::optional<std::string>>{std::nullopt, "dissolve", "dissolve"}))
        << "the reply's tool call edited the project";
    // "New chat" begins a chat of its own again.
    chat::screens::new_chat(*app.chat);
    EXPECT_FALSE(app.chat->new_in_project);
}

// A project's menu in the sidebar opens the project in the editor.
TEST_F(LoopbackChat, TheProjectMenusOpenInEditorOpensIt) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    window.frame(drive);
    hover_project_row(app, drive);
    for (const char* label : {"More", "Open in editor"}) {
        const auto* node = app.a11y().find_label(label, ui::a11y::Role::Button);
        ASSERT_NE(node, nullptr) << label;
        window.click(drive, node->bounds.center_x(), node->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
    }
    for (int i = 0; i < 60 && app.editor() == nullptr; ++i) window.frame(drive);
    ASSERT_NE(app.editor(), nullptr) << "the editor opened";
    EXPECT_EQ(app.editor()->id, PROJECT);
    for (const auto& t : app.toasts()) EXPECT_EQ(t.text.find("comes with the next step"), std::string::npos) << t.text;
}

// The thread sits at its end while it grows: the reply that ends a turn, with its "Undo" row, shows whole above the
// composer without a scroll, and the window's own size change keeps it there.
TEST_F(LoopbackChat, TheLastItemStaysWhollyInSightAboveTheComposer) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    ASSERT_TRUE(app.editor_services().net.keys->save(kavro_net::keys::KeyField::GeminiApiKey, "loopback-key"));
    const auto click = [&](std::string_view label, std::optional<ui::a11y::Role> role = std::nullopt) {
        const auto* node = role ? app.a11y().find_label(label, *role) : app.a11y().find_label(label);
        ASSERT_NE(node, nullptr) << label;
        window.click(drive, node->bounds.center_x(), node->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
    };
    window.frame(drive);
    click("Spices", ui::a11y::Role::Button);
    click("Choose the AI");
    click("Gemini");
    click("Flash");
    // Enough messages before the request that the thread scrolls.
    const auto say = [&](std::string_view text) {
        send(app, drive, text);
        ASSERT_FALSE(HasFatalFailure());
        // Then as the window's loop does: a frame only when one is due (asked for or woken), none for nothing.
        for (int i = 0; i < 50 && window.wait_for_frame(std::chrono::milliseconds(50)); ++i) window.frame(drive);
    };
    // Where the thread ends: the composer's box lies 16 above its text field, the thread 8 above the box.
    const auto thread_bottom = [&] {
        const auto* field = app.a11y().find_label("Message Kavro AI", ui::a11y::Role::TextField);
        return field != nullptr ? field->bounds.min_y - 16 - 8 : 0.0f;
    };
    const auto last_undo_bottom = [&] {
        float bottom = 0;
        for (const auto& n : app.a11y().nodes()) {
            if (n.label == "Undo" && n.role == ui::a11y::Role::Button) bottom = std::max(bottom, n.bounds.max_y);
        }
        return bottom;
    };
    for (int turn = 0; turn < 4; ++turn) {
        SCOPED_TRACE(turn);
        say(fmt::format("make the cuts smoother, round {}", turn + 1));
        const float bottom = last_undo_bottom();
        ASSERT_GT(bottom, 0.0f) << "the last reply's Undo is drawn";
        EXPECT_LE(bottom, thread_bottom()) << "the last reply's Undo shows whole above the composer";
    }
    // A shorter window (the composer rises with the page's bottom) keeps the end in sight.
    window.resize(1400, 760);
    window.frame(drive);
    for (int i = 0; i < 50 && window.wait_for_frame(std::chrono::milliseconds(50)); ++i) window.frame(drive);
    EXPECT_LE(last_undo_bottom(), thread_bottom()) << "the end stays above the composer in a shorter window";
    EXPECT_GT(last_undo_bottom(), 0.0f);

    // Scrolled up by the owner, the thread stays where they put it.
    const auto* field = app.a11y().find_label("Message Kavro AI", ui::a11y::Role::TextField);
    ASSERT_NE(field, nullptr);
    window.move_pointer(field->bounds.center_x(), field->bounds.min_y - 200);
    window.scroll_wheel(0, 2);
    for (int i = 0; i < 4; ++i) window.frame(drive);
    const float away = last_undo_bottom();
    EXPECT_GT(away, thread_bottom()) << "scrolled up, the last reply's Undo is below the thread's end";
    for (int i = 0; i < 4; ++i) window.frame(drive);
    EXPECT_EQ(last_undo_bottom(), away) << "not pulled back to the end";
}

// The maker's server as a computer without a connection meets it: every call fails "offline".
struct Unreachable final : kavro_net::library::LibraryApi {
    kavro_net::account::AccountResult<kavro_net::account::Reply> call(std::string_view, std::string_view,
                                                                      kavro_net::account::Body,
                                                                      kavro_net::account::ReplyAs) override {
        return tl::make_unexpected(kavro_net::account::err("offline", kavro_net::account::OFFLINE_TEXT));
    }
};

TEST_F(LoopbackChat, TheNoInternetPillAndTheDizzyFaceFollowTheLibrarysConnection) {
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    window.frame(drive);
    const auto pill = [&] { return app.a11y().find_label(chat::screens::NO_INTERNET); };
    const auto feel = [&] {
        const auto* spot = app.chat->faces.find("welcome");
        return spot != nullptr ? spot->feel : chat::faces::Feel::Calm;
    };
    const auto frames_until = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            window.frame(drive);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    EXPECT_EQ(pill(), nullptr) << "no service, nothing said to be offline";
    EXPECT_EQ(feel(), chat::faces::Feel::Calm);

    // The library's service (a signed-in account's) finds no connection: the pill shows and the face is dizzy.
    auto hub = app.editor_services().net.library;
    hub.start(std::make_shared<Unreachable>());
    ASSERT_TRUE(frames_until([&] { return pill() != nullptr; }));
    EXPECT_EQ(feel(), chat::faces::Feel::Dizzy);
    const auto& nodes = app.a11y().nodes();
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const ui::a11y::Node& n) {
        return n.label == chat::screens::NO_INTERNET && n.bounds.height() == 30.0f;
    })) << "the pill itself is labelled";

    // Stopped (signed out), nothing is said to be offline any more.
    hub.stop();
    ASSERT_TRUE(frames_until([&] { return pill() == nullptr; }));
    EXPECT_EQ(feel(), chat::faces::Feel::Calm);
}

// A fresh install prefers AI33 Pro and has no voice chosen; the chat's project speaks with ElevenLabs, whose list
// is read from the owner's account: the card offers that service's first voice, and "Allow once" runs with it.
TEST_F(LoopbackChat, AVoiceQuestionOffersTheProjectsServiceAndItsFirstVoice) {
    server.route("GET", "/v2/voices", [](const Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "application/json";
        a.body = R"({"voices":[{"voice_id":"v-ada","name":"Ada"},{"voice_id":"v-bram","name":"Bram"}]})";
        return a;
    });
    ::setenv("KAVRO_ELEVENLABS_API", server.url("").c_str(), 1);
    auto file = chat::agent_chat::ChatFile::make(data / "d" / "chats", "Voice card", "2026-01-02T00:00:00.000Z");
    kavro_core::json::set(file.doc.as_object(), "projectId", boost::json::value(PROJECT));
    file.events_mut() = boost::json::array{
        boost::json::object{{"type", "user"}, {"text", ""}, {"script", "one two"}},
        boost::json::object{{"type", "voice"}, {"characters", 7}},
    };
    ASSERT_TRUE(file.save());
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    ASSERT_EQ(prefs::ai_voice(app.prefs()), prefs::AiVoice::defaults());
    for (auto field : {kavro_net::keys::KeyField::ElevenLabsApiKey, kavro_net::keys::KeyField::Ai33ProApiKey})
        ASSERT_TRUE(app.editor_services().net.keys->save(field, "loopback-key"));
    const auto* row = app.a11y().find_label("Voice card", ui::a11y::Role::Button);
    ASSERT_NE(row, nullptr);
    window.click(drive, row->bounds.center_x(), row->bounds.center_y());
    const ui::a11y::Node* offered = nullptr;
    for (int i = 0; i < 400 && offered == nullptr; ++i) {
        window.frame(drive);
        offered = app.a11y().find_label("Ada \u00b7 About 7 characters");
    }
    ASSERT_NE(offered, nullptr);
    EXPECT_NE(app.a11y().find_label("Voice \u00b7 ElevenLabs"), nullptr);
    EXPECT_EQ(server.hits("/v2/voices"), 1u);
    EXPECT_EQ(prefs::ai_voice(app.prefs()), prefs::AiVoice::defaults()) << "nothing is kept before it is allowed";

    const auto* allow = app.a11y().find_label("Allow once", ui::a11y::Role::Button);
    ASSERT_NE(allow, nullptr);
    window.click(drive, allow->bounds.center_x(), allow->bounds.center_y());
    window.frame(drive);
    window.frame(drive);
    EXPECT_EQ(app.a11y().find_label("Choose a voice first \u2014 Change voice."), nullptr);
    const auto kept = prefs::ai_voice(app.prefs());
    EXPECT_EQ(kept.service, "elevenlabs");
    EXPECT_EQ(kept.name, "Ada");
    EXPECT_EQ(chat::voice_picker::current_voice(kept), "v-ada");
    EXPECT_TRUE(app.chat->video.working) << "the run started with the offered voice";
    if (app.chat->video.working) app.chat->video.working->cancel->store(true);
    ::unsetenv("KAVRO_ELEVENLABS_API");
}

// The chat's project spoke with AI33 Pro (the fresh install's preference); the owner changes the voice to an
// ElevenLabs one: the card, the step and the service the run speaks with are the ones picked.
TEST_F(LoopbackChat, AVoicePickedOnAnotherServicesCardIsTheOneTheRunSpeaksWith) {
    server.route("GET", "/v2/voices", [](const Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "application/json";
        a.body = R"({"voices":[{"voice_id":"v-ada","name":"Ada"},{"voice_id":"v-bram","name":"Bram"}]})";
        return a;
    });
    ::setenv("KAVRO_ELEVENLABS_API", server.url("").c_str(), 1);
    ::setenv("KAVRO_AI33_API", server.url("").c_str(), 1);
    auto project = boost::json::parse(chat_fixture::script_project(PROJECT)).as_object();
    project["options"].as_object()["voiceService"] = "ai33pro";
    kavro_test::put(data / "p" / std::string(PROJECT) / "project.json", boost::json::serialize(project));
    auto file = chat::agent_chat::ChatFile::make(data / "d" / "chats", "Voice card", "2026-01-02T00:00:00.000Z");
    kavro_core::json::set(file.doc.as_object(), "projectId", boost::json::value(PROJECT));
    file.events_mut() = boost::json::array{
        boost::json::object{{"type", "user"}, {"text", ""}, {"script", "one two"}},
        boost::json::object{{"type", "voice"}, {"characters", 7}},
    };
    ASSERT_TRUE(file.save());
    app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    for (auto field : {kavro_net::keys::KeyField::ElevenLabsApiKey, kavro_net::keys::KeyField::Ai33ProApiKey})
        ASSERT_TRUE(app.editor_services().net.keys->save(field, "loopback-key"));
    const auto press = [&](std::string_view label) {
        const ui::a11y::Node* node = nullptr;
        for (int i = 0; i < 400 && node == nullptr; ++i) {
            window.frame(drive);
            node = app.a11y().find_label(label, ui::a11y::Role::Button);
        }
        ASSERT_NE(node, nullptr) << label;
        window.click(drive, node->bounds.center_x(), node->bounds.center_y());
        window.frame(drive);
        window.frame(drive);
    };
    press("Voice card");
    press("Change voice");
    press("ElevenLabs");
    press("Ada");
    const auto shows = [&](std::string_view label) {
        for (int i = 0; i < 100; ++i) {
            if (app.a11y().find_label(label) != nullptr) return true;
            window.frame(drive);
        }
        return false;
    };
    EXPECT_TRUE(shows("Voice \u00b7 ElevenLabs")) << "the card names the service picked";
    EXPECT_TRUE(shows("Ada \u00b7 About 7 characters")) << "and the voice picked";
    EXPECT_EQ(app.a11y().find_label("Voice \u00b7 AI33 Pro"), nullptr);

    press("Allow once");
    const auto kept = prefs::ai_voice(app.prefs());
    EXPECT_EQ(kept.service, "elevenlabs");
    EXPECT_EQ(kept.name, "Ada");
    EXPECT_EQ(chat::voice_picker::current_voice(kept), "v-ada");
    ASSERT_TRUE(app.chat->video.working) << "the run started";
    app.chat->video.working->cancel->store(true);
    auto after = chat::agent_chat::newest_copy(app.chat->held->path);
    ASSERT_TRUE(after.has_value());
    std::string step;
    for (const auto& e : after->events_mut()) {
        const auto& o = e.as_object();
        if (o.at("type") == "voice" && o.contains("voice")) step = o.at("voice").as_string().c_str();
    }
    EXPECT_EQ(step, "ElevenLabs \u00b7 Ada") << "the step names the service and voice the run speaks with";
    ::unsetenv("KAVRO_ELEVENLABS_API");
    ::unsetenv("KAVRO_AI33_API");
}

}  // namespace
