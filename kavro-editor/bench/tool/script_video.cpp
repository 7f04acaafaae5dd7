// Makes a script-to-video project as the assistant edition makes one from the chat, for the export benchmarks
// (bench/script-video-compare): the chat's own video run (the script sent, the question card answered with the
// choices it comes with, the voice card approved, the run on its own thread, the project saved and its stock files
// kept) over the application's own run dependencies, its web transport and stock client, with a Pexels, a Pixabay,
// an ElevenLabs and a Gemini key, and the Gemini API making the parts. Without the internet the services are the
// stock stand-in's (kavro_stock_stand_in, whose printed lines are in the environment): its clips at 1280 × 720 and
// its photos at 1920 × 1280, as the stock services give them, and a voice that sounds each letter.
//   usage: kavro_bench_script_video <projects root> <data folder> [script file]
// Prints the project's folder.
#include "kavro_core/chats.h"
#include "kavro_core/voices.h"
#include "kavro_editor/chat/agent_run.h"
#include "kavro_editor/chat/run_deps.h"
#include "kavro_editor/chat/run_setup.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_net/app_http.h"
#include "kavro_net/stock.h"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace bj = boost::json;
namespace fs = std::filesystem;
namespace vr = kavro_editor::chat::video_run;
using kavro_editor::chat::agent_chat::ChatFile;
using kavro_editor::chat::agent_run::Provider;
using kavro_net::keys::KeyField;

// 66 words in seven sentences: some 22 s of the stand-in's voice.
constexpr const char* SCRIPT =
    "The ocean covers most of our planet and holds most of its life. Whales sing across thousands of miles of "
    "water.\nCoral reefs are home to a quarter of all sea life. Storms begin as warm air rising over the waves.\n"
    "Fishermen have read the tides for centuries. Tonight the sea is calm again, and the boats come home.\n"
    "Deep below, strange fish carry their light.";

// The application's side of the chat video run, without a window: the chats and projects in the two folders, the
// keys in memory, the services over one transport as the application builds them.
struct Host final : vr::VideoHost {
    fs::path projects, data;
    vr::VideoRun run;
    std::optional<ChatFile> held_;
    std::optional<std::string> open_;
    std::shared_ptr<kavro_net::http::Http> http =
        std::make_shared<kavro_net::http::HttpClient>(kavro_net::http::app_options());
    std::shared_ptr<kavro_net::stock::StockClient> stock = std::make_shared<kavro_net::stock::StockClient>(http);
    kavro_net::keys::OwnKeys keys_ = kavro_net::keys::OwnKeys::of({{KeyField::PexelsApiKey, "stand-in-key"},
                                                                   {KeyField::PixabayApiKey, "stand-in-key"},
                                                                   {KeyField::ElevenLabsApiKey, "stand-in-key"},
                                                                   {KeyField::GeminiApiKey, "stand-in-key"}});
    kavro_editor::prefs::AiVoice voice_ = chosen_voice();

    // One of the stand-in's ElevenLabs voices, chosen in the settings, which keep it as the application reads it.
    static kavro_editor::prefs::AiVoice chosen_voice() {
        auto v = kavro_editor::prefs::AiVoice::defaults();
        v.service = "elevenlabs";
        const kavro_core::json::Value chosen = bj::object{{"voiceId", "el-1"}};
        v.eleven = kavro_core::voices::eleven_labs(&chosen);
        v.name = "Ada";
        return v;
    }

