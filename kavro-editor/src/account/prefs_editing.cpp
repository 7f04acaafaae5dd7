// The Editing, Projects, Performance and Look pages of the settings sheet.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <span>

#include "detail/interact.h"
#include "kavro_editor/account/prefs_pages.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/os.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::account::prefs_pages {

namespace {

using ui::Rect;

// The index of `value` in `values`, or `fallback` when it is none of them.
template <class T, std::size_t N>
std::size_t index_of(const std::array<T, N>& values, const T& value, std::size_t fallback) {
    // The fallback is a position, not a value, and has to be below N because callers use the
    // result to pick a pill. If a value occurs twice, the first position wins.
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == value) {
            return i;
        }
    }
    return fallback;
}

// A row of a choose-one list, recorded as a radio button with its state.
ui::Response radio(const ui::Ui& ui, const Rect& row, std::uint32_t id, std::string_view text, bool selected) {
    const ui::Response r = widgets::detail::interact(ui, row, id, widgets::Sense::Click, widgets::detail::Overlap::No);
    // Records and reports the row but draws nothing: output_rows paints the fill and the dot from
    // the response, since the hover state is needed first.
    ui.gui().a11y().add({id, ui::a11y::Role::RadioButton, std::string(text), row, true, selected});
    if (r.hovered) {
        ui::pointing_hand();
    }
    return r;
}

std::string fps_label(double fps) {
    // Whole rates are shown bare and the others with their unit: 30 gives "30", 29.97 gives "29.97
    // fps".
    return fps == std::round(fps) ? fmt::format("{:.0f}", fps) : fmt::format("{} fps", fps);
}

// A row whose left side is a label and whose right side is a switch.
bool switch_row(Rows& rows, const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view second,
                std::string_view tip, bool& value) {
    // Each row helper follows the same order: next gives the top, the label and the control are
    // drawn from it, and end closes the row with the label's height and the height for that kind
    // of row. Leaving out end would put the next row at the wrong place.
    const float y = rows.next();
    const float h = label_tip(ui, p, label, second, tip, rows.x(), y, rows.width());
    const bool clicked = toggle(ui, p, label, value, rows.right(), y);
    if (clicked) {
        // The switch has been drawn with the old value by now, so the new state shows on the next
        // frame, while code later in this frame already sees it.
        value = !value;
    }
    rows.end(h, SWITCH_ROW);
    return clicked;
}

// A row whose left side is a label and whose right side is a line of buttons; returns the act of the one clicked.
std::optional<PageAct> button_row(Rows& rows, const ui::Ui& ui, const theme::Palette& p, std::string_view label,
                                  std::string_view second, std::string_view tip, std::span<const ButtonItem> items) {
    const float y = rows.next();
    const float h = label_tip(ui, p, label, second, tip, rows.x(), y, rows.width());
    // Empty unless a button was clicked, so callers can assign it to their own act without losing
    // one set by an earlier row.
    auto act = buttons(ui, p, items, rows.right(), y);
    rows.end(h, BUTTON_ROW);
    return act;
}

// A pill row over `values`; a click stores the pill's value in `field`.
template <class T, std::size_t N>
bool choice_row(Rows& rows, const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string_view second,
                std::string_view tip, const std::array<std::string_view, N>& labels, const std::array<T, N>& values,
                std::size_t selected, std::string_view key, T& field) {
    const float y = rows.next();
    // The pick is a position among the labels, so labels and values must be in the same order. The
    // shared N makes the compiler refuse lists of different lengths.
    const auto [h, picked] =
        choice_row_tip(ui, p, label, second, tip, rows.x(), y, rows.width(), labels, selected, key);
    // The field is written on a pick and at no other time. A stored value that matches no pill is
    // therefore shown under the fallback pill but kept as it is until the user chooses.
    if (picked) {
        field = values[*picked];
    }
    rows.end(h, CHOICE_ROW);
    // Reports the pick itself and does not compare the new value with the old one.
    return picked.has_value();
}

}  // namespace

