#include "kavro_editor/chat/screens.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include "kavro_ai/key_ais.h"
#include "kavro_core/preferences.h"
#include "kavro_core/restore_voice.h"
#include "kavro_core/text.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/app_world.h"
#include "kavro_editor/chat/composer.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/dialogs.h"
#include "kavro_editor/chat/pick_card.h"
#include "kavro_editor/chat/run_deps.h"
#include "kavro_editor/chat/sidebar.h"
#include "kavro_editor/chat/sources.h"
#include "kavro_editor/chat/thread.h"
#include "kavro_editor/chat/welcome.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/folders.h"

namespace kavro_editor::chat::screens {

namespace bj = boost::json;
using ui::Rect;

namespace {

class AppHost final : public agent_chat::ChatHost, public video_run::VideoHost {
  public:
    AppHost(AppSide& app, ChatUi& state, kavro_os::window::Context* ctx) : app_(app), s_(state), ctx_(ctx) {}

    agent_chat::AgentChat& agent() override { return s_.agent; }
    void toast(std::string_view text) override { app_.toast(text, false); }
    void log(std::string_view text) override { applog::line(text); }
    std::filesystem::path data_dir() override { return app_.folders().data; }
    std::optional<agent_chat::ChatFile>& held() override { return s_.held; }
    std::optional<std::string>& open_chat() override { return s_.open; }
    std::optional<agent_chat::NewChatPlace> new_chat_place() override {
        if (s_.open || !s_.new_in_project || s_.sample) return std::nullopt;
        // A project removed since the menu was used takes no chat: it begins on its own.
        const auto folder = app_.folders().projects / *s_.new_in_project;
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
        return agent_chat::NewChatPlace{*s_.new_in_project, folder / "chats"};
    }
    std::pair<agent_run::Provider, std::string> choice() override {
        return composer::choice(s_.agent, s_.provider, s_.model);
    }
    std::optional<agent_run::Answerer> answering() override {
        // The keys as the pill reads them, so that the message goes to the AI the pill names.
        const auto& keys = app_.network().keys;
        return composer::answering(s_, keys ? keys->loaded() : std::nullopt);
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
        return agent_run::built_in(std::move(server), kavro_ai::key_ais::Hosts::from_env());
    }
    std::unique_ptr<agent_tools::ChatWorld> world(kavro_core::chats::ChatRecord record,
                                                  agent_chat::Marks& marks) override {
        // A project the editor doesn't hold is edited with the switches it would be edited with there.
        const auto kept = kavro_core::json::parse(app_.prefs().kept);
        const auto group = kept && kept->is_object() ? kavro_core::preferences::editor_group_of(kept->get_object())
                                                     : kavro_core::preferences::EditorGroup{};
        return std::make_unique<agent_chat::AppWorld>(std::move(record), marks, app_.editor(), app_.store(), group);
    }
    void start_write(std::function<void()> body) override {
        app_.jobs().start(ctx_ != nullptr ? ctx_->waker() : std::function<void()>{},
                          [body = std::move(body)](const std::stop_token&) { body(); });
    }
    void clear_composer() override { s_.composer.clear(); }
    void invalidate_thread() override { s_.shown.reset(); }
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
        if (!where || !where->own) return std::nullopt;
        auto chat = agent_chat::newest_copy(where->path);
        if (!chat) return std::nullopt;
        return std::move(*chat);
    }
    kavro_net::keys::OwnKeys keys() override {
        const auto& keys = app_.network().keys;
        return keys ? keys->load() : kavro_net::keys::OwnKeys{};
    }
    std::optional<std::filesystem::path> pick_recording() override {
        auto& dialogs = app_.dialogs();
        auto path = dialogs.pick_recording();
        if (const auto problem = dialogs.take_problem()) app_.toast(*problem, true);
        return path;
    }
    kavro_core::json::Object voice_prefs() override { return prefs::ai_voice(app_.prefs()).object(); }
    prefs::AiVideo video_prefs() override { return prefs::ai_video(app_.prefs()); }
    prefs::AiCheck check_prefs() override { return prefs::ai_check(app_.prefs()); }
    std::unique_ptr<kavro_run::run::RunDeps> deps(const video_run::VoiceChoice& voice, agent_run::Provider provider,
                                                  std::string model, std::optional<agent_run::Provider> fallback,
                                                  kavro_net::keys::OwnKeys keys,
                                                  std::shared_ptr<std::atomic<bool>> cancel) override {
        run_deps::AppDeps deps{voice,
                               std::move(model),
                               provider,
                               std::move(keys),
                               app_.folders().data,
                               app_.network().http,
                               app_.network().stock,
                               std::move(cancel),
                               prefs::ai_voice(app_.prefs()).eleven,
                               s_.picture_model};
        deps.fallback = fallback;
        return run_deps::app_run_deps(std::move(deps));
    }
    AfterSave after_save() override {
        const auto& net = app_.network();
        std::vector<std::string> hosts;
        if (net.stock) hosts = net.stock->endpoints().stand_in_hosts;
        return AfterSave{run_keep::KeepDeps{net.http, std::move(hosts), net.link}, net.stock};
    }
    double clock() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void open_project(std::string_view id) override { app_.open(id); }
    bool editor_shows(std::string_view id) override { return app_.editor() != nullptr && app_.editor()->id == id; }
    void open_export_window() override { editor::export_window::open(app_.editor_services()); }
    std::optional<std::string> run_in_editor(std::string_view command) override {
        const auto done = app_.run_command(command);
        if (done) return std::nullopt;
        return done.error().sentence;
    }

