// The link worker's page reads, stills and cuts, with the system's web-video reader reading a page of a loopback
// site through the worker's own guard; and the link card's minutes, marks and jobs.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kavro_core/media_files.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/link/window.h"
#include "kavro_editor/editor/link/work.h"
#include "kavro_editor/editor/state.h"
#include "kavro_media/probe.h"
#include "kavro_media/trim.h"
#include "kavro_net_testing/reader_release.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/fs.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/ffmpeg.h"

namespace link_work_tests {

namespace fs = std::filesystem;
namespace lw = kavro_editor::editor::link::work;
using kavro_net::testing::Answer;
using kavro_net::testing::Asked;
using kavro_net::testing::Scheme;
using kavro_net::testing::ServerOptions;
using kavro_net::testing::TestServer;
using kavro_net::ytdlp::Skip;

constexpr const char* PAGE = R"(<!DOCTYPE html><html><head><title>Harbour at dawn</title>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"VideoObject","name":"Harbour at dawn",
"duration":"PT4S","author":{"@type":"Person","name":"Sam Reed"},"contentUrl":"https://clips.example.com/media/clip.mp4",
"uploadDate":"2026-01-01","thumbnailUrl":"https://clips.example.com/t.jpg","description":"A harbour."}</script>
</head><body><p>A harbour at dawn.</p></body></html>)";

std::string video_bytes(const fs::path& folder) {
    const fs::path clip = folder / "source.mp4";
    const auto made = kavro_os::process::run_bounded(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                          "testsrc2=size=320x180:rate=25:duration=4", "-c:v", "libx264", "-g", "25",
                                          "-pix_fmt", "yuv420p", clip.string()}),
        120);
    EXPECT_EQ(made.exit_code, 0);
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(clip);
    return bytes;
}

// The worker's reach for the test: the site's name judged as a public address and dialled to the loopback server;
// every other name resolves to nothing.
lw::Reach reach_of(const TestServer& site) {
    lw::Reach reach;
    reach.reader_args = {"--no-check-certificates"};
    reach.ca_file = site.ca_file();
    reach.start_guard = [port = site.port()]() {
        auto g = kavro_net::guard::GuardProxy::start_with(
            [](const std::string& host) {
                return host == "clips.example.com" ? std::vector{boost::asio::ip::make_address("93.184.216.34")}
                                                   : std::vector<boost::asio::ip::address>{};
            },
            [port](const boost::asio::ip::address&, std::uint16_t) {
                return kavro_net::guard::Endpoint{boost::asio::ip::make_address("127.0.0.1"), port};
            });
        return g;
    };
    return reach;
}

