#pragma once
// The application object: the actions of the pages over the parts it holds (`AppParts`: folders, preferences, the
// project store, the home lists, the current page, background jobs, toasts, the open editor) and the frame loop
// the window shell calls once per frame.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/crash.h"
#include "kavro_editor/account/onboarding.h"
#include "kavro_editor/app/app_parts.h"
#include "kavro_editor/app/editor_seam.h"
#include "kavro_editor/app/folders.h"
#include "kavro_editor/app/home_lists.h"
#include "kavro_editor/app/home_state.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/app/opening.h"
#include "kavro_editor/app/pages.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/app/toasts.h"
#include "kavro_editor/brand_ui.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/dialogs.h"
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
    /// Switches to a page: closes the open home menu and ends a rename in progress.
    void go(Page page) override;
    void new_chat() override;
    /// Opens a project: logs it, records it as last opened, shows its page and reads it through the store on a
    /// job (inline jobs read it at once), which also builds the editor's document; the editor of that page is
    /// built by the editor screen from the result (see `draw_editor`). Until then the page says it is opening; a
    /// project the store refuses shows the refusal on its page. A later `open`, `close_editor` or leaving the
    /// page drops an opening still under way.
    void open(std::string_view id) override;
    /// Leaves the open project: stops a running export, saves what is pending, drops the editor (its document is
    /// freed on a job), goes home and reads the home lists again on a job; the home page shows the lists it had
    /// until the new ones arrive.
    void close_editor();
    /// Shows the keyboard shortcuts: the open editor's list over the editor, else the settings sheet's page.
    void show_shortcuts();
    /// The project the "Last opened" card offers: the most recently opened one still listed, else the first
    /// listed; none when nothing is listed.
    [[nodiscard]] std::optional<home::view::HomeProject> last_opened() const override;

    // Toasts and jobs.
    /// Shows a toast; a flagged one lasts 10 s and is written to the log as "said: {text}".
    void toast(std::string_view text, bool flagged) override;

    // The projects kept on the account.
    /// Opens the dialog of the projects on the account and starts reading them; nothing without an account.
    void open_cloud_dialog() override;
    /// Applies the message of the dialog's finished job, if one arrived.
    void cloud_done();
    /// Deletes a project from the account, or brings it back to this computer (the dialog must be open).
    void cloud_delete(const std::string& id);
    void cloud_restore(const std::string& id);

    // Project operations.
    /// Reads the home lists again (own projects with folder sizes, free disk space, trash); returns its time.
    Clock::time_point refresh();
    /// Reads the home lists on a job; the home page shows them when they arrive. When a listing is already under
    /// way, another starts once it is in (what it read may predate the change that asked).
    void refresh_later();
    /// Makes a change to the store on the next listing's job, before it lists (so after every change asked for
    /// before, in order); a refusal is toasted ("That didn’t work: …") when the listing comes in.
    void change_store(StoreChange change) override;
    /// Makes an empty own-footage project named after today on a job and opens it when it is made; a failure is
    /// toasted.
    void create_empty() override;
    /// Picks pictures and videos ("Choose pictures and videos") and makes a project of them (`create_with_files`);
    /// a cancelled or empty choice does nothing.
    void choose_files() override;
    /// Makes a new own-footage project from the media files among `files` (picked, dropped on the home page, or
    /// from the menu): the project is made at once, its files are copied in and laid on its main track by a job,
    /// and the result opens it. With no media file among them: "Only pictures and videos start a project.".
    void create_with_files(std::vector<std::filesystem::path> files) override;
    /// Picks pictures and videos and adds them to the open project's media bin (`editor_import` without placing).
    void editor_import_dialog();
    /// Adds files to the open project's media bin on a job, and with `place` also onto the end of its main track;
    /// nothing happens when no project is open.
    void editor_import(std::vector<std::filesystem::path> files, bool place);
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
    /// Asks for a project package and unpacks it into a new project on a job; the result opens the project (or
    /// says why not) when it arrives. Nothing happens when the dialog is cancelled.
    void open_kavro_file() override;
    /// Asks where to save a listed project's package and writes it on a job; the result is a toast. A project that
    /// is not listed or a cancelled dialog does nothing.
    void export_project(std::string_view id) override;
    /// Asks where to write project `id`'s package (named after `name`) and writes it on a job; any project of the
    /// store, listed on the home page or not (a chat's video project).
    void export_package(std::string_view id, const std::string& name) override;
    /// Renames a listed project on a job (`change_store`); an unchanged, empty or too long name is ignored.
    void rename(std::string_view id, std::string_view name) override;
    /// Renames project `id` of the store (listed on the home page or not: a chat's project) to the checked `name`
    /// on the next listing's job (`change_store`); a refusal says that the project keeps `old_name`.
    void rename_project(std::string_view id, std::string name, std::string old_name) override;
    /// Copies a project on a job.
    void duplicate(std::string_view id) override;
    /// Moves projects to the trash on a job (`change_store`); the selection is cleared at once.
    void trash_projects(const std::vector<std::string>& ids) override;
    /// Shows a project's folder in the file manager (canned dialogs: recorded in their revealed list).
    void reveal(std::string_view id) override;
    /// Grid (false) or list (true) view; clears the selection and saves the preferences.
    void set_list_view(bool list) override;
    /// Uses another projects root.
    void set_projects_root(const std::filesystem::path& folder);
    /// Asks for a projects folder ("Choose a projects folder"); unless cancelled or the one in use, records it in
    /// the data folder and switches to it ("Projects now in {}"), or says why it could not ("Couldn't use that
    /// folder: {}").
    void pick_projects_folder() override;
    /// Empties the data folder's cache on a job and says how much it freed ("Cache cleared — {} freed"); `then`
    /// runs on the job's thread afterwards.
    void clear_cache(std::function<void()> then = {}) override;
    /// Deletes the smooth-playback copies of every project on a job and says how much that freed ("Copies deleted
    /// — {} freed"); `then` runs on the job's thread afterwards.
    void delete_copies(std::function<void()> then = {}) override;
    /// Stops the library service, then on a job (once its thread has left) deletes the data folder's library,
    /// puts the starter library back, publishes what is kept now and says so ("Downloaded library removed — items
    /// download again when used"); `then` runs on the job's thread afterwards. A signed-in account's service starts
    /// again on the next frame and downloads what is used, as on a first start.
    void remove_library_downloads(std::function<void()> then = {}) override;
    /// A project's preview pictures, read on a job once while it stays listed; none until they arrive.
    [[nodiscard]] std::vector<std::string> glance_of(std::string_view id) override;

    // Templates.
    /// Keeps the open project as a video template (newest first, at most 20), saves the preferences and says so; a
    /// project that cannot be a template says "Only a video of your own with pictures or clips can be a template.".
    /// Nothing happens without an open project.
    void save_as_template();
    /// Makes a new own-footage project in the template's frame and reads the filling's files into it on a job; the
    /// result opens the project, whose editor is then filled from the template.
    void fill_template(templates::Filling filling) override;
    /// Asks for pictures and videos and makes a new own-footage project of them (in the next-project shape) on a
    /// job; the result opens the project, whose editor then puts the text template at its start or its end. A
    /// cancelled choice or one without pictures and videos does nothing.
    void use_template(templates::TextTemplate use) override;
    /// The presets folder's preset lists, each one that reads, replace ours (at start, and when the user switches to
    /// a folder that already holds presets).
    void take_shared_presets() override;
    /// Takes every kept template with this id out of the list and saves the preferences at once.
    void remove_template(std::string_view id) override;

    // The brand kit card.
    /// Opens the brand kit card with the kit read afresh.
    void open_brand_kit();
    /// Adds picked files to the brand kit on a job; the result is said and the open card shows the kit again.
    void add_brand_files(std::vector<std::filesystem::path> files) override;
    void brand_kit_changed() override;

    // Trash drawer.
    /// Opens the drawer, showing the trash as last listed while it is read afresh on a job, or closes it.
    void open_trash(bool open) override;
    /// Restore, delete and empty run on a job (`change_store`), and the drawer shows the trash read after them.
    void restore(std::string_view id) override;
    void delete_forever(std::string_view id) override;
    void empty_trash() override;

    // Home lists and state.
    /// The home projects that pass the shape filter, sorted as the preferences say.
    [[nodiscard]] std::vector<home::view::HomeProject> shown() const override;

    // Preferences and the look.
    /// Writes the preferences now (UI thread).
    void save_prefs() const override;
    /// The preferences as they are now, for another thread to write: the returned call (any thread, once) writes
    /// them unless a later save came first, so an older copy never replaces a newer file. Keeps a slow disk's
    /// write out of the UI thread's frame where a worker starts anyway (an export).
    [[nodiscard]] std::function<void()> prefs_writer() const;

    /// The system's sound output, opened the first time it is asked for.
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
    [[nodiscard]] const account::onboarding::OnboardUi& onboarding() const { return onboard_; }

    void beta_switch(bool on) override;
    void join_beta() override;
    void start_backup() override;
    [[nodiscard]] bool beta_on() const override;

    /// Asks the loop to close the window at the end of the next frame.
    void quit() { quit_asked_ = true; }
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
    /// Runs menu id `id` ("new:9:16": command "new" with the argument "9:16") from the table in force; `now` is
    /// this frame's toolkit clock in seconds.
    editor::commands::Result run_command(std::string_view id, double now = 0) override;
    /// The services the editor screen, its panels and its windows are drawn with (toasts, dialogs, preferences,
    /// the settings sheet and the open project); they stay valid as long as the application.
    [[nodiscard]] const editor::Services& editor_services() override;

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
    /// The first start's downloads (not while jobs run inline, unless a test asks for them).
    account::onboarding::OnboardUi onboard_;
    bool onboarding_allowed_ = false;
    std::optional<std::vector<kavro_net::models::SpeechModel>> onboard_models_;
    kavro_net::models::DownloadOptions onboard_download_ = kavro_net::models::app_options();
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
    void handle(Done done);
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
    /// Drops the open editor, if any, as leaving its project does: a running export stops (and says so), a pending
    /// save moves into its write job, the playhead goes into the preferences (written on a job), and the document
    /// and undo steps are freed on a job.
    void drop_editor();
    /// Takes the result of an opening: kept for the editor screen unless a later opening or leaving the page
    /// overtook it.
    void take_opening(done::Opening opening);
    /// Drops the opening under way, if any: its job stops building and its result is ignored.
    void stop_opening();
    void failed(const StoreError& error);
    [[nodiscard]] std::function<void()> waker();

    /// What `editor_services` hands out, made on first use.
    struct EditorHost;
    std::shared_ptr<EditorHost> editor_host_;
    /// Set while the downloaded library is being removed: the library service is not started again until then.
    std::shared_ptr<std::atomic<bool>> library_removing_ = std::make_shared<std::atomic<bool>>(false);

  public:
    /// The MCP server: outside AI applications' tool calls, run once a frame.
    [[nodiscard]] mcp_tools::Server& mcp() { return mcp_; }
    [[nodiscard]] mcp_tools::Server* mcp_server() override { return &mcp_; }

  private:
    mcp_tools::Server mcp_;
};

}  // namespace kavro_editor::app
