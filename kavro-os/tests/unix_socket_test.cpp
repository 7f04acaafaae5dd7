#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kavro_os/temp_folder.h"
#include "kavro_os/unix_socket.h"

namespace fs = std::filesystem;
using kavro_os::folders::TempFolder;
// Inside the namespace, so that its names win over those of other layers in the one test program.
namespace kavro_os::unix_socket {
namespace {

using Status = LineReader::Status;

struct Read {
    Status status;
    std::string line;
    bool operator==(const Read&) const = default;
};

// Everything a reader with bound `max` makes of `input`, up to and with the end of the stream.
std::vector<Read> read_all(const std::string& input, std::size_t max) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::thread writer([&] {
        const Stream out(fds[1]);
        EXPECT_TRUE(out.write_all(input));
    });
    std::vector<Read> got;
    {
        const Stream in(fds[0]);
        LineReader reader(in.fd(), max);
        for (;;) {
            std::string line;
            const Status s = reader.next(line);
            got.push_back({s, s == Status::Line ? line : ""});
            if (s == Status::End || s == Status::Error || got.size() > 20) {
                break;
            }
        }
    }
    writer.join();
    return got;
}

// A client connected to `listener`, and the connection the listener accepted for it.
std::pair<Stream, Accepted> pair_through(const Listener& listener) {
    auto client = connect(listener.path());
    EXPECT_TRUE(client) << (client ? "" : client.error().message);
    EXPECT_TRUE(listener.wait_pending(10000));
    auto accepted = listener.accept();
    EXPECT_TRUE(accepted && accepted->has_value());
    return {std::move(*client), std::move(**accepted)};
}

}  // namespace

