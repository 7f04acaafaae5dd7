// The tools' list entries of the tools that see and drive Kavro's window as a person would, and of the tools that
// record the screen and style the recordings.
#include <string>

#include "kavro_editor/mcp/tools.h"
#include "tool_schema.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

using tools::detail::choice;
using tools::detail::list_of;
using tools::detail::ranged;
using tools::detail::shape;
using tools::detail::typed;
using tools::detail::whole;
using tools::detail::word;

// The two empty bounds leave the list's length open, so an empty list and a repeated key both fit;
// only the four words are checked.
bj::object modifiers_schema() {
    return list_of(choice({"cmd", "shift", "alt", "ctrl"}), std::nullopt, std::nullopt,
                   "Keys held: any of \"cmd\", \"shift\", \"alt\" (option), \"ctrl\".");
}

// Shared by the tools that act on the window, so that their "see" reads the same in each entry.
// The default is only told in words here; the tool itself has to apply it.
bj::object see_schema() {
    return typed("boolean", "Answer with the window as it is after it (default true; false: words only).");
}

// The name in the ${see_width} mark is the key under which the tools below list this property, so
// the two have to be renamed together. A width of 300 is refused, 320 and 4000 are both taken.
bj::object see_width_schema() {
    return ranged("integer", 320, 4000, "How wide that picture is (pixels, ${see_width}, default 1280).");
}

// A point on the display or a move across it, in points: the display's coordinates are 16-bit. A point outside
// the window is the tool's to refuse, naming the window's size.
constexpr double FARTHEST = 32767;
// Negative numbers are let through because scroll's dx and dy use this schema too: dy = -120 is a
// valid move. Fractions pass as well, the type being "number" and not "integer".
bj::object place_schema() { return ranged("number", -FARTHEST, FARTHEST); }

// A recording's look, as get_recordings gives it: each key a value the look keeps.
bj::object pointer_schema() {
    // No key is listed as required, so a caller can send just the one it wants changed. Bounds are
    // checked at this depth too: a size of 5 is refused under the path "pointer.size", with the
    // range from 0.5 to 4.
    return shape({{"show", typed("boolean")},
                  {"size", ranged("number", 0.5, 4)},
                  {"smooth", ranged("number", 0, 100)},
                  {"click", choice({"ring", "bounce", "none"})},
                  {"blur", typed("boolean")},
                  {"hideIdle", typed("boolean")},
                  {"hideZoomed", typed("boolean")},
                  {"sway", typed("boolean")},
                  {"loopBack", typed("boolean")},
                  {"own", typed("boolean")}});
}

// Sizes stop at 2 here, against 4 for the pointer. The words are matched with case and blanks
// aside and handed on as listed, so " Dark " reaches the tool as "dark".
bj::object keys_schema() {
    return shape({{"show", choice({"off", "shortcuts", "all"})},
                  {"size", ranged("number", 0.5, 2)},
                  {"place", choice({"bottom", "top"})},
                  {"style", choice({"dark", "light"})}});
}

bj::object frame_schema() {
    // The device may also be null. Null stands for "left out" only among a tool's top-level
    // arguments; inside "frame" it is checked against the schema like other values, so it needs a
    // place there.
    bj::object device = choice({"browser", "window", "laptop"});
    // Both changes are needed: the type list lets null past the kind check, and the null added to
    // "enum" lets it past the word check. With only one of them a null device would still be
    // refused.
    device["type"] = bj::array{"string", "null"};
    device["enum"].as_array().emplace_back(nullptr);
    // The frame's own keys are all optional, but a background that is given must say its "kind".
    // The "image" is checked only for being an object; what it holds is not described here.
    return shape({{"on", typed("boolean")},
                  {"background", shape({{"kind", choice({"gradient", "wallpaper", "color", "blur", "image"})},
                                        {"id", word()},
                                        {"color", tools::detail::formed(tools::detail::COLOUR_PATTERN)},
                                        {"image", typed("object")}},
                                       {"kind"})},
                  {"padding", ranged("number", 0, 30)},
                  {"corners", ranged("number", 0, 100)},
                  {"shadow", ranged("number", 0, 100)},
                  {"device", std::move(device)}});
}

