// The direct editing tools' list entries (watching the video, adding, the library's items, a clip's and the
// captions' values, sounds and cuts) and the finding of a library item by its id or name.
#include "kavro_editor/mcp/tools.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "kavro_core/clip_sound.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/speed.h"
#include "kavro_editor/mcp/watch.h"
#include "tool_schema.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace {

using tools::detail::choice;
using tools::detail::formed;
using tools::detail::LATEST_TIME;
using tools::detail::list_of;
using tools::detail::ranged;
using tools::detail::shape;
using tools::detail::typed;
using tools::detail::whole;
using tools::detail::word;
using watch::MOST_FRAMES;

// A time on the timeline, in seconds.
bj::object time_schema(std::string_view description = {}) { return ranged("number", 0, LATEST_TIME, description); }

// How long a clip a tool adds lasts, in seconds: from the shortest clip a trim leaves to the latest time.
bj::object length_schema() { return ranged("number", kavro_core::edits::effects::MIN_TRIMMED_SECONDS, LATEST_TIME); }

// Stretches of time; one partly before the video's start or past its end is taken for its part inside.
bj::object spans_schema() {
    // Each edge has its own range and may be negative, since a stretch may begin before the video
    // does: -2 to 3 passes and stands for 0 to 3. The schema does not tie the two edges to each
    // other.
    const auto edge = [] { return ranged("number", -LATEST_TIME, LATEST_TIME); };
    // Both edges are required, so a stretch cannot be left open at one end. The 1 asks for at
    // least one stretch in the list.
    return list_of(shape({{"start", edge()}, {"end", edge()}}, {"start", "end"}), 1);
}

// The languages a call may name, none of which is "main".
bj::object languages(std::string_view description) {
    // Filled from CAPTION_LANGUAGES at each call, so a code added there is offered here without a
    // change in this file.
    bj::array e;
    for (const auto code : tools::detail::CAPTION_LANGUAGES) {
        e.emplace_back(code);
    }
    return bj::object{{"type", "string"}, {"enum", std::move(e)}, {"description", description}};
}

// Watching the video, and the left panel's tabs.
void add_watch_tools(bj::array& out) {
    // The ${frames} and ${width} marks carry the names of arguments of this same entry, as such
    // marks do in the entries below; rename an argument and its mark together. The defaults (12
    // and 320) stand only in the sentences, not in the schema. Nothing is required, so a bare call
    // is valid. The closing true is shared with list_library alone; the entries that change the
    // project or the window pass false.
    out.emplace_back(tools::tool(
        "watch_video", "Watch the video",
        "Understand the open video before editing it, in one call: a storyboard picture of its frames (each numbered "
        "with its time), what is on screen at each frame (cut, layers, effects), every clip of the main track, the "
        "layers (texts with their words), music, effects, markers, and what is said (the captions). Call it first, "
        "then plan.",
        {{"frames", ranged("integer", 1, static_cast<double>(MOST_FRAMES),
                           "How many frames (${frames}, default 12): one in the middle of each cut when they fit, "
                           "else spread evenly.")},
         {"times",
          list_of(time_schema(), 1, static_cast<double>(MOST_FRAMES), "Exactly these moments (seconds) instead.")},
         {"width", ranged("integer", 120, 640, "Each frame's width in the picture (${width}, default 320).")}},
        {}, true));
    // Nine names, as many as the keys Alt+1 to Alt+9 named in the text. The tab is required, and a
    // name outside the list does not fit the schema.
    out.emplace_back(tools::tool("open_tab", "Open a left tab",
                                 "Open one of the left panel's tabs (Alt+1 \u2026 Alt+9 do the same).",
                                 {{"tab", choice({"Media", "Audio", "Text", "Stickers", "Effects", "Transitions",
                                                  "Captions", "Filters", "Adjustment"})}},
                                 {"tab"}, false));
}