namespace {

// The Timeline group: the big steps, the sound while scrubbing and the edge shown while trimming.
float timeline_rows(const ui::Ui& u, const theme::Palette& p, prefs::EditSettings& e, PageOut& out, float cx, float cy,
                    float cw) {
    Rows rows(u, p, cx, cy, cw);
    float ry = rows.next();
    float h = label_tip(u, p, "Big step with Shift", "Shift + \u2190 / \u2192 jumps this far.",
                        "One arrow alone moves the playhead 1 frame.", cx, ry, cw);
    // The two tests switch off the end of the stepper that has nowhere to go: down at 2 frames, up
    // at 60.
    if (const auto dir = stepper(u, p, "Big step with Shift", fmt::format("{} frames", e.many_frames),
                                 e.many_frames > 2, e.many_frames < 60, rows.right(), ry)) {
        // The sum is made in signed 64 bits because many_frames is unsigned. A stored 0 stepped
        // down by one gives -1 and is clamped to 2; in 32 unsigned bits it would wrap to
        // 4294967295 and be clamped to 60.
        const auto next = static_cast<std::int64_t>(e.many_frames) + static_cast<std::int64_t>(*dir);
        e.many_frames = static_cast<std::uint32_t>(std::clamp<std::int64_t>(next, 2, 60));
        out.changed = true;
    }
    rows.end(h, CHOICE_ROW);
    static constexpr std::array<std::uint32_t, 3> STEPS = {5, 10, 20};
    static constexpr std::array<std::string_view, 3> STEP_LABELS = {"5\u00D7", "10\u00D7", "20\u00D7"};
    // The |= evaluates its right side whatever changed already holds. Written as changed ||
    // choice_row(...), a change in an earlier row would keep this row from being drawn in that
    // frame. A stored step other than 5, 10 or 20 shows the middle pill, position 1.
    out.changed |= choice_row(rows, u, p, "Big step on sliders", "Shift + arrow on a slider.",
                              "Click a slider, then hold Shift and press an arrow: it moves this many steps "
                              "at once.",
                              STEP_LABELS, STEPS, index_of(STEPS, e.shift_step, 1), "prefs-shift", e.shift_step);
    out.changed |= switch_row(rows, u, p, "Hear sound while dragging", "Hear the audio as you scrub.",
                              "Short bits of sound play as you drag the playhead, so you can find a word or a "
                              "beat.",
                              e.scrub_audio);
    out.changed |= switch_row(rows, u, p, "Show the edge while trimming", "The player shows the cut frame.",
                              "While you drag a clip's edge, the player shows the exact frame where the clip "
                              "will start or end.",
                              e.follow_trim);
    return rows.height();
}

// The Player clock group: seconds or frames, and the drop-frame clock.
float clock_rows(const ui::Ui& u, const theme::Palette& p, bool& frames_clock, prefs::EditSettings& e, PageOut& out,
                 float cx, float cy, float cw) {
    Rows rows(u, p, cx, cy, cw);
    // The order has to agree with the labels and with the position worked out in the call below:
    // false is Seconds at 0, true is Frames at 1.
    static constexpr std::array<bool, 2> CLOCKS = {false, true};
    static constexpr std::array<std::string_view, 2> CLOCK_LABELS = {"Seconds", "Frames"};
    // frames_clock lives outside EditSettings but raises the same changed flag, so a caller that
    // sees the flag cannot tell which of the two was edited.
    out.changed |= choice_row(rows, u, p, "Player clock", "0:12.5 or 00:00:12:15.", "", CLOCK_LABELS, CLOCKS,
                              frames_clock ? 1 : 0, "prefs-tc", frames_clock);
    // Stays open to change whichever clock is picked above; the two settings do not touch each
    // other here.
    out.changed |= switch_row(rows, u, p, "Drop-frame clock", "Only for 29.97 / 59.94 fps.",
                              "The clock skips frame numbers so it matches real time, as TV does "
                              "(00:01:00;02).",
                              e.drop_frame);
    return rows.height();
}

// The New projects group: photo length, frame rate and voice loudness.
float new_project_rows(const ui::Ui& u, const theme::Palette& p, prefs::EditSettings& e, PageOut& out, float cx,
                       float cy, float cw) {
    Rows rows(u, p, cx, cy, cw);
    const float ry = rows.next();
    const float h = label_tip(u, p, "Photo length", "How long a new photo shows.",
                              "You can still trim each photo on the timeline.", cx, ry, cw);
    if (const auto dir = stepper(u, p, "Photo length", fmt::format("{:.1f} s", e.photo_seconds), e.photo_seconds > 0.5,
                                 e.photo_seconds < 15, rows.right(), ry)) {
        // Moves in half seconds, so 3.0 becomes 3.5, and a step from 14.8 stops at 15.0. Halves
        // are exact in binary, so repeated steps from a multiple of a half do not drift.
        e.photo_seconds = std::clamp(e.photo_seconds + 0.5 * *dir, 0.5, 15.0);
        out.changed = true;
    }
    rows.end(h, CHOICE_ROW);

    // The labels are views into these strings, so the strings must stay in place until choice_row
    // has drawn them. A fixed array does that; a growing vector could move its strings and leave
    // the earlier views dangling.
    std::array<std::string, std::size(prefs::FRAME_RATES)> rate_texts;
    std::array<std::string_view, std::size(prefs::FRAME_RATES)> rate_labels;
    std::array<double, std::size(prefs::FRAME_RATES)> rates{};
    // The pill shown when the saved rate matches none of the list. It is a position, so
    // prefs::FRAME_RATES needs at least five entries, and reordering them changes which rate this
    // is.
    std::size_t rate_at = 4;
    bool rate_found = false;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        rates[i] = prefs::FRAME_RATES[i];
        rate_texts[i] = fps_label(rates[i]);
        rate_labels[i] = rate_texts[i];
        // Compared with a tolerance because a saved fraction need not come back bit for bit:
        // 29.9700004 still selects 29.97. The first match is kept.
        if (!rate_found && std::abs(rates[i] - e.default_fps) <= 0.000001) {
            rate_at = i;
            rate_found = true;
        }
    }
    // A pick stores the exact number from the table, whatever the label's rounding or the saved
    // value was.
    out.changed |= choice_row(rows, u, p, "Frame rate for new projects", "30 suits most videos.",
                              "24 looks like film; 60 is smooth for games and sports.", rate_labels, rates, rate_at,
                              "prefs-fps", e.default_fps);

