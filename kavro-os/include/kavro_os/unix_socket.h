#pragma once
// Local stream sockets between processes of the same computer: a server socket at a path in the file system,
// accepting connections together with the peer's credentials, line-oriented reading with a bound on a line's
// length, and the client's connect.

#include <sys/types.h>

#include <tl/expected.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_os::unix_socket {

/// Why a socket call failed: the system's error number (0 when it was not a system call, e.g. a path too long)
/// and one plain sentence.
struct SocketError {
    int code = 0;
    std::string message;
    bool operator==(const SocketError&) const = default;
};

template <class T>
using Result = tl::expected<T, SocketError>;

/// Who is at the other end of a connection, as the kernel tells it (not as the peer claims).
struct Peer {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Peer&) const = default;
};

/// The longest path a socket can be bound or connected at (the address holds it with its terminating NUL).
[[nodiscard]] std::size_t max_path_bytes();

/// One connected stream socket, in blocking mode. Move-only; the socket is closed when the object goes.
class Stream {
  public:
    Stream() = default;
    explicit Stream(int fd) : fd_(fd) {}
    ~Stream();
    Stream(Stream&& other) noexcept;
    Stream& operator=(Stream&& other) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    [[nodiscard]] bool is_open() const { return fd_ >= 0; }
    [[nodiscard]] int fd() const { return fd_; }

    /// Writes all of `bytes`, going on after short writes and interruptions. A closed peer is an error (never
    /// a SIGPIPE).
    [[nodiscard]] Result<void> write_all(std::string_view bytes) const;
    /// Writes `line` and one line feed.
    [[nodiscard]] Result<void> write_line(std::string_view line) const;
    /// Writes all of `bytes` by `until`: waits for the peer to read no longer than that, so that a peer that
    /// never reads cannot hold the writer. What is not written by then fails (`ETIMEDOUT`); a deadline already
    /// passed still writes what fits at once.
    [[nodiscard]] Result<void> write_all(std::string_view bytes, std::chrono::steady_clock::time_point until) const;
    /// Writes `line` and one line feed by `until`, as `write_all` does.
    [[nodiscard]] Result<void> write_line(std::string_view line, std::chrono::steady_clock::time_point until) const;

    /// Reads what has come into `into` without waiting: how many bytes (0 at the end of the stream); none when
    /// nothing waits to be read.
    [[nodiscard]] Result<std::optional<std::size_t>> read_now(std::span<char> into) const;

    /// Ends the writing direction: the peer reads the end of the stream, and can still answer.
    void shutdown_write() const;
    /// Ends both directions. Safe from another thread while one blocks in a read or a write on this stream:
    /// that call returns (end of stream or an error), which is how a blocked connection thread is stopped.
    void shutdown_both() const;

    /// A second handle of the same socket (e.g. one thread reads, another writes).
    [[nodiscard]] Result<Stream> duplicate() const;

    /// The kernel's record of the peer's process, user and group.
    [[nodiscard]] Result<Peer> peer() const;

    void close();

  private:
    int fd_ = -1;
};

/// Reads lines from a descriptor (a socket or a pipe, e.g. standard input) through a buffer of its own. A line
/// ends at a line feed; the line feed and one carriage return before it are dropped; the last line may end at
/// the end of the stream instead. A line longer than the bound is never kept whole: its bytes are read and dropped
/// up to its end, and it is reported once as `TooLong`, so memory stays bounded whatever the peer sends. The buffer
/// holds only the bytes not yet read as lines: the room a long line took is freed once it is read.
class LineReader {
  public:
    enum class Status {
        Line,      ///< `line` holds the next line
        TooLong,   ///< a line longer than the bound was skipped; reading goes on with the next one
        End,       ///< the stream ended (no more lines)
        Error,     ///< a read failed
        TimedOut,  ///< the deadline passed before the line was whole; so does every later call
    };

    /// Does not own `fd`. `max_line_bytes` bounds one line (at least 1).
    LineReader(int fd, std::size_t max_line_bytes);

    /// Blocks until a whole line, the end of the stream or an error. `line` is replaced on `Line` only.
    [[nodiscard]] Status next(std::string& line);
    /// As `next`, with `line` viewing the reader's own buffer instead of a copy: valid until the next call of
    /// `next`, `next_view` or `release`.
    [[nodiscard]] Status next_view(std::string_view& line);

    /// Gives back the room of lines already read beyond what the bytes still unread need, for a reader that is done
    /// with its last line before it waits for the next (`next` does so itself before it reads more).
    void release();
    /// The bytes the reader keeps (its buffer's room, used or not).
    [[nodiscard]] std::size_t held_bytes() const { return buf_.capacity(); }

    /// Reading waits until `until` at most in all, however the bytes trickle in (none: no deadline). For a peer
    /// that must say something within a time, such as a first line.
    void set_deadline(std::optional<std::chrono::steady_clock::time_point> until) { deadline_ = until; }

    /// A line, once begun, must be whole within `limit` of its first byte's arrival (none: no limit); reading
    /// between lines waits as long as the peer is quiet. For a peer that may idle but must not hold a half-sent line.
    /// A line past the limit is `TimedOut`, as a deadline that passed.
    void set_line_limit(std::optional<std::chrono::milliseconds> limit) { line_limit_ = limit; }

