// The tools' list the server answers tools/list with: each tool's name, title, description and argument schema,
// in the order the list gives them (the screen and recording tools in screen_tools.cpp, the direct editing tools in
// direct_tools.cpp).
#include "kavro_editor/mcp/tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "tool_schema.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace tools::detail {

// An empty description leaves the key out altogether, so a reader tests for its presence and not
// for "". ranged, formed, list_of and shape build on this and add their own keys; choice and
// language_choice write the same base by hand.
bj::object typed(std::string_view type, std::string_view description) {
    bj::object p{{"type", type}};
    if (!description.empty()) {
        p["description"] = description;
    }
    return p;
}

// The words keep the order they are given in, which is also the order range_words joins them:
// {"copy_main", "empty"} reads as "copy_main|empty".
bj::object choice(std::initializer_list<std::string_view> values, std::string_view description) {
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

// Both bounds are inclusive and stored as doubles even when `type` is "integer", so code reading
// them back must take any kind of number, as number_words does, and not ask for an int64. A bound
// that isn't given leaves no key.
bj::object ranged(std::string_view type, std::optional<double> least, std::optional<double> most,
                  std::string_view description) {
    bj::object p = typed(type, description);
    if (least) {
        p["minimum"] = *least;
    }
    if (most) {
        p["maximum"] = *most;
    }
    return p;
}

bj::object whole(std::string_view description, double most) { return ranged("integer", 0, most, description); }

bj::object word(std::string_view description) { return formed(WORD_PATTERN, description); }

// The pattern is only stored here; no text is matched against it while the list is built.
bj::object formed(std::string_view pattern, std::string_view description) {
    bj::object p = typed("string", description);
    p["pattern"] = pattern;
    return p;
}

// The limits count items, not their values, and range_words doesn't read "minItems" or "maxItems":
// a "${path}" that names a list is replaced by nothing. To put bounds into words, name a property
// of the items instead, as in "zooms[].scale".
bj::object list_of(bj::object items, std::optional<double> least, std::optional<double> most,
                   std::string_view description) {
    bj::object p = typed("array", description);
    p["items"] = std::move(items);
    if (least) {
        p["minItems"] = *least;
    }
    if (most) {
        p["maxItems"] = *most;
    }
    return p;
}

bj::object shape(bj::object properties, std::initializer_list<std::string_view> required,
                 std::string_view description) {
    bj::object p = typed("object", description);
    p["properties"] = std::move(properties);
    // Without required keys the schema has no "required" at all, whereas tool() writes an empty
    // list for a tool's own arguments.
    if (required.size() > 0) {
        bj::array r;
        for (const auto k : required) {
            r.emplace_back(k);
        }
        p["required"] = std::move(r);
    }
    // This closes the object: under JSON Schema a key that isn't in `properties` fails the check,
    // so a new field must be added there before a call may send it.
    p["additionalProperties"] = false;
    return p;
}

namespace {

// Takes signed, unsigned and floating numbers alike; to_number throws on a value that is no
// number, so a bound in a schema must be numeric.
std::string number_words(const bj::value& v) { return fmt::format("{}", v.to_number<double>()); }

// The schema at `path` under `properties` ("pointer.size", "zooms[].scale"); none when there is none.
const bj::object* schema_at(const bj::object& properties, std::string_view path) {
    // `level` is the property map the next key is looked up in, `found` the schema the last key
    // led to. An empty path never enters the loop and gives none. The result points into
    // `properties` and lives no longer than that object stays unchanged.
    const bj::object* level = &properties;
    const bj::object* found = nullptr;
    while (!path.empty()) {
        // Each turn takes one key off the front: "zooms[].scale" gives the key "zooms[]" and
        // leaves "scale", then gives "scale" and leaves nothing, which ends the loop.
        const std::size_t dot = path.find('.');
        std::string_view key = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        // The "[]" belongs to the path's notation, not to the property's name, so it is taken off
        // before the lookup: the map holds "zooms".
        const bool items = key.ends_with("[]");
        if (items) key.remove_suffix(2);
        // `level` is null when the schema before had no "properties", so a path that goes on below
        // a plain number or text ends in none instead of reading through a null pointer.
        const auto* p = level != nullptr ? level->if_contains(key) : nullptr;
        found = p != nullptr ? p->if_object() : nullptr;
        // With "[]" the step goes on from the list to the schema of one item, since a list has no
        // "properties" of its own: "texts[].index" is found, "texts.index" is not.
        if (found != nullptr && items) {
            const auto* i = found->if_contains("items");
            found = i != nullptr ? i->if_object() : nullptr;
        }
        if (found == nullptr) return nullptr;
        const auto* inner = found->if_contains("properties");
        level = inner != nullptr ? inner->if_object() : nullptr;
    }
    return found;
}

// Every "description" under a schema's properties, at every depth, written with `with_ranges`.
void write_ranges(bj::object& schema, const bj::object& top) {
    // Goes down through "properties" and "items" before writing this schema's own description.
    // `top` stays the tool's whole property map at every depth, so a path in a nested description
    // starts from the tool's arguments and not from the schema it stands in.
    for (const std::string_view nested : {"properties", "items"}) {
        auto* inner = schema.if_contains(nested);
        if (inner == nullptr || !inner->is_object()) continue;
        if (nested == "items") {
            write_ranges(inner->as_object(), top);
            continue;
        }
        // "properties" maps names to schemas, so its values are visited one by one; an argument
        // that is itself called "description" or "items" is thus taken as an argument and not as a
        // keyword.
        for (auto& property : inner->as_object()) {
            if (property.value().is_object()) write_ranges(property.value().as_object(), top);
        }
    }
    // The text is replaced in place and no key is added or removed. That keeps `top` valid while
    // it is walked, though it is part of the same tree. with_ranges returns a string of its own
    // before the old text is overwritten.
    if (auto* d = schema.if_contains("description"); d != nullptr && d->is_string()) {
        *d = with_ranges(d->get_string(), top);
    }
}

}  // namespace

// The first form that fits wins: the list of words, then both bounds together, then a single
// bound. A schema with none of them gives an empty text, and its "${path}" vanishes from the
// description.
std::string range_words(const bj::object& schema) {
    if (const auto* words = schema.if_contains("enum"); words != nullptr && words->is_array()) {
        std::string out;
        for (const auto& w : words->get_array()) {
            out += (out.empty() ? "" : "|") + (w.is_string() ? std::string(w.get_string()) : std::string("null"));
        }
        return out;
    }
    const auto* least = schema.if_contains("minimum");
    const auto* most = schema.if_contains("maximum");
    const auto* above = schema.if_contains("exclusiveMinimum");
    // A range from a negative number gets a spaced ellipsis, because a dash next to a minus sign
    // is hard to read: -0.5 and 0.5 give "-0.5 … 0.5", while 16 and 16384 give "16–16384".
    if (least != nullptr && most != nullptr) {
        const bool negative = least->to_number<double>() < 0;
        return fmt::format("{}{}{}", number_words(*least), negative ? " \u2026 " : "\u2013", number_words(*most));
    }
    if (above != nullptr) return "more than " + number_words(*above);
    if (least != nullptr) return "at least " + number_words(*least);
    if (most != nullptr) return "at most " + number_words(*most);
    return {};
}

std::string with_ranges(std::string_view text, const bj::object& properties) {
    std::string out;
    while (true) {
        // When no "${" is left, `close` takes the same npos as `open`, so the one test below
        // covers both a text without a path and a "${" that is never closed; the rest is then
        // copied as it stands.
        const std::size_t open = text.find("${");
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            out += text;
            return out;
        }
        // The path lies between the two opening characters and the brace: "(pixels, ${max_width})"
        // looks up "max_width" and becomes "(pixels, 16–16384)".
        const auto* schema = schema_at(properties, text.substr(open + 2, close - open - 2));
        out += text.substr(0, open);
        out += schema != nullptr ? range_words(*schema) : std::string(text.substr(open, close + 1 - open));
        // What was written in goes to `out` and isn't searched again, so words from a schema are
        // never expanded themselves, and the loop ends because `text` gets shorter each turn.
        text.remove_prefix(close + 1);
    }
}

}  // namespace tools::detail

