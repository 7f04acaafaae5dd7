#pragma once
// What the application holds: its folders, the project store, the preferences, the toolkit, the current page, the
// home lists, background jobs, toasts, services, the open editor and the state of the pages outside it, with the
// accessors that read them. `KavroApp` adds the application's actions over these parts.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/crash.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/folders.h"
#include "kavro_editor/app/home_lists.h"
#include "kavro_editor/app/home_state.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/opening.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/app/pages.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/app/toasts.h"
#include "kavro_editor/brand_ui.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/cloud/hub.h"
#include "kavro_editor/editor/carried_exports.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/editor_ptr.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/feedback/crash.h"
#include "kavro_editor/feedback/feedback.h"
#include "kavro_editor/feedback/panel.h"
#include "kavro_editor/guide.h"
#include "kavro_editor/help_check.h"
#include "kavro_editor/menu_bar.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/services.h"
#include "kavro_editor/templates/model.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/updates/notes.h"
#include "kavro_editor/updates/whats_new.h"

namespace kavro_editor::account {
class SettingsSheet;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::editor {
class Session;
namespace edit {
class WriteLine;
}
}  // namespace kavro_editor::editor

namespace kavro_core::editor_doc {
struct EditorDoc;
}  // namespace kavro_core::editor_doc

namespace kavro_editor::app {

namespace fs = std::filesystem;

// The file dialogs are the editor screen's service; the application holds the one instance and hands it down.
using editor::Dialogs;
using editor::extension_of;
using editor::is_media;

/// What opening a project changed, for the person and for a tool's answer alike: the mends of the project file
/// (`kavro_core::validate::told`), then the saved layers, music and effects the editor had to leave out or change, by
/// name (`kavro_core::kept_clips::sentence`); empty when nothing changed.
[[nodiscard]] std::string opening_told(const Opened& opened, const kavro_core::editor_doc::EditorDoc& doc);

class AppParts : public chat::AppSide {
  public:
    /// The templates page's tab and the template being filled.
    templates::TemplatesUi templates_ui;
    [[nodiscard]] templates::TemplatesUi& templates_page() override { return templates_ui; }
    /// The open brand kit card's state; none while it is closed.
    std::optional<brand_card::BrandUi> brand;
    [[nodiscard]] std::optional<brand_card::BrandUi>& brand_ui() override { return brand; }
    /// Filter, picks, menus, rename and palette of the pages outside the editor.
    HomeUi home;
    [[nodiscard]] HomeUi& home_ui() override { return home; }
    /// The report of the last crash, offered until it is sent or dropped, and its send.
    feedback::crash::CrashUi crash_ui;
    /// The feedback panel and its round button in the window's corner.
    feedback::FeedbackUi feedback_ui;
    /// The release notes on screen, and the notes of this version after an update, read once at start (none once
    /// they were seen).
    updates::ui::UpdateUi update_ui;
    /// The "Check this computer" window.
    help_check::EnvCheck env_check;
    /// The "Kavro Guide" window.
    guide::GuideUi guide_ui;
    [[nodiscard]] updates::ui::UpdateUi& update_window() override { return update_ui; }
    [[nodiscard]] updates::Updates* update_front() override;
    std::optional<updates::whats_new::Pending> notes_pending;
    [[nodiscard]] std::optional<updates::whats_new::Pending>& pending_notes() override { return notes_pending; }
    /// The one web transport and the user's own service keys.
    [[nodiscard]] const editor::Network& network() const override { return net_; }
    /// The assistant's chat screens and chat agent (the assistant edition).
    std::shared_ptr<chat::screens::ChatUi> chat;
    /// The assistant's running chat turn and script-to-video run, taken by the shell on exit.
    std::unique_ptr<services::Working> chat_turn;
    std::unique_ptr<services::Working> video_run;
    /// The editor's left panel in the last frame (for the file drop zone).
    std::optional<ui::Rect> left_panel_rect;

    // Pages, toasts and jobs.
    [[nodiscard]] const Page& page() const override { return page_; }
    /// The project whose opening is under way (read on a job, or its editor being built from the result); none
    /// otherwise.
    [[nodiscard]] const std::optional<std::string>& opening() const override { return opening_.id; }
    [[nodiscard]] const std::vector<Toast>& toasts() const override { return toasts_; }
    [[nodiscard]] Jobs& jobs() override { return jobs_; }
    /// The status text of the job in progress.
    [[nodiscard]] const std::optional<std::string>& busy() const override { return busy_; }