  private:
    using Buffer = std::string;
    // The room a reader keeps between lines at most; a buffer grown past it for a long line is cut back.
    static constexpr std::size_t KEPT_BYTES = 16 << 10;

    [[nodiscard]] bool fill();
    // The sooner of the deadline and the end of the begun line's limit; none when neither holds.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> reading_deadline();

    int fd_;
    std::size_t max_;
    Buffer buf_;
    std::size_t start_ = 0;  // where the next line begins in buf_
    std::size_t scan_ = 0;   // buf_ holds no line feed between start_ and scan_
    bool skipping_ = false;  // the rest of a line past the bound is being dropped
    bool ended_ = false;
    bool failed_ = false;
    bool timed_out_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::optional<std::chrono::milliseconds> line_limit_;
    std::optional<std::chrono::steady_clock::time_point> line_began_;  // when the first byte of the open line came
};

/// A descriptor waited on by `wait_readable`, and whether it has something to be read.
struct Readable {
    int fd = -1;
    bool ready = false;
};

/// Waits at most `timeout_ms` until one of `watched` has something to be read (bytes, the end of its stream, an
/// error, or a pending connection for a listener), and marks each that has; interrupted, it marks none.
void wait_readable(std::span<Readable> watched, int timeout_ms);

/// A connection that a server accepted, with the peer the kernel reported for it.
struct Accepted {
    Stream stream;
    Peer peer;
};

/// Options of a server socket.
struct ListenOptions {
    /// The permissions the socket file gets after the bind (only the owner may connect by default).
    unsigned mode = 0600;
    int backlog = 16;
};

/// A bound, listening socket in non-blocking mode. Dropping it closes the socket; the socket file stays until the
/// owner removes it (`remove_socket_file`).
class Listener {
  public:
    Listener() = default;
    ~Listener();
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&& other) noexcept;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] int fd() const { return fd_; }

    /// Takes one pending connection without blocking: none when nobody is waiting. The accepted stream is in
    /// blocking mode and carries the peer's credentials.
    [[nodiscard]] Result<std::optional<Accepted>> accept() const;

    /// Waits at most `timeout_ms` for a connection to be pending (true) — lets an accept thread look at its stop
    /// flag between waits without spinning.
    [[nodiscard]] bool wait_pending(int timeout_ms) const;

  private:
    friend Result<Listener> listen(const std::filesystem::path& path, const ListenOptions& options);
    int fd_ = -1;
    std::filesystem::path path_;
};

/// Binds a server socket at `path`. A socket file left there by a process that ended (nobody answers a probe
/// connection) is removed first; one that a live server holds is left alone and the bind fails (address in use).
/// The socket file gets `options.mode`.
[[nodiscard]] Result<Listener> listen(const std::filesystem::path& path, const ListenOptions& options = {});

/// Connects to the server socket at `path` (blocking).
[[nodiscard]] Result<Stream> connect(const std::filesystem::path& path);

/// Removes the socket file at `path`, ignoring a missing one.
void remove_socket_file(const std::filesystem::path& path);

/// A place a server socket may be bound at: its path, why it cannot be used (empty when it can), and whether its
/// folder is the user's private folder, made only by a server that binds here (`prepare`).
struct Place {
    std::filesystem::path path;
    std::string unusable;
    bool makes_folder = false;
    bool operator==(const Place&) const = default;
};

/// The user's private folder for sockets under `parent`: `parent`/kavro-<uid>, made with mode 0700 when missing.
/// Refused (one sentence) unless it is a real folder (not a link) of this user that nobody else may enter, so that
/// another user cannot put a socket of theirs where this user's programs look.
[[nodiscard]] Result<std::filesystem::path> private_folder(const std::filesystem::path& parent);

/// The folders `places` looks in after the data folder; tests give their own.
struct PlaceBases {
    std::filesystem::path run = "/run/user";  ///< holds the system's per-user runtime folders, named by uid
    std::filesystem::path tmp = "/tmp";       ///< holds the user's private folder when there is no runtime folder
};

/// Where the server socket `name` (e.g. "mcp.sock") of the data folder `folder` may be bound, first choice first:
/// `folder`/`name` itself, then "<name's stem>-<hash of the folder>.sock" in the user's private folder: the
/// system's per-user runtime folder `/run/user/<uid>` when it is private, else `private_folder("/tmp")`. The list
/// depends on the folder and the user only, never on the environment, so that a server and a client started
/// with different environments (another XDG_RUNTIME_DIR or TMPDIR) look in the same places. A server binds at the
/// first usable place that takes it (after `prepare`); a client tries the usable places in order. Nothing is made
/// on disk: a private folder under /tmp that is missing is a usable place.
[[nodiscard]] std::vector<Place> places(const std::filesystem::path& folder, std::string_view name,
                                        const PlaceBases& bases = {});

/// Readies a usable place for a server to bind at: makes its private folder when it needs one (`private_folder`);
/// the sentence of why not otherwise.
[[nodiscard]] Result<void> prepare(const Place& place);

}  // namespace kavro_os::unix_socket
