// The web-video reader's own copy: installed from a release host on loopback, proved against its digest before
// anything is written, unpacked whole, reused without a request, and never used where the system has its own reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "kavro_net/library_client.h"
#include "kavro_net/ytdlp.h"
#include "kavro_net_testing/fake_http.h"
#include "kavro_net_testing/reader_release.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/temp_folder.h"

using namespace kavro_net::ytdlp;
using kavro_net::ErrorCode;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
namespace fs = std::filesystem;
namespace http = kavro_net::http;

namespace {

using kavro_net::testing::reader_release_on;
using kavro_net::testing::READER_RELEASE_PATH;
using kavro_net::testing::zip_of;
using Entry = kavro_net::testing::ZipEntry;
constexpr std::string_view RELEASE_PATH = READER_RELEASE_PATH;

// The release archive: a program that notes each start in its working folder and prints its version.
std::string release_zip() { return kavro_net::testing::reader_release_zip("echo \"$@\" >> ran.txt\necho 2026.08.19"); }

// Reads in binary so that the bytes come back unchanged. A missing file reads as empty text, so a
// comparison with expected content fails instead of throwing.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Release release_on(const TestServer& server, std::string_view bytes) { return reader_release_on(server, bytes); }

// The client gets the test server's own CA file; without it the HTTPS handshake would fail. It is
// shared because Source below holds its client that way.
std::shared_ptr<http::Http> client_for(const TestServer& server) {
    http::HttpOptions o;
    o.ca_file = server.ca_file();
    return std::make_shared<http::HttpClient>(o);
}

}  // namespace

// Follows one install from end to end: redirect, download, digest check, unpacking, a first start,
// and then a second call that must be answered from disk.
TEST(ReaderInstall, DownloadsChecksUnpacksAndThenReusesWithoutARequest) {
    TestServer server(Scheme::Https);
    const std::string bytes = release_zip();
    // The release address sends the file from another path, as the publisher's does.
    server.route("GET", std::string(RELEASE_PATH), [&](const Asked&) {
        return Answer{.status = 302, .headers = {{"location", "/files/asset?sig=1"}}};
    });
    server.route("GET", "/files/asset", [&](const Asked&) { return Answer{.body = bytes}; });
    const kavro_os::folders::TempFolder tmp("kavro-install");
    const fs::path folder = tmp.path() / "bin";
    // What an older layout left beside the folder goes.
    fs::create_directories(folder);
    // A single program file and its version file, as an earlier install would leave them. Both
    // must be gone afterwards, while the new program lives in a folder of its own.
    std::ofstream(folder / "yt-dlp_linux") << "old";
    std::ofstream(folder / "yt-dlp_linux.version") << "2020.01.01";
    const auto http = client_for(server);
    std::uint64_t seen = 0;
    InstallOptions options;
    // Keeps only the latest value. That it equals the archive's size at the end shows that
    // progress reports a running total and not the size of each piece.
    options.progress = [&](std::uint64_t got) { seen = got; };

    const auto exe = ensure(folder, *http, release_on(server, bytes), options);
    ASSERT_TRUE(exe) << exe.error().sentence;
    EXPECT_EQ(*exe, folder / "yt-dlp_linux_dir" / "yt-dlp_linux");
    EXPECT_EQ(seen, bytes.size());
    EXPECT_EQ(server.last("/files/asset")->header("user-agent"), "Kavro");
    // The version file is what marks the install as complete, and the second call below depends on
    // it.
    EXPECT_EQ(read_text(folder / "yt-dlp_linux.zip.version"), "2026.08.19");
    EXPECT_EQ(read_text(folder / "yt-dlp_linux_dir" / "_internal" / "base_library.zip"), "library");
    struct stat st {};
    ASSERT_EQ(::stat(exe->c_str(), &st), 0);
    // The mask 0111 covers the execute bits of owner, group and others, and all three must be set.
    EXPECT_EQ(st.st_mode & 0111, 0111u);
    // The temporary folder name must not survive a successful install.
    EXPECT_FALSE(fs::exists(folder / "yt-dlp_linux_dir.new"));
    EXPECT_FALSE(fs::exists(folder / "yt-dlp_linux"));
    EXPECT_FALSE(fs::exists(folder / "yt-dlp_linux.version"));
    // The new copy was started once with "--version" in the install folder.
    EXPECT_EQ(read_text(folder / "ran.txt"), "--version\n");

    // Installed: no request, the same program, also when the version file ends with a line end.
    std::ofstream(folder / "yt-dlp_linux.zip.version") << "2026.08.19\n";
    // Counted after the first install, so the comparison at the end covers the second call alone.
    const std::size_t hits = server.total_hits();
    const auto again = ensure(folder, *http, release_on(server, bytes));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *exe);
    EXPECT_EQ(server.total_hits(), hits);
}

