/*
 * Shows the voices of AI33 Pro or ElevenLabs in a dialog, with a search, and saves the one clicked
 * in the preferences. Each frame draw calls step first, which fetches the wanted list in a
 * background job and collects it from a shared slot. VoicePick holds the list wanted now, the load
 * under way and the last list read; the last two carry the list they belong to, so voices of
 * another service or source are not shown. offered_list and offered_voice use the same state to
 * tell which list and voice to offer.
 */
#include "kavro_editor/chat/voice_picker.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/icu_text.h"
#include "kavro_core/text.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/dialogs.h"
#include "kavro_editor/chat/thread.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"
#include "kavro_voice/ai33.h"
#include "kavro_voice/elevenlabs.h"

namespace kavro_editor::chat::voice_picker {

namespace json = kavro_core::json;
using kavro_net::keys::KeyField;
using kavro_voice::voices::VoiceRow;
using ui::Rect;
using widgets::ButtonKind;
using widgets::LEFT_CENTER;

namespace {

// While a load is on, step asks for a new frame after this time, so the slot is looked at even
// when the user does nothing.
constexpr auto PICKER_REPAINT = std::chrono::milliseconds(200);

// t is the share of a: 1 gives a, 0 gives b, and it must stay within 0 to 1 to fit a byte.
// Channels of 200 and 100 at 0.2 give 40 + 80 = 120. Alpha is mixed too.
ui::Color blend(ui::Color a, ui::Color b, float t) {
    auto ch = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) * t + static_cast<float>(y) * (1 - t)));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// The service buttons; the click chooses the service.
void service_buttons(const ui::Ui& ui, const theme::Palette& p, const Rect& c, VoicePick& pick) {
    float x = c.min_x + 20;
    for (const bool ai33 : {true, false}) {
        const std::string_view label = ai33 ? "AI33 Pro" : "ElevenLabs";
        const float w = widgets::text_width(ui, label, fonts::jk(700, 12)) + 24;
        const auto kind = pick.shown.ai33 == ai33 ? ButtonKind::Primary : ButtonKind::Outline;
        // A click only changes the wanted service; the next step finds that the list it has is
        // another one and starts the load.
        if (widgets::button(ui, p, Rect{x, c.min_y + 58, x + w, c.min_y + 88}, label, std::nullopt, kind, true, true)
                .clicked)
            pick.shown.ai33 = ai33;
        x += w + 8;
    }
}

// AI33 Pro's source chips, as many as fit.
void source_chips(const ui::Ui& ui, const theme::Palette& p, const Rect& c, VoicePick& pick) {
    float x = c.min_x + 20;
    for (std::size_t i = 0; i < SOURCES.size(); ++i) {
        const std::string_view label = SOURCES[i].second;
        const float w = widgets::text_width(ui, label, fonts::sf(590, 12)) + 18;
        // Stops at the first chip that would cross the right margin, so the ones after it are left
        // out even if they are narrower.
        if (x + w > c.max_x - 20) break;
        const Rect chip{x, c.min_y + 98, x + w, c.min_y + 124};
        const bool on = pick.shown.source == i;
        ui::fill_rect(ui, chip, on ? p.accent : p.hover, 13);
        widgets::text(ui, widgets::CENTER, label, fonts::sf(590, 12), on ? ui::Color::hex(0xFFFFFF) : p.text,
                      chip.center_x(), chip.center_y(), 0);
        if (widgets::hit(ui, chip, ui.id_of("voice-source", static_cast<int>(i)), label, widgets::Sense::Click).clicked)
            pick.shown.source = i;
        x += w + 6;
    }
}

std::string_view empty_text(const VoicePick& pick) {
    // Comes first because the rows are empty during a load as well, when asking for a key would
    // mislead.
    if (pick.loading) return "Reading the voices\u2026";
    return pick.shown.ai33
               ? "No voices here \u2014 add your AI33 Pro key in Settings \u203a AI & keys, or try another source."
               : "No voices \u2014 add your ElevenLabs key in Settings \u203a AI & keys.";
}