    // The numbers here are what is stored; the labels carry a typographic minus and are for show.
    // The two lists have to be kept in step by hand.
    static constexpr std::array<std::int32_t, 3> LEVELS = {-14, -16, -23};
    static constexpr std::array<std::string_view, 3> LEVEL_LABELS = {"\u221214 LUFS \u00B7 YouTube",
                                                                     "\u221216 \u00B7 Podcasts", "\u221223 \u00B7 TV"};
    // A stored level outside the list shows the first pill, -14.
    out.changed |= choice_row(rows, u, p, "Voice loudness", "The level Normalize aims for.",
                              "YouTube's level is loudest; podcasts' a little quieter; TV's the quietest.",
                              LEVEL_LABELS, LEVELS, index_of(LEVELS, e.loudness, 0), "prefs-loud", e.loudness);
    return rows.height();
}

}  // namespace

PageOut editing_page(const ui::Ui& ui, const theme::Palette& p, prefs::EditSettings& e, bool& frames_clock, float x,
                     float y, float width) {
    // Each group's lambda fills this by reference and is done with it when group returns, so the
    // page can hand it back at the end.
    PageOut out;
    // top is the running edge of the page: the heading's height and then each group's height are
    // added, so a group that grows pushes down the ones after it.
    float top = y + lead(ui, p, "Editing", "How editing feels, and how new projects start.", x, y, width);

    top += group(
        ui, p, "film", "Timeline",
        [&](const ui::Ui& u, float cx, float cy, float cw) { return timeline_rows(u, p, e, out, cx, cy, cw); }, x, top,
        width);

    top += group(
        ui, p, "clock", "Player clock",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            return clock_rows(u, p, frames_clock, e, out, cx, cy, cw);
        },
        x, top, width);

    top += group(
        ui, p, "file-plus", "New projects",
        [&](const ui::Ui& u, float cx, float cy, float cw) { return new_project_rows(u, p, e, out, cx, cy, cw); }, x,
        top, width);

    top += group(
        ui, p, "bell", "Notifications",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            Rows rows(u, p, cx, cy, cw);
            // Small enough to be written in place; the empty tip means the row has no longer
            // explanation.
            out.changed |= switch_row(rows, u, p, "Tell me when an export is done",
                                      "When you're working in another app.", "", e.notify);
            return rows.height();
        },
        x, top, width);

    // Everything drawn, heading included, measured from the y the page was given.
    out.height = top - y;
    return out;
}

