#include "kavro_editor/account/ai_pages.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::account::ai_pages {
namespace {

using kavro_net::keys::KeyField;
using kavro_net::keys::OwnKeys;
using ui::Rect;

constexpr std::array<std::string_view, 4> TABS = {"AI", "Stock pictures", "Music & sounds", "Voice"};

// The rows of the key table (`settings::key_services`) each tab holds.
constexpr std::uint8_t PEXELS = 0;
constexpr std::uint8_t PIXABAY = 1;
constexpr std::uint8_t FREESOUND = 5;
constexpr std::uint8_t ELEVENLABS = 6;
constexpr std::uint8_t AI33 = 10;

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// "+ label": an outlined square with a plus and the label; true when clicked.
bool add_link(const ui::Ui& ui, const theme::Palette& p, std::string_view label, float x, float y) {
    const float w = widgets::text_width(ui, label, fonts::sf(510, 13)) + 36;
    const Rect area{x, y, x + w, y + 28};
    const auto hit = widgets::hit(ui, area, ui.id_of("ai-add", label), label, widgets::Sense::Click);
    const ui::Color ink = hit.hovered ? p.text : p.muted;
    const Rect square{x, y + 2, x + 24, y + 26};
    ui::Color edge = p.accent;
    edge.a = 110;
    ui::stroke_rect(ui, square, edge, 6, 1);
    icons::paint(ui, icons::square(square, 14), "plus", ink, 14);
    widgets::text(ui, widgets::LEFT_CENTER, label, fonts::sf(510, 13), ink, x + 32, y + 14, 0);
    return hit.clicked;
}

}  // namespace

float brand_row(const ui::Ui& ui, const theme::Palette& p, std::string_view brand, std::string_view name,
                std::string_view text, float x, float y, float width, float keep_right) {
    icons::brand(ui, {x, y + 1, x + 18, y + 19}, brand, p.text, 16);
    widgets::text(ui, widgets::LEFT_CENTER, name, fonts::sf(590, 13), p.text, x + 28, y + 10, 0);
    const float wrap = std::max(120.0f, width - 28 - keep_right);
    return widgets::paragraph(ui, text, fonts::sf(400, 12), p.muted, x + 28, y + 22, wrap) + 24;
}

