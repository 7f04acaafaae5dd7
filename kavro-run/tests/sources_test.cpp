// The run's footage sources over the real stock client, against the loopback stand-in of the stock sites.
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_net/http.h>
#include <kavro_net_testing/stock_sites.h>
#include <kavro_os/temp_folder.h>
#include <kavro_run/run.h>
#include <kavro_run/sources.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/estimated_voice.h"

namespace net_sources_tests {

namespace se = kavro_run::search;
using kavro_net::keys::KeyField;
using kavro_net::keys::OwnKeys;

struct Loopback {
    kavro_net::testing::StockSites sites{3};
    OwnKeys keys = OwnKeys::of({{KeyField::PexelsApiKey, "pk"}, {KeyField::PixabayApiKey, "xk"}});
    std::atomic<bool> cancel{false};
    std::shared_ptr<kavro_net::http::Http> http;
    kavro_run::sources::NetSources net;

    Loopback() {
        kavro_net::http::HttpOptions options;
        options.ca_file = sites.ca_file();
        options.timeout = std::chrono::seconds(30);
        http = std::make_shared<kavro_net::http::HttpClient>(options);
        const std::string base = sites.base();
        kavro_net::stock::Endpoints at{base, base, base, base, base, {}};
        at.stand_in_hosts = {"127.0.0.1"};
        net.stock = std::make_shared<kavro_net::stock::StockClient>(http, at);
        net.http = http;
        net.keys = &keys;
        net.cancel = &cancel;
        // Short enough for a test to sit through a whole wait at a limit, and long enough to be
        // measured.
        net.limit_wait = std::chrono::milliseconds(300);
    }
};

TEST(NetSources, StockSitesAnswerThroughTheOwnersKeys) {
    Loopback l;
    const auto photos = l.net.pexels(se::Kind::Image, "ocean waves", "landscape", "1080p");
    ASSERT_TRUE(photos) << photos.error().text;
    EXPECT_EQ(photos->size(), 3u);
    EXPECT_EQ(photos->front().kind, "image");
    const auto clips = l.net.pixabay(se::Kind::Video, "ocean waves", "landscape");
    ASSERT_TRUE(clips) << clips.error().text;
    EXPECT_EQ(clips->size(), 3u);
    EXPECT_EQ(clips->front().kind, "video");

    // Sources that hold nothing of a kind answer at once, without a request.
    const std::size_t before = l.sites.server().total_hits();
    // Each pair names a kind that the source does not hold. The answer must be an empty success
    // and not an error, and the hit count taken before the loop must not move.
    for (const auto& [source, kind] :
         {std::pair{se::Extra::Unsplash, se::Kind::Video}, std::pair{se::Extra::Openverse, se::Kind::Video},
          std::pair{se::Extra::Archive, se::Kind::Image}, std::pair{se::Extra::Dvids, se::Kind::Image},
          std::pair{se::Extra::Library, se::Kind::Image}}) {
        const auto none = l.net.extra(source, kind, "ocean", "landscape", "1080p");
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty());
    }
    EXPECT_EQ(l.sites.server().total_hits(), before);
    // Without a web-video reader web asks find nothing.
    const auto web = l.net.youtube(se::YoutubeAsk{"ocean", false, false});
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->empty());

    // No Pexels key is a failure that ends the search.
    l.keys = OwnKeys::of({{KeyField::PixabayApiKey, "xk"}});
    // `net.keys` points at `l.keys`, so the assignment above takes effect without rebuilding the
    // sources.
    const auto missing = l.net.pexels(se::Kind::Image, "forest", "landscape", "1080p");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, se::SiteErr::Kind::Fatal);
}

TEST(NetSources, PixabaysLimitIsWaitedForOnceAndACancelEndsTheWait) {
    Loopback l;
    // Replaces the answer for Pixabay's pictures with status 429, the HTTP code for too many
    // requests.
    l.sites.server().route("GET", "/api/", [](const kavro_net::testing::Asked&) {
        return kavro_net::testing::Answer{429, "application/json", {}, "{}"};
    });
    const auto started = std::chrono::steady_clock::now();
    const auto limited = l.net.pixabay(se::Kind::Image, "desert", "landscape");
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().kind, se::SiteErr::Kind::Limit);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    // The first ask meets the limit, the wait of 300 ms passes, and one more ask meets it again.
    // After that the limit is returned, with no third try.
    EXPECT_EQ(l.sites.server().hits("/api/"), 2u);

    // Far longer than the test should take, so only the cancel can end this wait early.
    l.net.limit_wait = std::chrono::seconds(50);
    // The two hits from before still count, so the third hit is the first ask of the call below.
    // Cancelling only then makes sure the flag is raised after that ask has gone out. The thread
    // is declared after `l` and therefore joined before `l` is destroyed.
    std::jthread stopper([&] {
        l.sites.server().wait_for_hits("/api/", 3);
        l.cancel = true;
    });
    const auto stopped = l.net.pixabay(se::Kind::Image, "canyon", "landscape");
    ASSERT_FALSE(stopped);
    // A cancelled wait reports the limit that caused it, not an error of its own.
    EXPECT_EQ(stopped.error().kind, se::SiteErr::Kind::Limit);
    EXPECT_EQ(l.sites.server().hits("/api/"), 3u);  // the second ask was never sent
}