// Each case spoils one stage of the install and expects its own error code and sentence, with
// nothing usable left on disk. All cases share one server, so each gets a path of its own.
TEST(ReaderInstall, RefusesWhatItCannotProveAndKeepsNothing) {
    TestServer server(Scheme::Https);
    const std::string bytes = release_zip();
    std::string flipped = bytes;
    // Flipping the lowest bit of the middle byte keeps the length the same, so only the digest can
    // reveal the change.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    struct Case {
        std::string name;
        Answer answer;
        // For "not an archive" this is the served text itself: the digest check then passes, and
        // the failure comes from unpacking, one stage later.
        std::string digest_of;  // empty: the release's own bytes
        ErrorCode code;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"one bit off", Answer{.body = flipped}, bytes, ErrorCode::Checksum,
         "yt-dlp's download does not match the checksum built into Kavro, so it was not kept."},
        {"missing", Answer{.status = 404, .body = "no"}, bytes, ErrorCode::Status,
         "yt-dlp could not be downloaded (HTTP 404)."},
        {"redirect without a location", Answer{.status = 302}, bytes, ErrorCode::Status,
         "yt-dlp could not be downloaded (HTTP 302)."},
        {"redirect elsewhere", Answer{.status = 302, .headers = {{"location", "https://downloads.example.org/f"}}},
         bytes, ErrorCode::Refused, "yt-dlp could not be downloaded (its address isn't GitHub's)."},
        {"redirect to plain http", Answer{.status = 301, .headers = {{"location", "http://127.0.0.1/f"}}}, bytes,
         ErrorCode::Refused, "yt-dlp could not be downloaded (its address isn't GitHub's)."},
        {"redirects without end", Answer{.status = 307, .headers = {{"location", "self"}}}, bytes, ErrorCode::Status,
         "yt-dlp could not be downloaded (too many redirects)."},
        {"not an archive", Answer{.body = "not a zip"}, "not a zip", ErrorCode::Unpack,
         "yt-dlp's download could not be unpacked."},
    };
    const auto http = client_for(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number is the case's position in the vector, worked out from its address. This needs
        // the loop variable to be a reference; with a copy the subtraction would be meaningless.
        const std::string path = "/" + std::to_string(&c - cases.data()) + std::string(RELEASE_PATH);
        server.route("GET", path, [&c, path](const Asked&) {
            Answer a = c.answer;
            // The table can't know the path in advance, so it says "self" and the handler fills in
            // the real one. The answer is copied first, which leaves the table unchanged for the
            // next request.
            for (auto& [name, value] : a.headers) value = value == "self" ? path : value;  // back to itself
            return a;
        });
        const kavro_os::folders::TempFolder tmp("kavro-install");
        const fs::path folder = tmp.path() / "bin";
        Release release = release_on(server, c.digest_of);
        release.url = server.url(path);
        const std::size_t before = server.hits(path);
        const auto exe = ensure(folder, *http, release);
        ASSERT_FALSE(exe);
        EXPECT_EQ(exe.error(), (kavro_net::Error{c.code, c.sentence}));
        EXPECT_FALSE(fs::exists(folder / "yt-dlp_linux.zip.version"));
        EXPECT_FALSE(fs::exists(folder / "yt-dlp_linux_dir"));
        // The bytes are proved before the folder is created, so earlier failures leave no folder
        // at all. An unpacking failure comes after that point and may leave an empty one.
        if (c.code != ErrorCode::Unpack) {
            EXPECT_FALSE(fs::exists(folder));
        }
        // An endless redirect is given up after five requests. Every other case is settled by a
        // single one, so failures aren't retried.
        EXPECT_EQ(server.hits(path) - before, c.name == "redirects without end" ? 5u : 1u);
    }
    // A build without a digest for this system's file asks nobody.
    const kavro_os::folders::TempFolder tmp("kavro-install");
    Release none = release_on(server, bytes);
    // With no digest to compare with, the download could not be proved, so the install is refused
    // before any request goes out.
    none.digest.clear();
    const std::size_t hits = server.total_hits();
    const auto exe = ensure(tmp.path() / "bin", *http, none);
    ASSERT_FALSE(exe);
    EXPECT_EQ(exe.error().sentence, "yt-dlp could not be checked: this app has no checksum for this system.");
    EXPECT_EQ(server.total_hits(), hits);
}

