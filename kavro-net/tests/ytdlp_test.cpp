// The web-video reader: its arguments, the reading of its page descriptions, runs of a stand-in reader script, and
// one run of the system's own reader against a page served on loopback behind the guard.
#include <gtest/gtest.h>
#include <algorithm>

#include "kavro_net/guard.h"
#include "kavro_net/ytdlp.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/ffmpeg.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <thread>

using namespace kavro_net::ytdlp;
namespace fs = std::filesystem;

namespace {

// The reader scripts in these tests open no connection, so nothing has to listen on this port; it
// only has to pass the proxy check in reader_args, which wants plain http on 127.0.0.1.
constexpr std::string_view GUARD = "http://127.0.0.1:4321";

std::string page_json(std::string_view extra) {
    return std::string(R"({"webpage_url":"https://clips.example.com/watch","title":" Harbour at dawn ","duration":12,)"
                       R"("uploader":"Sam Reed","formats":[{"url":"https://clips.example.com/a.mp4","ext":"mp4",)"
                       R"("vcodec":"avc1","protocol":"https","height":720}])") +
           std::string(extra) + "}";
}

// A stand-in reader: a shell script that does what `body` says.
fs::path script(const fs::path& folder, std::string_view body) {
    // The name is fixed, so a second call with the same folder overwrites the first script. A
    // returned path runs whatever body was written last; finish with one script before making the
    // next.
    const fs::path file = folder / "yt-dlp";
    // The stream is a temporary and closes at the end of this statement. That matters because the
    // file is executed soon after, and Linux refuses to run a file that is still open for writing.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    // A newly created file has no execute bit, so without this the script could not be started.
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

}  // namespace

TEST(ReaderArgs, OnlyThroughTheGuardAndOnlyPublicPages) {
    // The proxy is given with a trailing slash here, and the expected list below holds it without
    // one.
    const auto args = reader_args("https://clips.example.com/watch", "http://127.0.0.1:4321/");
    ASSERT_TRUE(args);
    // The whole list is compared, order included. "--" has to come directly before the page
    // address, so that whatever follows is taken as an address and not as an option.
    EXPECT_EQ(*args,
              (std::vector<std::string>{"--no-update", "--ignore-config", "--no-cookies", "--no-playlist", "-I", "1",
                                        "--match-filters", "!is_live", "--socket-timeout", "20", "--proxy",
                                        "http://127.0.0.1:4321", "-J", "--", "https://clips.example.com/watch"}));
    // One proxy for each way to fail: a host other than loopback, loopback with the wrong scheme
    // (https, then socks5), and no proxy at all. An empty proxy is a refusal and does not mean a
    // direct connection.
    for (const char* proxy : {"http://10.0.0.2:8080", "https://127.0.0.1:1", "socks5://127.0.0.1:1", ""}) {
        EXPECT_FALSE(reader_args("https://clips.example.com/watch", proxy)) << proxy;
    }
    // Pages are refused for a scheme other than https, a private address, the local host name, and
    // a user name in front of the host.
    for (const char* page : {"javascript:alert(1)", "http://clips.example.com/", "https://192.168.1.2/v",
                             "https://localhost/v", "https://user@clips.example.com/"}) {
        EXPECT_EQ(download_args(page, GUARD, "/tmp/x", "/none").error().sentence,
                  "This web page is not a public https address.")
            << page;
    }
    const auto download = download_args("https://clips.example.com/watch", GUARD, "/media/link-1", "/none");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->back(), "https://clips.example.com/watch");
    // The output path is passed without an extension, and download_args appends the reader's own
    // "%(ext)s" template, which the reader fills in once it knows the container.
    EXPECT_NE(std::find(download->begin(), download->end(), "/media/link-1.%(ext)s"), download->end());
}

