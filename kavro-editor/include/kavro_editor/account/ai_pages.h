#pragma once
// The assistant edition's AI settings: the "AI & keys" page (the AI logins of this computer and the user's own
// service keys, each key masked) and its two dialogs, one to add an AI provider and one to add a picture source.
// The page and the dialogs only draw and say what was asked in an `AiAct`; the settings sheet writes keys into the
// key store and checks the logins off the frame, and hands back what it found in `AiShown`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/account/keys_page.h"
#include "kavro_editor/chat/faces.h"
#include "kavro_editor/chat/live.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_net/keys.h"

namespace kavro_editor::account {
/// The settings sheet's page number of "AI & keys" (the assistant edition).
inline constexpr int AI_KEYS_PAGE = 11;
/// The page numbers of "Video" and "Voice".
inline constexpr int AI_VIDEO_PAGE = 14;
inline constexpr int AI_VOICE_PAGE = 16;
/// The page number of "Picture check".
inline constexpr int AI_CHECK_PAGE = 17;
inline constexpr int AI_USAGE_PAGE = 12;
/// The page number of "Remote".
inline constexpr int AI_REMOTE_PAGE = 13;
inline constexpr int AI_STYLES_PAGE = 15;
}  // namespace kavro_editor::account

namespace kavro_editor::account::ai_pages {

/// Which dialog is open.
enum class AiDialog : std::uint8_t {
    AddProvider,  ///< steps: 0 choose, 1 log in (pick 0 Claude, 1 ChatGPT), 2 API key (0 Gemini, 1 Anthropic, 2 OpenAI)
    AddSource,    ///< steps: 0 choose, 1 the source's keys (pick 0 Unsplash, 1 DVIDS, 2 Openverse)
};
struct DialogState {
    AiDialog kind = AiDialog::AddProvider;
    std::uint8_t step = 0;
    std::uint8_t pick = 0;
    bool operator==(const DialogState&) const = default;
};

/// What the pages keep while the program runs; nothing of it is written anywhere.
struct AiPagesUi {
    std::optional<DialogState> dialog;
    /// What is typed into the dialog's key field, and into Openverse's second field.
    std::string key_text;
    std::string second_text;
    std::uint8_t keys_tab = 0;  ///< 0 AI, 1 Stock pictures, 2 Music & sounds, 3 Voice
    bool nasa_on = true;
    bool youtube_cc_only = true;
    bool youtube_only = false;
    /// The key rows' entry box or removal question.
    settings::KeyEdit key_edit;
    std::uint8_t video_tab = 0;   ///< 0 Format, 1 Cuts, 2 Transitions
    std::uint8_t voice_tab = 1;   ///< whose controls the Voice page shows: 0 ElevenLabs, 1 AI33 Pro
    std::uint8_t styles_tab = 0;  ///< 0 Video styles, 1 Your styles
    /// The phone remote is on (the Remote page's switch).
    bool remote_on = true;
};

/// What is known of an AI login of this computer.
enum class Login : std::uint8_t { Checking, LoggedIn, LoggedOut, Missing };

/// What the sheet found for the page: the stored keys (none: not read yet), how keys are kept here (empty for the
/// keyring), whether this run has no account server, and the two logins (Claude, then ChatGPT through Codex).
struct AiShown {
    std::optional<kavro_net::keys::OwnKeys> keys;
    std::string keeping;
    /// No account server: music and sounds come only with the user's own keys, which the sounds row says.
    bool no_server = false;
    Login claude = Login::Checking;
    Login chatgpt = Login::Checking;
};

/// What a page or a dialog asks of the sheet, at most one a frame (the dialog's wins).
struct AiAct {
    enum class Kind : std::uint8_t {
        Say,          ///< `text` shown as a toast
        SaveKeys,     ///< `keys` stored (an empty text removes the key); `text` is the toast once they are kept
        ClearKeys,    ///< every stored key removed
        CheckLogins,  ///< the logins checked again; `login` says which one to announce (none: "Checked")
    };
    Kind kind = Kind::Say;
    std::string text;
    std::vector<std::pair<kavro_net::keys::KeyField, std::string>> keys;
    /// SaveKeys: the dialog closes once the keys are kept.
    bool closes_dialog = false;
    /// CheckLogins: 0 Claude, 1 ChatGPT.
    std::optional<std::uint8_t> login;
    bool operator==(const AiAct&) const = default;

