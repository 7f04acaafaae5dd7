// The settings sheet's assistant pages: the service keys, the AI logins and keys, the video and voice defaults,
// the picture styles, the usage limits and the picture check, with what their asks carry out.

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "kavro_ai/claude.h"
#include "kavro_ai/codex.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/look_card.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"
#include "kavro_net/models.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::account {

std::optional<kavro_net::keys::OwnKeys> SettingsSheet::stored_keys(app::PageServices& app, std::string& keeping) {
    const editor::Network& net = app.editor_services().net;
    // The first read opens the keyring over the session bus: never on the frame.
    if (!keys_asked_) {
        keys_asked_ = true;
        app.jobs().start(app.gui().window().waker(), [slot = keys_slot_, keys = net.keys,
                                                      item = net.keys_item](const std::stop_token&) {
            (void)keys->load();
            const std::string kept = item ? std::string(kavro_net::store::keeping_sentence(item->keeping())) : "";
            const std::lock_guard lock(slot->mutex);
            slot->read = true;
            slot->keeping = kept;
        });
    }
    bool read = false;
    {
        const std::lock_guard lock(keys_slot_->mutex);
        read = keys_slot_->read;
        keeping = keys_slot_->keeping;
    }
    // Once read, the store answers from its cache: a key saved elsewhere shows at once.
    return read ? std::optional<kavro_net::keys::OwnKeys>(net.keys->load()) : std::nullopt;
}

prefs_pages::PageOut SettingsSheet::keys_page(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    const editor::Network& net = app.editor_services().net;
    if (!net.keys) {
        return {widgets::paragraph(ui, "Keys can't be kept in this run.", fonts::sf(400, 12.5f), app.palette().muted, x,
                                   y, width),
                false, std::nullopt};
    }
    std::string keeping;
    const auto stored = stored_keys(app, keeping);
    // The Audio tab's search asks the maker's server only when there is one: the page says what that search does.
    const settings::KeysRun run{keeping, !net.server_set};
    auto out = settings::keys_page(ui, app.palette(), stored, run, key_edit, x, y, width);
    if (out.write) {
        app.jobs().start(app.gui().window().waker(),
                         [slot = keys_slot_, keys = net.keys, write = std::move(*out.write)](const std::stop_token&) {
                             const auto kept = keys->save(write.field, write.text);
                             const std::lock_guard lock(slot->mutex);
                             slot->said.emplace_back(kept ? write.notice : kept.error().message, !kept);
                         });
    }
    return {out.height, false, std::nullopt};
}

prefs_pages::PageOut SettingsSheet::ai_keys(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    if (!app.editor_services().net.keys) {
        const float h = prefs_pages::lead(ui, app.palette(), "AI & keys", "", x, y, width);
        return {h + widgets::paragraph(ui, "Keys can't be kept in this run.", fonts::sf(400, 12.5f),
                                       app.palette().muted, x, y + h, width),
                false, std::nullopt};
    }
    if (!logins_asked_) {
        logins_asked_ = true;
        check_logins(app, std::nullopt, true);
    }
    ai_pages::AiShown shown;
    shown.keys = stored_keys(app, shown.keeping);
    shown.no_server = !app.editor_services().net.server_set;
    {
        const std::lock_guard lock(keys_slot_->mutex);
        shown.claude = keys_slot_->claude;
        shown.chatgpt = keys_slot_->chatgpt;
    }
    auto out = ai_pages::ai_keys_page(ui, app.palette(), ai, shown, x, y, width);
    if (out.act) {
        ai_act_ = std::move(out.act);
    }
    return {out.height, false, std::nullopt};
}

