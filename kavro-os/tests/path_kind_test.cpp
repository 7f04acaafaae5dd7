#include "kavro_os/path_kind.h"
#include "kavro_os/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

using namespace kavro_os;

// A file this process may not read: one without permissions, or, for root (whom permissions don't stop), a
// kernel setting that is written only; none where neither is to be had.
std::optional<fs::path> unreadable_file(const fs::path& folder) {
    if (::geteuid() != 0) {
        const fs::path locked = folder / "locked.wav";
        std::ofstream(locked) << "RIFF";
        fs::permissions(locked, fs::perms::none);
        return locked;
    }
    for (const char* written_only : {"/proc/sys/vm/drop_caches", "/proc/sys/vm/compact_memory"}) {
        struct stat st {};
        if (::stat(written_only, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0444) == 0) return written_only;
    }
    return std::nullopt;
}

// A listening unix socket at `at`, closed with the value.
struct Socket {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    explicit Socket(const fs::path& at) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, at.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    ~Socket() { ::close(fd); }
};

TEST(PathKind, TellsEachKindOfPathWithoutOpeningWhatCouldBlock) {
    folders::TempFolder dir("kavro-path-kind");
    const fs::path& d = dir.path();
    std::ofstream(d / "song.wav") << "RIFF";
    fs::create_directory(d / "folder");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    const Socket socket(d / "socket");
    fs::create_symlink("/dev/zero", d / "zero");
    fs::create_symlink(d / "zero", d / "zero-again");
    fs::create_symlink(d / "fifo", d / "to-fifo");
    fs::create_symlink(d / "loop-b", d / "loop-a");
    fs::create_symlink(d / "loop-a", d / "loop-b");
    fs::create_symlink(d / "self", d / "self");
    fs::create_symlink(d / "gone.wav", d / "dangling");
    fs::create_symlink(d / "folder", d / "to-folder");
    fs::create_symlink(d / "song.wav", d / "to-song");

    struct Case {
        fs::path path;
        PathKind kind;
    };
    std::vector<Case> cases = {
        {"", PathKind::Empty},
        {d / "song.wav", PathKind::File},
        {d / "to-song", PathKind::File},
        {d / "folder" / ".." / "song.wav", PathKind::File},
        {d / "missing.wav", PathKind::Missing},
        {d / "dangling", PathKind::Missing},
        {d / "song.wav" / "inside", PathKind::Missing},
        {fs::path(std::string("/tmp/a\0b", 8)), PathKind::Missing},
        {d / std::string(300, 'n'), PathKind::LongName},
        {d / "folder", PathKind::Folder},
        {d / "to-folder", PathKind::Folder},
        {d / "fifo", PathKind::Special},
        {d / "socket", PathKind::Special},
        {"/dev/null", PathKind::Special},
        {d / "zero", PathKind::LinkToSpecial},
        {d / "zero-again", PathKind::LinkToSpecial},
        {d / "to-fifo", PathKind::LinkToSpecial},
        {d / "loop-a", PathKind::LinkLoop},
        {d / "self", PathKind::LinkLoop},
        {d / "loop-a" / "song.wav", PathKind::LinkLoop},
    };
    if (const auto locked = unreadable_file(d)) {
        cases.push_back({*locked, PathKind::Unreadable});
    } else {
        ADD_FAILURE() << "no file to be had that this process may not read";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const GivenPath found = path_kind(c.path);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.file.has_value(), c.kind == PathKind::File);
    }
}

TEST(PathKind, OneFileUnderSeveralNamesIsOneFileAndTwoFilesAreTwo) {
    folders::TempFolder dir("kavro-path-kind");
    const fs::path& d = dir.path();
    std::ofstream(d / "a.wav") << "same bytes";
    std::ofstream(d / "b.wav") << "same bytes";
    fs::create_symlink(d / "a.wav", d / "link.wav");
    fs::create_hard_link(d / "a.wav", d / "hard.wav");
    const auto a = path_kind(d / "a.wav").file;
    ASSERT_TRUE(a.has_value());
    for (const fs::path& other : {d / "link.wav", d / "hard.wav", d / "." / "a.wav"}) {
        SCOPED_TRACE(other.string());
        EXPECT_EQ(path_kind(other).file, a);
    }
    EXPECT_NE(path_kind(d / "b.wav").file, a) << "the same bytes in another file are another file";
}

}  // namespace
