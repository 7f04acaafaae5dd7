// The lyric-video cards: the part of the song, the lines to pick, the plan as it goes and the finished video.
#include "kavro_editor/chat/lyric_cards.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

#include "kavro_editor/chat/thread.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/inspector/kit.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::chat::lyric_cards {

using real_chat::item::LyricLine;
using ui::Color;
using ui::Rect;
using widgets::CENTER;
using widgets::LEFT_CENTER;

namespace {

// One choice of song part. Its index in OPTIONS is what SettingsState::chosen holds and what
// option() looks up, so the position carries the meaning.
struct Option {
    std::string_view name, description, icon;
};
// The order is fixed by use: index 0 is the choice when no answer exists, and stored answers point
// into this table. The limits of 2 in option() and settings(), and the three tiles there, are
// written by hand and must follow a change in length.
constexpr Option OPTIONS[] = {{"The best 30 s", "Kavro AI picks the hook", "sparkles"},
                              {"The whole song", "Longer to make", "music"},
                              {"Let me choose", "Pick the lines in the next step", "list-music"}};

constexpr std::string_view NOTE =
    "A reel is best at 20\u201340 seconds. A song that isn\u2019t yours can get a copyright claim when the video is "
    "posted.";

// About 30 repaints a second, asked for by plan_head() while a step is running.
constexpr auto RING_FRAME = std::chrono::milliseconds(33);

// The fill goes down before the stroke, so the one-pixel border stays visible on top of it.
void frame_of(const ui::Ui& ui, const theme::Palette& p, const Rect& r) {
    ui::fill_rect(ui, r, p.card, 20);
    ui::stroke_rect(ui, r, p.line, 20, 1);
}

// A chip of `text` from (x, top), 22 high, in `fill`; its right edge.
float small_chip(const ui::Ui& ui, const theme::Palette& p, std::string_view text, float x, float top, Color fill) {
    // The 16 is 8 of padding on each side of the centred text. Measuring and painting must use the
    // same font, or the text no longer fits its chip.
    const float w = widgets::text_width(ui, text, fonts::sf(510, 11.5f)) + 16;
    const Rect r = Rect::xywh(x, top, w, 22);
    ui::fill_rect(ui, r, fill, 11);
    widgets::text(ui, CENTER, text, fonts::sf(510, 11.5f), p.muted, r.center_x(), r.center_y(), 0);
    // Handing back the edge lets a caller place the next chip beside this one without measuring
    // the text again, as song_panel() does.
    return r.max_x;
}

// "m:ss" of whole seconds, truncated.
std::string minutes(float seconds) {
    // Negative times become 0 before the cast drops the fraction: 63.1 gives 63 and then "1:03".
    // Minutes are not folded into hours, so 3600 gives "60:00".
    const auto s = static_cast<long>(std::max(0.0f, seconds));
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

// ---- The plan card's steps ----

struct Step {
    // `now` with `unit_now` is the figure while the step is current, `passed` with `unit_passed`
    // once it is behind. Later steps show neither.
    std::string_view chip, long_name, now, unit_now, passed, unit_passed;
    // `progress` is the fraction of this step alone, from 0 to 1, which plan_head() folds into the
    // whole. `panel` is the height of the step's panel, and plan_height() counts on it.
    float progress, panel;
};
// Indexed by step number. Step 5 means finished and has no entry, so code must test for it before
// indexing. The literal 5 in the plan functions and the cases in step_panel() have to change
// together with the number of rows.
constexpr Step STEPS[] = {
    {"Song", "Getting the song and its lyrics", "3:24", "song", "3:24", "song", 0.0f, 116},
    {"Voice", "Taking the singer\u2019s voice out of the music", "62%", "split", "31 s", "split", 0.62f, 112},
    {"Words", "Finding when each word is sung", "22", "words", "58", "words", 0.38f, 176},
    {"Plan", "Choosing the colours and a scene for every line", "\u2026", "scenes", "9", "scenes", 0.0f, 168},
    {"Render", "Drawing the video frame by frame", "423", "/ 900", "30.0 s", "video", 0.47f, 200},
};
// Panel height for the finished state, which has no row in STEPS to take it from.
constexpr float DONE_PANEL = 70;

// A lyric line with its start and end in seconds from the beginning of the song.
struct SampleLine {
    float start, end;
    std::string_view text;
};
// Shared by two panels: words_panel() spreads the words of all five lines over their times, and
// plan_panel() pairs the first four with its tags, so at least four lines must stay.
constexpr SampleLine SAMPLE[] = {{42.1f, 45.9f, "Hold on, it\u2019s the golden hour"},
                                 {46.0f, 50.2f, "Every window\u2019s a burning flower"},
                                 {50.4f, 54.6f, "We don\u2019t need to be anywhere"},
                                 {54.8f, 58.7f, "Just the two of us standing there"},
                                 {59.0f, 63.1f, "Hold on, it\u2019s the golden hour"}};

// Splits at spaces; runs of spaces yield no empty words, and empty text yields an empty list. The
// results are views into `text`, so its characters must outlive them. Punctuation stays with its
// word: "on," is one word.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find(' ', at);
        const auto word = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!word.empty()) out.push_back(word);
        // Needed to end the loop after the last word: npos + 1 wraps to 0, and the scan would
        // start over for ever.
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return out;
}