TEST(ReaderInstall, OnlyThePublishersHostsAreAsked) {
    // The publisher's own release: its code host, and file hosts under its download domain, without a port.
    Release release = pinned_release();
    EXPECT_EQ(release.url, "https://github.com/yt-dlp/yt-dlp/releases/download/2026.08.19/yt-dlp_linux.zip");
    const std::string bytes = release_zip();
    // The address stays the publisher's, but the digest is replaced by the one of the test
    // archive. An accepted redirect can then end in a complete install without the real file.
    release.digest = kavro_net::library::sha256_hex(bytes);
    struct Case {
        std::string location;
        bool asked;
    };
    // A redirect may lead to github.com or to a host under githubusercontent.com. The rows that
    // fail include names that only contain or end with that text, such as
    // evilgithubusercontent.com, and a right host with an explicit port.
    const std::vector<Case> cases = {
        {"https://objects.githubusercontent.com/a/b?x=1", true}, {"https://github.com/files/b", true},
        {"https://githubusercontent.com.example.net/b", false},  {"https://evilgithubusercontent.com/b", false},
        {"https://objects.githubusercontent.com:8443/b", false}, {"//example.net/b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // The fake hands out its prepared answers in order and nothing reaches the network: first
        // the redirect, then the archive.
        kavro_net::testing::FakeHttp fake;
        fake.answer(http::HttpReply{.status = 302, .location = c.location});
        fake.answer(http::HttpReply{.status = 200, .body = bytes});
        const kavro_os::folders::TempFolder tmp("kavro-install");
        const auto exe = ensure(tmp.path() / "bin", fake, release);
        EXPECT_EQ(exe.has_value(), c.asked);
        // Two requests mean that the redirect was followed. One means that it was refused before
        // the new host was contacted, even though an answer was waiting.
        ASSERT_EQ(fake.requests().size(), c.asked ? 2u : 1u);
        EXPECT_EQ(fake.requests()[0].url, release.url);
    }
}

// Breaks off a download in two ways, by a stop request and by losing the server, and checks that
// both leave the disk as it was.
TEST(ReaderInstall, ACutOffOrStoppedDownloadLeavesNothingAndTheNextTryInstalls) {
    const std::string bytes = release_zip();
    for (const bool cancel_it : {false, true}) {
        SCOPED_TRACE(cancel_it ? "stopped" : "cut off");
        // Held by pointer so that the test can destroy the server while the download is still
        // running.
        auto server = std::make_unique<TestServer>(Scheme::Https);
        server->route("GET", std::string(RELEASE_PATH), [&](const Asked&) {
            // Half of the archive is sent and the connection is then kept open, so the installer
            // sits in the middle of the file until the test acts.
            return Answer{.chunks = {bytes.substr(0, bytes.size() / 2)}, .hold_open = true};
        });
        const Release release = release_on(*server, bytes);
        const auto http = client_for(*server);
        const kavro_os::folders::TempFolder tmp("kavro-install");
        const fs::path folder = tmp.path() / "bin";
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        std::stop_source stop;
        InstallOptions options;
        options.stop = stop.get_token();
        // Runs on the installer's thread. The first bytes received set the flag under the mutex
        // and wake the test, which must not interrupt before the transfer has begun.
        options.progress = [&](std::uint64_t) {
            const std::lock_guard lock(mutex);
            started = true;
            changed.notify_all();
        };
        // Written by the installer thread and read only after join, so it needs no lock. The
        // optional also tells "no result" from a failed one.
        std::optional<tl::expected<fs::path, kavro_net::Error>> got;
        std::thread installer([&] { got = ensure(folder, *http, release, options); });
        {
            // The predicate covers a signal sent before the wait begins, and the time limit keeps
            // a stalled download from hanging the test run.
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(1), [&] { return started; }));
        }
        if (cancel_it) {
            stop.request_stop();
        } else {
            server.reset();  // the connection is lost in the middle of the file
        }
        installer.join();
        ASSERT_TRUE(got && !*got);
        // A stop that was asked for and a lost connection must stay distinct, since only the
        // second tells the user to check the internet connection.
        EXPECT_EQ(got->error().code, cancel_it ? ErrorCode::Stopped : ErrorCode::Offline);
        EXPECT_EQ(got->error().sentence, cancel_it ? "Getting the web-video reader was stopped."
                                                   : "yt-dlp could not be downloaded. Check the internet connection.");
        EXPECT_FALSE(fs::exists(folder));

        // The next try downloads the whole file again.
        TestServer whole(Scheme::Https);
        whole.route("GET", std::string(RELEASE_PATH), [&](const Asked&) { return Answer{.body = bytes}; });
        // The new server has its own address and certificate, so both the release and the client
        // are made anew. A success in the same folder shows that the broken attempt left nothing
        // in the way.
        const auto exe = ensure(folder, *client_for(whole), release_on(whole, bytes));
        ASSERT_TRUE(exe) << exe.error().sentence;
        EXPECT_TRUE(fs::is_regular_file(*exe));
    }
}

