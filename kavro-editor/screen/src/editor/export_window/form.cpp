// The export settings form: the right column of the settings view. Name, folder, range and preset rows, then the
// Video, Audio, Captions, Still frame and GIF sections and the done-sound check box. Text fields and check boxes
// change the window directly; drop-down choices go through `apply` once the dialog has drawn the list.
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

namespace kavro_editor::editor::export_window {

namespace settings = kavro_export::settings;

namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

constexpr float VALUE = 116;  // the value column's offset from the form's left edge
/// The longest export name and preset name, in characters.
constexpr std::size_t NAME_CHARS = 120;
constexpr std::size_t PRESET_CHARS = 40;

// Keeps a text field within its character limit.
void limit(std::string& text, std::size_t chars) {
    if (kavro_core::utf8::count(text) > chars) {
        std::size_t at = 0;
        std::size_t n = 0;
        while (at < text.size() && n < chars) {
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
            ++n;
        }
        text.resize(at);
    }
}

struct Form {
    const ui::Ui& ui;
    const Ed& ed;
    ExportWin& win;
    const CardIn& in;
    CardOut& out;
    float x;
    float w;  // the form's width less 12

    [[nodiscard]] ui::Rect value(float y, float less = 0) const { return {x + VALUE, y, x + w - less, y + 30}; }
    void label(std::string_view text, float y, std::optional<std::string_view> help = std::nullopt) const {
        view::text(ui, widgets::LEFT_CENTER, text, 400, ed.text_muted, x, y + 15, 12.5f);
        if (help) {
            const auto r = widgets::hit(ui, {x, y, x + VALUE - 8, y + 30}, ui.id_of("ed-ex-help", text), *help,
                                        widgets::Sense::Hover);
            if (r.hovered) ui::tooltip(ui, *help);
        }
    }
    void drop(std::string_view key, const ui::Rect& r, std::string_view shown, std::string_view current,
              std::vector<Opt> options) const {
        select(ui, ed, win, key, r, shown, current, std::move(options), out.pending, true);
    }
    void separator(float y) const { ui::line(ui, x, y, x + w, y, ed.line, 1); }
};

[[gnu::noinline]] void name_row(const Form& f, float y) {
    f.label("Name", y);
    const ui::Rect box = f.value(y);
    ui::fill_rect(f.ui, box, f.ed.field, 6);
    widgets::text_edit(f.ui, {box.min_x + 8, box.min_y, box.max_x - 8, box.max_y}, f.ui.id_of("ed-ex-name"), f.win.name,
                       fonts::sf(400, 12.5f), f.ed.text_strong, "Export name", false);
    limit(f.win.name, NAME_CHARS);
}

[[gnu::noinline]] void folder_row(const Form& f, float y) {
    f.label("Export to", y);
    const ui::Rect box = f.value(y, 36);
    const std::string full = kavro_core::utf8::lossy(f.win.folder.string());
    const auto r = widgets::hit(f.ui, box, f.ui.id_of("ed-ex-folder-field"), full, widgets::Sense::Click);
    ui::fill_rect(f.ui, box, f.ed.field, 6);
    icons::paint(f.ui, {box.min_x + 10, box.center_y() - 6.5f, box.min_x + 23, box.center_y() + 6.5f}, "folder",
                 f.ed.text_muted, 13);
    ui::push_clip(f.ui, {box.min_x + 2, box.min_y, box.max_x - 4, box.max_y});
    view::text(f.ui, widgets::LEFT_CENTER, short_path(f.win.folder, 40), 400, f.ed.text, box.min_x + 30, box.center_y(),
               12);
    ui::pop_clip(f.ui);
    if (r.hovered) ui::tooltip(f.ui, full);
    const bool button = view::icon_btn(f.ui, f.ed, {box.max_x + 6, y + 1, box.max_x + 34, y + 29}, "folder-open",
                                       "Change export folder", f.ed.text_muted, 15, true)
                            .clicked;
    if (r.clicked || button) f.out.action = "folder";
}

[[gnu::noinline]] void range_row(const Form& f, float y) {
    f.label("Range", y);
    std::vector<Opt> options;
    options.push_back(
        {"all", "Whole video", fmt::format("{} long", settings::format_duration(f.in.duration)), std::nullopt});
    const bool inout = f.in.mark_in && f.in.mark_out && *f.in.mark_out > *f.in.mark_in;
    if (inout) {
        options.push_back({"inout", fmt::format("In to out ({}\u2013{})", mm_ss(*f.in.mark_in), mm_ss(*f.in.mark_out)),
                           std::nullopt, std::nullopt});
    }
    if (f.win.span) {
        options.push_back(
            {"selection",
             fmt::format("Selected clips ({}\u2013{})", mm_ss(f.win.span->first), mm_ss(f.win.span->second)),
             std::nullopt, std::nullopt});
    }
    const bool each = f.win.spans.size() >= 2;
    if (each) {
        options.push_back(
            {"each", fmt::format("Each selected clip ({} files)", f.win.spans.size()), std::nullopt, std::nullopt});
    }
    std::string current = "all";
    if (each && f.win.each) {
        current = "each";
    } else if (f.win.span && f.win.selection) {
        current = "selection";
    } else if (inout && f.win.in_out) {
        current = "inout";
    }
    std::string shown;
    for (const auto& o : options) {
        if (o.value == current) shown = o.title;
    }
    f.drop("range", f.value(y), shown, current, std::move(options));
}

[[gnu::noinline]] void preset_row(const Form& f, float y) {
    f.label("Preset", y);
    auto& win = f.win;
    if (win.preset_name) {
        const ui::Rect box{f.x + VALUE, y, f.x + f.w - 150, y + 30};
        ui::fill_rect(f.ui, box, f.ed.field, 6);
        const std::uint32_t id = f.ui.id_of("ed-ex-preset-name");
        const bool ask_focus = win.preset_name->empty() && !ui::keyboard_taken();
        const auto edit =
            widgets::text_edit(f.ui, {box.min_x + 8, box.min_y, box.max_x - 8, box.max_y}, id, *win.preset_name,
                               fonts::sf(400, 12.5f), f.ed.text_strong, "Preset name", ask_focus);
        limit(*win.preset_name, PRESET_CHARS);
        if (win.preset_name->empty() && !edit.focused) {
            view::text(f.ui, widgets::LEFT_CENTER, "Preset name", 400, f.ed.text_muted, box.min_x + 8, box.center_y(),
                       12.5f);
        }
        const bool named = !kavro_core::text::trim_space_tab_newline(*win.preset_name).empty();
        if (button_icon(f.ui, f.ed, {box.max_x + 6, y, box.max_x + 74, y + 30}, "Save", std::nullopt, true, named) ||
            (named && edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)))) {
            f.out.action = "savepreset";
        }
        if (button_icon(f.ui, f.ed, {box.max_x + 80, y, box.max_x + 150, y + 30}, "Cancel", std::nullopt, false,
                        true)) {
            win.preset_name.reset();
        }
        return;
    }
    std::optional<std::size_t> own;
    for (std::size_t i = 0; i < win.presets.size() && !own; ++i) {
        if (settings::is_preset(win.settings, win.presets[i].second)) own = i;
    }
    const auto ready = settings::ready_presets();
    std::string shown = "Your own settings";
    std::string current;
    if (own) {
        shown = win.presets[*own].first;
        current = fmt::format("own:{}", *own);
    } else {
        for (const auto& p : ready) {
            if (settings::is_preset(win.settings, kavro_core::json::Value(p.values))) {
                shown = p.label;
                current = fmt::format("ready:{}", p.id);
                break;
            }
        }
    }
    std::vector<Opt> options;
    for (const auto& p : ready) {
        options.push_back({fmt::format("ready:{}", p.id), p.label, std::nullopt, std::nullopt});
    }
    for (std::size_t i = 0; i < win.presets.size(); ++i) {
        options.push_back({fmt::format("own:{}", i), win.presets[i].first, "Yours", std::nullopt});
    }
    options.push_back({"save", "Save these settings as a preset\u2026", std::nullopt, std::nullopt});
    const ui::Rect field = f.value(y, own ? 36 : 0);
    f.drop("preset", field, shown, current, std::move(options));
    if (own && view::icon_btn(f.ui, f.ed, {field.max_x + 6, y + 1, field.max_x + 34, y + 29}, "trash-2",
                              "Delete this preset", f.ed.text_muted, 15, true)
                   .clicked) {
        win.presets.erase(win.presets.begin() + static_cast<std::ptrdiff_t>(*own));
        f.out.action = "presets";
    }
}

