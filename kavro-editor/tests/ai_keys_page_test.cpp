// The assistant edition's "AI & keys" page and its dialogs: what each key step asks to keep, the dialogs driven
// through the sheet (typed keys emptied on every change of place, Escape closing the dialog only, blank keys doing
// nothing, keys shown masked and never whole), the logins checked, every key cleared; and a key added through the
// dialog landing in a real keyring and nowhere else (the suite AiKeysInKeyring run again inside a private D-Bus
// session with a gnome-keyring-daemon, as the Keys page's test does).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kavro_ai/claude.h"
#include "kavro_ai/codex.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/flavor.h"
#include "kavro_net/keys.h"
#include "kavro_net/store.h"
#include "kavro_os/system_words.h"
#include "kavro_test/processes.h"
#include "support/app_on_project.h"
#include "support/keyring_session.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using kavro_net::keys::KeyField;
namespace ai = kavro_editor::account::ai_pages;

TEST(AiKeysAsks, WhatEachKeyStepKeeps) {
    struct Case {
        std::string name;
        std::optional<ai::AiAct> got;
        std::vector<std::pair<KeyField, std::string>> keys;  // empty: nothing asked
        std::string notice;
    };
    const Case cases[] = {
        {"blank Gemini", ai::provider_key(0, " \t "), {}, ""},
        {"empty Anthropic", ai::provider_key(1, ""), {}, ""},
        {"Gemini as typed",
         ai::provider_key(0, "AIzaKEY "),
         {{KeyField::GeminiApiKey, "AIzaKEY "}},
         "Gemini API key added."},
        {"Anthropic",
         ai::provider_key(1, "sk-ant-1"),
         {{KeyField::AnthropicApiKey, "sk-ant-1"}},
         "Anthropic API key added."},
        {"a provider past the table is OpenAI",
         ai::provider_key(5, "sk-9"),
         {{KeyField::OpenaiApiKey, "sk-9"}},
         "OpenAI API key added."},
        {"Unsplash", ai::source_keys(0, "u-1", ""), {{KeyField::UnsplashAccessKey, "u-1"}}, "Unsplash key added."},
        {"DVIDS", ai::source_keys(1, "d-1", "ignored"), {{KeyField::DvidsApiKey, "d-1"}}, "DVIDS key added."},
        {"Openverse without its secret", ai::source_keys(2, "id", "  "), {}, ""},
        {"Openverse without its id", ai::source_keys(2, "", "secret"), {}, ""},
        {"Openverse",
         ai::source_keys(2, "id", "secret"),
         {{KeyField::OpenverseClientId, "id"}, {KeyField::OpenverseClientSecret, "secret"}},
         "Openverse keys added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keys.empty()) {
            EXPECT_FALSE(c.got);
            continue;
        }
        ASSERT_TRUE(c.got);
        EXPECT_EQ(c.got->kind, ai::AiAct::Kind::SaveKeys);
        EXPECT_EQ(c.got->keys, c.keys);
        EXPECT_EQ(c.got->text, c.notice);
        EXPECT_TRUE(c.got->closes_dialog);
    }
    EXPECT_EQ(ai::login_sentence(0, ai::Login::LoggedIn), "Claude is logged in.");
    EXPECT_EQ(ai::login_sentence(1, ai::Login::LoggedOut),
              "ChatGPT isn\u2019t logged in yet: run \u201ccodex login\u201d in a terminal and sign in.");
    EXPECT_EQ(ai::login_sentence(0, ai::Login::Missing), "Claude Code isn\u2019t installed on this computer.");
}

namespace {

// The application as the assistant edition, its settings sheet open on "AI & keys".
struct AiKeysPage : support::AppOnProject {
    std::uint8_t before = flavor::FLAVOR.load();
    void SetUp() override {
        flavor::FLAVOR.store(1);
        AppOnProject::SetUp();
    }
    void TearDown() override {
        AppOnProject::TearDown();
        flavor::FLAVOR.store(before);
    }
    account::SettingsSheet& sheet() { return app->settings_sheet(); }
    const ui::a11y::Node* node(std::string_view label) { return support::last_node(app->a11y(), label); }
    void click(std::string_view label, std::optional<ui::a11y::Role> role = std::nullopt) {
        const auto* n = support::last_node(app->a11y(), label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    bool toasted(std::string_view text) {
        for (const auto& t : app->toasts()) {
            if (t.text == text) return true;
        }
        return false;
    }
    bool any_label_holds(std::string_view text) {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.find(text) != std::string::npos) return true;
        }
        return false;
    }
    kavro_net::keys::OwnKeys stored() { return app->editor_services().net.keys->load(); }
    void open_page() {
        app->sheets().open_settings(account::AI_KEYS_PAGE);
        ASSERT_TRUE(frames_until([&] { return node("Add provider") != nullptr; })) << "the keys were read";
    }
    // Types `key` into the open dialog's field.
    void type(std::string_view key) {
        frame();
        window.type_text(drive, key);
        frame();
    }
};

ai::Login seen(bool found, bool in) {
    return !found ? ai::Login::Missing : in ? ai::Login::LoggedIn : ai::Login::LoggedOut;
}

}  // namespace

