// The export window's state: opening it from the project's saved settings, folder and name, the one `apply` that
// changes it, and the per-project lists it keeps in the preferences.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "kavro_core/preferences.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/os.h"
#include "kavro_media/encode.h"

namespace kavro_editor::editor::export_window {

namespace json = kavro_core::json;
namespace settings = kavro_export::settings;

namespace {

/// How many presets the user keeps at most.
constexpr std::size_t MAX_PRESETS = 30;
/// The longest preset name, in characters.
constexpr std::size_t MAX_PRESET_CHARS = 40;

// Text that does not parse, or is not an object, counts as nothing kept, so the callers need no
// error path of their own.
json::Object kept_object(const kavro_editor::prefs::Prefs& prefs) {
    auto kept = json::parse(prefs.kept);
    if (kept && kept->is_object()) {
        return std::move(kept->get_object());
    }
    return {};
}

// A whole decimal text as a number; none for anything else.
std::optional<std::size_t> whole_number(std::string_view text) {
    // The number must use up the whole text: "12" gives 12, while "12a", "-1", an empty text and a
    // value too large for the type give none.
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return n;
}

// A floating-point text as a number; none when it does not read whole or is not finite.
std::optional<double> number(std::string_view text) {
    // The finite test is needed because from_chars also reads "inf" and "nan", which would
    // otherwise reach the frame rates.
    double x = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(x)) {
        return std::nullopt;
    }
    return x;
}

// The value says what was picked: "save" opens the name field with an empty text, "ready:" is
// followed by a preset's id, and "own:" by a position in win.presets. An unknown id or a position
// past the end leaves the settings as they were.
void apply_preset(ExportWin& win, std::string_view value) {
    if (value == "save") {
        win.preset_name = std::string();
    } else if (value.starts_with("ready:")) {
        const std::string_view id = value.substr(6);
        for (const auto& p : settings::ready_presets()) {
            if (p.id == id) {
                win.settings = settings::with_preset(win.settings, json::Value(p.values));
                break;
            }
        }
    } else if (value.starts_with("own:")) {
        if (const auto n = whole_number(value.substr(4)); n && *n < win.presets.size()) {
            const json::Value values = win.presets[*n].second;
            win.settings = settings::with_preset(win.settings, values);
        }
    }
    // A preset may change the custom bit rate, so the text shown for it is written anew after
    // every choice.
    win.custom_text = shortest(win.settings.custom_mbps);
}

}  // namespace

// One addition at most follows the title: the note if there is one, otherwise the hint.
std::string Opt::label(const Opt& opt) {
    if (opt.note) {
        return fmt::format("{} \u2014 {}", opt.title, *opt.note);
    }
    if (opt.hint) {
        return fmt::format("{} \u2014 {}", opt.title, *opt.hint);
    }
    return opt.title;
}

// The default format writes the fewest digits that read back as the same number: 0.1 stays "0.1"
// and 7.5 stays "7.5".
std::string shortest(double value) { return fmt::format("{}", value); }

bool codec_available(std::string_view codec) {
    return kavro_media::encode::can_encode(kavro_media::encode::VideoCodec::from_id(codec));
}

// An empty result means that the codec can be used; otherwise the text is the reason to show the
// user.
std::optional<std::string> cannot_encode(std::string_view codec) {
    if (codec_available(codec)) {
        return std::nullopt;
    }
    return fmt::format("This computer can\u2019t encode {}.", settings::codec_label(codec));
}

// Under each key the kept object holds a list of [id, value] pairs. Entries of another shape are
// passed over, and a missing key or one that holds no list gives none, the same as an unknown id.
std::optional<json::Value> kept_for(const kavro_editor::prefs::Prefs& prefs, std::string_view key,
                                    std::string_view id) {
    const json::Object kept = kept_object(prefs);
    const auto* list = kept.if_contains(key);
    if (list == nullptr || !list->is_array()) {
        return std::nullopt;
    }
    for (const auto& entry : list->get_array()) {
        const auto* pair = entry.if_array();
        if (pair != nullptr && pair->size() == 2 && (*pair)[0].is_string() && (*pair)[0].get_string() == id) {
            return (*pair)[1];
        }
    }
    return std::nullopt;
}

