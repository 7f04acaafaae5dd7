#include "kavro_editor/chat/composer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "kavro_ai/jstext.h"
#include "kavro_ai/turn.h"
#include "kavro_core/fsx.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/field_focus.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::chat::composer {

using agent_run::Provider;
using ui::Rect;
using widgets::LEFT_CENTER;
using widgets::RIGHT_CENTER;

namespace {

struct BuiltIn {
    std::string_view label, note;
};
constexpr std::array<BuiltIn, 4> CLAUDE = {{{"Sonnet", "Best for everyday tasks"},
                                            {"Opus", "Most capable for complex work"},
                                            {"Haiku", "Fastest for quick answers"},
                                            {"Fable", "Strongest, for long careful work"}}};
constexpr std::array<BuiltIn, 1> CHATGPT = {{{"ChatGPT default", "Codex's own default model"}}};
constexpr std::array<BuiltIn, 2> GEMINI = {
    {{"Flash-Lite", "Most chats a day on the free tier"}, {"Flash", "Stronger; few requests a day on the free tier"}}};
constexpr std::string_view ACCOUNT_LINES[] = {"Your Claude login", "Your ChatGPT login", "Your Gemini key"};

// The providers of the model menu's tabs, in the order of `MENU_PROVIDERS`: each command-line AI and Gemini; the
// other API-key AIs have no tab. Whether a provider is in the menu is decided here alone.
constexpr Provider MENU[] = {Provider::ClaudeCli, Provider::CodexCli, Provider::GeminiKey};
static_assert(std::size(MENU) == std::size(MENU_PROVIDERS));

// The menu's tab of a provider; none for one the menu has no tab for.
std::optional<std::size_t> menu_tab(Provider p) {
    const auto at = std::find(std::begin(MENU), std::end(MENU), p);
    if (at == std::end(MENU)) return std::nullopt;
    return static_cast<std::size_t>(at - std::begin(MENU));
}

// The provider of a menu tab (0–2; a later one counts as the last).
Provider menu_provider(std::size_t tab) { return MENU[std::min(tab, std::size(MENU) - 1)]; }

// The usage line of a menu tab: the first limit row of that provider (marked when it is a sample's), or the
// Gemini key's own words once a key is saved.
std::string usage_line(const screens::ChatUi& state, std::size_t tab, bool ready) {
    if (tab == 2) return ready ? "Your key's own limits" : "";
    const auto& rows = tab == 0 ? state.data.claude_limits : state.data.chatgpt_limits;
    if (rows.empty()) return "";
    const auto& l = rows.front();
    std::string line;
    if (l.used) {
        line = fmt::format("{} \u00b7 {}% used", l.window, static_cast<long>(std::round(*l.used * 100.0f)));
    } else if (!l.note.empty()) {
        line = fmt::format("{} \u00b7 {}", l.window, l.note);
    } else {
        line = l.window;
    }
    if (state.sample) line += " \u00b7 sample";
    return line;
}

// The keys the chat screens can read without waiting: none before the first read.
std::optional<kavro_net::keys::OwnKeys> keys_now(AppSide& app) {
    const auto& keys = app.network().keys;
    return keys ? keys->loaded() : std::nullopt;
}

// A script file is read whole up to this size.
constexpr std::uint64_t MAX_SCRIPT_BYTES = 1u << 20;

}  // namespace

void choose_script(AppSide& app, screens::ChatUi& state) {
    auto& dialogs = app.dialogs();
    const auto paths = dialogs.ask(
        {kavro_os::dialogs::Kind::Open, "Choose a script", {{"Scripts", {"txt", "md", "json"}}}, std::string()});
    if (const auto problem = dialogs.take_problem()) app.toast(*problem, true);
    if (paths.empty()) return;
    const auto bytes = kavro_core::fsx::read_file(paths.front(), MAX_SCRIPT_BYTES);
    if (!bytes) {
        app.toast("That file can\u2019t be read as a script (1 MB at most).", true);
        return;
    }
    const std::string text = kavro_core::utf8::lossy(*bytes);
    if (!kavro_core::text::trim(state.composer).empty()) state.composer += "\n\n";
    state.composer += text;
}

