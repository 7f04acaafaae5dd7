// The outside tool that adds files from this computer to the open project: each path checked first for what it
// names (by the rule every tool taking a path shares), each file taken once however often it is named, then the
// editor's own import, answered from what that import itself added and left out.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kavro_core/model.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/path_kind.h"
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
Reply imported(const editor::EditorState& ed, const editor::media_actions::ReadAdded& added, bool to_track,
               const std::string& repeated) {
    const std::string refused = left_out_of(added.failed);
    const std::size_t media = added.media + added.sounds;
    const std::string once = repeated.empty() ? "" : " " + repeated;
    if (media == 0 && !refused.empty()) {
        return fail(refused + once);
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
    return Reply::text(said + once);
}

using kavro_os::PathKind;

// The paths of one kind that are no file to read: the first few, quoted as the caller gave them, and how many.
struct Refused {
    std::vector<std::string> quoted;
    std::size_t count = 0;
};

// What is said of the paths of one kind that are no file to read: the first few named, the rest counted, so that a
// call naming thousands is answered in a line.
std::string listed(const Refused& refused) {
    std::string list = fmt::format("{}", fmt::join(refused.quoted, ", "));
    if (refused.count > refused.quoted.size()) {
        list += fmt::format(" and {} more", refused.count - refused.quoted.size());
    }
    return list;
}

std::string said_of(PathKind kind, const Refused& refused) {
    const std::string list = listed(refused);
    switch (kind) {
        case PathKind::Empty:
            return "An empty path names no file: give each file's full path on this computer.";
        case PathKind::Missing:
            return fmt::format("Not found on this computer: {}.", list);
        case PathKind::Folder:
            return refused.count == 1 ? fmt::format("{} is a folder: name the files in it.", list)
                                      : fmt::format("{} are folders: name the files in them.", list);
        case PathKind::Special:
            return fmt::format("Not a file but a pipe, socket or device: {}.", list);
        case PathKind::LinkToSpecial:
            return fmt::format("A link to a pipe, socket or device, not to a file: {}.", list);
        case PathKind::LinkLoop:
            return fmt::format("Links that go round in a loop and reach no file: {}.", list);
        case PathKind::LongName:
            return fmt::format("A name or path too long for this computer to open: {}.", list);
        case PathKind::Unreadable:
            return fmt::format("Can't be read on this computer: {}.", list);
        case PathKind::File:
            break;
    }
    return {};
}

// What is said of the paths that are not full ones.
std::string relative_said(const Refused& relative) {
    return fmt::format("Not a full path: {} \u2014 give each file's full path on this computer.", listed(relative));
}

// The order in which the kinds of path that are no file are said: what is missing first, as before.
constexpr PathKind REFUSED_KINDS[] = {PathKind::Empty,    PathKind::Missing,       PathKind::Folder,
                                      PathKind::Special,  PathKind::LinkToSpecial, PathKind::LinkLoop,
                                      PathKind::LongName, PathKind::Unreadable};

// A file's identity as an ordered key, so that thousands of paths are told apart without comparing each pair.
using FileKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, unsigned __int128>;
FileKey key_of(const kavro_os::SameFile& f) {
    return {f.device, f.identity.inode, f.identity.len, f.identity.modified_ns};
}

// "Each file is read once: a.wav was named 3 times, b.png 2 times." for the files named more than once (the first
// few by name, the rest counted); empty when none was.
std::string repeated_of(const std::vector<std::filesystem::path>& files, const std::vector<std::size_t>& times) {
    std::vector<std::string> named;
    std::size_t more = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (times[i] < 2) continue;
        if (named.size() == NAMED_LEFT_OUT) {
            ++more;
            continue;
        }
        named.push_back(named.empty() ? fmt::format("{} was named {} times", quoted_path(files[i].string()), times[i])
                                      : fmt::format("{} {} times", quoted_path(files[i].string()), times[i]));
    }
    if (named.empty()) return {};
    std::string said = fmt::format("Each file is read once: {}", fmt::join(named, ", "));
    if (more > 0) said += fmt::format(" and {} more files named more than once", more);
    return said + ".";
}

}  // namespace