namespace {

std::pair<std::string_view, std::uint8_t> login_pill(Login state) {
    switch (state) {
        case Login::LoggedIn:
            return {"Logged in", 1};
        case Login::LoggedOut:
            return {"Not logged in", 2};
        case Login::Missing:
            return {"Not set up", 2};
        case Login::Checking:
            break;
    }
    return {"Checking\u2026", 0};
}

struct LoginRow {
    std::string_view brand;
    std::string_view name;
    std::string_view detail;
};
constexpr std::array<LoginRow, 2> LOGINS = {{
    {"claude", "Claude", "Your Claude login, through Claude Code"},
    {"openai", "ChatGPT", "Your ChatGPT login, through Codex \u00b7 its add-ons stay off in Kavro AI"},
}};

struct KeyAi {
    std::string_view brand;
    std::string_view detail_end;
};
constexpr std::array<KeyAi, 3> KEY_AIS = {{
    {"gemini", " \u00b7 free tier: a few chats a day, prompts may train Google"},
    {"claude", " \u00b7 billed to your Anthropic API account"},
    {"openai", " \u00b7 billed to your OpenAI API account"},
}};

// The card "AI": the two logins, the API keys kept, and "Add provider".
float ai_card(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, const AiShown& shown,
              std::optional<AiAct>& act, float x, float y, float width) {
    prefs_pages::Rows rows(ui, p, x, y, width);
    const float right = x + width;
    for (std::uint8_t i = 0; i < LOGINS.size(); ++i) {
        const float top = rows.next();
        const auto [text, tone] = login_pill(i == 0 ? shown.claude : shown.chatgpt);
        const float pill_left = pill(ui, p, text, tone, right, top + 12);
        rows.end(
            brand_row(ui, p, LOGINS[i].brand, LOGINS[i].name, LOGINS[i].detail, x, top, width, right - pill_left + 12),
            prefs_pages::BUTTON_ROW);
    }
    if (shown.keys) {
        for (std::uint8_t i = 0; i < KEY_AIS.size(); ++i) {
            const KeyField field = provider_field(i);
            if (!shown.keys->has(field)) {
                continue;
            }
            const float top = rows.next();
            const std::string name = fmt::format("{} API key", provider_name(i));
            const auto [remove, button_left] = small(ui, p, "Remove", name, 2, right, top + 12);
            const float pill_left = pill(ui, p, "Saved", 1, button_left - 6, top + 12);
            const std::string detail = fmt::format(
                "Your API key {}{}", kavro_net::keys::masked_key(shown.keys->get(field)), KEY_AIS[i].detail_end);
            rows.end(brand_row(ui, p, KEY_AIS[i].brand, name, detail, x, top, width, right - pill_left + 12),
                     prefs_pages::BUTTON_ROW);
            if (remove) {
                act =
                    AiAct{AiAct::Kind::SaveKeys, fmt::format("{} removed.", name), {{field, ""}}, false, std::nullopt};
            }
        }
    }
    const float link_top = rows.y() - 4;
    if (add_link(ui, p, "Add provider", x, link_top)) {
        state.dialog = DialogState{AiDialog::AddProvider, 0, 0};
    }
    return link_top + 28 - y;
}

// A card of key rows, with `descriptions` in place of the Keys page's lines.
float key_rows(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, const OwnKeys& keys,
               std::span<const std::pair<std::uint8_t, std::string_view>> rows, std::optional<AiAct>& act, float x,
               float y, float width) {
    float h = 0;
    std::optional<settings::KeyWrite> write;
    for (const auto& [index, description] : rows) {
        h += settings::key_row(ui, p, keys, index, state.key_edit, write, x, y + h, width, description);
    }
    if (write) {
        act = AiAct{AiAct::Kind::SaveKeys, write->notice, {{write->field, write->text}}, false, std::nullopt};
    }
    return h;
}

float stock_card(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, const OwnKeys& keys,
                 std::optional<AiAct>& act, float x, float y, float width) {
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 2> ROWS = {{
        {PEXELS, "Stock photos and clips for every part."},
        {PIXABAY, "More photos and clips (optional; 100 searches a minute)."},
    }};
    float top = y + key_rows(ui, p, state, keys, ROWS, act, x, y, width);
    prefs_pages::Rows rows(ui, p, x, top + 14, width);
    ui::line(ui, x, top, x + width, top, p.line, 1);
    const float right = x + width;
    {
        const float row = rows.next();
        if (prefs_pages::toggle(ui, p, "NASA pictures", state.nasa_on, right, row)) {
            state.nasa_on = !state.nasa_on;
        }
        rows.end(brand_row(ui, p, "nasa", "NASA pictures",
                           "Space photos, free, no key. NASA doesn\u2019t endorse the video.", x, row, width, 60),
                 prefs_pages::SWITCH_ROW);
    }
    {
        const float row = rows.next();
        const float h = prefs_pages::label_tip(ui, p, "YouTube clips",
                                               "Short clips (2.5 s at most, no sound) from YouTube videos. Any video "
                                               "can bring a copyright claim; Creative Commons only is safer.",
                                               "", x, row, width * 1.6f);
        static constexpr std::array<std::string_view, 2> CHOICES = {"Any video", "Creative Commons only"};
        const auto picked = widgets::pills(ui, p, CHOICES, state.youtube_cc_only ? 1 : 0, "ai-youtube", x, row + h + 6);
        if (picked.clicked) {
            state.youtube_cc_only = *picked.clicked == 1;
        }
        rows.set_y(row + h + 6 + 48);
    }
    {
        const float row = rows.next();
        if (prefs_pages::toggle(ui, p, "YouTube clips only", state.youtube_only, right, row)) {
            state.youtube_only = !state.youtube_only;
        }
        rows.end(prefs_pages::label_tip(ui, p, "YouTube clips only",
                                        "The video uses YouTube clips only: no stock site, no made picture.", "", x,
                                        row, width),
                 prefs_pages::SWITCH_ROW);
    }
    const float link_top = rows.y() - 4;
    if (add_link(ui, p, "Add source", x, link_top)) {
        state.dialog = DialogState{AiDialog::AddSource, 0, 0};
    }
    return link_top + 28 - y;
}

float remove_card(const ui::Ui& ui, const theme::Palette& p, const OwnKeys& keys, std::optional<AiAct>& act, float x,
                  float y, float width) {
    const float h = prefs_pages::label_tip(ui, p, "Clear all API keys",
                                           "Removes every saved key. Logins and defaults stay.", "", x, y, width);
    const bool any = !keys.entries().empty();
    const float w = widgets::small_button_width(ui, "Clear keys");
    const bool clicked =
        widgets::named_button(ui, p, {x + width - w, y - 3, x + width, y + 27}, "Clear keys",
                              "Clear all API keys: Clear keys", std::nullopt, widgets::ButtonKind::Danger, true, any)
            .clicked;
    if (clicked) {
        act = AiAct{AiAct::Kind::ClearKeys, "Every saved key is removed.", {}, false, std::nullopt};
    }
    return std::max(h, prefs_pages::BUTTON_ROW);
}

// --- the dialogs ---

struct Card {
    std::string_view brand;
    std::string_view title;
    std::string_view text;
    std::uint8_t step;
    std::uint8_t pick;
};
constexpr std::array<Card, 5> PROVIDERS = {{
    {"claude", "Claude", "Your Claude plan", 1, 0},
    {"openai", "ChatGPT", "Your ChatGPT plan, through the Codex app", 1, 1},
    {"gemini", "Gemini", "Free tier from Google AI Studio", 2, 0},
    {"claude", "Anthropic API key", "Claude, billed to your Anthropic API account", 2, 1},
    {"openai", "OpenAI API key", "OpenAI\u2019s models, billed to your OpenAI API account", 2, 2},
}};
constexpr std::array<Card, 3> SOURCES = {{
    {"unsplash", "Unsplash", "High-quality free photos (optional)", 1, 0},
    {"dvids", "DVIDS", "U.S. military public-domain video (optional)", 1, 1},
    {"openverse", "Openverse", "Free CC0, public-domain and CC BY photos (optional)", 1, 2},
}};
constexpr std::array<std::string_view, 3> SOURCE_HINTS = {
    "The Access Key of an app you register on Unsplash\u2019s developer site (unsplash.com/developers).",
    "The API key from the DVIDS API site (api.dvidshub.net): sign in, then API keys.",
    "Both come from registering an app with the Openverse API. Kavro AI uses the Openverse API and is not endorsed "
    "or certified by Openverse.",
};
constexpr std::array<std::string_view, 3> KEY_STARTS = {"AIza\u2026", "sk-ant-\u2026", "sk-\u2026"};
constexpr std::array<std::string_view, 3> KEY_FROM = {
    "Make a key in Google AI Studio: aistudio.google.com/apikey",
    "Make a key in the Claude Console: console.anthropic.com/settings/keys",
    "Make a key on the OpenAI platform: platform.openai.com/api-keys",
};
constexpr std::array<std::string_view, 2> LOGIN_COMMANDS = {"claude", "codex login"};
constexpr std::array<std::string_view, 2> LOGIN_APPS = {"Claude Code", "Codex"};

std::string title_of(const DialogState& d) {
    if (d.kind == AiDialog::AddProvider) {
        if (d.step == 0) return "Add an AI provider";
        if (d.step == 1) return fmt::format("Log in to {}", d.pick == 0 ? "Claude" : "ChatGPT");
        if (d.pick == 0) return "Add a Gemini API key";
        return fmt::format("Add an {}", d.pick == 1 ? "Anthropic API key" : "OpenAI API key");
    }
    if (d.step == 0) return "Add a picture source";
    if (d.pick == 2) return "Add your Openverse keys";
    return fmt::format("Add a {} key", d.pick == 0 ? "Unsplash" : "DVIDS");
}

float height_of(const DialogState& d) {
    if (d.kind == AiDialog::AddProvider) {
        if (d.step == 0) return 424;
        if (d.step == 1) return 200;
        return d.pick == 0 ? 192 : 256;
    }
    if (d.step == 0) return 252;
    return d.pick == 2 ? 272 : 192;
}

class Dialog {
  public:
    Dialog(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, float x, float width)
        : ui_(ui), p_(p), s_(state), x_(x), w_(width) {}