TEST(PageInfo, RequiredFactsAndEveryRefusal) {
    // The second argument is the longest duration accepted, in seconds. The page's 12 seconds are
    // well inside 600, while the "too long" case below goes one second over it.
    const auto info = parse_page_info(page_json(""), 600);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->page_url, "https://clips.example.com/watch");
    EXPECT_EQ(info->title, "Harbour at dawn");
    EXPECT_EQ(info->creator, "Sam Reed");
    EXPECT_TRUE(info->can_download);
    // One refused page: the text handed to the parser and the reason it must give.
    struct Case {
        const char* name;
        std::string text;
        Skip skip;
    };
    // Several of these pages have more than one thing wrong, which pins the order of the checks.
    // The page of 2.5 seconds has no formats either, yet the answer is TooShort and not NoVideo;
    // in the same way the private page is Refused. A duration in quotes is not converted to a
    // number but makes the page Unreadable. The size 1e10 is in bytes, far over 512 MiB, which is
    // 536,870,912.
    const Case cases[] = {
        {"garbage", "Traceback (most recent call last):", Skip::Unreadable},
        {"not an object", "[1,2]", Skip::Unreadable},
        {"live", page_json(R"(,"is_live":true)"), Skip::Live},
        {"upcoming", page_json(R"(,"live_status":"is_upcoming")"), Skip::Live},
        {"no duration", R"({"webpage_url":"https://clips.example.com/w","formats":[]})", Skip::Unreadable},
        {"duration as text", R"({"webpage_url":"https://clips.example.com/w","duration":"12"})", Skip::Unreadable},
        {"too short", R"({"webpage_url":"https://clips.example.com/w","duration":2.5})", Skip::TooShort},
        {"too long", R"({"webpage_url":"https://clips.example.com/w","duration":601})", Skip::TooLong},
        {"private page", R"({"webpage_url":"https://10.1.1.1/w","duration":5})", Skip::Refused},
        {"no video format",
         R"({"webpage_url":"https://clips.example.com/w","duration":5,"formats":[{"vcodec":"none","url":"https://a"}]})",
         Skip::NoVideo},
        {"every format over 512 MiB",
         R"({"webpage_url":"https://clips.example.com/w","duration":5,"formats":[{"vcodec":"avc1","protocol":"m3u8_native","filesize":1e10}]})",
         Skip::TooBig},
        {"empty playlist", R"({"_type":"playlist","entries":[]})", Skip::NoVideo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parse_page_info(c.text, 600);
        // An ASSERT leaves the whole test, so a page that is wrongly accepted stops here, before
        // error() is asked for, and the cases after it do not run.
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), c.skip);
    }
    // Stills: public https only, each once, and of more than three the first and two spread over the rest.
    const std::vector<std::pair<std::string, std::vector<std::string>>> stills = {
        {"", {}},
        {R"(,"thumbnail":"https://i.example.com/0.jpg","thumbnails":[{"url":"https://i.example.com/0.jpg"},)"
         R"({"url":"http://i.example.com/plain.jpg"},{"url":"https://10.0.0.1/x.jpg"},{"id":"no url"},7,)"
         R"({"url":"https://i.example.com/1.jpg"}])",
         {"https://i.example.com/0.jpg", "https://i.example.com/1.jpg"}},
        {R"(,"thumbnails":[{"url":"https://i.example.com/0.jpg"},{"url":"https://i.example.com/1.jpg"},)"
         R"({"url":"https://i.example.com/2.jpg"},{"url":"https://i.example.com/3.jpg"},)"
         R"({"url":"https://i.example.com/4.jpg"},{"url":"https://i.example.com/5.jpg"},)"
         R"({"url":"https://i.example.com/6.jpg"}])",
         {"https://i.example.com/0.jpg", "https://i.example.com/3.jpg", "https://i.example.com/5.jpg"}},
        {R"(,"thumbnail":7,"thumbnails":{"url":"https://i.example.com/0.jpg"})", {}},
    };
    // In the second case the "thumbnail" address comes back in the list and is kept once, while
    // the plain http, private, address-less and non-object items are passed over without failing
    // the page. The seven stills numbered 0 to 6 are thinned to 0, 3 and 5. In the last case both
    // fields have the wrong type, which gives no stills, not a refusal.
    for (const auto& [more, want] : stills) {
        SCOPED_TRACE(more);
        const auto got = parse_page_info(page_json(more), 600);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->stills, want);
    }
    const auto mailed = parse_page_info(page_json(R"(,"uploader":"me@mail.example.org","channel":"Harbour TV")"), 600);
    EXPECT_EQ(mailed->creator, "Harbour TV") << "an e-mail address is never credited";
}

// The direct file: the tallest public https file of at most 720 lines, H.264 before other codecs and MP4 before other
// containers, with only the headers that stay on one line; the page's size is the direct file's, else its own.
TEST(PageInfo, TheDirectFileItsHeadersSizeAndLicence) {
    // Four candidates, of which one survives: 1080.mp4 is too tall, 360.mp4 sits on a private
    // host, and 720.webm ties on height with 720.mp4 but loses on its codec. The page gives its
    // own size as 1920 by 1080, so a size taken from the wrong place would show.
    const std::string text =
        R"json({"webpage_url":"https://clips.example.com/watch","title":"Harbour at dawn","uploader":"Sam Reed","license":"  Creative Commons Attribution  ","duration":95.5,"width":1920,"height":1080,"formats":[{"url":"https://clips.example.com/1080.mp4","ext":"mp4","vcodec":"avc1.640028","height":1080,"width":1920,"protocol":"https","filesize":900000000},{"url":"https://clips.example.com/720.webm","ext":"webm","vcodec":"vp9","height":720,"width":1280,"protocol":"https"},{"url":"https://clips.example.com/720.mp4","ext":"mp4","vcodec":"avc1.4d401f","height":720,"width":1280,"protocol":"https","filesize_approx":40000000,"http_headers":{"User-Agent":"Mozilla/5.0","Referer":"https://clips.example.com/watch","Bad\r\nName":"x","X-Long":"a\r\nb"}},{"url":"https://10.0.0.1/360.mp4","ext":"mp4","vcodec":"avc1","height":360,"protocol":"https"}]})json";
    const auto info = parse_page_info(text, 600);
    ASSERT_TRUE(info);
    // Stops the test before `direct` is dereferenced below, which is undefined for an empty
    // optional.
    ASSERT_TRUE(info->direct);
    EXPECT_EQ(info->direct->url, "https://clips.example.com/720.mp4");
    EXPECT_EQ(info->direct->vcodec, "avc1.4d401f");
    // This format has no "filesize", only "filesize_approx", so the approximate figure is the one
    // used.
    EXPECT_EQ(info->direct->size, 40000000);
    using Headers = std::vector<std::pair<std::string, std::string>>;
    Headers headers = info->direct->headers;
    // Sorted because the order in which the headers come back is not part of what is tested.
    std::ranges::sort(headers);
    // The \r\n in the raw string are JSON escapes, which become real line breaks once parsed. A
    // header with a break in its name or its value is dropped whole; it is not cut or cleaned,
    // since a line break inside a header could start another one.
    EXPECT_EQ(headers, (Headers{{"Referer", "https://clips.example.com/watch"}, {"User-Agent", "Mozilla/5.0"}}));
    EXPECT_EQ(info->width, 1280);
    EXPECT_EQ(info->height, 720);
    EXPECT_EQ(info->license, "Creative Commons Attribution");
    EXPECT_TRUE(info->can_download);

    struct Case {
        const char* name;
        std::string formats;
        // No value means that the page itself is still accepted but offers no direct file.
        std::optional<std::string> direct;
    };
    // Doubled braces are fmt's way to write a literal brace. The height goes in without quotes, as
    // a JSON number.
    const auto fmt_of = [](const char* url, const char* ext, const char* codec, int height) {
        return fmt::format(R"({{"url":"{}","ext":"{}","vcodec":"{}","height":{},"protocol":"https"}})", url, ext, codec,
                           height);
    };
    // The cases pin the order of preference. Height comes first: a VP9 file of 480 lines beats an
    // H.264 file of 360. At equal height the codec decides, so h.mkv with hev1 falls behind both
    // avc1 files, and only then does the container put v.mp4 ahead of v.mkv. The last four leave
    // no candidate, for height, protocol, host and a missing address.
    const Case cases[] = {
        {"webm only", fmt_of("https://c.example.com/a.webm", "webm", "vp9", 480), "https://c.example.com/a.webm"},
        {"taller first",
         fmt_of("https://c.example.com/s.mp4", "mp4", "avc1", 360) + "," +
             fmt_of("https://c.example.com/t.webm", "webm", "vp9", 480),
         "https://c.example.com/t.webm"},
        {"the codec, then mp4",
         fmt_of("https://c.example.com/h.mkv", "mkv", "hev1", 480) + "," +
             fmt_of("https://c.example.com/v.mkv", "mkv", "avc1", 480) + "," +
             fmt_of("https://c.example.com/v.mp4", "mp4", "avc1", 480),
         "https://c.example.com/v.mp4"},
        {"over 720 lines", fmt_of("https://c.example.com/big.mp4", "mp4", "avc1", 1080), std::nullopt},
        {"a stream list",
         R"({"url":"https://c.example.com/a.m3u8","ext":"mp4","vcodec":"avc1","protocol":"m3u8_native"})",
         std::nullopt},
        {"a private host", fmt_of("https://192.168.1.4/a.mp4", "mp4", "avc1", 480), std::nullopt},
        {"no address", R"({"ext":"mp4","vcodec":"avc1","protocol":"https"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parse_page_info(
            fmt::format(R"({{"webpage_url":"https://c.example.com/w","duration":9,"height":1080,"formats":[{}]}})",
                        c.formats),
            600);
        ASSERT_TRUE(got);
        // Reduces the result to an optional address, so that "no direct file" and "the wrong file"
        // are both caught by one comparison.
        EXPECT_EQ(got->direct ? std::optional(got->direct->url) : std::nullopt, c.direct);
        if (!c.direct) {
            EXPECT_EQ(got->height, 1080) << "without a direct file the page's own size";
        }
    }
    // A licence of spaces only is trimmed to nothing and counts as no licence, not as an empty
    // string.
    EXPECT_FALSE(parse_page_info(page_json(R"(,"license":"   ")"), 600)->license);
    // A codec that is not given ranks 4 and one that is not recognised ranks 5, so the two stay
    // distinct. "mp" is also shorter than a four-letter prefix such as av01, and must still get a
    // rank.
    EXPECT_EQ(codec_rank(std::nullopt), 4u);
    EXPECT_EQ(codec_rank("av01.0.05M.08"), 2u);
    EXPECT_EQ(codec_rank("mp"), 5u);
}

TEST(ReaderRuns, CleanEnvironmentGarbageHangsAndCancel) {
    kavro_os::folders::TempFolder folder("kavro-reader");
    std::atomic<bool> cancel{false};
    // The environment is exactly ours, whatever the parent holds.
    setenv("HTTPS_PROXY", "http://10.0.0.1:3128", 1);
    // The script is just `env`, so its output is the full environment the reader would see.
    // HTTPS_PROXY was set in this process a line earlier to show that it is not inherited.
    const auto env = run(script(folder.path(), "env"), {}, reader_env(folder.path()), folder.path(),
                         std::chrono::seconds(30), cancel);
    // Removed as soon as the run is over, and before any assertion can leave the test, because the
    // variable belongs to the whole test process and would reach later tests.
    unsetenv("HTTPS_PROXY");
    ASSERT_TRUE(env);
    EXPECT_EQ(env->out.find("PROXY"), std::string::npos);
    // The folder given to reader_env must come first in PATH, hence the match from "PATH=" up to
    // the first colon.
    EXPECT_NE(env->out.find("PATH=" + folder.path().string() + ":"), std::string::npos);

    // The script ends with exit code 0, so it is the text alone that makes this page unreadable.
    const auto garbage =
        read_page(script(folder.path(), "printf 'no json here'"), "https://clips.example.com/w", GUARD, 600, cancel);
    EXPECT_EQ(garbage.error(), Skip::Unreadable);
    const auto failed =
        read_page(script(folder.path(), "echo '{}'; exit 2"), "https://clips.example.com/w", GUARD, 600, cancel);
    EXPECT_EQ(failed.error(), Skip::Unreadable);
    // The arguments arrive as words, never through a shell.
    const auto args = run(script(folder.path(), R"(for a in "$@"; do echo "[$a]"; done)"), {"a b", "$(id)", ";"}, {},
                          folder.path(), std::chrono::seconds(30), cancel);
    // The brackets show where each word begins and ends: "a b" stays one argument, and "$(id)" and
    // ";" arrive as plain text. Had a shell read the line, the first would be split and the second
    // replaced by a command's output.
    EXPECT_EQ(args->out, "[a b]\n[$(id)]\n[;]\n");

    RunSettings quick;
    quick.read_limit = std::chrono::milliseconds(300);
    // `exec` turns the shell into the sleep itself, so stopping the process stops the sleep.
    // Without it, a killed shell could leave a child behind that still holds the output open.
    const auto hung =
        read_page(script(folder.path(), "exec sleep 1000"), "https://clips.example.com/w", GUARD, 600, cancel, quick);
    EXPECT_EQ(hung.error(), Skip::Timeout);
    // Set before the run starts, so this covers a reader that is cancelled from the outset. The
    // flag is not cleared again, so any run added below would be cancelled too.
    cancel = true;
    const auto cancelled =
        read_page(script(folder.path(), "exec sleep 1000"), "https://clips.example.com/w", GUARD, 600, cancel);
    // A cancelled read has no reason of its own and comes back as Unreadable. A caller that has to
    // tell the two apart must look at its cancel flag.
    EXPECT_EQ(cancelled.error(), Skip::Unreadable);
}

TEST(ReaderRuns, DownloadsKeepOnlyAWholeVideo) {
    kavro_os::folders::TempFolder folder("kavro-reader");
    kavro_os::folders::TempFolder media("kavro-reader-media");
    std::atomic<bool> cancel{false};
    std::vector<float> shares;
    const auto seen = [&](float s) { shares.push_back(s); };
    // The stand-in writes the file named by its "-o" template and prints its path, as the reader does.
    const std::string writes = R"(while [ "$1" != "-o" ]; do shift; done; out=$(echo "$2" | sed 's/%(ext)s/mp4/')
echo "[download]  50.0% of 1.00KiB"; echo "[download] 100% of 1.00KiB")";
    // The script skips to its "-o" argument, puts mp4 in place of the extension template, and
    // writes twelve bytes that open like an MP4 file. That is enough to be kept, so the check
    // looks at how a file begins and does not decode it. The doubled backslashes leave single ones
    // for the shell's printf.
    const auto kept =
        download(script(folder.path(), writes + "\nprintf '\\000\\000\\000\\030ftypmp42' > \"$out\"; echo \"$out\""),
                 "https://clips.example.com/w", GUARD, media.path(), "link-1", cancel, seen);
    ASSERT_TRUE(kept) << kept.error().sentence;
    EXPECT_EQ(kept->filename(), "link-1.mp4");
    // Percentages arrive as fractions: "50.0%" becomes 0.5 and "100%" becomes 1. This is compared
    // here because the failing runs below report into the same list.
    EXPECT_EQ(shares, (std::vector<float>{0.5f, 1.0f}));
    // The cases below expect an empty media folder after each failure, so the video that was kept
    // has to go first.
    fs::remove(*kept);

    struct Case {
        const char* name;
        std::string body;
        const char* sentence;
    };
    // The first two scripts exit with 0, so success is not taken from the exit code alone: the
    // first file is named .mp4 but holds HTML, and the second prints a path outside the media
    // folder. The third exits with 1 and leaves a ".part" file.
    const Case cases[] = {
        {"an error page", writes + "\necho '<!DOCTYPE html><p>Sign in' > \"$out\"; echo \"$out\"",
         "The page sent something that is not a video."},
        {"a path outside the folder", writes + "\necho '/etc/passwd'", "The reader did not say where the video went."},
        {"cut off", writes + "\nprintf 'partial' > \"$out.part\"; exit 1",
         "The video could not be downloaded from this page."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failed = download(script(folder.path(), c.body), "https://clips.example.com/w", GUARD, media.path(),
                                     "link-2", cancel, seen);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().sentence, c.sentence);
        // A failed download clears up after itself, including the finished but rejected HTML file
        // and the leftover ".part". This also leaves the folder clean for the next case.
        EXPECT_TRUE(fs::is_empty(media.path()));
    }
}

// The system's own reader, through the guard, reads a page and downloads its video from a loopback server that
// stands in for a public site.
TEST(SystemReader, ReadsAndDownloadsAPageThroughTheGuard) {
    // Skipped, not failed, on a machine without the reader, since the test needs the real program.
    if (!fs::is_regular_file("/usr/bin/yt-dlp")) GTEST_SKIP() << "yt-dlp is not installed";
    kavro_os::folders::TempFolder media("kavro-reader-media");
    const fs::path clip = media / "source.mp4";
    const auto made = kavro_os::process::run_bounded(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                          "testsrc2=size=320x180:rate=25:duration=4", "-c:v", "libx264", "-pix_fmt",
                                          "yuv420p", clip.string()}),
        120);
    ASSERT_EQ(made.exit_code, 0);
    std::ifstream in(clip, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The clip now lives only in `bytes`, and the media folder is empty again before the reader
    // downloads into it.
    fs::remove(clip);

    using namespace kavro_net::testing;
    TestServer site(ServerOptions{.scheme = Scheme::Https, .names = {"clips.example.com"}});
    // The page describes its video in JSON-LD. "PT4S" is the ISO 8601 form of four seconds and
    // matches both the clip made above and the duration checked below.
    site.route("GET", "/watch", [](const Asked&) {
        return Answer{200,
                      "text/html",
                      {},
                      R"(<!DOCTYPE html><html><head><title>Harbour at dawn</title>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"VideoObject","name":"Harbour at dawn",
"duration":"PT4S","author":{"@type":"Person","name":"Sam Reed"},"contentUrl":"https://clips.example.com/media/clip.mp4",
"uploadDate":"2026-01-01","thumbnailUrl":"https://clips.example.com/t.jpg","description":"A harbour."}</script>
</head><body><p>A harbour at dawn.</p></body></html>)"};
    });
    // The lambda holds its own copy of the bytes, so the route does not depend on the local
    // string.
    site.route("GET", "/media/clip.mp4", [bytes](const Asked&) { return Answer{200, "video/mp4", {}, bytes}; });
    // The guard judges a public address for the site's name; the tunnel is then dialled to the loopback server. Only
    // this test's own resolver and connector do so: the guard the program starts uses the system's.
    auto guard = kavro_net::guard::GuardProxy::start_with(
        [](const std::string& host) {
            // Any other name resolves to no address, so the reader can reach nothing but this site
            // through the guard.
            return host == "clips.example.com" ? std::vector{boost::asio::ip::make_address("93.184.216.34")}
                                               : std::vector<boost::asio::ip::address>{};
        },
        [port = site.port()](const boost::asio::ip::address&, std::uint16_t) {
            // The address and port the guard asks for are ignored: every tunnel ends at the
            // loopback server. The port is copied into the lambda when it is made.
            return kavro_net::guard::Endpoint{boost::asio::ip::make_address("127.0.0.1"), port};
        });
    ASSERT_TRUE(guard);
    // Passed to the read and to the download alike, because each starts the reader anew and needs
    // the same extra argument.
    RunSettings test;
    // The loopback site's certificate comes from the test's own authority.
    test.extra_args = {"--no-check-certificates"};
    std::atomic<bool> cancel{false};
    const auto info =
        read_page("/usr/bin/yt-dlp", "https://clips.example.com/watch", guard->address(), 600, cancel, test);
    ASSERT_TRUE(info) << skip_code(info.error());
    EXPECT_EQ(info->duration, 4);
    std::vector<float> shares;
    const auto file = download(
        "/usr/bin/yt-dlp", "https://clips.example.com/watch", guard->address(), media.path(), "link-9", cancel,
        [&](float s) { shares.push_back(s); }, test);
    ASSERT_TRUE(file) << file.error().sentence;
    // Compares with the size of the clip as served, so a file cut short would not pass.
    EXPECT_EQ(fs::file_size(*file), bytes.size());
    // Must come before the checks below, since back() on an empty vector is undefined.
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << ::testing::PrintToString(shares);
    EXPECT_FLOAT_EQ(shares.back(), 1.0f) << "a whole download ends at 100 %: " << ::testing::PrintToString(shares);
}

