#include "kavro_editor/mcp/tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <utility>

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

bj::object typed(std::string_view type, std::string_view description = {}) {
    bj::object p{{"type", type}};
    if (!description.empty()) {
        p["description"] = description;
    }
    return p;
}

bj::object choice(std::initializer_list<std::string_view> values, std::string_view description = {}) {
    bj::array e;
    for (const auto v : values) {
        e.emplace_back(v);
    }
    bj::object p{{"type", "string"}, {"enum", std::move(e)}};
    if (!description.empty()) {
        p["description"] = description;
    }
    return p;
}

bj::object modifiers_schema() {
    return bj::object{{"type", "array"},
                      {"items", bj::object{{"type", "string"}, {"enum", bj::array{"cmd", "shift", "alt", "ctrl"}}}},
                      {"description", "Keys held: any of \"cmd\", \"shift\", \"alt\" (option), \"ctrl\"."}};
}

bj::object see_schema() {
    return typed("boolean", "Answer with the window as it is after it (default true; false: words only).");
}

bj::object see_width_schema() { return typed("integer", "How wide that picture is (pixels, default 1280)."); }

// The interface tools that give input as a person would, in their list order after the screenshot.
void add_input_tools(bj::array& out) {
    out.emplace_back(tools::tool("get_ui", "The screen's parts",
                                 "Every button, tab, field, slider, list item and label Kavro shows now, with its "
                                 "place (x, y, w, h in points) \u2014 click one by its label or at its middle.",
                                 {{"filter", typed("string", "Only parts whose label or value has these words.")}}, {},
                                 true));
    out.emplace_back(tools::tool(
        "click", "Click",
        "Click at a point (x, y in points, as the screenshot shows) or on a part by its label (get_ui). Right button "
        "opens context menus.",
        {{"x", typed("number")},
         {"y", typed("number")},
         {"label", typed("string", "A part's label (exact, else the first that contains it).")},
         {"index", typed("integer", "Which of several parts with this label (0 first).")},
         {"button", choice({"left", "right"})},
         {"double", typed("boolean")},
         {"modifiers", modifiers_schema()},
         {"see", see_schema()},
         {"see_width", see_width_schema()}},
        {}, false));
    out.emplace_back(tools::tool("drag", "Drag",
                                 "Press at one point, move to another, let go \u2014 move clips on the timeline, trim "
                                 "their edges, move sliders, drag files from Media onto the timeline.",
                                 {{"from_x", typed("number")},
                                  {"from_y", typed("number")},
                                  {"to_x", typed("number")},
                                  {"to_y", typed("number")},
                                  {"modifiers", modifiers_schema()},
                                  {"see", see_schema()},
                                  {"see_width", see_width_schema()}},
                                 {"from_x", "from_y", "to_x", "to_y"}, false));
    out.emplace_back(tools::tool("scroll", "Scroll",
                                 "Scroll at a point (dx, dy in points; positive dy moves the content down). With cmd "
                                 "held over the timeline it zooms.",
                                 {{"x", typed("number")},
                                  {"y", typed("number")},
                                  {"dx", typed("number")},
                                  {"dy", typed("number")},
                                  {"modifiers", modifiers_schema()},
                                  {"see", see_schema()},
                                  {"see_width", see_width_schema()}},
                                 {"x", "y"}, false));
    out.emplace_back(tools::tool("type_text", "Type", "Type words into the field that has the focus (click it first).",
                                 {{"text", typed("string")}, {"see", see_schema()}, {"see_width", see_width_schema()}},
                                 {"text"}, false));
    out.emplace_back(tools::tool(
        "press_key", "Press a key",
        "Press a key with keys held \u2014 e.g. Space (play), S with cmd held \u2026 Names: A\u2013Z, 0\u20139, "
        "Space, Enter, Escape, Tab, Backspace, Delete, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Home, End, PageUp, "
        "PageDown, F1\u2013F12, Comma, Period, Minus, Plus, Equals, OpenBracket, CloseBracket, Slash, Backslash, "
        "Semicolon, Quote, Backtick.",
        {{"key", typed("string")},
         {"modifiers", modifiers_schema()},
         {"see", see_schema()},
         {"see_width", see_width_schema()}},
        {"key"}, false));
}

