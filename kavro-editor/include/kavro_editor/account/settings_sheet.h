#pragma once
// The settings sheet: a card over the window with the pages grouped in a column on its left (Projects, Editing,
// Shortcuts, Performance, Look, Presets and the account pages), the open page scrolling on the right, and a bar
// offering "Save" while edit settings are changed and not saved. Opened through `services::Sheets::open_settings`.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/keys_page.h"
#include "kavro_editor/account/prefs_pages.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/services.h"
#include "kavro_editor/storage.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
class Jobs;
struct Folders;
}  // namespace kavro_editor::app

namespace kavro_editor::editor {
struct Services;
}

namespace kavro_os::audio {
class Output;
}

namespace kavro_editor::account {

/// One row of the navigation column.
struct NavRow {
    std::string_view icon;
    int page;
    std::string_view label;
};
/// A titled group of navigation rows.
struct NavGroup {
    std::string_view title;
    std::vector<NavRow> rows;
};
/// The navigation column of this edition, in drawing order.
[[nodiscard]] const std::vector<NavGroup>& nav_groups();

/// The sheet's rectangle in a window: the window less 40 points across and 80 down, at most 920 × 780, centred.
[[nodiscard]] ui::Rect sheet_rect(const ui::Rect& window);
/// The pitch of the navigation rows in a sheet `height` points high (28 to 34).
[[nodiscard]] float row_pitch(float height);

/// What the workers of the key pages hand back: whether the key store was read, how keys are kept here, the
/// sentences of finished writes (with whether each is a failure), in order, whether keys the AI dialog asked for
/// were kept (so it closes), and the AI logins as last checked.
struct KeysSlot {
    std::mutex mutex;
    bool read = false;
    std::string keeping;
    std::vector<std::pair<std::string, bool>> said;
    bool dialog_kept = false;
    ai_pages::Login claude = ai_pages::Login::Checking;
    ai_pages::Login chatgpt = ai_pages::Login::Checking;
};

/// The last storage measurement, shared with the thread that measures.
struct StorageSlot {
    std::mutex mutex;
    std::optional<storage::Usage> usage;
};

class SettingsSheet final : public services::Sheets {
  public:
    /// Opens the sheet on `page` (0–17), or switches to it; a number out of range does nothing.
    void open_settings(int page) override;
    [[nodiscard]] std::optional<int> settings_page() const override { return page_; }

    /// The page shown; none while the sheet is closed.
    [[nodiscard]] std::optional<int> page() const { return page_; }
    /// Closes the sheet; unsaved edit settings are dropped.
    void close();
    /// Draws the sheet over `screen` while it is open and carries out what its pages asked for.
    void draw(app::PageServices& app, const ui::Ui& ui, const ui::Rect& screen);

    /// The unsaved copy of the edit settings and the player clock (true: frames); none while nothing changed.
    [[nodiscard]] const std::optional<prefs::EditSettings>& pending_edit() const { return pending_edit_; }
    /// What the key pages' workers hand back.
    [[nodiscard]] const std::shared_ptr<KeysSlot>& keys_slot() const { return keys_slot_; }
    /// The last storage measurement; none before it arrives.
    [[nodiscard]] std::optional<storage::Usage> usage() const;

    prefs_pages::KeysUi keys;
    /// The Keys page's entry box or removal question.
    settings::KeyEdit key_edit;
    /// The AI pages' choices and dialog (the assistant edition).
    ai_pages::AiPagesUi ai;
    /// The pages' mascot faces, one per spot.
    chat::faces::Faces faces;