    bool card(const Card& c, float top) {
        const Rect r{x_, top, x_ + w_, top + 50};
        const auto hit = widgets::hit(ui_, r, ui_.id_of("ai-choice", c.title), c.title, widgets::Sense::Click);
        ui::fill_rect(ui_, r, hit.hovered ? p_.control : p_.hover, 10);
        const Rect tile{x_ + 12, top + 11, x_ + 40, top + 39};
        ui::fill_rect(ui_, tile, p_.card, 8);
        icons::brand(ui_, icons::square(tile, 16), c.brand, p_.text, 16);
        widgets::text(ui_, widgets::LEFT_CENTER, c.title, fonts::sf(590, 13), p_.text, x_ + 52, top + 17, 0);
        widgets::text(ui_, widgets::LEFT_CENTER, c.text, fonts::sf(400, 12), p_.muted, x_ + 52, top + 34, w_ - 60);
        return hit.clicked;
    }

    // A secret field over `text` with `hint`; true when Enter gave its focus up.
    bool key_field(std::string& text, std::string_view label, std::string_view hint, float top) {
        const Rect box{x_, top, x_ + w_, top + 36};
        ui::fill_rect(ui_, box, p_.field, 9);
        ui::stroke_rect(ui_, box, p_.line, 9, 1);
        const auto edit = widgets::text_edit(ui_, {box.min_x + 12, box.min_y + 8, box.max_x - 12, box.max_y - 8},
                                             ui_.id_of("ai-key-field", label), text, fonts::sf(400, 13), p_.text, label,
                                             true, true, widgets::FieldHint{hint, p_.faint});
        escaped_ = escaped_ || edit.escaped;
        return edit.entered;
    }

