// A file that cannot be read is said in one sentence naming it, whichever reader met it: the sound import's own
// checks and the FFmpeg readers behind playback, waveforms and export alike, each under the system's error number.
#include "kavro_media/audio.h"
#include "kavro_media/encode.h"
#include "kavro_media/own_music.h"

#include "detail/files.h"
#include "support/media.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using kavro_media::MediaError;

namespace {

// Runs `read` as a reader the file's access bits apply to. Root reads whatever the bits say, so the reading thread
// takes another file-system user first: on Linux that is the calling thread's own, and it drops the thread's
// override of the bits. Any other user is held to them already.
MediaError read_as_other_user(const std::function<MediaError()>& read) {
    MediaError out;
    std::thread([&] {
        if (::geteuid() == 0) ::setfsuid(65534);
        out = read();
    }).join();
    return out;
}

}  // namespace

TEST(FileErrors, AGoneFileAFolderAndAFileNotAllowedAreSaidNamingTheFile) {
    const fs::path dir = media_test::scratch();
    fs::create_directories(dir / "moved.wav");  // a folder where the sound was
    fs::copy_file(media_test::tone_wav(), dir / "locked.wav");
    fs::permissions(dir / "locked.wav", fs::perms::none);
    struct Case {
        const char* what;
        fs::path path;
        int code;
        std::string sentence;
        bool other_user = false;
    };
    const Case cases[] = {
        {"gone", dir / "Summer song.wav", ENOENT,
         "\u201cSummer song.wav\u201d is no longer on this computer. If it was moved, add it again from where it is "
         "now."},
        {"its folder gone", dir / "old" / "song.wav", ENOENT,
         "\u201csong.wav\u201d is no longer on this computer. If it was moved, add it again from where it is now."},
        {"a folder", dir / "moved.wav", EISDIR,
         "\u201cmoved.wav\u201d is a folder, not a file. Add the files in it instead."},
        {"not allowed", dir / "locked.wav", EACCES,
         "Kavro isn\u2019t allowed to read \u201clocked.wav\u201d. Allow it to be read, or add a copy of it, then "
         "try again.",
         true},
    };
    // Each way a sound is read: added again as an own file, and opened for its facts and its samples, as the
    // timeline's playback, its waveforms and the export open it.
    const std::pair<const char*, std::function<MediaError(const fs::path&)>> readers[] = {
        {"read_music", [](const fs::path& p) { return kavro_media::own_music::read_music(p).error(); }},
        {"import_music_to",
         [&](const fs::path& p) { return kavro_media::own_music::import_music_to(dir / "project", p).error(); }},
        {"sound_info", [](const fs::path& p) { return kavro_media::audio::sound_info(p).error(); }},
        {"decode_sound_track",
         [](const fs::path& p) {
             return kavro_media::audio::decode_sound_track(p, std::nullopt, 8000, std::nullopt).error();
         }},
    };
    for (const auto& c : cases) {
        for (const auto& [name, read] : readers) {
            SCOPED_TRACE(std::string(c.what) + " through " + name);
            const MediaError e = c.other_user ? read_as_other_user([&] { return read(c.path); }) : read(c.path);
            EXPECT_EQ(e.text, c.sentence);
            EXPECT_EQ(e.code, -c.code) << "the system's number stays for the callers that decide by it";
            EXPECT_EQ(e.text.find("os error"), std::string::npos);
        }
    }
    EXPECT_FALSE(fs::exists(dir / "project" / "media")) << "nothing is written for a file that was not read";
}