std::vector<ModelRow> models_of(const agent_chat::AgentChat& agent, std::size_t provider) {
    std::vector<ModelRow> out;
    switch (provider) {
        case 0:
            if (!agent.models.empty()) {
                for (const auto& m : agent.models) {
                    out.push_back({m.display_name.empty() ? m.value : m.display_name, m.description, m.value});
                }
                return out;
            }
            for (const auto& b : CLAUDE) {
                out.push_back({std::string(b.label), std::string(b.note), kavro_core::icu_text::lower(b.label)});
            }
            return out;
        case 1:
            for (const auto& b : CHATGPT) out.push_back({std::string(b.label), std::string(b.note), ""});
            return out;
        case 2:
            for (const auto& b : GEMINI) {
                out.push_back({std::string(b.label), std::string(b.note),
                               b.label == "Flash" ? "gemini-flash-latest" : "gemini-flash-lite-latest"});
            }
            return out;
        default:
            return out;
    }
}

std::pair<Provider, std::string> choice(const agent_chat::AgentChat& agent, Provider provider, std::size_t model) {
    // Only the menu's providers have rows; the other API-key providers always take their defaults.
    if (const auto tab = menu_tab(provider)) {
        const auto rows = models_of(agent, *tab);
        if (model < rows.size() && !rows[model].id.empty()) return {provider, rows[model].id};
    }
    return {provider, std::string(agent_run::fallback_model(provider))};
}

bool set_up(const agent_chat::AgentChat& agent, Provider p, const std::optional<kavro_net::keys::OwnKeys>& keys) {
    using kavro_net::keys::KeyField;
    switch (p) {
        case Provider::ClaudeCli:
            return agent.set_up && agent.set_up->claude;
        case Provider::CodexCli:
            return agent.set_up && agent.set_up->codex;
        case Provider::GeminiKey:
            return keys && keys->has(KeyField::GeminiApiKey);
        case Provider::AnthropicKey:
            return keys && keys->has(KeyField::AnthropicApiKey);
        case Provider::OpenaiKey:
            return keys && keys->has(KeyField::OpenaiApiKey);
    }
    return false;
}

std::optional<agent_run::Answerer> answering(const agent_chat::AgentChat& agent,
                                             const std::pair<Provider, std::string>& chosen,
                                             const std::optional<kavro_net::keys::OwnKeys>& keys) {
    return agent_run::answerer(chosen.first, chosen.second, [&](Provider p) { return set_up(agent, p, keys); });
}

std::optional<agent_run::Answerer> answering(const screens::ChatUi& state,
                                             const std::optional<kavro_net::keys::OwnKeys>& keys) {
    return answering(state.agent, choice(state.agent, state.provider, state.model), keys);
}

std::optional<agent_run::Provider> taking_over(const screens::ChatUi& state,
                                               const std::optional<kavro_net::keys::OwnKeys>& keys) {
    const auto chosen = choice(state.agent, state.provider, state.model);
    const auto first = answering(state.agent, chosen, keys);
    if (!first) return std::nullopt;
    return agent_run::taking_over(chosen.first, first->provider,
                                  [&](Provider p) { return set_up(state.agent, p, keys); });
}

std::string answer_label(const agent_chat::AgentChat& agent, const std::optional<agent_run::Answerer>& answerer) {
    if (!answerer) return std::string(NO_AI);
    const Provider p = answerer->provider;
    const auto in_menu = menu_tab(p);
    if (!in_menu) {
        return fmt::format("{} \u00b7 {}", agent_run::label(p),
                           answerer->model.empty() ? std::string("its default model") : answerer->model);
    }
    const std::size_t tab = *in_menu;
    const auto rows = models_of(agent, tab);
    // The row of the model asked for; a model of no row (or the provider's own default) shows as the first row.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const ModelRow& r) { return r.id == answerer->model; });
    if (row == rows.end()) row = rows.begin();
    if (row == rows.end()) return std::string(MENU_PROVIDERS[tab]);
    return fmt::format("{} \u00b7 {}", MENU_PROVIDERS[tab], row->label);
}