  private:
    AppSide& app_;
    ChatUi& s_;
    kavro_os::window::Context* ctx_;
};

}  // namespace

std::unique_ptr<services::Working> quit_stopper(ChatUi& state) {
    struct Stopper final : services::Working {
        ChatUi& s;
        explicit Stopper(ChatUi& st) : s(st) {}
        bool stop_and_wait(double seconds) override {
            bool ended = true;
            if (s.agent.working) {
                ended = agent_chat::stop_and_wait(*s.agent.working,
                                                  std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
                s.agent.working.reset();
            }
            // The calls a reply had answered are on disk before the program goes.
            agent_chat::write_before_quit(s.agent, s.held);
            return ended;
        }
    };
    return std::make_unique<Stopper>(state);
}

std::unique_ptr<agent_chat::ChatHost> host_of(AppSide& app, ChatUi& state, kavro_os::window::Context* ctx) {
    return std::make_unique<AppHost>(app, state, ctx);
}

void video_tick(AppSide& app, ChatUi& state, kavro_os::window::Context& ctx) {
    AppHost host(app, state, &ctx);
    video_run::tick(host);
}

namespace {

// The covers' pictures for the projects listed now: made again only when a project or its picture text changes.
void list_covers(ChatUi& state, ui::Gui& gui, const std::filesystem::path& projects) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& p : state.data.projects) {
        if (p.thumbnail) rows.emplace_back(p.id, *p.thumbnail);
    }
    if (rows == state.cover_rows && !state.cover_rows.empty()) return;
    auto pics = std::make_shared<real_chat::Pics>();
    pics->folder = projects;
    state.cover_at.clear();
    for (const auto& [id, text] : rows) {
        // Each project's picture resolves inside its own folder; the reader keeps every file inside the root.
        real_chat::Pics one;
        one.folder = projects / id;
        const auto pic = one.add(text);
        if (!pic) continue;
        state.cover_at.emplace(id, pics->sources.size());
        pics->sources.push_back(one.sources[*pic]);
    }
    state.cover_rows = std::move(rows);
    state.covers.show(gui, std::move(pics));
}

}  // namespace

std::optional<ui::Texture> picture(AppSide& app, ChatUi& state, ui::Gui& gui, std::size_t index,
                                   const live::demo::Project& project) {
    if (state.sample) {
        state.stills.show(gui, state.sample_pics);
        return state.stills.texture(gui, demo::cover_of(index));
    }
    if (!project.thumbnail) return std::nullopt;
    list_covers(state, gui, app.folders().projects);
    const auto at = state.cover_at.find(project.id);
    if (at == state.cover_at.end()) return std::nullopt;
    return state.covers.texture(gui, at->second);
}

void new_chat(ChatUi& state) {
    state.open.reset();
    state.new_in_project.reset();
    state.composer.clear();
    state.menu_open = false;
}