prefs_pages::PageOut SettingsSheet::ai_defaults(app::PageServices& app, const ui::Ui& ui, int shown, float x, float y,
                                                float width) {
    // Both pages work on a copy of their section of the preferences; a change is stored and saved at once, so the
    // next chat video run starts with it.
    ai_pages::PageResult out;
    if (shown == AI_VIDEO_PAGE) {
        prefs::AiVideo video = prefs::ai_video(app.prefs());
        out = ai_pages::video_page(ui, app.palette(), ai, video, x, y, width);
        if (out.changed) prefs::set_ai_video(app.prefs(), video);
    } else {
        prefs::AiVoice voice = prefs::ai_voice(app.prefs());
        namespace models = kavro_net::models;
        const std::filesystem::path& data = app.folders().data;
        const ai_pages::WordModel model{models::model_path(data, models::WAV2VEC2).has_value(),
                                        fmt::format("{} MB", (models::WAV2VEC2.size + 500'000) / 1'000'000)};
        bool remove = false;
        out = ai_pages::voice_page(ui, app.palette(), ai, voice, model, remove, x, y, width);
        if (out.changed) prefs::set_ai_voice(app.prefs(), voice);
        if (remove) {
            // The next voiceover that needs word times downloads it again, unless this build lacks the file's digest:
            // then it is placed by hand again.
            const auto removed = models::remove(data, models::WAV2VEC2);
            if (!removed) {
                out.act = ai_pages::AiAct::say(removed.error().sentence);
            } else if (models::WAV2VEC2.sha256.empty()) {
                out.act = ai_pages::AiAct::say("Word-timing model removed.");
            } else {
                out.act = ai_pages::AiAct::say(
                    "Word-timing model removed \u2014 it downloads again when a voiceover "
                    "needs it.");
            }
        }
    }
    if (out.changed) app.save_prefs();
    if (out.act) ai_act_ = std::move(out.act);
    return {out.height, false, std::nullopt};
}

prefs_pages::PageOut SettingsSheet::ai_styles(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    // The default style is kept in the preferences, where a new look card reads it; the pictures are the look
    // cards' own.
    const auto own = prefs::ai_style(app.prefs());
    std::optional<std::size_t> chosen = own ? chat::look_card::style_place(*own) : std::nullopt;
    chat::screens::ChatUi* chat = app.chat_ui();
    ui::Gui& gui = app.gui();
    const ai_pages::StylePicture picture = [chat, &gui](std::size_t i) -> std::optional<ui::Texture> {
        return chat != nullptr ? chat::look_card::style_picture(*chat, gui, i) : std::nullopt;
    };
    const auto out = ai_pages::styles_page(ui, app.palette(), ai, chosen, picture, x, y, width);
    if (out.changed) {
        prefs::set_ai_style(app.prefs(), chosen ? std::optional(chat::look_card::style(*chosen).id) : std::nullopt);
        app.save_prefs();
    }
    if (out.act) ai_act_ = out.act;
    return {out.height, false, std::nullopt};
}

prefs_pages::PageOut SettingsSheet::ai_usage(app::PageServices& app, const ui::Ui& ui, float x, float y, float width) {
    chat::screens::ChatUi* chat = app.chat_ui();
    static const std::vector<chat::live::Limit> NONE;
    // The home's sample figures are nobody's: they are marked so here too, and Refresh reads nothing over them.
    const auto figures = chat != nullptr && chat->sample ? ai_pages::Figures::Samples : ai_pages::Figures::Owners;
    const auto rows = ai_pages::usage_rows(chat != nullptr ? chat->data.chatgpt_limits : NONE,
                                           chat != nullptr ? chat->data.claude_limits : NONE, figures);
    bool refresh = false;
    const auto out = ai_pages::usage_page(ui, app.palette(), rows, figures, refresh, x, y, width);
    if (refresh) {
        // The sign-ins this computer has, as last looked for; looked for again, for a ChatGPT sign-in made since.
        ai_pages::SignIns signed_in;
        if (chat != nullptr && chat->agent.set_up) signed_in = {chat->agent.set_up->codex, chat->agent.set_up->claude};
        const bool owners = figures == ai_pages::Figures::Owners && chat != nullptr;
        if (owners && signed_in.chatgpt == false) (void)chat::agent_chat::refresh_set_up(chat->agent);
        const bool asked = owners && chat::agent_chat::refresh_limits(chat->agent);
        ai_act_ = ai_pages::AiAct::say(ai_pages::usage_refreshed(figures, asked, signed_in));
    }
    return {out.height, false, std::nullopt};
}

prefs_pages::PageOut SettingsSheet::ai_check(app::PageServices& app, const ui::Ui& ui, float x, float y, float width,
                                             float header) {
    namespace models = kavro_net::models;
    const std::filesystem::path& data = app.folders().data;
    ai_pages::CheckModel model;
    model.kept = std::ranges::all_of(
        models::SIGLIP_FILES, [&](const models::SpeechModel& m) { return models::model_path(data, m).has_value(); });
    model.size_text = fmt::format("{} MB", (models::SIGLIP_BYTES + 500'000) / 1'000'000);
    // A build that carries the files' checksums downloads them with the first checked video instead.
    const bool by_hand = std::ranges::any_of(models::SIGLIP_FILES, [](const auto& m) { return m.sha256.empty(); });
    if (!model.kept && by_hand) model.where = models::place_by_hand(data, models::SIGLIP_FILES);
    prefs::AiCheck check = prefs::ai_check(app.prefs());
    const auto out = ai_pages::check_page(ui, app.palette(), check, model, x, y, width);
    if (out.changed) {
        prefs::set_ai_check(app.prefs(), check);
        app.save_prefs();
    }
    return {header + out.height, false, std::nullopt};
}

void SettingsSheet::check_logins(app::PageServices& app, std::optional<std::uint8_t> announce, bool quiet) {
    // The chat's labels of who answers look for the logins again with this check.
    if (auto* chat = app.chat_ui()) (void)chat::agent_chat::refresh_set_up(chat->agent);
    {
        const std::lock_guard lock(keys_slot_->mutex);
        keys_slot_->claude = ai_pages::Login::Checking;
        keys_slot_->chatgpt = ai_pages::Login::Checking;
    }
    // Each check runs the provider's command line (a few seconds at most): never on the frame.
    app.jobs().start(app.gui().window().waker(), [slot = keys_slot_, announce, quiet](const std::stop_token&) {
        using ai_pages::Login;
        const auto claude = kavro_ai::claude::status();
        const auto codex = kavro_ai::codex::status();
        const Login c = !claude.path ? Login::Missing : claude.logged_in ? Login::LoggedIn : Login::LoggedOut;
        const Login g = !codex.path ? Login::Missing : codex.signed_in ? Login::LoggedIn : Login::LoggedOut;
        const std::lock_guard lock(slot->mutex);
        slot->claude = c;
        slot->chatgpt = g;
        if (announce) {
            slot->said.emplace_back(ai_pages::login_sentence(*announce, *announce == 0 ? c : g), false);
        } else if (!quiet) {
            slot->said.emplace_back(ai_pages::LOGINS_CHECKED, false);
        }
    });
}

void SettingsSheet::carry_out(app::PageServices& app, const ai_pages::AiAct& act) {
    using Kind = ai_pages::AiAct::Kind;
    const auto keys = app.editor_services().net.keys;
    switch (act.kind) {
        case Kind::Say:
            app.toast(act.text, false);
            return;
        case Kind::CheckLogins:
            check_logins(app, act.login, false);
            return;
        case Kind::SaveKeys:
        case Kind::ClearKeys:
            break;
    }
    if (!keys) {
        app.toast(kavro_os::words::KEY_NOT_KEPT, true);
        return;
    }
    app.jobs().start(app.gui().window().waker(), [slot = keys_slot_, keys, act](const std::stop_token&) {
        std::vector<std::pair<kavro_net::keys::KeyField, std::string>> writes = act.keys;
        if (act.kind == Kind::ClearKeys) {
            const kavro_net::keys::OwnKeys stored = keys->load();
            for (const auto& [field, value] : stored.entries()) {
                (void)value;
                writes.emplace_back(field, "");
            }
        }
        std::optional<kavro_net::keys::KeyError> failure;
        for (const auto& [field, text] : writes) {
            if (auto kept = keys->save(field, text); !kept) {
                failure = std::move(kept.error());
                break;
            }
        }
        const std::lock_guard lock(slot->mutex);
        if (!failure) {
            slot->said.emplace_back(act.text, false);
            slot->dialog_kept = slot->dialog_kept || act.closes_dialog;
        } else if (failure->code == kavro_net::keys::KeyError::Code::Invalid) {
            slot->said.emplace_back(failure->message, true);
        } else {
            slot->said.emplace_back(std::string(kavro_os::words::KEY_NOT_KEPT), true);
        }
    });
}

}  // namespace kavro_editor::account