std::optional<std::string_view> answer_brand(const std::optional<agent_run::Answerer>& answerer) {
    if (!answerer) return std::nullopt;
    switch (answerer->provider) {
        case Provider::ClaudeCli:
        case Provider::AnthropicKey:
            return "claude";
        case Provider::CodexCli:
        case Provider::OpenaiKey:
            return "openai";
        case Provider::GeminiKey:
            return "gemini";
    }
    return std::nullopt;
}

std::string account_line(const screens::ChatUi& state, std::size_t tab,
                         const std::optional<kavro_net::keys::OwnKeys>& keys) {
    const Provider p = menu_provider(std::min<std::size_t>(tab, 2));
    if (set_up(state.agent, p, keys)) return std::string(ACCOUNT_LINES[std::min<std::size_t>(tab, 2)]);
    // A command-line AI not looked for yet is neither set up nor missing.
    if (p != Provider::GeminiKey && !state.agent.set_up) return "Looking for it on this computer\u2026";
    if (p == Provider::GeminiKey && !keys) return "Reading your keys\u2026";
    return "Not set up";
}

std::string pill_text(const screens::ChatUi& state, const std::optional<kavro_net::keys::OwnKeys>& keys) {
    return answer_label(state.agent, answering(state, keys));
}

void pick(AppSide& app, screens::ChatUi& state, Provider provider, std::size_t model) {
    state.provider = provider;
    state.model = model;
    state.picked = true;
    const auto tab = menu_tab(provider);
    const auto rows = tab ? models_of(state.agent, *tab) : std::vector<ModelRow>{};
    state.picked_model = model < rows.size() ? rows[model].id : std::string();
    prefs::set_chat_ai(app.prefs(), {std::string(agent_run::provider_id(provider)), state.picked_model});
    app.save_prefs();
}

namespace {

// The row of `provider`'s model rows whose id is `id`; none when it has no such row.
std::optional<std::size_t> row_of(const agent_chat::AgentChat& agent, Provider provider, std::string_view id) {
    const auto tab = menu_tab(provider);
    if (!tab || id.empty()) return std::nullopt;
    const auto rows = models_of(agent, *tab);
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const ModelRow& r) { return r.id == id; });
    if (at == rows.end()) return std::nullopt;
    return static_cast<std::size_t>(at - rows.begin());
}

// The menu's provider through which `p` answers: itself, or for an API key without a tab the same maker's
// command-line tab, which its key answers for.
Provider menu_side(Provider p) {
    if (p == Provider::AnthropicKey) return Provider::ClaudeCli;
    if (p == Provider::OpenaiKey) return Provider::CodexCli;
    return p;
}

}  // namespace

void follow_pick(AppSide& app, screens::ChatUi& state) {
    if (!state.pick_read) {
        state.pick_read = true;
        if (const auto kept = prefs::chat_ai(app.prefs())) {
            if (const auto p = agent_run::provider_of(kept->provider)) {
                state.provider = *p;
                state.model = 0;
                state.picked = true;
                state.picked_model = kept->model;
            }
        }
    }
    // The rows of a command-line AI come from its own list once read: the pick stays on its model.
    if (const auto row = row_of(state.agent, state.provider, state.picked_model)) state.model = *row;

    const auto keys = keys_now(app);
    if (!state.agent.set_up || !keys) return;
    std::vector<Provider> ready;
    for (const auto p : agent_run::PROVIDERS) {
        if (set_up(state.agent, p, keys)) ready.push_back(p);
    }
    const auto answerer = answering(state, keys);
    if (!state.picked && answerer) {
        const Provider side = menu_side(answerer->provider);
        pick(app, state, side, row_of(state.agent, side, answerer->model).value_or(0));
    }
    if (state.ready_seen && answerer) {
        for (const auto p : ready) {
            const bool fresh =
                std::find(state.ready_seen->begin(), state.ready_seen->end(), p) == state.ready_seen->end();
            if (!fresh || menu_side(p) == menu_side(answerer->provider)) continue;
            const auto tab = menu_tab(menu_side(p));
            app.toast(fmt::format("{} is set up. The chat keeps {}: pick {} in the model menu to use it.",
                                  agent_run::label(p), answer_label(state.agent, answerer),
                                  tab ? MENU_PROVIDERS[*tab] : agent_run::label(p)),
                      false);
        }
    }
    state.ready_seen = std::move(ready);
}