// The video's resolution, with each one's size in this frame.
[[gnu::noinline]] float resolution_row(const Form& f, float y) {
    auto& s = f.win.settings;
    f.label("Resolution", y);
    std::vector<Opt> res;
    std::string res_shown = "1080p";
    for (const auto& r : settings::RESOLUTIONS) {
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
        const ui::Rect field = f.value(y, custom ? 160 : 84);
        f.drop("bitrate", field, shown, s.bitrate, std::move(rates));
        if (custom) {
            const ui::Rect box{field.max_x + 8, y, field.max_x + 72, y + 30};
            ui::fill_rect(f.ui, box, f.ed.field, 6);
            const std::string before = f.win.custom_text;
            widgets::text_edit(f.ui, {box.min_x + 6, y, box.max_x - 6, y + 30}, f.ui.id_of("ed-ex-custom"),
                               f.win.custom_text, fonts::sf(400, 12.5f), f.ed.text_strong, "Custom bit rate (Mbit/s)",
                               false);
            if (f.win.custom_text != before) {
                const std::string t(kavro_core::text::trim_space_tab_newline(f.win.custom_text));
                double v = 0;
                const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
                if (ec == std::errc() && end == t.data() + t.size() && !t.empty() && std::isfinite(v)) {
                    s.custom_mbps = std::floor(std::clamp(v, 1.0, 150.0) * 10) / 10;
                }
            }
        }
    }
    view::text(
        f.ui, RIGHT_CENTER,
        fmt::format("{} Mbit/s", rate_text(std::floor(static_cast<double>(settings::video_bitrate(s)) / 100000) / 10)),
        400, f.ed.text_muted, f.x + f.w, y + 15, 12);
    y += 38;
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
        std::optional<std::string> note;
        if (!codec_available(c.id)) note = fmt::format("This computer can\u2019t encode {}.", c.label);
        codecs.push_back({std::string(c.id), std::string(c.label), std::string(c.description), note});
    }
    f.drop("codec", f.value(y), settings::codec_label(s.codec), s.codec, std::move(codecs));
    y += 38;

    // Format.
    f.label("Format", y);
    std::vector<Opt> formats;
    for (std::string_view fmt_id : {"mp4", "mov", "webm"}) {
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
    const auto blocked = settings::transparent_blocked(s);
    if (check_enabled(f.ui, f.ed, {f.x, y, f.x + 240, y + 30}, "Transparent background", s.transparent && !blocked,
                      false, !blocked)) {
        s.transparent = !s.transparent;
    }
    if (blocked) {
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

std::string sound_title(std::string_view id) {
    if (id == "m4a") return "M4A (AAC)";
    if (id == "mp3") return "MP3";
    if (id == "flac") return "FLAC";
    return "WAV";
}

[[gnu::noinline]] float audio_section(const Form& f, float y) {
    auto& s = f.win.settings;
    if (section(f.ui, f.ed, "Audio", s.audio, f.x, y, f.w,
                fmt::format("{} \u00b7 a file of its own", sound_title(s.audio_format)), true)) {
        s.audio = !s.audio;
    }
    y += 38;
    if (!s.audio) return y;
    f.label("Format", y, "The sound as a file of its own, next to the video.");
    static const std::array<std::pair<std::string_view, std::string_view>, 4> HINTS = {
        {{"wav", "Uncompressed \u2014 the biggest"},
         {"m4a", "AAC \u2014 small, plays everywhere"},
         {"mp3", "Small, plays everywhere"},
         {"flac", "Lossless \u2014 about half a WAV"}}};
    std::vector<Opt> options;
    for (const auto& [id, hint] : HINTS) {
        options.push_back({std::string(id), sound_title(id), std::string(hint), std::nullopt});
    }
    f.drop("audioformat", f.value(y), sound_title(s.audio_format), s.audio_format, std::move(options));
    return y + 38;
}

[[gnu::noinline]] float captions_section(const Form& f, float y) {
    auto& s = f.win.settings;
    const std::size_t n = f.win.langs.size() + (f.win.main_captions ? 1 : 0);
    const std::string F = upper(s.captions_format);
    const std::string summary = n == 0   ? "No captions on screen"
                                : n == 1 ? fmt::format("{} \u00b7 next to the video", F)
                                         : fmt::format("{} \u00b7 {} files, one a language", F, n);
    const bool ticked = s.captions && f.in.captions;
    if (section(f.ui, f.ed, "Captions", ticked, f.x, y, f.w, summary, f.in.captions)) {
        s.captions = !s.captions;
    }
    y += 38;
    if (!ticked) return y;
    f.label("Captions format", y, "Saved next to the video, from the captions on screen.");
    std::vector<Opt> options;
    std::string shown = F;
    for (const auto& c : settings::CAPTION_FORMATS) {
        // A format without a writer in this version is greyed out with the reason.
        options.push_back({std::string(c.id), std::string(c.label), std::string(c.description),
                           settings::caption_format_problem(c.id)
                               ? std::optional<std::string>("Not in this version yet")
                               : std::nullopt});
        if (c.id == s.captions_format) shown = c.label;
    }
    f.drop("captionsformat", f.value(y), shown, s.captions_format, std::move(options));
    return y + 38;
}

[[gnu::noinline]] float still_section(const Form& f, float y) {
    auto& s = f.win.settings;
    const std::string shown = s.still_at == "markers" ? "At every marker" : "At the playhead";
    std::string lower = shown;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (section(f.ui, f.ed, "Still frame", s.still, f.x, y, f.w, fmt::format("PNG \u00b7 {}", lower), true)) {
        s.still = !s.still;
    }
    y += 38;
    if (!s.still) return y;
    f.label("Take", y, "PNG at the video\u2019s size, drawn as the export draws it");
    const std::size_t m = f.in.markers;
    std::vector<Opt> options = {
        {"playhead", "At the playhead", "One picture", std::nullopt},
        {"markers", "At every marker", fmt::format("{} marker{} in this video", m, m == 1 ? "" : "s"),
         m == 0 ? std::optional<std::string>("No markers in this video") : std::nullopt}};
    f.drop("stillat", f.value(y), shown, s.still_at, std::move(options));
    return y + 38;
}

[[gnu::noinline]] float gif_section(const Form& f, float y) {
    auto& s = f.win.settings;
    if (section(f.ui, f.ed, "GIF", s.gif, f.x, y, f.w,
                fmt::format("{} \u00b7 {} fps{} \u00b7 no sound", s.gif_size, shortest(s.gif_fps),
                            s.gif_loop ? "" : " \u00b7 once"),
                true)) {
        s.gif = !s.gif;
    }
    y += 38;
    if (!s.gif) return y;
    f.label("GIF size", y);
    std::vector<Opt> sizes;
    for (const auto size : settings::GIF_SIZES) {
        const auto [gw, gh] = settings::gif_dimensions(f.in.frame, size);
        sizes.push_back({std::string(size), std::string(size), fmt::format("{}\u00d7{}", gw, gh), std::nullopt});
    }
    f.drop("gifsize", f.value(y), s.gif_size, s.gif_size, std::move(sizes));
    y += 34;
    f.label("GIF frame rate", y);
    std::vector<Opt> rates;
    for (const double r : settings::GIF_RATES) {
        rates.push_back({shortest(r), fmt::format("{} fps", shortest(r)), std::nullopt, std::nullopt});
    }
    f.drop("giffps", f.value(y), fmt::format("{} fps", shortest(s.gif_fps)), shortest(s.gif_fps), std::move(rates));
    y += 34;
    if (check_enabled(f.ui, f.ed, {f.x, y, f.x + 220, y + 30}, "Loop the GIF", s.gif_loop, false, true)) {
        s.gif_loop = !s.gif_loop;
    }
    return y + 34;
}

}  // namespace

float form(const ui::Ui& ui, const Ed& ed, ExportWin& win, const CardIn& in, CardOut& out, float x, float y,
           float width) {
    const Form f{ui, ed, win, in, out, x, width - 12};
    const float top = y;
    name_row(f, y);
    folder_row(f, y + 40);
    range_row(f, y + 80);
    preset_row(f, y + 120);
    y += 120 + 46;
    f.separator(y);
    y = video_section(f, y + 12);
    f.separator(y);
    y = audio_section(f, y + 12);
    f.separator(y);
    y = captions_section(f, y + 12);
    f.separator(y);
    y = still_section(f, y + 12);
    f.separator(y);
    y = gif_section(f, y + 12);
    f.separator(y);
    y += 12;
    if (check_enabled(ui, ed, {x, y, x + 240, y + 30}, "Play a sound when done", win.settings.done_sound, false,
                      true)) {
        win.settings.done_sound = !win.settings.done_sound;
    }
    return y + 36 - top;
}

}  // namespace kavro_editor::editor::export_window