// An entry needs only its start and end; the rest may be left out. x and y are fractions from 0 to
// 1, not points as in place_schema, and the times are limited by LATEST_TIME. The list has no
// least length, so an empty one fits, and it holds at most 20000 entries.
bj::object zooms_schema() {
    return list_of(shape({{"id", word()},
                          {"start", ranged("number", 0, tools::detail::LATEST_TIME)},
                          {"end", ranged("number", 0, tools::detail::LATEST_TIME)},
                          {"scale", ranged("number", 1.1, 5)},
                          {"x", ranged("number", 0, 1)},
                          {"y", ranged("number", 0, 1)},
                          {"follow", typed("boolean")},
                          {"auto", typed("boolean")},
                          {"ease", choice({"spring", "smooth", "snappy", "linear"})},
                          {"ramp", ranged("number", 0.2, 2.5)},
                          {"tilt", choice({"right", "left"})}},
                         {"start", "end"}),
                   std::nullopt, 20000);
}

}  // namespace

namespace tools::detail {

// The interface tools that give input as a person would, in their list order after the screenshot.
void add_input_tools(bj::array& out) {
    // The closing true is shared with list_screens and get_recordings, which only tell what there
    // is; the tools that act pass false. The filter may be left out.
    out.emplace_back(tools::tool("get_ui", "The screen's parts",
                                 "Every button, tab, field, slider, list item and label Kavro shows now, with its "
                                 "place (x, y, w, h in points) \u2014 click one by its label or at its middle.",
                                 {{"filter", typed("string", "Only parts whose label or value has these words.")}}, {},
                                 true));
    // Nothing is required, because a call names either a point or a label and the required list
    // can't express that choice. The schema check therefore lets a call with neither through to
    // the tool. The index counts from 0, so 1 means the second part with that label.
    out.emplace_back(tools::tool(
        "click", "Click",
        "Click at a point (x, y in points, as the screenshot shows) or on a part by its label (get_ui). Right button "
        "opens context menus.",
        {{"x", place_schema()},
         {"y", place_schema()},
         {"label", word("A part's label (exact, else the first that contains it).")},
         {"index", whole("Which of several parts with this label (0 first).")},
         {"button", choice({"left", "right"})},
         {"double", typed("boolean")},
         {"modifiers", modifiers_schema()},
         {"see", see_schema()},
         {"see_width", see_width_schema()}},
        {}, false));
    // All four coordinates are required, and one given as null counts as missing: a null to_y is
    // answered with "to_y: missing."
    out.emplace_back(tools::tool("drag", "Drag",
                                 "Press at one point, move to another, let go \u2014 move clips on the timeline, trim "
                                 "their edges, move sliders, drag files from Media onto the timeline.",
                                 {{"from_x", place_schema()},
                                  {"from_y", place_schema()},
                                  {"to_x", place_schema()},
                                  {"to_y", place_schema()},
                                  {"modifiers", modifiers_schema()},
                                  {"see", see_schema()},
                                  {"see_width", see_width_schema()}},
                                 {"from_x", "from_y", "to_x", "to_y"}, false));
    // Only the point is required; dx and dy may each be left out, so a scroll along one axis needs
    // just that one.
    out.emplace_back(tools::tool("scroll", "Scroll",
                                 "Scroll at a point (dx, dy in points; positive dy moves the content down). With cmd "
                                 "held over the timeline it zooms.",
                                 {{"x", place_schema()},
                                  {"y", place_schema()},
                                  {"dx", place_schema()},
                                  {"dy", place_schema()},
                                  {"modifiers", modifiers_schema()},
                                  {"see", see_schema()},
                                  {"see_width", see_width_schema()}},
                                 {"x", "y"}, false));
    // The text is a plain string without the form that `word` gives, so the schema sets no pattern
    // on what may be typed.
    out.emplace_back(tools::tool("type_text", "Type", "Type words into the field that has the focus (click it first).",
                                 {{"text", typed("string")}, {"see", see_schema()}, {"see_width", see_width_schema()}},
                                 {"text"}, false));
    // The key is a free word and not a choice, so the names live only in this description and an
    // unknown one passes the schema check. Whoever changes the names the tool reads has to change
    // this sentence with them. Held keys go in "modifiers", not into "key".
    out.emplace_back(tools::tool(
        "press_key", "Press a key",
        "Press a key with keys held \u2014 e.g. Space (play), S with cmd held \u2026 Names: A to Z, 0 to 9, "
        "Space, Enter, Escape, Tab, Backspace, Delete, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Home, End, PageUp, "
        "PageDown, F1 to F12, Comma, Period, Minus, Plus, Equals, OpenBracket, CloseBracket, Slash, Backslash, "
        "Semicolon, Quote, Backtick.",
        {{"key", word()}, {"modifiers", modifiers_schema()}, {"see", see_schema()}, {"see_width", see_width_schema()}},
        {"key"}, false));
}

// What recording the screen needs of the system, as the screens tool tells the caller.
#if defined(__APPLE__)
constexpr std::string_view SCREENS_NEED = "Needs Screen Recording allowed for Kavro (macOS asks the person once).";
#else
// Chosen when compiling: every build that isn't for an Apple platform tells this sentence.
constexpr std::string_view SCREENS_NEED = "Needs the X display Kavro runs on (it records that display).";
#endif

// The tools that record the screen and style recordings, in their list order after select.
void add_recording_tools(bj::array& out) {
    // The neighbouring literals join into one before the +, and SCREENS_NEED is made a std::string
    // because a string_view can't be added to a literal.
    out.emplace_back(tools::tool("list_screens", "Screens to record",
                                 "The screens and windows Kavro can record: kind (\"screen\" or \"window\"), id, "
                                 "name, app, size. " +
                                     std::string(SCREENS_NEED),
                                 {}, {}, true));
    // The kind and id are those list_screens gives. None of the arguments is required, and one
    // given as null counts as left out, so a null "mic" is not the same as false. A recording
    // meant to stop by itself can be given 1 to 600 seconds; fractions are taken.
    out.emplace_back(tools::tool(
        "start_screen_recording", "Start recording the screen",
        "Record a screen or a window into the open project (3-2-1 first; Kavro shrinks to a small bar and is never "
        "in the picture). seconds: stop by itself after so long. The choices (mic, computer sound, camera, auto "
        "zoom, smooth pointer, keystrokes) stay as the person set them unless given. stop_screen_recording stops "
        "it; the recording lands on the timeline with its zooms, pointer and frame.",
        {{"kind", choice({"screen", "window"})},
         {"id", whole()},
         {"seconds", ranged("number", 1, 600, "Stop after this many seconds (${seconds}).")},
         {"mic", typed("boolean")},
         {"computer_sound", typed("boolean")},
         {"auto_zoom", typed("boolean")},
         {"smooth_pointer", typed("boolean")},
         {"keystrokes", typed("boolean")}},
        {}, false));
    // The answer waits for the recording to land, so a caller can go on to change its look as soon
    // as it has the reply.
    out.emplace_back(tools::tool("stop_screen_recording", "Stop recording the screen",
                                 "Stop the recording; answers once it has landed in the project (its piece: a cut "
                                 "on the main track or a layer).",
                                 {}, {}, false));
    // set_recording takes the zooms back in the form given here, so a key added to this answer's
    // zooms needs its place in zooms_schema too, or sending the list back would be refused.
    out.emplace_back(tools::tool("get_recordings", "Screen recordings",
                                 "The open project's polished screen recordings: where each is (cut index or layer "
                                 "id), its zooms (id, start, end in the recording's own seconds, scale, place, "
                                 "follow, ease, ramp, tilt), its pointer, keystrokes and frame.",
                                 {}, {}, true));
    // The ${...} marks follow the schema's own paths, with [] for a list's items, as in
    // ${zooms[].scale}; renaming a property below means renaming its mark. The zooms are given as
    // a whole list: to change one of three, a caller sends all three. The cut is a whole number,
    // the layer a text.
    out.emplace_back(tools::tool(
        "set_recording", "Change a recording's look",
        "Change a screen recording's look (one undo step): give the piece (cut: index, or layer: id; none: the last "
        "recording) and any of pointer {show, size ${pointer.size}, smooth ${pointer.smooth}, click ${pointer.click}, "
        "blur, hideIdle, hideZoomed, sway, loopBack}, keys {show ${keys.show}, size ${keys.size}, place "
        "${keys.place}, style ${keys.style}}, frame {on, background {kind ${frame.background.kind}, id or color}, "
        "padding ${frame.padding}, corners ${frame.corners}, shadow ${frame.shadow}, device ${frame.device}}, zooms "
        "(the whole list, as get_recordings gives it: start, end, scale ${zooms[].scale}, x / y ${zooms[].x} \u2026). "
        "click_sounds true/false adds or removes the ticks.",
        {{"cut", whole()},
         {"layer", word()},
         {"pointer", pointer_schema()},
         {"keys", keys_schema()},
         {"frame", frame_schema()},
         {"zooms", zooms_schema()},
         {"click_sounds", typed("boolean")}},
        {}, false));
    // Takes the piece the way set_recording does, by cut or by layer, and neither is required.
    out.emplace_back(tools::tool("auto_zoom", "Auto zoom a recording",
                                 "Make a recording's zooms again from its clicks (the hand-made ones kept). The "
                                 "piece: cut index or layer id (none: the last recording).",
                                 {{"cut", whole()}, {"layer", word()}}, {}, false));
}

// What Kavro shows: its state and a picture of its window.
}  // namespace tools::detail

}  // namespace kavro_editor::mcp