namespace {

// The mascot beside the attach button: it hops when a long text is pasted, and follows the end of the text with
// its eyes (the width of the text's last line as the field shows it).
void composer_face(screens::ChatUi& state, const ui::Ui& ui, const Rect& rect, float cy, float last_line_width) {
    const double now = ui::clock();
    const std::size_t chars = kavro_core::utf8::decoded_count(state.composer);
    if (chars > state.paste_len + 300) state.paste_at = now;
    // A composer emptied by the owner no longer waits for a script.
    if (chars == 0 && state.paste_len > 0) state.script_asked = false;
    state.paste_len = chars;
    const float fx = rect.min_x + 67;
    auto& face =
        state.faces.at("composer", false, now - state.paste_at < 2.5 ? faces::Feel::Hop : faces::Feel::Calm, now).face;
    if (state.composer.empty()) {
        face.look_target = {0, 0};
    } else {
        const float field_l = rect.min_x + 18, field_w = rect.width() - 36;
        const float end = field_l + std::min(last_line_width, field_w);
        face.look_target = {std::clamp((end - fx) / 40, -8.0f, 8.0f), -5};
    }
    state.faces.paint(ui, "composer", false, now - state.paste_at < 2.5 ? faces::Feel::Hop : faces::Feel::Calm, false,
                      fx, cy, 24);
}

// The round button at the right: Send, or Stop while the AI works; whether it was clicked.
bool send_button(const ui::Ui& ui, const theme::Palette& p, const Rect& rect, float cy, bool working, bool can_send) {
    const Rect send{rect.max_x - 45, cy - 17, rect.max_x - 11, cy + 17};
    const auto r = widgets::hit(ui, send, ui.id_of("send"), working ? "Stop" : "Send prompt",
                                working || can_send ? widgets::Sense::Click : widgets::Sense::Hover);
    const bool enabled = working || can_send;
    ui::fill_rect(ui, send, !enabled ? p.control : r.hovered ? p.accent_fill_hover : p.accent_fill, 17);
    if (working) {
        ui::fill_rect(ui, Rect{send.center_x() - 5.5f, cy - 5.5f, send.center_x() + 5.5f, cy + 5.5f}, ui::WHITE, 2);
    } else {
        icons::paint(ui, Rect::xywh(send.center_x() - 8.5f, cy - 8.5f, 17, 17), "arrow-up",
                     enabled ? ui::WHITE : p.faint, 17);
    }
    return r.clicked;
}

}  // namespace

void composer(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const Rect& rect, std::string_view hint) {
    const theme::Palette p = app.palette();
    ui::shadow(ui, rect, p.shadow, 18, 0, 12, 32);
    ui::fill_rect(ui, rect, p.card, 18);
    ui::stroke_rect(ui, rect, p.line, 18, 1);
    const bool working = state.agent.working.has_value();
    // Escape closes the open model menu, and only that: taken before the box sees it, it undoes nothing typed.
    if (state.menu_open) {
        auto& window = ui.gui().window();
        const auto keys = window.pressed_keys();
        if (const auto at = std::find(keys.begin(), keys.end(), "Escape"); at != keys.end()) {
            window.take_key(static_cast<std::size_t>(at - keys.begin()));
            state.menu_open = false;
            state.focus_composer = true;
        }
    }
    // While the AI works Enter only starts a new line: the message waits for the reply to end.
    if (std::exchange(state.focus_composer, false)) widgets::focus_next_field(ui);
    const auto edit = widgets::text_area(
        ui, Rect{rect.min_x + 18, rect.min_y + 16, rect.max_x - 18, rect.max_y - 52}, ui.id_of("composer"),
        state.composer, fonts::jk(500, 15), p.text, p.faint, "Message Kavro AI", hint,
        working ? widgets::AreaEnter::NewLine : widgets::AreaEnter::Leaves, widgets::AreaWrap::Words);

    const float cy = rect.max_y - 28;
    // The attach button reads a script file into the message.
    const Rect attach{rect.min_x + 11, cy - 17, rect.min_x + 45, cy + 17};
    const auto a = widgets::hit(ui, attach, ui.id_of("attach"), "Attach a script", widgets::Sense::Click);
    if (a.hovered) ui::fill_rect(ui, attach, p.control, 17);
    ui::stroke_rect(ui, attach, p.line, 17, 1);
    icons::paint(ui, Rect::xywh(attach.center_x() - 8.5f, cy - 8.5f, 17, 17), "plus", a.hovered ? p.text : p.muted, 17);
    composer_face(state, ui, rect, cy, edit.last_line_width);
    const bool can_send = !working && !kavro_core::text::trim(state.composer).empty();
    const bool send_clicked = send_button(ui, p, rect, cy, working, can_send);
    model_pill(app, state, ui, rect.max_x - 45 - 10, cy);

    if (a.clicked) {
        choose_script(app, state);
        return;
    }
    if (working && send_clicked) {
        // The click on Stop takes the focus out of the box too: what the owner types next goes into it.
        state.focus_composer = true;
        if (!state.agent.working->stop_reason) state.agent.working->stop_reason = "owner";
        state.agent.working->handle.stop->raise();
        return;
    }
    if (!working && ((send_clicked && can_send) || edit.entered)) {
        // Enter and the send button both take the focus out of the box; the owner goes on typing in it (in the
        // thread a first message opens, too), whether the message was taken or refused.
        state.focus_composer = true;
        if (state.script_asked) {
            if (const auto refused = short_script(state.composer)) {
                app.toast(*refused, true);
                return;
            }
        }
        auto host = screens::host_of(app, state, &ui.gui().window());
        if (agent_chat::send(*host, state.composer)) state.script_asked = false;
    }
}