// What recording the screen needs of the system, as the screens tool tells the caller.
#if defined(__APPLE__)
constexpr std::string_view SCREENS_NEED = "Needs Screen Recording allowed for Kavro (macOS asks the person once).";
#else
constexpr std::string_view SCREENS_NEED = "Needs the X display Kavro runs on (it records that display).";
#endif

// The tools that record the screen and style recordings, in their list order after select.
void add_recording_tools(bj::array& out) {
    out.emplace_back(tools::tool("list_screens", "Screens to record",
                                 "The screens and windows Kavro can record: kind (\"screen\" or \"window\"), id, "
                                 "name, app, size. " +
                                     std::string(SCREENS_NEED),
                                 {}, {}, true));
    out.emplace_back(tools::tool(
        "start_screen_recording", "Start recording the screen",
        "Record a screen or a window into the open project (3-2-1 first; Kavro shrinks to a small bar and is never "
        "in the picture). seconds: stop by itself after so long. The choices (mic, computer sound, camera, auto "
        "zoom, smooth pointer, keystrokes) stay as the person set them unless given. stop_screen_recording stops "
        "it; the recording lands on the timeline with its zooms, pointer and frame.",
        {{"kind", choice({"screen", "window"})},
         {"id", typed("integer")},
         {"seconds", typed("number", "Stop after this many seconds (1\u2013600).")},
         {"mic", typed("boolean")},
         {"computer_sound", typed("boolean")},
         {"auto_zoom", typed("boolean")},
         {"smooth_pointer", typed("boolean")},
         {"keystrokes", typed("boolean")}},
        {}, false));
    out.emplace_back(tools::tool("stop_screen_recording", "Stop recording the screen",
                                 "Stop the recording; answers once it has landed in the project (its piece: a cut "
                                 "on the main track or a layer).",
                                 {}, {}, false));
    out.emplace_back(tools::tool("get_recordings", "Screen recordings",
                                 "The open project's polished screen recordings: where each is (cut index or layer "
                                 "id), its zooms (id, start, end in the recording's own seconds, scale, place, "
                                 "follow, ease, ramp, tilt), its pointer, keystrokes and frame.",
                                 {}, {}, true));
    out.emplace_back(tools::tool(
        "set_recording", "Change a recording's look",
        "Change a screen recording's look (one undo step): give the piece (cut: index, or layer: id; none: the last "
        "recording) and any of pointer {show, size 0.5\u20134, smooth 0\u2013100, click ring|bounce|none, blur, "
        "hideIdle, hideZoomed, sway, loopBack}, keys {show off|shortcuts|all, size, place bottom|top, style "
        "dark|light}, frame {on, background {kind gradient|wallpaper|color|blur, id or color}, padding 0\u201330, "
        "corners, shadow, device browser|window|laptop|null}, zooms (the whole list, as get_recordings gives it). "
        "click_sounds true/false adds or removes the ticks.",
        {{"cut", typed("integer")},
         {"layer", typed("string")},
         {"pointer", typed("object")},
         {"keys", typed("object")},
         {"frame", typed("object")},
         {"zooms", typed("array")},
         {"click_sounds", typed("boolean")}},
        {}, false));
    out.emplace_back(tools::tool("auto_zoom", "Auto zoom a recording",
                                 "Make a recording's zooms again from its clicks (the hand-made ones kept). The "
                                 "piece: cut index or layer id (none: the last recording).",
                                 {{"cut", typed("integer")}, {"layer", typed("string")}}, {}, false));
}

// What Kavro shows: its state and a picture of its window.
void add_window_tools(bj::array& out) {
    out.emplace_back(
        tools::tool("get_state", "Kavro's state",
                    "Where Kavro is (home, editor \u2026), the open project, its length, the playhead, what is "
                    "selected, the window's size in points.",
                    {}, {}, true));
    out.emplace_back(
        tools::tool("screenshot", "Screenshot of Kavro",
                    "A picture of the whole Kavro window, one pixel a point: its pixels are the coordinates "
                    "click, drag and scroll take.",
                    {{"max_width", typed("integer",
                                         "Make the picture at most this wide (pixels); coordinates "
                                         "then scale by window width / picture width.")}},
                    {}, true));
}