namespace {

// An earlier-edition chat is read on a worker thread and held read only; one that no longer reads is held as its
// bare id, which shows as the unreadable chat.
void open_earlier(ChatUi& state, const live::Where& where, const agent_chat::StartJob& start) {
    const auto& earlier = state.live.earlier();
    if (!earlier) return;
    const std::string& id = *state.open;
    if (!state.opening) {
        using Reader = kavro_core::work::Channel<std::optional<kavro_core::chats::LoadedChat>>;
        auto reader = std::make_shared<Reader>();
        state.opening = std::pair{id, reader};
        start([to = std::move(reader), source = *earlier, project = where.project, id] {
            (void)to->send(sources::read_chat(source, project, id));
        });
    }
    auto got = state.opening->second->try_receive();
    if (!got) return;
    state.opening.reset();
    auto doc = *got ? std::move((*got)->tree) : kavro_core::json::Value(bj::object{{"id", id}});
    state.held = agent_chat::ChatFile{where.path, std::move(doc), false};
    state.shown.reset();
}

}  // namespace

namespace {

// The first frame finds the earlier edition's storage and either reads the lists or stands the samples in.
void start_lists(AppSide& app, ChatUi& state, const std::function<void()>& refresh) {
    state.started = true;
    // Design stills show the sample chats only: the earlier edition's storage is not looked for.
    const auto design = kavro_os::folders::env("KAVRO_DESIGN_STILLS");
    if (!design) state.live.set_earlier(sources::Source::find());
    state.data = live::data_of(live::Listing{});
    if (!state.live.earlier() && !has_own_content(app.folders().data, app.folders().projects)) {
        // Nothing to list yet: the sample projects and chats stand in.
        state.sample = true;
        state.data = demo::data();
        state.expanded = {state.data.projects.front().id};
        state.sample_pics = std::make_shared<const real_chat::Pics>(
            demo::design_stills(design ? std::optional<std::filesystem::path>(*design) : std::nullopt));
    } else {
        refresh();
    }
}

// False while the samples still stand in; true once they have ended and the lists are read.
bool leave_samples(AppSide& app, ChatUi& state) {
    // The owner's first chat (or anything else of theirs) ends the samples; the lists are read from then on.
    if (!state.held && !(state.refresh && has_own_content(app.folders().data, app.folders().projects))) {
        state.refresh = false;
        return false;
    }
    state.sample = false;
    state.sample_pics.reset();
    state.data = live::data_of(live::Listing{});
    state.expanded.clear();
    if (state.open && !state.held) state.open.reset();
    state.shown.reset();
    state.refresh = true;
    return true;
}

void continue_earlier(AppSide& app, ChatUi& state, kavro_os::window::Context& ctx, const agent_chat::StartJob& start) {
    state.continue_asked = false;
    const auto& earlier = state.live.earlier();
    AppHost host(app, state, &ctx);
    agent_chat::continue_here(
        host, state.live,
        agent_chat::CopyFolders{earlier ? std::optional(earlier->projects) : std::nullopt,
                                earlier ? earlier->data : std::nullopt, app.folders().projects, app.folders().data},
        start);
}

// A listing that has come in replaces the shown data, keeping the limits already known.
void take_listing(ChatUi& state) {
    const bool had_listing = state.live.listing().has_value();
    if (!state.live.poll()) return;
    auto chatgpt = std::move(state.data.chatgpt_limits);
    auto claude = std::move(state.data.claude_limits);
    rows::show_row_writes(state);
    state.data = live::data_of(*state.live.listing());
    // The thread is built again from the chat as it is now, unless a turn is writing into it.
    if (!state.agent.working) state.shown.reset();
    // Limits known from the readers and the turns stay until they are replaced.
    if (state.agent.limits_started) state.data.chatgpt_limits = std::move(chatgpt);
    if (state.agent.limits_started) state.data.claude_limits = std::move(claude);
    if (!had_listing && !state.data.projects.empty()) state.expanded = {state.data.projects.front().id};
}

// The limits and the Claude CLI's models, read once per run on jobs (not with jobs run inline).
void start_readers(AppSide& app, ChatUi& state, const agent_chat::StartJob& start) {
    agent_chat::Readers readers;
    if (app.jobs().mode() == app::JobMode::Threads) {
        readers.start = start;
        readers.read_limits = agent_chat::read_limits_once;
        readers.read_models = [program = agent_run::agent_program()] { return agent_run::claude_models(program); };
        // The keys are read with them (the first read opens the keyring): the labels then know the saved keys too.
        readers.read_set_up = [keys = app.network().keys] {
            if (keys) (void)keys->load();
            return agent_chat::read_set_up_once();
        };
    }
    agent_chat::limits_step(state.agent,
                            agent_chat::LimitsView{&state.data.chatgpt_limits, &state.data.claude_limits,
                                                   &state.provider, &state.model, state.live.listing().has_value()},
                            readers);
}

// The chat chosen in the sidebar is read once no turn is running (a turn writes into the chat it started in).
void open_chosen(AppSide& app, ChatUi& state, const agent_chat::StartJob& start) {
    if (state.opening && state.opening->first != state.open) state.opening.reset();
    if (state.agent.working || !state.open) return;
    if (state.held && state.held->id() == *state.open) return;
    state.held.reset();
    // A chat being moved or deleted is read once its file is where its answer says.
    if (!rows::pending(state, *state.open).empty()) return;
    const auto where = state.live.find(*state.open);
    if (!where) return;
    if (!where->own) {
        open_earlier(state, *where, start);
        return;
    }
    // A chat whose last changes still wait for their write opens with them.
    auto chat = agent_chat::newest_copy(where->path);
    if (!chat) {
        app.toast(fmt::format("That chat couldn\u2019t be opened: {}", chat.error().message), false);
        state.open.reset();
        return;
    }
    state.held = std::move(*chat);
}

}  // namespace