std::optional<std::string> short_script(std::string_view text) {
    if (kavro_ai::turn::is_script(text)) return std::nullopt;
    const std::size_t n = kavro_ai::jstext::words(text).size();
    return fmt::format(
        "A video needs a script of {} words or more \u2014 this has {}. Add to it, or clear the box "
        "to chat instead.",
        kavro_ai::turn::SCRIPT_MIN_WORDS, n);
}

void model_pill(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, float right, float middle) {
    const theme::Palette p = app.palette();
    const std::string text = pill_text(state, keys_now(app));
    const float width = widgets::text_width(ui, text, fonts::jk(600, 12.5f)) + 34;
    const Rect pill{right - width, middle - 15, right, middle + 15};
    const auto r = widgets::hit(ui, pill, ui.id_of("model"), "Choose the AI", widgets::Sense::Click);
    if (r.hovered || state.menu_open) ui::fill_rect(ui, pill, p.control, 10);
    widgets::text(ui, LEFT_CENTER, text, fonts::jk(600, 12.5f), state.menu_open ? p.text : p.muted, pill.min_x + 12,
                  middle, 0);
    icons::paint(ui, Rect::xywh(pill.max_x - 20.5f, middle - 6.5f, 13, 13), "chevron-down", p.faint, 13);
    if (r.clicked) {
        state.menu_open = !state.menu_open;
        state.menu_tab = menu_tab(state.provider).value_or(0);
        // The menu belongs to the composer: what is typed while it is open goes on into the box.
        state.focus_composer = true;
    }
    state.menu_anchor = pill;
}

