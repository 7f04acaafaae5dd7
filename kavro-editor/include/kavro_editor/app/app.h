#pragma once
// The application object: the actions of the pages over the parts it holds (`AppParts`: folders, preferences, the
// project store, the home lists, the current page, background jobs, toasts, the open editor) and the frame loop
// the window shell calls once per frame.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/crash.h"
#include "kavro_editor/account/onboarding.h"
#include "kavro_editor/app/app_parts.h"
#include "kavro_editor/app/editor_seam.h"
#include "kavro_editor/app/folders.h"
#include "kavro_editor/app/home_lists.h"
#include "kavro_editor/app/home_state.h"
#include "kavro_editor/app/import_log.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/app/opening.h"
#include "kavro_editor/app/pages.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/app/toasts.h"
#include "kavro_editor/brand_ui.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/media_actions.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/home/view.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/services.h"
#include "kavro_editor/templates/model.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::account {
class SettingsSheet;
}
namespace kavro_editor::editor {
struct Services;
}

namespace kavro_editor::app {

/// The overrides do what `PageServices` and `chat::AppSide` say of them.
class KavroApp : public AppParts {
  public:
    /// Makes the application over the program's project store; creates the data folder and the projects root
    /// (failures are ignored), loads the preferences and reads the project list once. Never fails.
    KavroApp(Folders folders, kavro_os::window::Context& ctx, JobMode jobs);
    /// The same over a given store (tests).
    KavroApp(Folders folders, kavro_os::window::Context& ctx, JobMode jobs, std::shared_ptr<ProjectStore> store);

    /// Draws one frame (call between the toolkit's frame start and end).
    void ui(kavro_os::window::Context& ctx);

    // Pages.
    void go(Page page) override;
    void new_chat() override;
    void open(std::string_view id) override;
    /// Leaves the open project: a running export goes on (kept by the application), saves what is pending, drops the
    /// editor (its document is freed on a job), goes home and reads the home lists again on a job; the home page shows
    /// the lists it had until the new ones arrive.
    void close_editor();
    /// The person leaves the open project for Home: at once, or, while its saves fail, after asking
    /// ("Leave without saving?").
    void leave_editor();
    /// Why the open project's latest changes live only in memory: its last save failed; none while it saves.
    [[nodiscard]] std::optional<std::string> unsaved_reason();
    /// Shows the keyboard shortcuts: the open editor's list over the editor, else the settings sheet's page.
    void show_shortcuts();
    /// Opens the dialog of the projects kept on the account (its steps are the cloud dialog's own).
    void open_cloud_dialog() override;
    [[nodiscard]] std::optional<home::view::HomeProject> last_opened() const override;

    // Toasts and jobs.
    void toast(std::string_view text, bool flagged) override;

    // Project operations.
    /// Reads the home lists again (own projects with folder sizes, free disk space, trash); returns its time.
    Clock::time_point refresh();
    /// Reads the home lists on a job; the home page shows them when they arrive. When a listing is already under
    /// way, another starts once it is in (what it read may predate the change that asked).
    void refresh_later();
    void change_store(StoreChange change) override;
    void create_empty() override;
    void choose_files() override;
    void create_with_files(std::vector<std::filesystem::path> files) override;
    /// Picks pictures and videos and adds them to the open project's media bin (`editor_import` without placing).
    void editor_import_dialog();
    /// Adds files to the open project's media bin on a job, and with `place` also its pictures and videos onto the
    /// end of its main track; nothing happens when no project is open. Gives the import's number, by which
    /// `imports` tells what it came to once its files are in (0 when nothing started; a project closed first
    /// leaves it untold).
    std::uint64_t editor_import(std::vector<std::filesystem::path> files, bool place);
    [[nodiscard]] const ImportLog& imports() const { return imports_; }
    /// Asks for a folder ("Import a folder") and adds the media of its tree to the open project's bin on a job, each
    /// file's entry marked with the folder it came from; nothing happens on cancel or without an open project.
    void editor_import_folder();
    /// Adds the media of the tree under `folder` to the open project's bin on a job (the tree is walked there too),
    /// each entry marked with the folder it came from; a tree without files says so. Nothing without an open
    /// project.
    void editor_import_tree(const std::filesystem::path& folder);
    /// Asks for a picture or video and gives the clip `target` (a main-track cut or a layer) that media in place of
    /// its own, as one undoable step; the file is read on this thread. A file that gives no picture or video says
    /// "That file couldn't be used"; a cancelled dialog or no open project does nothing.
    void replace_clip(const editor::details::Target& target);
    /// Reads one file into the open project's media folder on this thread (a single picture or clip, as a clip's
    /// replacement or a background picture needs at once); room for at least one bin entry. Empty without a project.
    [[nodiscard]] ReadFiles read_one(const std::filesystem::path& file);
    void open_kavro_file() override;
    void export_project(std::string_view id) override;
    void export_package(std::string_view id, const std::string& name) override;
    void rename(std::string_view id, std::string_view name) override;
    void rename_project(std::string_view id, std::string name, std::string old_name) override;
    void duplicate(std::string_view id) override;
    void trash_projects(const std::vector<std::string>& ids) override;
    void reveal(std::string_view id) override;
    void set_list_view(bool list) override;
    /// Uses another projects root.
    void set_projects_root(const std::filesystem::path& folder);
    void pick_projects_folder() override;
    void clear_cache(std::function<void()> then = {}) override;
    void delete_copies(std::function<void()> then = {}) override;
    void remove_library_downloads(std::function<void()> then = {}) override;
    [[nodiscard]] std::vector<std::string> glance_of(std::string_view id) override;