// The rows in a scroll area; the chosen one, if any.
std::optional<VoiceRow> voice_rows(const ui::Ui& ui, const theme::Palette& p, const Rect& area,
                                   const std::vector<VoiceRow>& rows, const std::optional<std::string>& current) {
    std::optional<VoiceRow> chosen;
    auto s = ui::begin_scroll(ui, "ai-voice-list", area);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows are 44 high and 48 apart, so the third starts 96 below the top. end_scroll is given
        // the same 48 per row; change both together or the scroll range won't match the rows.
        const float top = s.top + static_cast<float>(i) * 48;
        const Rect r{area.min_x, top, area.max_x - 10, top + 44};
        const auto hit =
            widgets::hit(s.ui, r, s.ui.id_of("voice-row", rows[i].id), rows[i].name, widgets::Sense::Click);
        // The current voice keeps its tint under the pointer, as hover is only looked at for the
        // other rows.
        if (current && *current == rows[i].id) {
            ui::fill_rect(s.ui, r, blend(p.accent, p.card, 0.2f), 10);
        } else if (hit.hovered) {
            ui::fill_rect(s.ui, r, p.hover, 10);
        }
        widgets::text(s.ui, LEFT_CENTER, rows[i].name, fonts::sf(590, 13), p.text, r.min_x + 12, r.min_y + 15,
                      r.width() - 24);
        if (!rows[i].about.empty())
            widgets::text(s.ui, LEFT_CENTER, rows[i].about, fonts::sf(400, 11.5f), p.muted, r.min_x + 12, r.min_y + 31,
                          r.width() - 24);
        // The row is copied and the loop goes on, so the remaining rows are drawn and the scroll
        // area is closed before the choice is returned.
        if (hit.clicked) chosen = rows[i];
    }
    ui::end_scroll(static_cast<float>(rows.size()) * 48);
    return chosen;
}

}  // namespace

// Waits for the service's answer, so step calls it from a job and not while drawing.
Listed load(kavro_net::http::Http& http, const kavro_net::keys::OwnKeys& keys, const Wanted& wanted) {
    // The voice service's sentence as the chat's error.
    const auto unlisted = [](const kavro_voice::VoiceError& e) { return chat_error("voices-unlisted", e.message); };
    if (!wanted.ai33)
        return kavro_voice::voices::eleven_labs(http, keys.get(KeyField::ElevenLabsApiKey),
                                                kavro_voice::elevenlabs::api_base())
            .map_error(unlisted);
    // A source index past the end is taken as the last source instead of reading outside the
    // array.
    return kavro_voice::voices::ai33(http, keys.get(KeyField::Ai33ProApiKey),
                                     SOURCES[std::min(wanted.source, SOURCES.size() - 1)].first,
                                     kavro_voice::ai33::api_base())
        .map_error(unlisted);
}

// Lets a list be tied to the key it was read with without keeping the key in the pick. std::hash
// is only sure to repeat within one run of the program, so the stamp must not be saved.
std::size_t key_stamp(const kavro_net::keys::OwnKeys& keys, const Wanted& wanted) {
    return std::hash<std::string_view>{}(keys.get(wanted.ai33 ? KeyField::Ai33ProApiKey : KeyField::ElevenLabsApiKey));
}

// Drops a list or a load made with another key, so that loading_step, called next, fetches it
// again. The stamp is for the shown service, so switching between services with different keys
// drops them too.
void follow_key(VoicePick& pick, std::size_t stamp) {
    if (pick.voices && pick.voices_key && *pick.voices_key != stamp) {
        pick.voices.reset();
        pick.voices_key.reset();
    }
    // The comparison needs the old stamp, so it comes before the new one is stored for the load
    // that may start next.
    if (pick.loading && pick.loading_key && *pick.loading_key != stamp) pick.loading.reset();
    pick.loading_key = stamp;
}

// Collects a finished load and starts one if the shown list is neither here nor on its way. The
// result says whether another frame is wanted.
bool loading_step(VoicePick& pick, const std::function<void(std::shared_ptr<Slot>, Wanted)>& start) {
    // Taken before the result is collected, so the frame in which a load ends still asks for one
    // more repaint.
    const bool was_loading = pick.loading.has_value();
    if (pick.loading) {
        auto& [for_list, slot] = *pick.loading;
        std::optional<Listed> result;
        {
            // The lock covers only the move, since the job writes the result from another thread.
            std::lock_guard lock(slot->mutex);
            result = std::move(slot->result);
        }
        if (result) {
            // A failure is stored like a list. It therefore counts as read and is not asked for
            // again every frame; changing the source, service or key brings a new try. The reset
            // comes last because for_list refers into the load.
            pick.voices.emplace(for_list, std::move(*result));
            pick.voices_key = pick.loading_key;
            pick.loading.reset();
        }
    }
    if (pick.voices && pick.voices->first == pick.shown) return was_loading;
    if (pick.loading && pick.loading->first == pick.shown) return true;
    // A load for another list is dropped: its result is never read.
    auto slot = std::make_shared<Slot>();
    // The job holds the slot through its own shared pointer, so it can still write its result
    // after a newer load has replaced this one.
    pick.loading.emplace(pick.shown, slot);
    start(slot, pick.shown);
    return true;
}