// The still is 92 high with 12 above and below, which makes the 116 given for this step in STEPS.
// The second chip starts 6 past the edge returned for the first, so it moves with that text's
// width.
void song_panel(const ui::Ui& ui, const theme::Palette& p, float x, float y) {
    thread::still(ui, p, real_chat::Pic{5}, Rect::xywh(x, y + 12, 164, 92), 10);
    const float tx = x + 164 + 12;
    widgets::text(ui, LEFT_CENTER, "Golden Hour", fonts::jk(700, 15), p.text, tx, y + 24, 0);
    widgets::text(ui, LEFT_CENTER, "The Night Owls \u00b7 3:24", fonts::sf(400, 13), p.muted, tx, y + 44, 0);
    const float after = small_chip(ui, p, "Official lyrics \u2713", tx, y + 62, p.card);
    small_chip(ui, p, "Part 0:42 \u2013 1:12", after + 6, y + 62, p.card);
}

// Draws two rows of 72 bars, one for the whole song and one for the voice, both coloured up to the
// same `progress`.
void voice_panel(const ui::Ui& ui, const theme::Palette& p, float x, float right, float y, float progress) {
    // `top` is the middle of the label; the bars sit in the 30 units from top + 10 to top + 40.
    // The lower band starts at y + 62, so its bars end at y + 102, inside the panel's 112.
    const auto band = [&](std::string_view label, std::string_view icon, float top, bool voice) {
        icons::paint(ui, Rect::xywh(x, top - 7, 14, 14), icon, p.muted, 14);
        widgets::text(ui, LEFT_CENTER, label, fonts::sf(400, 12), p.muted, x + 20, top, 0);
        const float b0 = top + 10, width = right - x, gap = width / 72;
        // A bar leaves 1.5 free before the next one, but keeps a width of at least 1 when the card
        // is narrow.
        const float bw = std::max(1.0f, gap - 1.5f);
        for (int i = 0; i < 72; ++i) {
            const auto fi = static_cast<float>(i);
            const float p1 = voice ? 2.2f : 1.3f, p2 = voice ? 4.4f : 2.6f;
            // Two sine waves, each shifted into 0 to 1 and weighted 0.6 and 0.4, keep the height
            // between 0 and 30. It depends on the bar index and the band alone, so the shape
            // stands still from one repaint to the next.
            float h = 30 * (0.6f * (0.5f + 0.5f * std::sin(0.37f * fi + p1)) +
                            0.4f * (0.5f + 0.5f * std::sin(0.11f * fi + p2)));
            // Where this slower wave dips, the voice bars shrink to 12 % of their height, which
            // makes pauses between the sung parts.
            if (voice && std::sin(0.23f * fi + 2.2f) < -0.55f) h *= 0.12f;
            // Keeps the quietest bars visible as a thin mark.
            h = std::max(h, 2.0f);
            // A progress of 0.62 gives a limit of 44.64, so bars 0 to 44 take the accent colour
            // and the rest stay faint.
            const Color ink = fi < 72 * progress ? p.accent_fill : p.faint.times(0.45f);
            const float bx = x + gap * fi;
            ui::fill_rect(ui, Rect{bx, b0 + 15 - h / 2, bx + bw, b0 + 15 + h / 2}, ink);
        }
    };
    band("The song", "music", y + 12, false);
    band("Only the voice", "user", y + 62, true);
}