    // Templates.
    /// Keeps the open project as a video template (newest first, at most 20), saves the preferences and says so; a
    /// project that cannot be a template says "Only a video of your own with pictures or clips can be a template.".
    /// Nothing happens without an open project.
    void save_as_template();
    void fill_template(templates::Filling filling) override;
    void use_template(templates::TextTemplate use) override;
    void take_shared_presets() override;
    void remove_template(std::string_view id) override;

    // The brand kit card.
    /// Opens the brand kit card with the kit read afresh.
    void open_brand_kit();
    void add_brand_files(std::vector<std::filesystem::path> files) override;
    void brand_kit_changed() override;

    // Trash drawer.
    void open_trash(bool open) override;
    void restore(std::string_view id) override;
    void delete_forever(std::string_view id) override;
    void empty_trash() override;

    // Home lists and state.
    [[nodiscard]] std::vector<home::view::HomeProject> shown() const override;

    // Preferences and the look.
    void save_prefs() const override;
    /// The preferences as they are now, for another thread to write: the returned call (any thread, once) writes
    /// them unless a later save came first, so an older copy never replaces a newer file. Keeps a slow disk's
    /// write out of the UI thread's frame where a worker starts anyway (an export).
    [[nodiscard]] std::function<void()> prefs_writer() const;

    [[nodiscard]] const std::shared_ptr<kavro_os::audio::Output>& audio_output() override;

    /// The process's start instant, set by the launcher's factory.
    void set_started(Clock::time_point started) { started_ = started; }
    /// Replaces the clock the toasts are shown and expire on (tests: a toast then lasts until the test moves it).
    void set_toast_clock(std::function<Clock::time_point()> clock) { toast_clock_ = std::move(clock); }
    /// Talks to the maker's account server through `client` from now on (the program's normal start; tests that
    /// give none keep the local test account); `inline_calls` runs each call on the UI thread (tests).
    void use_account(std::shared_ptr<kavro_net::account::Account> client, bool inline_calls);
    /// The normal start without an account server: nobody is signed in and the account-bound features say that no
    /// server is set up (the local test account stays for the test mode, an application built by a test).
    void use_no_account_server();
    /// Replaces the updater (tests); the account server named since then answers its rules.
    void use_updates(std::unique_ptr<services::Updates> front);
    /// Shows the first start's downloads with these models fetched through `download` (tests; the program uses
    /// the edition's models and shows the screen unless its jobs run inline).
    void use_onboarding(std::vector<kavro_net::models::SpeechModel> models,
                        kavro_net::models::DownloadOptions download);
    [[nodiscard]] const account::onboarding::OnboardUi& onboarding() const { return first_start_.ui; }

    void beta_switch(bool on) override;
    void join_beta() override;
    void start_backup() override;
    [[nodiscard]] bool beta_on() const override;

    /// Asks the loop to close the window at the end of the next frame.
    void quit() { quit_asked_ = true; }
    void leave_without_saving() override { close_editor(); }
    void quit_without_saving() override {
        quit_unsaved_ = true;
        quit_asked_ = true;
    }
    /// Draws the menus inside the window from now on (for a desktop without a global menu bar).
    void show_menu_bar() { menu_bar_.emplace(); }
    /// Shows the feedback panel's round button in the window's corner (the program does; the GUI tests, whose
    /// layouts do not leave room for it, do not unless they test it).
    void show_feedback_trigger() { feedback_trigger_ = feedback::panel::Trigger::Shown; }
    /// The in-window menu bar's state; none when it is not shown.
    [[nodiscard]] const std::optional<menu_bar::MenuBar>& menu_bar() const { return menu_bar_; }
    /// Before the program ends: saves the open project when a save is due and waits up to `limit` for the
    /// writes under way; what is still at work then ends with the process.
    void finish_writes(std::chrono::milliseconds limit);

