// The cards of the thread: what each kind of item looks like, how tall it is, and what its controls do.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/store.h"
#include "kavro_core/utc.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/app_side.h"
#include "kavro_editor/chat/demo.h"
#include "kavro_editor/chat/look_card.h"
#include "kavro_editor/chat/lyric_cards.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/thread.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/os.h"
#include "kavro_editor/prefs.h"

namespace kavro_editor::chat::thread {

using namespace real_chat::item;
using real_chat::Mark;
using ui::Color;
using ui::Rect;
using video_run::Press;
using widgets::ButtonKind;
using widgets::LEFT_CENTER;
using widgets::RIGHT_CENTER;

namespace {

// Cards fill a narrow thread but stop at 480. Functions that measure and functions that draw both
// go through this, which keeps their text wrapping at the same width.
float card_width(float w) { return std::min(w, 480.0f); }

// The night theme takes the lighter shade and the day theme the darker one, so that the mark
// stands out from the card behind it.
Color green_of(const theme::Palette& p) { return p.night ? Color{52, 211, 153, 255} : Color{5, 150, 105, 255}; }
Color amber_of(const theme::Palette& p) { return p.night ? Color{251, 191, 36, 255} : Color{180, 83, 9, 255}; }

// The fill comes first, as it would otherwise cover the inner half of the border.
void card(const ui::Ui& ui, const theme::Palette& p, const Rect& r) {
    ui::fill_rect(ui, r, p.card, 20);
    ui::stroke_rect(ui, r, p.line, 20, 1);
}

// The chat id of an item key: the key up to its last hyphen.
std::string chat_of(const std::string& key) {
    // "abc-12-3" gives "abc-12", so hyphens inside the chat id survive. A key without a hyphen
    // gives an empty id.
    const auto at = key.rfind('-');
    return at == std::string::npos ? std::string() : key.substr(0, at);
}

// A button as wide as its label plus `pad` at (x, top); moves `x` past it and the gap.
ui::Response button_at(const ui::Ui& ui, const theme::Palette& p, std::string_view label, ButtonKind kind, float& x,
                       float top, float height, float pad, bool enabled = true,
                       std::optional<std::string_view> icon = std::nullopt) {
    // The width is measured with the bold 12 font; a label 60 wide with a pad of 24 makes a button
    // of 84 and moves `x` by 92. Callers that need the button's right edge afterwards take `x -
    // 8`, so they depend on this gap.
    const float w = widgets::text_width(ui, label, fonts::jk(700, 12)) + pad;
    const Rect r = Rect::xywh(x, top, w, height);
    x += w + 8;
    return widgets::button(ui, p, r, label, icon, kind, true, enabled);
}

// A function, so the font is made when a card is measured or drawn and not at program start.
// Measuring and drawing must share it, or bubbles would no longer fit their text.
const auto OWNER_FONT = [] { return fonts::jk(500, 14); };

// What a card's control that has nothing to do here says when hovered; the control is drawn disabled.
constexpr std::string_view NO_TRAILER =
    "A video run starts its voice right after the script, so there is no trailer to set here.";
constexpr std::string_view CHECKED_IN_EDITOR =
    "Each checked part shows on its cut in the editor once the video is made.";
constexpr std::string_view REVIEW_ENDS = "The review ends by itself once it has watched every cut.";
constexpr std::string_view ONLY_TRY_AGAIN = "This card can only try again; change the voice in Settings \u203a Voice.";

// The reason a disabled control gives, under it (and read out) while the pointer is on it.
void explain(const ui::Ui& ui, const ui::Response& r, const Rect& rect, std::string_view why) {
    // Relies on a disabled control still reporting that the pointer is over it.
    if (!r.hovered) return;
    ui::tooltip_by(ui, rect, why);
    widgets::readable(ui, rect, why);
}

// The settings page a "Settings › {page}" button opens; none for any other label.
std::optional<int> settings_page_of(const AppSide& app, std::string_view label) {
    // The page name is what follows this head, so "Settings › Voice" looks up "Voice". The arrow
    // and the space after it are part of the match.
    constexpr std::string_view HEAD = "Settings \u203a ";
    if (!label.starts_with(HEAD)) return std::nullopt;
    return app.settings_page_named(label.substr(HEAD.size()));
}

// The left bubble of an AI message: its size.
widgets::Size said_size(const Said& s, float w) {
    // Text wraps at 85% of the thread less 16 of padding on both sides: 0.85 × 480 - 32 = 376. The
    // 20 added to the height is 10 above and 10 below.
    const auto main = measure(s.text, OWNER_FONT(), 0.85f * w - 32);
    float width = main.width, height = main.height + 20;
    if (s.quote) {
        // The quote wraps 16 narrower than the main text because it sits indented behind its bar.
        // The same 16 goes back into the width, so that a quote longer than the text widens the
        // bubble enough.
        const auto q = measure(*s.quote, OWNER_FONT(), 0.85f * w - 48);
        width = std::max(width, q.width + 16);
        height += q.height + 12;
    }
    return {width + 32, height};
}

float said(const ui::Ui& ui, const theme::Palette& p, const Said& s, float x, float y, float w) {
    // The size has to be known before painting, since the bubble is filled first and the text goes
    // over it. The wrap widths used below must stay equal to those in said_size.
    const auto size = said_size(s, w);
    ui::fill_rect(ui, Rect::xywh(x, y, size.width, size.height), p.card, 20);
    const float main = para(ui, s.text, OWNER_FONT(), p.text, x + 16, y + 10, 0.85f * w - 32);
    if (s.quote) {
        const float qy = y + 10 + main + 8;
        // Measured ahead of drawing because the bar beside the quote is as long as the quote is
        // high.
        const float qh = measure(*s.quote, OWNER_FONT(), 0.85f * w - 48).height;
        ui::line(ui, x + 17, qy, x + 17, qy + qh, p.line, 2);
        para(ui, *s.quote, OWNER_FONT(), p.muted, x + 30, qy, 0.85f * w - 48);
    }
    return size.height;
}

// A box of 30 and a gap of 6 below it; reply and reply_height both count with it.
constexpr float TOOL_ROW = 36;

// Adds up the same steps as reply and must change with it. A body 40 high with two sources, closed
// tools and no undo gives 40 + 36 + (22 + 44 + 6) + 18 = 166.
float reply_height(const AiReply& r, float w, bool tools_open) {
    float b = measure(r.body, fonts::jk(500, 14.5f), w).height + 36;
    if (!r.sources.empty()) b += 22 + 22 * static_cast<float>(r.sources.size()) + 6;
    if (tools_open) b += TOOL_ROW * static_cast<float>(r.tools.size());
    return r.undo_key ? b + 60 : b + 18;
}

// Presence in the list is the whole state: a key that is listed is open, one that isn't is closed.
// That is why new items start folded.
bool listed(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool tools_shown(const screens::ChatUi& state, const std::string& key) { return listed(state.tools_open, key); }

// Adds `key` to the list, or takes it out when it is there.
void flip(std::vector<std::string>& keys, const std::string& key) {
    // std::erase takes out every equal entry, so the key is surely gone afterwards and the next
    // flip adds it again.
    if (listed(keys, key)) {
        std::erase(keys, key);
    } else {
        keys.push_back(key);
    }
}

// Opens the chat's project in the editor, then runs `command` there; a sample chat has no project.
void open_in_editor(AppSide& app, screens::ChatUi& state, const std::string& key, std::string command) {
    if (state.sample) {
        app.toast(demo::SAMPLE_ONLY, false);
        return;
    }
    // Only queues the request, with the chat it belongs to; nothing is opened while the card is
    // being drawn.
    state.video.presses.emplace_back(chat_of(key), Press::OpenEditor, std::move(command));
}

// Height of one label and value line in the unfolded part of the video card; video_height reserves
// it and video steps by it.
constexpr float DETAIL_ROW = 22;

const auto SCRIPT_FONT = [] { return fonts::jk(500, 13.5f); };

// The script card: its head, and the script itself below the pill once unfolded (a script known only by its word
// count, from a file, has nothing to show and no pill).
float script_height(const Script& s, float w, bool open) {
    // 108 is the head, the pill from 58 to 94 and 14 below it. Unfolded, the text starts at 108
    // and again has 14 under it, so 200 of text makes 322. Without text the open flag changes
    // nothing.
    if (!open || s.text.empty()) return 108;
    return 108 + measure(s.text, SCRIPT_FONT(), std::min(w, 360.0f) - 28).height + 14;
}

float script(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Script& s, const std::string& key,
             float x, float y, float w) {
    const float sw = std::min(w, 360.0f);
    // Read once before the pill is handled. A press changes the list for the next frame, while
    // this frame draws and returns the height of the state it started with.
    const bool open = listed(state.unfolded, key);
    const float h = script_height(s, w, open);
    // Measured from the right edge of the thread, the side on which the owner's own messages
    // stand.
    const Rect c{x + w - sw, y, x + w, y + h};
    ui::fill_rect(ui, c, p.card, 20);
    card_head(ui, p, c, "file-text", fmt::format("Script \u00b7 {} words", s.words), std::nullopt, false);
    // Ends before the pill, as there is no text it could show.
    if (s.text.empty()) return h;
    if (pill(ui, p, Rect::xywh(c.min_x + 14, y + 58, sw - 28, 36), open ? "Hide the script" : "Show the script", 2)
            .clicked) {
        flip(state.unfolded, key);
    }
    if (open) para(ui, s.text, SCRIPT_FONT(), p.text, c.min_x + 14, y + 108, sw - 28);
    return h;
}

float reply(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const AiReply& r,
            const std::string& key, float x, float y, float w) {
    // `b` below is the running offset from `y` to the end of what has been drawn; each block
    // starts at it and adds its own height, in step with reply_height.
    state.faces.paint(ui, key, false, faces::Feel::Calm, true, x + 13, y + 9, 20);
    widgets::text(ui, LEFT_CENTER, r.head, fonts::jk(600, 12.5f), p.muted, x + 30, y + 9, std::max(1.0f, w - 30));
    // The text starts 28 down, under the head, and 8 more follow it, which makes the 36.
    float b = para(ui, r.body, fonts::jk(500, 14.5f), r.failed ? p.danger : p.text, x, y + 28, w) + 36;
    if (!r.sources.empty()) {
        widgets::text(ui, LEFT_CENTER, "Sources", fonts::jk(700, 12), p.muted, x, y + b + 9, 0);
        float row = y + b + 22;
        for (std::size_t i = 0; i < r.sources.size(); ++i) {
            const auto label = fmt::format("{}. {}", i + 1, r.sources[i].first);
            const Rect box = Rect::xywh(x, row, std::min(w, 560.0f), 22);
            // The item key and the index together make the id, so equal source titles in one
            // reply, or in two, don't share a hover or a click.
            const auto hit = widgets::hit(ui, box, ui.id_of("source", key, i), label, widgets::Sense::Click);
            widgets::text(ui, LEFT_CENTER, label, fonts::jk(500, 12.5f), hit.hovered ? p.accent : p.text, x,
                          box.center_y(), box.width());
            if (hit.clicked) app.dialogs().open_address(r.sources[i].second);
            row += 22;
        }
        // Turns the last row position back into an offset: the title's 22, 22 for each source and
        // 6 of space.
        b = row - y + 6;
    }
    // The foot opens and closes the list of the reply's tool calls.
    const bool open = tools_shown(state, key);
    const float foot_w = widgets::text_width(ui, r.foot, fonts::jk(500, 12.5f));
    const Rect foot_box = Rect::xywh(x, y + b, foot_w + 20, 18);
    // With no tool calls the foot gets an empty response: it neither lights up nor reacts, and is
    // plain text.
    const auto foot_hit = r.tools.empty()
                              ? ui::Response{}
                              : widgets::hit(ui, foot_box, ui.id_of("tools", key), r.foot, widgets::Sense::Click);
    widgets::text(ui, LEFT_CENTER, r.foot, fonts::jk(500, 12.5f), foot_hit.hovered ? p.text : p.muted, x, y + b + 9, 0);
    icons::paint(ui, Rect::xywh(x + foot_w + 4, y + b + 3, 12, 12), open ? "chevron-up" : "chevron-down", p.faint, 12);
    if (foot_hit.clicked) flip(state.tools_open, key);
    if (open) {
        // 18 for the foot line and 6 of space before the first box.
        float row = y + b + 24;
        for (const auto& t : r.tools) {
            const Rect box = Rect::xywh(x, row, std::min(w, 560.0f), 30);
            ui::fill_rect(ui, box, p.card, 8);
            ui::stroke_rect(ui, box, t.ok ? p.line : p.danger, 8, 1);
            const auto line = fmt::format("{} {} \u2014 {}", t.ok ? "\u2713" : "\u2717", t.name, t.summary);
            widgets::text(ui, LEFT_CENTER, line, fonts::jk(500, 12.5f), t.ok ? p.text : p.danger, x + 12,
                          box.center_y(), box.width() - 24);
            row += TOOL_ROW;
        }
        b += TOOL_ROW * static_cast<float>(r.tools.size());
    }
    if (!r.undo_key) return b + 18;
    // An undo needs the changes recorded in the running agent state, not just the key saved with
    // the reply. A reply whose changes are no longer held there keeps its button, disabled and
    // with the reason as its label.
    const bool kept = state.agent.changes.replies.contains(*r.undo_key);
    // Undone is asked first, so a reply that was taken back says so even while its changes are
    // still held.
    const std::string_view label = r.undone ? "Undone" : kept ? "Undo" : "Undo isn\u2019t kept after a restart";
    // Also off while the agent works, so that an undo can't run in the middle of its changes.
    const bool enabled = kept && !r.undone && !state.agent.working;
    float bx = x;
    if (button_at(ui, p, label, ButtonKind::Plain, bx, y + b + 26, 30, 24, enabled).clicked) {
        auto host = screens::host_of(app, state, &ui.gui().window());
        // The reply is named by its index, while the key above only tells whether its changes are
        // held. A failure shows the message it came with.
        if (auto done = agent_chat::undo_reply(*host, r.index); done) {
            app.toast("Undone.", false);
        } else {
            app.toast(done.error().message, true);
        }
    }
    // The button starts 26 below the foot's top and is 30 high; 4 of space make up the 60.
    return b + 60;
}

float step_line(const ui::Ui& ui, const theme::Palette& p, const StepLine& s, float x, float y, float w) {
    Color ink = p.muted;
    // A square of 15 centred on (x + 17, y + 10), level with the first line of the text.
    const Rect mark = Rect::xywh(x + 17 - 7.5f, y + 10 - 7.5f, 15, 15);
    switch (s.mark) {
        case Mark::Done:
            icons::paint(ui, mark, "check", green_of(p), 15);
            ink = p.text.times(0.78f);
            break;
        case Mark::Failed:
            icons::paint(ui, mark, "x", p.danger, 15);
            ink = p.danger;
            break;
        case Mark::Stopped:
            // 10 wide with a corner radius of 5, so this is drawn as a round dot, not as an icon.
            ui::fill_rect(ui, Rect{x + 12, y + 5, x + 22, y + 15}, amber_of(p), 5);
            ink = amber_of(p);
            break;
        // Any mark other than the three above gets the faint dash and keeps the muted ink.
        default:
            icons::paint(ui, mark, "minus", p.faint, 15);
            break;
    }
    // The width is held at 1 or more for a very narrow thread. The same font, width and extra 2
    // are used in height, which the caller of item gets back for this line.
    return para(ui, s.text, fonts::jk(500, 13.5f), ink, x + 34, y, std::max(1.0f, w - 40)) + 2;
}

// The pictures of a found or checking card, side by side without a sweep.
void pictures_row(const ui::Ui& ui, const theme::Palette& p, const std::vector<real_chat::Pic>& pics, float x, float y,
                  float w) {
    // The width below is divided by the number of pictures, so an empty list must leave here.
    if (pics.empty()) return;
    const float n = static_cast<float>(pics.size());
    // The pictures share the width evenly with gaps of 4: four of them in 452 are (452 - 12) / 4 =
    // 110 wide each.
    const float c = (w - 4 * (n - 1)) / n;
    for (std::size_t k = 0; k < pics.size(); ++k) {
        const float l = x + static_cast<float>(k) * (c + 4);
        still(ui, p, pics[k], Rect{l, y, l + c, y + 44}, 6);
    }
}

// The voice service the project of the chat on screen names; none for a chat in no project. The project is read
// once, the first time its chat asks.
std::optional<std::string> project_service(AppSide& app, screens::ChatUi& state, const std::string& key) {
    // Only the chat being held has its document at hand; a card of another chat gets no service
    // instead of one from the wrong project.
    if (!state.held || state.held->id() != chat_of(key)) return std::nullopt;
    const auto* o = state.held->doc.if_object();
    const auto* pid = o ? o->if_contains("projectId") : nullptr;
    // A missing project id, one that isn't text and an empty one all count as a chat in no
    // project.
    if (pid == nullptr || !pid->is_string() || pid->get_string().empty()) return std::nullopt;
    const std::string id(pid->get_string());
    // The remembered pair may hold an empty service, and that counts as an answer as well: a
    // project that names none, or that couldn't be opened, isn't opened again on every frame.
    if (state.project_voice && state.project_voice->first == id) return state.project_voice->second;
    std::optional<std::string> service;
    kavro_core::store::Store store(app.folders().projects, kavro_core::utc::system_clock());
    if (auto opened = store.open(id)) {
        const auto* options = opened->data().if_contains("options");
        const auto* oo = options ? options->if_object() : nullptr;
        if (const auto named = oo ? kavro_core::json::str_of(*oo, "voiceService") : std::nullopt)
            service = std::string(*named);
    }
    // One pair is remembered at a time, so a chat of another project replaces it.
    state.project_voice.emplace(id, service);
    return service;
}

// The voice a new voice card offers: that of the project's voice service, else of the preferred one (the other
// service's when only its key is saved), with the first voice of its list while none is chosen. The keys are those
// a run has read already; the keyring is never opened for a frame.
prefs::AiVoice offered_voice(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const std::string& key) {
    const prefs::AiVoice voice = prefs::ai_voice(app.prefs());
    const auto& store = app.network().keys;
    // No key store and a store that has not been read yet look the same here: the choice is made
    // without knowing the keys, by passing null.
    const auto keys = store ? store->loaded() : std::nullopt;
    const auto wanted = voice_picker::offered_list(voice, project_service(app, state, key), keys ? &*keys : nullptr);
    auto offered = voice_picker::offered_voice(voice, wanted, state.voice_pick);
    // While the picker is open this card leaves its state alone, so that the list shown there
    // isn't switched to another service under the owner's hands.
    const bool picking = state.dialog && std::holds_alternative<screens::dialog::VoicePicker>(*state.dialog);
    // A voice that is missing and one with an empty id are treated alike: none is chosen, and the
    // list is needed to offer its first one.
    if (voice_picker::current_voice(offered).value_or("").empty() && !picking) {
        // The list the picker would show first is read here too, so "Change voice" opens on it at once.
        state.voice_pick.shown = wanted;
        // The service to show must be set before this step, which works on that list. The offer is
        // then made again, since the step may have brought voices that weren't there at the first
        // try.
        voice_picker::step(app, state.voice_pick, ui.gui());
        offered = voice_picker::offered_voice(voice, wanted, state.voice_pick);
    }
    return offered;
}

// The service and voice a paid-voice question names: the item's own, else the preferred ones of the preferences.
std::pair<std::string, std::string> voice_shown(const VoiceAsk& v, const prefs::AiVoice& preferred) {
    // The item's pair is taken as a whole: once it names a service its voice is used too, even
    // when that differs from the preferences.
    if (!v.service.empty()) return {v.service, v.voice};
    return {preferred.is_ai33() ? "AI33 Pro" : "ElevenLabs",
            preferred.name.empty() ? std::string("No voice chosen yet") : preferred.name};
}

// Bubble, gap of 10 and card of 150, as voice draws them. The sentence must stay word for word the
// same in both, because its length decides how many lines the bubble has.
float voice_height(const VoiceAsk& v, const prefs::AiVoice& preferred, float w) {
    const float cw = card_width(w);
    const auto text = fmt::format("I\u2019ll voice it with {0}. It uses your {0} credits \u2014 OK?",
                                  voice_shown(v, preferred).first);
    return measure(text, OWNER_FONT(), cw - 32).height + 20 + 10 + 150;
}

// `preferred` is the voice offered on this frame, which may differ from the saved one; see how
// "Allow once" treats it. Returns the height it used, since the service name can change the
// bubble's line count.
float voice(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const VoiceAsk& v,
            const prefs::AiVoice& preferred, const std::string& key, float x, float y, float w) {
    const float cw = card_width(w);
    // An item that names its own service leaves the preferences untouched and has no button for an
    // own recording.
    const bool own = !v.service.empty();
    const auto [service, voice_name] = voice_shown(v, preferred);
    const auto text = fmt::format("I\u2019ll voice it with {0}. It uses your {0} credits \u2014 OK?", service);
    const float th = measure(text, OWNER_FONT(), cw - 32).height;
    const float bw = measure(text, OWNER_FONT(), cw - 32).width + 32;
    ui::fill_rect(ui, Rect::xywh(x, y, bw, th + 20), p.card, 20);
    para(ui, text, OWNER_FONT(), p.text, x + 16, y + 10, cw - 32);
    const Rect c = Rect::xywh(x, y + th + 20 + 10, cw, 150);
    card(ui, p, c);
    const auto title = fmt::format("Voice \u00b7 {}", service);
    const auto sub = fmt::format("{} \u00b7 About {} characters", voice_name, v.characters);
    card_head(ui, p, c, "audio-lines", title, std::string_view(sub), false);
    para(ui,
         fmt::format("This uses about {} characters of your {} balance. Paid steps always ask first.", v.characters,
                     service),
         fonts::jk(500, 12.5f), p.muted, x + 14, c.min_y + 60, cw - 28);
    // The labels double as the keys for the presses below, so their wording must match in both
    // places.
    std::vector<std::string_view> labels = {"Allow once", "Change voice"};
    if (!own) labels.emplace_back("Use my recording");
    labels.emplace_back("Not now");
    float bx = x + 14;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Chosen by position: the first is the main button, the last an outline and those between
        // are plain. With four labels that is primary, plain, plain, outline; without the
        // recording button one plain is gone.
        const auto kind = i == 0                   ? ButtonKind::Primary
                          : i + 1 == labels.size() ? ButtonKind::Outline
                                                   : ButtonKind::Plain;
        // The button is drawn by this call, so the loop goes on to the next label rather than
        // stopping when nothing was pressed.
        if (!button_at(ui, p, labels[i], kind, bx, c.max_y - 46, 32, 32).clicked) continue;
        const auto chat = chat_of(key);
        if (labels[i] == "Allow once") {
            // The voice offered is the one the run speaks with: a first voice or another service is kept now.
            if (!own && preferred != prefs::ai_voice(app.prefs())) {
                // Saved before the press is queued, so that the run finds this voice in the
                // preferences when it takes up the answer.
                prefs::set_ai_voice(app.prefs(), preferred);
                app.save_prefs();
            }
            state.video.presses.emplace_back(chat, Press::Allow);
        }
        if (labels[i] == "Use my recording") state.video.presses.emplace_back(chat, Press::OwnRecording);
        if (labels[i] == "Not now") state.video.presses.emplace_back(chat, Press::Decline);
        // Sends no answer to the run: the question stays open, and the card offers the new choice
        // on later frames.
        if (labels[i] == "Change voice") state.dialog = screens::dialog::VoicePicker{};
    }
    return th + 20 + 10 + 150;
}

// A picture of the settings only: the slider and the chips have no hit areas, and the two pills
// are drawn disabled.
void trailer(const ui::Ui& ui, const theme::Palette& p, const real_chat::item::Trailer& t, float x, float y, float w) {
    const float cw = card_width(w), x1 = x + 14, iw = cw - 28;
    card(ui, p, Rect::xywh(x, y, cw, 214));
    card_head(ui, p, Rect::xywh(x, y, cw, 214), "clapperboard", "Cinematic trailer",
              std::string_view("A trailer before the voice: how long it lasts and its music."), false);
    widgets::text(ui, LEFT_CENTER, "Trailer length", fonts::jk(600, 12), p.muted, x1, y + 72, 0);
    widgets::text(ui, RIGHT_CENTER, fmt::format("{} s", t.seconds), fonts::jk(700, 12.5f), p.text, x + cw - 14, y + 72,
                  0);
    ui::fill_rect(ui, Rect{x1, y + 88, x1 + iw, y + 92}, p.control, 4);
    // Maps 1 to 30 seconds onto the track: 1 gives 0, 15 gives 14 / 29, about 0.48, and 30 gives
    // 1. Lengths outside the range stop at the ends, so the knob's centre stays on the track.
    const float f = std::clamp((static_cast<float>(t.seconds) - 1) / 29, 0.0f, 1.0f);
    const float kx = x1 + f * iw;
    ui::fill_rect(ui, Rect{x1, y + 88, kx, y + 92}, p.accent_fill, 4);
    ui::fill_rect(ui, Rect{kx - 8, y + 82, kx + 8, y + 98}, ui::WHITE, 8);
    ui::stroke_rect(ui, Rect{kx - 8, y + 82, kx + 8, y + 98}, p.accent_fill, 8, 2);
    widgets::text(ui, LEFT_CENTER, "Music", fonts::jk(600, 12), p.muted, x1, y + 114, 0);
    static constexpr std::string_view CHIPS[] = {"Auto \u00b7 music by Kavro AI", "My file", "Free library"};
    float cxp = x1;
    for (std::uint8_t i = 0; i < 3; ++i) {
        // `music` is an index into the chips, so their order carries meaning. A value of 3 or more
        // would mark none of them.
        const bool on = t.music == i;
        const float tw = widgets::text_width(ui, CHIPS[i], fonts::jk(600, 13));
        // The chosen chip is 18 wider to fit its tick: its text starts at 30 instead of 15 and has
        // 18 after it. Later chips move along, as their place comes from this one's right edge.
        const Rect chip = Rect::xywh(cxp, y + 128, tw + (on ? 48 : 30), 32);
        if (on) {
            ui::fill_rect(ui, chip, p.accent_fill, 16);
            icons::paint(ui, Rect::xywh(chip.min_x + 17 - 6.5f, chip.center_y() - 6.5f, 13, 13), "check", ui::WHITE,
                         13);
            widgets::text(ui, LEFT_CENTER, CHIPS[i], fonts::jk(600, 13), ui::WHITE, chip.min_x + 30, chip.center_y(),
                          0);
        } else {
            ui::stroke_rect(ui, chip, p.line, 16, 1);
            widgets::text(ui, LEFT_CENTER, CHIPS[i], fonts::jk(600, 13), p.text, chip.min_x + 15, chip.center_y(), 0);
        }
        cxp = chip.max_x + 6;
    }
    // The run never asks for a trailer, so the card's answers have nothing to answer.
    if (!t.answered) {
        const float pw = (iw - 8) / 2;
        const Rect go = Rect::xywh(x1, y + 168, pw, 34);
        const Rect defaults = Rect::xywh(x1 + pw + 8, y + 168, pw, 34);
        explain(ui, pill(ui, p, go, "Continue", 0, false), go, NO_TRAILER);
        explain(ui, pill(ui, p, defaults, "Use the defaults", 1, false), defaults, NO_TRAILER);
    }
}

void working(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const real_chat::item::Working& k,
             const std::string& key, float x, float y, float w) {
    const float cw = card_width(w);
    const Rect c = Rect::xywh(x, y, cw, 156);
    card(ui, p, c);
    card_head(ui, p, c, "search", k.title, std::string_view(k.subtitle), true);
    const Rect track = Rect::xywh(x + 14, y + 60, cw - 28, 4);
    ui::fill_rect(ui, track, p.control, 4);
    // Bar and percentage both use the clamped share, so a progress a little over 1 can neither run
    // past the track nor show more than 100%.
    const float f = std::clamp(k.progress, 0.0f, 1.0f);
    // At zero nothing is painted, which avoids a rounded shape with no width at the left end.
    if (f > 0)
        ui::fill_rect(ui, Rect{track.min_x, track.min_y, track.min_x + f * track.width(), track.max_y}, p.accent_fill,
                      4);
    stills_row(ui, p, Rect{x + 14, y + 76, x + cw - 14, y + 120}, k.pictures);
    // Rounded to the nearest whole: 0.456 shows as 46%.
    const auto percent = static_cast<long>(std::lround(f * 100));
    // The parts are the step's own count; a step that counts none shows its share alone.
    widgets::text(
        ui, LEFT_CENTER,
        k.total > 0 ? fmt::format("{}% \u00b7 {} of {} parts", percent, k.done, k.total) : fmt::format("{}%", percent),
        fonts::jk(500, 12), p.muted, x + 14, y + 138, 0);
    // Only a step that is still running can be stopped. The press is queued for the item's chat,
    // and the card changes when the run's state does.
    if (k.live) {
        const float bw = widgets::small_button_width(ui, "Stop");
        if (widgets::button(ui, p, Rect{x + cw - 14 - bw, y + 122, x + cw - 14, y + 150}, "Stop", std::nullopt,
                            ButtonKind::Plain, true, true)
                .clicked) {
            state.video.presses.emplace_back(chat_of(key), Press::Stop);
        }
    }
}

void weak_cuts(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const WeakCuts& k,
               const std::string& key, float x, float y, float w) {
    const float cw = card_width(w), x1 = x + 14;
    // 62 of head, 108 for each cut (a row of 98 and a gap of 10), then the pill of 36 and 10
    // below. Two cuts make 324; height uses the same sum.
    const float h = 108 + 108 * static_cast<float>(k.cuts.size());
    card(ui, p, Rect::xywh(x, y, cw, h));
    // Counts the cuts not listed here too: 3 rows with 5 more reads "8 weak cuts".
    widgets::text(ui, LEFT_CENTER, fmt::format("{} weak cuts", k.cuts.size() + k.more), fonts::jk(700, 15), p.text, x1,
                  y + 24, cw - 28);
    widgets::text(ui, LEFT_CENTER, "Its line and why \u00b7 choose another picture in the editor", fonts::jk(500, 12),
                  p.muted, x1, y + 43, cw - 28);
    float top = y + 62;
    for (const auto& cut : k.cuts) {
        const Rect row{x1, top, x + cw - 14, top + 98};
        ui::fill_rect(ui, row, p.control, 14);
        still(ui, p, cut.picture, Rect::xywh(x + 24, top + 10, 96, 54), 8);
        const float tx = x + 130;
        widgets::text(ui, LEFT_CENTER, fmt::format("Line {} \u00b7 \u201c{}", cut.line, cut.words),
                      fonts::jk(700, 13.5f), p.text, tx, top + 19, row.max_x - tx - 10);
        // Where the reason starts. A "Usable" badge pushes it to the right, and its room shrinks
        // by as much because that is counted from the row's right edge.
        float rx = tx;
        if (cut.usable) {
            const float bw = widgets::text_width(ui, "Usable", fonts::jk(700, 10.5f)) + 12;
            const Rect badge = Rect::xywh(tx, top + 33, bw, 17);
            ui::fill_rect(ui, badge, amber_of(p).times(0.2f), 4);
            widgets::text(ui, widgets::CENTER, "Usable", fonts::jk(700, 10.5f), amber_of(p), badge.center_x(),
                          badge.center_y(), 0);
            rx = badge.max_x + 7;
        }
        widgets::text(ui, LEFT_CENTER, cut.reason, fonts::jk(500, 12), p.muted, rx, top + 42, row.max_x - rx - 10);
        // Another picture is chosen in the editor, on the cut itself.
        const float bw = widgets::text_width(ui, "Choose another", fonts::jk(700, 12)) + 24;
        if (widgets::button(ui, p, Rect::xywh(tx, row.max_y - 38, bw, 30), "Choose another", std::nullopt,
                            ButtonKind::Plain, true, true)
                .clicked) {
            // The cut's own number goes into the command, not the script line shown in the row;
            // the two needn't be equal.
            open_in_editor(app, state, key, fmt::format("goToCut:{}", cut.cut));
        }
        top += 108;
    }
    // The other weak cuts are listed in the editor: it opens with all of them picked.
    if (pill(ui, p, Rect::xywh(x1, top, cw - 28, 36), fmt::format("{} more in the editor", k.more), 1).clicked) {
        open_in_editor(app, state, key, "pickWeakCuts");
    }
}

float video_height(const Video& v, float w, bool open) {
    const float extra = open ? DETAIL_ROW * static_cast<float>(v.details.size()) : 0;
    // 184 covers everything but the 16:9 picture and the detail lines. At a card width of 480 the
    // picture is 452 × 9 / 16 = 254.25 high and the folded card 438.25; three details add 66.
    return 184 + 9.0f / 16.0f * (card_width(w) - 28) + extra;
}

float video(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Video& v,
            const std::string& key, float x, float y, float w) {
    const float cw = card_width(w), iw = cw - 28, ph = 9.0f / 16.0f * iw;
    // One reading serves the height and the drawing below, so a press on the details pill shows
    // from the next frame on.
    const bool open = listed(state.unfolded, key);
    const float h = video_height(v, w, open);
    const Rect c = Rect::xywh(x, y, cw, h);
    card(ui, p, c);
    card_head(ui, p, c, "clapperboard", v.title, std::string_view(v.subtitle), false);
    const Rect pic = Rect::xywh(x + 14, y + 62, iw, ph);
    still(ui, p, v.cover, pic, 14);
    // The picture with its play disc plays the video: the editor opens on it and plays from its playhead.
    const auto play = widgets::hit(ui, pic, ui.id_of("video-play", key), "Play the video", widgets::Sense::Click);
    ui::fill_rect(ui, Rect{pic.center_x() - 22, pic.center_y() - 22, pic.center_x() + 22, pic.center_y() + 22},
                  Color{0, 0, 0, static_cast<std::uint8_t>(play.hovered ? 190 : 140)}, 22);
    if (play.clicked) open_in_editor(app, state, key, "playPause");
    icons::paint(ui, Rect::xywh(pic.center_x() - 7, pic.center_y() - 9, 18, 18), "play", ui::WHITE, 18);
    const Rect dur = Rect::xywh(pic.max_x - 52, pic.max_y - 30, 44, 22);
    ui::fill_rect(ui, dur, Color{0, 0, 0, 150}, 6);
    widgets::text(ui, widgets::CENTER, v.duration, fonts::jk(700, 11.5f), ui::WHITE, dur.center_x(), dur.center_y(), 0);
    // Two equal buttons with 8 between them: in 452 each is 222 wide.
    const float by = pic.max_y + 10, bw = (iw - 8) / 2;
    if (widgets::button(ui, p, Rect::xywh(x + 14, by, bw, 36), "Open editor", "film", ButtonKind::Primary, false, true)
            .clicked) {
        if (state.sample) {
            app.toast(demo::SAMPLE_ONLY, false);
        } else {
            // Without a command the editor just opens, unlike the press on the picture, which also
            // starts playing.
            state.video.presses.emplace_back(chat_of(key), Press::OpenEditor);
        }
    }
    if (widgets::button(ui, p, Rect::xywh(x + 14 + bw + 8, by, bw, 36), "Export video", "download", ButtonKind::Plain,
                        false, true)
            .clicked) {
        if (state.sample) {
            app.toast(demo::SAMPLE_ONLY, false);
        } else {
            state.video.presses.emplace_back(chat_of(key), Press::Export);
        }
    }
    if (pill(ui, p, Rect::xywh(x + 14, by + 46, iw, 36), "Details \u00b7 voice, cuts, credits", 3).clicked) {
        flip(state.unfolded, key);
    }
    if (!open) return h;
    // The centre of the first detail line, as the texts are placed by their middle.
    float ry = by + 46 + 36 + 10 + DETAIL_ROW / 2;
    for (const auto& [label, value] : v.details) {
        // The label may take up to half the width and is drawn first; the value then gets what the
        // label left, less a gap of 12.
        const auto l = widgets::text(ui, LEFT_CENTER, label, fonts::jk(600, 12.5f), p.muted, x + 14, ry, iw / 2);
        widgets::text(ui, RIGHT_CENTER, value, fonts::jk(500, 12.5f), p.text, x + cw - 14, ry,
                      std::max(1.0f, iw - l.width - 12));
        ry += DETAIL_ROW;
    }
    return h;
}

void credits(const ui::Ui& ui, const theme::Palette& p, const Credits& k, float x, float y) {
    icons::paint(ui, Rect::xywh(x + 0.5f, y + 4.5f, 15, 15), "library", p.muted, 15);
    const auto t = widgets::text(ui, LEFT_CENTER, "Stock credits", fonts::jk(600, 13.5f), p.muted, x + 24, y + 12, 0);
    // The badge is as wide as its number, and the arrow hangs on the badge's right edge, so larger
    // counts move it along.
    const auto count = fmt::format("{}", k.count);
    const float bw = widgets::text_width(ui, count, fonts::jk(700, 11)) + 14;
    const Rect badge = Rect::xywh(x + 24 + t.width + 8, y + 3, bw, 18);
    ui::fill_rect(ui, badge, p.control, 9);
    widgets::text(ui, widgets::CENTER, count, fonts::jk(700, 11), p.muted, badge.center_x(), badge.center_y(), 0);
    icons::paint(ui, Rect::xywh(badge.max_x + 12 - 6.5f, y + 12 - 6.5f, 13, 13), "chevron-down", p.faint, 13);
}

void failure(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Failure& f,
             const std::string& key, float x, float y, float w) {
    // The height is fixed at 124, so title and message are one line each, limited to the room
    // right of the face.
    const float cw = card_width(w);
    const Rect c = Rect::xywh(x, y, cw, 124);
    ui::fill_rect(ui, c, p.danger_soft, 20);
    ui::stroke_rect(ui, c, p.danger.times(0.35f), 20, 1);
    const Rect tile = Rect::xywh(x + 14, y + 14, 36, 36);
    ui::fill_rect(ui, tile, p.danger.times(0.16f), 10);
    state.faces.paint(ui, key, false, faces::Feel::Shake, false, tile.center_x(), tile.center_y(), 24);
    widgets::text(ui, LEFT_CENTER, f.title, fonts::jk(700, 14.5f), p.text, x + 60, y + 23, cw - 80);
    widgets::text(ui, LEFT_CENTER, f.message, fonts::jk(500, 12.5f), p.muted, x + 60, y + 42, cw - 80);
    // Only the first button has an action: asking the run to try again.
    if (!f.buttons.empty()) {
        float bx = x + 14;
        if (button_at(ui, p, f.buttons.front(), ButtonKind::Primary, bx, y + 78, 32, 24).clicked) {
            // A sample chat's card asks nothing of the run.
            if (state.sample) {
                app.toast(demo::SAMPLE_ONLY, false);
            } else {
                // Queued for the chat the card belongs to; the card itself doesn't change here.
                state.video.presses.emplace_back(chat_of(key), Press::TryAgain);
            }
        }
        // The others: a "Settings › {page}" button opens that page; any other has nothing to do from here.
        for (std::size_t i = 1; i < f.buttons.size(); ++i) {
            // button_at moves `bx`, so the left edge is noted first. With the gap taken off `bx`
            // again, this gives the button's rectangle for the explanation.
            const float left = bx;
            const auto page = settings_page_of(app, f.buttons[i]);
            // Looked up before drawing because the result decides whether the button is enabled.
            const auto r = button_at(ui, p, f.buttons[i], ButtonKind::Plain, bx, y + 78, 32, 24, page.has_value());
            if (page && r.clicked) app.sheets().open_settings(*page);
            if (!page) explain(ui, r, Rect{left, y + 78, bx - 8, y + 110}, ONLY_TRY_AGAIN);
        }
    }
}

void actions(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const Actions& a,
             const std::string& key, float x, float y) {
    struct Row {
        std::string_view id, label;
        // Empty for an action that the run has no part in; pressing it opens the AI keys settings
        // instead.
        std::optional<Press> press;
    };
    static constexpr Row TABLE[] = {
        {"export", "Export video", Press::Export},         {"continue", "Continue", Press::Continue},
        {"try-again", "Try again", Press::TryAgain},       {"voice-again", "Pick the voice again", Press::VoiceAgain},
        {"open-editor", "Open editor", Press::OpenEditor}, {"open-settings", "Open Settings", std::nullopt},
    };
    float bx = x;
    bool first = true;
    for (const auto& id : a.ids) {
        const auto* row = std::find_if(std::begin(TABLE), std::end(TABLE), [&](const Row& r) { return r.id == id; });
        // Ids come from the stored item, so an unknown one is skipped without leaving a gap.
        if (row == std::end(TABLE)) continue;
        const bool clicked =
            button_at(ui, p, row->label, first ? ButtonKind::Primary : ButtonKind::Plain, bx, y, 30, 24).clicked;
        // Set only after a button was drawn: with an unknown id before "continue", "Continue" is
        // still the primary one.
        first = false;
        if (!clicked) continue;
        if (row->press) {
            state.video.presses.emplace_back(chat_of(key), *row->press);
        } else {
            // The item says which tab of the keys to open, so the owner lands where the failed
            // step needs a key.
            app.open_ai_keys(a.keys_tab);
        }
    }
}

void owner_bubble(const ui::Ui& ui, const theme::Palette& p, const Owner& k, float x, float y, float w) {
    // Wraps at 80% of the thread less the padding: 448 at a width of 600. height measures with the
    // same font and width, and the two must stay alike.
    const auto size = measure(k.text, OWNER_FONT(), 0.8f * w - 32);
    // Laid out from the right edge inwards, so a short message hugs the right side.
    const Rect b{x + w - size.width - 32, y, x + w, y + size.height + 20};
    ui::fill_rect(ui, b, mix(p.accent_fill, p.card, p.night ? 0.22f : 0.14f), 20);
    para(ui, k.text, OWNER_FONT(), p.text, b.min_x + 16, y + 10, 0.8f * w - 32);
}

void found_card(const ui::Ui& ui, const theme::Palette& p, const Found& k, float x, float y, float cw, float h) {
    // `h` was worked out by height from the number of rows, 23 apiece, which is the step used in
    // the loop below.
    const Rect c = Rect::xywh(x, y, cw, h);
    card(ui, p, c);
    card_head(ui, p, c, "search", fmt::format("Found {} pictures", k.count), std::string_view(k.subtitle), false);
    icons::paint(ui, Rect::xywh(x + cw - 33, y + 23, 18, 18), "check", green_of(p), 18);
    pictures_row(ui, p, k.pictures, x + 14, y + 60, cw - 28);
    float ry = y + 124;
    for (const auto& [label, value] : k.rows) {
        widgets::text(ui, LEFT_CENTER, label, fonts::jk(600, 13), p.accent, x + 14, ry, cw / 2);
        widgets::text(ui, RIGHT_CENTER, value, fonts::jk(500, 13), p.muted, x + cw - 14, ry, 0);
        ry += 23;
    }
}

void checking_card(const ui::Ui& ui, const theme::Palette& p, const Checking& k, float x, float y, float cw) {
    // The pictures end at 104, the pill runs from 116 to 152 and 14 remain, which gives the fixed
    // 166.
    const Rect c = Rect::xywh(x, y, cw, 166);
    card(ui, p, c);
    card_head(ui, p, c, "eye", "Checking footage", std::string_view(k.subtitle), false);
    icons::paint(ui, Rect::xywh(x + cw - 33, y + 23, 18, 18), "check", green_of(p), 18);
    pictures_row(ui, p, k.pictures, x + 14, y + 60, cw - 28);
    const Rect all = Rect::xywh(x + 14, y + 116, cw - 28, 36);
    explain(ui, pill(ui, p, all, fmt::format("See all {} checked parts", k.count), 1, false), all, CHECKED_IN_EDITOR);
}

void heading_line(const ui::Ui& ui, const theme::Palette& p, float x, float y) {
    const auto t = widgets::text(ui, LEFT_CENTER, "What happened", fonts::jk(600, 13.5f), p.muted, x, y + 11, 0);
    icons::paint(ui, Rect::xywh(x + t.width + 12 - 6.5f, y + 11 - 6.5f, 13, 13), "chevron-down", p.faint, 13);
}

void review_card(const ui::Ui& ui, const theme::Palette& p, const real_chat::item::Review& k, float x, float y,
                 float cw) {
    const Rect c = Rect::xywh(x, y, cw, 150);
    card(ui, p, c);
    // The view looks into a formatted string that lives only until this call ends, so it must not
    // be kept for later.
    card_head(ui, p, c, "scan-eye", "Review & fix",
              std::string_view(fmt::format("Watching the video \u00b7 {} of {} cuts", k.watched, k.total)), true);
    stills_row(ui, p, Rect{x + 14, y + 60, x + cw - 14, y + 104}, k.pictures);
    float bx = x + 14;
    const auto stop = button_at(ui, p, "Stop the review", ButtonKind::Plain, bx, y + 110, 28, 24, false);
    // `bx` already stands past the button and its gap, hence the 8 taken off for the right edge.
    explain(ui, stop, Rect{x + 14, y + 110, bx - 8, y + 138}, REVIEW_ENDS);
    widgets::text(ui, LEFT_CENTER, "Asked by the AI", fonts::jk(500, 12), p.muted, bx + 2, y + 124, 0);
}

}  // namespace

// Knows nothing of what is unfolded, so scripts, replies and videos are given in their folded
// form. An item drawn unfolded is taller than this says; item returns the drawn height.
float height(const real_chat::Event& e, float w) {
    return std::visit(
        [&](const auto& k) -> float {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Script>) return 108;
            if constexpr (std::is_same_v<T, Owner>) return measure(k.text, OWNER_FONT(), 0.8f * w - 32).height + 20;
            if constexpr (std::is_same_v<T, AiReply>) return reply_height(k, w, false);
            if constexpr (std::is_same_v<T, Said>) return said_size(k, w).height;
            if constexpr (std::is_same_v<T, LookAsk>) return look_card::height(std::min(w, 620.0f));
            if constexpr (std::is_same_v<T, real_chat::item::Trailer>) return 214;
            // Measured with the default preferences; the drawn card gives its own height.
            if constexpr (std::is_same_v<T, VoiceAsk>) return voice_height(k, prefs::AiVoice::defaults(), w);
            // Each branch compiles only for its own type. A type without a branch falls through to
            // the 30 of an action row, with no error to warn of it.
            if constexpr (std::is_same_v<T, StepLine>) {
                return measure(k.text, fonts::jk(500, 13.5f), std::max(1.0f, w - 40)).height + 2;
            }
            if constexpr (std::is_same_v<T, real_chat::item::Working>) return 156;
            if constexpr (std::is_same_v<T, Found>) return 128 + 23 * static_cast<float>(k.rows.size());
            if constexpr (std::is_same_v<T, Checking>) return 166;
            if constexpr (std::is_same_v<T, Heading>) return 22;
            if constexpr (std::is_same_v<T, WeakCuts>) return 108 + 108 * static_cast<float>(k.cuts.size());
            if constexpr (std::is_same_v<T, Video>) return video_height(k, w, false);
            if constexpr (std::is_same_v<T, Credits>) return 24;
            if constexpr (std::is_same_v<T, Failure>) return 124;
            if constexpr (std::is_same_v<T, real_chat::item::Review>) return 150;
            // Depends on whether the settings were answered, since the answered card has a
            // different height.
            if constexpr (std::is_same_v<T, real_chat::item::LyricSettings>) {
                return lyric_cards::settings_height(k.answer.has_value());
            }
            if constexpr (std::is_same_v<T, real_chat::item::LyricLines>)
                return lyric_cards::lines_height(k.lines.size());
            if constexpr (std::is_same_v<T, real_chat::item::LyricPlan>) return lyric_cards::plan_height(k.step);
            if constexpr (std::is_same_v<T, real_chat::item::LyricVideo>) return lyric_cards::VIDEO_HEIGHT;
            return 30;  // an action row
        },
        e);
}

