// Keeping a made video's stock files, against a loopback TLS server standing in for the stock sites' media hosts.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "kavro_core/media_files.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/run_keep.h"
#include "kavro_editor/editor/link/work.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/temp_folder.h"

namespace run_keep_tests {

namespace rk = kavro_editor::chat::run_keep;
namespace fs = std::filesystem;
namespace bj = boost::json;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::ServerOptions;
using kavro_net::testing::TestServer;

// Dereferences the result of read_visual unchecked, so a caller must pass an object the model
// accepts. Everything else in the cut keeps its default.
kavro_run::timeline::Cut cut_with(bj::object visual) {
    kavro_run::timeline::Cut c;
    c.visual = *kavro_core::model::read_visual(std::move(visual));
    return c;
}

// The thumbnail key is added only for a non-empty address, so the default argument gives a visual
// without a thumbnail. Each picture has the same id, "p", so the tests tell cuts apart by address
// and by position.
kavro_run::timeline::Cut picture_cut(const std::string& image, const std::string& thumb = "") {
    bj::object v{{"id", "p"}, {"kind", "image"}, {"imageUrl", image}};
    if (!thumb.empty()) v["thumbnailUrl"] = thumb;
    return cut_with(std::move(v));
}

TEST(RunKeep, WantedFilesOncePerAddressWithTheirFirstCut) {
    std::vector<kavro_run::timeline::Cut> cuts;
    cuts.push_back(picture_cut("https://images.pexels.com/a.jpg", "https://images.pexels.com/a-small.jpg"));
    cuts.emplace_back();  // no visual
    // a.jpg again: it stays credited to cut 0, and the thumbnail is left out because it is plain
    // http.
    cuts.push_back(picture_cut("https://images.pexels.com/a.jpg", "http://images.pexels.com/plain.jpg"));
    // The thumbnail here has no host at all. It must drop out without taking the cut's good image
    // with it.
    cuts.push_back(picture_cut("https://images.pexels.com/b.jpg", "https:/"));
    const auto got = rk::wanted(cuts, "landscape", "1080p");
    // The index is the position in `cuts`, not a count of cuts that gave something, so b.jpg
    // carries 3 although cut 1 is empty and cut 2 adds nothing new. Order counts too: a cut's
    // image comes before its thumbnail.
    EXPECT_EQ(got, (std::vector<rk::Wanted>{{"https://images.pexels.com/a.jpg", 0},
                                            {"https://images.pexels.com/a-small.jpg", 0},
                                            {"https://images.pexels.com/b.jpg", 3}}));
    EXPECT_TRUE(rk::wanted({}, "landscape", "1080p").empty());
}

TEST(RunKeep, WhichAddressesMayBeFetched) {
    // The i.ytimg.com rows change one thing at a time from the accepted one: the scheme, the host,
    // then the path (/an/ for /vi/). A YouTube watch page is refused here as well, because
    // keep_one gets those through the link worker and not by a plain fetch.
    const std::vector<std::pair<std::string, bool>> table = {
        {"https://images.pexels.com/photos/1/a.jpg", true},
        {"https://i.ytimg.com/vi/abcdefghijk/hqdefault.jpg", true},
        {"http://i.ytimg.com/vi/abcdefghijk/hqdefault.jpg", false},
        {"https://img.ytimg.com/vi/abcdefghijk/hqdefault.jpg", false},
        {"https://i.ytimg.com/an/abcdefghijk/hqdefault.jpg", false},
        {"https://www.youtube.com/watch?v=abcdefghijk", false},
        {"https://192.168.1.4/a.jpg", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& [url, ok] : table) EXPECT_EQ(rk::allowed(url), ok) << url;
}

// Each test gets a fresh fixture, so hit counts start at zero and the project folder starts empty.
// The server is declared first because the constructor body asks it for its CA file, and so it is
// also destroyed last, after the transport in `deps`.
struct KeepServer : ::testing::Test {
    TestServer server{ServerOptions{.scheme = Scheme::Https}};
    kavro_os::folders::TempFolder project{"run-keep"};
    rk::KeepDeps deps;
    std::atomic<bool> stop{false};

    KeepServer() {
        kavro_net::http::HttpOptions options;
        // The loopback server has its own certificate authority, and the client must be told of it
        // for the https handshake to succeed.
        options.ca_file = server.ca_file();
        options.timeout = std::chrono::seconds(30);
        deps.transport = std::make_shared<kavro_net::http::HttpClient>(options);
        deps.stand_in_hosts = {"127.0.0.1"};
        // The body depends on the request: any user agent but "Kavro" gets an empty one, and an
        // empty 200 counts as a failure (see empty.jpg). Each successful fetch of this route
        // therefore also proves the header was sent.
        server.route("GET", "/media/a.jpg", [](const Asked& a) {
            return Answer{200, "image/jpeg", {}, a.header("user-agent") == "Kavro" ? "jpeg-bytes" : ""};
        });
        server.route("GET", "/media/empty.jpg", [](const Asked&) { return Answer{200, "image/jpeg", {}, ""}; });
        server.route("GET", "/media/gone.jpg", [](const Asked&) { return Answer{410, "text/plain", {}, "gone"}; });
        server.route("GET", "/media/busy.jpg", [](const Asked&) { return Answer{503, "text/plain", {}, "busy"}; });
        server.route("GET", "/media/away.jpg", [](const Asked&) {
            return Answer{302, "text/plain", {{"location", "https://192.168.1.4/a.jpg"}}, ""};
        });
        // r3 → r2 → r1 → a.jpg takes three redirects; r4 takes four.
        for (int i = 1; i <= 4; ++i) {
            const std::string to = i == 1 ? "/media/a.jpg" : "/media/r" + std::to_string(i - 1) + ".jpg";
            // `to` is captured by copy because the handler runs long after this loop turn's string
            // is gone. The location is a bare path, so the client has to resolve it against the
            // address it asked.
            server.route("GET", "/media/r" + std::to_string(i) + ".jpg", [to](const Asked&) {
                return Answer{307, "text/plain", {{"location", to}}, ""};
            });
        }
    }
    std::string at(const std::string& path) const { return server.url(path); }
    fs::path stock() const { return project.path() / "media" / "stock"; }
    // The file name comes from the address alone, so one address always maps to one file. The
    // address must have a media key, as the result is dereferenced unchecked.
    fs::path target_of(const std::string& url) const { return stock() / *kavro_core::media_files::media_key(url); }
};

TEST_F(KeepServer, OneFileByItsAnswer) {
    // keep_one is handed a finished path here, without keep_media before it, so the test makes the
    // folder itself.
    fs::create_directories(stock());
    struct Case {
        const char* path;
        std::optional<std::string> reason;
    };
    // No reason means the file was kept. Only the 410 answer gives "gone"; a 503, an empty body, a
    // fourth redirect and a redirect to a refused host all give "failed".
    const std::vector<Case> cases = {{"/media/a.jpg", std::nullopt}, {"/media/r3.jpg", std::nullopt},
                                     {"/media/r4.jpg", "failed"},    {"/media/away.jpg", "failed"},
                                     {"/media/empty.jpg", "failed"}, {"/media/gone.jpg", "gone"},
                                     {"/media/busy.jpg", "failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A redirected file is stored under the key of the address first asked for, not the one
        // that finally answered, so r3.jpg and a.jpg end up as two files with the same bytes.
        const std::string url = at(c.path);
        EXPECT_EQ(rk::keep_one(url, target_of(url), deps, stop), c.reason);
        // A target exists exactly when there is no reason. This matters because a later keep takes
        // a file in place as already kept.
        EXPECT_EQ(fs::exists(target_of(url)), !c.reason.has_value());
    }
    // An address that may not be fetched has a reason of its own, apart from the "failed" of a
    // fetch that went wrong.
    EXPECT_EQ(rk::keep_one("https://192.168.1.4/a.jpg", stock() / "x.jpg", deps, stop), "no-file");
    std::ifstream in(target_of(at("/media/a.jpg")));
    std::string body((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(body, "jpeg-bytes");
    // Nothing half-written is left beside the kept files.
    for (const auto& f : fs::directory_iterator(stock())) EXPECT_NE(f.path().extension(), ".part") << f.path();

    // `get` follows the same redirect limit and gives the same codes as keep_one, but hands back
    // the bytes and writes no target.
    EXPECT_EQ(rk::get(deps, at("/media/r2.jpg")), std::string("jpeg-bytes"));
    const auto gone = rk::get(deps, at("/media/gone.jpg"));
    ASSERT_FALSE(gone);
    // The error carries the short code and also compares equal to a full sentence, so both are
    // pinned here.
    EXPECT_EQ(gone.error().code, "gone");
    EXPECT_EQ(gone.error(), "The site no longer has it.");
    const auto failed = rk::get(deps, at("/media/r4.jpg"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "failed");
}

TEST_F(KeepServer, AProjectsFilesAreKeptOnceWithTheirFailures) {
    std::vector<kavro_run::timeline::Cut> cuts;
    cuts.push_back(picture_cut(at("/media/a.jpg")));
    cuts.push_back(picture_cut(at("/media/gone.jpg")));
    cuts.push_back(picture_cut(at("/media/a.jpg")));
    cuts.push_back(picture_cut(at("/media/busy.jpg")));
    // The lock keeps the list sound whichever thread reports progress. The order of the reports is
    // not checked, only how many there are.
    std::mutex seen_mutex;
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    const auto progress = [&](std::size_t done, std::size_t total) {
        std::lock_guard lock(seen_mutex);
        seen.emplace_back(done, total);
    };
    const auto first = rk::keep_media(project.path(), cuts, "landscape", "1080p", deps, stop, progress);
    // Four cuts but three addresses, since cuts 0 and 2 share a.jpg.
    EXPECT_EQ(first.wanted, 3u);
    EXPECT_EQ(first.kept, 1u);
    // A failure names the cut by its position in `cuts`: 1 for gone.jpg and 3 for busy.jpg. One
    // bad file does not stop the others from being kept.
    EXPECT_EQ(first.failures, (std::vector<rk::Failure>{{1, "gone"}, {3, "failed"}}));
    // Progress is reported once per wanted address, failures included, so there are three reports
    // for one kept file.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(fs::is_regular_file(target_of(at("/media/a.jpg"))));

    // A second keep finds the file in place and asks nothing for it.
    const std::size_t hits = server.hits("/media/a.jpg");
    const auto again = rk::keep_media(project.path(), cuts, "landscape", "1080p", deps, stop, progress);
    // `kept` counts files that are in place, not files fetched in this call, so it is 1 again
    // without a new request.
    EXPECT_EQ(again.kept, 1u);
    EXPECT_EQ(server.hits("/media/a.jpg"), hits);

    // Nothing wanted: 0 of 0; a stop before the start fetches nothing.
    const auto none = rk::keep_media(project.path(), {}, "landscape", "1080p", deps, stop, progress);
    EXPECT_EQ(none.wanted, 0u);
    EXPECT_TRUE(none.failures.empty());
    stop = true;
    // gone.jpg and busy.jpg still have no file, so it is the stop, and not an earlier keep, that
    // has to hold back their requests. Counting hits over the whole server covers them too.
    const std::size_t before = server.total_hits();
    (void)rk::keep_media(project.path(), cuts, "landscape", "1080p", deps, stop, progress);
    EXPECT_EQ(server.total_hits(), before);
}

// A stand-in web-video reader: it notes the player client it was asked for in `record`, then runs `body` with
// `$file` the video file its output template names (as mp4).
fs::path stand_in_reader(const fs::path& folder, const fs::path& record, std::string_view body) {
    const fs::path file = folder / "yt-dlp";
    // The stream is a temporary, closed at the end of this statement. Linux refuses to run a file
    // that is still open for writing, so it must be closed before the script is started.
    std::ofstream(file) << "#!/bin/sh\n"
                        << "out=''; client=default; prev=''\n"
                        << "for a in \"$@\"; do\n"
                        << "  [ \"$prev\" = -o ] && out=\"$a\"\n"
                        << "  [ \"$prev\" = --extractor-args ] && client=\"${a#youtube:player_client=}\"\n"
                        << "  prev=\"$a\"\n"
                        << "done\n"
                        << "echo \"$client $prev\" >> '" << record.string() << "'\n"
                        << "file=\"${out%.%(ext)s}.mp4\"\n"
                        << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

// A file that can't be opened reads as empty text, so a missing record counts as zero runs.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts line ends. The reader script writes one per run, which makes this the number of runs.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

// The link worker's YouTube files: the reader's player clients are tried in turn until one gives a file inside the
// videos folder; the size limit and every client failing say why; nothing half-downloaded stays; a kept video is
// read again without running the reader.
TEST(LinkWork, AYouTubeVideoIsFetchedByTheFirstPlayerClientThatGivesItAndKept) {
    struct Case {
        const char* name;
        std::string body;
        std::string result;  // the file's text, or the reason
        std::size_t runs;
        std::string logged;  // the end of the download as the log says it
    };
    // `runs` is the number of player clients tried: 2 when only the second, mediaconnect, gives
    // the file, and 4 when all fail. The size limit ends the trying after one, with its own
    // reason. A clean exit is not enough: a printed path outside the videos folder, or none at
    // all, moves on to the next client.
    const std::vector<Case> cases = {
        {"first client", "printf video > \"$file\"; echo \"$file\"", "video", 1, "YouTube download: 5 bytes in "},
        {"second client", "[ \"$client\" = mediaconnect ] || exit 1\nprintf video2 > \"$file\"; echo \"$file\"",
         "video2", 2, "YouTube download: 6 bytes in "},
        {"too big",
         "echo 'ERROR: File is larger than max-filesize (600 > 512)' >&2; printf half > \"$file.part\"; exit 1",
         std::string(kavro_editor::editor::link::work::TOO_BIG), 1, "ms: the video is too big"},
        {"every client fails", "printf half > \"$file.part\"; exit 1",
         std::string(kavro_editor::editor::link::work::YOUTUBE_REFUSED), 4,
         "ms: YouTube did not let this video be downloaded."},
        {"a file outside", "printf x > \"$file.elsewhere\"; echo /etc/hostname",
         std::string(kavro_editor::editor::link::work::YOUTUBE_REFUSED), 4, "YouTube download failed after "},
        {"no file printed", "exit 0", std::string(kavro_editor::editor::link::work::YOUTUBE_REFUSED), 4,
         "YouTube download failed after "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case asks for the same video id, so each needs its own folder; otherwise a video
        // kept by one case would be found by the next and its reader would not run.
        kavro_os::folders::TempFolder data{"link-work"};
        const fs::path record = data.path() / "runs";
        kavro_editor::editor::link::work::LinkWork work(data.path(), stand_in_reader(data.path(), record, c.body));
        std::atomic<bool> cancel{false};
        // Listening starts before the fetch, since the lines checked below are logged while it
        // runs.
        kavro_editor::applog::Listen listen;
        const auto got = work.youtube_file("abcdefghij_", cancel);
        EXPECT_TRUE(
            listen.heard(kavro_editor::applog::Level::Info, "link", "YouTube download: start (video abcdefghij_)"));
        EXPECT_TRUE(listen.heard(kavro_editor::applog::Level::Info, "link", c.logged)) << c.logged;
        const std::size_t runs = lines(read_text(record));
        EXPECT_EQ(runs, c.runs);
        // The leading space is the one the script puts between client and address, and the line
        // end shows that the address was the last argument.
        EXPECT_NE(read_text(record).find(" https://www.youtube.com/watch?v=abcdefghij_\n"), std::string::npos)
            << "the page is the id's own";
        if (!got) {
            EXPECT_EQ(got.error().text, c.result);
            // The "too big" and "every client fails" scripts leave a half-written .part file, so
            // the worker has to clear it away itself.
            for (const auto& e : fs::directory_iterator(work.videos())) {
                EXPECT_FALSE(e.path().string().ends_with(".part")) << e.path();
            }
            continue;
        }
        EXPECT_EQ(*got, work.videos() / "abcdefghij_.mp4");
        EXPECT_EQ(read_text(*got), c.result);
        // Kept: asked again, the file is there and the reader does not run.
        const auto again = work.youtube_file("abcdefghij_", cancel);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *got);
        EXPECT_TRUE(listen.heard(kavro_editor::applog::Level::Debug, "link", "the kept file is used"));
        EXPECT_EQ(lines(read_text(record)), runs) << "the reader did not run again";
    }
    kavro_os::folders::TempFolder data{"link-work"};
    kavro_editor::editor::link::work::LinkWork work(data.path(), stand_in_reader(data.path(), data.path() / "r", ""));
    std::atomic<bool> cancel{false};
    // The script writes its record as soon as it has read its arguments, so a missing record
    // proves that it was never started for this id.
    EXPECT_FALSE(work.youtube_file("../../etc/x", cancel)) << "only a video id names a file";
    EXPECT_FALSE(fs::exists(data.path() / "r")) << "and the reader never runs for anything else";
}

// A made project's YouTube cut is kept from the link worker's file, linked into the stock folder; without a worker,
// or when the worker cannot fetch it, the cut fails with the reason.
TEST(RunKeep, AYouTubeCutIsLinkedFromTheLinkWorkersFile) {
    kavro_os::folders::TempFolder data{"link-keep"};
    const fs::path stock = data.path() / "project" / "media" / "stock";
    fs::create_directories(stock);
    const std::string url = "https://www.youtube.com/watch?v=abcdefghij_";
    const fs::path target = stock / *kavro_core::media_files::media_key(url);
    rk::KeepDeps deps;
    std::atomic<bool> stop{false};
    // Without a link worker a YouTube page is treated like any other address that may not be
    // fetched.
    EXPECT_EQ(rk::keep_one(url, target, deps, stop), "no-file");
    deps.link = std::make_shared<kavro_editor::editor::link::work::LinkWork>(
        data.path(), stand_in_reader(data.path(), data.path() / "runs", "exit 1"));
    // The reason here is the worker's own sentence passed on unchanged, not one of the short
    // codes.
    EXPECT_EQ(rk::keep_one(url, target, deps, stop), std::string(kavro_editor::editor::link::work::YOUTUBE_REFUSED));
    EXPECT_FALSE(fs::exists(target));
    // Both workers share one data folder and one script path, so this call writes the new script
    // over the failing one. The first worker kept no video, so this one really has to fetch.
    deps.link = std::make_shared<kavro_editor::editor::link::work::LinkWork>(
        data.path(), stand_in_reader(data.path(), data.path() / "runs", "printf video > \"$file\"; echo \"$file\""));
    EXPECT_EQ(rk::keep_one(url, target, deps, stop), std::nullopt);
    ASSERT_TRUE(fs::is_regular_file(target));
    // A copy would pass the text check below but not this one. A hard link needs both names on one
    // file system, which holds here because both folders lie under the same temporary one.
    EXPECT_TRUE(fs::equivalent(target, data.path() / "youtube" / "videos" / "abcdefghij_.mp4")) << "a hard link";
    EXPECT_EQ(read_text(target), "video");
}

}  // namespace run_keep_tests