    // The home lists.
    /// Whether the home lists have been read at least once.
    [[nodiscard]] bool projects_listed() const override { return lists_.listed; }
    [[nodiscard]] bool trash_open() const override { return trash_open_; }
    [[nodiscard]] const std::vector<home::view::HomeProject>& home_projects() const override { return lists_.projects; }
    [[nodiscard]] const std::vector<Unlisted>& unlisted_projects() const override { return lists_.unlisted; }
    [[nodiscard]] const std::vector<Trashed>& trashed() const override { return lists_.trashed; }
    [[nodiscard]] const std::optional<DiskSpace>& free_disk() const override { return lists_.free_disk; }
    [[nodiscard]] std::uint64_t projects_bytes() const override;

    // Preferences, the look and services.
    [[nodiscard]] prefs::Prefs& prefs() override { return prefs_; }
    [[nodiscard]] const prefs::Prefs& prefs() const { return prefs_; }
    [[nodiscard]] bool night() const override { return prefs_.night; }
    void set_night(bool night) override { prefs_.night = night; }
    [[nodiscard]] theme::Palette palette() const override { return theme::Palette::of(prefs_.night); }
    [[nodiscard]] const Folders& folders() const override { return folders_; }
    [[nodiscard]] const std::optional<std::string>& left_open() const override { return left_open_; }
    [[nodiscard]] const std::filesystem::path& program() const override { return program_; }
    /// Shows the installed files of `program` instead of the running program's (tests).
    void use_program(std::filesystem::path program) { program_ = std::move(program); }
    [[nodiscard]] ProjectStore& store() override { return *store_; }
    /// The store, for work that reads it off the UI thread.
    [[nodiscard]] std::shared_ptr<ProjectStore> shared_store() const override { return store_; }
    [[nodiscard]] ui::Gui& gui() override { return gui_; }
    [[nodiscard]] const ui::a11y::Tree& a11y() const { return gui_.a11y(); }
    [[nodiscard]] textures::Textures& textures() override { return textures_; }
    [[nodiscard]] services::Updates& updates() { return *updates_; }
    [[nodiscard]] services::Cloud& cloud() override { return *cloud_; }
    /// The account backup of projects (the same object as `cloud`).
    [[nodiscard]] cloud::CloudHub& cloud_hub() { return *cloud_; }
    [[nodiscard]] services::Sheets& sheets() override { return *sheets_; }
    [[nodiscard]] account::AccountUi* account_ui() override { return account_.get(); }
    [[nodiscard]] chat::screens::ChatUi* chat_ui() override { return chat.get(); }
    /// The settings sheet (the same object as `sheets`).
    [[nodiscard]] account::SettingsSheet& settings_sheet() { return *settings_; }
    [[nodiscard]] bool no_account_server() const override;
    [[nodiscard]] std::optional<int> settings_page_named(std::string_view name) const override;
    void open_ai_keys(std::optional<std::uint8_t> tab) override;
    [[nodiscard]] std::optional<DrawnPage> ai_connections_page(const ui::Ui& ui, const theme::Palette& p, float x,
                                                               float y, float width) override;
    /// Time from the start instant to the end of the first frame; none until then.
    [[nodiscard]] std::optional<std::chrono::milliseconds> first_frame() const { return first_frame_; }

    // The open project.
    /// The open project's editor, or null.
    [[nodiscard]] editor::EditorState* editor() override { return editor_.get(); }
    [[nodiscard]] const editor::EditorState* editor() const { return editor_.get(); }
    /// Whether an export of a project that was left still goes on.
    [[nodiscard]] bool exports_carried() const { return carried_exports_.any(); }
    /// The exports going on, or ended, since their project was left.
    [[nodiscard]] const editor::CarriedExports& carried_exports() const { return carried_exports_; }
    /// The open project's editing session (its editor's), or null.
    [[nodiscard]] editor::Session* session();
    [[nodiscard]] const editor::Session* session() const;
    /// The command table in force: the open editor's (which holds the application's commands too), else the
    /// application's own, whose editing rows are refused without a project.
    [[nodiscard]] const editor::commands::Table& commands() const override;
    /// The result of the last `open`: the opened project or the store's refusal; none after `close_editor`.
    [[nodiscard]] const std::optional<tl::expected<Opened, StoreError>>& opened() const override { return opened_; }
    /// What opening the open project changed (`opening_told`), as its toast said it; empty for nothing or no project.
    [[nodiscard]] const std::string& opening_said() const { return opening_said_; }
    [[nodiscard]] Dialogs& dialogs() override { return dialogs_; }
    void set_dialogs(Dialogs dialogs) {
        dialogs.set_wake(dialogs_.wake());
        dialogs.set_showing(dialogs_.showing());
        dialogs_ = std::move(dialogs);
    }

