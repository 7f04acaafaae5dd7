#pragma once
// The assistant's lists of projects and chats: this edition's own storage read on a worker thread, turned into the
// display records that the sidebar draws.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/work/channel.h"

namespace kavro_editor::editor::edit {
class ProjectStore;
}

namespace kavro_editor::chat::live {

namespace fs = std::filesystem;

/// One chat as the lists show it.
struct Chat {
    std::string id;
    std::string title;
    bool working = false;  ///< a video is being made in it
    bool operator==(const Chat&) const = default;
};

/// One row of a limits card: the window's name, a note, and the share of the window used (0 to 1).
struct Limit {
    std::string window;
    std::string note;
    std::optional<float> used;
    bool operator==(const Limit&) const = default;
};

namespace demo {
/// One project as the lists show it, with its chats.
struct Project {
    std::string id;
    std::string name;
    std::vector<Chat> chats;
    double seconds = 0;  ///< the length of its video; 0 when it has none
    bool operator==(const Project&) const = default;
};
}  // namespace demo

/// What the home page lists.
struct Data {
    std::vector<demo::Project> projects;
    std::vector<Chat> chats;  ///< chats of no project
    std::vector<Limit> chatgpt_limits;
    std::vector<Limit> claude_limits;
    bool operator==(const Data&) const = default;
};

/// One chat file found on disk.
struct ChatRow {
    std::string id;
    std::string title;
    std::string updated_at;
    fs::path path;
    std::optional<std::string> project;
    bool operator==(const ChatRow&) const = default;
};

/// A project of the store with the chats kept in its folder.
struct ProjectRow {
    std::string id;
    std::string name;
    double seconds = 0;
    std::vector<ChatRow> chats;
    bool operator==(const ProjectRow&) const = default;
};

/// What one load read.
struct Listing {
    std::vector<ProjectRow> projects;  ///< as the store lists them
    std::vector<ChatRow> chats;        ///< the data folder's chats, newest first
    bool operator==(const Listing&) const = default;
};

/// The chats of `folder`: "{id}.json" files that read as chats, newest first by their "updatedAt".
[[nodiscard]] std::vector<ChatRow> chats_in(const fs::path& folder);

/// Reads the own storage: the store's projects with their chats (those in the project's folder and those of the
/// data folder that name it), and the data folder's chats of no listed project.
[[nodiscard]] Listing load(editor::edit::ProjectStore& store, const fs::path& data_dir);

/// The display records of a listing; each limits card holds one placeholder row until limits are known.
[[nodiscard]] Data data_of(const Listing& listing);

/// "m:ss" below one hour, "h:mm:ss" from one hour on, in whole seconds rounded down; a value that is not finite
/// or is negative counts as 0.
[[nodiscard]] std::string duration_text(double seconds);

/// Where a listed chat lives.
struct Where {
    fs::path path;
    std::optional<std::string> project;
};

/// The live lists: the last listing, and the load running on a worker thread, if any.
class Live {
  public:
    /// Runs a load's body: on a worker thread, or at once in tests.
    using Start = std::function<void(std::function<void()> body)>;

    /// Starts a load of `store` and `data_dir` through `start` unless one runs.
    void refresh(const Start& start, std::shared_ptr<editor::edit::ProjectStore> store, fs::path data_dir);
    /// Takes a finished load's listing, without waiting; true when one arrived.
    bool poll();
    [[nodiscard]] bool loading() const { return receiver_ != nullptr; }
    [[nodiscard]] const std::optional<Listing>& listing() const { return listing_; }
    /// The file and project of a listed chat; none when no listed chat has that id.
    [[nodiscard]] std::optional<Where> find(std::string_view chat_id) const;

  private:
    std::shared_ptr<kavro_core::work::Channel<Listing>> receiver_;
    std::optional<Listing> listing_;
};

}  // namespace kavro_editor::chat::live