// Replaces the pair for this id, or adds it, and puts it last; other ids and other keys stay as
// they are. Keeping B = 3 in [[A, 1], [B, 2], [C, 4]] gives [[A, 1], [C, 4], [B, 3]]. This changes
// the text in prefs but does not save it, which is left to the caller.
void keep_for(kavro_editor::prefs::Prefs& prefs, std::string_view key, std::string_view id, json::Value value) {
    json::Object kept = kept_object(prefs);
    json::Array list;
    // The old list is read in place inside kept, so the new one is built beside it and put in only
    // after the loop.
    if (const auto* old = kept.if_contains(key); old != nullptr && old->is_array()) {
        for (const auto& entry : old->get_array()) {
            const auto* pair = entry.if_array();
            const bool same =
                pair != nullptr && !pair->empty() && (*pair)[0].is_string() && (*pair)[0].get_string() == id;
            if (!same) {
                list.push_back(entry);
            }
        }
    }
    list.push_back(json::Array{json::Value(id), std::move(value)});
    kept[key] = std::move(list);
    prefs.kept = json::to_text(kept);
}

std::vector<std::pair<std::string, json::Value>> presets_of(const kavro_editor::prefs::Prefs& prefs) {
    return kavro_core::preferences::export_presets_of(kept_object(prefs), MAX_PRESETS);
}

// Unlike keep_for, this writes the whole list anew from the window, in its order, so a preset
// removed there is gone from the preferences too. The caller saves.
void put_presets(kavro_editor::prefs::Prefs& prefs, const ExportWin& win) {
    json::Object kept = kept_object(prefs);
    json::Array list;
    for (const auto& [name, values] : win.presets) {
        list.push_back(json::Array{json::Value(name), values});
    }
    kept["exportPresets"] = std::move(list);
    prefs.kept = json::to_text(kept);
}

// Takes the typed name out of the window first, so the name field closes whatever happens next.
// False means that no preset was stored: no name was being typed, or it was only white space.
bool save_named_preset(ExportWin& win) {
    const auto typed = std::exchange(win.preset_name, std::nullopt);
    if (!typed) {
        return false;
    }
    const auto a = typed->find_first_not_of(" \t\r\n");
    if (a == std::string::npos) {
        return false;
    }
    const auto b = typed->find_last_not_of(" \t\r\n");
    std::string name = typed->substr(a, b - a + 1);
    // The cut is made by characters, not bytes, so it can't split one in two. With 45 characters
    // the last 5 are taken as the tail, and their length in bytes is dropped from the name.
    if (kavro_core::utf8::count(name) > MAX_PRESET_CHARS) {
        const auto tail = kavro_core::utf8::last(name, kavro_core::utf8::count(name) - MAX_PRESET_CHARS);
        name.resize(name.size() - tail.size());
    }
    // Done after trimming and cutting, so that names are compared in the form they are stored in.
    // A preset saved again under its name replaces the old one and moves to the front.
    std::erase_if(win.presets, [&](const auto& p) { return p.first == name; });
    win.presets.insert(win.presets.begin(), {name, json::Value(win.settings.to_json())});
    // New presets go in front, so it is the one saved longest ago that falls off the end.
    if (win.presets.size() > MAX_PRESETS) {
        win.presets.resize(MAX_PRESETS);
    }
    return true;
}

// Records what put_back needs, from both the window and the preferences. A project with nothing
// kept is recorded as empty, which tells put_back to remove an entry made since. The values are
// given by position, so their order matters.
Before before_of(const kavro_editor::prefs::Prefs& prefs, std::string_view project, const ExportWin& win) {
    return Before{win.settings,
                  win.folder,
                  win.name,
                  win.in_out,
                  win.selection,
                  win.each,
                  kept_for(prefs, "exports", project),
                  kept_for(prefs, "exportFolders", project)};
}

// Restores what before_of recorded. With no window, the preferences are still put back.
void put_back(const Services& host, std::string_view project, ExportWin* win, const Before& before) {
    if (win != nullptr) {
        win->settings = before.settings;
        win->folder = before.folder;
        win->name = before.name;
        win->in_out = before.in_out;
        win->selection = before.selection;
        win->each = before.each;
        // The text of the custom bit rate is not part of the record, so it is made again from the
        // restored settings.
        win->custom_text = shortest(win->settings.custom_mbps);
    }
    auto& prefs = host.prefs.prefs();
    // A recorded value is written back through keep_for. An empty one means the project had no
    // entry before, so its entry is erased while those of other projects stay.
    const auto again = [&](std::string_view key, const std::optional<json::Value>& value) {
        if (value) {
            keep_for(prefs, key, project, *value);
            return;
        }
        json::Object kept = kept_object(prefs);
        if (auto* list = kept.if_contains(key); list != nullptr && list->is_array()) {
            auto& entries = list->get_array();
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const json::Value& entry) {
                                             const auto* pair = entry.if_array();
                                             return pair != nullptr && !pair->empty() && (*pair)[0].is_string() &&
                                                    (*pair)[0].get_string() == project;
                                         }),
                          entries.end());
            prefs.kept = json::to_text(kept);
        }
    };
    again("exports", before.kept_settings);
    again("exportFolders", before.kept_folder);
    // Both lists are changed in memory first and then saved once.
    host.prefs.save();
}

