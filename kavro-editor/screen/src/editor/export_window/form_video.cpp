// The export form's Video section: the format and resolution, the frame rate, the bitrate rows, the codec rows and
// the video check boxes.
#include "editor/export_window/form_parts.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "editor/export_window/card.h"
#include "editor/export_window/kit.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"

namespace kavro_editor::editor::export_window::form_parts {

namespace settings = kavro_export::settings;

namespace {

// The video's resolution, with each one's size in this frame.
[[gnu::noinline]] float resolution_row(const Form& f, float y) {
    auto& s = f.win.settings;
    f.label("Resolution", y);
    std::vector<Opt> res;
    // Shown only if the stored id matches no entry in the table; a match replaces it with that
    // entry's label.
    std::string res_shown = "1080p";
    for (const auto& r : settings::RESOLUTIONS) {
        // The same function gives the size in the section's header, so the row chosen here and the
        // header show equal numbers.
        const auto [rw, rh] = video_size(r.id, f.in.frame);
        res.push_back({std::string(r.id), std::string(r.label), fmt::format("{}\u00d7{}", rw, rh), std::nullopt});
        if (r.id == s.resolution) res_shown = r.label;
    }
    f.drop("resolution", f.value(y), res_shown, s.resolution, std::move(res));
    y += 38;

    return y;
}

// The bit rate (a choice, or a number of the user's own and then its mode); ProRes sets its own.
[[gnu::noinline]] float bitrate_rows(const Form& f, float y) {
    auto& s = f.win.settings;
    f.label("Bit rate", y);
    const bool prores = s.codec.starts_with("prores");
    // ProRes overrides a custom rate without changing s.bitrate, so switching back to another
    // codec brings the custom number and its mode row back.
    const bool custom = s.bitrate == "custom" && !prores;
    if (prores) {
        view::text(f.ui, widgets::LEFT_CENTER, "Set by ProRes", 400, f.ed.text, f.x + VALUE, y + 15, 12.5f);
    } else {
        static const std::array<std::array<std::string_view, 3>, 4> RATES = {
            {{"lower", "Lower", "Smaller files"},
             {"recommended", "Recommended", "Good for most videos"},
             {"higher", "Higher", "Sharper; bigger files"},
             {"custom", "Custom", "Your own Mbit/s"}}};
        std::vector<Opt> rates;
        std::string shown = "Recommended";
        for (const auto& [id, title, hint] : RATES) {
            rates.push_back({std::string(id), std::string(title), std::string(hint), std::nullopt});
            if (id == s.bitrate) shown = title;
        }
        // The field gives up room on its right for what follows in the same row. With a custom
        // rate it stops 160 short of the form's edge: 8 of gap, a 64-wide number box, and 88 left
        // for the "Mbit/s" text. Otherwise the 84 given up is for that text alone.
        const ui::Rect field = f.value(y, custom ? 160 : 84);
        f.drop("bitrate", field, shown, s.bitrate, std::move(rates));
        if (custom) {
            const ui::Rect box{field.max_x + 8, y, field.max_x + 72, y + 30};
            ui::fill_rect(f.ui, box, f.ed.field, 6);
            // Kept so that the setting is parsed again only in a frame where the text really
            // changed.
            const std::string before = f.win.custom_text;
            widgets::text_edit(f.ui, {box.min_x + 6, y, box.max_x - 6, y + 30}, f.ui.id_of("ed-ex-custom"),
                               f.win.custom_text, fonts::sf(400, 12.5f), f.ed.text_strong, "Custom bit rate (Mbit/s)",
                               false);
            if (f.win.custom_text != before) {
                const std::string t(kavro_core::text::trim_space_tab_newline(f.win.custom_text));
                double v = 0;
                const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
                // The whole trimmed text has to be a number: "12" is taken, "12x" and an empty box
                // are not, and the last good rate then stays in force while the user goes on
                // typing. from_chars also accepts "inf" and "nan", which is why isfinite is
                // checked.
                if (ec == std::errc() && end == t.data() + t.size() && !t.empty() && std::isfinite(v)) {
                    // Held to 1 to 150 and cut down to a tenth: 12.37 becomes 123.7, then 123,
                    // then 12.3, while 500 becomes 150. The typed text itself is left as it is, so
                    // the cursor isn't disturbed in mid-number.
                    s.custom_mbps = std::floor(std::clamp(v, 1.0, 150.0) * 10) / 10;
                }
            }
        }
    }
    // The rate in force, from bits to Mbit with one decimal, cut and not rounded: 12,380,000 gives
    // 123.8, then 123, then 12.3. It is drawn for ProRes too.
    view::text(
        f.ui, RIGHT_CENTER,
        fmt::format("{} Mbit/s", rate_text(std::floor(static_cast<double>(settings::video_bitrate(s)) / 100000) / 10)),
        400, f.ed.text_muted, f.x + f.w, y + 15, 12);
    y += 38;
    // The mode row exists only for a custom rate, so the section's height changes with the choice
    // and the rows below move by 38.
    if (custom) {
        f.label("Bit rate mode", y);
        std::vector<Opt> modes = {{"vbr", "VBR", "Variable \u2014 more where the picture needs it", std::nullopt},
                                  {"cbr", "CBR", "Constant \u2014 the same all the way", std::nullopt}};
        f.drop("ratemode", f.value(y), s.rate_mode == "cbr" ? "CBR" : "VBR", s.rate_mode, std::move(modes));
        y += 38;
    }

    return y;
}

// Codec, format, frame rate and colour space.
[[gnu::noinline]] float codec_rows(const Form& f, float y) {
    auto& s = f.win.settings;
    f.label("Codec", y);
    std::vector<Opt> codecs;
    for (const auto& c : settings::CODECS) {
        // The last value is the option's note: when cannot_encode gives a reason, popup greys the
        // codec out and shows that reason in place of its description.
        codecs.push_back({std::string(c.id), std::string(c.label), std::string(c.description), cannot_encode(c.id)});
    }
    f.drop("codec", f.value(y), settings::codec_label(s.codec), s.codec, std::move(codecs));
    y += 38;

    // Format.
    f.label("Format", y);
    std::vector<Opt> formats;
    for (const std::string_view fmt_id : settings::FORMATS) {
        // Lists the codecs the format can hold, joined with commas; the first one goes in without
        // a comma.
        std::string hint;
        for (const auto c : settings::codecs_of(fmt_id)) {
            hint +=
                hint.empty() ? std::string(settings::codec_label(c)) : fmt::format(", {}", settings::codec_label(c));
        }
        formats.push_back({std::string(fmt_id), std::string(fmt_id), hint, std::nullopt});
    }
    f.drop("format", f.value(y), s.format, s.format, std::move(formats));
    y += 38;

    // Frame rate.
    f.label("Frame rate", y);
    std::vector<Opt> rates;
    for (const double r : settings::FRAME_RATES) {
        // Two spellings of one rate: shortest makes the value that is compared with the current
        // one, rate_text the words the user reads. The drop call below has to keep the same
        // pairing, or no row would be ticked.
        rates.push_back({shortest(r), fmt::format("{} fps", rate_text(r)), std::nullopt, std::nullopt});
    }
    f.drop("fps", f.value(y), fmt::format("{} fps", rate_text(s.fps)), shortest(s.fps), std::move(rates));
    y += 38;

    f.label("Colour space", y);
    view::text(f.ui, widgets::LEFT_CENTER, "Rec. 709 SDR", 400, f.ed.text, f.x + VALUE, y + 15, 12.5f);
    y += 38;

    return y;
}

// The transparent background (with why it cannot be had) and the sounds on their own tracks.
[[gnu::noinline]] float video_checks(const Form& f, float y) {
    auto& s = f.win.settings;
    // Holds the reason when transparency isn't possible with these settings. The box is then drawn
    // unticked and disabled, but s.transparent keeps its value and applies again once the reason
    // is gone.
    const auto blocked = settings::transparent_blocked(s);
    if (check_enabled(f.ui, f.ed, {f.x, y, f.x + 240, y + 30}, "Transparent background", s.transparent && !blocked,
                      false, !blocked)) {
        s.transparent = !s.transparent;
    }
    if (blocked) {
        // The reason is wrapped under the label, so the row grows with it: two lines of 15 take 30
        // + 30 + 12 = 72 points instead of the usual 38.
        y += 30 + para(f.ui, *blocked, f.ed.text_muted, f.x + 24, y + 30, 11.5f, f.w - 24) + 12;
    } else {
        y += 38;
    }
    if (check_enabled(f.ui, f.ed, {f.x, y, f.x + 240, y + 30}, "Each sound on its own track", s.sound_tracks, false,
                      true)) {
        s.sound_tracks = !s.sound_tracks;
    }
    return y + 38;
}

}  // namespace

// Draws the header, then, if ticked, stacks the row groups, each starting at the y the one before
// returned. That chain is needed because the groups vary in height: a custom bit rate adds a row
// and a blocked transparency adds a paragraph. The header's summary is built before a click is
// applied, and s.video is read after it.
[[gnu::noinline]] float video_section(const Form& f, float y) {
    auto& s = f.win.settings;
    const auto [vw, vh] = video_size(s.resolution, f.in.frame);
    if (section(f.ui, f.ed, "Video", s.video, f.x, y, f.w,
                fmt::format("{}\u00d7{} \u00b7 {} \u00b7 {} fps \u00b7 {}", vw, vh, settings::codec_label(s.codec),
                            rate_text(s.fps), s.format),
                true)) {
        s.video = !s.video;
    }
    y += 28 + 10;
    if (!s.video) return y;
    y = resolution_row(f, y);
    y = bitrate_rows(f, y);
    y = codec_rows(f, y);
    return video_checks(f, y);
}

}  // namespace kavro_editor::editor::export_window::form_parts
