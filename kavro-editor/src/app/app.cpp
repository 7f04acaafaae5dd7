#include "kavro_editor/app/app.h"
#include "kavro_editor/app/mcp_page.h"
#include "kavro_editor/editor/emoji_text.h"
#include "library_watch.h"

#include "kavro_editor/chat/all_projects.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/script.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/folders.h"

#include <fmt/format.h>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "detail/overloaded.h"
#include "kavro_ai/log.h"
#include "kavro_core/utc.h"
#include "kavro_editor/account/secrets.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/account/sign_in.h"
#include "kavro_editor/app/editor_seam.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/brand_card.h"
#include "kavro_editor/chrome.h"
#include "kavro_editor/crash_reports.h"
#include "kavro_editor/editor/cutout.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/yours.h"
#include "kavro_editor/feedback/panel.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/frame.h"
#include "kavro_editor/home/page.h"
#include "kavro_editor/home_keys.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/mac_menu.h"
#include "kavro_editor/os.h"
#include "kavro_editor/overlays.h"
#include "kavro_editor/palette.h"
#include "kavro_editor/project_page.h"
#include "kavro_editor/templates/page.h"
#include "kavro_editor/trash.h"
#include "kavro_editor/updates/front.h"
#include "kavro_editor/updates/must_update.h"
#include "kavro_editor/updates/overlays.h"
#include "kavro_net/app_http.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/process.h"
#include "kavro_os/window_pump.h"