// Lays the sample out one line per row. Words already timed get a chip with their time, and the
// others are plain text. Rows do not wrap: five of them at 30 each, from y + 12, fit the panel's
// 176.
void words_panel(const ui::Ui& ui, const theme::Palette& p, float x, float y) {
    int count = 0;
    float row = y + 12;
    for (const auto& line : SAMPLE) {
        const auto words = words_of(line.text);
        float wx = x;
        for (std::size_t k = 0; k < words.size(); ++k) {
            // Spreads the words evenly over the line, the first one exactly at its start. In the
            // first sample line, 3.8 s for six words puts word 1 at 42.1 + 3.8 / 6, shown as 42.7.
            // An empty line never gets here, so the division is by at least 1.
            const float at =
                line.start + (line.end - line.start) * static_cast<float>(k) / static_cast<float>(words.size());
            // The count runs on across lines and matches the "22" that STEPS shows for this step.
            // The first three lines hold 17 words, so the fourth has five chips and then plain
            // "standing there".
            if (count < 22) {
                const float ww = widgets::text_width(ui, words[k], fonts::sf(590, 12.5f));
                const auto time = fmt::format("{:.1f}", at);
                const float tw = widgets::text_width(ui, time, fonts::sf(400, 10.5f));
                // The 16 is made of 6 before the word, 4 between word and time and 6 after the
                // time; the offsets of the two texts below depend on the same split.
                const Rect chip = Rect::xywh(wx, row, ww + tw + 16, 22);
                ui::fill_rect(ui, chip, p.card, 6);
                widgets::text(ui, LEFT_CENTER, words[k], fonts::sf(590, 12.5f), p.text, wx + 6, chip.center_y(), 0);
                widgets::text(ui, LEFT_CENTER, time, fonts::sf(400, 10.5f), p.muted, wx + 10 + ww, chip.center_y(), 0);
                wx = chip.max_x + 4;
            } else {
                const auto s = widgets::text(ui, LEFT_CENTER, words[k], fonts::sf(400, 12.5f), p.text, wx, row + 11, 0);
                wx += s.width + 5;
            }
            ++count;
        }
        row += 30;
    }
}

// Paints the chosen style with its colours, a wrapped sentence about it, and four rows that pair a
// tag with a sample line.
void plan_panel(const ui::Ui& ui, const theme::Palette& p, float x, float right, float y) {
    icons::paint(ui, Rect::xywh(x, y + 12, 16, 16), "palette", p.muted, 16);
    widgets::text(ui, LEFT_CENTER, "Poster", fonts::jk(700, 14), p.text, x + 22, y + 20, 0);
    constexpr std::uint32_t DOTS[] = {0xF2B134, 0xE8553D, 0x1D2B4F, 0xFDF3E1};
    for (std::size_t i = 0; i < 4; ++i) {
        // Counts from the right edge inwards, so the first colour in DOTS ends up rightmost.
        const float cx = right - 18 - 20 * static_cast<float>(i);
        const Rect dot{cx - 8, y + 12, cx + 8, y + 28};
        ui::fill_rect(ui, dot, Color::hex(DOTS[i]), 8);
        ui::stroke_rect(ui, dot, Color{0, 0, 0, 30}, 8, 1);
    }
    widgets::paint_wrapped(ui, fonts::sf(400, 12), x, y + 38, p.muted,
                           "Warm evening colours for a song about the last light of the day; big words on the hook.",
                           std::max(1.0f, right - x));
    constexpr std::string_view TAGS[] = {"poster", "photo", "giant", "player"};
    for (std::size_t i = 0; i < 4; ++i) {
        // The last row begins at y + 142 and is 18 high, ending at 160 within this step's panel of
        // 168.
        const float ry = y + 70 + 24 * static_cast<float>(i);
        const float tw = widgets::text_width(ui, TAGS[i], fonts::sf(510, 10.5f)) + 12;
        const Rect tag = Rect::xywh(x, ry, tw, 18);
        ui::fill_rect(ui, tag, p.card, 6);
        widgets::text(ui, CENTER, TAGS[i], fonts::sf(510, 10.5f), p.muted, tag.center_x(), tag.center_y(), 0);
        // Lyrics start in a fixed column at x + 72 whatever the width of the tag, so the four
        // lines align. The width limit is kept at 1 or more on narrow cards.
        widgets::text(ui, LEFT_CENTER, SAMPLE[i].text, fonts::sf(400, 12.5f), p.text, x + 72, tag.center_y(),
                      std::max(1.0f, right - x - 72));
    }
}