    // ---- The open project ----
    /// Builds the editor of project `id` from its opening's result; true when the editor holds it and is to be drawn
    /// in this frame. With jobs on threads the editor comes a step per frame, so that no frame holds the UI thread
    /// for all of it: its state is built in one frame, the gaps the project was saved with are closed in the next,
    /// and it is installed and drawn in the one after (each step asks for the next frame). Inline jobs do it all
    /// at once.
    bool editor_for(std::string_view id);
    editor::commands::Result run_command(std::string_view id, double now = 0) override;
    [[nodiscard]] const editor::Services& editor_services() override;
    /// The MCP server: outside AI applications' tool calls, run once a frame.
    [[nodiscard]] mcp_tools::Server& mcp() { return mcp_; }
    [[nodiscard]] mcp_tools::Server* mcp_server() override { return &mcp_; }

  private:
    /// Adds the application's rows of the command table to `table` (app_commands.cpp); they act on this
    /// application, which outlives the table.
    void add_app_commands(editor::commands::Table& table);
    void page_ui(const ui::Ui& root, kavro_os::window::Context& ctx);
    /// Gives the updater the beta channel of the preferences and the maker's server's rules, once both are known.
    void ask_rules();
    /// Saves the beta channel's preference and tells the updater and the account client.
    void set_beta_channel(bool on);
    /// Whether the account client sends the beta channel: on the channel, or running a beta version.
    [[nodiscard]] bool beta_header() const;
    /// The maker's server the rules come from; empty while none is named.
    std::string rules_base_;
    /// The first start's downloads.
    account::onboarding::FirstStart first_start_;
    [[nodiscard]] account::onboarding::Setup onboarding_setup();
    /// The onboarding screen in place of the pages while it shows (true then), else the quiet top-up.
    bool onboarding_screen(const ui::Ui& root, kavro_os::window::Context& ctx);
    // The steps of `page_ui`, in order.
    /// The interface zoom, the editor's icons, the fonts once and the look when it changed.
    void prepare_look(kavro_os::window::Context& ctx);
    /// The account's answers of this frame, and the sign-in screen in place of the pages while nobody is signed in
    /// (true then).
    bool account_screens(const ui::Ui& root, kavro_os::window::Context& ctx, const theme::Palette& palette);
    /// A dialog's problem as a toast, then the results of background jobs in the order sent.
    void take_results();
    /// Starts or stops the content-library service as an account is signed in or not.
    void sync_library();
    /// Starts the account backup while an account is signed in, and stops it while nobody is.
    void sync_cloud();
    /// Quitting, relaunching, or closing the window over a project (which goes home); true when the window closes
    /// at the end of this frame and nothing more is drawn.
    bool closing_now(kavro_os::window::Context& ctx);
    /// The page (the editor, or a page with its frame), the overlays and the sheets; true when the editor drew.
    bool draw_pages(const ui::Ui& root, kavro_os::window::Context& ctx, const ui::Rect& content,
                    const PageLayout& layout);
    /// Asks for the next frame: at once after input, and soon while toasts or jobs are about.
    void ask_next_frame(kavro_os::window::Context& ctx);
    /// One job's result, by its kind.
    void handle(Done done);
    /// "That didn't work: …" as a flagged toast.
    void didnt_work(std::string_view error);
    void take_made(const done::Made& made);
    /// A save's end for the open editor's project (or the one being built), else said when it failed.
    void take_saved(const done::Saved& saved);
    void take_unpacked(const done::Unpacked& unpacked);
    /// The home lists read again, with the projects it could not list said.
    void take_listed(done::Listed listed);
    void take_glanced(done::Glanced& glanced);
    void take_read(done::Read read);
    void take_template(done::Template made);
    /// Gives a waiting template result to the editor of its project, once that editor exists.
    void fill_pending();
    /// Removes the temporary files interrupted writes left in the data folder and keeps its cache within the limits
    /// of the edit settings, on a job nothing waits for.
    void tidy_data_at_start();
    void take_listing(done::Listed listed);
    /// Starts reading the preview pictures of project `id` on a job.
    void glance_later(const std::string& id);
    /// Builds the state of project `id`'s editor from the opening's result (no gaps closed yet).
    void build_editor(std::string_view id);
    /// Makes the editor being built the open project's editor.
    void install_editor();
    /// Drops the open editor, if any, as leaving its project does: a running export goes on where the application keeps
    /// it, a pending save moves into its write job, the playhead goes into the preferences (written on a job), and the
    /// document and undo steps are freed on a job.
    void drop_editor();
    /// Takes the result of an opening: kept for the editor screen unless a later opening or leaving the page
    /// overtook it.
    void take_opening(done::Opening opening);
    /// Drops the opening under way, if any: its job stops building and its result is ignored.
    void stop_opening();
    void failed(const StoreError& error);
    [[nodiscard]] std::function<void()> waker();

    ImportLog imports_;

    /// What `editor_services` hands out, made on first use.
    struct EditorHost;
    std::shared_ptr<EditorHost> editor_host_;
    /// Set while the downloaded library is being removed: the library service is not started again until then.
    std::shared_ptr<std::atomic<bool>> library_removing_ = std::make_shared<std::atomic<bool>>(false);
    /// The MCP server that `mcp` gives.
    mcp_tools::Server mcp_;
};

}  // namespace kavro_editor::app
