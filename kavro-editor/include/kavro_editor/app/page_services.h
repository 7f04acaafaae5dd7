#pragma once
// What the home page and the settings sheet are drawn with: the home state, the look, the preferences and their
// saving, textures, the window, the project actions they offer (open, create, export, rename), the file dialogs,
// background jobs and toasts. The application implements it; the pages never take the application itself.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/crash.h"
#include "kavro_core/shelf.h"
#include "kavro_core/store.h"
#include "kavro_editor/app/folders.h"
#include "kavro_editor/app/home_state.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/pages.h"
#include "kavro_editor/app/toasts.h"
#include "kavro_editor/brand_ui.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/home/view.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/services.h"
#include "kavro_editor/templates/model.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::account {
class AccountUi;
}
namespace kavro_editor::chat::screens {
struct ChatUi;
}
namespace kavro_os::audio {
class Output;
}
namespace kavro_editor::updates {
class Updates;
namespace ui {
struct UpdateUi;
}
namespace whats_new {
struct Pending;
}
}  // namespace kavro_editor::updates
namespace kavro_editor::editor {
struct Services;
}

namespace kavro_editor::app {

namespace mcp_tools {
class Server;
}

class PageServices {
  public:
    PageServices() = default;
    PageServices(const PageServices&) = delete;
    PageServices& operator=(const PageServices&) = delete;
    virtual ~PageServices() = default;

    /// The account side of the interface; null where there is none.
    [[nodiscard]] virtual account::AccountUi* account_ui() { return nullptr; }
    /// The assistant edition's chat screens (their limits and style pictures); none in the editor edition.
    [[nodiscard]] virtual chat::screens::ChatUi* chat_ui() { return nullptr; }
    /// The updater the About page reports and checks with; null where there is none.
    [[nodiscard]] virtual updates::Updates* update_front() { return nullptr; }

    // The state of the pages outside the editor.
    /// Filter, picks, menus, rename and palette of the home page.
    [[nodiscard]] virtual HomeUi& home_ui() = 0;
    /// The release notes window.
    [[nodiscard]] virtual updates::ui::UpdateUi& update_window() = 0;
    /// The notes of this version after an update, read once at start; none once they were seen.
    [[nodiscard]] virtual std::optional<updates::whats_new::Pending>& pending_notes() = 0;
    /// Whether the home lists have been read at least once, and the projects they hold.
    [[nodiscard]] virtual bool projects_listed() const = 0;
    [[nodiscard]] virtual const std::vector<home::view::HomeProject>& home_projects() const = 0;
    /// The folders of the projects root with a project file that the list leaves out, and why.
    [[nodiscard]] virtual const std::vector<Unlisted>& unlisted_projects() const = 0;
    /// The home projects that pass the shape filter, sorted as the preferences say.
    [[nodiscard]] virtual std::vector<home::view::HomeProject> shown() const = 0;
    /// The project the "Last opened" card offers: the most recently opened one still listed, else the first
    /// listed; none when nothing is listed.
    [[nodiscard]] virtual std::optional<home::view::HomeProject> last_opened() const = 0;
    /// The project that was open when the last run ended without leaving it (a crash, or the program killed),
    /// until it is opened again: Home offers it saying so, and opens it only when asked. None otherwise.
    [[nodiscard]] virtual const std::optional<std::string>& left_open() const = 0;
    /// The free space on the projects' disk, as last read; none until it was.
    [[nodiscard]] virtual const std::optional<DiskSpace>& free_disk() const = 0;
    /// The bytes of the project folders the home page lists, as the last listing measured them (a file several
    /// of them share counted once): the editor's home leaves out the assistant's projects, and so does its figure.
    [[nodiscard]] virtual std::uint64_t projects_bytes() const = 0;
    /// A project's preview pictures, read on a job once while it stays listed; none until they arrive.
    [[nodiscard]] virtual std::vector<std::string> glance_of(std::string_view id) = 0;

    // Pages and the opening of a project.
    /// Switches to a page: closes the open home menu and ends a rename in progress.
    virtual void go(Page page) = 0;
    /// The assistant edition's fresh chat: no chat open, the composer emptied (nothing in the editor edition).
    virtual void new_chat() {}
    /// The page shown.
    [[nodiscard]] virtual const Page& page() const = 0;
    /// The project whose opening is under way; none otherwise.
    [[nodiscard]] virtual const std::optional<std::string>& opening() const = 0;
    /// The result of the last opening: the opened project or the store's refusal; none after the editor closed.
    [[nodiscard]] virtual const std::optional<tl::expected<kavro_core::store::Opened, kavro_core::store::StoreError>>&
    opened() const = 0;