// The still's 176 with 12 above and below gives the panel height of 200 in STEPS. The bar and its
// caption take whatever width remains to the right.
void render_panel(const ui::Ui& ui, const theme::Palette& p, float x, float right, const Rect& panel) {
    thread::still(ui, p, real_chat::Pic{9}, Rect::xywh(x, panel.min_y + 12, 99, 176), 10);
    const float bx = x + 99 + 14, mid = panel.center_y() - 10;
    const Rect bar{bx, mid - 3, right, mid + 3};
    ui::fill_rect(ui, bar, p.card, 3);
    // 423 of 900 is 0.47, the same fraction STEPS holds for this step and the ring uses; the three
    // places must agree.
    ui::fill_rect(ui, Rect{bar.min_x, bar.min_y, bar.min_x + 0.47f * bar.width(), bar.max_y}, p.accent_fill, 3);
    widgets::text(ui, LEFT_CENTER, "423 of 900 frames \u00b7 words checked against the voice", fonts::sf(400, 12),
                  p.muted, bx, mid + 20, std::max(1.0f, right - bx));
}

}  // namespace

// An index past the end falls back to the last choice instead of reading outside the table. The
// view points at a literal, so it stays valid.
std::string_view option(std::size_t i) { return OPTIONS[std::min<std::size_t>(i, 2)].name; }

// Works on a copy and returns the new selection. Taps on 4, 2, 6 and 1 give: first 4; first 2, as
// it lies above; the range 2 to 6; then a new start at 1 with no last line. Tapping the same line
// twice selects just that line.
LinesState clicked(LinesState s, std::size_t i) {
    if (!s.first) {
        s.first = i;
    } else if (!s.last) {
        // This test keeps `last` from coming before `first`, which the range check in lines()
        // relies on.
        if (i >= *s.first) {
            s.last = i;
        } else {
            s.first = i;
        }
    } else {
        s.first = i;
        s.last.reset();
    }
    return s;
}

// Length in seconds from the start of the first line to the end of the last, pauses included. It
// is empty while the selection is incomplete or when an index lies outside `lines`, as can happen
// when the selection was seeded from a stored choice.
std::optional<float> span(const LinesState& s, const std::vector<LyricLine>& lines) {
    if (!s.first || !s.last || *s.first >= lines.size() || *s.last >= lines.size()) return std::nullopt;
    return lines[*s.last].end - lines[*s.first].start;
}

// With the note at its minimum of 30 the tiles end 194 below the top, and the button takes 210 to
// 246. The open card is therefore 48 taller than the locked one.
float settings_height(bool locked) { return locked ? 214 : 262; }
// 62 above the rows, 30 for each row and 58 below for the length and the button: ten lines give
// 420. The row positions in lines() use the same figures.
float lines_height(std::size_t count) { return 30 * static_cast<float>(count) + 120; }
// 126 is where the panel starts in plan(), and 44 is the row naming the next step: step 2 needs
// 126 + 176 + 44 = 346. The test for 5 comes first because STEPS has no such entry.
float plan_height(std::uint32_t step) { return step >= 5 ? 126 + DONE_PANEL + 14 : 126 + STEPS[step].panel + 44; }