// A page is read once through the guard ("http://" typed in capitals read as https) and a stretch of its video is
// cut straight from its file on the web: no whole file is fetched and the page read is reused for the next cut. A
// stretch the video cannot give fails without leaving anything at the output. When the cutter cannot read the file
// on the web, the page's whole file is downloaded instead, cut and removed.
TEST(LinkWork, APageIsReadOnceAndItsStretchesCutStraightFromTheWeb) {
    kavro_os::folders::TempFolder data{"link-page"};
    const std::string bytes = video_bytes(data.path());
    TestServer site(ServerOptions{.scheme = Scheme::Https, .names = {"clips.example.com"}});
    std::atomic<bool> refuse_cutter{false};
    site.route("GET", "/watch", [](const Asked&) { return Answer{200, "text/html", {}, PAGE}; });
    site.route("GET", "/media/clip.mp4", [bytes, &refuse_cutter](const Asked& asked) {
        // The cutter asks for parts of the file; the reader's download takes it whole.
        if (refuse_cutter && !asked.header("Range").empty()) return Answer{403, "text/html", {}, "<p>No.</p>"};
        return Answer{200, "video/mp4", {}, bytes};
    });
    lw::LinkWork work(data.path(), fs::path("/usr/bin/yt-dlp"), std::chrono::seconds(120), reach_of(site));
    std::atomic<bool> cancel{false};

    const auto info = work.read("  HTTP://clips.example.com/watch ", cancel);
    ASSERT_TRUE(info) << kavro_net::ytdlp::skip_code(info.error());
    EXPECT_EQ(info->url, "https://clips.example.com/watch");
    EXPECT_EQ(info->title, "Harbour at dawn");
    EXPECT_EQ(info->creator, "Sam Reed");
    EXPECT_EQ(info->duration, 4);
    const std::size_t reads = site.hits("/watch");

    const auto cut_length = [](const fs::path& file) {
        const auto probed = kavro_media::probe::probe(file);
        return probed && probed->duration ? *probed->duration : 0.0;
    };
    const fs::path out = data.path() / "clips" / "a.mp4";
    const auto made = work.make_clip(info->url, out, cancel, 1, 3);
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_GT(cut_length(out), 1.5);
    EXPECT_LT(cut_length(out), 3.5);
    EXPECT_FALSE(fs::exists(work.cache() / "whole")) << "nothing is downloaded whole";

    const auto short_one = work.make_clip(info->url, data.path() / "clips" / "b.mp4", cancel, 3.9, 4.2);
    ASSERT_FALSE(short_one);
    EXPECT_EQ(short_one.error().text, "too-short");
    EXPECT_FALSE(fs::exists(data.path() / "clips" / "b.mp4"));
    EXPECT_EQ(site.hits("/watch"), reads) << "the page read is reused";

    refuse_cutter = true;
    const fs::path whole_cut = data.path() / "clips" / "c.mp4";
    std::vector<float> shares;
    const auto fell_back =
        work.make_clip(info->url, whole_cut, cancel, 0.5, 2.5, [&](float s) { shares.push_back(s); });
    ASSERT_TRUE(fell_back) << fell_back.error().text;
    EXPECT_GT(cut_length(whole_cut), 1.5);
    EXPECT_FALSE(shares.empty()) << "the download showed its progress";
    EXPECT_TRUE(fs::is_empty(work.cache() / "whole")) << "the whole file is removed after the cut";

    // The cutter reads the web only over https through the guard, and checks the certificate.
    namespace trim = kavro_media::trim;
    const std::string media = "https://clips.example.com/media/clip.mp4";
    refuse_cutter = false;
    const auto guard = work.guard_url();
    ASSERT_TRUE(guard);
    const std::vector<std::pair<const char*, trim::TrimWeb>> refused = {
        {"a certificate nobody vouches for", trim::TrimWeb{media, {}, *guard, {}}},
        {"plain http", trim::TrimWeb{"http://clips.example.com/media/clip.mp4", {}, *guard, site.ca_file()}},
        {"a port that is no proxy",
         trim::TrimWeb{media, {}, fmt::format("http://127.0.0.1:{}", site.port()), site.ca_file()}},
        {"another proxy", trim::TrimWeb{media, {}, "http://10.0.0.1:3128", site.ca_file()}},
    };
    for (const auto& [name, source] : refused) {
        SCOPED_TRACE(name);
        const auto got = trim::trim_clip(source, data.path() / "clips" / "d.mp4", cancel, 0, 2);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), trim::TrimError::Unreadable);
        EXPECT_FALSE(fs::exists(data.path() / "clips" / "d.mp4"));
    }
}