    /// Escape was pressed in one of the dialog's fields (the field holds the keyboard, so the sheet never sees it).
    [[nodiscard]] bool escaped() const { return escaped_; }

    float para(std::string_view text, float top) {
        return widgets::paragraph(ui_, text, fonts::sf(400, 12.5f), p_.muted, x_, top, w_);
    }

    bool primary(std::string_view label, float top) {
        return small(ui_, p_, label, "dialog", 0, x_ + w_, top + 15).first;
    }

    std::optional<AiAct> provider(float top) {
        const DialogState d = *s_.dialog;
        if (d.step == 0) {
            const auto header = [&](std::string_view text, float y) {
                std::string upper(text);
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                widgets::text(ui_, widgets::LEFT_CENTER, upper, fonts::sf(590, 11), p_.muted, x_, y + 8, 0);
            };
            header("Log in with your account", top);
            float y = top + 24;
            for (std::size_t i = 0; i < PROVIDERS.size(); ++i) {
                if (i == 2) {
                    header("Use an API key", y + 4);
                    y += 28;
                }
                if (card(PROVIDERS[i], y)) {
                    s_.dialog = DialogState{AiDialog::AddProvider, PROVIDERS[i].step, PROVIDERS[i].pick};
                }
                y += 58;
            }
            return std::nullopt;
        }
        if (d.step == 1) {
            const std::uint8_t pick = std::min<std::uint8_t>(d.pick, 1);
            const float h = para(fmt::format("Kavro AI uses the login of {} on this computer and never sees your "
                                             "password or token. Sign in there (run \u201c{}\u201d in a terminal), "
                                             "then check here.",
                                             LOGIN_APPS[pick], LOGIN_COMMANDS[pick]),
                                 top);
            if (primary("Check login", top + h + 12)) {
                return AiAct{AiAct::Kind::CheckLogins, "", {}, false, pick};
            }
            return std::nullopt;
        }
        const std::uint8_t pick = std::min<std::uint8_t>(d.pick, 2);
        const bool entered = key_field(s_.key_text, "API key", KEY_STARTS[pick], top);
        float y = top + 36 + 12;
        y += para(KEY_FROM[pick], y) + 8;
        if (pick != 0) {
            y += para(fmt::format("Every request with this key is billed to your {} account. Adding the key is your "
                                  "OK for Kavro AI to use it for the chat, the script\u2019s parts and the picture "
                                  "check whenever you pick this AI or make it a backup. Usage shows the tokens. {}",
                                  provider_name(pick), kavro_os::words::KEY_KEPT_AFTER),
                      y) +
                 8;
        }
        if (primary("Add key", y) || entered) {
            auto act = provider_key(pick, s_.key_text);
            if (act) {
                s_.key_text.clear();
            }
            return act;
        }
        return std::nullopt;
    }