  private:
    /// The page list down the sheet's side; a click opens that page.
    void navigation(const ui::Ui& ui, const ui::Rect& sheet, const theme::Palette& p, int shown);
    // The steps of `draw`, in order.
    /// The shortcut being recorded, else whether Escape was pressed (and nothing else has the keyboard).
    bool take_keys(app::PageServices& app, const ui::Ui& ui, int shown);
    /// Toasts what the key writes said since the last frame; a kept dialog's key closes its dialog.
    void take_key_writes(app::PageServices& app);
    /// The page's work before it draws: the sound outputs and the storage figures it shows.
    void prepare_pages(app::PageServices& app, int shown);
    /// The card, the page list down its side and its close button; true when that was clicked.
    bool sheet_frame(const ui::Ui& area, const ui::Rect& screen, const ui::Rect& sheet, const theme::Palette& p,
                     int shown);
    /// The AI dialog and the "Remove downloads" question over the sheet; Escape closes the one on show.
    void over_sheet(app::PageServices& app, const ui::Ui& ui, const ui::Rect& sheet, const theme::Palette& p,
                    bool& escaped);
    /// Draws the open page; the edit settings view is changed in place.
    prefs_pages::PageOut draw_page(app::PageServices& app, const ui::Ui& ui, int shown, prefs::EditSettings& view,
                                   bool& clock, float x, float y, float width);
    /// The Look page, with the assistant's General groups in the assistant edition.
    prefs_pages::PageOut look_page(app::PageServices& app, const ui::Ui& ui, float x, float y, float width);
    /// A page under its header: the AI, keys, About, account and remaining pages.
    prefs_pages::PageOut headed_page(app::PageServices& app, const ui::Ui& ui, int shown, float x, float y,
                                     float width);
    /// The About page at `y`; its height.
    float about_page(app::PageServices& app, const ui::Ui& ui, float x, float y, float width);
    /// The account or security page (`shown` 5 or 6) from `top`: the bottom it reached; none without an account.
    std::optional<float> own_account_page(app::PageServices& app, const ui::Ui& ui, int shown, float x, float top,
                                          float width);
    /// The presets page, or a page this build has no service for, from `top`: the bottom it reached.
    float other_page(app::PageServices& app, const ui::Ui& ui, int shown, float x, float top, float width);
    /// Measures storage of `folders` into the shared slot on a job of `jobs` (inline when jobs run inline); the
    /// frame after it is done is asked of `gui`'s window.
    void measure(app::Jobs& jobs, ui::Gui& gui, const app::Folders& folders);
    /// The work of one measurement, for any thread.
    [[nodiscard]] std::function<void()> measuring(const app::Folders& folders) const;
    void carry_out(app::PageServices& app, const prefs_pages::PageAct& act);
    /// Keeps the pending edit settings and clock in the preferences and gives them to the open editor (its sound
    /// reopened on `output` when the output device changed).
    void save(const editor::Services& host, const std::shared_ptr<kavro_os::audio::Output>& output);

    /// The Keys page: reads the key store on a job the first time it shows, writes asked keys on jobs, and
    /// toasts what the writes said.
    prefs_pages::PageOut keys_page(app::PageServices& app, const ui::Ui& ui, float x, float y, float width);
    /// The key store's keys once read (the first call starts the read on a job), and how keys are kept here.
    [[nodiscard]] std::optional<kavro_net::keys::OwnKeys> stored_keys(app::PageServices& app, std::string& keeping);
    /// The "AI & keys" page; its ask is kept for the end of the frame.
    prefs_pages::PageOut ai_keys(app::PageServices& app, const ui::Ui& ui, float x, float y, float width);
    /// The Video and Voice pages, over their sections of the preferences.
    /// The Picture check page's card under the header the sheet drew (`header` points tall).
    prefs_pages::PageOut ai_styles(app::PageServices& app, const ui::Ui& ui, float x, float y, float width);
    prefs_pages::PageOut ai_usage(app::PageServices& app, const ui::Ui& ui, float x, float y, float width);
    prefs_pages::PageOut ai_check(app::PageServices& app, const ui::Ui& ui, float x, float y, float width,
                                  float header);
    prefs_pages::PageOut ai_defaults(app::PageServices& app, const ui::Ui& ui, int shown, float x, float y,
                                     float width);
    /// Checks the AI logins on a job; `announce` says which one's sentence to toast when done (none: "Checked").
    void check_logins(app::PageServices& app, std::optional<std::uint8_t> announce, bool quiet);
    /// Carries out what the AI page or its dialog asked for.
    void carry_out(app::PageServices& app, const ai_pages::AiAct& act);

    std::optional<int> page_;
    std::shared_ptr<KeysSlot> keys_slot_ = std::make_shared<KeysSlot>();
    bool keys_asked_ = false;
    bool logins_asked_ = false;
    std::optional<ai_pages::AiAct> ai_act_;
    /// "Remove downloads" asked and waiting for its confirmation: the downloaded library's size as measured.
    std::optional<std::uint64_t> confirm_remove_;
    /// "Clear keys" asked and waiting for its confirmation: what it does once confirmed.
    std::optional<ai_pages::AiAct> confirm_clear_keys_;
    /// An archived chat whose deletion is asked and waiting for its answer: its id and title.
    std::optional<std::pair<std::string, std::string>> confirm_delete_chat_;
    std::optional<prefs::EditSettings> pending_edit_;
    bool pending_clock_ = true;
    bool measured_ = false;
    std::shared_ptr<StorageSlot> storage_ = std::make_shared<StorageSlot>();
    std::optional<std::vector<std::string>> output_devices_;
};

}  // namespace kavro_editor::account