float settings(LyricUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& id,
               std::optional<std::uint8_t> answer, float left, float top, float width) {
    auto [it, fresh] = state.settings.try_emplace(id);
    SettingsState& st = it->second;
    // Seeds the choice only when this id is first seen; after that the stored state wins, so a
    // repaint does not undo a tap. The limit of 2 keeps the tile lookups below in range.
    if (fresh) st.chosen = std::min<std::size_t>(answer.value_or(0), 2);
    const float dt = look_card::frame_step(st.last_clock);
    // An answer already given or a press of the button locks the card: the tiles then ask for
    // hover only, the other choices are dimmed and the button is gone.
    const bool locked = answer.has_value() || st.used;
    const float h = settings_height(locked), inner = width - 32, cl = left + 16;
    frame_of(ui, p, Rect::xywh(left, top, width, h));
    const Rect box = Rect::xywh(left + 16, top + 16, 34, 34);
    ui::fill_rect(ui, box, look_card::accent_tint(p), 10);
    icons::paint(ui, box, "music", p.accent, 17);
    widgets::text(ui, LEFT_CENTER, "Lyric video settings", fonts::jk(700, 15), p.text, left + 60, top + 25, 0);
    widgets::text(ui, LEFT_CENTER, locked ? option(st.chosen) : "Which part of the song?", fonts::sf(400, 12), p.muted,
                  left + 60, top + 42, 0);
    const float note = std::max(thread::para(ui, NOTE, fonts::sf(400, 12), p.muted, cl, top + 58, inner), 30.0f);

    // Three tiles with two gaps of 8: a card 372 wide has 340 inside, which makes each tile 108.
    const float ty = top + 58 + note + 14, tw = (inner - 16) / 3;
    // A tap is held until everything is painted, so the tiles, the highlight and the ticks of one
    // frame all show the same choice.
    std::optional<std::size_t> pick;
    std::array<Rect, 3> tiles{};
    std::array<bool, 3> come{};
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect r = Rect::xywh(cl + (tw + 8) * static_cast<float>(i), ty, tw, 92);
        tiles[i] = r;
        const bool sel = st.chosen == i, dim = locked && !sel;
        // True only for the chosen tile, and only once the gliding highlight has reached it; the
        // accent icon and the tick wait for that.
        come[i] = sel && look_card::arrived(st.glide, r, left, top);
        const auto hit = widgets::hit(ui, r, ui.id_of(id, "part", i), OPTIONS[i].name,
                                      locked ? widgets::Sense::Hover : widgets::Sense::Click);
        look_card::tile_frame(ui, p, r, hit.hovered, dim);
        icons::paint(ui, Rect::xywh(r.min_x + 12, r.min_y + 12, 20, 20), OPTIONS[i].icon, come[i] ? p.accent : p.muted,
                     18);
        widgets::text(ui, LEFT_CENTER, OPTIONS[i].name, fonts::jk(700, 13), dim ? p.faint : p.text, r.min_x + 12,
                      r.min_y + 52, r.width() - 20);
        widgets::text(ui, LEFT_CENTER, OPTIONS[i].description, fonts::sf(400, 11.5f), p.muted, r.min_x + 12,
                      r.min_y + 71, std::max(1.0f, r.width() - 20));
        if (hit.clicked) pick = i;
    }
    const Rect target = tiles[st.chosen];
    // The target is relative to the card's corner, so scrolling or moving the card does not set
    // the highlight gliding. at(left, top) below turns it back into a place on screen.
    const bool moving =
        st.glide.step(Rect{target.min_x - left, target.min_y - top, target.max_x - left, target.max_y - top}, dt);
    look_card::highlight(ui, p, st.glide.at(left, top));
    for (std::size_t i = 0; i < 3; ++i) {
        look_card::tick(ui, p, tiles[i], inspector::animate_bool(ui, ui.id_of(id, "part-tick", i), come[i], 0.25f));
    }
    if (!locked) {
        const float bw = widgets::text_width(ui, "Make the video", fonts::jk(700, 13.5f)) + 32;
        const float by = ty + 92 + 16;
        if (widgets::button(ui.child(id), p, Rect{cl + inner - bw, by, cl + inner, by + 36}, "Make the video",
                            std::nullopt, widgets::ButtonKind::Primary, false, true)
                .clicked) {
            // Takes effect at the next paint, since `locked` and `h` were worked out before; this
            // frame keeps the height of the open card.
            st.used = true;
        }
    }
    if (pick) st.chosen = *pick;
    // Asks for another frame only while the highlight is on its way, so a card at rest causes no
    // repaints.
    if (moving) ui.gui().window().repaint_after(std::chrono::milliseconds(16));
    return h;
}