// ---- Web-video search and YouTube videos ----------------------------------------------------------------------------

namespace {

// One search hit as JSON. Nothing is escaped or quoted beyond what the template shows: the title
// may carry JSON escapes, the duration is raw JSON, so a caller can pass a quoted string to get
// the wrong type, and `more` must be empty or start with a comma.
std::string entry(std::string_view id, std::string_view title, std::string_view duration, std::string_view more = "") {
    return fmt::format(R"({{"_type":"url","id":"{}","title":"{}","duration":{}{}}})", id, title, duration, more);
}

// Wraps the entries in a playlist. They are joined as raw text, so an item that is no object can
// be slipped in; the comma goes before each entry but the first.
std::string answer_of(const std::vector<std::string>& entries) {
    std::string joined;
    for (const auto& e : entries) joined += (joined.empty() ? "" : ",") + e;
    return fmt::format(R"({{"_type":"playlist","id":"ocean","entries":[{}]}})", joined);
}

}  // namespace

TEST(WebSearch, ArgumentsAskForAtLeastTenResults) {
    const std::vector<std::string> head = {
        "--no-update", "--ignore-config", "--no-cookies", "--flat-playlist", "--socket-timeout", "20", "-J", "--"};
    auto three = head;
    three.emplace_back("ytsearch10:ocean waves");
    EXPECT_EQ(search_args("ocean waves", 3), three);
    // The text is one argument after "--": an option-like search is searched for, never obeyed.
    EXPECT_EQ(search_args("--exec rm", 12).back(), "ytsearch12:--exec rm");
    // The count asked for is the larger of ten and the number wanted: 3 and 0 both give
    // ytsearch10, while 12 gives ytsearch12.
    EXPECT_EQ(search_args("a", 0).back(), "ytsearch10:a");
}

