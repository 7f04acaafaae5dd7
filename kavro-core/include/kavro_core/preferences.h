// The user's preferences document, read into typed values: the home screen's fields, the edit settings, the editor
// group (switches, panel sizes, choices kept as their stored names), the rows' sizes per project, the panels' kept
// lists and the few lists the panels keep inside them. Every reader takes the document (or the panel's list value)
// as it is stored and never fails: a value of the wrong form reads as absent, unless said otherwise. Keeping the
// document and writing it to disk is the application's.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/templates.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::preferences {

// Keys of the document that writers use as well as readers.
inline constexpr std::string_view EDITOR = "editor";
inline constexpr std::string_view EDIT = "edit";
inline constexpr std::string_view UI_SCALE = "uiScale";
inline constexpr std::string_view FAVOURITES = "favourites";
inline constexpr std::string_view LANE_SIZES = "laneSizes";
inline constexpr std::string_view FRAMES_CLOCK = "framesClock";

// ---- Home -------------------------------------------------------------------------------------------

/// The home screen's fields, each none when the document does not have it.
struct Home {
    std::optional<bool> night;                                             ///< "night"
    std::optional<bool> list_view;                                         ///< "listView"
    std::optional<std::string> sort;                                       ///< "sort", its text
    std::optional<bool> sort_asc;                                          ///< "sortAsc"
    std::optional<std::string> next_shape;                                 ///< "nextShape"
    std::optional<std::vector<std::string>> last_opened;                   ///< "lastOpened"
    std::optional<std::vector<std::pair<std::string, double>>> playheads;  ///< "playheads": [[id, seconds], …]
    std::optional<std::vector<templates::VideoTemplate>> templates;        ///< "templates"
    bool operator==(const Home&) const = default;
};

/// The home fields of the document; none when any of them is present in another form (a damaged template included),
/// since the home screen then takes every field's default.
[[nodiscard]] std::optional<Home> home_of(const json::Object& prefs);
/// The document without the home fields, in its order.
[[nodiscard]] json::Object without_home(json::Object prefs);

// ---- Edit settings ----------------------------------------------------------------------------------

/// The frame rates new projects may have.
inline constexpr double FRAME_RATES[] = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60, 120};

/// The edit settings, the document's "edit" group.
struct EditSettings {
    double photo_seconds = 3;        ///< "photoSeconds": the length of a still picture placed on the main track
    std::int32_t loudness = -14;     ///< "loudness": the LUFS level Normalize aims for (-23, -16 or -14)
    bool scrub_audio = false;        ///< "scrubAudio": bits of sound play while the playhead is dragged
    std::uint32_t many_frames = 10;  ///< "manyFrames": the frames of one many-frames step of the playhead keys
    bool follow_trim = true;         ///< "followTrim": the player shows the cut frame while an edge is dragged
    std::uint32_t shift_step = 10;   ///< "shiftStep": steps of Shift with an arrow on a focused slider
    bool drop_frame = false;         ///< "dropFrame": the frame clock counts drop-frame timecode at 29.97 and 59.94
    double default_fps = 30;         ///< "defaultFps": the frame rate of new projects
    bool notify = true;   ///< "notify": a system notice when an export ends while the program is in the background
    bool proxies = true;  ///< "proxies": large clips play from smaller copies
    std::uint32_t proxy_size = 720;       ///< "proxySize": the copies' picture height (540 or 720)
    bool smooth_copies = true;            ///< "smoothCopies": fast-seeking copies of clips that seek slowly
    std::uint32_t render_cache_mb = 512;  ///< "renderCacheMb": 0, 256, 512 or 1024 MiB of drawn preview frames
    std::string encoder = "auto";         ///< "encoder": "auto", "hardware" or "software"
    std::optional<std::string> output;    ///< "output": the sound output device by name; none: the system default
    std::uint32_t cache_days = 30;        ///< "cacheDays": temporary files older than this go at start; 0 never
    std::uint32_t cache_limit_gb = 5;     ///< "cacheLimitGb": the oldest temporary files go beyond this size
    bool link_media = false;              ///< "linkMedia": leave picked media where it is instead of copying it in
    bool operator==(const EditSettings&) const = default;

    /// The settings with every value brought into its allowed set (the switches and `output` untouched).
    [[nodiscard]] static EditSettings clean(EditSettings settings);
};