float lines(LyricUi& state, const ui::Ui& ui, const theme::Palette& p, const std::string& id,
            const std::vector<LyricLine>& song, std::optional<std::pair<std::uint32_t, std::uint32_t>> chosen,
            float left, float top, float width, bool& pressed) {
    auto [it, fresh] = state.lines.try_emplace(id);
    LinesState& st = it->second;
    // A stored choice fills the selection only the first time this id is seen. Otherwise `st`
    // keeps the taps made so far.
    if (fresh && chosen) st = {chosen->first, chosen->second};
    const float h = lines_height(song.size());
    frame_of(ui, p, Rect::xywh(left, top, width, h));
    widgets::text(ui, LEFT_CENTER, "Choose the part", fonts::jk(700, 15), p.text, left + 16, top + 22, 0);
    widgets::text(ui, LEFT_CENTER, "Tap the first line, then the last.", fonts::sf(400, 12.5f), p.muted, left + 16,
                  top + 42, 0);
    const float rl = left + 14, rr = left + width - 14;
    // A stored choice closes the card: the rows then ask for hover only and the button is left
    // out.
    const bool open = !chosen.has_value();
    std::optional<std::size_t> click;
    for (std::size_t i = 0; i < song.size(); ++i) {
        // Rows are 28 high at a pitch of 30, leaving a gap of 2 between them.
        const Rect r{rl, top + 62 + 30 * static_cast<float>(i), rr, top + 62 + 30 * static_cast<float>(i) + 28};
        const auto hit = widgets::hit(ui, r, ui.id_of(id, "line", i), song[i].text,
                                      open ? widgets::Sense::Click : widgets::Sense::Hover);
        // With only the first line tapped, value_or makes the range that one line, so it is marked
        // at once.
        const bool in_range = st.first && *st.first <= i && i <= st.last.value_or(*st.first);
        const bool end = (st.first && i == *st.first) || (st.last && i == *st.last);
        if (in_range) {
            // The tint of the selection takes precedence over the hover colour, so a selected row
            // looks the same under the pointer.
            ui::fill_rect(ui, r, look_card::accent_tint(p), 8);
        } else if (hit.hovered) {
            ui::fill_rect(ui, r, p.hover, 8);
        }
        if (end) ui::stroke_rect(ui, r, p.accent_fill, 8, 1.5f);
        widgets::text(ui, LEFT_CENTER, minutes(song[i].start), fonts::sf(510, 12), p.muted, r.min_x + 10, r.center_y(),
                      0);
        widgets::text(ui, LEFT_CENTER, song[i].text, fonts::sf(in_range ? 590 : 400, 14), p.text, r.min_x + 56,
                      r.center_y(), std::max(1.0f, r.width() - 66));
        if (hit.clicked) click = i;
    }
    const float below = top + 62 + 30 * static_cast<float>(song.size());
    const auto seconds = span(st, song);
    if (seconds) {
        const auto whole = std::lround(*seconds);
        // The limit is tested on the exact length; rounding is for the label alone.
        const bool long_one = *seconds > 60;
        widgets::text(ui, LEFT_CENTER,
                      long_one ? fmt::format("{} s \u2014 60 s at most", whole) : fmt::format("{} s", whole),
                      fonts::sf(510, 13), long_one ? p.danger : p.muted, left + 16, below + 28, 0);
    }
    if (open) {
        const float bw = widgets::text_width(ui, "Use these lines", fonts::jk(700, 12)) + 24;
        // The final condition needs a complete range of at most 60 s, with exactly 60 accepted.
        // `pressed` is only ever raised here, so the caller must start it at false.
        pressed |= widgets::button(ui.child(id), p, Rect{rr - bw, below + 13, rr, below + 43}, "Use these lines",
                                   std::nullopt, widgets::ButtonKind::Primary, true, seconds && *seconds <= 60)
                       .clicked;
    }
    // Applied after painting, so the rows, the length and the button of this frame agree on one
    // selection.
    if (click) st = clicked(st, *click);
    return h;
}

float video(const ui::Ui& ui, const theme::Palette& p, std::string_view title, std::string_view duration,
            std::uint32_t synced, float left, float top, float width, bool& pressed) {
    frame_of(ui, p, Rect::xywh(left, top, width, VIDEO_HEIGHT));
    const Rect pic = Rect::xywh(left + 12, top + 12, 108, 190);
    thread::still(ui, p, real_chat::Pic{9}, pic, 12);
    const float cx = pic.center_x(), cy = pic.center_y();
    ui::fill_rect(ui, Rect{cx - 18, cy - 18, cx + 18, cy + 18}, Color{0, 0, 0, 140}, 18);
    // The icon's box is centred 2 to the right of the disc's centre, which balances the triangle
    // to the eye.
    icons::paint(ui, Rect{cx - 5.5f, cy - 7.5f, cx + 9.5f, cy + 7.5f}, "play", ui::WHITE, 15);
    const float tx = left + 134, limit = std::max(1.0f, left + width - 14 - (tx + 24));
    icons::paint(ui, Rect{tx, top + 18, tx + 16, top + 34}, "film", p.accent, 16);
    widgets::text(ui, LEFT_CENTER, fmt::format("{} \u2014 lyric video", title), fonts::jk(700, 15), p.text, tx + 24,
                  top + 26, limit);
    widgets::text(ui, LEFT_CENTER, fmt::format("{} \u00b7 9:16 \u00b7 1080p \u00b7 Poster", duration),
                  fonts::sf(400, 13), p.muted, tx, top + 48, std::max(1.0f, left + width - 14 - tx));
    small_chip(ui, p, fmt::format("All {} in sync", synced), tx, top + 64, p.control);
    struct Button {
        std::string_view label, icon;
    };
    constexpr Button BUTTONS[] = {{"Edit video", "film"},
                                  {"Save video\u2026", "download"},
                                  {"Show in folder", "folder-open"},
                                  {"Make again", "shuffle"},
                                  {"Another part", "list-music"}};
    float bx = tx, by = top + 100;
    for (std::size_t i = 0; i < std::size(BUTTONS); ++i) {
        const float bw = widgets::text_width(ui, BUTTONS[i].label, fonts::jk(700, 12)) + 48;
        // Moves to a new row when the button would cross the right margin. Testing bx > tx keeps a
        // button that is too wide on its own from leaving an empty row above it.
        if (bx > tx && bx + bw > left + width - 14) {
            bx = tx;
            by += 38;
        }
        // `|=` always evaluates the call, so the remaining buttons are still painted after one was
        // clicked. The flag tells that a button was pressed, not which one.
        pressed |= widgets::button(ui, p, Rect::xywh(bx, by, bw, 30), BUTTONS[i].label, BUTTONS[i].icon,
                                   i == 0 ? widgets::ButtonKind::Primary : widgets::ButtonKind::Plain, true, true)
                       .clicked;
        bx += bw + 6;
    }
    return VIDEO_HEIGHT;
}