// The projects on this computer: listing, opening, making one, going back home.
void add_project_tools(bj::array& out) {
    out.emplace_back(tools::tool("list_projects", "Projects",
                                 "The projects on this computer: id, name, length, shape, last changed.", {}, {},
                                 true));
    out.emplace_back(tools::tool("open_project", "Open a project",
                                 "Open a project in the editor by its id (list_projects).", {{"id", typed("string")}},
                                 {"id"}, false));
    out.emplace_back(tools::tool("new_project", "New project", "Make an empty project and open it.",
                                 {{"name", typed("string")},
                                  {"shape", typed("string",
                                                  "\"16:9\", \"9:16\", \"1:1\", \"4:5\", \"4:3\", \"21:9\" or "
                                                  "\"original\" (the first picture's).")}},
                                 {}, false));
    out.emplace_back(tools::tool("go_home", "Back to Home",
                                 "Close the editor (the project is saved) and go back to Home.", {}, {}, false));
}

// The open project's timeline and file, the editor's actions, the playhead and the selection.
void add_edit_tools(bj::array& out) {
    out.emplace_back(
        tools::tool("get_timeline", "The whole timeline",
                    "The open project's timeline: shape, frame rate, length, playhead, selection, the main "
                    "track's clips and gaps (times, files, speed, transitions), every layer (pictures, clips, "
                    "texts, stickers), music and sounds, effects, markers, captions.",
                    {{"full", typed("boolean", "Every field of every clip (long). Off: the main facts.")}}, {}, true));
    out.emplace_back(tools::tool(
        "get_project_json", "The project's file",
        "The open project as Kavro saves it (project.json) \u2014 every setting of every clip.", {}, {}, true));
    out.emplace_back(
        tools::tool("list_actions", "The editor's actions",
                    "Every action of the editor (split, delete, copy, paste, undo, play, zoom, markers, speed "
                    "\u2026): id, name, keys.",
                    {}, {}, true));
    out.emplace_back(
        tools::tool("run_action", "Run an editor action",
                    "Run one of the editor's actions by id (list_actions) on what is selected / at the playhead "
                    "\u2014 as its keys would.",
                    {{"id", typed("string")}}, {"id"}, false));
    out.emplace_back(tools::tool("set_playhead", "Move the playhead", "Put the playhead at a time (seconds).",
                                 {{"seconds", typed("number")}}, {"seconds"}, false));
    out.emplace_back(
        tools::tool("select", "Select",
                    "Select a clip: kind \"cut\" (main track, by index), \"overlay\" (a layer, by id), "
                    "\"music\", \"effect\", \"marker\" (by id), \"caption\" (by index), \"voice\", or \"none\".",
                    {{"kind", choice({"cut", "overlay", "music", "effect", "marker", "caption", "voice", "none"})},
                     {"index", typed("integer")},
                     {"id", typed("string")}},
                    {"kind"}, false));
}

// The project's timelines, and its captions in each language.
void add_timeline_and_caption_tools(bj::array& out) {
    out.emplace_back(
        tools::tool("list_timelines", "Timelines",
                    "The open project's timelines in their tabs' order: id, name, open, pinned. Each has its own "
                    "clips, captions, shape and undo.",
                    {}, {}, true));
    out.emplace_back(
        tools::tool("switch_timeline", "Switch timeline",
                    "Open another timeline of the project (by id or name, list_timelines); get_timeline then "
                    "reads it.",
                    {{"id", typed("string")}, {"name", typed("string")}}, {}, false));
    out.emplace_back(
        tools::tool("list_caption_languages", "Caption languages",
                    "The open project's captions: the main ones (lang \"main\") and each other language \u2014 "
                    "code, name, shown, how many captions.",
                    {}, {}, true));
    out.emplace_back(
        tools::tool("get_captions", "A language's captions",
                    "Every caption of one language, in order: index, start and end (seconds), its words. lang: "
                    "\"main\" or a language's code (list_caption_languages).",
                    {{"lang", typed("string")}}, {"lang"}, true));
    out.emplace_back(
        tools::tool("add_caption_language", "Add a caption language",
                    "Add captions in another language (at most 4 a video): start \"copy_main\" copies the main "
                    "captions' timing and words \u2014 then translate them with set_caption_texts \u2014 or "
                    "\"empty\".",
                    {{"lang", typed("string",
                                    "Two-letter code: en ur hi ar pa bn fa ps tr id ms es pt fr de it ru zh ja "
                                    "ko.")},
                     {"start", choice({"copy_main", "empty"})}},
                    {"lang"}, false));
    out.emplace_back(tools::tool(
        "set_caption_texts", "Write a language's captions",
        "Give captions new words caption by caption \u2014 a translation into a caption language, or lang \"main\" to "
        "put misheard words right; each caption keeps its time. One undo step.",
        {{"lang", typed("string")},
         {"texts", bj::object{{"type", "array"},
                              {"items", bj::object{{"type", "object"},
                                                   {"properties", bj::object{{"index", bj::object{{"type", "integer"}}},
                                                                             {"text", bj::object{{"type", "string"}}}}},
                                                   {"required", bj::array{"index", "text"}}}}}}},
        {"lang", "texts"}, false));
}

