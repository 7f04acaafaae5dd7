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
#include "kavro_editor/chat/sources.h"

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
    bool pinned = false;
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
    double seconds = 0;                    ///< the length of its video; 0 when it has none
    std::string updated_at;                ///< when it last changed, as the store lists it
    std::optional<std::string> thumbnail;  ///< its picture's address, when it has one
    std::string cloud;                     ///< the sample data's backup state; empty: as the backup tells it
    bool pinned = false;
    bool operator==(const Project&) const = default;
};
}  // namespace demo

/// An archived chat, as Settings › General lists it: its id, its title and its project's name (empty: none).
struct Archived {
    std::string id, title, project;
    bool operator==(const Archived&) const = default;
};

/// What the home page lists: pinned projects and chats first, archived chats only in `archived`.
struct Data {
    std::vector<demo::Project> projects;
    std::vector<Chat> chats;  ///< chats of no project
    std::vector<Archived> archived;
    std::vector<Limit> chatgpt_limits;
    std::vector<Limit> claude_limits;
    bool operator==(const Data&) const = default;
};

using sources::ChatRow;
using sources::Listing;
using sources::ProjectRow;

/// The chats of `folder`: "{id}.json" files that read as chats, newest first by their "updatedAt".
[[nodiscard]] std::vector<ChatRow> chats_in(const fs::path& folder);

/// Reads the own storage: the store's projects with their chats (those in the project's folder and those of the
/// data folder that name it), and the data folder's chats of no listed project. Every row is own.
[[nodiscard]] Listing load(editor::edit::ProjectStore& store, const fs::path& data_dir);
/// Appends the rows of `earlier` (not own) after those of `own`.
void append(Listing& own, Listing earlier);

/// The display records of a listing; each limits card holds one placeholder row until limits are known.
[[nodiscard]] Data data_of(const Listing& listing);

/// Where a listed chat lives.
struct Where {
    fs::path path;
    std::optional<std::string> project;
    bool own = false;
};

/// The live lists: the last listing, and the load running on a worker thread, if any.
class Live {
  public:
    /// Runs a load's body: on a worker thread, or at once in tests.
    using Start = std::function<void(std::function<void()> body)>;

    /// The earlier edition's storage, listed after the own one by every later load; none reads only the own.
    void set_earlier(std::optional<sources::Source> earlier);
    [[nodiscard]] const std::optional<sources::Source>& earlier() const { return earlier_; }
    /// Starts a load of `store` and `data_dir` (and of the earlier edition's storage) through `start` unless one
    /// runs.
    void refresh(const Start& start, std::shared_ptr<editor::edit::ProjectStore> store, fs::path data_dir);
    /// Takes a finished load's listing, without waiting; true when one arrived.
    bool poll();
    [[nodiscard]] bool loading() const { return receiver_ != nullptr; }
    [[nodiscard]] const std::optional<Listing>& listing() const { return listing_; }
    /// The file and project of a listed chat, own rows first; none when no listed chat has that id.
    [[nodiscard]] std::optional<Where> find(std::string_view chat_id) const;
    /// Changes the listed own rows of chat `chat_id` (a change shown before the next reading has it).
    void change_own(std::string_view chat_id, const std::function<void(ChatRow&)>& change);
    /// Lists own chat `chat_id` in project `project` (none, or a project not listed: among the chats of no
    /// project), its file at `path`; shown before the next reading has it.
    void move_own(std::string_view chat_id, const std::optional<std::string>& project, const fs::path& path);
    /// Takes own chat `chat_id` off the lists (a delete shown before the next reading has it).
    void drop_own(std::string_view chat_id);
    /// Whether a listed own chat has that id.
    [[nodiscard]] bool is_own(std::string_view chat_id) const;
    /// Whether the chat is listed and only as one of the earlier edition's: shown read only.
    [[nodiscard]] bool read_only(std::string_view chat_id) const;

  private:
    std::optional<sources::Source> earlier_;
    std::shared_ptr<kavro_core::work::Channel<Listing>> receiver_;
    std::optional<Listing> listing_;
};

}  // namespace kavro_editor::chat::live