namespace {

// The Folders group: where projects and Kavro's own files are, and whether added media is copied.
float folder_rows(const ui::Ui& u, const theme::Palette& p, const std::filesystem::path& projects,
                  const std::filesystem::path& data, prefs::EditSettings& e, PageOut& out, float cx, float cy,
                  float cw) {
    Rows rows(u, p, cx, cy, cw);
    // The buttons carry an act instead of doing the work: the page opens no folder itself but
    // passes the clicked act back through out.
    const std::array<ButtonItem, 2> folder_buttons = {
        ButtonItem{os::REVEAL_LABEL, PageAct::reveal(projects), true},
        ButtonItem{"Change\u2026", PageAct::of(PageAct::Kind::PickProjectsFolder), true}};
    // The act is replaced only when this row was clicked. If two rows reported a click in one
    // frame, the later one would win.
    if (auto act = button_row(rows, u, p, "Your projects", friendly(projects), "", folder_buttons)) {
        out.act = std::move(act);
    }

    const std::array<ButtonItem, 1> data_button = {ButtonItem{os::REVEAL_LABEL, PageAct::reveal(data), true}};
    if (auto act = button_row(rows, u, p, "Kavro's own files", friendly(data),
                              "Your settings, the downloaded library and temporary files. You never need to open this "
                              "folder.",
                              data_button)) {
        out.act = std::move(act);
    }

    static constexpr std::array<bool, 2> LINKS = {false, true};
    static constexpr std::array<std::string_view, 2> LINK_LABELS = {"Copy into the project", "Keep where they are"};
    // Changes the setting alone; no media is copied or moved from here. False is the first pill,
    // copying into the project.
    out.changed |= choice_row(rows, u, p, "Pictures and clips you add", "Copied: the project has everything it needs.",
                              "Kept where they are: no second copy on your disk, but moving or deleting a "
                              "file takes it out of the video (Find file\u2026 brings it back). Sending a "
                              "project as a .kavro file puts them in.",
                              LINK_LABELS, LINKS, e.link_media ? 1 : 0, "prefs-link-media", e.link_media);
    return rows.height();
}

// The bar under "Space used": one stretch each for projects, the cache and the library; returns where it ends.
float usage_bar(const ui::Ui& u, const theme::Palette& p, const storage::Usage& usage, float cx, float next, float cw) {
    const float track_w = 0.6f * cw;
    ui::fill_rect(u, {cx, next, cx + track_w, next + 6}, p.control, 3);
    // Free space is part of the total, so the uncoloured end of the track stands for it. The lower
    // bound of 1 avoids dividing by zero when all four figures are 0.
    const double total =
        std::max<double>(static_cast<double>(usage.projects + usage.cache + usage.library + usage.free), 1);
    float at = cx;
    const std::array<std::pair<std::uint64_t, ui::Color>, 3> parts = {{
        {usage.projects, p.accent},
        {usage.cache, ui::Color{76, 154, 255, 255}},
        {usage.library, ui::Color{155, 123, 255, 255}},
    }};
    for (const auto& [bytes, colour] : parts) {
        // Skipped before the width is worked out, because the minimum below would otherwise draw a
        // stretch for something that takes no space.
        if (bytes == 0) {
            continue;
        }
        // Anything above zero gets at least 2 units so that it can be seen. On a track 300 wide, 1
        // part in 100 is 3 wide, while 1 part in 1000 would be 0.3 and is drawn as 2.
        const float w = std::max(track_w * static_cast<float>(static_cast<double>(bytes) / total), 2.0f);
        ui::fill_rect(u, {at, next, at + w, next + 6}, colour, 3);
        at += w;
    }
    return next + 6;
}

// The Storage group: the space used, the temporary files' limits and the downloaded library.
float storage_rows(const ui::Ui& u, const theme::Palette& p, prefs::EditSettings& e,
                   const std::optional<storage::Usage>& usage, PageOut& out, float cx, float cy, float cw) {
    Rows rows(u, p, cx, cy, cw);
    float ry = rows.next();
    // No usage means the measuring has not finished. The words then say so, the bar is left out
    // and both buttons of this group are off.
    const std::string used = usage ? storage::usage_words(*usage) : std::string("Measuring\u2026");
    float h = label_tip(u, p, "Space used", used, "", cx, ry, cw);
    // The test for usage comes first, so the cache size is not read before it exists. An empty
    // cache turns the button off as well.
    const std::array<ButtonItem, 1> clear = {
        ButtonItem{"Clear cache", PageAct::of(PageAct::Kind::ClearCache), usage && usage->cache > 0}};
    if (auto act = buttons(u, p, clear, rows.right(), ry)) {
        out.act = std::move(act);
    }
    // This row is not closed with rows.end because the bar belongs under it. Its bottom is worked
    // out by hand from the taller of the label and the buttons.
    float next = ry + std::max(h, BUTTON_ROW) + 4;
    if (usage) {
        next = usage_bar(u, p, *usage, cx, next, cw);
    }
    // Hands the position back to rows below the bar, so the rows that follow do not overlap it.
    // Without a bar, the same gap follows the row itself.
    rows.set_y(next + 18);

    // 0 stands for never deleting. A stored number outside the list shows position 2, which is 30
    // days.
    static constexpr std::array<std::uint32_t, 4> DAYS = {0, 7, 30, 90};
    static constexpr std::array<std::string_view, 4> DAY_LABELS = {"Never", "After 7 days", "After 30 days",
                                                                   "After 90 days"};
    out.changed |= choice_row(rows, u, p, "Delete temporary files", "Downloads from your searches.",
                              "Pictures, clips and sounds Kavro saved while you searched. Your projects keep "
                              "their own copies, so nothing in a video is lost.",
                              DAY_LABELS, DAYS, index_of(DAYS, e.cache_days, 2), "prefs-cache-days", e.cache_days);
    // In gigabytes, as the setting is stored; a number outside the list shows position 2, 5 GB.
    static constexpr std::array<std::uint32_t, 5> LIMITS = {1, 2, 5, 10, 20};
    static constexpr std::array<std::string_view, 5> LIMIT_LABELS = {"1 GB", "2 GB", "5 GB", "10 GB", "20 GB"};
    out.changed |= choice_row(rows, u, p, "Most space for temporary files", "The oldest go first.", "", LIMIT_LABELS,
                              LIMITS, index_of(LIMITS, e.cache_limit_gb, 2), "prefs-cache-limit", e.cache_limit_gb);

    // The sentence keeps its shape while the size is unknown, with an ellipsis where the size will
    // be.
    const std::string library = fmt::format("{} of transitions, effects, fonts and more.",
                                            usage ? storage::size_words(usage->library) : "\u2026");
    // Off until the library has been measured and found to hold something.
    const std::array<ButtonItem, 1> remove = {
        ButtonItem{"Remove downloads", PageAct::of(PageAct::Kind::RemoveDownloads), usage && usage->library > 0}};
    if (auto act = button_row(rows, u, p, "Downloaded library", library,
                              "Removed items download again the next time you use them.", remove)) {
        out.act = std::move(act);
    }
    return rows.height();
}

}  // namespace