// A deadline bounds the whole wait for a line, not each read: lines already whole still come, a line still
// trickling in when it passes gives `TimedOut`, and so does every later call.
TEST(LineReader, ADeadlineBoundsTheWholeLine) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const Stream in(fds[0]);
    Stream out(fds[1]);
    ASSERT_TRUE(out.write_all("first\npart"));
    LineReader reader(in.fd(), 1 << 20);
    reader.set_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    std::string line;
    EXPECT_EQ(reader.next(line), Status::Line);
    EXPECT_EQ(line, "first");
    std::atomic<bool> done{false};
    std::size_t sent = 0;
    std::thread trickle([&] {
        for (; sent < 600 && !done.load(); ++sent) {
            if (!out.write_all("x")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_EQ(reader.next(line), Status::TimedOut);
    done.store(true);
    trickle.join();
    EXPECT_LT(sent, 600u);
    EXPECT_EQ(reader.next(line), Status::TimedOut);
    EXPECT_EQ(line, "first");
}

// A line limit counts from a line's first byte: a line that comes whole is read however long the quiet before it,
// and a line left half way is `TimedOut` (here with no time at all, so nothing waits on the clock).
TEST(LineReader, ALineLimitBoundsABegunLineOnly) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const Stream in(fds[0]);
    Stream out(fds[1]);
    LineReader reader(in.fd(), 1 << 20);
    reader.set_line_limit(std::chrono::milliseconds(0));
    std::thread later([&] { EXPECT_TRUE(out.write_all("whole\nhal")); });
    std::string line;
    EXPECT_EQ(reader.next(line), Status::Line);
    EXPECT_EQ(line, "whole");
    later.join();
    EXPECT_EQ(reader.next(line), Status::TimedOut);
    EXPECT_EQ(reader.next(line), Status::TimedOut);
    EXPECT_EQ(line, "whole");
}

TEST(LineReader, SplitsLinesAndBoundsTheirLength) {
    const std::string long_line(40, 'x');
    struct Case {
        const char* name;
        std::string input;
        std::size_t max;
        std::vector<Read> want;
    };
    const std::vector<Case> cases = {
        {"line feeds and one carriage return dropped",
         "a\nb\r\n\n",
         16,
         {{Status::Line, "a"}, {Status::Line, "b"}, {Status::Line, ""}, {Status::End, ""}}},
        {"the last line may end at the end of the stream",
         "one\ntwo",
         16,
         {{Status::Line, "one"}, {Status::Line, "two"}, {Status::End, ""}}},
        {"a line of exactly the bound is kept",
         "abcd\r\nx\n",
         4,
         {{Status::Line, "abcd"}, {Status::Line, "x"}, {Status::End, ""}}},
        {"a long line is skipped once and reading goes on",
         long_line + "\nok\n",
         8,
         {{Status::TooLong, ""}, {Status::Line, "ok"}, {Status::End, ""}}},
        {"a long last line without a line feed",
         "ok\n" + long_line,
         8,
         {{Status::Line, "ok"}, {Status::TooLong, ""}, {Status::End, ""}}},
        {"an empty stream", "", 8, {{Status::End, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_all(c.input, c.max), c.want);
    }
}

TEST(LineReader, SkipsAHundredMegabyteLineWhileItStreams) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::thread writer([fd = fds[1]] {
        const Stream out(fd);
        const std::string chunk(1 << 20, '{');
        for (int i = 0; i < 100; ++i) {
            if (!out.write_all(chunk)) {
                return;
            }
        }
        EXPECT_TRUE(out.write_all("\n{\"after\":1}\n"));
    });
    const Stream in(fds[0]);
    LineReader reader(in.fd(), 1 << 20);
    std::string line;
    EXPECT_EQ(reader.next(line), Status::TooLong);
    EXPECT_EQ(reader.next(line), Status::Line);
    EXPECT_EQ(line, "{\"after\":1}");
    writer.join();
}

// A reader kept open between lines (a connection waiting for its application's next request) keeps no room a long
// line took, whether it was read as a copy, in place, or skipped past the bound.
TEST(LineReader, ALongLineLeavesNoRoomBehind) {
    struct Case {
        const char* name;
        std::size_t max;
        bool in_place;
        Status first;
    };
    const Case cases[] = {
        {"read as a copy", 8 << 20, false, Status::Line},
        {"read in place", 8 << 20, true, Status::Line},
        {"skipped past the bound", 1 << 20, false, Status::TooLong},
    };
    const std::string input = std::string(4 << 20, 'x') + "\na\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        std::thread writer([&, fd = fds[1]] {
            const Stream out(fd);
            EXPECT_TRUE(out.write_all(input));
        });
        {
            const Stream in(fds[0]);
            LineReader reader(in.fd(), c.max);
            const auto next = [&](std::string& line) {
                if (!c.in_place) return reader.next(line);
                std::string_view view;
                const Status s = reader.next_view(view);
                line.assign(view);
                return s;
            };
            std::string line;
            ASSERT_EQ(next(line), c.first);
            if (c.first == Status::Line) {
                EXPECT_EQ(line.size(), std::size_t{4} << 20);
            }
            ASSERT_EQ(next(line), Status::Line);
            EXPECT_EQ(line, "a");
            reader.release();
            EXPECT_LT(reader.held_bytes(), std::size_t{64} << 10) << "the long line's room is given back";
        }
        writer.join();
    }
}

// A write to a peer that never reads ends at its deadline instead of waiting for ever; one whose deadline has
// passed still writes what fits at once.
TEST(UnixSocket, AWriteToAPeerThatNeverReadsEndsAtItsDeadline) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const Stream out(fds[0]);
    const Stream never_reads(fds[1]);  // open, unread
    EXPECT_TRUE(out.write_line("fits at once", std::chrono::steady_clock::now() - std::chrono::seconds(1)));
    const auto stuck =
        out.write_all(std::string(16 << 20, 'x'), std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    ASSERT_FALSE(stuck) << "far more than the socket's buffers hold";
    EXPECT_EQ(stuck.error().code, ETIMEDOUT);
}