/// The document's edit settings, cleaned; a missing or malformed value gives its default.
[[nodiscard]] EditSettings edit_settings_of(const json::Object& prefs);
/// The "edit" group of the settings: all 18 keys, in their order.
[[nodiscard]] json::Object edit_group(const EditSettings& settings);

/// Makes `settings` the edit settings in force, for the work that reads them on its own threads (the playback copy
/// maker); the preferences publish them whenever they change. Any thread.
void publish_edit_settings(const EditSettings& settings);
/// The edit settings in force (the defaults before any were published), and how many times they were published.
[[nodiscard]] std::pair<EditSettings, std::uint64_t> edit_settings_in_force();

// ---- The editor group -------------------------------------------------------------------------------

/// The "editor" group. Choices are kept as their stored texts; the editor maps them onto its own values.
struct EditorGroup {
    std::optional<bool> snapping;                ///< "snapping"
    std::optional<bool> magnet;                  ///< "mainMagnet"
    std::optional<bool> linkage;                 ///< "linkage"
    std::optional<bool> bin_list;                ///< "binList"
    std::optional<bool> preview_axis;            ///< "previewAxis"
    std::optional<bool> axis_audio;              ///< "axisAudio"
    std::optional<bool> frames_clock;            ///< "framesClock"
    std::optional<bool> guides;                  ///< "guides"
    std::optional<bool> rulers;                  ///< "rulers"
    std::optional<bool> ruler_guides;            ///< "rulerGuides"
    std::optional<bool> meters;                  ///< "meters"
    std::optional<bool> bin_descending;          ///< "binDesc"
    std::optional<double> timeline_height;       ///< "timelineH", any number
    std::optional<double> left_width;            ///< "leftW"
    std::optional<double> right_width;           ///< "rightW"
    std::optional<std::string> layout;           ///< "layout"
    std::optional<std::string> track_size;       ///< "trackSize"
    std::optional<std::string> wave_size;        ///< "waveSize"
    std::optional<std::string> preview_quality;  ///< "previewQuality"
    std::optional<std::string> guide_kind;       ///< "guideKind"
    std::optional<std::string> scope;            ///< "scope"
    std::optional<std::string> bin_sort;         ///< "binSort"
    std::optional<json::Array> saved_layouts;    ///< "savedLayouts", its slots as stored
    std::optional<json::Object> record;          ///< "record", the recorder's settings as stored
    std::optional<std::string> bubble_shape;     ///< the recorder's "bubbleShape"
    /// "linkKinds" when it is a list of exactly eight switches.
    std::optional<std::array<bool, 8>> link_kinds;
    bool operator==(const EditorGroup&) const = default;
};

[[nodiscard]] EditorGroup editor_group_of(const json::Object& prefs);
/// The "editor" group for writing, made an empty object first when it is missing or not an object.
[[nodiscard]] json::Object& editor_group(json::Object& prefs);
/// The player clock: true (frames) unless the editor group's "framesClock" is false.
[[nodiscard]] bool frames_clock_of(const json::Object& prefs);

/// The sizes of a project's rows ("laneSizes": [[project id, {lane key: size}], …], or the older
/// {project id: {…}}), in stored order, sizes other than "short", "default" and "tall" left out; the list's last
/// entry of the project counts. None when the document keeps no sizes for the project.
[[nodiscard]] std::optional<std::vector<std::pair<std::string, std::string>>> lane_sizes_of(const json::Object& prefs,
                                                                                            std::string_view project);
/// The entries of the "laneSizes" list that belong to other projects (or that name none), in order; empty when the
/// sizes are not a list.
[[nodiscard]] json::Array other_lane_sizes(const json::Object& prefs, std::string_view project);

/// The members of a saved layout slot object ("layout", "left", "right", "timelineHeight"), each of any form;
/// null when absent.
struct LayoutSlot {
    const json::Value* layout = nullptr;
    const json::Value* left = nullptr;
    const json::Value* right = nullptr;
    const json::Value* timeline_height = nullptr;
};
[[nodiscard]] LayoutSlot layout_slot_of(const json::Object& slot);

// ---- Panel lists ------------------------------------------------------------------------------------