void update(AppSide& app, ChatUi& state, kavro_os::window::Context& ctx) {
    const agent_chat::StartJob start = [&app, wake = ctx.waker()](std::function<void()> body) {
        app.jobs().start(wake, [body = std::move(body)](const std::stop_token&) { body(); });
    };
    const std::function<void()> refresh = [&] { state.live.refresh(start, app.shared_store(), app.folders().data); };
    if (!state.started) start_lists(app, state, refresh);
    // The AIs that are set up are looked for in sample mode too: the composer's pill names the one that answers.
    if (state.sample) start_readers(app, state, start);
    // A project "New project" made: the welcome page's next message begins its first chat.
    if (state.made_project) {
        if (auto made = state.made_project->try_receive()) {
            state.made_project.reset();
            if (!made->empty()) {
                new_chat(state);
                state.new_in_project = std::move(*made);
                state.focus_composer = true;
            }
        }
    }
    while (auto said = state.restore_said->try_receive()) app.toast(*said, false);
    composer::follow_pick(app, state);
    if (state.sample && !leave_samples(app, state)) return;
    rows::take_row_writes(app, state);
    // A reading under way may predate what asks again: the next one starts once it is in.
    if (state.refresh && !state.live.loading()) {
        state.refresh = false;
        refresh();
        rows::lists_asked(state);
    }
    if (state.continue_asked) continue_earlier(app, state, ctx, start);
    take_listing(state);
    start_readers(app, state, start);
    open_chosen(app, state, start);
}

bool has_own_content(const std::filesystem::path& data_dir, const std::filesystem::path& projects) {
    const auto any = [](const std::filesystem::path& folder) {
        std::error_code ec;
        const std::filesystem::directory_iterator it(folder, ec);
        return !ec && it != std::filesystem::directory_iterator();
    };
    return any(data_dir / "chats") || any(projects);
}