namespace {

// The head: the title, the step under way (pulsing) and the progress ring with the mascot in it.
void plan_head(faces::Faces& faces, const ui::Ui& ui, const theme::Palette& p, const std::string& id, std::uint32_t s,
               float left, float top, float width) {
    const bool running = s < 5;
    const float W = width - 28;
    const double time = ui::clock();
    icons::paint(ui, Rect{left + 14, top + 18, left + 30, top + 34}, "list-todo", p.muted, 16);
    widgets::text(ui, LEFT_CENTER, "Video plan", fonts::jk(700, 15), p.text, left + 40, top + 26, 0);
    // Swings between 0.75 and 1.0 about every 2.1 s, so the text of the running step breathes
    // without fading out.
    const float pulse = 0.75f + 0.25f * (0.5f + 0.5f * static_cast<float>(std::sin(3 * time)));
    widgets::text(ui, LEFT_CENTER, running ? STEPS[s].long_name : "Ready", fonts::sf(400, 12.5f),
                  running ? p.muted.times(pulse) : p.muted, left + 130, top + 26, std::max(1.0f, W - 170));
    const float rx = left + width - 34, ry = top + 26;
    ui::stroke_rect(ui, Rect{rx - 17, ry - 17, rx + 17, ry + 17}, p.line, 17, 2.5f);
    // Each step counts for a fifth of the ring: step 1 at 0.62 gives (1 + 0.62) / 5 = 0.324.
    const float progress = running ? (static_cast<float>(s) + STEPS[s].progress) / 5 : 1.0f;
    // With nothing done yet, or with a fully transparent accent, the arc is skipped and only the
    // grey ring shows.
    if (p.accent_fill.a > 0 && progress > 0) {
        for (int i = 0; i < 48; ++i) {
            const auto at = [&](int k) {
                // Starts at the top and runs clockwise, as y grows downwards. The finished part is
                // always cut into 48 pieces, so neighbouring pieces share their end points at any
                // progress.
                const float a = -std::numbers::pi_v<float> / 2 +
                                2 * std::numbers::pi_v<float> * progress * static_cast<float>(k) / 48;
                return std::pair{rx + 17 * std::cos(a), ry + 17 * std::sin(a)};
            };
            const auto [x0, y0] = at(i);
            const auto [x1, y1] = at(i + 1);
            ui::line(ui, x0, y0, x1, y1, p.accent_fill, 2.5f);
        }
    }
    // The suffix gives this mascot a different id from the one in the step chips, which is painted
    // under the same card id.
    faces.paint(ui, id + "-ring", false, running ? faces::Feel::Floating : faces::Feel::Hop, true, rx, ry, 22);
    // This repaint also drives the mascot in step_chips(). A finished card asks for none.
    if (running) ui.gui().window().repaint_after(RING_FRAME);
}

// The five step chips: passed ones ticked with their figure, the current one with the mascot, later ones empty.
void step_chips(faces::Faces& faces, const ui::Ui& ui, const theme::Palette& p, const std::string& id, std::uint32_t s,
                float cl, float top, float W) {
    const bool running = s < 5;
    // The 24 is four gaps of 6 between five chips: a W of 384 makes each 72 wide.
    const float chip_w = (W - 24) / 5;
    for (std::uint32_t i = 0; i < 5; ++i) {
        const Rect c = Rect::xywh(cl + (chip_w + 6) * static_cast<float>(i), top + 52, chip_w, 60);
        // At step 5 both are false, so every chip is drawn as passed.
        const bool later = running && i > s, current = running && i == s;
        ui::fill_rect(ui, c, later ? p.control.times(0.6f) : p.control, 14);
        if (current) ui::stroke_rect(ui, c, p.text, 14, 1.5f);
        const float mx = c.min_x + 16, my = c.min_y + 16;
        if (current) {
            faces.paint(ui, id + "-step", false, faces::Feel::Floating, true, mx, my, 16);
        } else if (!later) {
            ui::fill_rect(ui, Rect{mx - 8, my - 8, mx + 8, my + 8}, p.accent_fill, 8);
            icons::paint(ui, Rect{mx - 5, my - 5, mx + 5, my + 5}, "check", ui::WHITE, 10);
        } else {
            ui::stroke_rect(ui, Rect{mx - 6, my - 6, mx + 6, my + 6}, p.line, 6, 1.5f);
        }
        widgets::text(ui, LEFT_CENTER, STEPS[i].chip, fonts::sf(510, 11.5f), p.muted, c.min_x + 30, my,
                      std::max(1.0f, chip_w - 34));
        const std::string_view value = later ? "\u2013" : current ? STEPS[i].now : STEPS[i].passed;
        // The painted width is kept because the unit follows 4 after the figure, however long that
        // is.
        const auto vs =
            widgets::text(ui, LEFT_CENTER, value, fonts::jk(700, 17), p.text, c.min_x + 10, c.min_y + 42, 0);
        if (!later) {
            widgets::text(ui, LEFT_CENTER, current ? STEPS[i].unit_now : STEPS[i].unit_passed, fonts::sf(400, 11),
                          p.muted, c.min_x + 10 + vs.width + 4, c.min_y + 43, 0);
        }
    }
}

// The panel of the current step, or the one saying the video is ready.
void step_panel(const ui::Ui& ui, const theme::Palette& p, std::uint32_t s, float px, float pr, const Rect& panel) {
    const float py = panel.min_y;
    switch (s) {
        case 0:
            song_panel(ui, p, px, py);
            break;
        case 1:
            // Takes the fraction from STEPS, so the bars and the ring in the head show the same
            // progress.
            voice_panel(ui, p, px, pr, py, STEPS[1].progress);
            break;
        case 2:
            words_panel(ui, p, px, py);
            break;
        case 3:
            plan_panel(ui, p, px, pr, py);
            break;
        case 4:
            render_panel(ui, p, px, pr, panel);
            break;
        default:
            widgets::text(ui, LEFT_CENTER, "Your lyric video is ready", fonts::jk(700, 15), p.text, px, py + 22, 0);
            widgets::text(ui, LEFT_CENTER, "30.0 s \u00b7 9:16 \u00b7 Poster \u00b7 9 scenes", fonts::sf(400, 13),
                          p.muted, px, py + 44, 0);
            break;
    }
}

}  // namespace