float item(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const real_chat::Event& e,
           const std::string& key, float x, float y, float w) {
    const float cw = card_width(w);
    // Starts from the estimate; cards whose drawn height can differ from it replace it below, and
    // the rest keep it. Callers placing the next item should go by the returned value.
    float h = height(e, w);
    std::visit(
        [&](const auto& k) {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, Script>) {
                h = script(state, ui, p, k, key, x, y, w);
            } else if constexpr (std::is_same_v<T, Owner>) {
                owner_bubble(ui, p, k, x, y, w);
            } else if constexpr (std::is_same_v<T, AiReply>) {
                h = reply(app, state, ui, p, k, key, x, y, w);
            } else if constexpr (std::is_same_v<T, Said>) {
                (void)said(ui, p, k, x, y, w);
            } else if constexpr (std::is_same_v<T, LookAsk>) {
                // The picks stored in the item, which an answered card shows as they were. The
                // braces follow the order of the fields of the picks.
                look_card::Opening opening{{k.format, k.visuals, k.transition, k.hook, k.style, k.speed}, false};
                // A new card starts from the owner's video defaults (Settings › Video, Settings › Styles).
                if (!k.answered) {
                    opening.picks = video_run::opening_picks(opening.picks, app.prefs());
                    opening.own_style = video_run::own_style(app.prefs()).has_value();
                }
                h = look_card::card(state, ui, p, key, k.answered, opening, x, y, std::min(w, 620.0f));
            } else if constexpr (std::is_same_v<T, real_chat::item::Trailer>) {
                trailer(ui, p, k, x, y, w);
            } else if constexpr (std::is_same_v<T, VoiceAsk>) {
                // The offer is made anew on every frame, so a voice picked in the dialog or a list
                // that has just arrived shows at once.
                h = voice(app, state, ui, p, k, offered_voice(app, state, ui, key), key, x, y, w);
            } else if constexpr (std::is_same_v<T, StepLine>) {
                (void)step_line(ui, p, k, x, y, w);
            } else if constexpr (std::is_same_v<T, real_chat::item::Working>) {
                working(state, ui, p, k, key, x, y, w);
            } else if constexpr (std::is_same_v<T, Found>) {
                // The only card here that is handed its height, as it grows with its rows.
                found_card(ui, p, k, x, y, cw, h);
            } else if constexpr (std::is_same_v<T, Checking>) {
                checking_card(ui, p, k, x, y, cw);
            } else if constexpr (std::is_same_v<T, Heading>) {
                heading_line(ui, p, x, y);
            } else if constexpr (std::is_same_v<T, WeakCuts>) {
                weak_cuts(app, state, ui, p, k, key, x, y, w);
            } else if constexpr (std::is_same_v<T, Video>) {
                h = video(app, state, ui, p, k, key, x, y, w);
            } else if constexpr (std::is_same_v<T, Credits>) {
                credits(ui, p, k, x, y);
            } else if constexpr (std::is_same_v<T, Failure>) {
                failure(app, state, ui, p, k, key, x, y, w);
            } else if constexpr (std::is_same_v<T, real_chat::item::Review>) {
                review_card(ui, p, k, x, y, cw);
            } else if constexpr (std::is_same_v<T, real_chat::item::LyricSettings>) {
                // The lyric cards keep their own part of the chat state, apart from the rest, and
                // get wider limits than the 480 of the other cards.
                h = lyric_cards::settings(state.lyric, ui, p, key, k.answer, x, y, std::min(w, 620.0f));
            } else if constexpr (std::is_same_v<T, real_chat::item::LyricLines>) {
                bool pressed = false;
                // `pressed` is set by the card and answered here, because the card isn't given the
                // app and can't show a toast itself.
                h = lyric_cards::lines(state.lyric, ui, p, key, k.lines, k.chosen, x, y, std::min(w, 560.0f), pressed);
                if (pressed) app.toast(lyric_cards::NOT_YET, false);
            } else if constexpr (std::is_same_v<T, real_chat::item::LyricPlan>) {
                h = lyric_cards::plan(state.lyric, state.faces, ui, p, key, k.step, x, y, std::min(w, 620.0f));
            } else if constexpr (std::is_same_v<T, real_chat::item::LyricVideo>) {
                bool pressed = false;
                h = lyric_cards::video(ui, p, k.title, k.duration, k.synced, x, y, std::min(w, 560.0f), pressed);
                if (pressed) app.toast(lyric_cards::NOT_YET, false);
            } else if constexpr (std::is_same_v<T, Actions>) {
                // Needs no height of its own: the row keeps the fallback of 30, which is also its
                // buttons' height.
                actions(app, state, ui, p, k, key, x, y);
            }
        },
        e);
    return h;
}

}  // namespace kavro_editor::chat::thread