void model_menu(AppSide& app, screens::ChatUi& state, const Rect& view) {
    if (!state.menu_open || !state.menu_anchor) return;
    const theme::Palette p = app.palette();
    const Rect a = *state.menu_anchor;
    const auto rows = models_of(state.agent, state.menu_tab);
    const float height = 54.0f * static_cast<float>(rows.size()) + 148;
    const float left = std::max(a.max_x - 340, view.min_x + 12);
    const float top = a.max_y + 8 + height < view.max_y - 12 ? a.max_y + 8 : a.min_y - 8 - height;
    const Rect m = Rect::xywh(left, top, 340, height);
    // A press outside the menu and the pill closes it; the pill's own click flips it.
    if (ui::pointer_pressed()) {
        if (const auto at = ui::pointer();
            at && !m.contains(at->first, at->second) && !a.contains(at->first, at->second)) {
            state.menu_open = false;
            return;
        }
    }
    const ui::Ui ui = ui::begin_floating(app.gui(), "chat-model-menu", m);
    ui::shadow(ui, m, p.shadow, 14, 0, 12, 32);
    ui::fill_rect(ui, m, p.card, 14);
    ui::stroke_rect(ui, m, p.line, 14, 1);

    const auto tabs = widgets::pills(ui, p, MENU_PROVIDERS, state.menu_tab, "model-tabs", m.min_x + 12, m.min_y + 12);
    if (tabs.clicked) {
        state.menu_tab = *tabs.clicked;
        state.focus_composer = true;
    }
    const std::size_t tab = state.menu_tab;
    const float line_y = tabs.track.max_y + 20;
    const auto keys = keys_now(app);
    const bool ready = set_up(state.agent, menu_provider(tab), keys);
    const auto answerer = answering(state, keys);
    std::string line = account_line(state, tab, keys);
    // The tab of the pick that isn't set up says who answers for it.
    if (!ready && menu_tab(state.provider) == tab && answerer && answerer->stands_in) {
        line += fmt::format(" \u00b7 {} answers", agent_run::label(answerer->provider));
    }
    const auto account =
        widgets::text(ui, LEFT_CENTER, line, fonts::jk(600, 12), ready ? p.muted : p.danger, m.min_x + 16, line_y, 0);
    if (const auto usage = usage_line(state, tab, ready); !usage.empty() && ready) {
        // A long usage line is cut short of the account line; the whole line shows on hover.
        const float room = std::max(1.0f, m.width() - 32 - account.width - 14);
        const auto shown =
            widgets::text(ui, RIGHT_CENTER, usage, fonts::jk(500, 11.5f), p.faint, m.max_x - 16, line_y, room);
        const Rect over{m.max_x - 16 - shown.width, line_y - 8, m.max_x - 16, line_y + 8};
        if (const auto at = ui::pointer(); at && over.contains(at->first, at->second)) ui::tooltip(ui, usage);
    }

    // The tick marks the model that answers: the pick while its AI is set up, else the one standing in for it.
    std::optional<std::size_t> ticked;
    if (answerer && menu_tab(answerer->provider) == tab) {
        if (!answerer->stands_in) {
            ticked = state.model < rows.size() ? state.model : 0;
        } else {
            const auto at =
                std::find_if(rows.begin(), rows.end(), [&](const ModelRow& r) { return r.id == answerer->model; });
            ticked = at != rows.end() ? static_cast<std::size_t>(at - rows.begin()) : 0;
        }
    }
    float y = tabs.track.max_y + 40;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Rect row{m.min_x + 8, y, m.max_x - 8, y + 50};
        const bool chosen = ticked == i;
        const auto r = widgets::hit(ui, row, ui.id_of("model", tab, i), rows[i].label, widgets::Sense::Click);
        if (r.hovered) ui::fill_rect(ui, row, p.hover, 10);
        widgets::text(ui, LEFT_CENTER, rows[i].label, fonts::jk(600, 13.5f), chosen ? p.accent : p.text, row.min_x + 12,
                      row.min_y + 16, row.width() - 48);
        widgets::text(ui, LEFT_CENTER, rows[i].note, fonts::jk(500, 12), p.muted, row.min_x + 12, row.min_y + 35,
                      row.width() - 48);
        if (chosen) {
            const Rect tick = Rect::xywh(row.max_x - 26, row.center_y() - 8, 16, 16);
            icons::paint(ui, tick, "check", p.accent, 16);
            ui.gui().a11y().add({ui.id_of("model-tick", tab, i), ui::a11y::Role::Label,
                                 fmt::format("{} answers", rows[i].label), tick, true, std::nullopt});
        }
        if (r.clicked) {
            pick(app, state, menu_provider(tab), i);
            state.menu_open = false;
            state.focus_composer = true;
        }
        y += 54;
    }
    ui::line(ui, m.min_x, m.max_y - 42, m.max_x, m.max_y - 42, p.line, 1);
    if (widgets::link(ui, p, LEFT_CENTER, "Settings \u203a AI & keys", m.min_x + 16, m.max_y - 21, 12.5f).clicked) {
        state.menu_open = false;
        // The AI logins and keys are kept on the assistant's "AI & keys" page.
        app.open_ai_keys(std::nullopt);
    }
    ui::end_floating();
}

}  // namespace kavro_editor::chat::composer