// Undo, redo and the export.
void add_history_and_export_tools(bj::array& out) {
    out.emplace_back(tools::tool("undo", "Undo", "Undo the last change.", {}, {}, false));
    out.emplace_back(tools::tool("redo", "Redo", "Redo what was undone.", {}, {}, false));
    out.emplace_back(tools::tool(
        "export", "Export",
        "Export the video. With start (or any setting) it runs in the background at once: resolution (\"720p\", "
        "\"1080p\", \"2k\", \"4k\" \u2026), fps, format (mp4, mov, webm \u2026), codec, bitrate, range (all, inout, "
        "selection), name, folder; wait: true answers once the file is made (else get_state shows how far). Without "
        "them: the export window opens to set by hand (click its Export button). A file is never overwritten.",
        {{"start", typed("boolean")},
         {"resolution", typed("string")},
         {"fps", typed("number")},
         {"format", typed("string")},
         {"codec", typed("string")},
         {"bitrate", typed("string")},
         {"range", choice({"all", "inout", "selection"})},
         {"name", typed("string")},
         {"folder", typed("string")},
         {"wait", typed("boolean")}},
        {}, false));
}

}  // namespace

bj::value tools::tool(std::string_view name, std::string_view title, std::string_view description,
                      bj::object properties, std::initializer_list<std::string_view> required, bool read_only) {
    bj::array req;
    for (const auto r : required) {
        req.emplace_back(r);
    }
    return bj::object{
        {"name", name},
        {"title", title},
        {"description", description},
        {"inputSchema",
         bj::object{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(req)}}},
        {"annotations",
         bj::object{
             {"title", title}, {"readOnlyHint", read_only}, {"destructiveHint", false}, {"openWorldHint", false}}}};
}

bj::array tools::list() {
    bj::array out;
    add_window_tools(out);
    add_input_tools(out);
    add_project_tools(out);
    add_edit_tools(out);
    add_recording_tools(out);
    add_timeline_and_caption_tools(out);
    add_history_and_export_tools(out);
    for (auto& entry : direct::list()) {
        out.push_back(std::move(entry));
    }
    return out;
}

bool tools::exists(std::string_view name) {
    for (const auto& entry : list()) {
        const auto* n = entry.is_object() ? entry.get_object().if_contains("name") : nullptr;
        if (n != nullptr && n->is_string() && n->get_string() == name) {
            return true;
        }
    }
    return false;
}