// A stand-in web-video reader: it notes its arguments, one line each, and prints a search answer of `hits` clips.
struct StandInReader {
    // Must stay before `exe`, whose initial value is built from the folder's path.
    kavro_os::folders::TempFolder folder{"kavro-run-reader"};
    std::filesystem::path exe = folder.path() / "yt-dlp";

    // `tail` becomes the last line of the script, after the answer has been printed. "exit 3"
    // therefore gives a reader that prints a full answer and still fails.
    explicit StandInReader(int hits, std::string_view tail = "") {
        std::string entries;
        for (int i = 0; i < hits; ++i) {
            // The number is padded to seven digits, so ids run from "clip0000000" upwards and are
            // all eleven characters long. Durations start at 10 seconds and grow by one per clip.
            // The doubled braces are literal ones for the formatter.
            entries += fmt::format(R"({}{{"id":"clip{:07d}","title":"Clip {}","channel":"Reel Co","duration":{}}})",
                                   i == 0 ? "" : ",", i, i, 10 + i);
        }
        std::ofstream(folder.path() / "answer.json") << R"({"_type":"playlist","entries":[)" << entries << "]}";
        // The temporary stream closes at the end of the statement, so the script is fully written
        // before anything runs it. Arguments are appended with ">>", which leaves one line in
        // "asked" for each run.
        std::ofstream(exe) << fmt::format("#!/bin/sh\necho \"$@\" >> \"{0}/asked\"\ncat \"{0}/answer.json\"\n{1}\n",
                                          folder.path().string(), tail);
        // The program is started as an executable, so the file needs the owner's execute right.
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    // If the reader never ran, the file does not exist and the list is empty. The run without web
    // clips depends on that.
    [[nodiscard]] std::vector<std::string> asked() const {
        std::ifstream in(folder.path() / "asked");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST(NetSources, WebAsksSearchThroughTheReader) {
    Loopback l;
    // Twelve clips are more than either ask may return, so the sizes below show the cut: 3 for a
    // plain ask and 10 when the last flag is set.
    StandInReader reader(12);
    l.net.reader_program = reader.exe;
    l.net.reader_folder = reader.folder.path() / "work";
    const auto plain = l.net.youtube(se::YoutubeAsk{"ocean waves", false, false});
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_EQ(plain->size(), 3u);
    const auto deep = l.net.youtube(se::YoutubeAsk{"ocean waves realistic", false, true});
    ASSERT_TRUE(deep) << deep.error();
    EXPECT_EQ(deep->size(), 10u);
    const auto& first = plain->front();
    EXPECT_EQ(first.id, "youtube-clip0000000");
    EXPECT_EQ(first.kind, "video");
    EXPECT_EQ(kavro_core::json::str_of(first.extra, "source"), std::optional<std::string_view>("youtube"));
    EXPECT_EQ(kavro_core::json::str_of(first.extra, "sourceUrl"),
              std::optional<std::string_view>("https://www.youtube.com/watch?v=clip0000000"));
    EXPECT_EQ(kavro_core::json::str_of(first.extra, "query"), std::optional<std::string_view>("ocean waves"));
    EXPECT_TRUE(se::is_web_clip(first));
    const auto asked = reader.asked();
    ASSERT_EQ(asked.size(), 2u);
    // Both asks request ten results, so the plain ask is cut to three only after the reader has
    // answered. The "--" ends the options, which keeps a query that starts with a dash from being
    // read as one.
    EXPECT_TRUE(asked[0].ends_with("-- ytsearch10:ocean waves")) << asked[0];
    EXPECT_TRUE(asked[1].ends_with("-- ytsearch10:ocean waves realistic")) << asked[1];
    EXPECT_EQ(l.sites.server().total_hits(), 0u) << "a web ask sends nothing to the stock sites";

    // A reader that fails gives its sentence.
    StandInReader failing(3, "exit 3");
    // Only the program changes. The work folder still lies inside the first reader's folder, so
    // `reader` has to stay alive here.
    l.net.reader_program = failing.exe;
    const auto failed = l.net.youtube(se::YoutubeAsk{"ocean", false, false});
    ASSERT_FALSE(failed);
    // The failing script printed a valid answer before it left with status 3, so the exit status
    // decides and the output is not used.
    EXPECT_EQ(failed.error(), "Kavro couldn't read a video on this page.");
    EXPECT_EQ(failed.error().code, "web-video-skipped");
}

// The run's deps over the loopback stock sites and a stand-in reader; the plan and the voice made on the spot.
struct LoopbackDeps final : kavro_run::run::RunDeps {
    Loopback loop;
    StandInReader reader{6};
    // The reader is a member beside the sources because `net` is given only its paths, and the
    // files must exist for as long as runs are made.
    LoopbackDeps() {
        loop.net.reader_program = reader.exe;
        loop.net.reader_folder = reader.folder.path() / "work";
    }
    tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> keywords(const std::string&,
                                                                            const boost::json::value&) override {
        // The answer holds an empty JSON object, so the run has to complete without any keywords
        // from here.
        return kavro_run::keywords::Answer{"Test AI", boost::json::object{}, {}};
    }
    tl::expected<kavro_run::run::Voiced, kavro_run::RunError> voice(
        const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase>,
        const std::function<void(std::uint64_t, std::uint64_t)>&) override {
        // The voice is estimated from the script alone. The phrases and the progress callback are
        // ignored, so no progress is reported.
        return kavro_run_testing::estimated_voice(script);
    }
    // The key is the same for each run, so it gives a cache no way to tell two runs of these deps
    // apart.
    std::string voice_key() override { return "voice"; }
    se::Sources& sources() override { return loop.net; }
    // No picture check and no owner: the run takes its no-check path.
    kavro_run::check::Looker* looker() override { return nullptr; }
    std::optional<std::vector<kavro_run::pick::PickAnswer>> choose(
        const std::vector<kavro_run::pick::PickAsk>&) override {
        return std::nullopt;
    }
};

TEST(NetSources, ARunWithWebClipsFindsThemBesideTheStockSites) {
    namespace rn = kavro_run::run;
    rn::RunSetup setup;
    setup.script =
        "The ocean covers most of our planet. Whales sing across thousands of miles of water.\n"
        "Coral reefs are home to a quarter of all sea life. Storms begin as warm air over the waves.";
    setup.orientation = "landscape";
    setup.quality = "1080p";
    setup.mix = "mix";
    setup.pexels = true;
    setup.pixabay = true;
    setup.seed = 3;
    setup.web_clips = true;
    LoopbackDeps deps;
    std::mutex lock;
    rn::RunCache cache;
    std::atomic<bool> cancel{false};
    const auto r = rn::run(setup, deps, lock, cache, cancel, [](const rn::RunState&) {});
    // The message after "<<" is evaluated only when the assertion fails. That matters because
    // `std::get` throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<rn::Made>(r)) << rn::Ended::message(std::get<rn::Ended>(r));
    const auto& made = std::get<rn::Made>(r);
    EXPECT_TRUE(made.state.web_video);
    const auto rows = rn::plan_items(made.state, false);
    EXPECT_TRUE(std::ranges::any_of(
        rows, [](const rn::PlanRow& row) { return row.label == "Footage from Pexels, Pixabay and YouTube"; }));
    EXPECT_GT(made.search.web_asks, 0u);
    std::size_t web = 0, stock = 0;
    for (const auto& found : made.search.found) {
        // Sorts each candidate by the same rule the search uses for web clips, so both counts
        // above zero prove that the two origins are mixed in one result.
        for (const auto& v : found) (se::is_web_clip(v) ? web : stock) += 1;
    }
    EXPECT_GT(web, 0u) << "web clips are among the candidates";
    EXPECT_GT(stock, 0u);
    EXPECT_GT(deps.loop.sites.server().total_hits(), 0u);
    EXPECT_FALSE(deps.reader.asked().empty());

    // Without web clips the reader is never run.
    StandInReader unused(6);
    // This reader has a folder of its own, so its list of asks starts empty and is not mixed with
    // those of the first run.
    deps.loop.net.reader_program = unused.exe;
    setup.web_clips = false;
    setup.seed = 4;
    // A new cache keeps the second run from reusing what the first one found, web clips included.
    rn::RunCache fresh;
    const auto plain = rn::run(setup, deps, lock, fresh, cancel, [](const rn::RunState&) {});
    ASSERT_TRUE(std::holds_alternative<rn::Made>(plain));
    EXPECT_EQ(std::get<rn::Made>(plain).search.web_asks, 0u);
    EXPECT_TRUE(unused.asked().empty());
}

}  // namespace net_sources_tests
