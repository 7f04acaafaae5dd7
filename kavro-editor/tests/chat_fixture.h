// A chat agent over a real editing session and project store, with everything else of the application recorded
// instead of shown, for the chat tests.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/app_world.h"
#include "kavro_editor/editor/session.h"

namespace chat_fixture {

/// The transition type into a cut; none when it has none.
inline std::optional<std::string> transition_into(const kavro_core::model::Item& cut) {
    const auto t = kavro_core::edits::transitions::CutTransition::of(cut);
    return t ? std::optional<std::string>(t->type) : std::nullopt;
}

namespace fs = std::filesystem;
namespace ac = kavro_editor::chat::agent_chat;
namespace ar = kavro_editor::chat::agent_run;

inline std::string picture(std::string_view id, std::string_view by) {
    return fmt::format(R"({{"id":"{}","kind":"image","pexelsId":0,"sourceUrl":"","source":"pixabay",)"
                       R"("creatorName":"{}","vision":{{"score":8,"tier":"strong"}}}})",
                       id, by);
}

inline std::string cut(int k, int phrase, std::string_view visual) {
    return fmt::format(R"({{"index":{},"start":{},"end":{},"phraseIndex":{},"visual":{},"videoOffset":0,)"
                       R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"word{}"}})",
                       k, 2 * k, 2 * k + 2, phrase, visual, k);
}

/// A project made from a script: two lines, three cuts, two candidate pictures a line.
inline std::string script_project(std::string_view id) {
    return fmt::format(
        R"({{"schemaVersion":5,"id":"{}","name":"Spice market","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"Spices on a shelf. A busy market.",)"
        R"("options":{{"orientation":"portrait","quality":"1080p","mix":"images","voice":null,"cutLengthMode":"free"}},)"
        R"("phrases":[{{"index":0,"text":"Spices on a shelf.","wordStart":0,"wordEnd":4,"charStart":0,"charEnd":18}},)"
        R"({{"index":1,"text":"A busy market.","wordStart":4,"wordEnd":7,"charStart":19,"charEnd":33}}],"keywords":[],"words":[],)"
        R"("candidatesByPhrase":[[{},{}],[{},{}]],"seed":1,"items":[{},{},{}],"duration":6}})",
        id, picture("c1", "Ann"), picture("alt1", "Bo"), picture("c2", "Cy"), picture("alt2", "Di"),
        cut(0, 0, picture("c1", "Ann")), cut(1, 0, picture("c1b", "Ann")), cut(2, 1, picture("c2", "Cy")));
}

/// The application around the chat agent: a store with one project, its editor open or not, and what the agent
/// said and asked for.
class Host : public ac::ChatHost {
  public:
    static constexpr std::string_view PROJECT = "spice-1";

    Host() {
        kavro_test::put(dir / "projects" / std::string(PROJECT) / "project.json", script_project(PROJECT));
        store = kavro_editor::app::open_store(dir / "projects");
    }

    /// Opens the project (by default the one the host made) in an editing session (edits then become its undo
    /// steps).
    void open_editor(std::string_view id = PROJECT) {
        auto opened = store->open(id);
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        session = std::make_unique<kavro_editor::editor::Session>(
            std::string(id),
            kavro_core::editor_doc::EditorDoc::make(opened->take_project(), dir / "projects" / std::string(id)));
    }

    /// Holds a new chat of the project on screen, saved.
    void hold_project_chat() {
        auto file = ac::ChatFile::make(dir / "data" / "chats", "Spices", "2026-01-01T00:00:00.000Z");
        kavro_core::json::set(file.doc.as_object(), "projectId", boost::json::value(PROJECT));
        ASSERT_TRUE(file.save());
        open = file.id();
        held_ = std::move(file);
    }

    /// Ticks until the running turn ended (generously bounded).
    void pump() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (agent_.working && std::chrono::steady_clock::now() < until) {
            ac::tick(*this);
            std::this_thread::yield();
        }
        ac::tick(*this);
        ASSERT_FALSE(agent_.working) << "the turn never ended";
    }

    kavro_core::json::Object& reply(std::size_t index) { return held_->events_mut()[index].as_object(); }

    ac::AgentChat& agent() override { return agent_; }
    void toast(std::string_view text) override { toasts.emplace_back(text); }
    void log(std::string_view text) override { logs.emplace_back(text); }
    fs::path data_dir() override { return dir / "data"; }
    std::optional<ac::ChatFile>& held() override { return held_; }
    std::optional<std::string>& open_chat() override { return open; }
    std::pair<ar::Provider, std::string> choice() override { return {provider, model}; }
    std::optional<ar::Answerer> answering() override { return pill ? *pill : ar::Answerer{provider, model, false}; }
    std::vector<std::pair<ar::Provider, std::string>> ai_keys() override { return keys; }
    std::vector<std::string> service_secrets() override { return secrets; }
    ar::Providers providers(std::shared_ptr<kavro_editor::chat::tools_socket::ToolsServer> server) override {
        // The drivers as built, over the agent's socket; a test may put its own readiness or attempts in.
        auto p = ar::built_in(std::move(server));
        if (providers_.ready) p.ready = providers_.ready;
        if (providers_.attempt) p.attempt = providers_.attempt;
        return p;
    }
    std::unique_ptr<kavro_editor::chat::agent_tools::ChatWorld> world(kavro_core::chats::ChatRecord record,
                                                                      ac::Marks& marks) override {
        return std::make_unique<ac::AppWorld>(std::move(record), marks, session.get(), *store);
    }
    void clear_composer() override { ++cleared; }
    void invalidate_thread() override { ++invalidated; }
    void reread_chats() override { ++rereads; }
    void redraw_within(std::chrono::milliseconds) override { ++redraws; }
    bool send_script(std::string_view script, std::optional<std::size_t>) override {
        scripts.emplace_back(script);
        return accept_scripts;
    }
    void open_project(std::string_view id) override { opened.emplace_back(id); }
    bool editor_shows(std::string_view id) override { return session && session->id == id; }
    void open_export_window() override { ++exports; }

    kavro_test::TempDir dir;
    std::shared_ptr<kavro_editor::app::ProjectStore> store;
    std::unique_ptr<kavro_editor::editor::Session> session;
    ac::AgentChat agent_;
    std::optional<ac::ChatFile> held_;
    std::optional<std::string> open;
    ar::Provider provider = ar::Provider::ClaudeCli;
    std::string model = "sonnet";
    /// Who the pill names; unset: the pick (`provider`, `model`), as when it is set up.
    std::optional<std::optional<ar::Answerer>> pill;
    std::vector<std::pair<ar::Provider, std::string>> keys;
    std::vector<std::string> secrets;
    ar::Providers providers_;  ///< replacements of the built-in drivers' parts, when set
    std::vector<std::string> toasts, logs, scripts, opened;
    bool accept_scripts = false;
    int cleared = 0, invalidated = 0, redraws = 0, exports = 0, rereads = 0;
};

}  // namespace chat_fixture
