#pragma once
// The composer's model pill and the model menu it opens: the AI that answers (Claude, ChatGPT or Gemini) and its
// model, chosen from built-in rows or from the models the Claude command-line agent reported.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/chat/agent_run.h"
#include "kavro_editor/ui.h"
#include "kavro_net/keys.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::agent_chat {
struct AgentChat;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::composer {

/// One row of the model menu.
struct ModelRow {
    std::string label;
    std::string note;
    std::string id;  ///< empty: the provider's own default
    bool operator==(const ModelRow&) const = default;
};

/// The menu's providers: "Claude", "ChatGPT", "Gemini".
inline constexpr std::string_view MENU_PROVIDERS[] = {"Claude", "ChatGPT", "Gemini"};

/// The model rows of menu provider `provider` (0–2); none above 2. Claude's are the CLI's own list when the agent
/// has read one, else the built-in rows.
[[nodiscard]] std::vector<ModelRow> models_of(const agent_chat::AgentChat& agent, std::size_t provider);

/// The provider and model id a turn uses for the composer's choice (`provider`, chosen row `model`): the row's id,
/// else the provider's default.
[[nodiscard]] std::pair<agent_run::Provider, std::string> choice(const agent_chat::AgentChat& agent,
                                                                 agent_run::Provider provider, std::size_t model);

/// The sentence that refuses a text of `words` words sent as a script after "Video from a script" was chosen; none
/// when it is long enough to be one (40 words or more).
[[nodiscard]] std::optional<std::string> short_script(std::string_view text);

/// Whether provider `p` can answer as the chat screens know now: a command-line AI as its last reading found it
/// (none before the first reading), an API-key AI when its key is saved (`keys`: the keys read so far, none before
/// the first read).
[[nodiscard]] bool set_up(const agent_chat::AgentChat& agent, agent_run::Provider p,
                          const std::optional<kavro_net::keys::OwnKeys>& keys);

/// Who answers when `chosen` (a provider and its model, as `choice` gives them) is asked now: it while it is set up,
/// else the first set-up AI standing in for it, decided as a turn decides (`agent_run::answerer`); none when no AI is
/// set up. A video run's parts are made by this answerer.
[[nodiscard]] std::optional<agent_run::Answerer> answering(const agent_chat::AgentChat& agent,
                                                           const std::pair<agent_run::Provider, std::string>& chosen,
                                                           const std::optional<kavro_net::keys::OwnKeys>& keys);
/// Who answers a message sent now: `answering` of the composer's pick. The pill, the model menu and Settings ›
/// General all read this.
[[nodiscard]] std::optional<agent_run::Answerer> answering(const screens::ChatUi& state,
                                                           const std::optional<kavro_net::keys::OwnKeys>& keys);

/// Who takes over a message sent now when its answerer fails, as a turn falls back (`agent_run::taking_over`); none
/// when no other AI is set up.
[[nodiscard]] std::optional<agent_run::Provider> taking_over(const screens::ChatUi& state,
                                                             const std::optional<kavro_net::keys::OwnKeys>& keys);

/// What names an answerer: "Claude · Sonnet", "Gemini · Flash-Lite" (its menu row's label), "Claude (API key) ·
/// its default model"; "No AI set up" for none.
[[nodiscard]] std::string answer_label(const agent_chat::AgentChat& agent,
                                       const std::optional<agent_run::Answerer>& answerer);
/// The brand mark of an answerer ("claude", "openai", "gemini"); none for none.
[[nodiscard]] std::optional<std::string_view> answer_brand(const std::optional<agent_run::Answerer>& answerer);
inline constexpr std::string_view NO_AI = "No AI set up";

/// The model menu's line under a provider tab (0–2): the login or key that answers through it, or why it can't.
[[nodiscard]] std::string account_line(const screens::ChatUi& state, std::size_t tab,
                                       const std::optional<kavro_net::keys::OwnKeys>& keys);

/// The pill's text: the answerer's name (`answer_label`).
[[nodiscard]] std::string pill_text(const screens::ChatUi& state, const std::optional<kavro_net::keys::OwnKeys>& keys);

/// What a new chat's composer shows while it is empty; the guide's first step names the box by it.
inline constexpr std::string_view NEW_CHAT_HINT = "Paste a script, or tell me what to make\u2026";

/// The composer box over `rect`: the message field showing `hint` while empty, the attach button, the model pill and
/// the round send button, which stops the running reply while the AI works. Enter sends; Shift+Enter starts a new
/// line.
void composer(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const ui::Rect& rect, std::string_view hint);

/// Asks for a script file (.txt, .md or .json, 1 MB at most) and puts its text into the composer after what is typed
/// there already; one that cannot be read is refused in a toast and the composer is left as it was. The attach
/// button and the welcome page's "Choose a file" both ask through here.
void choose_script(AppSide& app, screens::ChatUi& state);

/// Keeps the chat's AI the person's choice, once a frame: reads the kept pick once; when nothing was picked, keeps
/// the AI that answers as the pick once the logins and keys are known, so that an AI set up later changes nothing;
/// and says once, without switching, that an AI newly set up can be picked in the model menu.
void follow_pick(AppSide& app, screens::ChatUi& state);
/// Makes row `model` of `provider` the chat's AI, and keeps it in the preferences.
void pick(AppSide& app, screens::ChatUi& state, agent_run::Provider provider, std::size_t model);

/// The model pill with its right edge at `right` and its middle at `middle`; a click opens or closes the menu.
void model_pill(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, float right, float middle);

/// The model menu over the page while it is open; `view` is the window's content rectangle.
void model_menu(AppSide& app, screens::ChatUi& state, const ui::Rect& view);

}  // namespace kavro_editor::chat::composer