  protected:
    /// Sets up the parts over the program's folders and project store; the preferences are loaded by `KavroApp`.
    AppParts(Folders folders, kavro_os::window::Context& ctx, JobMode jobs, std::shared_ptr<ProjectStore> store);

    Folders folders_;
    /// The mark of the project open in the editor, and the project a mark found at start named: the one open when
    /// the last run ended without leaving it, until it is opened again.
    kavro_core::crash::OpenMark open_mark_;
    std::optional<std::string> left_open_;
    std::filesystem::path program_;
    std::shared_ptr<ProjectStore> store_;
    prefs::Prefs prefs_;
    /// Orders the preference writes of the UI thread and of workers: one write at a time, the newest wins.
    struct PrefsWrites;
    std::shared_ptr<PrefsWrites> prefs_writes_;
    ui::Gui gui_;
    Page page_ = page::Home{};
    HomeLists lists_;
    textures::Textures textures_;
    std::vector<Toast> toasts_;
    /// The monotonic clock the toasts are shown and expire on; tests replace it.
    std::function<Clock::time_point()> toast_clock_ = [] { return Clock::now(); };
    Jobs jobs_;
    std::optional<std::string> busy_;
    std::unique_ptr<cloud::CloudHub> cloud_;
    std::unique_ptr<services::Sheets> sheets_;
    account::SettingsSheet* settings_ = nullptr;  ///< `sheets_`
    std::unique_ptr<services::Updates> updates_;
    bool fonts_installed_ = false;
    std::optional<bool> theme_applied_;
    bool closing_ = false;
    bool quit_asked_ = false;
    bool quit_unsaved_ = false;  // the person chose to quit though the project's changes could not be saved
    /// The menus drawn inside the window, where the desktop has no global menu bar (none in tests).
    std::optional<menu_bar::MenuBar> menu_bar_;
    /// The feedback panel's round button in the window's corner.
    feedback::panel::Trigger feedback_trigger_ = feedback::panel::Trigger::Hidden;
    bool trash_open_ = false;
    Clock::time_point refreshed_at_ = Clock::now();
    Clock::time_point started_ = Clock::now();
    std::optional<std::chrono::milliseconds> first_frame_;
    std::optional<std::chrono::milliseconds> first_page_after_;
    /// When the screen of a version that must be updated first showed (the start of its dots field).
    std::optional<Clock::time_point> must_update_since_;
    /// What that screen says under its buttons when its "Download" found nothing to open the address; empty
    /// otherwise. The screen draws no toasts, so it says this itself.
    std::string must_update_unopened_;
    Dialogs dialogs_;
    /// The one web transport and the user's own service keys, shared by every service client.
    editor::Network net_;
    /// The account: the local test account until `KavroApp::use_account` gives it the real client.
    std::unique_ptr<account::AccountUi> account_;
    std::optional<tl::expected<Opened, StoreError>> opened_;
    std::string opening_said_;
    /// The opening under way, what it read and the editor being built from that.
    EditorOpening opening_;
    /// A template job's result waiting for the editor of its project; held in memory only.
    std::optional<done::Template> pending_fill_;
    /// Shared with the editors' device openers, which may still be at work after their editor went.
    std::shared_ptr<kavro_os::audio::Output> audio_;
    /// Exports that go on after their project was left; declared after the toolkit, so that they are stopped
    /// and waited for before the window they wake goes.
    editor::CarriedExports carried_exports_;
    editor::EditorPtr editor_;
    /// The application's commands, run while no editor is open (an open editor's table holds them as well).
    editor::commands::Table commands_;
    /// The write line of each project opened in this run, so that writes of a project closed and opened again
    /// still land in order.
    std::map<std::string, std::shared_ptr<editor::edit::WriteLine>> write_lines_;
};

}  // namespace kavro_editor::app
