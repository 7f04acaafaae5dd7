// The outside tool that adds files from this computer to the open project: each path checked first, then the
// editor's own import, answered from what that import itself added and left out.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/model.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "mcp_kit.h"

namespace kavro_editor::app::mcp_tools::kit {

using mcp::Call;
using mcp::Reply;

namespace {

// How many of the files an import did not use are named in its answer; the rest are counted.
constexpr std::size_t NAMED_LEFT_OUT = 10;

// The files an import did not use, each named with why, as one line.
std::string left_out_of(const std::vector<kavro_media::import::Failure>& failed) {
    std::string out;
    for (std::size_t i = 0; i < failed.size() && i < NAMED_LEFT_OUT; ++i) {
        out += fmt::format("{}{}: {}", out.empty() ? "" : " ", kavro_core::utf8::quotable(failed[i].name),
                           failed[i].sentence);
    }
    if (failed.size() > NAMED_LEFT_OUT) {
        out += fmt::format(" ({} more files weren't added.)", failed.size() - NAMED_LEFT_OUT);
    }
    return out;
}

// The answer to a finished import, from what the import itself added: a success whenever anything was added, with
// the files not used after it; those files as the failure when nothing was. Asked to put files on the main track, it
// says which stayed in Media and why: sounds always do (the main track holds pictures and clips), and an own video's
// main track is the only one files are put on.
Reply imported(const editor::EditorState& ed, const editor::media_actions::ReadAdded& added, bool to_track) {
    const std::string refused = left_out_of(added.failed);
    const std::size_t media = added.media + added.sounds;
    if (media == 0 && !refused.empty()) {
        return fail(refused);
    }
    std::string said = fmt::format("Added {} file(s) to Media", media);
    if (added.placed > 0) {
        said += fmt::format("; {} on the main track", added.placed);
    }
    said += ".";
    if (to_track && added.media > added.placed) {
        said += kavro_core::model::is_own(ed.doc.project)
                    ? " The main track took none of the pictures and clips."
                    : " Files go on the main track of an own video only: the pictures and clips are in Media.";
    }
    if (to_track && added.sounds > 0) {
        said += " Sounds stay in Media: add_music with a sound's path puts it on the timeline.";
    }
    if (!refused.empty()) {
        said += " Not used: " + refused;
    }
    return Reply::text(said);
}

// Why paths that are no regular files can't be added, each named under what it is instead, so that one answer tells
// the caller all it must mend; none when every path is a file.
std::optional<std::string> not_files(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> missing;
    std::vector<std::string> folders;
    std::vector<std::string> others;
    for (const auto& f : files) {
        std::error_code ec;
        const auto status = std::filesystem::status(f, ec);
        if (std::filesystem::is_regular_file(status)) continue;
        auto& list = std::filesystem::is_directory(status) ? folders
                     : std::filesystem::exists(status)     ? others
                                                           : missing;
        list.push_back(kavro_core::utf8::quotable(f.string()));
    }
    std::vector<std::string> said;
    if (!missing.empty()) said.push_back(fmt::format("Not found on this computer: {}.", fmt::join(missing, ", ")));
    if (folders.size() == 1) said.push_back(fmt::format("{} is a folder: name the files in it.", folders.front()));
    if (folders.size() > 1) {
        said.push_back(fmt::format("{} are folders: name the files in them.", fmt::join(folders, ", ")));
    }
    if (!others.empty()) said.push_back(fmt::format("Not a file that can be added: {}.", fmt::join(others, ", ")));
    if (said.empty()) return std::nullopt;
    return fmt::format("{}", fmt::join(said, " "));
}

}  // namespace

std::optional<Wait> import_files(KavroApp& app, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return after_frames(std::move(call), fail(NO_PROJECT), 0);
    }
    std::vector<std::filesystem::path> files;
    if (const auto* paths = arg(call, "paths"); paths != nullptr && paths->is_array()) {
        for (const auto& p : paths->get_array()) {
            if (p.is_string()) {
                files.emplace_back(std::string(p.get_string()));
            }
        }
    }
    if (files.empty()) {
        return after_frames(std::move(call), fail("paths: the files to add (full paths on this computer)."), 0);
    }
    if (const auto refused = not_files(files)) {
        return after_frames(std::move(call), fail(*refused), 0);
    }
    const std::string project = ed->id;
    const auto* asked = arg(call, "to_track");
    const bool to_track = asked == nullptr || !asked->is_bool() || asked->get_bool();
    const std::uint64_t number = app.editor_import(std::move(files), to_track);
    return Wait{std::move(call),
                [number, project, to_track](KavroApp& a, kavro_os::window::Context&) -> std::optional<Reply> {
                    const auto* e = a.editor();
                    if (e == nullptr || e->id != project) {
                        return fail("The project was closed while its files were read.");
                    }
                    const auto added = a.imported(number);
                    if (!added) {
                        return std::nullopt;
                    }
                    return imported(*e, *added, to_track);
                },
                LONG_WAIT_FRAMES, "The files took too long to read."};
}

}  // namespace kavro_editor::app::mcp_tools::kit