// Empty when the list read is not the shown one or its load failed. Otherwise a row stays if its
// name or description contains the trimmed search text, ignoring case; an empty search keeps them
// all.
std::vector<VoiceRow> shown_rows(const VoicePick& pick) {
    std::vector<VoiceRow> out;
    if (!pick.voices || !(pick.voices->first == pick.shown) || !pick.voices->second) return out;
    const std::string query = kavro_core::icu_text::lower(kavro_core::text::trim(pick.search));
    for (const auto& row : *pick.voices->second) {
        if (query.empty() || kavro_core::icu_text::lower(row.name).find(query) != std::string::npos ||
            kavro_core::icu_text::lower(row.about).find(query) != std::string::npos)
            out.push_back(row);
    }
    return out;
}

// Each service keeps its own voiceId, so the answer depends on the service set in voice. The id
// can be an empty string, which offered_voice treats as no choice.
std::optional<std::string> current_voice(const prefs::AiVoice& voice) {
    const auto* o = (voice.is_ai33() ? voice.ai33 : voice.eleven).if_object();
    if (!o) return std::nullopt;
    const auto id = json::str_of(*o, "voiceId");
    if (!id) return std::nullopt;
    return std::string(*id);
}

void choose(prefs::AiVoice& voice, const Wanted& shown, const VoiceRow& row) {
    json::Value& settings = shown.ai33 ? voice.ai33 : voice.eleven;
    // get_object throws on anything but an object, so missing or odd settings are replaced first.
    // An existing object keeps its other fields, and the other service's settings are not touched.
    if (!settings.is_object()) settings = json::Object{};
    auto& o = settings.get_object();
    o["voiceId"] = row.id;
    // offered_list turns this id back into an index, so the picker can open on the source the
    // voice came from.
    if (shown.ai33) o["sourceProvider"] = SOURCES[std::min(shown.source, SOURCES.size() - 1)].first;
    voice.service = shown.ai33 ? "ai33pro" : "elevenlabs";
    voice.name = row.name;
}

// The project's service goes before the preferred one. With keys given, speaks_ai33 may still
// switch to the service that has one; without them the name is taken as it is.
Wanted offered_list(const prefs::AiVoice& voice, std::optional<std::string_view> project_service,
                    const kavro_net::keys::OwnKeys* keys) {
    const std::string_view named = project_service ? *project_service : std::string_view(voice.service);
    Wanted wanted;
    wanted.ai33 = keys != nullptr ? video_run::speaks_ai33(named, *keys) : named == "ai33pro";
    if (const auto* o = voice.ai33.if_object(); o != nullptr && wanted.ai33) {
        const auto source = json::str_of(*o, "sourceProvider");
        // The saved source is looked up by id; one that isn't in the table leaves the default
        // source.
        for (std::size_t i = 0; source && i < SOURCES.size(); ++i)
            if (SOURCES[i].first == *source) wanted.source = i;
    }
    return wanted;
}

prefs::AiVoice offered_voice(prefs::AiVoice voice, const Wanted& wanted, const VoicePick& pick) {
    // Compared before the service is overwritten, because it tells whether the stored name belongs
    // to the wanted service.
    const bool same = voice.is_ai33() == wanted.ai33;
    voice.service = wanted.ai33 ? "ai33pro" : "elevenlabs";
    const bool read = pick.voices && pick.voices->first == wanted && pick.voices->second;
    // Read after the service is set, so this is the voice saved for the wanted service.
    const auto id = current_voice(voice);
    if (id && !id->empty()) {
        // With the same service the stored name is right. With the other one and no list read yet,
        // the id is kept but the name is cleared, as it belongs to a voice of the other service.
        if (same || !read) {
            if (!same) voice.name.clear();
            return voice;
        }
        const auto& rows = *pick.voices->second;
        const auto row = std::ranges::find(rows, *id, &VoiceRow::id);
        // An id that is not in the list keeps its place, with an empty name.
        voice.name = row != rows.end() ? row->name : std::string();
        return voice;
    }
    voice.name.clear();
    // With no voice saved the first of the list is offered. Until that list is read, the voice has
    // neither id nor name.
    if (read && !pick.voices->second->empty()) choose(voice, wanted, pick.voices->second->front());
    return voice;
}