// Putting in a text or the owner's own files.
void add_adding_tools(bj::array& out) {
    // Only the words are required. x and y are shares of the frame, with 0 in its middle: on a
    // frame 1920 pixels wide, x = 0.25 puts the text's middle 480 pixels to the right of the
    // centre, and 0.5 puts it on the right edge. The sentence has one mark, ${x}, for both, so the
    // two ranges have to stay equal.
    out.emplace_back(tools::tool(
        "add_text", "Add a text",
        "A text over the video with its words, in one undo step: at (seconds, default the playhead), length "
        "(seconds, ${length}), x / y (its middle's place from the frame's middle, as a share of the frame: ${x}, "
        "left/top to right/bottom), size (font size in pixels at the frame's size, ${size}), color (#rrggbb). Answers "
        "its layer id (for set_clip).",
        {{"text", formed(tools::detail::WORDS_PATTERN)},
         {"at", time_schema()},
         {"length", length_schema()},
         {"x", ranged("number", -0.5, 0.5)},
         {"y", ranged("number", -0.5, 0.5)},
         {"size", ranged("number", 1, 2000)},
         {"color", formed(tools::detail::COLOUR_PATTERN)}},
        {"text"}, false));
    // The schema asks only that each path is a string; whether a file is there can't be told from
    // it. The default of to_track is told in the sentence alone, so whatever runs the tool has to
    // apply it when the argument is left out.
    out.emplace_back(tools::tool("import_files", "Add own files",
                                 "Read pictures, clips or sound files from this computer into the project's Media; "
                                 "to_track (default true) also puts the pictures and clips at the end of an own "
                                 "video's main track.",
                                 {{"paths", list_of(typed("string"), 1)}, {"to_track", typed("boolean")}}, {"paths"},
                                 false));
}

// The library's items, and putting its transitions, effects and filters on the video.
void add_library_tools(bj::array& out) {
    // kind is required, since the library's items are listed one kind at a time. The sentence
    // names the tools that take the names found here; a new tool that takes library items belongs
    // in it too, and a new kind belongs in both the sentence and the choice.
    out.emplace_back(tools::tool(
        "list_library", "The library's items",
        "Names (and ids) of what apply_transition, apply_effect, apply_filter, add_music and set_captions (style) "
        "take: kind transition, effect, filter, music, sound or caption; search narrows it. kept: on this computer "
        "already (others download when used).",
        {{"kind", choice({"transition", "effect", "filter", "music", "sound", "caption"})},
         {"search", typed("string")},
         {"limit", ranged("integer", 1, 1000, "At most so many (${limit}, default 80).")}},
        {"kind"}, true));
    // The cut point counts from 1 because it is named after the cut behind it: 1 lies between cuts
    // 0 and 1, and there is none before cut 0. The length's limits are the core's own constants,
    // so the schema follows when they change.
    out.emplace_back(tools::tool(
        "apply_transition", "Put a transition on a cut point",
        "A transition by its name or id (list_library) between two cuts: cut_point N is between cut index N-1 and N "
        "(default: the selected one, else the nearest to the playhead); seconds sets its length (${seconds}).",
        {{"name", word()},
         {"cut_point", ranged("integer", 1, tools::detail::MOST_WHOLE)},
         {"seconds",
          ranged("number", kavro_core::edits::transitions::MIN_LENGTH, kavro_core::edits::transitions::MAX_LENGTH)}},
        {"name"}, false));
    // The time and the length use the same schemas as add_text, so an effect can be no shorter
    // than the shortest clip a trim leaves. Only the name is required.
    out.emplace_back(tools::tool("apply_effect", "Add an effect",
                                 "An effect clip by name or id (list_library) on the effects track: at (seconds, "
                                 "default the playhead), length (seconds, ${length}).",
                                 {{"name", word()}, {"at", time_schema()}, {"length", length_schema()}}, {"name"},
                                 false));
    // Neither cut nor layer is required, as the sentence gives a fallback for a call with neither.
    // A cut is named by its whole-number index and a layer by its id, hence the two different
    // types.
    out.emplace_back(tools::tool("apply_filter", "Put a filter on a clip",
                                 "A filter (look) by name or id (list_library) on a cut (index) or a layer (id); "
                                 "neither: the selection, else the cut at the playhead.",
                                 {{"name", word()}, {"cut", whole()}, {"layer", word()}}, {"name"}, false));
}