// What the system says of a file becomes one sentence for the reads and another for the writes, each without the
// system's words or number; the number is kept.
TEST(FileErrors, EverySystemErrorOfAReadOrAWriteIsAPlainSentence) {
    using kavro_media::detail::Access;
    using kavro_media::detail::file_error;
    struct Case {
        int code;
        Access access;
        std::string sentence;
    };
    const fs::path file = "/home/ann/Music/Tide.mp3";
    const Case cases[] = {
        {ENOTDIR, Access::Read,
         "\u201cTide.mp3\u201d is no longer on this computer. If it was moved, add it again from where it is now."},
        {EPERM, Access::Read,
         "Kavro isn\u2019t allowed to read \u201cTide.mp3\u201d. Allow it to be read, or add a copy of it, then try "
         "again."},
        {EINVAL, Access::Read,
         "\u201cTide.mp3\u201d is not a file kept on a disk, so it was not read. Add a file instead."},
        {EFBIG, Access::Read, "\u201cTide.mp3\u201d is too large to be read."},
        {EIO, Access::Read,
         "\u201cTide.mp3\u201d couldn\u2019t be read. Check that the disk it is on is connected, then try again."},
        {ENOSPC, Access::Write,
         "The disk that holds the project\u2019s folder is full. Make some room on it, then try again."},
        {EDQUOT, Access::Write,
         "The disk that holds the project\u2019s folder is full. Make some room on it, then try again."},
        {EROFS, Access::Write, "Kavro may not write in the project\u2019s folder."},
        {EACCES, Access::Write, "Kavro may not write in the project\u2019s folder."},
        {EIO, Access::Write, "The file couldn\u2019t be saved in the project. Try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const MediaError e = file_error(file, c.code, c.access);
        EXPECT_EQ(e, (MediaError{-c.code, c.sentence}));
    }
    // A name that could break a line or turn the text around is shown escaped.
    EXPECT_EQ(file_error("/a/b\nc.wav", ENOENT, Access::Read).text.find('\n'), std::string::npos);
}

// A video or a sound file written into a folder the system refuses says so naming that folder, as every refused
// write is said; before, it was "The file: Permission denied", which names neither the folder nor the file. The
// sentences of a refused folder and of a full disk are the same wherever a write meets them.
TEST(FileErrors, AFileWrittenWhereItMayNotBeSaysSoNamingTheFolder) {
    namespace encode = kavro_media::encode;
    const fs::path dir = media_test::scratch() / "Locked exports";
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const std::string refused = fmt::format("Kavro may not write in \u201c{}\u201d.", dir.string());
    // A full disk names the folder too: the person has to know which disk to make room on.
    const std::string full =
        fmt::format("The disk that holds \u201c{}\u201d is full. Make some room on it, then try again.", dir.string());
    encode::EncodeSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.fps_num = 30;
    spec.fps_den = 1;
    spec.bitrate = 1'000'000;
    spec.codec = encode::VideoCodec{encode::VideoCodec::H264};
    const MediaError video = read_as_other_user([&] {
        auto w = encode::VideoWriter::create(dir / "clip.mp4", spec);
        return w ? MediaError{} : w.error();
    });
    EXPECT_EQ(video, (MediaError{-EACCES, refused}));
    const MediaError sound = read_as_other_user([&] {
        auto w = encode::write_sound(dir / "clip.wav", "wav", {std::vector<float>(480, 0.0f)}, 48'000);
        return w ? MediaError{} : w.error();
    });
    EXPECT_EQ(sound, (MediaError{-EACCES, refused}));
    EXPECT_TRUE(fs::is_empty(dir));

    struct Case {
        int code;
        std::optional<std::string> sentence;
    };
    const Case cases[] = {
        {EROFS, refused}, {EPERM, refused}, {ENOSPC, full}, {EDQUOT, full}, {EIO, std::nullopt}, {ENOENT, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto e = kavro_media::write_refusal(dir, c.code);
        EXPECT_EQ(e.has_value(), c.sentence.has_value());
        if (e && c.sentence) {
            EXPECT_EQ(*e, (MediaError{-c.code, *c.sentence}));
        }
    }
}

// What is no file is named as what it is, in words a person knows, and too long a name is told apart from too long a
// path: a shorter folder can't help a name the system won't open.
TEST(FileErrors, APipeASocketADeviceAndTooLongANameAreEachSaidAsWhatTheyAre) {
    const fs::path dir = media_test::scratch();
    ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir / "talk.wav").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/zero", dir / "zero.mp3");
    const std::string long_name = std::string(300, 'n') + ".mp4";
    fs::path deep = dir;
    for (int i = 0; i < 20; ++i) deep /= std::string(250, 'd');
    struct Case {
        fs::path file;
        std::string starts;
    };
    const Case cases[] = {
        {dir / "fifo.mp4", "\u201cfifo.mp4\u201d is a pipe, which passes data from one program to another"},
        {dir / "talk.wav", "\u201ctalk.wav\u201d is a socket, which programs talk to each other through"},
        {dir / "zero.mp3", "\u201czero.mp3\u201d is a device (a disk, a terminal or the like)"},
        {dir / long_name, "The name of \u201cnnn"},
        {deep / "clip.mp4", "The path of \u201cclip.mp4\u201d is too long for this computer to open. Move it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts);
        const auto refused = kavro_media::detail::not_a_file(c.file);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->text.substr(0, c.starts.size()), c.starts) << refused->text;
        EXPECT_EQ(refused->text.find("regular"), std::string::npos);
    }
    ::close(sock);
}
