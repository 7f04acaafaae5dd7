// The Captions tab's Auto captions page: the spoken language, the model's quality, Generate, the question before
// listening, the progress of the job with Stop, and what it heard or why it heard nothing.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <utility>

#include "editor/export_window/kit.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/heard.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/captions/track_words.h"

namespace kavro_editor::editor::captions::tab {
namespace {

namespace lang = captions::languages;
using view::text;

constexpr float PAGE_PAD = 10;

float para(const ui::Ui& ui, const tokens::Ed& ed, std::string_view words, float x, float y, float width) {
    return widgets::paragraph(ui, words, fonts::FontId{12, "sf400"}, ed.text_muted, x, y, width);
}

// The chosen language's name, or "Auto detect".
std::string spoken_name(const heard::HeardUi& h) {
    return h.language.empty() ? std::string("Auto detect") : lang::language_name(h.language);
}

// Where the speech is heard: on this computer or by ElevenLabs; a change while nothing runs starts afresh.
float engine_pick(const ui::Ui& ui, const tokens::Ed& ed, heard::HeardUi& h, float x, float y, float right) {
    text(ui, widgets::LEFT_CENTER, "Listen with", 510, ed.text_strong, x, y + 8, 12);
    y += 20;
    constexpr std::array<std::string_view, 2> LABELS = {"This computer \u00b7 free", "ElevenLabs \u00b7 paid"};
    if (const auto picked = colour::seg(ui, ed, LABELS, h.engine, "ed-heard-engine", x, y, right - x - 8);
        picked && !h.busy() && *picked != h.engine) {
        h.engine = static_cast<std::uint8_t>(*picked);
        h.state = heard::Idle{};
    }
    return y + 36;
}

// The spoken-language drop-down; a change picks the quality that suits the language.
float language_pick(const ui::Ui& ui, const tokens::Ed& ed, heard::HeardUi& h, float x, float y, float right) {
    text(ui, widgets::LEFT_CENTER, "Spoken language", 510, ed.text_strong, x, y + 8, 12);
    y += 20;
    const ui::Rect field{x, y, right - 8, y + 28};
    const bool busy = h.busy();
    const std::string shown = spoken_name(h);
    const auto pick = widgets::hit(ui, field, ui.id_of("ed-heard-language"), fmt::format("Spoken language: {}", shown),
                                   busy ? widgets::Sense::Hover : widgets::Sense::Click);
    ui::fill_rect(ui, field, pick.hovered && !busy ? ed.control_hover : ed.field, 6);
    text(ui, widgets::LEFT_CENTER, shown, 400, busy ? ed.text_muted : ed.text, field.min_x + 10, field.center_y(), 12);
    icons::paint(ui, {field.max_x - 22, field.center_y() - 6, field.max_x - 10, field.center_y() + 6}, "chevron-down",
                 ed.text_muted, 12);
    if (pick.clicked && !busy) {
        h.languages_open = !h.languages_open;
    }
    if (h.languages_open && !busy) {
        tracks_view::Section section{"Spoken language", {{"Auto detect", h.language.empty(), true}}};
        for (const lang::Language& l : lang::table()) {
            section.rows.push_back({std::string(l.name), h.language == l.code, true});
        }
        const std::array<tracks_view::Section, 1> sections = {section};
        const auto out = tracks_view::pop_rows(ui, ed, "ed-heard-language-list", sections, field.min_x, field.max_y);
        if (out.chosen) {
            const std::size_t k = out.chosen->second;
            h.language = k == 0 ? std::string() : std::string(lang::table()[k - 1].code);
            h.quality = h.language.empty() || h.language == "en" ? 0 : 1;
            h.languages_open = false;
        } else if (out.dismissed) {
            h.languages_open = false;
        }
    }
    return y + 36;
}

// The quality of the model and its note.
float quality_pick(const ui::Ui& ui, const tokens::Ed& ed, heard::HeardUi& h, float x, float y, float right) {
    text(ui, widgets::LEFT_CENTER, "Quality", 510, ed.text_strong, x, y + 8, 12);
    y += 20;
    constexpr std::array<std::string_view, 2> LABELS = {"Fast \u00b7 60 MB", "Better \u00b7 190 MB"};
    if (const auto picked = colour::seg(ui, ed, LABELS, h.quality, "ed-heard-quality", x, y, right - x - 8);
        picked && !h.busy()) {
        h.quality = static_cast<std::uint8_t>(*picked);
    }
    y += 34;
    const bool here = h.model_here();
    std::string note;
    if (h.quality == 0) {
        note = here ? "Fast is on this computer. Good for English; quick on any computer."
                    : "Fast: good for English; quick on any computer. Downloaded once.";
    } else {
        note = here ? "Better is on this computer. For Urdu, Hindi and other languages; slower."
                    : "Better: for Urdu, Hindi and other languages; slower. Downloaded once.";
    }
    return y + para(ui, ed, note, x, y, right - x) + 10;
}

// A progress bar as wide as the content: `share` of it filled.
float bar(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, float share) {
    const ui::Rect track{x, y, right, y + 4};
    ui::fill_rect(ui, track, ed.control, 2);
    ui::fill_rect(ui, {x, y, x + (right - x) * std::clamp(share, 0.0F, 1.0F), y + 4}, ed.accent, 2);
    return y + 4;
}

// The question before a job starts, with Cancel and Listen; Listen starts it with the chosen engine.
float heard_question(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                     const heard::Asking& asking, float x, float y, float width) {
    heard::HeardUi& h = cui.heard;
    const std::string question =
        h.engine == 1 ? heard::confirm_words(asking.seconds) : heard::confirm_local_words(h, asking.seconds);
    y += para(ui, ed, question, x, y, width) + 8;
    if (view::btn(ui, ed, {x, y, x + 80, y + 28}, "Cancel", std::nullopt, "ed-heard-cancel").clicked) {
        h.state = heard::Idle{};
    }
    if (view::btn_primary_named(ui, ed, {x + 88, y, x + 168, y + 28}, "Listen", "Listen", std::nullopt, "ed-heard-go")
            .clicked) {
        if (h.engine == 1) {
            const std::string key(host.net.keys ? host.net.keys->load().get(kavro_net::keys::KeyField::ElevenLabsApiKey)
                                                : "");
            heard::listen(state, h, cui.track, heard::Cloud{host.net.http, key, kavro_net::scribe::api_base()},
                          host.gui.window().waker());
        } else {
            heard::listen_local(state, h, cui.track, host.gui.window().waker());
        }
    }
    return y + 36;
}

// The running job's line and progress bar; false when the job is not running.
bool heard_progress(const ui::Ui& ui, const tokens::Ed& ed, const heard::HeardUi& h, float x, float& y, float right) {
    const float width = right - x;
    // While the job runs the progress bar's room is kept whether or not it shows yet, so that Stop stays where it
    // is when the first progress arrives (a click on it must not land where it was a frame before).
    constexpr float BAR_ROOM = 8 + 4 + 6;
    if (const auto* fetching = std::get_if<heard::Downloading>(&h.state)) {
        y += para(ui, ed,
                  fmt::format("Downloading the speech model \u2014 one time only \u00b7 {:.0f} of {:.0f} MB",
                              static_cast<double>(fetching->done) / 1e6, static_cast<double>(fetching->total) / 1e6),
                  x, y, width);
        (void)bar(ui, ed, x, y + 8, right,
                  static_cast<float>(static_cast<double>(fetching->done) /
                                     static_cast<double>(std::max<std::uint64_t>(fetching->total, 1))));
        y += BAR_ROOM;
        return true;
    }
    if (std::holds_alternative<heard::Preparing>(h.state)) {
        y += para(ui, ed, "Getting the sound ready\u2026", x, y, width) + BAR_ROOM;
        return true;
    }
    if (const auto* listening = std::get_if<heard::Listening>(&h.state)) {
        const std::string line = listening->percent
                                     ? fmt::format("Listening to the speech\u2026 {}%", *listening->percent)
                                     : std::string("Listening to the speech\u2026");
        y += para(ui, ed, line, x, y, width);
        if (listening->percent) {
            (void)bar(ui, ed, x, y + 8, right, static_cast<float>(*listening->percent) / 100.0F);
        }
        y += BAR_ROOM;
        return true;
    }
    return false;
}

// What the finished job came to: the words heard, or the problem (with Open Keys when the key is missing).
float heard_outcome(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const heard::HeardUi& h, float x,
                    float y, float width) {
    if (const auto* done = std::get_if<heard::Done>(&h.state)) {
        y += para(ui, ed, fmt::format("Heard: {} \u00b7 {} words", lang::language_name(done->language), done->words), x,
                  y, width);
    } else if (const auto* failed = std::get_if<heard::Failure>(&h.state)) {
        y += para(ui, ed, heard::problem_text(*failed), x, y, width);
        if (failed->problem == heard::Problem::NoKey) {
            y += 8;
            if (view::btn(ui, ed, {x, y, x + 96, y + 28}, "Open Keys", std::nullopt, "ed-heard-keys").clicked) {
                host.sheets.open_settings(account::KEYS_PAGE);
            }
            y += 28;
        }
    }
    return y;
}

// What the job is doing, or what it came to.
float state_lines(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
                  float x, float y, float right) {
    heard::HeardUi& h = cui.heard;
    if (const auto* asking = std::get_if<heard::Asking>(&h.state)) {
        return heard_question(host, ui, ed, state, cui, *asking, x, y, right - x);
    }
    if (!heard_progress(ui, ed, h, x, y, right)) return heard_outcome(host, ui, ed, h, x, y, right - x) + 8;
    y += 8;
    if (view::btn(ui, ed, {x, y, x + 80, y + 28}, "Stop", std::nullopt, "ed-heard-stop").clicked) {
        heard::stop(h);
    }
    return y + 28 + 8;
}

// The foot of the page: the "Delete current captions" tick box, which can be ticked only while the shown track's
// captions are on, and Generate; with the box ticked, Generate switches the captions off instead (one step) and
// unticks it. Otherwise `generate` runs. Its bottom.
float page_foot(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, bool enabled, float x, float y,
                const std::function<void()>& generate) {
    const bool on = rows_of(state, cui).on;
    if (export_window::check_enabled(ui, ed, {x, y, x + 220, y + 28}, "Delete current captions",
                                     cui.delete_current && on, false, on)) {
        cui.delete_current = !cui.delete_current;
    }
    y += 36;
    if (button(ui, ed, {x, y, x + 90, y + 28}, "Generate", "ed-cap-generate", true, enabled).clicked) {
        if (std::exchange(cui.delete_current, false) && on) {
            (void)set_shown(state, cui.track, false, "Captions off");
        } else {
            generate();
        }
    }
    return y + 40;
}

// The voice's own words of a script video: its captions are the words as they are spoken, nothing to listen to.
float voice_words(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui, float x, float y,
                  float right) {
    const ui::Rect box{x, y, right, y + 30};
    ui::fill_rect(ui, box, ed.field, 6);
    const auto r = widgets::hit(ui, box, ui.id_of("ed-cap-lang"), "The script's own language", widgets::Sense::Hover);
    text(ui, widgets::LEFT_CENTER, "The script's own language", 400, ed.text, box.min_x + 10, box.center_y(), 12);
    if (r.hovered) {
        ui::tooltip(ui,
                    "Kavro's captions are the voice's own words, timed as they are spoken \u2014 nothing is guessed by "
                    "listening.");
    }
    y += 38;
    const auto exact = kavro_text::captions::track_words::base_exact(state.doc.project, cui.track);
    if (std::find(exact.begin(), exact.end(), false) != exact.end()) {
        y += widgets::paragraph(ui,
                                "Some of this voice\u2019s word times are estimates: there the caption shows without "
                                "the spoken-word colour.",
                                fonts::FontId{11.5F, "sf400"}, ed.text_muted, x, y, std::min(right - x, 400.0F)) +
             8;
    }
    return page_foot(ui, ed, state, cui, true, x, y, [&] { (void)set_shown(state, cui.track, true, "Captions on"); });
}

}  // namespace

float auto_page(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state,
                CaptionsUi& cui) {
    heard::HeardUi& h = cui.heard;
    const auto& data = host.project.data_folder();
    h.models_folder = data.empty() ? std::nullopt : std::optional(data);
    const float x = area.min_x + PAGE_PAD;
    const float right = area.max_x - PAGE_PAD;
    float y = area.min_y + 8;
    if (!state.doc.project.words->empty() && cui.track == 0) {
        return voice_words(ui, ed, state, cui, x, y, right);
    }
    text(ui, widgets::LEFT_CENTER, "Captions from the speech", 590, ed.text_strong, x, y + 8, 12.5F);
    y += 22;
    y += para(ui, ed,
              h.engine == 1 ? "Kavro sends the video's speech to ElevenLabs, which times every word."
                            : "Kavro listens to the video's speech on this computer and times every word.",
              x, y, right - x) +
         10;
    y = engine_pick(ui, ed, h, x, y, right);
    y = language_pick(ui, ed, h, x, y, right);
    if (h.engine == 0) y = quality_pick(ui, ed, h, x, y, right);
    y = state_lines(host, ui, ed, state, cui, x, y, right);
    return page_foot(ui, ed, state, cui, !h.busy(), x, y, [&] { heard::ask(h, state.doc.project.duration); });
}

void collect_heard(const ui::Ui& ui, Session& state, CaptionsUi& cui) {
    heard::collect(state, cui.heard);
    if (cui.heard.busy()) {
        ui.gui().window().repaint_after(std::chrono::milliseconds(150));
    }
}

}  // namespace kavro_editor::editor::captions::tab