namespace kavro_editor::app {
namespace {

using kavro_editor::detail::Overloaded;

// The splash's first-run reel is played again only for a new reel, not for every new version of the program.
constexpr std::string_view REEL_VERSION = "1.0.0";

}  // namespace

struct AppParts::PrefsWrites {
    std::mutex lock;
    std::uint64_t latest = 0;  ///< the newest save asked for; guarded by `lock`
};

void KavroApp::save_prefs() const {
    const std::lock_guard lock(prefs_writes_->lock);
    ++prefs_writes_->latest;
    prefs_.save(folders_.data);
}

std::function<void()> KavroApp::prefs_writer() const {
    std::uint64_t mine = 0;
    {
        const std::lock_guard lock(prefs_writes_->lock);
        mine = ++prefs_writes_->latest;
    }
    return [writes = prefs_writes_, prefs = prefs_, data = folders_.data, mine] {
        const std::lock_guard lock(writes->lock);
        if (writes->latest == mine) prefs.save(data);
    };
}

std::string_view page_name(const Page& page) {
    return std::visit(Overloaded{[](const page::Home&) { return std::string_view("/"); },
                                 [](const page::Templates&) { return std::string_view("/templates"); },
                                 [](const page::Projects&) { return std::string_view("/projects"); },
                                 [](const page::Project&) { return std::string_view("/project"); }},
                      page);
}

PageLayout page_layout(const ui::Rect& c) {
    return {
        {c.min_x, c.min_y, c.max_x, c.min_y + DRAG_STRIP_HEIGHT},
        {c.min_x, c.min_y, c.max_x, c.min_y + TOP_BAR_HEIGHT},
        {c.min_x, c.min_y + TOP_BAR_HEIGHT, c.min_x + RAIL_WIDTH, c.max_y},
        {c.min_x + RAIL_WIDTH, c.min_y + TOP_BAR_HEIGHT, c.max_x, c.max_y},
    };
}

KavroApp::KavroApp(Folders folders, kavro_os::window::Context& ctx, JobMode jobs)
    : KavroApp(folders, ctx, jobs, open_store(folders.projects)) {}

AppParts::AppParts(Folders folders, kavro_os::window::Context& ctx, JobMode jobs, std::shared_ptr<ProjectStore> store)
    : folders_(std::move(folders)),
      open_mark_{folders_.data / std::string(kavro_core::crash::OpenMark::FILE_NAME)},
      left_open_(open_mark_.left()),
      program_(kavro_os::process::executable_path()),
      store_(std::move(store)),
      prefs_writes_(std::make_shared<PrefsWrites>()),
      gui_(ctx),
      jobs_(jobs),
      cloud_(std::make_unique<cloud::CloudHub>(folders_.data, folders_.projects)),
      sheets_(std::make_unique<account::SettingsSheet>()) {
    net_.http = std::make_shared<kavro_net::http::HttpClient>(kavro_net::http::app_options());
    auto front = updates::Updates::from_env(
        folders_.data, KAVRO_VERSION, KAVRO_UPDATE_BASE, kavro_net::update::release_key(),
        [http = net_.http](const std::string& url) { return kavro_net::update::http_fetch(*http)(url); });
    front->set_repaint(ctx.waker());
    front->set_frames([&ctx](std::chrono::milliseconds delay) { ctx.repaint_after(delay); });
    updates_ = std::move(front);
    net_.stock = std::make_shared<kavro_net::stock::StockClient>(net_.http);
    net_.link = std::make_shared<editor::link::work::LinkWork>(folders_.data, std::nullopt, std::chrono::seconds(600),
                                                               editor::link::work::reach_from_environment());
    {
        net_.pictures = std::make_shared<library::web::WebPictures>(
            folders_.data / "cache" / "web",
            std::make_shared<kavro_net::http::HttpClient>(kavro_net::http::app_options(std::chrono::seconds(30))),
            net_.stock->endpoints().stand_in_hosts);
    }
    net_.keys_item = account::secret_store("keys");
    net_.keys = std::make_shared<kavro_net::keys::KeyStore>(net_.keys_item);
    account_ = std::make_unique<account::AccountUi>(nullptr, true);
    // The AI providers' drivers write their (masked) lines to the application log.
    kavro_ai::log::set_sink([](std::string_view line) { applog::line(line); });
    // What the service downloads is installed for drawing (the effect engine, the planner, the text world) before
    // the hub publishes it to the panels, so an item is usable the moment a panel sees it; the folder's own watch
    // installs it as well, after the service, from one reading at a time.
    const auto log = [](const std::string& sentence) { applog::line(sentence); };
    net_.library = library::LibraryHub(
        std::make_shared<library::live::LiveLibrary>(), folders_.data,
        [folder = folders_.data / "library", log](const kavro_core::library::Library&) {
            return library_watch::install_folder(folder, log).problems;
        },
        log);
}

KavroApp::KavroApp(Folders folders, kavro_os::window::Context& ctx, JobMode jobs, std::shared_ptr<ProjectStore> store)
    : AppParts(std::move(folders), ctx, jobs, std::move(store)) {
    settings_ = static_cast<account::SettingsSheet*>(sheets_.get());
    cloud_->inline_calls = jobs_.mode() != JobMode::Threads;
    first_start_.allowed = jobs_.mode() == JobMode::Threads;
    dialogs_.set_wake(waker());
    // A system dialog holds this thread until the person closes it: outside calls are told so meanwhile.
    dialogs_.set_showing([this](bool open) { mcp_.system_dialog(open); });
    // While a file dialog is open the window keeps being drawn, its controls taking no input.
    kavro_os::dialogs::set_pump(kavro_os::window::dialog_pump(ctx));
    add_app_commands(commands_);
    kavro_os::folders::create_all(folders_.data);
    kavro_os::folders::create_all(folders_.projects);
    applog::start_step("app: new");
    std::optional<std::string> prefs_said;
    prefs_ = prefs::Prefs::load(folders_.data, prefs_said);
    if (prefs_said) toast(*prefs_said, true);
    prefs::publish(prefs::edit_settings(prefs_));
    editor::cutout::install_models(folders_.data);
    // The colour popups show the brand kit's colours from the first frame on.
    editor::yours::show_brand_colours(kavro_core::brand_kit::list(editor::yours::kit_of(folders_.data)));
    take_shared_presets();
    if (const auto said = editor::keymap::install(prefs_.kept)) {
        toast(*said, true);
    }
    crash_ui = feedback::crash::CrashUi::load(folders_.data);
    notes_pending = updates::whats_new_of(*this).pending();
    tidy_data_at_start();
    // The projects are listed on a job: a slow or odd projects folder never holds the first frame.
    refresh_later();
    applog::start_step("app: projects asked for");
}

editor::commands::Result KavroApp::run_command(std::string_view id, double now) {
    const auto [head, tail] = editor::commands::head_and_tail(id);
    if (editor_) {
        return commands().run(*session(), head, {now, tail});
    }
    return commands_.run_without_session(head, {now, tail});
}

void KavroApp::finish_writes(std::chrono::milliseconds limit) {
    // A model download stops at its next piece; what it fetched stays for the next start to resume.
    if (first_start_.ui.job) first_start_.ui.job->stop->store(true);
    if (editor_ && session()->save_pending()) {
        session()->save_now();
    }
    if (!jobs_.wait(limit)) {
        applog::line("quit: a save was still being written");
    }
    jobs_.leave();
    open_mark_.clear();  // the run ends as it should: its project is no longer open
}

void KavroApp::go(Page page) {
    home.home_menu.reset();
    home.renaming.reset();
    if (opening_.id && page != Page(page::Project{*opening_.id})) {
        stop_opening();  // the page it was for is left
    }
    page_ = std::move(page);
}

void KavroApp::toast(std::string_view text, bool flagged) {
    if (flagged) {
        applog::line(fmt::format("said: {}", text));
    }
    show_toast(toasts_, text, flagged, toast_clock_());
}

void KavroApp::handle(Done done) {
    std::visit(Overloaded{
                   [&](done::Made& m) { take_made(m); },
                   [&](done::Duplicated& d) {
                       if (d.outcome.index() == 1) {
                           didnt_work(std::get<1>(d.outcome));
                       } else {
                           refresh_later();
                       }
                   },
                   [&](done::Exported& e) {
                       if (e.error) {
                           didnt_work(*e.error);
                       } else {
                           toast(fmt::format("{} was exported.", e.name), false);
                       }
                   },
                   [&](done::Saved& s) { take_saved(s); },
                   [&](done::Unpacked& u) { take_unpacked(u); },
                   [&](done::Read& r) { take_read(std::move(r)); },
                   [&](done::Template& t) { take_template(std::move(t)); },
                   [&](done::Said& s) {
                       toast(s.text, false);
                       if (brand) {
                           brand->kit = kavro_core::brand_kit::list(editor::yours::kit_of(folders_.data));
                       }
                   },
                   [&](done::Listed& l) { take_listed(std::move(l)); },
                   [&](done::Glanced& g) { take_glanced(g); },
                   [&](done::Opening& o) { take_opening(std::move(o)); },
                   [&](done::VersionRead& r) {
                       if (editor_ && session()->id == r.project) {
                           session()->reverted(std::move(r));
                       }
                   },
               },
               done);
}

void KavroApp::didnt_work(std::string_view error) { toast(fmt::format("That didn\u2019t work: {}", error), true); }

void KavroApp::take_made(const done::Made& made) {
    // The home lists are read on a job: reading every project file can hold a frame, and the editor opening now
    // covers them anyway.
    refresh_later();
    if (const auto* error = std::get_if<std::string>(&made.outcome)) {
        didnt_work(*error);
        return;
    }
    const auto& left_out = std::get<std::vector<LeftOut>>(made.outcome);
    for (std::size_t i = 0; i < left_out.size() && i < 3; ++i) {
        toast(left_out[i].line(" wasn\u2019t added: "), true);
    }
    if (made.open_after) {
        open(made.id);
    }
}

void KavroApp::take_saved(const done::Saved& saved) {
    // A project seen for the first time has its first version written while its editor is being built, and that
    // write can end before the editor is shown: it is that editor's.
    editor::Session* open = session();
    if (open == nullptr && opening_.building) {
        open = &editor::lifecycle::session(*opening_.building->state);
    }
    if (open == nullptr || open->id != saved.project) {
        if (saved.error) {
            toast(fmt::format("Couldn\u2019t save: {}", *saved.error), true);
        }
        return;
    }
    const auto failed = open->saved(saved);
    if (saved.what == done::Saved::What::Current && editor_) {
        // A revert, its undo or redo may have put back another voiceover, or taken it away: the session has looked
        // for it again.
        editor_->media.reread_voice(*editor_);
    }
    if (failed) {
        toast(fmt::format("Couldn\u2019t save: {}", *failed), true);
    } else if (saved.what == done::Saved::What::Save && !saved.error) {
        // The top bar's "Auto saved" time: the store stamped the file about now.
        const auto now = std::chrono::system_clock::now();
        open->doc.project.updated_at = kavro_core::utc::rfc3339_ms(now);
        open->editing.saved_at = now;
    }
}

void KavroApp::take_unpacked(const done::Unpacked& unpacked) {
    if (unpacked.outcome.index() == 1) {
        didnt_work(std::get<1>(unpacked.outcome));
        return;
    }
    if (unpacked.foreign) {
        // A project of the assistant edition is not kept here (the job took it out again).
        toast("This project was made in Kavro AI — open it there.", false);
        return;
    }
    refresh_later();
    // The assistant's lists of projects and chats take the new project in too.
    if (chat) chat->refresh = true;
    open(std::get<0>(unpacked.outcome));
}

void KavroApp::take_listed(done::Listed listed) {
    lists_.listing = false;
    for (const StoreError& error : listed.refused) {
        failed(error);
    }
    // The assistant's lists show its projects as the files now name them.
    if (listed.changed && chat) chat->refresh = true;
    take_listing(std::move(listed));
    if (std::exchange(lists_.list_again, false)) {
        refresh_later();
    }
}

void KavroApp::take_glanced(done::Glanced& glanced) {
    lists_.glancing.erase(glanced.id);
    if (std::any_of(lists_.projects.begin(), lists_.projects.end(),
                    [&](const home::view::HomeProject& p) { return p.id == glanced.id; })) {
        lists_.glances[glanced.id] = std::move(glanced.pictures);
    }
}

void KavroApp::sync_library() {
    // The service runs while an account of the maker's server is signed in (a running one makes `start` do
    // nothing) and stops when nobody is; the local test account has no client and so no service. Another user
    // signed in gets a service of their own.
    const auto* in = account_->state ? std::get_if<kavro_net::account::SignedIn>(&*account_->state) : nullptr;
    net_.server_set = account_->client != nullptr;
    if (account_->client && in != nullptr && !in->user.id.empty()) {
        net_.library_api = account_->client;
        net_.account_id = in->user.id;
        net_.account_base = account_->client->base();
        net_.pictures->set_footage(library::web::Footage{account_->client, net_.account_base});
    } else {
        net_.pictures->set_footage(std::nullopt);
        net_.library_api.reset();
        net_.account_id.clear();
        net_.account_base.clear();
    }
    if (net_.library.on() && net_.library.who() != net_.account_id) {
        net_.library.stop();
        net_.library.set_who({});
    }
    if (net_.library_api && !library_removing_->load(std::memory_order_acquire)) {
        net_.library.set_who(net_.account_id);
        net_.library.start(net_.library_api, waker());
    }
}

void KavroApp::sync_cloud() {
    // The backup runs while an account of the maker's server is signed in; the local test account (no client) has
    // none.
    const auto* in = account_->state ? std::get_if<kavro_net::account::SignedIn>(&*account_->state) : nullptr;
    if (account_->client && in != nullptr) {
        const bool was_running = cloud_->running();
        cloud_->start(account_->client, waker());
        // A backup that starts after the projects were listed hears of them at once: the lists are read again only
        // while no job runs, and the assistant edition may keep one running for long.
        if (!was_running && cloud_->running()) cloud_->saw(lists_.seen);
    } else {
        cloud_->stop();
    }
}

void KavroApp::ui(kavro_os::window::Context& ctx) {
    crash_reports::set_page(page_name(page_));
    sync_cloud();
    sync_library();
    gui_.begin_frame(ctx);
    backdrop::begin_frame(ctx);
    const ui::Ui root = ui::begin_root(gui_);
    page_ui(root, ctx);
    ui::end_root();
    mcp_.frame_done(gui_.a11y());
    if (!first_frame_) {
        first_frame_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    }
}

namespace {

// The assistant edition's chat, made on the first frame; then its turns and video runs are moved on.
void assistant_tick(KavroApp& app, kavro_os::window::Context& ctx) {
    if (!app.chat) {
        app.chat = std::make_shared<chat::screens::ChatUi>();
        app.chat_turn = chat::screens::quit_stopper(*app.chat);
        // A prepared reply to play instead of asking a provider, for trying the chat without one.
        if (const auto script = kavro_os::folders::env("KAVRO_AI_SCRIPT")) {
            app.chat->agent.script = chat::script::read_script(*script);
        }
    }
    chat::agent_chat::tick(*chat::screens::host_of(app, *app.chat, &ctx));
    chat::screens::video_tick(app, *app.chat, ctx);
}

}  // namespace

void KavroApp::page_ui(const ui::Ui& root, kavro_os::window::Context& ctx) {
    // The splash face's eyes and wink are asked for before the editor's icons, which would keep them from the
    // short splash otherwise.
    if (account_->splash_showing()) {
        for (std::size_t piece : {1, 2}) (void)icons::intro::texture(root, piece, account::SPLASH_FACE_SIZE * 1.6f);
    }
    prepare_look(ctx);
    const theme::Palette palette = theme::Palette::of(prefs_.night);
    take_results();
    carried_exports_.poll(editor_services());
    mcp_.frame(*this, ctx);
    if (flavor::FLAVOR.load() == 1) {
        assistant_tick(*this, ctx);
    }
    updates_->tick(editor_busy(*this));

    // Menu bar choices made since the last frame, in the order chosen.
    mac_menu::run(*this, ctx);
    if (menu_bar_) {
        menu_bar::take_keys(*menu_bar_, *this, ctx);
    }
    if (closing_now(ctx)) {
        return;
    }

    if (account_screens(root, ctx, palette)) {
        return;
    }
    if (onboarding_screen(root, ctx)) {
        return;
    }
    // A version the server no longer serves shows only the screen that says so.
    if (auto* front = dynamic_cast<updates::Updates*>(updates_.get())) {
        if (const auto message = front->must_update()) {
            if (!must_update_since_) must_update_since_ = Clock::now();
            if (const auto download =
                    updates::ui::must_update(*front, root, ui::content_rect(), *message, editor_busy(*this),
                                             *must_update_since_, must_update_unopened_)) {
                // A new try says nothing until it, too, has found nothing to open the address.
                must_update_unopened_.clear();
                updates::open_download(*this, *download);
            }
            return;
        }
        must_update_since_.reset();
        must_update_unopened_.clear();
    }

    // The home lists are read again every few seconds while no job runs.
    if (Clock::now() - refreshed_at_ > REFRESH_EVERY && jobs_.running() == 0) {
        refresh_later();
    }

    expire_toasts(toasts_, toast_clock_());

    ui::Rect content = ui::content_rect();
    const ui::Rect strip{content.min_x, content.min_y, content.max_x, content.min_y + menu_bar::HEIGHT};
    // While a screen recording runs the window is the recording bar alone: the menu strip would cover its top.
    const bool strip_shown = menu_bar_ && !editor_recording(*this);
    if (strip_shown) {
        content.min_y = strip.max_y;
    }
    const PageLayout layout = page_layout(content);
    chrome::drag_area(root, layout.drag_strip, "top");
    ui::fill_rect(root, content, palette.bg);
    const bool editor = draw_pages(root, ctx, content, layout);
    if (strip_shown && !editor_recording(*this)) {
        menu_bar::draw(*menu_bar_, *this, root, strip);
    }

    if (!editor && !first_page_after_) {
        first_page_after_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    }
    ask_next_frame(ctx);
}

void KavroApp::use_account(std::shared_ptr<kavro_net::account::Account> client, bool inline_calls) {
    if (client) rules_base_ = client->base();
    account_ = std::make_unique<account::AccountUi>(std::move(client), inline_calls);
    // The first start of a version plays the reel; later starts a short variant.
    if (account_->splash_start) {
        const bool first = prefs::splash_reel(prefs_) != REEL_VERSION;
        if (first) {
            prefs::set_splash_reel(prefs_, REEL_VERSION);
            save_prefs();
        }
        account_->set_splash(!first, account::splash::kind_now());
    }
    ask_rules();
}

void KavroApp::use_no_account_server() {
    // The screens tell the user what is off; the log keeps what a developer needs to turn it on.
    applog::record(applog::Level::Warn, "kavro_editor::account",
                   "no account server: sign-in, cloud backup and the Kavro library are off (start with "
                   "KAVRO_ACCOUNT_BASE naming the server, or build with KAVRO_ACCOUNT_SIGN_IN on)");
    rules_base_.clear();
    account_ = std::make_unique<account::AccountUi>(account::AccountUi::NoServer{});
}

void KavroApp::use_onboarding(std::vector<kavro_net::models::SpeechModel> models,
                              kavro_net::models::DownloadOptions download) {
    first_start_.models = std::move(models);
    first_start_.download = std::move(download);
    first_start_.allowed = true;
}

account::onboarding::Setup KavroApp::onboarding_setup() {
    return account::onboarding::Setup{
        .data_folder = folders_.data,
        .models = first_start_.models ? *first_start_.models : account::onboarding::ready_models(flavor::FLAVOR.load()),
        .library = &net_.library,
        .repaint = waker(),
        .finish =
            [this] {
                prefs::set_onboarded(prefs_, true);
                save_prefs();
            },
        .download = first_start_.download,
    };
}

bool KavroApp::onboarding_screen(const ui::Ui& root, kavro_os::window::Context& ctx) {
    const bool signed_in = account_->signed_in();
    const auto setup = onboarding_setup();
    if (first_start_.allowed && signed_in && !prefs::onboarded(prefs_)) {
        // Where nothing is to be fetched the screen ends in its first frame and the pages show in that frame.
        if (!account::onboarding::screen(first_start_.ui, setup, root, ui::content_rect(), ui::clock())) {
            ctx.repaint_after(std::chrono::milliseconds(120));
            return true;
        }
    }
    account::onboarding::fill_in_quietly(first_start_.ui, setup, prefs::onboarded(prefs_), signed_in);
    return false;
}

bool KavroApp::account_screens(const ui::Ui& root, kavro_os::window::Context& ctx, const theme::Palette& palette) {
    for (const auto& [job, result] : account_->poll(ctx.focused(), waker())) {
        // Signing out closes the settings sheet; the sign-in screen shows next.
        if ((job == account::Job::SignOut || job == account::Job::DeleteAccount) && result) {
            settings_->close();
        }
    }
    if (const auto within = account_->repaint_within()) {
        ctx.repaint_after(*within);
    }
    if (account_->busy) {
        ctx.repaint_after(std::chrono::milliseconds(250));
    }
    if (account_->splash_showing()) {
        account::splash_screen(*account_, root, ui::content_rect());
        return true;
    }
    if (!account_->wants_sign_in()) {
        return false;
    }
    expire_toasts(toasts_, toast_clock_());
    const ui::Rect content = ui::content_rect();
    chrome::drag_area(root, page_layout(content).drag_strip, "top");
    account::sign_in_screen(*account_, root, palette, content);
    overlays::toasts(*this, root, content);
    ask_next_frame(ctx);
    return true;
}

void KavroApp::prepare_look(kavro_os::window::Context& ctx) {
    // The interface zoom of the preferences, before the fonts are drawn for the pixels it gives.
    const float zoom = prefs::ui_scale(prefs_);
    const bool zoomed = std::abs(ctx.zoom() - zoom) > 0.001f;
    if (zoomed) {
        ctx.set_zoom(zoom);
    }
    // The editor's icons are rasterised on a worker while the home page shows, again when the zoom changes their
    // pixel sizes.
    if (zoomed || !fonts_installed_) {
        icons::prepare_editor(gui_);
    }
    // Fonts, once.
    if (!fonts_installed_) {
        applog::start_step("fonts: install");
        fonts::install(gui_);
        editor::emoji_text::install();
        fonts_installed_ = true;
        applog::start_step("fonts: installed");
    }
    // The look, when it changed.
    if (theme_applied_ != prefs_.night) {
        theme::apply(theme::Palette::of(prefs_.night));
        theme_applied_ = prefs_.night;
    }
}

void KavroApp::take_results() {
    // A dialog that could not be shown says so.
    if (auto problem = dialogs_.take_problem()) {
        toast(*problem, true);
    }
    // A folder nothing could show is said with its path, which the toast copies.
    if (auto unshown = dialogs_.take_unrevealed()) {
        const std::string path = unshown->string();
        const std::string said = os::not_shown_text(path);
        applog::line(fmt::format("said: {}", said));
        show_toast(toasts_, said, true, toast_clock_(), path);
    }
    // So is a web address nothing could open, which the toast copies; the screen of a version that must be
    // updated draws no toasts and says it under its buttons, the address in the sentence.
    if (auto unopened = dialogs_.take_unopened()) {
        std::string said = os::not_opened_text(*unopened);
        applog::line(fmt::format("said: {}", said));
        if (must_update_since_) {
            must_update_unopened_ = std::move(said);
        } else {
            show_toast(toasts_, said, true, toast_clock_(), *unopened, "Copy address");
        }
    }

    // Results of background jobs, in the order sent.
    for (auto& done : jobs_.drain()) {
        if (!std::holds_alternative<done::Saved>(done) && !std::holds_alternative<done::Listed>(done) &&
            !std::holds_alternative<done::Opening>(done) && !std::holds_alternative<done::Glanced>(done) &&
            !std::holds_alternative<done::VersionRead>(done)) {
            busy_.reset();
        }
        handle(std::move(done));
    }
}

void KavroApp::new_chat() {
    if (chat) chat::screens::new_chat(*chat);
}

bool KavroApp::closing_now(kavro_os::window::Context& ctx) {
    // Closing. Closing the window over a project goes back home instead of quitting. Quitting (the menu's Quit, or
    // the system asking the program to end: SIGTERM, Ctrl+C) leaves the project as going home does, its unsaved
    // changes saved (the exit waits for the write) and its playhead kept, and quits in the same frame. Nothing more
    // is drawn: the window closes after this frame.
    if (quit_asked_ && !quit_unsaved_ && editor_ && session()->editing.save_error) {
        // The project's changes live only in memory while its saves fail: quitting asks first. (The system's own
        // quit can't be held; it saves as it can and leaves.)
        quit_asked_ = false;
        home.confirm = confirm::QuitUnsaved{*session()->editing.save_error};
        return false;
    }
    if (quit_asked_ || (!closing_ && ctx.quit_requested())) {
        quit_asked_ = false;
        closing_ = true;
        drop_editor();
        stop_opening();
        ctx.close();
        return true;
    }
    if (!closing_ && os::RELAUNCH.load()) {
        closing_ = true;
        ctx.close();
    } else if (!closing_ && ctx.close_requested() && std::holds_alternative<page::Project>(page_)) {
        ctx.cancel_close();
        leave_editor();
    }

    return false;
}

bool KavroApp::draw_pages(const ui::Ui& root, kavro_os::window::Context& ctx, const ui::Rect& content,
                          const PageLayout& layout) {
    const auto* project = std::get_if<page::Project>(&page_);
    const bool notes_escaped = (update_ui.open || update_ui.beta.open) && updates::ui::take_keys(ctx);
    feedback::panel::take_keys(feedback_ui, gui_);
    if (project == nullptr && !settings_->page()) {
        const auto pressed = ctx.pressed_keys();
        keys::handle(*this, pressed);
    }
    // The assistant's lists, limits and set-up AIs are kept up to date whichever page shows (Settings › General
    // and Usage read them); the home and All projects pages bring them up to date themselves.
    if (chat && !std::holds_alternative<page::Home>(page_) && !std::holds_alternative<page::Projects>(page_)) {
        chat::screens::update(*this, *chat, ctx);
    }
    const bool editor = project != nullptr && draw_editor(*this, root, content, ctx);
    if (!editor) {
        if (std::holds_alternative<page::Home>(page_) && chat) {
            chat::screens::page(*this, *chat, root, layout.page, ctx);
        } else if (std::holds_alternative<page::Home>(page_)) {
            home::page(*this, root, layout.page);
        } else if (std::holds_alternative<page::Projects>(page_) && chat) {
            chat::all_projects::page(*this, *chat, root, layout.page);
        } else if (std::holds_alternative<page::Templates>(page_)) {
            templates::page(*this, root, layout.page);
        } else if (project != nullptr) {
            project_page::page(*this, root, layout.page);
        }
        frame::top_bar(*this, root, layout.top_bar);
        frame::rail(*this, root, layout.rail);
        if (std::holds_alternative<page::Home>(page_)) {
            overlays::file_drop(*this, root, layout.page);
        }
        overlays::menus(*this, root);
        if (trash_open_) {
            trash::drawer(*this, root, content);
        }
    }
    // While a screen recording runs the window is the recording bar and nothing else: whatever floats over the
    // pages would sit on the recorded screen.
    if (editor && editor_recording(*this)) return editor;
    overlays::confirm(*this, root, content);
    if (!editor) {
        palette::palette(*this, root, layout.page);
        brand_card::card(*this, root, content);
    }
    cloud::dialog::dialog(*this, root, content);
    feedback::crash::card(*this, crash_ui, root, content);
    feedback::panel::feedback(*this, feedback_ui, root, content, page_name(page_), feedback_trigger_);
    settings_->draw(*this, root, content);
    env_check.window(*this, root, content);
    guide::window(*this, guide_ui, root, content);
    updates::overlays(*this, root, content, layout.top_bar.max_y, notes_escaped,
                      dynamic_cast<updates::Updates*>(updates_.get()), editor_busy(*this));
    overlays::toasts(*this, root, content);
    mcp_page::overlay(*this, root, content);
    if (const auto* in = account_->state ? std::get_if<kavro_net::account::SignedIn>(&*account_->state) : nullptr;
        in != nullptr && in->offline) {
        account::offline_pill(root, prefs_.night, content);
    }

    return editor;
}

void KavroApp::ask_next_frame(kavro_os::window::Context& ctx) {
    // Next frame. A click or a key may have changed what was drawn before it in this frame: one more frame shows it.
    if (ui::pointer_changed() || !ctx.pressed_keys().empty()) {
        ctx.repaint_after(std::chrono::milliseconds(0));
    }
    if (jobs_.mode() == JobMode::Threads) {
        // Toasts and jobs keep the frames coming on every page, so that a toast leaves on time and a result shows.
        // A listing wakes the frame loop when it is done and needs no quick frames meanwhile.
        const bool lively = !toasts_.empty() || jobs_.running() > (lists_.listing ? 1u : 0u) || dialogs_.revealing();
        ctx.repaint_after(lively ? std::chrono::milliseconds(250) : std::chrono::milliseconds(3000));
    }
}

}  // namespace kavro_editor::app