float plan(const LyricUi& state, faces::Faces& faces, const ui::Ui& ui, const theme::Palette& p, const std::string& id,
           std::uint32_t step, float left, float top, float width) {
    // A forced step takes precedence over the real one. Limiting the result to 5 makes any larger
    // number mean finished and keeps the lookups in STEPS in range.
    const std::uint32_t s = std::min<std::uint32_t>(state.forced_step.value_or(step), 5);
    const bool running = s < 5;
    const float h = plan_height(s), W = width - 28, cl = left + 14, cr = left + width - 14;
    frame_of(ui, p, Rect::xywh(left, top, width, h));
    plan_head(faces, ui, p, id, s, left, top, width);
    step_chips(faces, ui, p, id, s, cl, top, W);
    // The start at 126 and these heights repeat the sums in plan_height(); if one changes alone,
    // the panel no longer fits the frame.
    const Rect panel{cl, top + 126, cr, top + 126 + (running ? STEPS[s].panel : DONE_PANEL)};
    ui::fill_rect(ui, panel, p.control, 16);
    step_panel(ui, p, s, left + 26, panel.max_x - 12, panel);
    if (running) {
        // The middle of the 44 that plan_height() leaves under the panel of a running step.
        const float ny = panel.max_y + 22;
        ui::stroke_rect(ui, Rect{left + 17, ny - 5, left + 27, ny + 5}, p.muted, 5, 1);
        // Step 4 is the last row of STEPS, so it has no next name to look up and gets a fixed
        // text.
        const auto next = fmt::format("Next \u00b7 {}", s < 4 ? STEPS[s + 1].long_name : std::string_view("Last step"));
        widgets::text(ui, LEFT_CENTER, next, fonts::sf(400, 13), p.muted, left + 36, ny, std::max(1.0f, W - 30));
    }
    return h;
}

}  // namespace kavro_editor::chat::lyric_cards