// A page read and its cuts log their start, their end with size and time, or why they failed; the address's path and
// query (which may carry a token) never reach the log.
TEST(LinkWork, ReadsAndCutsAreLoggedWithoutTheirAddresses) {
    namespace applog = kavro_editor::applog;
    kavro_os::folders::TempFolder data{"link-log"};
    const std::string bytes = video_bytes(data.path());
    TestServer site(ServerOptions{.scheme = Scheme::Https, .names = {"clips.example.com"}});
    site.route("GET", "/watch", [](const Asked&) { return Answer{200, "text/html", {}, PAGE}; });
    site.route("GET", "/media/clip.mp4", [bytes](const Asked&) { return Answer{200, "video/mp4", {}, bytes}; });
    lw::LinkWork work(data.path(), fs::path("/usr/bin/yt-dlp"), std::chrono::seconds(120), reach_of(site));
    std::atomic<bool> cancel{false};
    applog::Listen listen;

    const auto info = work.read("https://clips.example.com/watch?token=s3cret", cancel);
    ASSERT_TRUE(info) << kavro_net::ytdlp::skip_code(info.error());
    ASSERT_TRUE(work.make_clip(info->url, data.path() / "a.mp4", cancel, 1, 3));
    ASSERT_FALSE(work.make_clip(info->url, data.path() / "b.mp4", cancel, 3.9, 4.2));
    ASSERT_FALSE(work.read("https://127.0.0.1/watch?token=s3cret", cancel));

    const auto size = fs::file_size(data.path() / "a.mp4");
    const std::vector<std::pair<applog::Level, std::string>> heard = {
        {applog::Level::Info, "page read: start (clips.example.com)"},
        {applog::Level::Info, "page read: 4.0 s of video, "},
        {applog::Level::Debug, "page read: clips.example.com (web page)"},
        {applog::Level::Info, "clip: start, 1.000\u20133.000 s of clips.example.com"},
        {applog::Level::Debug, "clip: cut straight from the video's file on the web"},
        {applog::Level::Info, fmt::format("clip made: {} bytes, 2.000 s, in ", size)},
        {applog::Level::Info, "clip failed after "},
        {applog::Level::Info, "too-short"},
        {applog::Level::Info, "page read: start (127.0.0.1)"},
        {applog::Level::Info, "refused"},
    };
    for (const auto& [level, part] : heard) EXPECT_TRUE(listen.heard(level, "link", part)) << part;
    for (const auto& r : listen.records()) {
        EXPECT_EQ(r.message.find("s3cret"), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find("/watch"), std::string::npos) << r.message;
    }
}

// What a page read refuses before anything runs, and a page without a video.
TEST(LinkWork, ReadRefusesAddressesThatAreNotPublicPages) {
    kavro_os::folders::TempFolder data{"link-refuse"};
    TestServer site(ServerOptions{.scheme = Scheme::Https, .names = {"clips.example.com"}});
    site.route("GET", "/empty", [](const Asked&) {
        return Answer{200, "text/html", {}, "<html><head><title>No video</title></head><body>Words.</body></html>"};
    });
    lw::LinkWork work(data.path(), fs::path("/usr/bin/yt-dlp"), std::chrono::seconds(120), reach_of(site));
    std::atomic<bool> cancel{false};
    for (const char* text : {"", "javascript:alert(1)", "https://127.0.0.1/watch", "https://printer.local/v",
                             "ftp://clips.example.com/a", "https://user:pw@clips.example.com/a"}) {
        SCOPED_TRACE(text);
        const auto got = work.read(text, cancel);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), Skip::Refused);
    }
    EXPECT_EQ(site.total_hits(), 0u);
    const auto empty = work.read("https://clips.example.com/empty", cancel);
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error(), Skip::Refused);
    const auto cut = work.make_clip("https://clips.example.com/empty", data.path() / "c.mp4", cancel, 0, 2);
    EXPECT_FALSE(cut);
    EXPECT_FALSE(fs::exists(data.path() / "c.mp4"));
}

// Stills come through the guard and are kept only when they are pictures.
TEST(LinkWork, AStillIsKeptOnlyWhenItIsAPicture) {
    kavro_os::folders::TempFolder data{"link-still"};
    TestServer site(ServerOptions{.scheme = Scheme::Https, .names = {"clips.example.com"}});
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "rest";
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "IHDR";
    const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
    site.route("GET", "/a.jpg", [jpeg](const Asked&) { return Answer{200, "image/jpeg", {}, jpeg}; });
    site.route("GET", "/b.png", [png](const Asked&) { return Answer{200, "image/png", {}, png}; });
    site.route("GET", "/c.webp", [webp](const Asked&) { return Answer{200, "image/webp", {}, webp}; });
    site.route("GET", "/d.jpg", [](const Asked&) { return Answer{200, "text/html", {}, "<html>Not found</html>"}; });
    site.route("GET", "/e.jpg", [](const Asked&) { return Answer{200, "image/jpeg", {}, ""}; });
    site.route("GET", "/f.jpg", [](const Asked&) { return Answer{200, "image/jpeg", {}, "RIFF\x10\0\0\0WAVE"}; });
    site.route("GET", "/g.jpg", [](const Asked&) { return Answer{404, "text/plain", {}, "gone"}; });
    lw::LinkWork work(data.path(), fs::path("/usr/bin/yt-dlp"), std::chrono::seconds(120), reach_of(site));
    const std::vector<std::pair<std::string, std::optional<std::string>>> table = {
        {"https://clips.example.com/a.jpg", jpeg},         {"https://clips.example.com/b.png", png},
        {"https://clips.example.com/c.webp", webp},        {"https://clips.example.com/d.jpg", std::nullopt},
        {"https://clips.example.com/e.jpg", std::nullopt}, {"https://clips.example.com/f.jpg", std::nullopt},
        {"https://clips.example.com/g.jpg", std::nullopt}, {"http://clips.example.com/a.jpg", std::nullopt},
        {"https://localhost/a.jpg", std::nullopt},
    };
    for (const auto& [url, want] : table) {
        SCOPED_TRACE(url);
        EXPECT_EQ(work.still(url), want);
    }
    EXPECT_EQ(work.guard_url(), work.guard_url()) << "one guard for the worker's life";
}