    std::optional<AiAct> source(float top) {
        const DialogState d = *s_.dialog;
        if (d.step == 0) {
            float y = top;
            for (const Card& c : SOURCES) {
                if (card(c, y)) {
                    s_.dialog = DialogState{AiDialog::AddSource, c.step, c.pick};
                }
                y += 58;
            }
            return std::nullopt;
        }
        const std::uint8_t pick = std::min<std::uint8_t>(d.pick, 2);
        bool entered = false;
        float y = top;
        if (pick == 2) {
            entered = key_field(s_.key_text, "Client ID", "Client ID", y);
            y += 36 + 10;
            entered = key_field(s_.second_text, "Client secret", "Client secret", y) || entered;
        } else {
            const std::string_view name = SOURCES[pick].title;
            entered = key_field(s_.key_text, fmt::format("{} key", name), fmt::format("Paste your {} key", name), y);
        }
        y += 36 + 12;
        y += para(SOURCE_HINTS[pick], y) + 8;
        if (primary(pick == 2 ? "Add keys" : "Add key", y) || entered) {
            auto act = source_keys(pick, s_.key_text, s_.second_text);
            if (act) {
                s_.key_text.clear();
                s_.second_text.clear();
            }
            return act;
        }
        return std::nullopt;
    }

  private:
    const ui::Ui& ui_;
    const theme::Palette& p_;
    AiPagesUi& s_;
    float x_;
    float w_;
    bool escaped_ = false;
};

}  // namespace

std::pair<bool, float> small(const ui::Ui& ui, const theme::Palette& p, std::string_view label,
                             std::string_view context, std::uint8_t style, float right, float middle) {
    const float w = widgets::small_button_width(ui, label);
    const Rect r{right - w, middle - 15, right, middle + 15};
    static constexpr std::array<widgets::ButtonKind, 4> KINDS = {
        widgets::ButtonKind::Primary, widgets::ButtonKind::Plain, widgets::ButtonKind::Outline,
        widgets::ButtonKind::Danger};
    const bool clicked = widgets::named_button(ui, p, r, label, fmt::format("{}: {}", context, label), std::nullopt,
                                               KINDS[std::min<std::size_t>(style, 3)], true, true)
                             .clicked;
    return {clicked, r.min_x};
}

KeyField provider_field(std::uint8_t provider) {
    switch (provider) {
        case 0:
            return KeyField::GeminiApiKey;
        case 1:
            return KeyField::AnthropicApiKey;
        default:
            return KeyField::OpenaiApiKey;
    }
}

std::string_view provider_name(std::uint8_t provider) {
    switch (provider) {
        case 0:
            return "Gemini";
        case 1:
            return "Anthropic";
        default:
            return "OpenAI";
    }
}

std::optional<AiAct> provider_key(std::uint8_t provider, std::string_view typed) {
    if (blank(typed)) {
        return std::nullopt;
    }
    return AiAct{AiAct::Kind::SaveKeys,
                 fmt::format("{} API key added.", provider_name(provider)),
                 {{provider_field(provider), std::string(typed)}},
                 true,
                 std::nullopt};
}

std::optional<AiAct> source_keys(std::uint8_t source, std::string_view first, std::string_view second) {
    if (blank(first) || (source >= 2 && blank(second))) {
        return std::nullopt;
    }
    if (source >= 2) {
        return AiAct{
            AiAct::Kind::SaveKeys,
            "Openverse keys added.",
            {{KeyField::OpenverseClientId, std::string(first)}, {KeyField::OpenverseClientSecret, std::string(second)}},
            true,
            std::nullopt};
    }
    const KeyField field = source == 0 ? KeyField::UnsplashAccessKey : KeyField::DvidsApiKey;
    return AiAct{AiAct::Kind::SaveKeys,
                 fmt::format("{} key added.", source == 0 ? "Unsplash" : "DVIDS"),
                 {{field, std::string(first)}},
                 true,
                 std::nullopt};
}