TEST(UnixSocket, ServesLinesToTheOwnerOnlyAndNamesThePeer) {
    const TempFolder tmp("kavro-os-sock");
    const auto path = tmp / "test.sock";
    auto listener = listen(path);
    ASSERT_TRUE(listener) << listener.error().message;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto none = listener->accept();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value()) << "nothing pending: no connection, no wait";

    auto [client, server] = pair_through(*listener);
    EXPECT_EQ(server.peer.uid, ::getuid());
    EXPECT_EQ(server.peer.pid, ::getpid());
    EXPECT_EQ(server.peer, *client.peer());

    ASSERT_TRUE(client.write_line("{\"id\":1}"));
    client.shutdown_write();
    LineReader reader(server.stream.fd(), 64);
    std::string line;
    EXPECT_EQ(reader.next(line), Status::Line);
    EXPECT_EQ(line, "{\"id\":1}");
    EXPECT_EQ(reader.next(line), Status::End) << "the client's half-close is the end of its requests";
    ASSERT_TRUE(server.stream.write_line("answer")) << "the other direction stays open";
    LineReader back(client.fd(), 64);
    EXPECT_EQ(back.next(line), Status::Line);
    EXPECT_EQ(line, "answer");

    server.stream.close();
    EXPECT_EQ(back.next(line), Status::End);
    EXPECT_FALSE(client.write_all(std::string(1 << 20, 'x'))) << "writing to a closed peer fails without a signal";
}

TEST(UnixSocket, RebindsOverAStaleFileButNeverOverALiveServer) {
    const TempFolder tmp("kavro-os-sock-stale");
    const auto path = tmp / "app.sock";
    {
        auto first = listen(path);
        ASSERT_TRUE(first);
    }
    ASSERT_TRUE(fs::exists(path)) << "the file stays after its listener closed, as after a crash";
    auto live = listen(path);
    ASSERT_TRUE(live) << "the stale file is removed: " << live.error().message;

    auto second = listen(path);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, EADDRINUSE);
    auto [client, server] = pair_through(*live);
    EXPECT_TRUE(client.is_open()) << "the live server still answers";

    const auto plain = tmp / "plain.sock";
    std::ofstream(plain) << "keep me";
    EXPECT_FALSE(listen(plain)) << "a file that is not a socket is never removed";
    EXPECT_TRUE(fs::exists(plain));

    remove_socket_file(path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(connect(path));
}

TEST(UnixSocket, RefusesPathsThatCannotBeAddresses) {
    const TempFolder tmp("kavro-os-sock-long");
    const auto too_long = tmp / std::string(max_path_bytes(), 'a');
    EXPECT_FALSE(listen(too_long));
    EXPECT_FALSE(connect(too_long));
    EXPECT_FALSE(connect(tmp / "missing.sock"));
}

TEST(UnixSocket, ShuttingDownFromAnotherThreadEndsABlockedRead) {
    const TempFolder tmp("kavro-os-sock-stop");
    auto listener = listen(tmp / "s.sock");
    ASSERT_TRUE(listener);
    auto [client, server] = pair_through(*listener);
    Status got = Status::Line;
    std::thread reader([&, fd = server.stream.fd()] {
        LineReader lines(fd, 64);
        std::string line;
        got = lines.next(line);
    });
    server.stream.shutdown_both();
    reader.join();
    EXPECT_EQ(got, Status::End);
    auto dup = client.duplicate();
    ASSERT_TRUE(dup);
    EXPECT_NE(dup->fd(), client.fd());
}