TEST(WebSearch, KeepsOnlyUsableHitsUpToTheNumberWanted) {
    const std::string long_title(250, 't');
    const std::string long_channel(150, 'c');
    // The first seven entries must all be dropped, each for a single fault: too long, too short,
    // an id of ten characters where eleven are needed, a title of nothing but white space (a tab
    // and the wide space U+3000 included), not an object, a duration in quotes, and a forbidden
    // character in the id. The five after them are usable.
    const std::string text = answer_of({
        entry("tooLongClip", "Storm", "601"),
        entry("tooShortClp", "Spray", "2"),
        entry("tenCharsId", "Gull", "20"),
        entry("blankTitle_", "  \\t \\u3000", "20"),
        R"("not an object")",
        entry("textLength_", "Tide", R"("20")"),
        entry("bad=idChars", "Foam", "20"),
        entry("aB3_-x9Qz0k", "  Ocean waves at dawn ", "42.5", R"(,"channel":"Sea Films","uploader":"Someone")"),
        entry("cD4-yZ8Pq1L", long_title, "3", fmt::format(R"(,"uploader":"{}")", long_channel)),
        entry("eF5_aA7Ww2M", "Reef", "600", R"(,"channel":7,"uploader":"Reef Club")"),
        entry("gH6_bB8Xx3N", "Fourth", "10"),
        // Cut at 200 units on a space: the cut title is trimmed too.
        entry("iJ7_cC9Yy4P", std::string(199, 'u') + " and more", "10"),
    });
    // Dropped entries do not count towards the three wanted, so the hits come from behind seven
    // bad ones, and the usable "Fourth" is left out.
    const auto hits = parse_search(text, 3);
    ASSERT_EQ(hits.size(), 3u);
    // "channel" wins over "uploader" when both are there, and the title is trimmed.
    EXPECT_EQ(hits[0], (SearchHit{"aB3_-x9Qz0k", "Ocean waves at dawn", "Sea Films", 42.5}));
    EXPECT_EQ(hits[1].id, "cD4-yZ8Pq1L");
    EXPECT_EQ(hits[1].title, std::string(200, 't'));
    // Titles are cut at 200 and channel names at 120, here from 250 and 150. With no "channel" in
    // the entry, the uploader is used.
    EXPECT_EQ(hits[1].channel, std::string(120, 'c'));
    EXPECT_EQ(hits[1].duration, 3);
    // A channel that is not text is passed over for the uploader. The durations 3 and 600 in these
    // last two hits show that both limits are inclusive.
    EXPECT_EQ(hits[2], (SearchHit{"eF5_aA7Ww2M", "Reef", "Reef Club", 600}));
    const auto all = parse_search(text, 10);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[4].title, std::string(199, 'u'));

    // An answer that cannot be read gives an empty list and no error, which is why the "garbage"
    // search further down succeeds with nothing found.
    for (const char* unreadable : {"", "Traceback (most recent call last):", "[1,2]", R"({"entries":{}})",
                                   R"({"title":"no entries"})", R"({"entries":[null,1,"x"]})"}) {
        EXPECT_TRUE(parse_search(unreadable, 3).empty()) << unreadable;
    }
}