PageOut projects_page(const ui::Ui& ui, const theme::Palette& p, const std::filesystem::path& projects,
                      const std::filesystem::path& data, prefs::EditSettings& e,
                      const std::optional<storage::Usage>& usage, float x, float y, float width) {
    PageOut out;
    // Both groups write to the same out, so a changed setting and a requested act can come back
    // from a single call.
    float top = y + lead(ui, p, "Projects", "Where your videos are saved, and the space Kavro uses.", x, y, width);
    top += group(
        ui, p, "folder", "Folders",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            return folder_rows(u, p, projects, data, e, out, cx, cy, cw);
        },
        x, top, width);
    top += group(
        ui, p, "hard-drive", "Storage",
        [&](const ui::Ui& u, float cx, float cy, float cw) { return storage_rows(u, p, e, usage, out, cx, cy, cw); }, x,
        top, width);
    out.height = top - y;
    return out;
}

namespace {

// The Playback group: the smaller copies, the space they use and the player's memory.
float playback_rows(const ui::Ui& u, const theme::Palette& p, prefs::EditSettings& e,
                    std::optional<std::uint64_t> copies, PageOut& out, float cx, float cy, float cw) {
    Rows rows(u, p, cx, cy, cw);
    out.changed |= switch_row(rows, u, p, "Play big clips from smaller copies", "4K clips play without stutter.",
                              "Large clips play from a lighter copy while you edit. The export still uses the "
                              "originals.",
                              e.proxies);
    // Reads the value the switch above may have just flipped, so the size row comes or goes in the
    // same frame as the click. The chosen size is kept while the row is hidden.
    if (e.proxies) {
        static constexpr std::array<std::uint32_t, 2> SIZES = {540, 720};
        static constexpr std::array<std::string_view, 2> SIZE_LABELS = {"540p", "720p"};
        // Any stored size other than 540 is shown as 720p, without being rewritten.
        out.changed |= choice_row(rows, u, p, "Copy size", "Smaller is lighter.", "", SIZE_LABELS, SIZES,
                                  e.proxy_size == 540 ? 0 : 1, "prefs-proxy", e.proxy_size);
    }
    out.changed |= switch_row(rows, u, p, "Fix clips that jump slowly", "Instant seeking in phone clips.",
                              "Some phone and screen-recording clips are slow to jump around in; Kavro makes "
                              "a copy that moves instantly.",
                              e.smooth_copies);

    // Three cases: no figure yet reads as measuring with the button off, a figure of 0 is shown
    // with the button still off, and anything larger turns the button on.
    const std::string second =
        copies ? fmt::format("{} on this computer, kept in each project", storage::size_words(*copies))
               : std::string("Measuring\u2026");
    const std::array<ButtonItem, 1> del = {
        ButtonItem{"Delete copies", PageAct::of(PageAct::Kind::DeleteCopies), copies && *copies > 0}};
    if (auto act = button_row(rows, u, p, "Space used by these copies", second,
                              "Deleted copies are made again when they are needed.", del)) {
        out.act = std::move(act);
    }

    // In megabytes, with 0 for off. A stored number outside the list shows position 2, 512 MB.
    static constexpr std::array<std::uint32_t, 4> MEMORY = {0, 256, 512, 1024};
    static constexpr std::array<std::string_view, 4> MEMORY_LABELS = {"Off", "256 MB", "512 MB", "1 GB"};
    out.changed |=
        choice_row(rows, u, p, "Memory for the player", "More = instant replays.",
                   "Frames the player keeps ready so going back and forth is instant. More uses "
                   "more memory.",
                   MEMORY_LABELS, MEMORY, index_of(MEMORY, e.render_cache_mb, 2), "prefs-cache", e.render_cache_mb);
    return rows.height();
}

// The Sound group: one row per output device, the system's choice first.
float output_rows(const ui::Ui& u, const theme::Palette& p, prefs::EditSettings& e,
                  const std::vector<std::string>& devices, PageOut& out, float cx, float cy, float cw) {
    // Laid out by hand instead of through Rows, because the device list takes the full width under
    // its label rather than a place at the right.
    const float h = label_tip(u, p, "Sound comes out of", "Speakers or headphones for the player.", "", cx, cy, cw);
    float ry = cy + h + 8;
    // Position 0 is the system's choice. It is also what shows when the saved device is not in the
    // list, as after unplugging it; the saved name is kept, so the device is selected again once
    // it is back.
    std::size_t selected = 0;
    if (e.output) {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i] == *e.output) {
                // One further down than in the list, because the system's row comes first. With
                // devices A and B and B saved, this gives 2.
                selected = i + 1;
                break;
            }
        }
    }
    // Runs up to and including the size, for the extra row at the top. An empty device list still
    // gives the system's row.
    for (std::size_t i = 0; i <= devices.size(); ++i) {
        const std::string_view text = i == 0 ? kavro_os::words::SYSTEM_OUTPUT : devices[i - 1];
        const Rect row{cx - 6, ry, cx + cw + 6, ry + 30};
        // Built from the row's position and not the device's name, so two devices with the same
        // name still have separate ids.
        const std::uint32_t id = u.id_of("prefs-out", i);
        // Called before anything of the row is painted, because the hover fill depends on its
        // response.
        const auto r = radio(u, row, id, text, i == selected);
        const float my = row.center_y();
        if (i == selected) {
            ui::fill_rect(u, row, p.control, 8);
            ui::stroke_rect(u, {cx + 4, my - 6, cx + 16, my + 6}, p.accent, 6, 1.5f);
            ui::fill_rect(u, {cx + 7, my - 3, cx + 13, my + 3}, p.accent, 3);
        } else {
            if (r.hovered) {
                // All four channels are halved, alpha too, giving a weaker form of the fill used
                // for the selected row, so hovering does not look like a selection.
                ui::fill_rect(
                    u, row,
                    ui::Color{static_cast<std::uint8_t>(p.control.r / 2), static_cast<std::uint8_t>(p.control.g / 2),
                              static_cast<std::uint8_t>(p.control.b / 2), static_cast<std::uint8_t>(p.control.a / 2)},
                    8);
            }
            ui::stroke_rect(u, {cx + 4, my - 6, cx + 16, my + 6}, p.muted, 6, 1.5f);
        }
        widgets::text(u, widgets::LEFT_CENTER, text, fonts::sf(400, 13), p.text, cx + 26, my, 0);
        // A click on the selected row is ignored, so changed is not raised for nothing.
        if (r.clicked && i != selected) {
            // The system's choice is stored as no name at all, not as the words shown in the row.
            // For the others, i - 1 undoes the shift made by the first row.
            e.output = i == 0 ? std::nullopt : std::optional<std::string>(devices[i - 1]);
            out.changed = true;
        }
        // 30 for the row and 2 for the gap, to match the rectangle above.
        ry += 32;
    }
    // Takes off the gap after the last row. With two devices there are three rows, which add 3 *
    // 32 - 2 = 94 under the label and its spacing.
    return ry - 2 - cy;
}

}  // namespace

