#pragma once
// Where the earlier edition kept its projects and chats, and reading them. This edition reads that storage and
// never writes it: its chats show read-only until "Continue here" copies one into this edition's folders.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/chats.h"

namespace kavro_editor::chat::sources {

namespace fs = std::filesystem;

/// One chat file found on disk.
struct ChatRow {
    std::string id;
    std::string title;
    std::string updated_at;
    fs::path path;
    std::optional<std::string> project;
    bool own = false;       ///< read from this edition's own storage (the earlier edition's chats are read only)
    bool pinned = false;    ///< listed above the unpinned chats
    bool archived = false;  ///< kept out of the lists, under Settings › General › Archived chats
    bool operator==(const ChatRow&) const = default;
};

/// A project of the store with the chats kept in its folder.
struct ProjectRow {
    std::string id;
    std::string name;
    double seconds = 0;
    std::vector<ChatRow> chats;
    fs::path dir;                          ///< the project's folder
    std::string updated_at;                ///< as the store lists it
    std::optional<std::string> thumbnail;  ///< the project's picture address, when it has one
    bool own = false;
    bool pinned = false;                 ///< listed above the unpinned projects
    std::optional<std::uint64_t> clips;  ///< the cuts of its video, as the store lists them; none when not known
    bool operator==(const ProjectRow&) const = default;
};

/// What one load read.
struct Listing {
    std::vector<ProjectRow> projects;  ///< as the store lists them
    std::vector<ChatRow> chats;        ///< the data folder's chats, newest first
    bool operator==(const Listing&) const = default;
};

/// The name the earlier edition shows for itself.
inline constexpr std::string_view EARLIER_NAME = "Kavro";
/// The earlier edition's data folders under "Library/Application Support": its release build, then its
/// development build.
inline constexpr std::string_view RELEASE_DATA = "Kavro";
inline constexpr std::string_view DEVELOPMENT_DATA = "Kavro Dev";
/// Its projects folder under "Documents", and the alternative one used when the first is missing.
inline constexpr std::string_view PROJECTS_FOLDER = "Kavro Projects";
inline constexpr std::string_view ALTERNATIVE_PROJECTS_FOLDER = "Kavro";

/// One place holding projects (one folder per project id) and, in `data`'s "chats" folder, chats of no project.
struct Source {
    fs::path projects;
    std::optional<fs::path> data;
    bool operator==(const Source&) const = default;

    /// The earlier edition's storage: `KAVRO_AI_PROJECTS` (with `KAVRO_AI_SOURCE` as its data folder) when set,
    /// else looked for under the home folder; none when there is nothing to read.
    [[nodiscard]] static std::optional<Source> find();
    /// The home-folder half of `find`: `candidates` are the data folders in order of preference.
    [[nodiscard]] static std::optional<Source> find_in(const fs::path& documents,
                                                       const std::vector<fs::path>& candidates);
};

/// The valid chats of one "chats" folder: files named "{id}.json" after the chat they hold, which must name
/// `project` (or no project when it is none), newest first by "updatedAt", ties in folder order. Rows are not own.
[[nodiscard]] std::vector<ChatRow> chats_in(const fs::path& folder, const std::optional<std::string>& project);

/// `chats_in` whatever project the chats name.
[[nodiscard]] std::vector<ChatRow> any_chats_in(const fs::path& folder);

/// Everything of one source: its projects as its store lists them, each with its chats, and its loose chats.
[[nodiscard]] Listing list(const Source& source);

/// One chat of a source, read whole and checked; none for a bad id, a missing project, or a file that does not
/// read, does not validate or names another chat or project.
[[nodiscard]] std::optional<kavro_core::chats::LoadedChat> read_chat(const Source& source,
                                                                     const std::optional<std::string>& project,
                                                                     std::string_view chat_id);

}  // namespace kavro_editor::chat::sources