TEST(WebSearch, YoutubeIdsOfWatchAndShortLinksOnly) {
    struct Case {
        const char* url;
        std::optional<std::string> id;
    };
    // The first `v` wins when there are two, and the host is compared without regard to case but
    // as a whole, so notyoutube.com and the music subdomain both fail. The path must be exactly
    // /watch. An id of twelve characters is refused, not cut to eleven, and "aB3_-x9Qz0/" has the
    // right length but a slash is no id character. An address without a scheme is refused.
    const Case cases[] = {
        {"https://youtu.be/aB3_-x9Qz0k?t=42", "aB3_-x9Qz0k"},
        {"https://youtu.be//aB3_-x9Qz0k#frag", "aB3_-x9Qz0k"},
        {"https://www.youtube.com/watch?feature=share&v=aB3_-x9Qz0k", "aB3_-x9Qz0k"},
        {"https://m.youtube.com/watch?v=aB3_-x9Qz0k&v=cD4-yZ8Pq1L", "aB3_-x9Qz0k"},
        {"http://YouTube.com/watch?v=aB3_-x9Qz0k", "aB3_-x9Qz0k"},
        {"https://www.youtube.com/shorts/aB3_-x9Qz0k", std::nullopt},
        {"https://www.youtube.com/embed/aB3_-x9Qz0k", std::nullopt},
        {"https://www.youtube.com/watch/?v=aB3_-x9Qz0k", std::nullopt},
        {"https://www.youtube.com/watch?v=aB3_-x9Qz0kX", std::nullopt},
        {"https://www.youtube.com/watch?vv=aB3_-x9Qz0k", std::nullopt},
        {"https://youtu.be/aB3_-x9Qz0/", std::nullopt},
        {"https://music.youtube.com/watch?v=aB3_-x9Qz0k", std::nullopt},
        {"https://notyoutube.com/watch?v=aB3_-x9Qz0k", std::nullopt},
        {"youtu.be/aB3_-x9Qz0k", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(youtube_id(c.url), c.id) << c.url;
}

TEST(WebSearch, YoutubeFetchArguments) {
    const auto plain = youtube_args("aB3_-x9Qz0k", "default", "/media/yt-1", false);
    // The reader tries the format choices between the slashes from left to right: H.264 up to 720
    // lines, then MP4 up to 720, then anything up to 720, and at last any video. The client
    // "default" adds no option of its own.
    EXPECT_EQ(plain,
              (std::vector<std::string>{"--no-update", "--ignore-config", "--no-cookies", "--no-playlist", "-f",
                                        "bv*[height<=720][vcodec^=avc1]/bv*[height<=720][ext=mp4]/bv*[height<=720]/bv*",
                                        "--max-filesize", "512M", "--retries", "10", "--fragment-retries", "10",
                                        "--concurrent-fragments", "4", "-o", "/media/yt-1.%(ext)s", "--print",
                                        "after_move:filepath", "https://www.youtube.com/watch?v=aB3_-x9Qz0k"}));
    const auto other = youtube_args("aB3_-x9Qz0k", "tv", "/media/yt-1", true);
    // The additional options go in after the four shared ones, at indexes 4 to 7.
    const std::vector<std::string> extra(other.begin() + 4, other.begin() + 8);
    EXPECT_EQ(extra,
              (std::vector<std::string>{"--js-runtimes", "node", "--extractor-args", "youtube:player_client=tv"}));
    EXPECT_EQ(youtube_id(other.back()), "aB3_-x9Qz0k");
}

TEST(WebSearch, RunsTheReadersSearchAndReadsItsAnswer) {
    kavro_os::folders::TempFolder folder("kavro-reader");
    // Neither folder exists yet, so the search has to create both levels.
    const fs::path work = folder.path() / "cache" / "yt";
    std::atomic<bool> cancel{false};
    // Four usable hits, so that a search for three shows the limit and a search for ten shows a
    // short answer.
    const std::string answer =
        answer_of({entry("aB3_-x9Qz0k", "Ocean", "12", R"(,"channel":"Sea")"), entry("cD4-yZ8Pq1L", "Waves", "30"),
                   entry("eF5_aA7Ww2M", "Reef", "8"), entry("gH6_bB8Xx3N", "Gulls", "9")});
    std::ofstream(folder.path() / "answer.json") << answer;
    // The stand-in writes its arguments and working folder beside it, then prints the answer.
    const fs::path exe = script(folder.path(), fmt::format(R"(for a in "$@"; do echo "$a"; done > "{0}/args"
pwd > "{0}/cwd"; cat "{0}/answer.json")",
                                                           folder.path().string()));
    const auto hits = search_youtube(exe, "ocean waves", 3, work, cancel);
    ASSERT_TRUE(hits) << skip_code(hits.error());
    ASSERT_EQ(hits->size(), 3u);
    EXPECT_EQ(hits->front(), (SearchHit{"aB3_-x9Qz0k", "Ocean", "Sea", 12}));
    std::ifstream args_in(folder.path() / "args");
    const std::string args((std::istreambuf_iterator<char>(args_in)), std::istreambuf_iterator<char>());
    std::string expected;
    for (const auto& a : search_args("ocean waves", 3)) expected += a + "\n";
    // One argument per line, compared with search_args itself, so this checks that the arguments
    // are passed on unchanged and leaves their content to the test above.
    EXPECT_EQ(args, expected);
    std::ifstream cwd_in(folder.path() / "cwd");
    std::string cwd;
    std::getline(cwd_in, cwd);
    EXPECT_EQ(fs::path(cwd), work) << "the working folder is made and used";
    // Fewer hits than wanted is no failure. This has to run before the cases below, which
    // overwrite the script behind `exe`.
    const auto deep = search_youtube(exe, "ocean waves", 10, work, cancel);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->size(), 4u);

    struct Case {
        const char* name;
        const char* body;
        std::optional<Skip> skip;  ///< none: an empty list
    };
    // "failed" prints a well-formed empty answer, which would count as success with exit code 0,
    // so the exit code must be looked at as well as the text. In "killed", $$ is the shell's own
    // process id: it dies by a signal and never exits normally.
    const Case cases[] = {
        {"garbage", "printf 'no json here'", std::nullopt},
        {"failed", "echo '{\"entries\":[]}'; exit 1", Skip::Unreadable},
        {"killed", "kill -9 $$", Skip::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = search_youtube(script(folder.path(), c.body), "ocean", 3, work, cancel);
        if (c.skip) {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error(), *c.skip);
        } else {
            ASSERT_TRUE(got);
            EXPECT_TRUE(got->empty());
        }
    }
    const auto hung = search_youtube(script(folder.path(), "exec sleep 1000"), "ocean", 3, work, cancel,
                                     std::chrono::milliseconds(300));
    EXPECT_EQ(hung.error(), Skip::Timeout);
    // A reader that cannot be started is reported like one that failed, not as a case of its own.
    EXPECT_EQ(search_youtube(folder.path() / "missing", "ocean", 3, work, cancel).error(), Skip::Unreadable);
    // Unlike the earlier cancel test, the flag is raised while the reader is already running. The
    // thread is declared after `cancel`, so it is joined before the flag goes away. This stays
    // last, because the flag is not lowered again.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto cancelled = search_youtube(script(folder.path(), "exec sleep 1000"), "ocean", 3, work, cancel);
    EXPECT_EQ(cancelled.error(), Skip::Unreadable);
}

TEST(WebSearch, SkipSentences) {
    EXPECT_EQ(skip_sentence(Skip::Unreadable), "Kavro couldn't read a video on this page.");
    EXPECT_EQ(skip_sentence(Skip::Refused), "Kavro opens only public https video pages.");
    EXPECT_EQ(skip_sentence(Skip::Timeout), "The page did not answer in time.");
}
