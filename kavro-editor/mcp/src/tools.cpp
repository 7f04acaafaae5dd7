// The tools' list the server answers tools/list with: each tool's name, title, description and argument schema,
// in the order the list gives them (the screen and recording tools in screen_tools.cpp, the direct editing tools in
// direct_tools.cpp).
#include "kavro_editor/mcp/tools.h"

#include <utility>

#include "tool_schema.h"

namespace kavro_editor::mcp {

namespace bj = boost::json;

namespace tools::detail {

bj::object typed(std::string_view type, std::string_view description) {
    bj::object p{{"type", type}};
    if (!description.empty()) {
        p["description"] = description;
    }
    return p;
}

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

bj::object ranged(std::string_view type, std::optional<double> least, std::optional<double> most,
                  std::string_view description) {
    // The bounds come last, so that leaving them out of the list moves no other key.
    bj::object p = typed(type, description);
    if (least) {
        p["minimum"] = *least;
    }
    if (most) {
        p["maximum"] = *most;
    }
    return p;
}

bj::array shown(bj::array entries) {
    for (auto& entry : entries) {
        auto& properties = entry.at("inputSchema").at("properties").as_object();
        for (auto& property : properties) {
            auto& p = property.value().as_object();
            p.erase("maximum");
            p.erase("minimum");
        }
    }
    return entries;
}

}  // namespace tools::detail

namespace {

using tools::detail::choice;
using tools::detail::ranged;
using tools::detail::typed;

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
                    {{"max_width", ranged("integer", 16, std::nullopt,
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

bj::array tools::detail::table() {
    bj::array out;
    add_window_tools(out);
    tools::detail::add_input_tools(out);
    add_project_tools(out);
    add_edit_tools(out);
    tools::detail::add_recording_tools(out);
    add_timeline_and_caption_tools(out);
    add_history_and_export_tools(out);
    for (auto& entry : direct_table()) {
        out.push_back(std::move(entry));
    }
    return out;
}

bj::array tools::list() { return detail::shown(detail::table()); }

bool tools::exists(std::string_view name) {
    for (const auto& entry : list()) {
        const auto* n = entry.is_object() ? entry.get_object().if_contains("name") : nullptr;
        if (n != nullptr && n->is_string() && n->get_string() == name) {
            return true;
        }
    }
    return false;
}

}  // namespace kavro_editor::mcp
