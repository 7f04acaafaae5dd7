// The editor's key table: every command's keys, label and group, and the key sets a person may apply over it.
#include "kavro_editor/editor/keymap.h"

#include <array>
#include <span>

#include "editor/keymap_rows.h"

namespace kavro_editor::editor::keymap {
namespace {

using detail::SetRow;

// Builds the key list of one command from plain literals, so the tables below are worked out
// during compilation and nothing runs at start-up. The text of a key is kept exactly as typed
// here. The tables write the modifiers in one order, Mod, then Alt, then Shift, then the key, as
// in "Mod+Alt+Shift+KeyV". The look-up in keymap_rows.h compares whole strings, so a row written
// "Shift+Mod+KeyZ" would not be found by a search for "Mod+Shift+KeyZ".
template <class... A>
constexpr KeyList K(A... keys) {
    // The count is stored beside the views because a command may have fewer keys than the list has
    // room for. K("Backspace", "Delete") gives two views and the count 2. The views point at
    // string literals, which live as long as the program, so a copied list stays valid.
    return KeyList{{std::string_view(keys)...}, sizeof...(A)};
}

// clang-format off
constexpr std::array<Def, 94> TABLE = {{
    {"playPause", K("Space"), "Play / pause", 0},
    {"shuttleBack", K("KeyJ"), "Play backwards (again, faster)", 0},
    {"shuttleStop", K("KeyK"), "Stop", 0},
    {"shuttleForward", K("KeyL"), "Play forwards (again, faster)", 0},
    {"frameBack", K("ArrowLeft"), "One frame back", 0},
    {"frameForward", K("ArrowRight"), "One frame on", 0},
    {"manyBack", K("Shift+ArrowLeft"), "Many frames back", 0},
    {"manyForward", K("Shift+ArrowRight"), "Many frames on", 0},
    {"firstFrame", K("Home"), "First frame", 0},
    {"lastFrame", K("End"), "Last frame", 0},
    {"prevCutPoint", K("ArrowUp"), "Previous cut point", 0},
    {"nextCutPoint", K("ArrowDown"), "Next cut point", 0},
    {"prevCut", K("Alt+BracketLeft"), "Previous cut", 0},
    {"nextCut", K("Alt+BracketRight"), "Next cut", 0},
    {"loop", K("Mod+KeyL"), "Loop", 0},
    {"undo", K("Mod+KeyZ"), "Undo", 1},
    {"redo", K("Mod+Shift+KeyZ"), "Redo", 1},
    {"split", K("Mod+KeyB"), "Split at the playhead", 1},
    {"splitAll", K("Mod+Shift+KeyB"), "Split every track", 1},
    {"deleteLeft", K("KeyQ"), "Delete left of the playhead", 1},
    {"deleteRight", K("KeyW"), "Delete right of the playhead", 1},
    {"delete", K("Backspace", "Delete"), "Delete", 1},
    {"copy", K("Mod+KeyC"), "Copy", 1},
    {"cut", K("Mod+KeyX"), "Cut", 1},
    {"paste", K("Mod+KeyV"), "Paste", 1},
    {"pasteLook", K("Mod+Alt+KeyV"), "Paste the look", 1},
    {"pasteInsert", K("Mod+Alt+Shift+KeyV"), "Paste in at the playhead", 1},
    {"copyAttrs", K("Mod+Shift+KeyC"), "Copy attributes", 1},
    {"pasteAttrs", K("Mod+Shift+KeyV"), "Paste attributes", 1},
    {"duplicate", K("Mod+KeyD"), "Duplicate", 1},
    {"freeze", K("Alt+KeyF"), "Freeze frame", 1},
    {"find", K("Mod+KeyF"), "Find and replace", 1},
    {"toggleOff", K("KeyV"), "Turn the clip off / on", 1},
    {"group", K("Mod+KeyG"), "Group", 1},
    {"ungroup", K("Mod+Shift+KeyG"), "Ungroup", 1},
    {"swapLeft", K("Alt+ArrowLeft"), "Swap with the cut before", 1},
    {"swapRight", K("Alt+ArrowRight"), "Swap with the cut after", 1},
    {"slipLeft", K("Mod+Alt+ArrowLeft"), "Slip a frame back", 1},
    {"slipRight", K("Mod+Alt+ArrowRight"), "Slip a frame on", 1},
    {"slipLeftMore", K("Mod+Alt+Shift+ArrowLeft"), "Slip five frames back", 1},
    {"slipRightMore", K("Mod+Alt+Shift+ArrowRight"), "Slip five frames on", 1},
    {"compound", K("Alt+KeyG"), "Make a compound clip", 1},
    {"speedPanel", K("Mod+KeyR"), "Speed", 1},
    {"curvePanel", K("Mod+Shift+KeyR"), "Curve speed", 1},
    {"volumeUp", K("Mod+Period"), "Volume +0.1 dB", 1},
    {"volumeDown", K("Mod+Alt+Comma"), "Volume −0.1 dB", 1},
    {"bringForward", K("Mod+BracketRight"), "Bring forward", 1},
    {"sendBackward", K("Mod+BracketLeft"), "Send backward", 1},
    {"bringToFront", K("Mod+Alt+BracketRight"), "Bring to front", 1},
    {"sendToBack", K("Mod+Alt+BracketLeft"), "Send to back", 1},
    {"uncompound", K("Alt+Shift+KeyG"), "Take the compound clip apart", 1},
    {"selectTool", K("KeyA"), "Select tool", 2},
    {"bladeTool", K("KeyB"), "Split tool (blade)", 2},
    {"selectLeft", K("BracketLeft"), "Select leftward", 2},
    {"selectRight", K("BracketRight"), "Select rightward", 2},
    {"handTool", K("KeyH"), "Hand tool (move the view)", 2},
    {"selectAll", K("Mod+KeyA"), "Select every cut", 2},
    {"deselect", K("Alt+KeyX"), "Select nothing", 2},
    {"selectByClip", K("Shift+KeyX"), "Select by clip", 2},
    {"escape", K("Escape"), "Leave a preview, then the selection", 2},
    {"contextMenu", K("Shift+F10"), "The selection's right-click menu", 2},
    {"zoomIn", K("Mod+Equal", "Mod+Shift+Equal"), "Zoom the timeline in", 3},
    {"zoomOut", K("Mod+Minus"), "Zoom the timeline out", 3},
    {"zoomFit", K("Shift+KeyZ"), "Fit the timeline", 3},
    {"snapping", K("KeyN"), "Snapping on / off", 3},
    {"magnet", K("KeyP"), "Main track magnet on / off", 3},
    {"linkage", K("Backquote", "Shift+Backquote"), "Linkage on / off", 3},
    {"previewAxis", K("KeyS"), "Preview axis on / off", 3},
    {"keyLanes", K("Alt+KeyK"), "Show the keyframes", 3},
    {"keyEverything", K("Alt+Shift+KeyK"), "Key every property at the playhead", 3},
    {"addMarker", K("KeyM"), "Add a marker", 4},
    {"markerColour", K("Alt+KeyM"), "Add a marker in the next colour", 4},
    {"nextMarker", K("Shift+KeyM"), "Next marker", 4},
    {"prevMarker", K("Mod+Shift+KeyM"), "Previous marker", 4},
    {"setIn", K("KeyI"), "Set the in point", 4},
    {"setOut", K("KeyO"), "Set the out point", 4},
    {"goIn", K("Shift+KeyI"), "Go to the in point", 4},
    {"goOut", K("Shift+KeyO"), "Go to the out point", 4},
    {"clearInOut", K("Mod+Shift+KeyX"), "Clear the in and out points", 4},
    {"playerZoomIn", K("Alt+Shift+Equal"), "Zoom the player in", 5},
    {"playerZoomOut", K("Alt+Shift+Minus"), "Zoom the player out", 5},
    {"playerFit", K("Alt+Shift+KeyZ"), "Fit the player", 5},
    {"rulers", K("Mod+Alt+KeyR"), "Rulers on / off", 5},
    {"rulerGuides", K("Mod+Semicolon"), "Show / hide the ruler guides", 5},
    {"export", K("Mod+KeyE"), "Export", 5},
    {"tabMedia", K("Alt+Digit1"), "Media", 6},
    {"tabAudio", K("Alt+Digit2"), "Audio", 6},
    {"tabText", K("Alt+Digit3"), "Text", 6},
    {"tabStickers", K("Alt+Digit4"), "Stickers", 6},
    {"tabEffects", K("Alt+Digit5"), "Effects", 6},
    {"tabTransitions", K("Alt+Digit6"), "Transitions", 6},
    {"tabCaptions", K("Alt+Digit7"), "Captions", 6},
    {"tabFilters", K("Alt+Digit8"), "Filters", 6},
    {"tabAdjustment", K("Alt+Digit9"), "Adjustment", 6},
}};
// Each id here also names a row of TABLE, spelt the same; the compiler does not tie the two, so a
// command renamed there has to be renamed here as well. The number in the type must follow the
// rows: one row too many does not compile, while one too few leaves a last row with an empty id
// and no keys. No key stands twice within this set, but a row may take a key that TABLE gives to
// another command: deleteLeft has Alt+BracketLeft here, which is prevCut's key in TABLE.
constexpr std::array<SetRow, 47> SET_1 = {{
    {"playPause", K("Space")},
    {"shuttleBack", K("KeyJ")},
    {"shuttleStop", K("KeyK")},
    {"shuttleForward", K("KeyL")},
    {"frameBack", K("ArrowLeft")},
    {"frameForward", K("ArrowRight")},
    {"manyBack", K("Shift+ArrowLeft")},
    {"manyForward", K("Shift+ArrowRight")},
    {"firstFrame", K("Home")},
    {"lastFrame", K("End")},
    {"prevCutPoint", K("Semicolon")},
    {"nextCutPoint", K("Quote")},
    {"loop", K("Mod+KeyL")},
    {"undo", K("Mod+KeyZ")},
    {"redo", K("Mod+Shift+KeyZ")},
    {"split", K("Mod+KeyB")},
    {"splitAll", K("Mod+Shift+KeyB")},
    {"deleteLeft", K("Alt+BracketLeft")},
    {"deleteRight", K("Alt+BracketRight")},
    {"delete", K("Backspace", "Delete")},
    {"copy", K("Mod+KeyC")},
    {"cut", K("Mod+KeyX")},
    {"paste", K("Mod+KeyV")},
    {"pasteAttrs", K("Mod+Shift+KeyV")},
    {"duplicate", K("Mod+KeyD")},
    {"freeze", K("Alt+KeyF")},
    {"toggleOff", K("KeyV")},
    {"compound", K("Alt+KeyG")},
    {"uncompound", K("Mod+Shift+KeyG")},
    {"speedPanel", K("Mod+KeyR")},
    {"find", K("Mod+KeyF")},
    {"selectTool", K("KeyA")},
    {"bladeTool", K("KeyB")},
    {"handTool", K("KeyH")},
    {"selectAll", K("Mod+KeyA")},
    {"deselect", K("Mod+Shift+KeyA")},
    {"zoomIn", K("Mod+Equal")},
    {"zoomOut", K("Mod+Minus")},
    {"zoomFit", K("Shift+KeyZ")},
    {"snapping", K("KeyN")},
    {"addMarker", K("KeyM")},
    {"nextMarker", K("Mod+Quote")},
    {"prevMarker", K("Mod+Semicolon")},
    {"setIn", K("KeyI")},
    {"setOut", K("KeyO")},
    {"clearInOut", K("Alt+KeyX")},
    {"export", K("Mod+KeyE")},
}};
// A short set: it names seven commands and says nothing about the rest. deleteLeft and deleteRight
// repeat the keys they have in TABLE, so the set also states them for a keymap where they were
// changed. selectTool takes KeyV, which TABLE gives to toggleOff. The three keys of delete make
// this the longest list in these tables, so KeyList needs room for at least three.
constexpr std::array<SetRow, 7> SET_2 = {{
    {"split", K("Mod+KeyK")},
    {"splitAll", K("Mod+Shift+KeyK")},
    {"bladeTool", K("KeyC")},
    {"selectTool", K("KeyV")},
    {"deleteLeft", K("KeyQ")},
    {"deleteRight", K("KeyW")},
    {"delete", K("Backspace", "Delete", "Shift+Delete")},
}};
// The two tools have the same keys as in TABLE; the difference lies in split, which gains
// Mod+Backslash in front of its usual Mod+KeyB.
constexpr std::array<SetRow, 3> SET_3 = {{
    {"bladeTool", K("KeyB")},
    {"selectTool", K("KeyA")},
    {"split", K("Mod+Backslash", "Mod+KeyB")},
}};
// clang-format on

}  // namespace

namespace detail {

// Hands out a view and copies no rows. The arrays are constants with static storage, so the span
// may be kept for as long as the program runs.
std::span<const SetRow> set_rows(int set) {
    // A new set needs its own array above and a case here; without the case its number falls to
    // the default and looks like a set with no rows.
    switch (set) {
        case 1:
            // The span takes its length from the array's type, here 47, so a row left unfilled
            // would be counted and seen by callers too.
            return SET_1;
        case 2:
            return SET_2;
        case 3:
            return SET_3;
        default:
            // An empty span has length zero, so for 0 or 4 a caller's loop simply runs no times
            // and needs no check of its own.
            return {};
    }
}

}  // namespace detail

// The rows come in the order written, and the group numbers in the last column run from 0 to 6
// without going back, so a reader may start a new group whenever the number changes. No key
// appears twice in the table; a new row should keep to that, since a repeated key would name two
// commands.
std::span<const Def> table() { return TABLE; }

}  // namespace kavro_editor::editor::keymap