// A clip's settings, and the captions from the speech and their look.
void add_clip_and_caption_tools(bj::array& out) {
    // No argument is required here, not even the clip: four arguments can name it, and the schema
    // has no way in this table to ask for one of them. Opacity and scale are percentages, unlike x
    // and y, which are shares: opacity 50 is half, while x = 0.5 is half a frame. The volume and
    // speed limits come from the core, so this entry follows a change there. The single mark ${x}
    // speaks for y too, so keep both ranges the same.
    out.emplace_back(tools::tool(
        "set_clip", "Change a clip",
        "Change a clip in one undo step: cut (main track index), layer (id) or music (id) \u2014 or just id. fit "
        "\"fill\" makes a clip of another shape (16:9 b-roll in a 9:16 reel) fill the frame, \"fit\" puts it back "
        "whole. Any of opacity (${opacity}), scale (%, ${scale}, 100 = its own size), x / y (its middle's place as a "
        "share of the frame from the middle, ${x}), rotate (degrees, ${rotate}), volume (dB, ${volume}, 0 = as it is), "
        "speed (${speed}). Music takes volume only.",
        {{"cut", whole()},
         {"layer", word()},
         {"music", word()},
         {"id", word()},
         {"fit", choice({"fill", "fit"})},
         {"opacity", ranged("number", 0, 100)},
         // A picture's box is scaled 0.05 to 5 times, placed up to twice the frame's size from its middle, and
         // turned up to ten times round (a turn that is keyed may go past a half turn).
         {"scale", ranged("number", 5, 500)},
         {"x", ranged("number", -2, 2)},
         {"y", ranged("number", -2, 2)},
         {"rotate", ranged("number", -3600, 3600)},
         {"volume", ranged("number", kavro_core::clip_sound::MIN_VOLUME_DB, kavro_core::clip_sound::MAX_VOLUME_DB)},
         {"speed", ranged("number", kavro_core::speed::MIN_SPEED, kavro_core::speed::MAX_SPEED)}},
        {}, false));
    // Leaving the language out is a valid choice with its own meaning, finding the language from
    // the speech, so it must not become required.
    out.emplace_back(tools::tool(
        "auto_captions", "Captions from the speech",
        "Hear the video's speech on this computer (free; the speech model is downloaded the first time) and make the "
        "main captions from it \u2014 one undo step. Answers when done. language: a two-letter code (${language}), or "
        "none to find it; quality fast (English) or better (other languages).",
        {{"language", languages("The language spoken.")}, {"quality", choice({"fast", "better"})}}, {}, false));
    // Here y is a percentage of the height from the top, not a share from the middle as in
    // add_text and set_clip: 50 is the middle here and 0 is the middle there. size is a factor on
    // the style's own size, not pixels: 2 is twice as large.
    out.emplace_back(tools::tool(
        "set_captions", "Captions' look and place",
        "The main captions: on (show / hide), style (a caption style's name or id \u2014 list_library kind caption), "
        "y (where they sit, % of the height from the top, ${y}), size (${size}, 1 = the style's own), "
        "text_color / highlight_color (#rrggbb). One undo step. watch_video shows them on its frames.",
        {{"on", typed("boolean")},
         {"style", word()},
         {"y", ranged("number", 5, 95)},
         {"size", ranged("number", 0.5, 2)},
         {"text_color", formed(tools::detail::COLOUR_PATTERN)},
         {"highlight_color", formed(tools::detail::COLOUR_PATTERN)}},
        {}, false));
}