    static AiAct say(std::string text) { return {Kind::Say, std::move(text), {}, false, std::nullopt}; }
};

/// The key field of an API-key provider (0 Gemini, 1 Anthropic, 2 OpenAI; anything larger counts as OpenAI).
[[nodiscard]] kavro_net::keys::KeyField provider_field(std::uint8_t provider);
/// "Gemini", "Anthropic" or "OpenAI", by the same numbering.
[[nodiscard]] std::string_view provider_name(std::uint8_t provider);
/// The ask of the API-key step for what is typed: none when it is blank (nothing happens); else the key as typed
/// with "{} API key added." once kept.
[[nodiscard]] std::optional<AiAct> provider_key(std::uint8_t provider, std::string_view typed);
/// The ask of a picture source's key step (0 Unsplash, 1 DVIDS, 2 Openverse, whose two halves are both needed):
/// none while a needed field is blank.
[[nodiscard]] std::optional<AiAct> source_keys(std::uint8_t source, std::string_view first, std::string_view second);
/// The sentence of a login as the check found it: "Claude is logged in." / "ChatGPT isn't logged in yet: …".
[[nodiscard]] std::string login_sentence(std::uint8_t login, Login state);
/// What "Check all" says once it is done: the two logins are what it checks; a saved API key is only tried by use.
inline constexpr std::string_view LOGINS_CHECKED =
    "Claude and ChatGPT logins checked. Saved API keys aren\u2019t checked here: each is tried when the chat uses "
    "it.";

/// What a page did in a frame.
struct PageResult {
    float height = 0;
    std::optional<AiAct> act;
    /// The preferences the page works on changed (the sheet stores and saves them).
    bool changed = false;
};

/// A small button (style 0 primary, 1 plain, 2 quiet, 3 danger) ending at `right`, centred on `middle`, named
/// "{context}: {label}"; whether it was clicked, and its left edge.
std::pair<bool, float> small(const ui::Ui& ui, const theme::Palette& p, std::string_view label,
                             std::string_view context, std::uint8_t style, float right, float middle);

/// The "Video" page over the video defaults of the preferences (`video`, changed in place).
PageResult video_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, prefs::AiVideo& video, float x,
                      float y, float width);
/// The on-device word-timing model as the Voice page shows it: whether its file is kept, and its size ("189 MB").
struct WordModel {
    bool kept = false;
    std::string size_text;
};
/// The "Voice" page over the voice of the preferences (`voice`, changed in place); `remove_model` is set when the
/// word-timing model's "Remove" was clicked.
PageResult voice_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, prefs::AiVoice& voice,
                      const WordModel& model, bool& remove_model, float x, float y, float width);

/// A service's brand mark, its name and the wrapped detail under it, keeping `keep_right` clear; its height.
float brand_row(const ui::Ui& ui, const theme::Palette& p, std::string_view brand, std::string_view name,
                std::string_view text, float x, float y, float width, float keep_right);

/// One row of the Usage page: a service's brand mark, its name, a detail line, the value text and the share of
/// its limit used (0 to 100; none for a row without one).
struct UsageRow {
    std::string_view brand;
    std::string name;
    std::string detail;
    std::string value;
    std::optional<double> percent;
    bool operator==(const UsageRow&) const = default;
};
/// Whose figures the limits are: the owner's as read, or the home's sample figures (sample mode).
enum class Figures : std::uint8_t { Owners, Samples };
/// The Usage page's rows from the limits the chat sidebar shows (ChatGPT's, then Claude's); sample figures say so
/// in each row's name, as the sidebar's cards do.
[[nodiscard]] std::vector<UsageRow> usage_rows(const std::vector<chat::live::Limit>& chatgpt,
                                               const std::vector<chat::live::Limit>& claude,
                                               Figures figures = Figures::Owners);
/// The paragraph over the rows: the row with the largest share used and what is left of it; over sample figures,
/// that they are samples.
[[nodiscard]] std::string usage_lead(const std::vector<UsageRow>& rows, Figures figures = Figures::Owners);
inline constexpr std::string_view USAGE_UNREAD = "ChatGPT and Claude report their limits once you chat with them.";
inline constexpr std::string_view USAGE_SAMPLE =
    "These are sample figures, not yours: ChatGPT and Claude report your own limits once you chat with them.";
/// The sign-ins of this computer as last looked for: none while that is not known yet.
struct SignIns {
    std::optional<bool> chatgpt;
    std::optional<bool> claude;
};
/// What the Usage page's Refresh says: over samples, that nothing of the owner's can be read yet; where this computer
/// has no ChatGPT sign-in, that there are no ChatGPT limits to read; else whether a reading of them was started now
/// (`asked`) or already runs. That Claude reports its own limits is said only where the Claude login is set up.
[[nodiscard]] std::string usage_refreshed(Figures figures, bool asked, SignIns signed_in = {});
inline constexpr std::string_view USAGE_NO_CHATGPT =
    "There is no ChatGPT sign-in on this computer, so no ChatGPT limits to read: sign in to ChatGPT (codex login).";
inline constexpr std::string_view USAGE_CLAUDE_OWN = "Claude reports its own with each reply.";
/// The Usage card's title: the owner's figures, or the home's samples.
[[nodiscard]] std::string_view usage_title(Figures figures);
inline constexpr std::string_view USAGE_FOOT =
    "Only the ChatGPT and Claude sign-ins report their limits. Keys of other services show no usage here.";