    // Preferences, the look, the window and the services.
    [[nodiscard]] virtual prefs::Prefs& prefs() = 0;
    /// Writes the preferences now (UI thread).
    virtual void save_prefs() const = 0;
    [[nodiscard]] virtual bool night() const = 0;
    virtual void set_night(bool night) = 0;
    [[nodiscard]] virtual theme::Palette palette() const = 0;
    [[nodiscard]] virtual const Folders& folders() const = 0;
    /// The program whose installed files (its licences) the pages show: the running one unless a test names
    /// another.
    [[nodiscard]] virtual const std::filesystem::path& program() const = 0;
    [[nodiscard]] virtual ui::Gui& gui() = 0;
    [[nodiscard]] virtual textures::Textures& textures() = 0;
    [[nodiscard]] virtual services::Cloud& cloud() = 0;
    /// The settings sheet and the other sheets over the pages.
    [[nodiscard]] virtual services::Sheets& sheets() = 0;
    [[nodiscard]] virtual Jobs& jobs() = 0;
    [[nodiscard]] virtual editor::Dialogs& dialogs() = 0;
    /// The system's sound output, opened the first time it is asked for.
    [[nodiscard]] virtual const std::shared_ptr<kavro_os::audio::Output>& audio_output() = 0;
    /// The services the editor screen, its panels and its windows are drawn with (toasts, dialogs, preferences,
    /// the settings sheet and the open project); they stay valid as long as the application.
    [[nodiscard]] virtual const editor::Services& editor_services() = 0;
    /// The MCP server (the AI connections page); none where the pages run without one.
    [[nodiscard]] virtual mcp_tools::Server* mcp_server() { return nullptr; }
    /// What the settings sheet's AI connections page drew: its height, and a notice for the sheet to show (text,
    /// whether it is an error).
    struct DrawnPage {
        float height = 0;
        std::optional<std::pair<std::string, bool>> notice;
    };
    /// Draws the settings sheet's AI connections page at (`x`, `y`), `width` wide: the MCP server's side of the
    /// application draws it; none where the pages run without the server.
    [[nodiscard]] virtual std::optional<DrawnPage> ai_connections_page(const ui::Ui& /*ui*/,
                                                                       const theme::Palette& /*p*/, float /*x*/,
                                                                       float /*y*/, float /*width*/) {
        return std::nullopt;
    }
    /// Shows a toast; a flagged one lasts 10 s and is written to the log as "said: {text}".
    virtual void toast(std::string_view text, bool flagged) = 0;
    /// The toasts on screen, oldest first.
    [[nodiscard]] virtual const std::vector<Toast>& toasts() const = 0;
    /// The status text of the job in progress.
    [[nodiscard]] virtual const std::optional<std::string>& busy() const = 0;

