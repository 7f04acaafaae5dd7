// The tools' list entries of the tools that see and drive Kavro's window as a person would, and of the tools that
// record the screen and style the recordings.
#include <string>

#include "kavro_editor/mcp/tools.h"
#include "tool_schema.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

using tools::detail::choice;
using tools::detail::typed;

bj::object modifiers_schema() {
    return bj::object{{"type", "array"},
                      {"items", bj::object{{"type", "string"}, {"enum", bj::array{"cmd", "shift", "alt", "ctrl"}}}},
                      {"description", "Keys held: any of \"cmd\", \"shift\", \"alt\" (option), \"ctrl\"."}};
}

bj::object see_schema() {
    return typed("boolean", "Answer with the window as it is after it (default true; false: words only).");
}

// A width outside 320 to 4000 is taken as the nearer end; the answer gives the picture's size.
bj::object see_width_schema() { return typed("integer", "How wide that picture is (pixels, default 1280)."); }

}  // namespace

namespace tools::detail {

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
         {"seconds", tools::detail::ranged("number", 1, 600, "Stop after this many seconds (1\u2013600).")},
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
}  // namespace tools::detail

}  // namespace kavro_editor::mcp
