#include "kavro_editor/chat/screens.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include "kavro_core/fsx.h"
#include "kavro_core/text.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_editor/chat/run_deps.h"
#include "kavro_editor/chat/sidebar.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::chat::screens {

namespace bj = boost::json;
using ui::Rect;
using widgets::LEFT_CENTER;
using widgets::LEFT_TOP;

namespace {

class AppHost final : public agent_chat::ChatHost, public video_run::VideoHost {
  public:
    AppHost(app::KavroApp& app, ChatUi& state, kavro_os::window::Context* ctx) : app_(app), s_(state), ctx_(ctx) {}

    agent_chat::AgentChat& agent() override { return s_.agent; }
    void toast(std::string_view text) override { app_.toast(text, false); }
    void log(std::string_view text) override { applog::line(text); }
    std::filesystem::path data_dir() override { return app_.folders().data; }
    std::optional<agent_chat::ChatFile>& held() override { return s_.held; }
    std::optional<std::string>& open_chat() override { return s_.open; }
    std::pair<agent_run::Provider, std::string> choice() override {
        return composer::choice(s_.agent, s_.provider, s_.model);
    }
    std::vector<std::pair<agent_run::Provider, std::string>> ai_keys() override {
        std::vector<std::pair<agent_run::Provider, std::string>> out;
        const auto& keys = app_.network().keys;
        if (!keys) return out;
        const auto own = keys->load();
        using kavro_net::keys::KeyField;
        const std::pair<agent_run::Provider, KeyField> table[] = {
            {agent_run::Provider::GeminiKey, KeyField::GeminiApiKey},
            {agent_run::Provider::AnthropicKey, KeyField::AnthropicApiKey},
            {agent_run::Provider::OpenaiKey, KeyField::OpenaiApiKey}};
        for (const auto& [p, f] : table) {
            const std::string key(own.get(f));
            if (!kavro_core::text::trim(key).empty()) out.emplace_back(p, key);
        }
        return out;
    }
    std::vector<std::string> service_secrets() override {
        const auto& keys = app_.network().keys;
        return keys ? keys->load().values() : std::vector<std::string>{};
    }
    agent_run::Providers providers(std::shared_ptr<tools_socket::ToolsServer> server) override {
        return agent_run::built_in(std::move(server));
    }
    std::unique_ptr<agent_tools::ChatWorld> world(kavro_core::chats::ChatRecord record,
                                                  agent_chat::Marks& marks) override {
        return std::make_unique<agent_chat::AppWorld>(std::move(record), marks, app_.editor(), app_.store());
    }
    void clear_composer() override { s_.composer.clear(); }
    void invalidate_thread() override {}
    void reread_chats() override { s_.refresh = true; }
    void redraw_within(std::chrono::milliseconds ms) override {
        if (ctx_ != nullptr) ctx_->repaint_after(ms);
    }
    bool send_script(std::string_view script, std::optional<std::size_t> message) override {
        if (message) {
            video_run::start_script(*this, *message, script);
            return true;
        }
        return video_run::send_script(*this, script);
    }
    // The chat video run's view of the application.
    video_run::VideoRun& video() override { return s_.video; }
    std::filesystem::path projects_root() override { return app_.folders().projects; }
    std::optional<agent_chat::ChatFile> own_file(std::string_view id) override {
        const auto where = s_.live.find(id);
        if (!where) return std::nullopt;
        auto chat = kavro_core::chats::read_chat_file(where->path);
        if (!chat) return std::nullopt;
        return agent_chat::ChatFile{where->path, std::move(chat->tree), true};
    }
    kavro_net::keys::OwnKeys keys() override {
        const auto& keys = app_.network().keys;
        return keys ? keys->load() : kavro_net::keys::OwnKeys{};
    }
    kavro_core::json::Object voice_prefs() override {
        auto kept = kavro_core::json::parse(app_.prefs().kept);
        if (kept && kept->is_object()) {
            if (const auto* v = kept->get_object().if_contains("aiVoice"); v != nullptr && v->is_object()) {
                return v->get_object();
            }
        }
        return bj::object{{"service", "elevenlabs"}, {"eleven", bj::object{}}, {"ai33", bj::object{}}, {"name", ""}};
    }
    std::unique_ptr<kavro_run::run::RunDeps> deps(const video_run::VoiceChoice& voice, agent_run::Provider provider,
                                                  std::string model, kavro_net::keys::OwnKeys keys,
                                                  std::shared_ptr<std::atomic<bool>> cancel) override {
        return run_deps::app_run_deps(run_deps::AppDeps{voice, std::move(model), provider, std::move(keys),
                                                        app_.folders().data, app_.network().http, app_.network().stock,
                                                        std::move(cancel)});
    }
    double clock() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void open_project(std::string_view id) override { app_.open(id); }
    bool editor_shows(std::string_view id) override { return app_.editor() != nullptr && app_.editor()->id == id; }
    void open_export_window() override {}

