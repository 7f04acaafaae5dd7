// The trim window: layout, the strip with its thumbnails and handles, and the buttons.
#include "kavro_editor/editor/details/trim_window.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "kavro_core/format.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::details {
namespace {

namespace cw = kavro_editor::editor::clip_windows;

constexpr float TRIM_WIDTH = 640;
/// The largest side of a strip thumbnail, in pixels.
constexpr std::uint32_t TRIM_THUMB_SIDE = 240;

// Emptying each slot after freeing it makes a second call harmless. `trim_window` calls this on
// every path that closes the window for good; a path that keeps the window open must leave the
// textures alone, since they are drawn again next frame.
void free_trim_textures(kavro_os::window::Context& window, TrimWin& win) {
    for (auto& t : win.textures) {
        if (t) window.free_texture(t->id);
        t.reset();
    }
}

// The "Save as new clip" row: the button, or while the cut runs its share with Stop. True when a clip landed in the
// bin (the window closes).
bool save_row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, Session& session, TrimWin& win) {
    if (win.saving) {
        // `poll` gives nothing while the job runs, so the two outcomes of a finished job are told
        // apart by the inner value: true closes the window, false only drops the job and falls
        // through.
        if (const auto landed = win.saving->poll(session)) {
            win.saving.reset();
            if (*landed) return true;
        }
    }
    // Tested again because the block above may have just dropped the job. In that case the plain
    // button comes back in this same frame instead of a bar without a job behind it.
    if (win.saving) {
        const float share = std::clamp(win.saving->progress(), 0.0f, 1.0f);
        // Rounded to the nearest whole percent: a share of 0.426 reads as 43 %.
        const std::string text = fmt::format("Saving the new clip… {} %", static_cast<int>(std::lround(share * 100)));
        view::text(ui, widgets::LEFT_CENTER, text, 400, ed.text, row.min_x, row.center_y(), 12);
        widgets::readable(ui, {row.min_x, row.min_y, row.min_x + 200, row.max_y}, text);
        // The bar starts after the 200 points kept for the words and ends 10 points before the
        // 80-point Stop button. In the 396-point row that `trim_window` passes, 106 points are
        // left for it.
        const ui::Rect bar{row.min_x + 200, row.center_y() - 3, row.max_x - 90, row.center_y() + 3};
        ui::fill_rect(ui, bar, ed.field, 3);
        ui::fill_rect(ui, {bar.min_x, bar.min_y, bar.min_x + bar.width() * share, bar.max_y}, ed.accent, 3);
        // Progress changes without any input, so the next frame has to be asked for here, or the
        // bar would stand still until the pointer moved.
        ui.gui().window().repaint_after(std::chrono::milliseconds(100));
        if (view::btn(ui, ed, {row.max_x - 80, row.min_y, row.max_x, row.max_y}, "Stop", std::nullopt,
                      "ed-trim-save-stop")
                .clicked) {
            // The job stays in `win.saving` after a cancel; it is let go only once `poll` reports
            // a result at the top of a later frame.
            win.saving->cancel();
        }
        return false;
    }
    if (view::btn(ui, ed, {row.min_x, row.min_y, row.min_x + 150, row.max_y}, "Save as new clip", std::nullopt,
                  "ed-trim-save")
            .clicked) {
        auto saving = std::make_unique<span_save::Saving>();
        // The waker is set before `start`, so the job has it from its first moment.
        saving->wake = ui.gui().window().waker();
        // The job is kept only when it started. Otherwise it is destroyed at the end of this block
        // and the button stays as it was.
        if (saving->start(session, win.target, win.span)) win.saving = std::move(saving);
    }
    return false;
}

// Starts the job on the first frame (so that it can wake the window) and uploads what arrived since.
void take_thumbs(const ui::Ui& ui, TrimWin& win) {
    auto& window = ui.gui().window();
    // Runs once per opened window: after the first frame `win.thumbs` is set. Without a file no
    // job is made, and the strip shows its "No preview" words instead.
    if (!win.thumbs && win.file) {
        win.thumbs = std::make_unique<cw::StripThumbs>(
            *win.file, true, cw::strip_times(win.span.duration, win.textures.size()), TRIM_THUMB_SIDE, window.waker());
    }
    if (!win.thumbs) return;
    for (auto& thumb : win.thumbs->take()) {
        // The index comes from the job, so it is checked before it is used to reach into
        // `textures`.
        if (thumb.index >= win.textures.size()) continue;
        const int w = static_cast<int>(thumb.picture.width);
        const int h = static_cast<int>(thumb.picture.height);
        const auto id = window.load_texture(fmt::format("ed-trim-{}", thumb.index),
                                            kavro_os::window::Image{w, h, std::move(thumb.picture.rgba)});
        // A failed upload skips the slot before anything is freed, so a picture already there
        // stays on the strip.
        if (!id) continue;
        auto& slot = win.textures[thumb.index];
        // The slot holds the only record of the old texture's id, so it has to be freed before the
        // slot is overwritten.
        if (slot) window.free_texture(slot->id);
        slot = ui::Texture{*id, w, h};
    }
}

}  // namespace

