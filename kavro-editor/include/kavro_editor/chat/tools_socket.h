#pragma once
// The chat tools for a command-line agent: a Unix socket (owner-only) where each connection first names the
// running turn's token and is then served MCP lines through that turn's tool bridge, and the relay mode that the
// agent starts as its MCP server, which carries its standard input and output to the socket.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tl/expected.hpp>

#include "kavro_ai/tools/bridge.h"
#include "kavro_editor/chat/error.h"

namespace kavro_editor::chat::tools_socket {

/// 16 bytes of the system's entropy source as 32 lower-case hexadecimal digits.
[[nodiscard]] std::string new_token();

/// Where the socket of the application with data folder `data` lies: the user's runtime folder when there is
/// one, else the data folder.
[[nodiscard]] std::filesystem::path socket_path(const std::filesystem::path& data);

/// How much of the server a connection may hold.
struct Limits {
    /// From the accept to the end of the token line, however its bytes trickle in.
    std::chrono::milliseconds token_deadline{10'000};
    /// Connections served at once (an agent needs one per turn). A newcomer beyond them takes the place of the
    /// oldest that has not shown the running turn's token, and is closed at once when every one has.
    std::size_t max_connections = 16;
};

/// The chat-tools server, one per application; the last holder's drop stops it and removes its socket file before
/// it returns.
class ToolsServer {
  public:
    using Log = std::function<void(std::string_view)>;

    /// Binds the socket at `path` (permission bits 0600) and starts its accept thread. `log` hears of refused
    /// connections, never with their token.
    [[nodiscard]] static tl::expected<std::shared_ptr<ToolsServer>, ChatError> start(const std::filesystem::path& path,
                                                                                     Log log, Limits limits = {});
    ~ToolsServer();
    ToolsServer(const ToolsServer&) = delete;
    ToolsServer& operator=(const ToolsServer&) = delete;

    /// Registers the running turn; an earlier registration is dropped.
    void open_turn(std::string token, kavro_ai::tools::ToolBridge bridge);
    /// Takes the registration away and closes its bridge.
    void close_turn();
    /// Stops serving: no connection is taken any more, the socket file is removed and the accept thread has ended
    /// when this returns. Once is enough; the last holder's drop does it too.
    void stop();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    struct Shared;

  private:
    ToolsServer(std::filesystem::path path, std::shared_ptr<Shared> shared, std::thread accepting)
        : path_(std::move(path)), shared_(std::move(shared)), accepting_(std::move(accepting)) {}
    std::filesystem::path path_;
    std::shared_ptr<Shared> shared_;
    std::mutex stop_lock_;
    std::thread accepting_;  ///< accepts connections until the server stops; joined then, its socket file removed
};

/// The application's own hold on its server. Turns on their threads hold the server too, and may end after the
/// application: the server stops when this goes, so that none serves, or leaves its socket file, past its owner.
class OwnedServer {
  public:
    OwnedServer() = default;
    OwnedServer(std::shared_ptr<ToolsServer> server) : server_(std::move(server)) {}  // NOLINT: a hold taken
    OwnedServer(OwnedServer&& other) noexcept = default;
    OwnedServer& operator=(OwnedServer&& other) noexcept;
    OwnedServer(const OwnedServer&) = delete;
    OwnedServer& operator=(const OwnedServer&) = delete;
    ~OwnedServer() { reset(); }

    /// Stops the server and lets it go.
    void reset();
    [[nodiscard]] explicit operator bool() const { return server_ != nullptr; }
    [[nodiscard]] const std::shared_ptr<ToolsServer>& get() const { return server_; }

  private:
    std::shared_ptr<ToolsServer> server_;
};

/// The relay mode: connects to `socket`, sends the token, then carries lines both ways until standard input ends.
/// 0 when it ran, 1 when it could not connect or send its first line. `command` and `app` name the program run
/// ("kavro-ai", "Kavro AI") in what it says.
[[nodiscard]] int relay(const std::filesystem::path& socket, std::string_view token, std::string_view command,
                        std::string_view app);

}  // namespace kavro_editor::chat::tools_socket