namespace {

using tools::detail::choice;
using tools::detail::formed;
using tools::detail::list_of;
using tools::detail::ranged;
using tools::detail::shape;
using tools::detail::typed;
using tools::detail::whole;
using tools::detail::word;

// The captions' languages a call may name; with "main" first for the tools that read the main captions too.
bj::object language_choice(bool main, std::string_view description = {}) {
    // Built by hand because choice() takes a fixed initializer list, which can't hold "main" on a
    // condition or be filled from the table of languages.
    bj::array e;
    if (main) {
        e.emplace_back("main");
    }
    for (const auto code : tools::detail::CAPTION_LANGUAGES) {
        e.emplace_back(code);
    }
    bj::object p{{"type", "string"}, {"enum", std::move(e)}};
    if (!description.empty()) {
        p["description"] = description;
    }
    return p;
}

// An export option given as a text or a number alike (1080 and "1080" are the same); the export settings say
// which they take.
bj::object text_or_number() { return bj::object{{"type", bj::array{"string", "number"}}}; }

// The order of these calls is the order of the list. The screenshot comes last here because
// table() puts the input tools straight after it.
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
                    {{"max_width", ranged("integer", 16, 16384,
                                          "Make the picture at most this wide (pixels, ${max_width}); coordinates "
                                          "then scale by window width / picture width.")}},
                    {}, true));
}