/// The "Usage" page over `rows`; `refresh` is set when its Refresh was clicked.
PageResult usage_page(const ui::Ui& ui, const theme::Palette& p, const std::vector<UsageRow>& rows, Figures figures,
                      bool& refresh, float x, float y, float width);

/// The built-in video styles (the look card's rows).
inline constexpr std::size_t STYLE_COUNT = 12;
/// The picture of a style row; none while it is read or when there is none.
using StylePicture = std::function<std::optional<ui::Texture>(std::size_t)>;
/// What the "Your styles" card says: nothing makes styles of one's own yet.
inline constexpr std::string_view NO_OWN_STYLES =
    "No styles of your own yet: every video starts from one of the built-in video styles.";
/// Columns of the style grid for a card's inner width: 3 above 600 points, else 2.
[[nodiscard]] std::size_t style_columns(float inner_width);
/// The "Styles" page: the built-in styles, and `default_style` (none: the AI picks one per script; changed in
/// place, `changed` set).
PageResult styles_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state,
                       std::optional<std::size_t>& default_style, const StylePicture& picture, float x, float y,
                       float width);

/// What the Picture check page says of the picture filter model: whether its files are on this computer, their
/// size, and (while they are not) where the owner puts them.
struct CheckModel {
    bool kept = false;
    std::string size_text;
    std::string where;
};

/// The "Picture check" card over the check settings of the preferences (`check`, changed in place); the sheet
/// draws the page's header above it.
PageResult check_page(const ui::Ui& ui, const theme::Palette& p, prefs::AiCheck& check, const CheckModel& model,
                      float x, float y, float width);

/// The "AI & keys" page from (x, y) over `width`.
PageResult ai_keys_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, const AiShown& shown, float x,
                        float y, float width);

/// The open dialog over `covered` (nothing while none is open). The typed keys are emptied whenever the dialog's
/// kind, step or card changes, so nothing typed is carried to another place.
std::optional<AiAct> dialog_box(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& covered, AiPagesUi& state);

/// A status badge (tone 0 plain, 1 good, 2 caution) ending at `right`, centred on `middle`; its left edge.
float pill(const ui::Ui& ui, const theme::Palette& p, std::string_view text, std::uint8_t tone, float right,
           float middle);

/// The name of the maker's phone remote app.
inline constexpr std::string_view REMOTE_APP = "Kavro Remote";
/// The maker's own server as the Remote page names it.
inline constexpr std::string_view MAKERS_SERVER = "kavro.app";
/// The account server set up, as the Remote page names it: `MAKERS_SERVER` for the maker's own (`base` none: the
/// local test account, or an address on the maker's domain), else the host of the address set up.
[[nodiscard]] std::string server_name(std::optional<std::string_view> base);
/// The Remote page's paragraph under its title, naming the account server `server` (none: this copy has none).
[[nodiscard]] std::string remote_lead(std::optional<std::string_view> server);
/// The remote app's row: what the switch does, naming `server`; and what is so where this copy has no account
/// server.
[[nodiscard]] std::string remote_tip(std::string_view server);
inline constexpr std::string_view REMOTE_NO_SERVER =
    "Off: this copy of Kavro has no account server, so your phones can\u2019t reach this computer.";
/// The Remote page's card: the remote app's row with its switch over `state.remote_on` and a pill saying whether it
/// is on, and the Android app's row. `no_server`: this run has no account server, which the card says; the remote
/// is off then, with no switch. `server`: the account server's name (`server_name`).
PageResult remote_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, bool no_server,
                       std::string_view server, float x, float y, float width);

/// What was chosen on an archived chat's row: bring it back, or delete it (the sheet asks first, in a dialog).
struct ArchivedPick {
    std::string id;
    bool restore = true;
    std::string title;
};

/// What the General page's chat cards show: who answers the chat and the video (its name and brand mark, as the
/// composer's pill names it), and the owner's archived chats (null: the home shows its samples, so the card shows
/// sample rows, marked so, whose buttons do nothing).
struct GeneralShown {
    std::string answers;
    std::optional<std::string_view> brand;
    /// The name of the AI that takes over when that one fails ("Gemini"); none when no other is connected.
    std::optional<std::string> takes_over;
    const std::vector<chat::live::Archived>* archived = nullptr;
};

/// The sample rows of "Archived chats" in sample mode.
inline constexpr std::pair<std::string_view, std::string_view> SAMPLE_ARCHIVED[] = {
    {"Honey that never spoils \u2014 first try", "Honey"}, {"Old test chat", "No project"}};

/// The assistant's General page cards under the look: "The chat" (who answers, and who takes over) and
/// "Archived chats" (its face, kept in `faces`, while there are none). A choice on an owner's row comes back in
/// `pick`.
PageResult general_groups(const ui::Ui& ui, const theme::Palette& p, const GeneralShown& shown,
                          chat::faces::Faces& faces, float x, float y, float width, std::optional<ArchivedPick>& pick);

}  // namespace kavro_editor::account::ai_pages
