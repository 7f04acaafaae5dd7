// The export form's Audio, Captions, Still frame and GIF sections.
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

// Ids other than the three tested read as WAV, so "wav" and an unknown id both give "WAV".
// part_words in kit.cpp spells the same names on its own, so a new sound format has to be added in
// both places.
std::string sound_title(std::string_view id) {
    if (id == "m4a") return "M4A (AAC)";
    if (id == "mp3") return "MP3";
    if (id == "flac") return "FLAC";
    return "WAV";
}

}  // namespace

// The header takes 38 points and the Format row another 38, so the y returned is 38 lower when
// unticked and 76 lower when ticked. s.audio is read again after the header, so a click shows or
// hides the row in the same frame.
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
    // Titles come from sound_title, as the closed field's text does, so the list and the field
    // can't disagree on a name.
    std::vector<Opt> options;
    for (const auto& [id, hint] : HINTS) {
        options.push_back({std::string(id), sound_title(id), std::string(hint), std::nullopt});
    }
    f.drop("audioformat", f.value(y), sound_title(s.audio_format), s.audio_format, std::move(options));
    return y + 38;
}

[[gnu::noinline]] float captions_section(const Form& f, float y) {
    auto& s = f.win.settings;
    // One file is counted for each extra language and one more for the main captions: two
    // languages plus the main ones give 3, and the summary ends in "3 files, one a language".
    const std::size_t n = f.win.langs.size() + (f.win.main_captions ? 1 : 0);
    const std::string F = upper(s.captions_format);
    const std::string summary = n == 0   ? "No captions on screen"
                                : n == 1 ? fmt::format("{} \u00b7 next to the video", F)
                                         : fmt::format("{} \u00b7 {} files, one a language", F, n);
    // The stored choice is kept when no captions are available; the box is then drawn unticked and
    // disabled, and the choice shows again once captions return. Unlike the other sections, this
    // value is fixed before the click is handled, so the rows follow a click one frame later.
    const bool ticked = s.captions && f.in.captions;
    if (section(f.ui, f.ed, "Captions", ticked, f.x, y, f.w, summary, f.in.captions)) {
        s.captions = !s.captions;
    }
    y += 38;
    if (!ticked) return y;
    f.label("Captions format", y, "Saved next to the video, from the captions on screen.");
    std::vector<Opt> options;
    // Starts as the upper-cased id and is replaced by the format's label in the loop, so an id
    // missing from the table still leaves something to show in the field.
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
    // Only "markers" is tested, so any other stored value is shown as the playhead choice.
    const std::string shown = s.still_at == "markers" ? "At every marker" : "At the playhead";
    std::string lower = shown;
    // The words are lower-cased because they run on after "PNG" in the header, as in "PNG · at
    // every marker"; the drop-down keeps the capital.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (section(f.ui, f.ed, "Still frame", s.still, f.x, y, f.w, fmt::format("PNG \u00b7 {}", lower), true)) {
        s.still = !s.still;
    }
    y += 38;
    if (!s.still) return y;
    f.label("Take", y, "PNG at the video\u2019s size, drawn as the export draws it");
    // With 0 markers the second option carries a note, which popup shows instead of the hint and
    // which makes the row unclickable. With 1 the hint reads "1 marker in this video", with 3 "3
    // markers in this video".
    const std::size_t m = f.in.markers;
    std::vector<Opt> options = {
        {"playhead", "At the playhead", "One picture", std::nullopt},
        {"markers", "At every marker", fmt::format("{} marker{} in this video", m, m == 1 ? "" : "s"),
         m == 0 ? std::optional<std::string>("No markers in this video") : std::nullopt}};
    f.drop("stillat", f.value(y), shown, s.still_at, std::move(options));
    return y + 38;
}

// Ticked, the section is the 38-point header and three rows of 34, so it returns y + 140; unticked
// it returns y + 38. The header mentions looping only when it is off, by adding "once".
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
        // The rate is turned into text by shortest both here and for the current value passed to
        // drop. popup finds the ticked row by comparing those strings, so the two must be spelled
        // by the same function.
        rates.push_back({shortest(r), fmt::format("{} fps", shortest(r)), std::nullopt, std::nullopt});
    }
    f.drop("giffps", f.value(y), fmt::format("{} fps", shortest(s.gif_fps)), shortest(s.gif_fps), std::move(rates));
    y += 34;
    if (check_enabled(f.ui, f.ed, {f.x, y, f.x + 220, y + 30}, "Loop the GIF", s.gif_loop, false, true)) {
        s.gif_loop = !s.gif_loop;
    }
    return y + 34;
}

}  // namespace kavro_editor::editor::export_window::form_parts