// The card's minute and marks: a minute lies within the video, "Minute from" reads only plain numbers, and In and
// Out stay within the minute, at most a minute and at least half a second apart.
TEST(LinkCard, MinutesAndMarksStayWithinTheVideo) {
    namespace lk = kavro_editor::editor::link;
    using lk::Span;
    EXPECT_EQ(lk::minute_span(0, 45), (Span{0, 45}));
    EXPECT_EQ(lk::minute_span(30, 100), (Span{30, 90}));
    EXPECT_EQ(lk::minute_span(70, 100), (Span{40, 100}));
    EXPECT_EQ(lk::minute_span(lk::chosen_start("590", 600), 600), (Span{540, 600}));
    EXPECT_EQ(lk::minute_span(-5, 100), (Span{0, 60}));
    EXPECT_EQ(lk::minute_span(10, std::nan("")), (Span{10, 70}));
    for (const char* text : {"abc", "-3", "inf", "nan", "", "  ", "1e999", "12x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(lk::chosen_start(text, 600), 0);
    }
    EXPECT_EQ(lk::chosen_start(" 90.5 ", 600), 90.5);
    EXPECT_EQ(lk::chosen_start("900", 600.7), 600);

    enum Mark { In, Out };
    using Marks = std::optional<Span>;
    const Span minute{0, 60};
    const std::vector<std::tuple<Mark, Marks, double, Span>> table = {
        {In, std::nullopt, 10, {10, 13}},   {Out, Marks{{10, 13}}, 50, {10, 50}},
        {Out, std::nullopt, 2, {0, 2}},     {In, std::nullopt, 59.9, {59.5, 60}},
        {Out, Marks{{10, 50}}, 5, {5, 10}}, {In, Marks{{10, 50}}, 49.8, {49.8, 50.3}},
        {Out, std::nullopt, 0.1, {0, 0.5}}, {In, Marks{{0, 2}}, 0.0004, {0, 2}},
    };
    for (const auto& [mark, marks, p, want] : table) {
        SCOPED_TRACE(p);
        EXPECT_EQ(mark == In ? lk::set_in(minute, marks, p) : lk::set_out(minute, marks, p), want);
    }
    // Never more than a minute, on a longer span too.
    EXPECT_EQ(lk::set_out(Span{0, 100}, Marks{{5, 6}}, 90), (Span{5, 65}));

    EXPECT_EQ(lk::fine_clock(0), "0:00");
    EXPECT_EQ(lk::fine_clock(65.34), "1:05.3");
    EXPECT_EQ(lk::fine_clock(59.96), "1:00");
    EXPECT_EQ(lk::tenths(0), "0");
    EXPECT_EQ(lk::tenths(2.04), "2");
    EXPECT_EQ(lk::tenths(12.345), "12.3");
}

// An in-place job's answer is there when `run` returns.
TEST(LinkCard, AnInPlaceJobHasAnsweredWhenRunReturns) {
    namespace lk = kavro_editor::editor::link;
    const auto rx = lk::run<int>(
        true, [] { return 7; }, 0);
    EXPECT_EQ(rx->try_receive(), 7);
}

// The editor state's link methods with their jobs run in place: a read page shows its first minute at once, a
// minute asked for earlier is dropped when a later one was asked, and the marked stretch lands on the main track of
// an own video with its file in the project's media and the card closed.
TEST(LinkCard, AReadPageShowsItsFirstMinuteAndTheMarkedStretchLandsOnTheMainTrack) {
    namespace lk = kavro_editor::editor::link;
    kavro_os::folders::TempFolder data{"link-card"};
    const std::string bytes = video_bytes(data.path());
    TestServer site(ServerOptions{.scheme = Scheme::Https, .names = {"clips.example.com"}});
    site.route("GET", "/watch", [](const Asked&) { return Answer{200, "text/html", {}, PAGE}; });
    site.route("GET", "/media/clip.mp4", [bytes](const Asked&) { return Answer{200, "video/mp4", {}, bytes}; });
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "still";
    site.route("GET", "/t.jpg", [jpeg](const Asked&) { return Answer{200, "image/jpeg", {}, jpeg}; });
    const fs::path project = data.path() / "project";
    kavro_core::model::Project own;
    own.kind = kavro_core::model::Kind::Own;
    kavro_editor::editor::EditorState state("p-1", kavro_core::editor_doc::EditorDoc::make(std::move(own), project),
                                            true);
    state.link_work = std::make_shared<lw::LinkWork>(data.path(), fs::path("/usr/bin/yt-dlp"),
                                                     std::chrono::seconds(120), reach_of(site));

    state.open_link("https://clips.example.com/watch");
    ASSERT_TRUE(state.link_ui.open);
    state.add_link(true, nullptr);
    EXPECT_FALSE(state.link_ui.adding) << "nothing is added before a page is read";
    state.read_link(true, nullptr);
    ASSERT_NE(state.link_ui.ready(), nullptr);
    EXPECT_EQ(state.link_ui.span, (lk::Span{0, 4}));
    EXPECT_EQ(state.link_ui.generation, 1u);
    ASSERT_TRUE(std::holds_alternative<lk::minute::Ready>(state.link_ui.minute));
    const fs::path first = std::get<lk::minute::Ready>(state.link_ui.minute).file;
    EXPECT_EQ(first.parent_path(), state.link_work->cache());
    EXPECT_TRUE(first.filename().string().starts_with("minute-"));
    ASSERT_TRUE(state.link_ui.reader.has_value());
    EXPECT_NE(state.link_ui.reader->frame_at(1), nullptr);

    // A late answer of an older request changes nothing.
    state.link_ui.minute_rx = lk::run<lk::MinuteAnswer>(
        true,
        [] {
            return lk::MinuteAnswer{0, tl::make_unexpected(lw::LinkError{lw::LinkCode::Page, "unreadable"})};
        },
        {});
    state.collect_link(true, nullptr);
    EXPECT_TRUE(std::holds_alternative<lk::minute::Ready>(state.link_ui.minute));

    state.link_ui.playhead = 1;
    state.link_ui.marks = lk::set_in(*state.link_ui.span, state.link_ui.marks, 1);
    state.link_ui.playhead = 3;
    state.link_ui.marks = lk::set_out(*state.link_ui.span, state.link_ui.marks, 3);
    EXPECT_EQ(state.link_ui.marks, (lk::Span{1, 3}));
    state.add_link(true, nullptr);
    EXPECT_FALSE(state.link_ui.open) << "a clip that landed closes the card";
    ASSERT_FALSE(state.messages.empty());
    EXPECT_EQ(state.messages.back(), "Added 2 s from clips.example.com");
    ASSERT_EQ(state.doc.project.items.size(), 1u);
    const auto& visual = state.doc.project.items[0].shot().visual;
    ASSERT_TRUE(visual);
    EXPECT_EQ(visual->kind, "video");
    EXPECT_EQ(kavro_core::json::str_of(visual->extra, "creatorName"), "Sam Reed");
    const auto name =
        kavro_core::media_files::media_key(kavro_net::link::clip_window_url("https://clips.example.com/watch", 1, 3));
    ASSERT_TRUE(name);
    EXPECT_EQ(kavro_core::media_files::local_file(project, *visual), project / "media" / "stock" / *name)
        << "the clip is kept in the project's media and shows the cut";
    // The page's still is kept beside it, and the clip's tile shows that file.
    const auto still = kavro_core::json::str_of(visual->extra, "thumbnailUrl");
    ASSERT_TRUE(still && still->starts_with("kavro-media://web/")) << still.value_or("");
    const auto shown = kavro_core::media_files::thumb_source_of(project, *still);
    ASSERT_TRUE(shown) << "the still was written";
    EXPECT_EQ(shown->kind, kavro_core::media_files::ThumbSource::Kind::File);
    EXPECT_EQ(kavro_os::read_all(shown->file).value_or(""), jpeg);
}

// Where the system has no reader, the worker installs its own copy into the data folder's "bin" on first use, once:
// later asks reuse it without a request. A download under way shows its bytes and ends when asked to stop (the
// card's Cancel), leaving nothing that passes for an install; the next ask downloads again.
TEST(LinkWork, WithoutTheSystemsReaderItsOwnCopyIsInstalledOnFirstUse) {
    kavro_os::folders::TempFolder data{"link-install"};
    const std::string bytes = kavro_net::testing::reader_release_zip("echo 2026.08.19");
    TestServer host(Scheme::Https);
    std::atomic<bool> cut{true};
    host.route("GET", std::string(kavro_net::testing::READER_RELEASE_PATH), [&](const Asked&) {
        if (cut) return Answer{.chunks = {bytes.substr(0, bytes.size() / 2)}, .hold_open = true};
        return Answer{.body = bytes};
    });
    kavro_net::http::HttpOptions options;
    options.ca_file = host.ca_file();
    lw::Reach reach;
    reach.reader = kavro_net::ytdlp::Source{.system = {data.path() / "no-yt-dlp"},
                                            .release = kavro_net::testing::reader_release_on(host, bytes),
                                            .http = std::make_shared<kavro_net::http::HttpClient>(options)};
    lw::LinkWork work(data.path(), std::nullopt, std::chrono::seconds(120), reach);

    tl::expected<fs::path, lw::LinkError> stopped = tl::make_unexpected(lw::LinkError{});
    std::thread asking([&] { stopped = work.bin(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (work.installing().value_or(0) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto got = work.installing();
    ASSERT_TRUE(got);
    EXPECT_GT(*got, 0u);
    EXPECT_LE(*got, bytes.size() / 2);
    work.stop_install();
    asking.join();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), (lw::LinkError{lw::LinkCode::Reader, "Getting the web-video reader was stopped."}));
    EXPECT_FALSE(work.installing());
    EXPECT_FALSE(fs::exists(data.path() / "bin" / "yt-dlp_linux.zip.version"));

    cut = false;
    const auto exe = work.bin();
    ASSERT_TRUE(exe) << exe.error().text;
    EXPECT_EQ(*exe, data.path() / "bin" / "yt-dlp_linux_dir" / "yt-dlp_linux");
    EXPECT_EQ(work.bin(), exe);
    EXPECT_EQ(host.hits(kavro_net::testing::READER_RELEASE_PATH), 2u);
}

// A build without the release's digest downloads nothing: the card says so, with what to do, instead of blaming
// the page.
TEST(LinkCard, WithoutAReaderOrItsDigestTheCardSaysWhatToDo) {
    kavro_os::folders::TempFolder data{"link-no-reader"};
    TestServer host(Scheme::Https);
    lw::Reach reach;
    reach.reader = kavro_net::ytdlp::Source{.system = {data.path() / "no-yt-dlp"},
                                            .release = kavro_net::testing::reader_release_on(host, "")};
    reach.reader.release.digest.clear();
    kavro_core::model::Project own;
    own.kind = kavro_core::model::Kind::Own;
    kavro_editor::editor::EditorState state(
        "p-1", kavro_core::editor_doc::EditorDoc::make(std::move(own), data.path() / "project"), true);
    state.link_work = std::make_shared<lw::LinkWork>(data.path(), std::nullopt, std::chrono::seconds(120), reach);
    state.open_link("https://clips.example.com/watch");
    state.read_link(true, nullptr);
    const auto* failed = std::get_if<kavro_editor::editor::link::stage::Failed>(&state.link_ui.stage);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->text,
              "yt-dlp could not be checked: this app has no checksum for this system. Install the system's yt-dlp "
              "package to read web video.");
    EXPECT_EQ(host.total_hits(), 0u);
}

TEST(LinkWork, Sha16IsTheDigestsFirstEightBytes) {
    EXPECT_EQ(lw::sha16(""), "e3b0c44298fc1c14");
    EXPECT_EQ(lw::sha16("abc"), "ba7816bf8f01cfea");
}

}  // namespace link_work_tests