/// A panel's kept value: its key in the document and the value stored there (null when there is none).
struct PanelLists {
    json::Value adjust_presets;   ///< "adjustPresets"
    json::Value luts;             ///< "luts"
    json::Value text;             ///< "text"
    json::Value caption_presets;  ///< "captionPresets"
    json::Value stickers;         ///< "stickers"
    json::Value transitions;      ///< "transitions"
    json::Value effects;          ///< "effects"
    json::Value animations;       ///< "animations"
    json::Value music;            ///< "music"
    json::Value sounds;           ///< "sounds"
    json::Value filters;          ///< "filters"
    bool operator==(const PanelLists&) const = default;
};
[[nodiscard]] PanelLists panel_lists_of(const json::Object& prefs);

/// The interface zoom "uiScale" as stored, any number.
[[nodiscard]] std::optional<double> ui_scale_of(const json::Object& prefs);
/// The user's keymap "shortcuts" as stored, of any form; null when there is none.
[[nodiscard]] const json::Value* shortcuts_of(const json::Object& prefs);
/// The favourite media "favourites" (visual records, newest first) when it is a list; else an empty list.
[[nodiscard]] json::Array favourites_of(const json::Object& prefs);
/// The export window's presets "exportPresets" ([[name, settings object], …]): the first `most` well-formed pairs.
[[nodiscard]] std::vector<std::pair<std::string, json::Value>> export_presets_of(const json::Object& prefs,
                                                                                 std::size_t most);

/// The ids a library panel keeps: its favourites and its recently used, newest first.
struct PanelIds {
    std::vector<std::string> favourites;  ///< "favourites"
    std::vector<std::string> recent;      ///< "recent"
    bool operator==(const PanelIds&) const = default;
};
/// The sticker panel's kept keys: {"favourites", "recent"} or the older [favourites, recent]. A list holding
/// anything but texts reads as empty.
[[nodiscard]] PanelIds sticker_lists_of(const json::Value& stickers);
/// The kept keys of the other library panels ({"favourites", "recent"}): the texts of each list, other values
/// left out.
[[nodiscard]] PanelIds library_lists_of(const json::Value& lists);
/// The texts of the list under `key` of a panel's kept value, other values left out; empty when absent.
[[nodiscard]] std::vector<std::string> texts_of(const json::Value& lists, std::string_view key);

// ---- Inside the text panel's list -------------------------------------------------------------------

/// One saved text style of the text panel: its id (empty for styles kept before styles had ids), its name and the
/// style ({"typography", "look", optional "bubble"}).
struct SavedTextStyle {
    std::string id;
    std::string name;
    json::Value style;
    bool operator==(const SavedTextStyle&) const = default;
};
/// The id and name the style new titles start in is kept under.
inline constexpr std::string_view NEW_TITLE_ID = "new-title";
inline constexpr std::string_view NEW_TITLE_NAME = "New titles";
/// One saved text style as it is written: {"id", "name", "typography", "look", "bubble" only when there is one}.
[[nodiscard]] json::Value text_preset_value(const SavedTextStyle& preset);
/// A saved text style read from `stored`: the object form of `text_preset_value` ("bubble" missing or null is none,
/// other keys ignored) or an array of the same values in that order (four or five elements); none when "id",
/// "name", "typography" (an object) or "look" is missing or of the wrong type.
[[nodiscard]] std::optional<SavedTextStyle> text_preset_of(const json::Value& stored);
/// The saved text styles of the text panel's kept value: the first `most` of "presets" with a non-empty name, or,
/// in lists written before presets, of "savedStyles" ([{"id", "name", "style"}, …]).
[[nodiscard]] std::vector<SavedTextStyle> saved_styles_of(const json::Value& text_lists, std::size_t most);
/// The style new titles start in ({"typography", "look", optional "bubble"}) from "newTitle" of the text panel's
/// kept value: a saved text style, or in older lists the style object itself; none when absent, null or unreadable.
[[nodiscard]] std::optional<json::Value> new_title_style_of(const json::Value& text_lists);
/// The text panel's kept value in its written key order: "presets", "favourites", "newTitle", "savedColours",
/// "fontFavourites", "fontRecent" (an empty list, or null for "newTitle", when missing), then any other keys as
/// they were. The "savedStyles" of older lists become "presets" when there are none, and are not written again; an
/// older "newTitle" style object is written as a saved text style.
[[nodiscard]] json::Object text_lists_in_order(json::Object lists);
/// The saved colours ("savedColours") of the text panel's kept value: the first `most` distinct texts.
[[nodiscard]] std::vector<std::string> saved_colours_of(const json::Value& text_lists, std::size_t most);

}  // namespace kavro_core::preferences