  private:
    app::KavroApp& app_;
    ChatUi& s_;
    kavro_os::window::Context* ctx_;
};

std::string_view str(const bj::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

}  // namespace

std::unique_ptr<services::Working> quit_stopper(ChatUi& state) {
    struct Stopper final : services::Working {
        ChatUi& s;
        explicit Stopper(ChatUi& st) : s(st) {}
        bool stop_and_wait(double seconds) override {
            if (!s.agent.working) return true;
            const bool ended = agent_chat::stop_and_wait(
                *s.agent.working, std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
            s.agent.working.reset();
            return ended;
        }
    };
    return std::make_unique<Stopper>(state);
}

std::unique_ptr<agent_chat::ChatHost> host_of(app::KavroApp& app, ChatUi& state, kavro_os::window::Context* ctx) {
    return std::make_unique<AppHost>(app, state, ctx);
}

void video_tick(app::KavroApp& app, ChatUi& state, kavro_os::window::Context& ctx) {
    AppHost host(app, state, &ctx);
    video_run::tick(host);
}

std::optional<std::vector<agent_chat::Step>> parse_script(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<agent_chat::Step> steps;
    for (const auto& e : v->get_array()) {
        if (!e.is_object()) return std::nullopt;
        const auto& o = e.get_object();
        if (const auto* t = o.if_contains("text"); t != nullptr && t->is_string()) {
            steps.push_back({agent_chat::Step::Text{std::string(t->get_string())}});
        } else if (const auto* n = o.if_contains("tool"); n != nullptr && n->is_string()) {
            const auto* a = o.if_contains("args");
            steps.push_back({agent_chat::Step::Tool{std::string(n->get_string()), a != nullptr ? *a : bj::value()}});
        } else if (o.contains("end")) {
            steps.push_back({agent_chat::Step::End{agent_run::TurnEnd{agent_run::TurnEnd::Done{}}}});
        } else {
            return std::nullopt;
        }
    }
    return steps;
}

std::optional<std::vector<agent_chat::Step>> read_script(const std::filesystem::path& path) {
    auto bytes = kavro_core::fsx::read_file(path, 1u << 20);
    if (!bytes) return std::nullopt;
    return parse_script(*bytes);
}

void new_chat(ChatUi& state) {
    state.open.reset();
    state.composer.clear();
    state.menu_open = false;
}

void update(app::KavroApp& app, ChatUi& state, kavro_os::window::Context& ctx) {
    const auto start = [&app, wake = ctx.waker()](std::function<void()> body) {
        app.jobs().start(wake, [body = std::move(body)](const std::stop_token&) { body(); });
    };
    const auto refresh = [&] { state.live.refresh(start, app.shared_store(), app.folders().data); };
    if (!state.started) {
        state.started = true;
        state.data = live::data_of(live::Listing{});
        refresh();
    }
    if (state.refresh) {
        state.refresh = false;
        refresh();
    }
    const bool had_listing = state.live.listing().has_value();
    if (state.live.poll()) {
        auto chatgpt = std::move(state.data.chatgpt_limits);
        auto claude = std::move(state.data.claude_limits);
        state.data = live::data_of(*state.live.listing());
        // Limits known from the readers and the turns stay until they are replaced.
        if (state.agent.limits_started) state.data.chatgpt_limits = std::move(chatgpt);
        if (state.agent.limits_started) state.data.claude_limits = std::move(claude);
        if (!had_listing && !state.data.projects.empty()) state.expanded = {state.data.projects.front().id};
    }

    // The limits and the Claude CLI's models, read once per run on jobs (not with jobs run inline).
    agent_chat::Readers readers;
    if (app.jobs().mode() == app::JobMode::Threads) {
        readers.start = start;
        readers.read_limits = agent_chat::read_limits_once;
        std::error_code ec;
        readers.read_models = [program = std::filesystem::read_symlink("/proc/self/exe", ec)] {
            return agent_run::claude_models(program);
        };
    }
    agent_chat::limits_step(state.agent,
                            agent_chat::LimitsView{&state.data.chatgpt_limits, &state.data.claude_limits,
                                                   &state.provider, &state.model, state.live.listing().has_value()},
                            readers);

    // The chat chosen in the sidebar is read once no turn is running (a turn writes into the chat it started in).
    if (state.agent.working || !state.open) return;
    if (state.held && state.held->id() == *state.open) return;
    state.held.reset();
    const auto where = state.live.find(*state.open);
    if (!where) return;
    auto chat = kavro_core::chats::read_chat_file(where->path);
    if (!chat) {
        app.toast(fmt::format("That chat couldn\u2019t be opened: {}", chat.error()), false);
        state.open.reset();
        return;
    }
    state.held = agent_chat::ChatFile{where->path, std::move(chat->tree), true};
}

void page(app::KavroApp& app, ChatUi& state, const ui::Ui& ui, const Rect& rect, kavro_os::window::Context& ctx) {
    update(app, state, ctx);
    ui::fill_rect(ui, rect, app.night() ? ui::Color{13, 13, 13, 255} : ui::Color{245, 245, 245, 255});
    const Rect content{rect.min_x + sidebar::WIDTH, rect.min_y, rect.max_x, rect.max_y};
    chat_home(app, state, ui, content, ctx);
    sidebar::panel(app, state, ui, Rect{rect.min_x, rect.min_y, rect.min_x + sidebar::WIDTH, rect.max_y});
    composer::model_menu(app, state, ui::content_rect());
}

void chat_home(app::KavroApp& app, ChatUi& state, const ui::Ui& ui, const Rect& rect, kavro_os::window::Context& ctx) {
    const theme::Palette p = app.palette();
    auto host = host_of(app, state, &ctx);
    const float left = rect.min_x + 40, width = std::min(760.0f, rect.width() - 80);
    float y = rect.min_y + 28;
    const char* title = "New chat";
    std::string chat_title;
    const bool shown = state.held && state.open && state.held->id() == *state.open;
    if (shown && state.held->doc.is_object()) {
        chat_title = std::string(str(state.held->doc.get_object(), "title"));
        title = chat_title.c_str();
    }
    widgets::heading(ui, LEFT_TOP, title, 700, p.text, left, y, 22, width);
    y += 44;

    // The thread: the owner's messages and each reply with its tool cards.
    const float composer_top = rect.max_y - 150;
    std::optional<std::size_t> undo;
    if (state.open && !shown) {
        widgets::paragraph(ui, "This chat opens when the AI has finished its reply.", fonts::jk(500, 14), p.muted, left,
                           y, width);
    } else if (shown) {
        const auto& events = state.held->events_mut();
        for (std::size_t i = 0; i < events.size() && y < composer_top - 30; ++i) {
            if (!events[i].is_object()) continue;
            const auto& e = events[i].get_object();
            const auto type = str(e, "type");
            if (type == "user") {
                widgets::text(ui, LEFT_TOP, "You", fonts::jk(700, 12), p.muted, left, y, width);
                y += 18;
                y += widgets::paragraph(ui, str(e, "text"), fonts::jk(500, 14), p.text, left, y, width) + 14;
            } else if (type == "ai-text" || type == "error") {
                widgets::text(ui, LEFT_TOP, "Kavro AI", fonts::jk(700, 12), p.accent, left, y, width);
                y += 18;
                const bool error = type == "error";
                y += widgets::paragraph(ui, str(e, error ? "message" : "text"), fonts::jk(500, 14),
                                        error ? p.danger : p.text, left, y, width) +
                     8;
                std::vector<std::pair<std::string, video_run::Press>> actions;
                if (const auto* a = e.if_contains("actions"); a != nullptr && a->is_array()) {
                    for (const auto& id : a->get_array()) {
                        if (id == "continue") actions.emplace_back("Continue", video_run::Press::Continue);
                        if (id == "voice-again")
                            actions.emplace_back("Pick the voice again", video_run::Press::VoiceAgain);
                    }
                }
                if (error && i + 1 == events.size()) actions.emplace_back("Try again", video_run::Press::TryAgain);
                float x = left;
                for (const auto& [label, press] : actions) {
                    const Rect b{x, y, x + 170, y + 30};
                    if (widgets::button(ui.child(fmt::format("act-{}-{}", i, label)), p, b, label, std::nullopt,
                                        widgets::ButtonKind::Outline, true, !state.video.working)
                            .clicked) {
                        state.video.presses.emplace_back(*state.open, press);
                    }
                    x += 180;
                }
                if (!actions.empty()) y += 38;
                y += 6;
            } else if (type == "questions") {
                const Rect card{left, y, left + width, y + 150};
                ui::fill_rect(ui, card, p.card, 10);
                ui::stroke_rect(ui, card, p.line, 10, 1);
                const auto* answers = e.if_contains("answers");
                if (answers != nullptr && answers->is_object()) {
                    const auto& a = answers->get_object();
                    const std::string line = fmt::format("{} \u00b7 {} \u00b7 {}", str(a, "format"), str(a, "visuals"),
                                                         str(a, "transition"));
                    widgets::text(ui, LEFT_TOP, "Your video", fonts::jk(700, 13), p.text, left + 14, y + 12, width);
                    widgets::text(ui, LEFT_TOP, line, fonts::jk(500, 13), p.muted, left + 14, y + 34, width - 28);
                    widgets::readable(ui, Rect{left, y, left + width, y + 56}, line);
                    y += 66;
                    continue;
                }
                struct Row {
                    const char* name;
                    std::size_t slot;
                    std::vector<const char*> options;
                };
                const Row rows[] = {
                    {"Format", 0, {"16:9 \u00b7 1080p", "16:9 \u00b7 720p", "9:16 \u00b7 1080p", "9:16 \u00b7 720p"}},
                    {"Pictures", 1, {"Pictures + clips", "Pictures only", "Clips only"}},
                    {"Transition", 2, {"Dissolve", "Fade through black", "Push left", "Wipe", "None"}}};
                float ry = y + 12;
                for (const auto& row : rows) {
                    widgets::text(ui, LEFT_CENTER, row.name, fonts::jk(600, 12.5f), p.muted, left + 14, ry + 13, 90);
                    float x = left + 110;
                    for (std::size_t k = 0; k < row.options.size(); ++k) {
                        const Rect b{x, ry, x + 112, ry + 26};
                        const bool on = state.picks[row.slot] == k;
                        if (widgets::button(
                                ui.child(fmt::format("q-{}-{}-{}", i, row.slot, k)), p, b, row.options[k], std::nullopt,
                                on ? widgets::ButtonKind::Primary : widgets::ButtonKind::Outline, true, true)
                                .clicked) {
                            state.picks[row.slot] = k;
                        }
                        x += 118;
                    }
                    ry += 34;
                }
                const Rect go{left + 14, ry + 2, left + 174, ry + 30};
                if (widgets::button(ui.child(fmt::format("q-go-{}", i)), p, go, "Make the video", std::nullopt,
                                    widgets::ButtonKind::Primary, true, !state.video.working)
                        .clicked) {
                    state.video.answers.emplace_back(fmt::format("{}-q{}", *state.open, i), state.picks);
                }
                y += 160;
            } else if (type == "voice") {
                const auto* d = e.if_contains("decision");
                const bool open = d == nullptr || d->is_null();
                const Rect card{left, y, left + width, y + (open ? 84.0f : 40.0f)};
                ui::fill_rect(ui, card, p.card, 10);
                ui::stroke_rect(ui, card, p.line, 10, 1);
                std::string line;
                if (open) {
                    const auto* c = e.if_contains("characters");
                    line = fmt::format("The voiceover speaks {} characters with your ElevenLabs key.",
                                       c != nullptr && c->is_number() ? kavro_core::json::to_text(*c) : "0");
                } else {
                    const auto decision = str(e, "decision");
                    line = decision == "denied" ? std::string("Voice: not now")
                                                : fmt::format("Voice: {}", str(e, "voice"));
                }
                widgets::text(ui, LEFT_TOP, line, fonts::jk(500, 13), p.text, left + 14, y + 12, width - 28);
                widgets::readable(ui, card, line);
                if (open) {
                    const Rect allow{left + 14, y + 44, left + 174, y + 72};
                    const Rect later{left + 184, y + 44, left + 304, y + 72};
                    if (widgets::button(ui.child(fmt::format("v-allow-{}", i)), p, allow, "Make the voice",
                                        std::nullopt, widgets::ButtonKind::Primary, true, !state.video.working)
                            .clicked) {
                        state.video.presses.emplace_back(*state.open, video_run::Press::Allow);
                    }
                    if (widgets::button(ui.child(fmt::format("v-later-{}", i)), p, later, "Not now", std::nullopt,
                                        widgets::ButtonKind::Outline, true, !state.video.working)
                            .clicked) {
                        state.video.presses.emplace_back(*state.open, video_run::Press::Decline);
                    }
                }
                y += (open ? 84.0f : 40.0f) + 10;
            } else if (type == "run") {
                const auto* steps = e.if_contains("steps");
                const bool running = !e.contains("endedAt");
                const std::size_t rows = steps != nullptr && steps->is_object() ? steps->get_object().size() : 0;
                const float h = 20.0f + 22.0f * static_cast<float>(rows) + (running ? 40.0f : 0.0f);
                const Rect card{left, y, left + width, y + h};
                ui::fill_rect(ui, card, p.card, 10);
                ui::stroke_rect(ui, card, p.line, 10, 1);
                float ry = y + 10;
                if (rows > 0) {
                    static constexpr std::pair<std::string_view, std::string_view> LABELS[] = {
                        {"keywords", "Parts of every line"},
                        {"voiceover", "Voiceover with word timings"},
                        {"search", "Footage"},
                        {"vision", "Checking footage"},
                        {"review", "Watching the video"},
                        {"timeline", "Cuts on the words"}};
                    for (const auto& kv : steps->get_object()) {
                        std::string_view label = kv.key();
                        for (const auto& [k, l] : LABELS)
                            if (k == kv.key()) label = l;
                        const std::string value = kv.value().is_string() ? std::string(kv.value().get_string()) : "";
                        const std::string line = fmt::format("{} \u2014 {}", label, value);
                        widgets::text(ui, LEFT_TOP, line, fonts::jk(500, 12.5f), p.text, left + 14, ry, width - 28);
                        widgets::readable(ui, Rect{left, ry, left + width, ry + 20}, line);
                        ry += 22;
                    }
                }
                if (running) {
                    const Rect stop{left + 14, ry + 4, left + 114, ry + 32};
                    if (widgets::button(ui.child(fmt::format("run-stop-{}", i)), p, stop, "Stop", std::nullopt,
                                        widgets::ButtonKind::DangerSoft, true, state.video.working.has_value())
                            .clicked) {
                        state.video.presses.emplace_back(*state.open, video_run::Press::Stop);
                    }
                }
                y += h + 10;
            } else if (type == "video") {
                const Rect card{left, y, left + width, y + 84};
                ui::fill_rect(ui, card, p.card, 10);
                ui::stroke_rect(ui, card, p.accent, 10, 1);
                const auto num = [&](std::string_view k) {
                    const auto* v = e.if_contains(k);
                    return v != nullptr ? kavro_core::json::to_text(*v) : std::string("0");
                };
                const std::string line = fmt::format("Video \u00b7 {} \u00b7 {} lines \u00b7 {} cuts", str(e, "format"),
                                                     num("lines"), num("cuts"));
                widgets::text(ui, LEFT_TOP, line, fonts::jk(600, 13), p.text, left + 14, y + 12, width - 28);
                widgets::readable(ui, card, line);
                const Rect open{left + 14, y + 44, left + 154, y + 72};
                if (widgets::button(ui.child(fmt::format("video-open-{}", i)), p, open, "Open editor", std::nullopt,
                                    widgets::ButtonKind::Primary, true, true)
                        .clicked) {
                    state.video.presses.emplace_back(*state.open, video_run::Press::OpenEditor);
                }
                y += 94;
            } else if (type == "agent") {
                widgets::text(ui, LEFT_TOP, "Kavro AI", fonts::jk(700, 12), p.accent, left, y, width);
                y += 18;
                const auto text = str(e, "text");
                const bool working = str(e, "state") == "working";
                if (!text.empty()) {
                    y += widgets::paragraph(ui, text, fonts::jk(500, 14), p.text, left, y, width) + 6;
                } else if (working) {
                    widgets::text(ui, LEFT_TOP, "Working…", fonts::jk(500, 14), p.muted, left, y, width);
                    y += 22;
                }
                if (const auto* tools = e.if_contains("tools"); tools != nullptr && tools->is_array()) {
                    for (const auto& t : tools->get_array()) {
                        if (!t.is_object()) continue;
                        const auto& to = t.get_object();
                        const bool ok = to.contains("ok") && to.at("ok").is_bool() && to.at("ok").get_bool();
                        const Rect card{left, y, left + width, y + 30};
                        ui::fill_rect(ui, card, p.card, 8);
                        ui::stroke_rect(ui, card, ok ? p.line : p.danger, 8, 1);
                        const std::string line = fmt::format("{} {} \u2014 {}", ok ? "\u2713" : "\u2717",
                                                             str(to, "name"), str(to, "summary"));
                        widgets::text(ui, LEFT_CENTER, line, fonts::jk(500, 12.5f), ok ? p.text : p.danger, left + 12,
                                      card.center_y(), width - 24);
                        widgets::readable(ui, card, line);
                        y += 36;
                    }
                }
                if (str(e, "state") == "error") {
                    y += widgets::paragraph(ui, str(e, "error"), fonts::jk(500, 13), p.danger, left, y, width) + 6;
                }
                const auto* edits = e.if_contains("edits");
                const auto* undone = e.if_contains("undone");
                const bool is_undone = undone != nullptr && undone->is_bool() && undone->get_bool();
                if (!working && edits != nullptr && edits->is_number() && !is_undone) {
                    const Rect b{left, y, left + 150, y + 30};
                    if (widgets::button(ui.child(fmt::format("reply-{}", i)), p, b, "Undo this reply", std::nullopt,
                                        widgets::ButtonKind::Outline, true, !state.agent.working)
                            .clicked) {
                        undo = i;
                    }
                    y += 38;
                } else if (is_undone) {
                    widgets::text(ui, LEFT_TOP, "Undone", fonts::jk(600, 12), p.muted, left, y, width);
                    y += 22;
                }
                y += 10;
            }
        }
    } else {
        widgets::paragraph(ui,
                           "Ask Kavro AI to change your video: \"make the cuts smoother\", \"change cut 3's picture\".",
                           fonts::jk(500, 14), p.muted, left, y, width);
    }
    if (undo) {
        if (auto r = agent_chat::undo_reply(*host, *undo); !r) app.toast(r.error(), false);
    }

    // The composer.
    const Rect box{left, composer_top, left + width, composer_top + 110};
    ui::fill_rect(ui, box, p.card, 12);
    ui::stroke_rect(ui, box, p.line, 12, 1);
    const auto edit = widgets::text_area(ui, Rect{box.min_x + 12, box.min_y + 10, box.max_x - 12, box.max_y - 52},
                                         ui.id_of("composer"), state.composer, fonts::jk(500, 14), p.text, p.faint,
                                         "Message Kavro AI", "Message Kavro AI", widgets::AreaEnter::Leaves);
    const Rect send_rect{box.max_x - 96, box.max_y - 44, box.max_x - 12, box.max_y - 12};
    composer::model_pill(app, state, ui, send_rect.min_x - 10, send_rect.center_y());
    const bool sent = widgets::button(ui, p, send_rect, "Send", std::nullopt, widgets::ButtonKind::Primary, true,
                                      !state.agent.working)
                          .clicked;
    if (sent || edit.entered) (void)agent_chat::send(*host, state.composer);
}

}  // namespace kavro_editor::chat::screens