bool open_trim(const Session& session, TrimUi& trim, const Target& target) {
    const auto span = cw::trim_span_of(session, target);
    // Leaves before `trim` is touched: asking for a target without a span keeps a window that is
    // already open as it is.
    if (!span) return false;
    // There is no window at hand here to free textures with, so those of the replaced trim are set
    // aside in `stale`, and `trim_window` frees them at the start of its next call.
    if (trim.open) {
        for (const auto& t : trim.open->textures) {
            if (t) trim.stale.push_back(*t);
        }
    }
    TrimWin win;
    win.target = target;
    win.span = *span;
    win.file = cw::trim_file_of(session, target);
    trim.open = std::move(win);
    return true;
}

void trim_strip(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& strip, TrimWin& win) {
    take_thumbs(ui, win);
    ui::fill_rect(ui, strip, ed.field, 6);
    // Each slot gets an equal share of the width; the lower bound of 1 avoids a division by zero
    // when there are no slots.
    const float part = strip.width() / static_cast<float>(std::max<std::size_t>(win.textures.size(), 1));
    bool any = false;
    for (std::size_t k = 0; k < win.textures.size(); ++k) {
        if (!win.textures[k]) continue;
        any = true;
        const float x = strip.min_x + static_cast<float>(k) * part;
        ui::image(ui, *win.textures[k], {x, strip.min_y, x + part, strip.max_y}, 0, 0, 1, 1, ui::WHITE);
    }
    // With a file but no picture yet the strip stays plain, since thumbnails may still be on their
    // way; the words are only for a clip that has no file.
    if (!any && !win.file) {
        view::text(ui, widgets::CENTER, "No preview: the clip's file is not on this computer", 400, ed.text_muted,
                   strip.center_x(), strip.center_y(), 12);
    }
    const auto& span = win.span;
    // Times are divided by this, so a span of zero length is lifted to a tiny positive one.
    const double d = std::max(span.duration, 1e-6);
    // Maps seconds to a place on the strip. On the 592-point strip of `trim_window`, 2.5 s of a 10
    // s clip lands 148 points from the left edge.
    const auto x_of = [&](double t) { return strip.min_x + strip.width() * static_cast<float>(t / d); };
    const float in_x = x_of(span.in_s);
    const float out_x = x_of(span.out_s);
    const ui::Color shade{0, 0, 0, 150};
    if (in_x > strip.min_x) ui::fill_rect(ui, {strip.min_x, strip.min_y, in_x, strip.max_y}, shade);
    if (out_x < strip.max_x) ui::fill_rect(ui, {out_x, strip.min_y, strip.max_x, strip.max_y}, shade);
    if (out_x > in_x) ui::stroke_rect(ui, {in_x, strip.min_y, out_x, strip.max_y}, ed.accent, 4, 2);

    std::optional<TrimHandle> started;
    const auto handle = [&](TrimHandle which, float x, std::string_view name) {
        ui::fill_rect(ui, {x - 4, strip.min_y - 6, x + 4, strip.max_y + 6}, ui::WHITE, 3);
        // The area that takes the pointer is 20 points wide around an 8-point bar, which makes the
        // thin handle easier to grab.
        const auto r =
            widgets::hit(ui, {x - 10, strip.min_y - 8, x + 10, strip.max_y + 8}, ui.id_of("ed-trim-handle", name),
                         fmt::format("Trim {} handle", name), widgets::Sense::Click);
        if (r.drag_started) started = which;
    };
    handle(TrimHandle::In, in_x, "In");
    // A cut that keeps its length is trimmed by In alone, so Out gets no handle.
    if (!span.keeps_length) handle(TrimHandle::Out, out_x, "Out");
    // The drag is remembered in `win` across frames, so it goes on when the pointer leaves the
    // handle. Out is handled second, so it would win if both reported a start in one frame.
    if (started) win.drag = started;
    if (win.drag) {
        if (const auto at = ui::pointer()) {
            // The inverse of `x_of`. It is not clamped here: a pointer left of the strip gives a
            // negative time and one right of it a time past the duration, and both go on to
            // `with_in` or `with_out`.
            const double t = static_cast<double>(at->first - strip.min_x) / std::max(strip.width(), 1.0f) * d;
            win.span = *win.drag == TrimHandle::In ? cw::with_in(span, t) : cw::with_out(span, t);
        }
        // Checked after the move above, so the pointer's place in the frame of the release still
        // counts.
        if (!ImGui::IsMouseDown(0)) win.drag.reset();
    }
}