std::string login_sentence(std::uint8_t login, Login state) {
    const std::uint8_t i = std::min<std::uint8_t>(login, 1);
    const std::string_view name = LOGINS[i].name;
    switch (state) {
        case Login::LoggedIn:
            return fmt::format("{} is logged in.", name);
        case Login::LoggedOut:
            return fmt::format("{} isn\u2019t logged in yet: run \u201c{}\u201d in a terminal and sign in.", name,
                               LOGIN_COMMANDS[i]);
        case Login::Missing:
            return fmt::format("{} isn\u2019t installed on this computer.", LOGIN_APPS[i]);
        case Login::Checking:
            break;
    }
    return fmt::format("Checking {}\u2026", name);
}

float pill(const ui::Ui& ui, const theme::Palette& p, std::string_view text, std::uint8_t tone, float right,
           float middle) {
    const auto font = fonts::sf(590, 11.5f);
    const float w = widgets::text_width(ui, text, font) + 18;
    const Rect r{right - w, middle - 11, right, middle + 11};
    ui::Color fill = p.hover;
    ui::Color ink = p.muted;
    if (tone == 1) {
        fill = ui::Color{0x22, 0xC5, 0x5E, 34};
        ink = p.night ? ui::Color::hex(0x4ADE80) : ui::Color::hex(0x15803D);
    } else if (tone == 2) {
        fill = ui::Color{0xF5, 0x9E, 0x0B, 38};
        ink = p.night ? ui::Color::hex(0xFBBF24) : ui::Color::hex(0xB45309);
    }
    ui::fill_rect(ui, r, fill, 11);
    widgets::text(ui, widgets::CENTER, text, font, ink, r.center_x(), middle, 0);
    return r.min_x;
}

PageResult ai_keys_page(const ui::Ui& ui, const theme::Palette& p, AiPagesUi& state, const AiShown& shown, float x,
                        float y, float width) {
    PageResult out;
    const float top = y;
    y += prefs_pages::lead(ui, p, "AI & keys", kavro_os::words::KEYS_KEPT, x, y, width);
    if (!shown.keeping.empty()) {
        y += widgets::paragraph(ui, shown.keeping, fonts::sf(510, 12.5f), p.danger, x, y, width) + 12;
    }
    const auto tabs = widgets::pills(ui, p, TABS, state.keys_tab, "ai-keys-tabs", x, y);
    if (tabs.clicked && *tabs.clicked != state.keys_tab) {
        state.keys_tab = static_cast<std::uint8_t>(*tabs.clicked);
        state.key_edit.reset();
    }
    y += 46;
    if (!shown.keys) {
        y += widgets::paragraph(ui, "Reading your keys\u2026", fonts::sf(400, 12.5f), p.muted, x, y, width) + 12;
        out.height = y - top;
        return out;
    }
    const OwnKeys& keys = *shown.keys;
    std::optional<AiAct> act;
    switch (state.keys_tab) {
        case 0: {
            const auto [check, h] = prefs_pages::group_act(
                ui, p, "sparkles", "AI", std::pair<std::string_view, std::string_view>{"refresh-cw", "Check all"},
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return ai_card(u, p, state, shown, act, cx, cy, cw);
                },
                x, y, width);
            y += h;
            if (check) {
                act = AiAct{AiAct::Kind::CheckLogins, "", {}, false, std::nullopt};
            }
            y += prefs_pages::group(
                ui, p, "trash-2", "Remove keys",
                [&](const ui::Ui& u, float cx, float cy, float cw) { return remove_card(u, p, keys, act, cx, cy, cw); },
                x, y, width);
            break;
        }
        case 1:
            y += prefs_pages::group(
                ui, p, "images", "Stock pictures",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return stock_card(u, p, state, keys, act, cx, cy, cw);
                },
                x, y, width);
            break;
        case 2: {
            // Signed in, the maker's server finds music and sounds without a key; with no server to sign in to,
            // the row says what the Audio tab's search says there.
            const std::array<std::pair<std::uint8_t, std::string_view>, 1> ROWS = {{
                {FREESOUND, shown.no_server ? settings::NO_SERVER_SOUNDS
                                            : std::string_view("Optional: signed in to Kavro, music and sounds come "
                                                               "without a key. Your own key is used first.")},
            }};
            y += prefs_pages::group(
                ui, p, "music", "Music & sounds",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return key_rows(u, p, state, keys, ROWS, act, cx, cy, cw);
                },
                x, y, width);
            break;
        }
        default: {
            static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 2> ROWS = {{
                {ELEVENLABS, "The voiceover. A new voice always asks first."},
                {AI33, "A second voice service with many voices. A new voice always asks first."},
            }};
            y += prefs_pages::group(
                ui, p, "audio-lines", "Voice",
                [&](const ui::Ui& u, float cx, float cy, float cw) {
                    return key_rows(u, p, state, keys, ROWS, act, cx, cy, cw);
                },
                x, y, width);
            break;
        }
    }
    out.act = std::move(act);
    out.height = y - top;
    return out;
}