PageOut performance_page(const ui::Ui& ui, const theme::Palette& p, prefs::EditSettings& e,
                         const std::vector<std::string>& devices, std::optional<std::uint64_t> copies, float x, float y,
                         float width) {
    PageOut out;
    // The same stacking as on the other pages: each height returned is added to top before the
    // next group is drawn.
    float top =
        y + lead(ui, p, "Performance", "Smoother editing. Exports always use the full-quality originals.", x, y, width);

    top += group(
        ui, p, "play", "Playback",
        [&](const ui::Ui& u, float cx, float cy, float cw) { return playback_rows(u, p, e, copies, out, cx, cy, cw); },
        x, top, width);

    top += group(
        ui, p, "upload", "Export",
        [&](const ui::Ui& u, float cx, float cy, float cw) {
            Rows rows(u, p, cx, cy, cw);
            // Strings and not views, because choice_row takes one type for both the list and the
            // field it writes, and the encoder setting is a string. These words are what is
            // stored, so renaming one would make a saved choice match nothing.
            static const std::array<std::string, 3> ENCODERS = {"auto", "hardware", "software"};
            static constexpr std::array<std::string_view, 3> ENCODER_LABELS = {"Automatic", "Prefer hardware",
                                                                               "Prefer software"};
            // An encoder word that is not in the list shows as Automatic and stays stored until
            // another pill is picked.
            out.changed |=
                choice_row(rows, u, p, "How videos are made", "Automatic is best for most.",
                           "Hardware is fastest; software can look a little sharper at small file sizes.",
                           ENCODER_LABELS, ENCODERS, index_of(ENCODERS, e.encoder, 0), "prefs-enc", e.encoder);
            return rows.height();
        },
        x, top, width);

    top += group(
        ui, p, "volume-2", "Sound",
        [&](const ui::Ui& u, float cx, float cy, float cw) { return output_rows(u, p, e, devices, out, cx, cy, cw); },
        x, top, width);

    out.height = top - y;
    return out;
}