void trim_window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session, TrimUi& trim) {
    auto& window = ui.gui().window();
    // Done before the check for an open window, so leftovers are freed even when nothing is open.
    // The exchange empties the list, so no id is freed twice.
    for (const auto& t : std::exchange(trim.stale, {})) window.free_texture(t.id);
    if (!trim.open) return;
    // The state is moved out for the length of the frame. A path that returns without putting it
    // back closes the window, so it must free the textures itself; the last line of the function
    // is what keeps the window open.
    TrimWin win = std::move(*trim.open);
    trim.open.reset();
    // The 20 extra points hold the line that explains a cut of fixed length.
    const float height = win.span.keeps_length ? 300 : 280;
    const ui::Rect card{screen.center_x() - TRIM_WIDTH / 2, screen.center_y() - height / 2,
                        screen.center_x() + TRIM_WIDTH / 2, screen.center_y() + height / 2};
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-trim-window", screen);
    (void)widgets::modal_card(area, screen, card,
                              {"ed-trim-backdrop", "Close trim", "ed-trim-card", "Trim clip", ed.card});
    view::text(area, widgets::LEFT_CENTER, "Trim clip", 590, ed.text_strong, card.min_x + 24, card.min_y + 26, 15);
    const ui::Rect strip{card.min_x + 24, card.min_y + 56, card.max_x - 24, card.min_y + 128};
    // Drawn before the summary is built, because a drag changes `win.span` in here and the words
    // below should show the new times in the same frame.
    trim_strip(area, ed, strip, win);
    const auto& span = win.span;
    const std::string summary = fmt::format("{} – {} · {} s", kavro_core::format::format_timecode(span.in_s),
                                            kavro_core::format::format_timecode(span.out_s),
                                            kavro_core::format::to_fixed(2, clip_windows::trimmed_length(span)));
    view::text(area, widgets::LEFT_CENTER, summary, 400, ed.text_muted, card.min_x + 24, strip.max_y + 30, 12);
    if (span.keeps_length) {
        view::text(area, widgets::LEFT_CENTER,
                   "This video's cut keeps its length: move In to pick which part of the clip plays", 400,
                   ed.text_muted, card.min_x + 24, strip.max_y + 52, 11.5f);
    }
    const float by = card.max_y - 46;
    if (save_row(area, ed, {card.min_x + 24, by, card.max_x - 220, by + 30}, session, win)) {
        // The floating area has to be ended on this early path too, as it is further down, to
        // match the `begin_floating` above.
        ui::end_floating();
        free_trim_textures(window, win);
        return;
    }
    const bool cancel =
        view::btn(area, ed, {card.max_x - 196, by, card.max_x - 116, by + 30}, "Cancel", std::nullopt, "ed-trim-cancel")
            .clicked;
    const bool confirm = view::btn_primary_named(area, ed, {card.max_x - 104, by, card.max_x - 24, by + 30}, "Confirm",
                                                 "Confirm", std::nullopt, "ed-trim-confirm")
                             .clicked;
    ui::end_floating();
    const auto keys = window.pressed_keys();
    const bool escape = std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
    // Strictly greater: a span of exactly `TRIM_MIN_SPAN` does not pass, and Confirm then does
    // nothing and leaves the window open.
    const bool takes = span.out_s - span.in_s > clip_windows::TRIM_MIN_SPAN;
    if ((confirm && takes) || cancel || escape) {
        // The result is dropped, so the window closes whatever the commit reports. Confirm is
        // tested on its own here, so it still commits if Escape is pressed in the same frame.
        if (confirm && takes) (void)clip_windows::commit_trim(session, win.target, span.in_s, span.out_s);
        free_trim_textures(window, win);
        return;
    }
    trim.open = std::move(win);
}

}  // namespace kavro_editor::editor::details