// The candidates are tried in order, and the download is the last resort.
TEST(ReaderInstall, TheSystemsReaderIsPreferredWherePresent) {
    TestServer server(Scheme::Https);
    const std::string bytes = release_zip();
    server.route("GET", std::string(RELEASE_PATH), [&](const Asked&) { return Answer{.body = bytes}; });
    const kavro_os::folders::TempFolder tmp("kavro-install");
    const fs::path own = tmp.path() / "system-yt-dlp";
    std::ofstream(own) << "#!/bin/sh\n";
    // The execute bit is what makes this file count as a reader. Its script does nothing, and
    // finding it must not cause a single request.
    fs::permissions(own, fs::perms::owner_all);
    const fs::path not_executable = tmp.path() / "plain";
    std::ofstream(not_executable) << "text";
    fs::permissions(not_executable, fs::perms::owner_read);

    // The first path doesn't exist, so the search has to go on to the second instead of stopping
    // there.
    Source source{
        .system = {tmp.path() / "none", own}, .release = release_on(server, bytes), .http = client_for(server)};
    const auto found = find_reader(tmp.path() / "bin", source);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, own);
    EXPECT_EQ(server.total_hits(), 0u);

    // Without one (a missing file, one that cannot run) this program's own copy is installed.
    source.system = {tmp.path() / "none", not_executable};
    const auto installed = find_reader(tmp.path() / "bin", source);
    ASSERT_TRUE(installed) << installed.error().sentence;
    EXPECT_EQ(*installed, tmp.path() / "bin" / "yt-dlp_linux_dir" / "yt-dlp_linux");
    EXPECT_EQ(server.hits(RELEASE_PATH), 1u);
}

// An archive can name any path, so each case tries to write outside the target folder or to plant
// a link in it. One bad entry refuses the whole archive, even when a harmless one comes before it.
TEST(ReaderUnpack, RefusesEntriesOutsideItsFolderAndLinks) {
    struct Case {
        std::string name;
        std::vector<Entry> entries;
        std::string sentence;
    };
    const std::string OUTSIDE = "yt-dlp's download names a file outside its folder.";
    // The third value of an entry is its Unix mode: 0120777 has the file type of a symbolic link,
    // whose content would be its target. "a/../../x" goes into a, back to out and then up to the
    // temporary folder, which is why x is looked for there below.
    const std::vector<Case> cases = {
        {"absolute", {{"/tmp/x", "x"}}, OUTSIDE},
        {"climbs out", {{"ok", "x"}, {"a/../../x", "x"}}, OUTSIDE},
        {"climbs out with backslashes", {{"a\\..\\..\\x", "x"}}, OUTSIDE},
        {"a drive", {{"C:\\x", "x"}}, OUTSIDE},
        {"a link", {{"yt-dlp_linux", "/bin/sh", 0120777}}, OUTSIDE},
        {"no archive", {}, "yt-dlp's download could not be unpacked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kavro_os::folders::TempFolder tmp("kavro-install");
        // Without entries the input is a short text that begins like a zip file but isn't one, so
        // it fails as unreadable and not as an outside path.
        const std::string bytes = c.entries.empty() ? std::string("PK nothing") : zip_of(c.entries);
        const auto done = unpack(bytes, tmp.path() / "out");
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), (kavro_net::Error{ErrorCode::Unpack, c.sentence}));
        EXPECT_FALSE(fs::exists(tmp.path() / "x"));
        EXPECT_FALSE(fs::exists(tmp.path() / "out" / "yt-dlp_linux"));
    }
    // Modes are kept but never above 0755; a file without a Unix mode gets the default.
    const kavro_os::folders::TempFolder tmp("kavro-install");
    // 0104777 is a regular file with full permissions and the set-user-ID bit. Its permission bits
    // come out as 0755: write access for group and others is removed.
    ASSERT_TRUE(unpack(zip_of({{"a/run", "x", 0104777}, {"b.txt", "y", 0}}), tmp.path()));
    EXPECT_EQ(fs::status(tmp.path() / "a" / "run").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    EXPECT_EQ(read_text(tmp.path() / "b.txt"), "y");
    // The length is given because the first byte is zero, which would otherwise end the text at
    // once. Small values keep their leading zero, so 0x00 becomes "00".
    EXPECT_EQ(hex(std::string_view("\x00\xff\x10", 3)), "00ff10");
}