namespace {

// The export window's options take a text or a number alike (1080 and "1080" are the same).
bool text_or_number(std::string_view tool, std::string_view key) {
    return tool == "export" &&
           (key == "resolution" || key == "fps" || key == "format" || key == "codec" || key == "bitrate");
}

// Arguments whose tools refuse a value of another kind themselves, in words that say what they take.
bool own_words(std::string_view tool, std::string_view key) {
    return (tool == "add_text" && key == "text") || (tool == "set_caption_texts" && key == "texts");
}

// What a value of schema type `type` must be, when `v` is not one; none when it is (or the type is none we know).
std::optional<std::string_view> unlike(std::string_view type, const bj::value& v) {
    if (type == "number" || type == "integer") {
        if (v.is_number()) {
            return std::nullopt;
        }
        return type == "number" ? "a number" : "a whole number";
    }
    if (type == "string") {
        return v.is_string() ? std::nullopt : std::optional<std::string_view>("a text");
    }
    if (type == "boolean") {
        return v.is_bool() ? std::nullopt : std::optional<std::string_view>("true or false");
    }
    if (type == "array") {
        return v.is_array() ? std::nullopt : std::optional<std::string_view>("a list");
    }
    if (type == "object") {
        return v.is_object() ? std::nullopt : std::optional<std::string_view>("an object");
    }
    return std::nullopt;
}

// The forms a text argument may have to take.
enum class Form { Any, Colour, Name };

// What the tool table's schemas leave to words in their descriptions (clients are shown types, lists and enums
// only): the ranges of numbers and the forms of texts that every call is checked against.
struct Rule {
    std::string_view tool;
    std::string_view key;
    std::optional<double> least;
    std::optional<double> most;
    Form form = Form::Any;
};
const Rule RULES[] = {
    {"new_project", "name", std::nullopt, std::nullopt, Form::Name},
    // A length or size of 0 (or too short to see) leaves the text's own, as the tool's description has it.
    {"add_text", "at", 0.0, std::nullopt},
    {"add_text", "length", 0.0, std::nullopt},
    {"add_text", "size", 0.0, 2000.0},
    {"add_text", "color", std::nullopt, std::nullopt, Form::Colour},
};

bool is_colour(std::string_view text) {
    return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// A name shown in lists and used for a folder: no control character (NUL, line breaks, escapes) in it.
bool is_name(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

std::string number_text(double v) { return fmt::format("{}", v); }

// Why the value breaks the argument's rule; none when it keeps it.
std::optional<std::string> broken(const Rule& rule, const bj::value& v) {
    if (v.is_number()) {
        const double n = v.to_number<double>();
        const bool low = rule.least && !(n >= *rule.least);
        const bool high = rule.most && !(n <= *rule.most);
        if (low || high) {
            if (rule.least && rule.most) {
                return fmt::format("from {} to {}", number_text(*rule.least), number_text(*rule.most));
            }
            return low ? "at least " + number_text(*rule.least) : "at most " + number_text(*rule.most);
        }
    }
    if (v.is_string()) {
        const std::string_view text = v.get_string();
        if (rule.form == Form::Colour && !is_colour(text)) return std::string("a colour as #rrggbb");
        if (rule.form == Form::Name && !is_name(text)) return std::string("a name without control characters");
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> tools::wrong_argument(std::string_view tool, const bj::value& args) {
    const auto* given = args.if_object();
    if (given == nullptr || given->contains("_poll")) {
        return std::nullopt;
    }
    for (const auto& entry : list()) {
        const auto& object = entry.get_object();
        if (object.at("name").get_string() != tool) {
            continue;
        }
        const auto& schema = object.at("inputSchema").get_object();
        for (const auto& property : schema.at("properties").get_object()) {
            if (own_words(tool, property.key())) {
                continue;
            }
            const auto* v = given->if_contains(property.key());
            const auto* type = property.value().get_object().if_contains("type");
            if (v == nullptr || v->is_null() || type == nullptr || !type->is_string()) {
                continue;
            }
            if (text_or_number(tool, property.key()) && (v->is_string() || v->is_number())) {
                continue;
            }
            if (const auto want = unlike(type->get_string(), *v)) {
                return fmt::format("{}: {}.", std::string_view(property.key()), *want);
            }
            for (const auto& rule : RULES) {
                if (rule.tool != tool || rule.key != property.key()) continue;
                if (const auto want = broken(rule, *v)) {
                    return fmt::format("{}: {}.", std::string_view(property.key()), *want);
                }
            }
        }
        for (const auto& needed : schema.at("required").get_array()) {
            const std::string_view key = needed.get_string();
            const auto* v = given->if_contains(key);
            if (!own_words(tool, key) && (v == nullptr || v->is_null())) {
                return fmt::format("{}: missing.", key);
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

bj::object spans_schema() {
    return bj::object{{"type", "array"},
                      {"items", bj::object{{"type", "object"},
                                           {"properties", bj::object{{"start", bj::object{{"type", "number"}}},
                                                                     {"end", bj::object{{"type", "number"}}}}},
                                           {"required", bj::array{"start", "end"}}}}};
}

// Watching the video, and the left panel's tabs.
void add_watch_tools(bj::array& out) {
    out.emplace_back(tools::tool(
        "watch_video", "Watch the video",
        "Understand the open video before editing it, in one call: a storyboard picture of its frames (each numbered "
        "with its time), what is on screen at each frame (cut, layers, effects), every clip of the main track, the "
        "layers (texts with their words), music, effects, markers, and what is said (the captions). Call it first, "
        "then plan.",
        {{"frames", typed("integer",
                          "How many frames (1\u201336, default 12): one in the middle of each cut when they fit, else "
                          "spread evenly.")},
         {"times", bj::object{{"type", "array"},
                              {"items", bj::object{{"type", "number"}}},
                              {"description", "Exactly these moments (seconds) instead."}}},
         {"width", typed("integer", "Each frame's width in the picture (120\u2013640, default 320).")}},
        {}, true));
    out.emplace_back(tools::tool("open_tab", "Open a left tab",
                                 "Open one of the left panel's tabs (Alt+1 \u2026 Alt+9 do the same).",
                                 {{"tab", choice({"Media", "Audio", "Text", "Stickers", "Effects", "Transitions",
                                                  "Captions", "Filters", "Adjustment"})}},
                                 {"tab"}, false));
}

// Putting in a text or the owner's own files.
void add_adding_tools(bj::array& out) {
    out.emplace_back(tools::tool(
        "add_text", "Add a text",
        "A text over the video with its words, in one undo step: at (seconds, default the playhead), length "
        "(seconds), x / y (its middle's place from the frame's middle, as a share of the frame: -0.5 left/top \u2026 "
        "0.5 right/bottom), size (font size in pixels at the frame's size), color (#rrggbb). Answers its layer id (for "
        "set_clip).",
        {{"text", typed("string")},
         {"at", typed("number")},
         {"length", typed("number")},
         {"x", typed("number")},
         {"y", typed("number")},
         {"size", typed("number")},
         {"color", typed("string")}},
        {"text"}, false));
    out.emplace_back(tools::tool("import_files", "Add own files",
                                 "Read pictures, clips or sound files from this computer into the project's Media; "
                                 "to_track (default true) also puts the pictures and clips at the end of an own "
                                 "video's main track.",
                                 {{"paths", bj::object{{"type", "array"}, {"items", bj::object{{"type", "string"}}}}},
                                  {"to_track", typed("boolean")}},
                                 {"paths"}, false));
}

// The library's items, and putting its transitions, effects and filters on the video.
void add_library_tools(bj::array& out) {
    out.emplace_back(tools::tool(
        "list_library", "The library's items",
        "Names (and ids) of what apply_transition, apply_effect, apply_filter, add_music and set_captions (style) "
        "take: kind transition, effect, filter, music, sound or caption; search narrows it. kept: on this computer "
        "already (others download when used).",
        {{"kind", choice({"transition", "effect", "filter", "music", "sound", "caption"})},
         {"search", typed("string")},
         {"limit", typed("integer", "At most so many (default 80).")}},
        {"kind"}, true));
    out.emplace_back(tools::tool(
        "apply_transition", "Put a transition on a cut point",
        "A transition by its name or id (list_library) between two cuts: cut_point N is between cut index N-1 and N "
        "(default: the selected one, else the nearest to the playhead); seconds sets its length.",
        {{"name", typed("string")}, {"cut_point", typed("integer")}, {"seconds", typed("number")}}, {"name"}, false));
    out.emplace_back(tools::tool("apply_effect", "Add an effect",
                                 "An effect clip by name or id (list_library) on the effects track: at (seconds, "
                                 "default the playhead), length (seconds).",
                                 {{"name", typed("string")}, {"at", typed("number")}, {"length", typed("number")}},
                                 {"name"}, false));
    out.emplace_back(tools::tool("apply_filter", "Put a filter on a clip",
                                 "A filter (look) by name or id (list_library) on a cut (index) or a layer (id); "
                                 "neither: the selection, else the cut at the playhead.",
                                 {{"name", typed("string")}, {"cut", typed("integer")}, {"layer", typed("string")}},
                                 {"name"}, false));
}

// A clip's settings, and the captions from the speech and their look.
void add_clip_and_caption_tools(bj::array& out) {
    out.emplace_back(tools::tool(
        "set_clip", "Change a clip",
        "Change a clip in one undo step: cut (main track index), layer (id) or music (id) \u2014 or just id. fit "
        "\"fill\" makes a clip of another shape (16:9 b-roll in a 9:16 reel) fill the frame, \"fit\" puts it back "
        "whole. Any of opacity (0\u2013100), scale (%, 100 = its own size), x / y (its middle's place as a share of "
        "the "
        "frame from the middle), rotate (degrees), volume (dB, 0 = as it is), speed (0.1\u2013100). Music takes volume "
        "only.",
        {{"cut", typed("integer")},
         {"layer", typed("string")},
         {"music", typed("string")},
         {"id", typed("string")},
         {"fit", choice({"fill", "fit"})},
         {"opacity", typed("number")},
         {"scale", typed("number")},
         {"x", typed("number")},
         {"y", typed("number")},
         {"rotate", typed("number")},
         {"volume", typed("number")},
         {"speed", typed("number")}},
        {}, false));
    out.emplace_back(tools::tool(
        "auto_captions", "Captions from the speech",
        "Hear the video's speech on this computer (free; the speech model is downloaded the first time) and make the "
        "main captions from it \u2014 one undo step. Answers when done. language: a two-letter code, or none to find "
        "it; quality fast (English) or better (other languages).",
        {{"language", typed("string")}, {"quality", choice({"fast", "better"})}}, {}, false));
    out.emplace_back(tools::tool(
        "set_captions", "Captions' look and place",
        "The main captions: on (show / hide), style (a caption style's name or id \u2014 list_library kind caption), "
        "y (where they sit, % of the height from the top, 5\u201395), size (0.5\u20132, 1 = the style's own), "
        "text_color / highlight_color (#rrggbb). One undo step. watch_video shows them on its frames.",
        {{"on", typed("boolean")},
         {"style", typed("string")},
         {"y", typed("number")},
         {"size", typed("number")},
         {"text_color", typed("string")},
         {"highlight_color", typed("string")}},
        {}, false));
}

// Music and sounds, and cutting stretches of time out.
void add_sound_and_cut_tools(bj::array& out) {
    out.emplace_back(tools::tool(
        "add_music", "Add music or a sound",
        "Music or a sound effect at a time (at, seconds; default the playhead): from the Kavro library by name or id "
        "(list_library kind music / sound), or a sound file on this computer (path). kind: music (default) or sound.",
        {{"name", typed("string")},
         {"path", typed("string")},
         {"kind", choice({"music", "sound"})},
         {"at", typed("number")}},
        {}, false));
    out.emplace_back(tools::tool(
        "cut_out", "Cut stretches out",
        "Take stretches of time (seconds on the timeline now) out of the video on every track at once \u2014 "
        "pictures, layers, music, effects and captions move up together. One undo step. For an own video (one you put "
        "files in).",
        {{"spans", spans_schema()}}, {"spans"}, false));
    out.emplace_back(tools::tool(
        "keep_only", "Keep only some stretches",
        "Keep only these stretches of time (seconds on the timeline now), in order, and take out everything else on "
        "every track \u2014 the quickest way to cut a long recording down to its best parts. Captions follow. One undo "
        "step.",
        {{"spans", spans_schema()}}, {"spans"}, false));
    out.emplace_back(tools::tool("close_gaps", "Close gaps",
                                 "Close the main track's black gaps (all, or the one at index).",
                                 {{"index", typed("integer")}}, {}, false));
}

}  // namespace

bj::object direct::entry_json(const Entry& e) {
    return bj::object{{"id", e.id}, {"name", e.name}, {"group", e.group}, {"kept", e.kept}};
}

std::optional<direct::Entry> direct::find(std::span<const Entry> entries, std::string_view query) {
    const auto lower = [](std::string_view s) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    const std::string q = lower(query);
    const std::function<bool(const Entry&)> passes[] = {
        [&](const Entry& e) { return e.id == query; },
        [&](const Entry& e) { return lower(e.name) == q; },
        [&](const Entry& e) { return lower(e.name).find(q) != std::string::npos; },
        [&](const Entry& e) { return lower(e.id).find(q) != std::string::npos; },
    };
    for (const auto& pass : passes) {
        const auto it = std::find_if(entries.begin(), entries.end(), pass);
        if (it != entries.end()) {
            return *it;
        }
    }
    return std::nullopt;
}

bj::array direct::list() {
    bj::array out;
    add_watch_tools(out);
    add_adding_tools(out);
    add_library_tools(out);
    add_clip_and_caption_tools(out);
    add_sound_and_cut_tools(out);
    return out;
}

}  // namespace kavro_editor::mcp