// A server and its clients compute the socket's places from the data folder and the user alone: environments that
// name other runtime or temporary folders give the same list.
TEST(SocketPlaces, DependOnTheFolderAndTheUserOnly) {
    const TempFolder data("kavro-places");
    const auto before = places(data.path(), "mcp.sock");
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0], (Place{data.path() / "mcp.sock", ""}));
    EXPECT_TRUE(before[1].unusable.empty()) << before[1].unusable;
    EXPECT_EQ(before[1].path.filename().string().substr(0, 4), "mcp-");
    EXPECT_EQ(before[1].path.extension(), ".sock");
    EXPECT_NE(places(data.path() / "other", "mcp.sock")[1].path, before[1].path) << "one name per data folder";
    EXPECT_EQ(places(data.path() / "." / "", "mcp.sock")[1].path, before[1].path) << "the folder's path, normalised";
    const char* kept_run = std::getenv("XDG_RUNTIME_DIR");
    const std::string run_was = kept_run != nullptr ? kept_run : "";
    for (const char* value : {"/tmp/elsewhere", ""}) {
        ::setenv("XDG_RUNTIME_DIR", value, 1);
        ::setenv("TMPDIR", value, 1);
        EXPECT_EQ(places(data.path(), "mcp.sock"), before) << value;
    }
    ::unsetenv("TMPDIR");
    if (kept_run != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", run_was.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // A folder too long for a socket address keeps its place in the list, marked unusable with why.
    const auto long_folder = data.path() / std::string(120, 'x');
    const auto far = places(long_folder, "mcp.sock");
    ASSERT_EQ(far.size(), 2u);
    EXPECT_EQ(far[0].unusable, "the path is too long for a socket");
    EXPECT_LE(far[1].path.native().size(), max_path_bytes());
}

// Looking up the places makes nothing: the private folder under /tmp is made only by a server that binds in it,
// so a server in the data folder, or a client, leaves no folder behind. The name in it is the folder's hash.
TEST(SocketPlaces, ThePrivateFolderIsMadeOnlyWhenItIsThePlaceUsed) {
    const TempFolder bases_at("kavro-places-bases");
    const PlaceBases bases{bases_at.path() / "run", bases_at.path() / "tmp"};
    fs::create_directories(bases.tmp);
    const fs::path mine = bases.tmp / fmt::format("kavro-{}", ::geteuid());
    const auto found = places("/a/b", "mcp.sock", bases);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (Place{"/a/b/mcp.sock", "", false}));
    EXPECT_EQ(found[1], (Place{mine / "mcp-363e289cb38ee0cc.sock", "", true})) << "the name does not change";
    EXPECT_FALSE(fs::exists(mine)) << "nothing is made by listing the places";
    EXPECT_TRUE(prepare(found[0])) << "the data folder's own place needs nothing";
    EXPECT_FALSE(fs::exists(mine));
    ASSERT_TRUE(prepare(found[1]));
    struct stat st {};
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0) << "made for the server that binds there";
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A private folder that others may enter is an unusable place, and nothing binds there.
    fs::permissions(mine, fs::perms::all);
    const auto open = places("/a/b", "mcp.sock", bases);
    EXPECT_EQ(open[1].unusable, fmt::format("{} is open to other users", mine.string()));
    EXPECT_FALSE(prepare(open[1]));
}

// The private folder is made closed to others and refused when it is anything else: a link, a folder others may
// enter, or another user's.
TEST(SocketPlaces, ThePrivateFolderIsTheUsersOwnAndClosedToOthers) {
    const TempFolder parent("kavro-private");
    const auto mine = private_folder(parent.path());
    ASSERT_TRUE(mine) << mine.error().message;
    struct stat st {};
    ASSERT_EQ(::lstat(mine->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(private_folder(parent.path()), mine) << "an existing private folder is taken as it is";

    ::chmod(mine->c_str(), 0755);
    EXPECT_EQ(private_folder(parent.path()).error().message, fmt::format("{} is open to other users", mine->string()));
    fs::remove(*mine);

    const TempFolder elsewhere("kavro-private-target");
    fs::create_directory_symlink(elsewhere.path(), *mine);
    EXPECT_EQ(private_folder(parent.path()).error().message, fmt::format("{} is not a folder", mine->string()));
    fs::remove(*mine);

    ASSERT_EQ(::mkdir(mine->c_str(), 0700), 0);
    if (::chown(mine->c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only an administrator can give a folder away";
    EXPECT_EQ(private_folder(parent.path()).error().message, fmt::format("{} belongs to another user", mine->string()));
}

}  // namespace kavro_os::unix_socket