    // The project actions the pages offer.
    /// Opens a project: logs it, records it as last opened, shows its page and reads it through the store on a
    /// job (inline jobs read it at once), which also builds the editor's document; the editor of that page is
    /// built by the editor screen from the result (see `draw_editor`). Until then the page says it is opening; a
    /// project the store refuses shows the refusal on its page. A later `open`, `close_editor` or leaving the
    /// page drops an opening still under way.
    virtual void open(std::string_view id) = 0;
    /// Makes an empty own-footage project named after today on a job and opens it when it is made; a failure is
    /// toasted.
    virtual void create_empty() = 0;
    /// Picks pictures and videos ("Choose pictures and videos") and makes a project of them (`create_with_files`);
    /// a cancelled or empty choice does nothing.
    virtual void choose_files() = 0;
    /// Asks for a project package and unpacks it into a new project on a job; the result opens the project (or
    /// says why not) when it arrives. Nothing happens when the dialog is cancelled.
    virtual void open_kavro_file() = 0;
    /// Asks where to save a listed project's package and writes it on a job; the result is a toast. A project that
    /// is not listed or a cancelled dialog does nothing.
    virtual void export_project(std::string_view id) = 0;
    /// Renames a listed project on a job (`change_store`); an unchanged, empty or too long name is ignored.
    virtual void rename(std::string_view id, std::string_view name) = 0;
    /// Copies a project on a job.
    virtual void duplicate(std::string_view id) = 0;
    /// Makes a new own-footage project from the media files among `files` (picked, dropped on the home page, or
    /// from the menu): the project is made at once, its files are copied in and laid on its main track by a job,
    /// and the result opens it. With no media file among them: "Only pictures and videos start a project.".
    virtual void create_with_files(std::vector<std::filesystem::path> files) = 0;
    /// Moves projects to the trash on a job (`change_store`); the selection is cleared at once.
    virtual void trash_projects(const std::vector<std::string>& ids) = 0;
    /// Shows a project's folder in the file manager (canned dialogs: recorded in their revealed list).
    virtual void reveal(std::string_view id) = 0;
    /// Grid (false) or list (true) view; clears the selection and saves the preferences.
    virtual void set_list_view(bool list) = 0;
    /// Asks for a projects folder ("Choose a projects folder"); unless cancelled or the one in use, records it in
    /// the data folder and switches to it ("Projects now in {}"), or says why it could not ("Couldn't use that
    /// folder: {}").
    virtual void pick_projects_folder() = 0;
    /// Empties the data folder's cache on a job and says how much it freed ("Cache cleared — {} freed"); `then`
    /// runs on the job's thread afterwards.
    virtual void clear_cache(std::function<void()> then) = 0;
    /// Deletes the smooth-playback copies of every project on a job and says how much that freed ("Copies deleted
    /// — {} freed"); `then` runs on the job's thread afterwards.
    virtual void delete_copies(std::function<void()> then) = 0;
    /// Stops the library service, then on a job (once its thread has left) deletes the data folder's library,
    /// puts the starter library back, publishes what is kept now and says so ("Downloaded library removed — items
    /// download again when used"); `then` runs on the job's thread afterwards. A signed-in account's service starts
    /// again on the next frame and downloads what is used, as on a first start.
    virtual void remove_library_downloads(std::function<void()> then) = 0;
    /// The presets folder's preset lists, each one that reads, replace ours (at start, and when the user switches to
    /// a folder that already holds presets).
    virtual void take_shared_presets() = 0;
    /// The About page's beta switch: on opens the beta window (nothing changes yet), off leaves the channel.
    virtual void beta_switch(bool on) = 0;
    /// Joins the beta channel (the beta window's "Turn on beta updates") and checks for updates at once.
    virtual void join_beta() = 0;
    /// Backs every project up into the beta window's folder on a job, or says why it cannot.
    virtual void start_backup() = 0;
    /// Whether this copy is on the beta channel.
    [[nodiscard]] virtual bool beta_on() const = 0;
    /// Runs menu id `id` ("new:9:16": command "new" with the argument "9:16") from the table in force; `now` is
    /// this frame's toolkit clock in seconds.
    virtual editor::commands::Result run_command(std::string_view id, double now) = 0;
    /// The command table in force: the open editor's, else the application's own.
    [[nodiscard]] virtual const editor::commands::Table& commands() const = 0;

    // The templates page.
    /// The page's tab and the template being filled.
    [[nodiscard]] virtual templates::TemplatesUi& templates_page() = 0;
    /// Makes a new own-footage project in the template's frame and reads the filling's files into it on a job; the
    /// result opens the project, whose editor is then filled from the template.
    virtual void fill_template(templates::Filling filling) = 0;
    /// Asks for pictures and videos and makes a new own-footage project of them (in the next-project shape) on a
    /// job; the result opens the project, whose editor then puts the text template at its start or its end. A
    /// cancelled choice or one without pictures and videos does nothing.
    virtual void use_template(templates::TextTemplate use) = 0;
    /// Takes every kept template with this id out of the list and saves the preferences at once.
    virtual void remove_template(std::string_view id) = 0;

    // The brand kit card.
    /// The open card's state; none while it is closed.
    [[nodiscard]] virtual std::optional<brand_card::BrandUi>& brand_ui() = 0;
    /// Adds picked files to the brand kit on a job; the result is said and the open card shows the kit again.
    virtual void add_brand_files(std::vector<std::filesystem::path> files) = 0;
    /// Tells the open editor that the brand kit changed, so its brand kit page reads it again.
    virtual void brand_kit_changed() = 0;

    // The trash drawer.
    /// The trash as last listed.
    [[nodiscard]] virtual const std::vector<kavro_core::shelf::Trashed>& trashed() const = 0;
    /// Opens the drawer, showing the trash as last listed while it is read afresh on a job, or closes it.
    virtual void open_trash(bool open) = 0;
    [[nodiscard]] virtual bool trash_open() const = 0;
    /// Restore, delete and empty run on a job (`change_store`), and the drawer shows the trash read after them.
    virtual void restore(std::string_view id) = 0;
    virtual void delete_forever(std::string_view id) = 0;
    virtual void empty_trash() = 0;
    /// Quits at the end of this frame without asking again, though the open project's changes could not be saved.
    virtual void quit_without_saving() = 0;
    /// Goes back to Home though the open project's changes could not be saved.
    virtual void leave_without_saving() = 0;
};

}  // namespace kavro_editor::app