// Does one of three things: brings back a window sent to the background, leaves a shown running
// export alone, or builds a new window from the project. The background test must come first,
// because an export sent there may still be running.
void open(const Services& host) {
    const auto parts = open_parts(host);
    if (!parts) {
        return;
    }
    if (parts->win && parts->win->background) {
        parts->win->background = false;
        return;
    }
    if (parts->win && parts->win->running) {
        return;  // the shown dialog keeps its running export; starting over would lose its outcome
    }
    const auto& project = parts->session.doc.project;
    const ExportSettings defaults = ExportSettings::defaults(project.options.quality, parts->session.doc.frame_rate());
    const auto saved = kept_for(host.prefs.prefs(), "exports", parts->session.id);
    ExportWin win;
    win.settings = saved ? ExportSettings::from_json(*saved, defaults) : defaults;

    const auto folder = kept_for(host.prefs.prefs(), "exportFolders", parts->session.id);
    // The kept folder is used only when it is a text; otherwise the files go to "exports" inside
    // the project's folder.
    if (folder && folder->is_string()) {
        win.folder = os::in_this_install(std::string_view(folder->get_string()));
    } else {
        win.folder = parts->session.doc.folder / "exports";
    }
    const auto timeline = timelines::open_name(parts->session);
    // With a project called Trip and an open timeline called Teaser, the name becomes "Trip —
    // Teaser".
    win.name = timeline ? fmt::format("{} \u2014 {}", project.name, *timeline) : project.name;
    win.custom_text = shortest(win.settings.custom_mbps);
    win.spans = parts->session.picked_spans();
    win.presets = presets_of(host.prefs.prefs());
    win.cover_time = parts->session.playhead;
    // The marked range is chosen from the start when both marks are set; one mark alone makes no
    // range.
    win.in_out = parts->session.mark_in.has_value() && parts->session.mark_out.has_value();
    // A window shown with the last export's result gives back its player and pictures before it is replaced.
    if (parts->win) {
        discard(host, *parts->win);
        keep_ended(*parts);
    }
    parts->win = std::move(win);
}

void open_selection(const Services& host) {
    const auto parts = open_parts(host);
    if (!parts) {
        return;
    }
    const auto span = parts->session.picked_span();
    open(host);
    // This looks at the window that open() has just set up, not at an earlier one. Without a
    // picked span the selection choice is turned off. The in and out flag may stay on beside it,
    // because export_seconds asks about the selection first.
    if (parts->win) {
        parts->win->span = span;
        parts->win->selection = span.has_value();
    }
}

// One entry point for the form's choices, each given as a key and a text. An unknown key changes
// nothing.
void apply(ExportWin& win, std::string_view key, std::string_view value) {
    auto& s = win.settings;
    if (key == "range") {
        // All three flags are set together, so at most one is on afterwards; any other value
        // clears them all.
        win.in_out = value == "inout";
        win.selection = value == "selection";
        win.each = value == "each";
    } else if (key == "preset") {
        apply_preset(win, value);
    } else if (key == "codec") {
        s = settings::with_codec(s, value);
    } else if (key == "format") {
        s = settings::with_format(s, value, codec_available);
    } else if (key == "resolution") {
        s.resolution = value;
    } else if (key == "bitrate") {
        // The first switch to custom starts from the recommended rate for the current resolution,
        // codec and frame rate. Choosing custom again keeps the user's own number. The test must
        // run before s.bitrate is overwritten, since it reads the old choice.
        if (value == "custom" && s.bitrate != "custom") {
            s.custom_mbps = settings::rate_table(s.resolution, s.codec, s.fps).recommended;
            win.custom_text = shortest(s.custom_mbps);
        }
        s.bitrate = value;
    } else if (key == "ratemode") {
        s.rate_mode = value;
    } else if (key == "fps") {
        // A text that is not a finite number falls back to 30 here, and to 15 for the GIF rate
        // below.
        s.fps = number(value).value_or(30);
    } else if (key == "giffps") {
        s.gif_fps = number(value).value_or(15);
    } else if (key == "gifsize") {
        s.gif_size = value;
    } else if (key == "stillat") {
        s.still_at = value;
    } else if (key == "audioformat") {
        s.audio_format = value;
    } else if (key == "captionsformat") {
        s.captions_format = value;
    }
}

}  // namespace kavro_editor::editor::export_window