    Host(fs::path p, fs::path d) : projects(std::move(p)), data(std::move(d)) {}
    vr::VideoRun& video() override { return run; }
    void toast(std::string_view t) override { std::fprintf(stderr, "script-video: %.*s\n", int(t.size()), t.data()); }
    fs::path data_dir() override { return data; }
    fs::path projects_root() override { return projects; }
    std::optional<ChatFile>& held() override { return held_; }
    std::optional<std::string>& open_chat() override { return open_; }
    std::optional<ChatFile> own_file(std::string_view id) override {
        if (held_ && held_->doc.is_object()) {
            const auto* cid = held_->doc.get_object().if_contains("id");
            if (cid != nullptr && cid->is_string() && cid->get_string() == id) {
                auto chat = kavro_core::chats::read_chat_file(held_->path);
                if (chat) return ChatFile{held_->path, std::move(chat->tree), true};
            }
        }
        return std::nullopt;
    }
    kavro_net::keys::OwnKeys keys() override { return keys_; }
    std::optional<fs::path> pick_recording() override { return std::nullopt; }
    std::pair<Provider, std::string> choice() override { return {Provider::GeminiKey, ""}; }
    // No command-line AI is looked for: the Gemini key makes the parts.
    kavro_editor::chat::agent_chat::AgentChat agent_;
    kavro_editor::chat::agent_chat::AgentChat& agent() override { return agent_; }
    kavro_core::json::Object voice_prefs() override { return voice_.object(); }
    std::unique_ptr<kavro_run::run::RunDeps> deps(const vr::VoiceChoice& voice, Provider provider, std::string model,
                                                  std::optional<Provider>, kavro_net::keys::OwnKeys keys,
                                                  std::shared_ptr<std::atomic<bool>> cancel) override {
        return kavro_editor::chat::run_deps::app_run_deps(kavro_editor::chat::run_deps::AppDeps{
            voice, std::move(model), provider, std::move(keys), data, http, stock, std::move(cancel), voice_.eleven});
    }
    AfterSave after_save() override {
        return AfterSave{kavro_editor::chat::run_keep::KeepDeps{http, stock->endpoints().stand_in_hosts, nullptr},
                         stock};
    }
    bool editor_shows(std::string_view) override { return false; }
    std::optional<std::string> run_in_editor(std::string_view) override { return std::nullopt; }
    void invalidate_thread() override {}
    void reread_chats() override {}
    void redraw_within(std::chrono::milliseconds) override {}
    double clock() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void open_project(std::string_view) override {}

    [[nodiscard]] const bj::array& events() const { return held_->doc.get_object().at("events").get_array(); }
    [[nodiscard]] std::string last_type() const { return std::string(events().back().at("type").get_string()); }
    // One frame's work every 10 ms while `going` holds (at most ten minutes).
    template <class Going>
    void tick_while(Going going) {
        for (int i = 0; i < 60'000 && going(); ++i) {
            vr::tick(*this);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

std::string script_text(int argc, char** argv) {
    if (argc < 4) return SCRIPT;
    std::ifstream in(argv[3], std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int fail(const std::string& why) {
    std::fprintf(stderr, "script-video: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: kavro_bench_script_video <projects root> <data folder> [script file]\n", stderr);
        return 2;
    }
    Host host(fs::absolute(argv[1]), fs::absolute(argv[2]));
    fs::create_directories(host.projects);
    fs::create_directories(host.data);
    const std::string script = script_text(argc, argv);
    if (!vr::send_script(host, script) || !host.open_) return fail("the script was not taken");
    if (host.last_type() != "questions") return fail("the chat answered with \u201c" + host.last_type() + "\u201d");
    // The question card answered as it comes: the owner's video defaults.
    const std::string chat = *host.open_;
    host.run.answers.emplace_back(chat + "-q2", vr::preset_picks(kavro_editor::prefs::AiVideo{}));
    vr::tick(host);
    if (host.last_type() != "voice") return fail("no voice card but \u201c" + host.last_type() + "\u201d");
    host.run.presses.emplace_back(chat, vr::Press::Allow);
    vr::tick(host);
    if (!host.run.working) return fail("the run did not start");
    const auto started = std::chrono::steady_clock::now();
    host.tick_while([&] { return host.run.working.has_value() && !host.run.card.has_value(); });
    if (host.run.card) return fail("the run asks the owner to pick pictures");
    if (host.run.working) return fail("the run did not end in ten minutes");
    if (host.last_type() != "ai-text") {
        const auto& last = host.events().back();
        const auto* message = last.as_object().if_contains("message");
        return fail(fmt::format("the run ended with \u201c{}\u201d{}", host.last_type(),
                                message != nullptr ? ": " + kavro_core::json::to_text(*message) : std::string()));
    }
    const auto* id = host.held_->doc.get_object().if_contains("projectId");
    if (id == nullptr || !id->is_string()) return fail("the chat names no project");
    std::fprintf(stderr, "script-video: the run took %.1f s; %s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                 kavro_core::json::to_text(host.events().back().at("text")).c_str());
    std::printf("%s\n", (host.projects / std::string(id->get_string())).string().c_str());
    return 0;
}