// Music and sounds, and cutting stretches of time out.
void add_sound_and_cut_tools(bj::array& out) {
    // Neither name nor path is required, because either one can say which sound is meant.
    out.emplace_back(tools::tool(
        "add_music", "Add music or a sound",
        "Music or a sound effect at a time (at, seconds; default the playhead): from the Kavro library by name or id "
        "(list_library kind music / sound), or a sound file on this computer (path). kind: music (default) or sound.",
        {{"name", word()}, {"path", typed("string")}, {"kind", choice({"music", "sound"})}, {"at", time_schema()}}, {},
        false));
    // Takes the same list as keep_only with the opposite result: in a ten-second video, the
    // stretch 2 to 5 leaves seven seconds here and three there. The times are those of the
    // timeline before the call, so a later stretch is not to be shifted for an earlier one.
    out.emplace_back(tools::tool(
        "cut_out", "Cut stretches out",
        "Take stretches of time (seconds on the timeline now) out of the video on every track at once \u2014 "
        "pictures, layers, music, effects and captions move up together. One undo step. For an own video (one you put "
        "files in).",
        {{"spans", spans_schema()}}, {"spans"}, false));
    // Shares its schema with cut_out, so a change of the stretches' form reaches both.
    out.emplace_back(tools::tool(
        "keep_only", "Keep only some stretches",
        "Keep only these stretches of time (seconds on the timeline now), in order, and take out everything else on "
        "every track \u2014 the quickest way to cut a long recording down to its best parts. Captions follow. One undo "
        "step.",
        {{"spans", spans_schema()}}, {"spans"}, false));
    // Without an index the call means all the gaps, so the index has to stay optional.
    out.emplace_back(tools::tool("close_gaps", "Close gaps",
                                 "Close the main track's black gaps (all, or the one at index).", {{"index", whole()}},
                                 {}, false));
}

}  // namespace

bj::object direct::entry_json(const Entry& e) {
    // kept is the flag that list_library's sentence explains: the item is on this computer
    // already.
    return bj::object{{"id", e.id}, {"name", e.name}, {"group", e.group}, {"kept", e.kept}};
}

// Four tests from strict to loose, each run over all the entries before the next is tried. With
// "Fade out" listed before "Fade", the query "fade" gives "Fade", because the whole-name test
// comes before the part-of-name test; "fad" gives "Fade out", the first that contains it. Among
// equals the earlier entry wins, so the order of the entries matters.
std::optional<direct::Entry> direct::find(std::span<const Entry> entries, std::string_view query) {
    const auto lower = [](std::string_view s) {
        std::string out(s);
        // Works byte by byte, and takes unsigned char because std::tolower is undefined for the
        // negative values a plain char can have. A letter of several UTF-8 bytes is not turned to
        // lower case in the C locale.
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    const std::string q = lower(query);
    // std::function lets lambdas of different types stand in one array. The id is compared as
    // given in the first test, so case counts there; the last test finds a part of an id in either
    // case.
    const std::function<bool(const Entry&)> passes[] = {
        [&](const Entry& e) { return e.id == query; },
        [&](const Entry& e) { return lower(e.name) == q; },
        [&](const Entry& e) { return lower(e.name).find(q) != std::string::npos; },
        [&](const Entry& e) { return lower(e.id).find(q) != std::string::npos; },
    };
    for (const auto& pass : passes) {
        const auto it = std::find_if(entries.begin(), entries.end(), pass);
        if (it != entries.end()) {
            // The entry is copied out, so the result does not depend on how long the caller's
            // entries live.
            return *it;
        }
    }
    // Reached only when all four tests fail on each entry, or when there are no entries.
    return std::nullopt;
}

bj::array direct::list() { return tools::detail::direct_table(); }

// Builds the table anew at each call. The entries stand in the order of these calls, so moving a
// call moves its whole group in the list.
bj::array tools::detail::direct_table() {
    bj::array out;
    add_watch_tools(out);
    add_adding_tools(out);
    add_library_tools(out);
    add_clip_and_caption_tools(out);
    add_sound_and_cut_tools(out);
    return out;
}

}  // namespace kavro_editor::mcp