void step(AppSide& app, VoicePick& pick, ui::Gui& gui) {
    auto& window = gui.window();
    const auto start = [&app, wake = window.waker()](std::shared_ptr<Slot> slot, Wanted wanted) {
        const auto& net = app.network();
        auto http = net.http;
        auto keys = net.keys ? net.keys->load() : kavro_net::keys::OwnKeys{};
        // Without a network object no job is started; the error goes into the slot and is
        // collected in a later frame like any other result.
        if (!http) {
            std::lock_guard lock(slot->mutex);
            slot->result = Listed(tl::make_unexpected(chat_error("offline", "The voice list couldn't be reached.")));
            return;
        }
        app.jobs().start(wake, [http, keys = std::move(keys), slot, wanted](const std::stop_token&) {
            // The list is fetched before the lock is taken, so drawing never waits for the network
            // on this mutex.
            Listed listed = load(*http, keys, wanted);
            std::lock_guard lock(slot->mutex);
            slot->result = std::move(listed);
        });
    };
    // Must run before loading_step, which would otherwise accept a list read with an old key.
    if (const auto keys = app.network().keys ? app.network().keys->loaded() : std::nullopt)
        follow_key(pick, key_stamp(*keys, pick.shown));
    if (loading_step(pick, start)) window.repaint_after(PICKER_REPAINT);
}

// Returns true after a click on the backdrop, when the title row reports one, or once a voice is
// chosen. Loading, errors and an empty list return false.
bool draw(AppSide& app, VoicePick& pick, const ui::Ui& ui, const theme::Palette& p, const Rect& screen,
          std::optional<std::string>& toast) {
    step(app, pick, ui.gui());

    const auto f = dialogs::frame(ui, p, screen, 560, 560);
    if (f.backdrop_clicked) return true;
    const Rect& c = f.card;
    if (dialogs::title(ui, p, c, "Choose the voice")) return true;
    service_buttons(ui, p, c, pick);
    float top = c.min_y + 98;
    if (pick.shown.ai33) {
        source_chips(ui, p, c, pick);
        // The source chips take up a row that only AI33 Pro has, so the search box and the list
        // move down by 36.
        top += 36;
    }
    const Rect box{c.min_x + 20, top, c.max_x - 20, top + 36};
    ui::fill_rect(ui, box, p.field, 10);
    (void)widgets::text_edit(ui, Rect{box.min_x + 12, box.min_y + 9, box.max_x - 12, box.max_y - 9},
                             ui.id_of("ai-voice-search"), pick.search, fonts::sf(400, 13), p.text, "Search voices",
                             false, false, widgets::FieldHint{"Search voices", p.faint});
    const Rect list{c.min_x + 20, box.min_y + 46, c.max_x - 20, c.max_y - 16};
    // An error is shown only if it came from the list wanted now, not from the one before a
    // switch.
    const bool for_shown = pick.voices && pick.voices->first == pick.shown;
    if (for_shown && !pick.voices->second) {
        (void)thread::para(ui, pick.voices->second.error().message, fonts::sf(400, 13), p.danger, list.min_x,
                           list.min_y + 6, c.width() - 40);
        return false;
    }
    prefs::AiVoice voice = prefs::ai_voice(app.prefs());
    const auto rows = shown_rows(pick);
    if (rows.empty()) {
        (void)thread::para(ui, empty_text(pick), fonts::sf(400, 13), p.muted, list.min_x, list.min_y + 6,
                           c.width() - 40);
        return false;
    }
    const auto chosen = voice_rows(ui, p, list, rows, current_voice(voice));
    if (!chosen) return false;
    // Works on a copy of the preferences' voice, so the choice has to be set back and saved before
    // it counts.
    choose(voice, pick.shown, *chosen);
    prefs::set_ai_voice(app.prefs(), voice);
    app.save_prefs();
    toast = fmt::format("The video's voice: {}", chosen->name);
    return true;
}

}  // namespace kavro_editor::chat::voice_picker