std::optional<AiAct> dialog_box(const ui::Ui& ui, const theme::Palette& p, const Rect& covered, AiPagesUi& state) {
    if (!state.dialog) {
        return std::nullopt;
    }
    const DialogState before = *state.dialog;
    ui::fill_rect(ui, covered, ui::Color{0, 0, 0, static_cast<std::uint8_t>(p.night ? 120 : 70)}, 16);
    // The dimmed sheet takes the pointer, so nothing under the dialog answers a click.
    (void)widgets::hit_below(ui, covered, ui.id_of("ai-dialog-under"), "");
    const float h = height_of(before);
    const Rect card{covered.center_x() - 220, covered.center_y() - h / 2, covered.center_x() + 220,
                    covered.center_y() + h / 2};
    ui::fill_rect(ui, {card.min_x, card.min_y + 6, card.max_x, card.max_y + 6}, p.shadow, 18);
    ui::fill_rect(ui, card, p.card, 16);
    ui::stroke_rect(ui, card, p.line, 16, 1);
    (void)widgets::hit_below(ui, card, ui.id_of("ai-dialog-card"), title_of(before));
    const float cx = card.min_x + 20;
    const float cy = card.min_y + 20;
    float title_x = cx;
    bool back = false;
    if (before.step != 0) {
        back = widgets::icon_button(ui, p, {cx, cy, cx + 30, cy + 30}, "arrow-left", "Back", false).clicked;
        title_x += 30;
    }
    widgets::text(ui, widgets::LEFT_CENTER, title_of(before), fonts::jk(700, 15), p.text, title_x, cy + 15, 0);
    const bool close =
        widgets::icon_button(ui, p, {card.max_x - 46, cy, card.max_x - 16, cy + 30}, "x", "Close", false).clicked;

    Dialog dialog(ui, p, state, cx, 400);
    std::optional<AiAct> act = before.kind == AiDialog::AddProvider ? dialog.provider(cy + 46) : dialog.source(cy + 46);
    if (close || dialog.escaped()) {
        state.dialog.reset();
    } else if (back) {
        state.dialog->step = 0;
    }
    if (state.dialog != before) {
        state.key_text.clear();
        state.second_text.clear();
    }
    return act;
}