TEST_F(AiKeysPage, TheAssistantsSideListHasTheAiPagesAndTheEditorsHasNot) {
    std::vector<int> pages;
    for (const auto& g : account::nav_groups()) {
        for (const auto& r : g.rows) pages.push_back(r.page);
    }
    EXPECT_EQ(pages, (std::vector<int>{4, 11, 12, 13, 14, 15, 16, 17, 1, 2, 0, 3, 8, 10, 5, 6, 9}));
    flavor::FLAVOR.store(0);
    for (const auto& g : account::nav_groups()) {
        for (const auto& r : g.rows) EXPECT_TRUE(r.page < 11) << r.label;
    }
}

TEST_F(AiKeysPage, AGeminiKeyThroughTheDialogIsKeptAndShownMasked) {
    open_page();
    EXPECT_NE(node(kavro_os::words::KEYS_KEPT), nullptr);
    click("Add provider");
    ASSERT_NE(node("Add an AI provider"), nullptr);
    click("Gemini");
    ASSERT_NE(node("Add a Gemini API key"), nullptr);

    // Spaces alone keep nothing and leave the dialog open.
    type("   ");
    click("dialog: Add key");
    frame();
    EXPECT_NE(node("Add a Gemini API key"), nullptr);
    EXPECT_FALSE(stored().has(KeyField::GeminiApiKey));

    // Typing, Back and another card: the field starts empty.
    type("carried-over");
    click("Back");
    EXPECT_TRUE(sheet().ai.key_text.empty());
    click("OpenAI API key");
    EXPECT_TRUE(sheet().ai.key_text.empty());
    click("Back");
    click("Gemini");

    // Enter keeps the key; the dialog closes and the row shows it masked, never whole.
    const std::string key = "AIza-test-" + support::random_hex(20) + "wxyz";
    type(key);
    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    ASSERT_TRUE(frames_until([&] { return toasted("Gemini API key added."); }));
    frame();
    EXPECT_FALSE(sheet().ai.dialog);
    EXPECT_TRUE(sheet().ai.key_text.empty());
    EXPECT_EQ(stored().get(KeyField::GeminiApiKey), key);
    EXPECT_TRUE(any_label_holds("Your API key \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022wxyz"));
    EXPECT_FALSE(any_label_holds(key));

    // Its row removes it again.
    click("Gemini API key: Remove");
    ASSERT_TRUE(frames_until([&] { return toasted("Gemini API key removed."); }));
    EXPECT_FALSE(stored().has(KeyField::GeminiApiKey));
}

TEST_F(AiKeysPage, EscapeClosesTheDialogAndLeavesTheSheetOpen) {
    open_page();
    click("Add provider");
    click("Anthropic API key");
    type("sk-ant-half");
    // The field holds the keyboard: its Escape closes the dialog, not the sheet under it.
    window.press_key(drive, kavro_os::window::Headless::Key::Escape);
    ASSERT_TRUE(frames_until([&] { return !sheet().ai.dialog; }));
    EXPECT_TRUE(sheet().ai.key_text.empty());
    EXPECT_EQ(sheet().page(), account::AI_KEYS_PAGE);
    EXPECT_FALSE(stored().has(KeyField::AnthropicApiKey));
}

TEST_F(AiKeysPage, PictureSourcesAndTheTabsKeyRowsKeepTheirKeysAndClearKeysRemovesThemAll) {
    open_page();
    click("Stock pictures", ui::a11y::Role::RadioButton);
    click("Add source");
    ASSERT_NE(node("Add a picture source"), nullptr);
    click("Openverse");
    ASSERT_NE(node("Add your Openverse keys"), nullptr);
    click("Client ID");
    type("ov-id");
    click("dialog: Add keys");
    frame();
    EXPECT_FALSE(stored().has(KeyField::OpenverseClientId)) << "one half is no Openverse key";
    click("Client secret");
    type("ov-secret");
    click("dialog: Add keys");
    ASSERT_TRUE(frames_until([&] { return toasted("Openverse keys added."); }));
    EXPECT_EQ(stored().openverse(), (std::pair<std::string, std::string>{"ov-id", "ov-secret"}));

    // The NASA switch and the YouTube choice keep their values across tabs.
    click("NASA pictures", ui::a11y::Role::CheckBox);
    click("Any video");
    click("Voice", ui::a11y::Role::RadioButton);
    ASSERT_NE(node("ElevenLabs: Add key"), nullptr);
    click("ElevenLabs: Add key");
    type("el-key-12345");
    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    ASSERT_TRUE(frames_until([&] { return toasted("ElevenLabs key saved."); }));
    EXPECT_EQ(stored().get(KeyField::ElevenLabsApiKey), "el-key-12345");
    click("Stock pictures", ui::a11y::Role::RadioButton);
    EXPECT_FALSE(sheet().ai.nasa_on);
    EXPECT_FALSE(sheet().ai.youtube_cc_only);

    // Clearing every key is asked first: Cancel keeps them, the question's "Clear keys" removes them.
    click("AI", ui::a11y::Role::RadioButton);
    const auto kept = stored().entries();
    ASSERT_FALSE(kept.empty());
    click("Clear all API keys: Clear keys");
    frame();
    ASSERT_NE(node("Clear all API keys?"), nullptr);
    click("Cancel", ui::a11y::Role::Button);
    frame();
    EXPECT_EQ(node("Clear all API keys?"), nullptr);
    EXPECT_EQ(stored().entries(), kept) << "nothing goes without a yes";
    EXPECT_FALSE(toasted("Every saved key is removed."));
    click("Clear all API keys: Clear keys");
    frame();
    click("Clear keys", ui::a11y::Role::Button);
    ASSERT_TRUE(frames_until([&] { return toasted("Every saved key is removed."); }));
    EXPECT_TRUE(stored().entries().empty());
}