tl::expected<NamedFiles, std::string> named_files(std::span<const std::string> paths) {
    std::map<PathKind, Refused> refused;
    std::map<FileKey, std::size_t> seen;
    NamedFiles out;
    std::vector<std::size_t> times;
    Refused relative;
    for (const auto& text : paths) {
        // A path that is not a full one would be read from Kavro's own working folder, which the caller can't know.
        if (!text.empty() && !std::filesystem::path(text).is_absolute()) {
            if (relative.quoted.size() < NAMED_LEFT_OUT) relative.quoted.push_back(quoted_path(text));
            ++relative.count;
            continue;
        }
        const auto given = kavro_os::path_kind(std::filesystem::path(text));
        if (given.kind != PathKind::File || !given.file) {
            auto& of_kind = refused[given.kind];
            if (of_kind.quoted.size() < NAMED_LEFT_OUT) of_kind.quoted.push_back(quoted_path(text));
            ++of_kind.count;
            continue;
        }
        const auto [at, first] = seen.try_emplace(key_of(*given.file), out.files.size());
        if (first) {
            out.files.emplace_back(text);
            times.push_back(1);
        } else {
            ++times[at->second];
        }
    }
    if (!refused.empty() || relative.count > 0) {
        std::vector<std::string> said;
        if (relative.count > 0) said.push_back(relative_said(relative));
        for (const PathKind kind : REFUSED_KINDS) {
            if (const auto it = refused.find(kind); it != refused.end()) said.push_back(said_of(kind, it->second));
        }
        // Nothing is added while any path names no file: the files that could be read are said to be left out too.
        if (out.files.size() == 1) {
            said.push_back(fmt::format("Nothing was added: {} can be read but was left out too.",
                                       quoted_path(out.files.front().string())));
        } else if (out.files.size() > 1) {
            said.push_back(
                fmt::format("Nothing was added: {} files that can be read were left out too.", out.files.size()));
        }
        return tl::make_unexpected(fmt::format("{}", fmt::join(said, " ")));
    }
    out.repeated = repeated_of(out.files, times);
    return out;
}

std::optional<Wait> import_files(KavroApp& app, Call call) {
    auto* ed = app.editor();
    if (ed == nullptr) {
        return after_frames(std::move(call), fail(NO_PROJECT), 0);
    }
    std::vector<std::string> texts;
    if (const auto* paths = arg(call, "paths"); paths != nullptr && paths->is_array()) {
        for (const auto& p : paths->get_array()) {
            if (p.is_string()) {
                texts.emplace_back(p.get_string());
            }
        }
    }
    if (texts.empty()) {
        return after_frames(std::move(call), fail("paths: the files to add (full paths on this computer)."), 0);
    }
    auto named = named_files(texts);
    if (!named) {
        return after_frames(std::move(call), fail(named.error()), 0);
    }
    const std::string project = ed->id;
    const auto* asked = arg(call, "to_track");
    const bool to_track = asked == nullptr || !asked->is_bool() || asked->get_bool();
    const std::uint64_t number = app.editor_import(std::move(named->files), to_track);
    return Wait{std::move(call),
                [number, project, to_track, repeated = std::move(named->repeated)](
                    KavroApp& a, kavro_os::window::Context&) -> std::optional<Reply> {
                    const auto* e = a.editor();
                    if (e == nullptr || e->id != project) {
                        return fail("The project was closed while its files were read.");
                    }
                    const auto added = a.imports().of(number);
                    if (!added) {
                        return std::nullopt;
                    }
                    return imported(*e, *added, to_track, repeated);
                },
                LONG_WAIT_FRAMES, "The files took too long to read."};
}

}  // namespace kavro_editor::app::mcp_tools::kit