// The projects on this computer: listing, opening, making one, going back home.
void add_project_tools(bj::array& out) {
    out.emplace_back(tools::tool("list_projects", "Projects",
                                 "The projects on this computer: id, name, length, shape, last changed.", {}, {},
                                 true));
    out.emplace_back(tools::tool("open_project", "Open a project",
                                 "Open a project in the editor by its id (list_projects).", {{"id", word()}}, {"id"},
                                 false));
    // Neither argument is required. The name's pattern also matches an empty text, unlike word(),
    // which asks for at least one visible character.
    out.emplace_back(tools::tool("new_project", "New project", "Make an empty project and open it.",
                                 {{"name", formed(tools::detail::NAME_PATTERN)},
                                  {"shape", choice({"16:9", "9:16", "1:1", "4:5", "4:3", "21:9", "original"},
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
                    {{"id", word()}}, {"id"}, false));
    out.emplace_back(tools::tool("set_playhead", "Move the playhead", "Put the playhead at a time (seconds).",
                                 {{"seconds", ranged("number", 0, tools::detail::LATEST_TIME)}}, {"seconds"}, false));
    // Only "kind" is required: whether "index" or "id" goes with it depends on the kind, which the
    // schema leaves to the description. This entry stays last, as the recording tools follow it in
    // the list.
    out.emplace_back(
        tools::tool("select", "Select",
                    "Select a clip: kind \"cut\" (main track, by index), \"overlay\" (a layer, by id), "
                    "\"music\", \"effect\", \"marker\" (by id), \"caption\" (by index), \"voice\", or \"none\".",
                    {{"kind", choice({"cut", "overlay", "music", "effect", "marker", "caption", "voice", "none"})},
                     {"index", whole()},
                     {"id", word()}},
                    {"kind"}, false));
}

// The project's timelines, and its captions in each language.
void add_timeline_and_caption_tools(bj::array& out) {
    out.emplace_back(
        tools::tool("list_timelines", "Timelines",
                    "The open project's timelines in their tabs' order: id, name, open, pinned. Each has its own "
                    "clips, captions, shape and undo.",
                    {}, {}, true));
    // Both keys are optional to the schema, since either one can name the timeline.
    out.emplace_back(
        tools::tool("switch_timeline", "Switch timeline",
                    "Open another timeline of the project (by id or name, list_timelines); get_timeline then "
                    "reads it.",
                    {{"id", word()}, {"name", word()}}, {}, false));
    out.emplace_back(
        tools::tool("list_caption_languages", "Caption languages",
                    "The open project's captions: the main ones (lang \"main\") and each other language \u2014 "
                    "code, name, shown, how many captions.",
                    {}, {}, true));
    out.emplace_back(
        tools::tool("get_captions", "A language's captions",
                    "Every caption of one language, in order: index, start and end (seconds), its words. lang: "
                    "\"main\" or a language's code (list_caption_languages).",
                    {{"lang", language_choice(true)}}, {"lang"}, true));
    // "main" is left out of the choice, as the main captions aren't a language to add. "${lang}"
    // in the argument's description becomes the codes joined by bars, "en|ur|hi|…|ko", so a
    // language added to CAPTION_LANGUAGES shows up here by itself.
    out.emplace_back(tools::tool(
        "add_caption_language", "Add a caption language",
        "Add captions in another language (at most 4 a video): start \"copy_main\" copies the main "
        "captions' timing and words \u2014 then translate them with set_caption_texts \u2014 or "
        "\"empty\".",
        {{"lang", language_choice(false, "Two-letter code: ${lang}.")}, {"start", choice({"copy_main", "empty"})}},
        {"lang"}, false));
    // The list needs at least one item, and each item needs both its index and its text. The
    // text's pattern lets line breaks through but no tab, and an empty text matches it too.
    out.emplace_back(tools::tool(
        "set_caption_texts", "Write a language's captions",
        "Give captions new words caption by caption \u2014 a translation into a caption language, or lang \"main\" to "
        "put misheard words right; each caption keeps its time. One undo step.",
        {{"lang", language_choice(true)},
         {"texts",
          list_of(shape({{"index", whole()}, {"text", formed(tools::detail::WORDS_PATTERN)}}, {"index", "text"}), 1)}},
        {"lang", "texts"}, false));
}

// Undo, redo and the export.
void add_history_and_export_tools(bj::array& out) {
    out.emplace_back(tools::tool("undo", "Undo", "Undo the last change.", {}, {}, false));
    out.emplace_back(tools::tool("redo", "Redo", "Redo what was undone.", {}, {}, false));
    // Nothing is required, so a call without arguments passes the schema. "${range}" is filled
    // from the "range" argument below and reads "all|inout|selection"; renaming that argument
    // means changing the path in the text too.
    out.emplace_back(tools::tool(
        "export", "Export",
        "Export the video. With start (or any setting) it runs in the background at once: resolution (\"720p\", "
        "\"1080p\", \"2k\", \"4k\" \u2026), fps, format (mp4, mov, webm \u2026), codec, bitrate, range (${range}), "
        "name, folder; wait: true answers once the file is made (else get_state shows how far). Without "
        "them: the export window opens to set by hand (click its Export button). A file is never overwritten.",
        {{"start", typed("boolean")},
         {"resolution", text_or_number()},
         {"fps", text_or_number()},
         {"format", text_or_number()},
         {"codec", text_or_number()},
         {"bitrate", text_or_number()},
         {"range", choice({"all", "inout", "selection"})},
         {"name", typed("string")},
         {"folder", typed("string")},
         {"wait", typed("boolean")}},
        {}, false));
}

}  // namespace

bj::value tools::tool(std::string_view name, std::string_view title, std::string_view description,
                      bj::object properties, std::initializer_list<std::string_view> required, bool read_only) {
    // Written even when empty, so a tool without required arguments has "required": [].
    bj::array req;
    for (const auto r : required) {
        req.emplace_back(r);
    }
    // The bounds and words a description gives are written from the schema itself.
    bj::object wrapper{{"properties", std::move(properties)}};
    // write_ranges expects a schema with a "properties" key, so the bare map of arguments is
    // wrapped in one for the walk and taken out again afterwards.
    detail::write_ranges(wrapper, wrapper.at("properties").as_object());
    properties = std::move(wrapper.at("properties").as_object());
    // This needs the map back from the wrapper, and must come before the map is moved into
    // "inputSchema" below; on an emptied map every "${path}" would stay unfilled.
    const std::string words = detail::with_ranges(description, properties);
    // Only the title and `read_only` differ between the tools' annotations; the other two hints
    // are the same for every tool made here.
    return bj::object{
        {"name", name},
        {"title", title},
        {"description", words},
        {"inputSchema",
         bj::object{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(req)}}},
        {"annotations",
         bj::object{
             {"title", title}, {"readOnlyHint", read_only}, {"destructiveHint", false}, {"openWorldHint", false}}}};
}

bj::array tools::detail::table() {
    bj::array out;
    add_window_tools(out);
    tools::detail::add_input_tools(out);
    add_project_tools(out);
    add_edit_tools(out);
    tools::detail::add_recording_tools(out);
    add_timeline_and_caption_tools(out);
    add_history_and_export_tools(out);
    // The array returned lives until the loop ends, so its entries can be moved out instead of
    // copied. They come after all the others.
    for (auto& entry : direct_table()) {
        out.push_back(std::move(entry));
    }
    return out;
}

bj::array tools::list() { return detail::table(); }

// Builds the whole list anew on each call and compares names exactly, case included. Taking the
// names from the list itself means that a tool added to it is known here without a second table.
bool tools::exists(std::string_view name) {
    for (const auto& entry : list()) {
        const auto* n = entry.is_object() ? entry.get_object().if_contains("name") : nullptr;
        if (n != nullptr && n->is_string() && n->get_string() == name) {
            return true;
        }
    }
    return false;
}

bool tools::heavy(std::string_view name) {
    // What each holds while it works: decoders and pictures of the storyboard, of the export, of the files read,
    // of the sound heard.
    static constexpr std::string_view HEAVY[] = {"watch_video", "export", "import_files", "auto_captions"};
    // Names are compared as text and not checked against the list: an unknown name counts as not
    // heavy, and a tool that is renamed must be renamed in HEAVY too.
    return std::find(std::begin(HEAVY), std::end(HEAVY), name) != std::end(HEAVY);
}

}  // namespace kavro_editor::mcp