namespace {

// The archived chats, each with "Restore" and "Delete" (which the sheet asks about first); sample rows are marked
// and their buttons do nothing.
float archived_rows(const ui::Ui& u, const theme::Palette& p, const std::vector<chat::live::Archived>& archived,
                    bool samples, float cx, float cy, float cw, std::optional<ArchivedPick>& pick) {
    prefs_pages::Rows rows(u, p, cx, cy, cw);
    for (const auto& a : archived) {
        const float r = rows.next();
        const float dw = widgets::small_button_width(u, "Delete"), rw = widgets::small_button_width(u, "Restore");
        const Rect del{rows.right() - dw, r - 3, rows.right(), r + 27};
        const Rect left{del.min_x - 6 - rw, r - 3, del.min_x - 6, r + 27};
        if (widgets::named_button(u, p, left, "Restore", fmt::format("Restore {}", a.title), std::nullopt,
                                  widgets::ButtonKind::Plain, true, !samples)
                .clicked &&
            !samples) {
            pick = ArchivedPick{a.id, true, a.title};
        }
        if (widgets::named_button(u, p, del, "Delete", fmt::format("Delete {}", a.title), std::nullopt,
                                  widgets::ButtonKind::DangerSoft, true, !samples)
                .clicked &&
            !samples) {
            pick = ArchivedPick{a.id, false, a.title};
        }
        const std::string project = a.project.empty() ? std::string("No project") : a.project;
        const std::string under =
            samples ? fmt::format("{} \u00b7 sample \u2014 chats you archive show here", project) : project;
        rows.end(prefs_pages::label_tip(u, p, a.title, under, "", cx, r, cw - dw - rw - 20), prefs_pages::BUTTON_ROW);
    }
    return rows.height();
}

}  // namespace

PageResult general_groups(const ui::Ui& ui, const theme::Palette& p, const GeneralShown& shown,
                          chat::faces::Faces& faces, float x, float y, float width, std::optional<ArchivedPick>& pick) {
    using prefs_pages::label_tip;
    PageResult out;
    const float top = y;
    y += prefs_pages::group(
        ui, p, "message-square", "The chat",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            prefs_pages::Rows rows(u, p, cx, cy, cw);
            float r = rows.next();
            // The chip names the AI that answers now: the composer's pick while it is set up, else the one standing
            // in for it.
            const float icon = shown.brand ? 19.0f : 0.0f;
            const float chip_w = widgets::text_width(u, shown.answers, fonts::sf(510, 12)) + 19 + icon;
            const Rect chip{rows.right() - chip_w, r + 1, rows.right(), r + 25};
            ui::fill_rect(u, chip, p.hover, 12);
            if (shown.brand) {
                icons::brand(u, Rect::xywh(chip.min_x + 7, chip.center_y() - 7, 14, 14), *shown.brand, p.text, 13);
            }
            widgets::text(u, widgets::LEFT_CENTER, shown.answers, fonts::sf(510, 12), p.text, chip.min_x + 7 + icon,
                          chip.center_y(), 0);
            rows.end(
                label_tip(u, p, "AI for the chat and the video",
                          "Does all the work. Pick it in the composer\u2019s model menu.", "", cx, r, cw - chip_w - 12),
                26);
            r = rows.next();
            // Who takes over is named, and with no other AI connected nothing claims to.
            const std::string fails =
                shown.takes_over ? fmt::format("{} takes over, and the reply says so.", *shown.takes_over)
                                 : std::string("No other AI is connected, so none takes over. Add one in AI & keys.");
            rows.end(label_tip(u, p, "If that AI fails", fails, "", cx, r, std::min(1.6f * cw, cw)), 0);
            return rows.height();
        },
        x, y, width);
    std::vector<chat::live::Archived> samples;
    if (shown.archived == nullptr) {
        for (const auto& [title, project] : SAMPLE_ARCHIVED) {
            samples.push_back({"", std::string(title), project == "No project" ? "" : std::string(project)});
        }
    }
    const auto& listed = shown.archived != nullptr ? *shown.archived : samples;
    y += prefs_pages::group(
        ui, p, "archive", shown.archived != nullptr ? "Archived chats" : "Archived chats \u00b7 sample",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            prefs_pages::Rows rows(u, p, cx, cy, cw);
            if (listed.empty()) {
                const float r = rows.next();
                faces.paint(u, "no-archived", false, chat::faces::Feel::Asleep, false, rows.right() - 34, r + 16, 40);
                rows.end(label_tip(u, p, "No archived chats", "Chats you archive from the sidebar show here.", "", cx,
                                   r, cw - 80),
                         40);
                return rows.height();
            }
            return archived_rows(u, p, listed, shown.archived == nullptr, cx, cy, cw, pick);
        },
        x, y, width);
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::account::ai_pages