std::shared_ptr<const real_chat::Thread> shown(ChatUi& state, std::string_view chat_id) {
    if (state.shown && state.shown->chat == chat_id) return state.shown->thread;
    if (state.sample && !(state.held && state.held->id() == chat_id)) {
        // A sample chat's thread is built in, with the design stills for its pictures.
        state.scroll_to = 1.0e7f;
        state.last_items.reset();
        state.shown = ShownThread{std::string(chat_id),
                                  std::make_shared<const real_chat::Thread>(demo::events(chat_id)),
                                  {},
                                  0,
                                  state.sample_pics ? state.sample_pics : std::make_shared<const real_chat::Pics>()};
        return state.shown->thread;
    }
    if (!state.held || state.held->id() != chat_id) return nullptr;
    const auto record = kavro_core::chats::validate_chat(state.held->doc);
    real_chat::Thread thread;
    auto pics = std::make_shared<real_chat::Pics>();
    if (!record) {
        thread = real_chat::unreadable();
    } else {
        std::optional<real_chat::ProjectInfo> project;
        if (record->project_id && state.live.listing()) {
            for (const auto& row : state.live.listing()->projects) {
                if (row.id == *record->project_id) {
                    project = real_chat::ProjectInfo{
                        row.name, row.seconds, row.dir.empty() ? std::nullopt : std::optional(row.dir), row.clips,
                        !row.dir.empty() && !kavro_core::restore_points::voice_in_place(row.dir)};
                }
            }
        }
        const auto& run = state.video.working;
        const auto& turn = state.agent.working;
        thread =
            real_chat::events_live(*record, project, *pics, run && run->chat_id == chat_id,
                                   turn && turn->chat == chat_id ? std::optional(turn->agent_index) : std::nullopt);
    }
    // A thread opened afresh, or grown by a message or a reply, shows its end.
    if (!state.last_items || state.last_items->first != chat_id || state.last_items->second < thread.items.size()) {
        // The toolkit reads the largest float as "no target"; the offset is held within the content.
        state.scroll_to = 1.0e7f;
    }
    state.last_items = std::pair{std::string(chat_id), thread.items.size()};
    state.shown = ShownThread{
        std::string(chat_id), std::make_shared<const real_chat::Thread>(std::move(thread)), {}, 0, std::move(pics)};
    return state.shown->thread;
}

namespace {

// The pill over the content that says the connection is gone, with the dizzy mascot.
void offline_pill(const AppSide& app, ChatUi& state, const ui::Ui& ui, const Rect& content) {
    const bool night = app.night();
    const auto font = fonts::sf(590, 12);
    const float w = widgets::text_width(ui, NO_INTERNET, font) + 52;
    const float cx = content.center_x(), cy = content.min_y + 22;
    const Rect pill{cx - w / 2, cy - 15, cx + w / 2, cy + 15};
    ui::fill_rect(ui, pill, night ? ui::Color{38, 38, 38, 255} : ui::Color{237, 237, 237, 255}, 15);
    ui::stroke_rect(ui, pill, night ? ui::Color{38, 38, 38, 255} : ui::Color{227, 227, 227, 255}, 15, 1);
    // Off an accent background a face is 1.4 times its size high: 16 points.
    state.faces.paint(ui, "offline", true, faces::Feel::Dizzy, false, pill.min_x + 18, cy, 16 / 1.4f);
    widgets::text(ui, widgets::LEFT_CENTER, NO_INTERNET, font,
                  night ? ui::Color{224, 224, 224, 255} : ui::Color{38, 38, 38, 255}, pill.min_x + 34, cy, w);
    ui.gui().a11y().add(
        {ui.id_of("chat-offline"), ui::a11y::Role::Label, std::string(NO_INTERNET), pill, false, std::nullopt});
}

}  // namespace

void page(AppSide& app, ChatUi& state, const ui::Ui& ui, const Rect& rect, kavro_os::window::Context& ctx) {
    update(app, state, ctx);
    state.offline = !app.editor_services().net.library.online();
    ui::fill_rect(ui, rect, app.night() ? ui::Color{13, 13, 13, 255} : ui::Color{245, 245, 245, 255});
    const Rect content{rect.min_x + sidebar::WIDTH, rect.min_y, rect.max_x, rect.max_y};
    if (state.open) {
        thread::page(app, state, ui, content, *state.open);
    } else {
        welcome::page(app, state, ui, content);
    }
    sidebar::panel(app, state, ui, Rect{rect.min_x, rect.min_y, rect.min_x + sidebar::WIDTH, rect.max_y});
    if (state.offline) offline_pill(app, state, ui, content);
    composer::model_menu(app, state, ui::content_rect());
    dialogs::row_menu(app, state, ui);
    dialogs::draw(app, state, ui);
    pick_card::draw(app, state);
}

}  // namespace kavro_editor::chat::screens