TEST_F(AiKeysPage, LoginsAreCheckedOffTheFrameAndSaidAsFound) {
    open_page();
    const auto claude = kavro_ai::claude::status();
    const auto codex = kavro_ai::codex::status();
    const ai::Login c = seen(claude.path.has_value(), claude.logged_in);
    EXPECT_TRUE(frames_until([&] {
        const std::lock_guard lock(sheet().keys_slot()->mutex);
        return sheet().keys_slot()->claude == c &&
               sheet().keys_slot()->chatgpt == seen(codex.path.has_value(), codex.signed_in);
    }));
    click("Add provider");
    click("Claude");
    ASSERT_NE(node("Log in to Claude"), nullptr);
    click("dialog: Check login");
    EXPECT_TRUE(frames_until([&] { return toasted(ai::login_sentence(0, c)); }));
    click("Close");
    // It says what it checked: the logins, not the keys saved beside them.
    click("Check all");
    EXPECT_TRUE(frames_until([&] {
        return toasted(
            "Claude and ChatGPT logins checked. Saved API keys aren\u2019t checked here: each is tried "
            "when the chat uses it.");
    }));
}

// --- in a real keyring ---

TEST(AiKeysInTheKeyring, AKeyAddedThroughTheDialogLandsInTheKeyringAndNowhereElse) {
    const kavro_os::folders::TempFolder root("kavro-ai-keys");
    const std::string secret = "AIza-" + support::random_hex(30) + "mnop";
    const auto run = support::run_in_keyring_session(root, "AiKeysInKeyring.*",
                                                     {{"KAVRO_TEST_AI_KEYRING", "1"}, {"KAVRO_TEST_SECRET", secret}});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("[  PASSED  ] 1 test."), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("SKIPPED"), std::string::npos) << run.log;
    ASSERT_TRUE(run.group);
    EXPECT_TRUE(kavro_test::group_gone(*run.group)) << "the keyring session left processes behind";
    EXPECT_EQ(run.log.find(secret), std::string::npos);
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
    }
}

using AiKeysInKeyring = AiKeysPage;

// Only inside the session that the test above starts.
TEST_F(AiKeysInKeyring, GeminiKeyThroughTheDialog) {
    const char* secret = std::getenv("KAVRO_TEST_SECRET");
    if (std::getenv("KAVRO_TEST_AI_KEYRING") == nullptr || secret == nullptr) {
        GTEST_SKIP() << "runs inside the keyring session of AiKeysInTheKeyring";
    }
    ASSERT_TRUE(support::wait_for_keyring()) << "no Secret Service answered";
    open_page();
    EXPECT_EQ(node("No system keyring answers on this computer, so keys are kept only until Kavro quits."), nullptr);
    click("Add provider");
    click("Gemini");
    type(secret);
    click("dialog: Add key");
    ASSERT_TRUE(frames_until([&] { return toasted("Gemini API key added."); }));
    const auto item = kavro_net::store::open_secret_item(
        std::string(flavor::edition(flavor::FLAVOR.load()).keychain_service), "keys");
    ASSERT_EQ(item.keeping, kavro_net::store::Keeping::Keyring);
    EXPECT_EQ(kavro_net::keys::KeyStore(item.store).read().get(KeyField::GeminiApiKey), secret);
}

// With no account server to sign in to, the sounds row says what the Audio tab's search does there, not that music
// and sounds come without a key.
TEST_F(AiKeysPage, TheSoundsRowSaysWhatTheAudioSearchDoesWithNoServer) {
    ASSERT_FALSE(app->editor_services().net.server_set) << "the test application has no account server";
    open_page();
    click("Music & sounds", ui::a11y::Role::RadioButton);
    ASSERT_NE(node("Freesound: Add key"), nullptr);
    EXPECT_TRUE(any_label_holds(account::settings::NO_SERVER_SOUNDS));
    EXPECT_FALSE(any_label_holds("come without a key"));
}
