#include "kavro_editor/mcp/tools.h"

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
    out.emplace_back(tool("get_state", "Kavro's state",
                          "Where Kavro is (home, editor \u2026), the open project, its length, the playhead, what is "
                          "selected, the window's size in points.",
                          {}, {}, true));
    out.emplace_back(tool("screenshot", "Screenshot of Kavro",
                          "A picture of the whole Kavro window, one pixel a point: its pixels are the coordinates "
                          "click, drag and scroll take.",
                          {{"max_width", typed("integer",
                                               "Make the picture at most this wide (pixels); coordinates "
                                               "then scale by window width / picture width.")}},
                          {}, true));
    out.emplace_back(tool("get_timeline", "The whole timeline",
                          "The open project's timeline: shape, frame rate, length, playhead, selection, the main "
                          "track's clips and gaps (times, files, speed, transitions), every layer (pictures, clips, "
                          "texts, stickers), music and sounds, effects, markers, captions.",
                          {{"full", typed("boolean", "Every field of every clip (long). Off: the main facts.")}}, {},
                          true));
    out.emplace_back(tool("list_actions", "The editor's actions",
                          "Every action of the editor (split, delete, copy, paste, undo, play, zoom, markers, speed "
                          "\u2026): id, name, keys.",
                          {}, {}, true));
    out.emplace_back(tool("run_action", "Run an editor action",
                          "Run one of the editor's actions by id (list_actions) on what is selected / at the playhead "
                          "\u2014 as its keys would.",
                          {{"id", typed("string")}}, {"id"}, false));
    out.emplace_back(tool("set_playhead", "Move the playhead", "Put the playhead at a time (seconds).",
                          {{"seconds", typed("number")}}, {"seconds"}, false));
    out.emplace_back(
        tool("select", "Select",
             "Select a clip: kind \"cut\" (main track, by index), \"overlay\" (a layer, by id), or "
             "\"none\".",
             {{"kind", choice({"cut", "overlay", "none"})}, {"index", typed("integer")}, {"id", typed("string")}},
             {"kind"}, false));
    out.emplace_back(tool("new_project", "New project", "Make an empty project and open it.",
                          {{"shape", typed("string",
                                           "\"16:9\", \"9:16\", \"1:1\", \"4:5\", \"4:3\", \"21:9\" or "
                                           "\"original\" (the first picture's).")}},
                          {}, false));
    out.emplace_back(tool("undo", "Undo", "Undo the last change.", {}, {}, false));
    out.emplace_back(tool("redo", "Redo", "Redo what was undone.", {}, {}, false));
    out.emplace_back(tool(
        "export", "Export",
        "Export the video. With start (or any setting) it runs in the background at once: resolution (\"720p\", "
        "\"1080p\", \"2k\", \"4k\" \u2026), fps, format (mp4, mov, webm \u2026), name, folder; wait: true answers once "
        "the file is made (else get_state shows how far). Without them: the export window opens to set by hand (click "
        "its Export button). A file is never overwritten.",
        {{"start", typed("boolean")},
         {"resolution", typed("string")},
         {"fps", typed("number")},
         {"format", typed("string")},
         {"name", typed("string")},
         {"folder", typed("string")},
         {"wait", typed("boolean")}},
        {}, false));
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

bj::array direct::list() {
    bj::array out;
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
    return out;
}

}  // namespace kavro_editor::mcp