PageOut look_page(const ui::Ui& ui, const theme::Palette& p, std::string_view title, bool night, float scale, float x,
                  float y, float width) {
    // This page leaves changed alone: the theme and the scale arrive by value, and a choice goes
    // back to the caller as an act.
    PageOut out;
    const float top = y + lead(ui, p, title, "Dark or light, bigger or smaller.", x, y, width);
    out.height = top - y +
                 group(
                     ui, p, "sun-moon", "Appearance",
                     [&](const ui::Ui& u, float cx, float cy, float cw) {
                         Rows rows(u, p, cx, cy, cw);
                         static constexpr std::array<bool, 2> THEMES = {true, false};
                         static constexpr std::array<std::string_view, 2> THEME_LABELS = {"Night", "Light"};
                         // choice_row needs a variable to write to, so the pick lands in this
                         // copy. The page goes on showing the old theme until the caller passes in
                         // a new one.
                         bool asked = night;
                         if (choice_row(rows, u, p, "Theme", "", "", THEME_LABELS, THEMES, night ? 0 : 1, "prefs-theme",
                                        asked)) {
                             out.act = PageAct::night(asked);
                         }
                         std::array<std::string, std::size(prefs::UI_SCALES)> texts;
                         std::array<std::string_view, std::size(prefs::UI_SCALES)> labels;
                         std::array<float, std::size(prefs::UI_SCALES)> scales{};
                         // The pill shown when the current scale is none of those offered. Like
                         // the frame rate's fallback, it is a position and depends on the order of
                         // the list.
                         std::size_t at = 1;
                         bool found = false;
                         for (std::size_t i = 0; i < scales.size(); ++i) {
                             scales[i] = prefs::UI_SCALES[i];
                             // Rounded after multiplying, because a float times 100 can fall just
                             // beside the whole number; 1.25 gives "125 %". The strings are kept
                             // in texts for as long as the views in labels are used.
                             texts[i] = fmt::format("{:.0f} %", std::round(scales[i] * 100));
                             labels[i] = texts[i];
                             // The tolerance lets a scale that has picked up a small float error
                             // still find its pill, and the first match is kept.
                             if (!found && std::abs(scales[i] - scale) < 0.001f) {
                                 at = i;
                                 found = true;
                             }
                         }
                         // A copy for the same reason as the theme's: the new scale is requested
                         // through the act and not applied in the middle of drawing the page.
                         float asked_scale = scale;
                         if (choice_row(rows, u, p, "Size of everything", "Text, buttons and panels.", "", labels,
                                        scales, at, "prefs-scale", asked_scale)) {
                             // There is room for one act, so this would replace a theme picked in
                             // the same frame.
                             out.act = PageAct::sized(asked_scale);
                         }
                         return rows.height();
                     },
                     x, top, width);
    return out;
}

}  // namespace kavro_editor::account::prefs_pages
