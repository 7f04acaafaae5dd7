#include "kavro_core/editor_doc.h"
#include "kavro_core/effects.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/library/hub.h"
#include "kavro_editor/library/index.h"
#include "kavro_editor/library/wanted.h"
#include "kavro_editor/library/worker.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace library_service_test {

namespace fs = std::filesystem;
namespace lib = kavro_net::library;
namespace account = kavro_net::account;
using kavro_editor::library::Heard;
using kavro_editor::library::Index;
using kavro_editor::library::LibraryHub;
using kavro_editor::library::Mark;
using kavro_editor::library::Summary;
using kavro_editor::library::Worker;
using kavro_net::testing::Answer;
using kavro_net::testing::LibraryServer;
using kavro_net::testing::ServedItem;
using kavro_net::testing::TestServer;

// The library endpoints asked straight over the transport, as the account client does once signed in.
struct DirectApi final : lib::LibraryApi {
    explicit DirectApi(std::string base) : base_(std::move(base)) {}
    account::AccountResult<account::Reply> call(std::string_view method, std::string_view path, account::Body body,
                                                account::ReplyAs as) override {
        if (gate_all_ || path.starts_with("/v1/library/items")) {
            std::unique_lock lock(gate_mutex_);
            ++held_;
            gate_cv_.wait(lock, [&] { return open_; });
            --held_;
        }
        kavro_net::http::HttpRequest request{.url = base_ + std::string(path), .method = std::string(method)};
        if (auto* value = std::get_if<account::Value>(&body))
            request.body = kavro_net::http::HttpBody{kavro_core::json::to_text(*value), "application/json"};
        auto reply = http_.send(std::move(request));
        if (!reply) return tl::make_unexpected(account::AccountError{"offline", "no"});
        if (reply->status < 200 || reply->status > 299)
            return tl::make_unexpected(account::AccountError{"server_error", "no"});
        if (as == account::ReplyAs::Bytes) return account::Reply(account::Bytes{reply->body, reply->content_type});
        auto parsed = kavro_core::json::parse(reply->body);
        return account::Reply(parsed ? *parsed : account::Value());
    }
    /// Holds every items request until `open` (tests that look at a mark while its download waits).
    void close() {
        std::lock_guard lock(gate_mutex_);
        open_ = false;
    }
    /// How many items requests wait at the closed gate now.
    int held() {
        std::lock_guard lock(gate_mutex_);
        return held_;
    }
    void open() {
        {
            std::lock_guard lock(gate_mutex_);
            open_ = true;
        }
        gate_cv_.notify_all();
    }
    std::mutex gate_mutex_;
    std::condition_variable gate_cv_;
    bool open_ = true;
    int held_ = 0;
    bool gate_all_ = false;  ///< the gate holds every request, not only items requests
    std::string base_;
    kavro_net::http::HttpClient http_{std::chrono::milliseconds(20'000)};
};

// A data folder, a loopback library server and the pieces of a hub on them.
struct Rig {
    Rig() { ids = serve(1, 3, "sticker"); }
    std::vector<std::string> serve(std::uint64_t first, std::uint64_t n, const std::string& kind,
                                   bool starter = false) {
        std::vector<std::string> out;
        for (std::uint64_t i = first; i < first + n; ++i) {
            const std::string id = LibraryServer::id_of(i);
            auto listing = *kavro_core::json::parse(LibraryServer::listing(id, kind, 1));
            if (starter) listing.as_object()["starter"] = true;
            library.put(id, ServedItem{kavro_core::json::to_text(listing), "{\"v\":1}"});
            out.push_back(id);
        }
        return out;
    }
    std::shared_ptr<lib::KeptLibrary> client() {
        return std::make_shared<lib::KeptLibrary>(data.path() / "library", api, pacer);
    }
    Worker worker() {
        return Worker(client(), hub, std::chrono::milliseconds(0), std::make_shared<kavro_editor::library::Shared>(),
                      {});
    }
    static std::string key(const std::string& id) { return "dl:" + id; }

    TestServer server;
    LibraryServer library{server};
    std::shared_ptr<DirectApi> direct = std::make_shared<DirectApi>(server.url(""));
    std::shared_ptr<lib::LibraryApi> api = direct;
    std::shared_ptr<lib::Pacer> pacer =
        std::make_shared<lib::Pacer>([] { return std::uint64_t{0}; }, [](std::uint64_t) {}, 1'000'000, 1);
    kavro_os::folders::TempFolder data{"kavro-library-hub"};
    std::shared_ptr<kavro_editor::library::live::LiveLibrary> live =
        std::make_shared<kavro_editor::library::live::LiveLibrary>();
    // The service's thread is detached and may say a last sentence after the rig is gone, so what it says is
    // kept where the thread holds it too.
    struct SaidLines {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<SaidLines> lines = std::make_shared<SaidLines>();
    std::vector<std::string> said() const {
        std::lock_guard lock(lines->mutex);
        return lines->lines;
    }
    void forget_said() {
        std::lock_guard lock(lines->mutex);
        lines->lines.clear();
    }
    LibraryHub hub{live, data.path(), {}, [lines = lines](const std::string& s) {
                       std::lock_guard lock(lines->mutex);
                       lines->lines.push_back(s);
                   }};
    std::vector<std::string> ids;
};

// Waits, with a generous bound, until `done` holds.
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

Summary row(const std::string& id, const std::string& kind, std::optional<std::string> app_id = std::nullopt) {
    Summary s;
    s.id = id;
    s.kind = kind;
    s.name = "n";
    s.app_id = std::move(app_id);
    return s;
}

TEST(LibraryIndex, FindsRowsByKeyAndFontFamilyFirstRowFirst) {
    const std::string a = LibraryServer::id_of(1), b = LibraryServer::id_of(2), c = LibraryServer::id_of(3);
    auto font = row(c, "font", "inter");
    font.font = kavro_core::json::Object{{"family", "Inter Display"}};
    auto odd_font = row(LibraryServer::id_of(4), "font");
    odd_font.font = kavro_core::json::Object{{"family", 3}};
    auto second = row(b, "effect", "glow");
    second.name = "second";
    const Index index = Index::of({row(a, "effect", "glow"), second, row(b, "sound"), font, odd_font});
    ASSERT_NE(index.get("effect", "glow"), nullptr);
    EXPECT_EQ(index.get("effect", "glow")->id, a);
    EXPECT_EQ(index.get("effect", a), nullptr);
    EXPECT_EQ(index.get("sound", "dl:" + b)->id, b);
    EXPECT_EQ(index.get("transition", "dl:" + b), nullptr);
    EXPECT_EQ(index.font("  INTER display \t")->id, c);
    EXPECT_EQ(index.font("3"), nullptr);
}

TEST(LibraryIndex, ReadsTheIndexFileAgainOnlyWhenItChanged) {
    kavro_os::folders::TempFolder folder("kavro-library-index");
    kavro_core::library::Library library;
    library.folder = folder.path();
    EXPECT_TRUE(kavro_editor::library::index_rows(library).empty());
    const std::string one =
        "{\"items\":[" + LibraryServer::listing(LibraryServer::id_of(1), "effect", 1, {}, 3) + ",{\"id\":\"bad\"}]}";
    ASSERT_TRUE(kavro_os::atomic_write(folder.path() / "index.json", one));
    const auto first = kavro_editor::library::index_json(folder.path());
    EXPECT_EQ(kavro_editor::library::index_json(folder.path()), first);  // the same parse, shared
    const auto rows = kavro_editor::library::index_rows(library);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(kavro_editor::library::picture_of(library, rows[0]));
    fs::create_directories(folder.path() / "previews" / (rows[0].id + "@3.webp"));  // a folder, not a picture
    EXPECT_FALSE(kavro_editor::library::picture_of(library, rows[0]));
    fs::remove(folder.path() / "previews" / (rows[0].id + "@3.webp"));
    ASSERT_TRUE(kavro_os::atomic_write(folder.path() / "previews" / (rows[0].id + "@3.webp"), "RIFF"));
    EXPECT_TRUE(kavro_editor::library::picture_of(library, rows[0]));

    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"not JSON", "{"}, {"no items", "{\"x\":[]}"}, {"items not a list", "{\"items\":{}}"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kavro_os::atomic_write(folder.path() / "index.json", c.text));
        EXPECT_TRUE(kavro_editor::library::index_rows(library).empty());
    }
}

TEST(LibraryHubAlone, WorksOnUsesWithoutAService) {
    Rig rig;
    EXPECT_FALSE(rig.hub.on());
    EXPECT_TRUE(rig.hub.online());
    EXPECT_EQ(rig.hub.index(), nullptr);
    EXPECT_EQ(rig.hub.mark("effect", "x"), std::nullopt);
    EXPECT_EQ(rig.hub.downloading(), 0u);
    EXPECT_EQ(rig.hub.listen(rig.ids[0]), nullptr);
    rig.hub.want({{"effect", "x"}});
    rig.hub.stop();
    rig.hub.record({}, 1);
    EXPECT_FALSE(fs::exists(rig.hub.uses_file()));
    rig.hub.record({{"effect", "glow"}, {"effect", "glow"}}, 1'800'000'000'000);
    EXPECT_EQ(rig.hub.mine("effect").at(0).second.count, 2u);
    // A second hub of the folder reads what the first saved.
    LibraryHub again(rig.live, rig.data.path());
    EXPECT_EQ(again.mine("effect").at(0).second.count, 2u);
}

TEST(LibraryWorker, WantsMarkAndDownloadForty) {
    Rig rig;
    rig.serve(100, 100, "transition");
    Worker worker = rig.worker();
    std::vector<std::pair<std::string, std::string>> wanted;
    for (std::uint64_t i = 100; i < 200; ++i) wanted.emplace_back("transition", Rig::key(LibraryServer::id_of(i)));
    wanted.emplace_back("transition", "dl:" + LibraryServer::id_of(999));  // not in the index
    // An empty index is refreshed first.
    worker.want(wanted);
    const auto asked = rig.library.asked("/v1/library/items");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(std::count(asked[2].query.begin(), asked[2].query.end(), ','), 19);
    EXPECT_EQ(rig.library.count("/v1/library"), 1u);
    EXPECT_EQ(worker.shared().marks.size(), 1u);
    EXPECT_EQ(worker.shared().marks.at("transition:dl:" + LibraryServer::id_of(999)), Mark::Failed);
    ASSERT_NE(rig.live->current(), nullptr);
    EXPECT_EQ(rig.live->current()->of_kind("transition").size(), 100u);
    // Kept at the listed version: nothing fetched, the mark removed.
    worker.shared().marks["transition:" + Rig::key(LibraryServer::id_of(100))] = Mark::Waiting;
    worker.want({{"transition", Rig::key(LibraryServer::id_of(100))}});
    EXPECT_TRUE(worker.shared().marks.find("transition:" + Rig::key(LibraryServer::id_of(100))) ==
                worker.shared().marks.end());
    EXPECT_EQ(rig.library.count("/v1/library/items"), 3u);
}

// A kept item whose files were taken away by hand (or cut short) is downloaded again when it is next wanted,
// and lands in the live library; the other kept items are not fetched again.
TEST(LibraryWorker, DownloadsAgainAKeptItemWhoseFilesAreGone) {
    Rig rig;
    const std::string song = "ID3 loopback song";
    const std::vector<std::string> music = {LibraryServer::id_of(50), LibraryServer::id_of(51)};
    for (const auto& id : music)
        rig.library.put(id, ServedItem{LibraryServer::listing(id, "music", 1, song), "{\"v\":1}", song});
    Worker worker = rig.worker();
    worker.want({{"music", Rig::key(music[0])}, {"music", Rig::key(music[1])}});
    ASSERT_EQ(rig.library.count("/v1/library/items"), 1u);
    const fs::path root = rig.data.path() / "library";
    const auto file_of = [&](const std::string& id) {
        return lib::KeptLibrary::item_file(root, "music", id, 1, "file");
    };
    ASSERT_TRUE(fs::exists(file_of(music[0])));
    const auto landed = [&](const std::string& id) {
        return rig.live->current() != nullptr && rig.live->current()->get("music", Rig::key(id)) != nullptr;
    };

    struct Loss {
        const char* what;
        std::function<void(const fs::path&)> lose;
    };
    const std::vector<Loss> losses = {
        {"payload removed", [](const fs::path& p) { fs::remove(p); }},
        {"payload cut short", [](const fs::path& p) { fs::resize_file(p, 3); }},
        {"item file removed", [](const fs::path& p) { fs::remove(fs::path(p).replace_extension(".json")); }},
    };
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.what);
        loss.lose(file_of(music[0]));
        const std::size_t asks = rig.library.count("/v1/library/items");
        rig.forget_said();
        worker.want({{"music", Rig::key(music[0])}, {"music", Rig::key(music[1])}});
        const auto asked = rig.library.asked("/v1/library/items");
        ASSERT_EQ(asked.size(), asks + 1) << "fetched again";
        EXPECT_NE(asked.back().query.find(music[0]), std::string::npos);
        EXPECT_EQ(asked.back().query.find(music[1]), std::string::npos) << "the whole one is left as it is";
        EXPECT_EQ(kavro_os::read_all(file_of(music[0])).value_or(""), song);
        EXPECT_TRUE(worker.shared().marks.empty());
        EXPECT_TRUE(rig.said().empty());
        EXPECT_TRUE(landed(music[0]));
        EXPECT_TRUE(landed(music[1]));
    }
    // Gone while the server fails: the usual failure mark and sentence, and the next want tries again.
    fs::remove(file_of(music[0]));
    rig.library.queue("/v1/library/items", Answer{.status = 500, .body = "{}"});
    worker.want({{"music", Rig::key(music[0])}});
    EXPECT_EQ(worker.shared().marks.at("music:" + Rig::key(music[0])), Mark::Failed);
    EXPECT_EQ(rig.said(), std::vector<std::string>{"1 library item(s) could not be downloaded."});
    EXPECT_FALSE(landed(music[0]));
    worker.want({{"music", Rig::key(music[0])}});
    EXPECT_EQ(kavro_os::read_all(file_of(music[0])).value_or(""), song);
    EXPECT_TRUE(landed(music[0]));
}

TEST(LibraryWorker, MarksFailedDownloadsAndSaysSoOnce) {
    Rig rig;
    Worker worker = rig.worker();
    worker.refresh();
    rig.library.queue("/v1/library/items", Answer{.status = 500, .body = "{}"});
    worker.want({{"sticker", Rig::key(rig.ids[0])}, {"sticker", Rig::key(rig.ids[1])}});
    EXPECT_EQ(worker.shared().marks.at("sticker:" + Rig::key(rig.ids[0])), Mark::Failed);
    EXPECT_EQ(worker.shared().marks.at("sticker:" + Rig::key(rig.ids[1])), Mark::Failed);
    EXPECT_EQ(rig.said(), std::vector<std::string>{"2 library item(s) could not be downloaded."});
    EXPECT_TRUE(worker.shared().online.load());
}

TEST(LibraryWorker, StopsBetweenBatchesWhenTheEditorStopsWanting) {
    Rig rig;
    rig.serve(100, 100, "text");
    Worker worker = rig.worker();
    worker.refresh();
    worker.shared().stop_wanted.store(true);
    std::vector<std::pair<std::string, std::string>> wanted;
    for (std::uint64_t i = 100; i < 200; ++i) wanted.emplace_back("text", Rig::key(LibraryServer::id_of(i)));
    worker.want(wanted);
    EXPECT_EQ(rig.library.count("/v1/library/items"), 0u);
    EXPECT_TRUE(worker.shared().marks.empty());
}

TEST(LibraryWorker, FillsEachListedDataItemOnceAndReloadsEveryTenthBatch) {
    Rig rig;
    // 450 fillable items (one of them listed 1,000 times), a sticker and a hidden item that are not filled.
    std::string index = "{\"items\":[";
    for (std::uint64_t i = 1; i <= 450; ++i) {
        const std::string id = LibraryServer::id_of(i);
        const std::string listing = LibraryServer::listing(id, "filter", 1);
        rig.library.put(id, ServedItem{listing});
        index += (i > 1 ? "," : "") + listing;
    }
    for (int i = 0; i < 1000; ++i) index += "," + LibraryServer::listing(LibraryServer::id_of(1), "filter", 1);
    index += "," + LibraryServer::listing(LibraryServer::id_of(900), "sticker", 1);
    index += ",{\"id\":\"" + LibraryServer::id_of(901) +
             "\",\"kind\":\"effect\",\"name\":\"h\",\"group\":\"g\",\"version\":1,\"shown\":false}]}";
    rig.library.set_index(index);
    Worker worker = rig.worker();
    ASSERT_TRUE(worker.client().refresh());
    worker.publish_index();
    EXPECT_EQ(rig.said().size(), 1u);
    const auto queue = worker.fill_queue();
    ASSERT_EQ(queue.size(), 450u);
    std::vector<std::uint64_t> generations;
    for (std::size_t step = 0, at = 0; at < queue.size(); ++step) {
        const std::size_t to = std::min(queue.size(), at + 40);
        worker.fill_step(
            {queue.begin() + static_cast<std::ptrdiff_t>(at), queue.begin() + static_cast<std::ptrdiff_t>(to)},
            to == queue.size(), step);
        at = to;
        generations.push_back(rig.live->generation());
    }
    ASSERT_EQ(generations.size(), 12u);
    EXPECT_EQ(generations[8], 0u);
    EXPECT_EQ(generations[9], 1u);
    EXPECT_EQ(generations[10], 1u);
    EXPECT_EQ(generations[11], 2u);
    EXPECT_EQ(rig.live->current()->of_kind("filter").size(), 450u);
    EXPECT_TRUE(worker.fill_queue().empty());
    // Fills set no marks.
    EXPECT_TRUE(worker.shared().marks.empty());
}

TEST(LibraryWorker, SendsTheAccountsUsesAndKeepsThemWhenTheServerRefuses) {
    Rig rig;
    Worker worker = rig.worker();
    worker.uses();  // nobody signed in
    rig.hub.with_uses([&](auto& uses) {
        uses.record("u-1", "sticker", Rig::key(rig.ids[0]), rig.ids[0], 1'800'000'000'000);
        uses.record("u-1", "sticker", Rig::key(rig.ids[0]), rig.ids[0], 1'800'000'000'000);
        uses.record("u-2", "sticker", Rig::key(rig.ids[1]), rig.ids[1], 1'800'000'000'000);
        return 0;
    });
    worker.uses();
    EXPECT_EQ(rig.library.count("/v1/library/uses"), 0u);
    rig.hub.set_who("u-1");
    rig.library.queue("/v1/library/uses", Answer{.status = 503, .body = "{}"});
    worker.uses();
    EXPECT_EQ(rig.hub.with_uses([](auto& u) { return u.pending("u-1").size(); }), 1u);
    worker.uses();
    const auto sent = rig.library.asked("/v1/library/uses");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, "{\"uses\":[{\"id\":\"" + rig.ids[0] + "\",\"n\":2,\"at\":\"2027-01-15T08:00:00.000Z\"}]}");
    EXPECT_TRUE(rig.hub.with_uses([](auto& u) { return u.pending("u-1").empty(); }));
    EXPECT_EQ(rig.hub.with_uses([](auto& u) { return u.pending("u-2").size(); }), 1u);
    // What was sent is off the record on disk too.
    EXPECT_TRUE(kavro_core::library_uses::Uses::load(rig.hub.uses_file()).pending("u-1").empty());
}

TEST(LibraryService, DownloadsAWantedItemOnItsOwnThread) {
    Rig rig;
    int repaints = 0;
    std::mutex m;
    rig.hub.start(rig.api,
                  [&] {
                      std::lock_guard l(m);
                      ++repaints;
                  },
                  {.pacer = rig.pacer, .picture_gap = std::chrono::milliseconds(0)});
    EXPECT_TRUE(rig.hub.on());
    rig.hub.start(rig.api);  // a second start changes nothing
    ASSERT_TRUE(eventually([&] { return rig.hub.index() && rig.hub.index()->rows().size() == 3; }));
    rig.direct->close();
    rig.hub.want({{"sticker", Rig::key(rig.ids[0])}});
    EXPECT_EQ(rig.hub.mark("sticker", Rig::key(rig.ids[0])), Mark::Waiting);
    // The worker turns an item the index does not list into Failed as soon as it takes the request, so the
    // Waiting mark it starts with is only seen while the worker is still held in the download before it.
    ASSERT_TRUE(eventually([&] { return rig.direct->held() > 0; }));
    rig.hub.want({{"effect", "dl:" + LibraryServer::id_of(77)}});
    EXPECT_EQ(rig.hub.mark("effect", "dl:" + LibraryServer::id_of(77)), Mark::Waiting);
    EXPECT_EQ(rig.hub.downloading(), 2u);
    rig.direct->open();
    ASSERT_TRUE(eventually([&] { return !rig.hub.mark("sticker", Rig::key(rig.ids[0])); }));
    ASSERT_TRUE(eventually([&] { return rig.hub.mark("effect", "dl:" + LibraryServer::id_of(77)) == Mark::Failed; }));
    ASSERT_TRUE(
        eventually([&] { return rig.live->current() && rig.live->current()->get("sticker", Rig::key(rig.ids[0])); }));
    // A use recorded while the service runs carries the server's id of the item.
    rig.hub.record({{"sticker", Rig::key(rig.ids[0])}}, 1'800'000'000'000);
    // Nobody is signed in here: the use is kept for this computer.
    EXPECT_EQ(rig.hub.with_uses([](auto& u) { return u.pending(kavro_editor::library::THIS_COMPUTER); }).at(0).key,
              rig.ids[0]);
    // Held at the index's version: no mark.
    rig.hub.want({{"sticker", Rig::key(rig.ids[0])}});
    EXPECT_EQ(rig.hub.mark("sticker", Rig::key(rig.ids[0])), std::nullopt);

    // A sound for listening, and the offline state after a listen that finds no server.
    auto heard = rig.hub.listen(rig.ids[1]);
    ASSERT_NE(heard, nullptr);
    auto answer = heard->receive_for(std::chrono::seconds(60));
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());  // an item without payload: the server has no file
    EXPECT_TRUE(rig.hub.online());
    rig.hub.stop();
    rig.hub.stop();
    EXPECT_FALSE(rig.hub.on());
    EXPECT_TRUE(rig.hub.online());
}

TEST(LibraryService, StopWantingDropsWaitingMarksOnly) {
    Rig rig;
    // No server answers; the worker is held in its first request, so the three marks are seen before it turns
    // them into Failed.
    auto nowhere = std::make_shared<DirectApi>("http://127.0.0.1:1");
    nowhere->gate_all_ = true;
    nowhere->close();
    rig.hub.start(nowhere, {}, {.pacer = rig.pacer});
    ASSERT_TRUE(eventually([&] { return nowhere->held() > 0; }));
    rig.hub.want({{"effect", "a"}, {"effect", "b"}, {"effect", "c"}});
    EXPECT_EQ(rig.hub.downloading(), 3u);
    rig.hub.stop_wanting();
    EXPECT_EQ(rig.hub.downloading(), 0u);
    nowhere->open();
    ASSERT_TRUE(eventually([&] { return !rig.hub.online(); }));
    rig.hub.stop();
}

TEST(LibraryService, StoppedWhileADownloadIsHeldTellsTheWaitingListenerOffline) {
    Rig rig;
    rig.hub.start(rig.api, {}, {.pacer = rig.pacer, .picture_gap = std::chrono::milliseconds(0)});
    ASSERT_TRUE(eventually([&] { return rig.hub.index() && rig.hub.index()->rows().size() == 3; }));
    rig.direct->close();
    rig.hub.want({{"sticker", Rig::key(rig.ids[0])}});
    ASSERT_TRUE(eventually([&] { return rig.direct->held() > 0; }));
    // Queued behind the held download: it is never asked once the service stops.
    auto heard = rig.hub.listen(rig.ids[1]);
    ASSERT_NE(heard, nullptr);
    const auto stopped = rig.hub.stop();
    ASSERT_NE(stopped, nullptr);
    rig.direct->open();
    auto answer = heard->receive_for(std::chrono::seconds(50));
    ASSERT_TRUE(answer.has_value()) << "the listener is answered";
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), lib::LibError::Offline);
    EXPECT_TRUE(stopped->wait_ended(std::chrono::seconds(50)));
}

// A panel action that needs a library item waits for its download, runs once the item is kept, and is dropped
// with one sentence when it cannot be had.
TEST(WaitingActions, RunOnceTheirItemIsKeptOrSayWhyNot) {
    namespace wanted = kavro_editor::library::wanted;
    using kavro_editor::editor::Session;
    kavro_core::model::Project project;
    project.name = "Trip";
    project.duration = 10;
    Session session("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere"));
    std::vector<wanted::Pending> pending;
    std::vector<std::string> ran;
    const auto note = [&](std::string what) { return [&ran, what](Session&) { ran.push_back(what); }; };
    const auto said = [&] { return session.messages.empty() ? std::string() : session.messages.back(); };

    Rig rig;
    // No service (nobody signed in): refused at once, nothing waits.
    wanted::download_then(&rig.hub, pending, session, "sticker", Rig::key(rig.ids[0]), "Star", note("none"));
    EXPECT_EQ(said(), "\u201cStar\u201d isn\u2019t downloaded on this computer yet.");
    EXPECT_TRUE(pending.empty());

    rig.hub.start(rig.api, {}, {.pacer = rig.pacer, .picture_gap = std::chrono::milliseconds(0)});
    ASSERT_TRUE(eventually([&] { return rig.hub.index() && rig.hub.index()->rows().size() == 3; }));
    rig.direct->close();
    // Two requests for one item before it arrives: only the later action runs, once.
    wanted::download_then(&rig.hub, pending, session, "sticker", Rig::key(rig.ids[0]), "Star", note("first"));
    wanted::download_then(&rig.hub, pending, session, "sticker", Rig::key(rig.ids[0]), "Star", note("second"));
    // An item the index does not list ends marked failed.
    wanted::download_then(&rig.hub, pending, session, "effect", "dl:" + LibraryServer::id_of(77), "Glow", note("glow"));
    EXPECT_EQ(pending.size(), 2u);
    wanted::run_pending(&rig.hub, pending, session);
    EXPECT_TRUE(ran.empty()) << "nothing kept yet";
    rig.direct->open();
    ASSERT_TRUE(eventually([&] {
        wanted::run_pending(&rig.hub, pending, session);
        return pending.empty();
    }));
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_NE(std::find(session.messages.begin(), session.messages.end(),
                        "\u201cGlow\u201d couldn\u2019t be downloaded. Try again in a moment."),
              session.messages.end());
    // Kept already: the action runs within the call.
    wanted::download_then(&rig.hub, pending, session, "sticker", Rig::key(rig.ids[0]), "Star", note("kept"));
    EXPECT_EQ(ran.back(), "kept");
    EXPECT_TRUE(pending.empty());
    rig.hub.stop();

    // Offline, for an item with no mark: said at once, the action never runs.
    Rig away;
    away.hub.start(std::make_shared<DirectApi>("http://127.0.0.1:1"), {}, {.pacer = away.pacer});
    ASSERT_TRUE(eventually([&] { return !away.hub.online(); }));
    const std::size_t before = ran.size();
    wanted::download_then(&away.hub, pending, session, "sticker", Rig::key(away.ids[0]), "Star", note("away"));
    EXPECT_EQ(said(), wanted::NEEDS_INTERNET);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(ran.size(), before);
    away.hub.stop();
}

kavro_core::effects::EffectClip effect_clip(std::string id, std::string effect, double start) {
    kavro_core::effects::EffectClip c;
    c.id = std::move(id);
    c.start = start;
    c.end = start + 1;
    c.effect = std::move(effect);
    return c;
}

kavro_editor::editor::Session session_of(std::string name) {
    kavro_core::model::Project project;
    project.name = std::move(name);
    project.duration = 10;
    return {"p", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere")};
}

// An open project's library items that this computer lacks are downloaded while it is open, with a progress line;
// one that cannot be had is said once and the project keeps it; an item the index does not list is never asked for.
TEST(ProjectNeeds, WhatAnOpenProjectUsesIsFetchedAndAFailureSaidOnce) {
    namespace wanted = kavro_editor::library::wanted;
    Rig rig;
    const auto good = rig.serve(10, 2, "effect");
    const std::string bad = LibraryServer::id_of(12);
    // Its payload is not the one its listing's digest names.
    rig.library.put(bad, ServedItem{LibraryServer::listing(bad, "effect", 1, "good"), "{}", "evil"});
    auto session = session_of("Trip");
    ASSERT_TRUE(session.edit({.label = "Added effects"}, [&](kavro_editor::editor::Snapshot s) {
        s.effects = {effect_clip("a", Rig::key(good[0]), 0), effect_clip("b", Rig::key(good[1]), 1),
                     effect_clip("c", Rig::key(bad), 2), effect_clip("d", Rig::key(LibraryServer::id_of(77)), 3),
                     effect_clip("e", Rig::key(good[0]), 4)};
        return s;
    }));
    wanted::ProjectNeeds needs;
    const auto frame = [&] { wanted::check_needs(needs, &rig.hub, session, session.editing.edit_count); };
    frame();
    EXPECT_TRUE(needs.asked.empty()) << "nothing is asked without a running service";
    EXPECT_EQ(wanted::needs_line(needs, &rig.hub), "");

    // The downloads wait at the gate (the service's own filling of the shelves as well) while the index comes.
    rig.direct->close();
    rig.hub.start(rig.api, {}, {.pacer = rig.pacer, .picture_gap = std::chrono::milliseconds(0)});
    ASSERT_TRUE(eventually([&] { return rig.hub.index() && rig.hub.index()->rows().size() == 6; }));
    const std::vector<wanted::ItemPair> lacking = {
        {"effect", Rig::key(good[0])}, {"effect", Rig::key(good[1])}, {"effect", Rig::key(bad)}};
    EXPECT_EQ(wanted::missing(wanted::project_json(session.snapshot()), rig.hub), lacking);
    frame();
    EXPECT_EQ(needs.asked, lacking);
    EXPECT_EQ(wanted::needs_line(needs, &rig.hub), "Downloading 1 of 3 library items this project uses\u2026");
    rig.direct->open();
    const std::string failed =
        "\u201cItem 000000000012\u201d, which this project uses, couldn\u2019t be downloaded; "
        "the project keeps it and tries again after your next change.";
    ASSERT_TRUE(eventually([&] {
        frame();
        return std::find(session.messages.begin(), session.messages.end(), failed) != session.messages.end() &&
               wanted::needs_line(needs, &rig.hub).empty();
    }));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(std::count(session.messages.begin(), session.messages.end(), failed), 1) << "said once";
    const std::vector<wanted::ItemPair> still = {{"effect", Rig::key(bad)}};
    EXPECT_EQ(wanted::missing(wanted::project_json(session.snapshot()), rig.hub), still);
    EXPECT_EQ(session.doc.effects.size(), 5u) << "the project keeps every clip";
    rig.hub.stop();
}

// A caption font id names its family; a project's library fonts come through the hub, each once, and an index
// row it lists at a newer version than the one kept is missing, one it does not list never is.
TEST(ProjectNeeds, CaptionFontsAndFontsThroughTheHub) {
    namespace wanted = kavro_editor::library::wanted;
    EXPECT_EQ(wanted::caption_font("noto-naskh-arabic"), "Noto Naskh Arabic");
    EXPECT_EQ(wanted::caption_font("dm-serif-text"), "DM Serif Text");
    EXPECT_EQ(wanted::caption_font("no-such-font"), std::nullopt);

    Rig rig;
    const std::string font = LibraryServer::id_of(20);
    auto listing = *kavro_core::json::parse(LibraryServer::listing(font, "font", 2));
    listing.as_object()["font"] = kavro_core::json::Object{{"family", "Quiet Mono"}};
    rig.library.put(font, ServedItem{kavro_core::json::to_text(listing), "{}"});
    rig.hub.start(rig.api, {}, {.pacer = rig.pacer, .picture_gap = std::chrono::milliseconds(0)});
    ASSERT_TRUE(eventually([&] { return rig.hub.index() && rig.hub.index()->rows().size() == 4; }));
    const auto project = *kavro_core::json::parse(R"({
        "items": [{"mask": {"shape": "text", "font": "quiet mono"}}],
        "overlays": [{"visual": {"graphic": {"kind": "chart", "font": "Quiet Mono"}}}],
        "captions": {"on": false, "template": "plain", "fontFamily": "Quiet Mono"}})");
    const std::vector<wanted::ItemPair> fonts = {{"font", Rig::key(font)}};
    EXPECT_EQ(wanted::wanted(project.as_object(), rig.hub), fonts) << "one font, asked once";
    EXPECT_EQ(wanted::missing(project.as_object(), rig.hub), fonts);
    rig.hub.stop();
}

// Each accepted edit counts the library items it newly used: a second use of an effect counts, a removal does not.
TEST(ProjectNeeds, TheEditTransactionCountsTheUsesAnEditAdds) {
    namespace wanted = kavro_editor::library::wanted;
    using kavro_editor::editor::Snapshot;
    Rig rig;
    auto session = session_of("Uses");
    session.on_edit = wanted::use_counter(rig.hub);
    const auto count = [&](std::string_view id) -> std::uint32_t {
        for (const auto& [key, use] : rig.hub.mine("effect"))
            if (key == id) return use.count;
        return 0;
    };
    ASSERT_TRUE(session.edit({.label = "Glow"}, [](Snapshot s) {
        s.effects.push_back(effect_clip("a", "qm:glow", 0));
        return s;
    }));
    ASSERT_TRUE(session.edit({.label = "Glow again"}, [](Snapshot s) {
        s.effects.push_back(effect_clip("b", "qm:glow", 2));
        s.effects.push_back(effect_clip("c", "qm:dust", 4));
        return s;
    }));
    EXPECT_EQ(count("qm:glow"), 2u);
    EXPECT_EQ(count("qm:dust"), 1u);
    ASSERT_TRUE(session.edit({.label = "Less"}, [](Snapshot s) {
        s.effects = {s.effects[0]};
        return s;
    }));
    ASSERT_TRUE(session.undo().has_value());
    EXPECT_EQ(count("qm:glow"), 2u) << "a removal and an undo add no use";
    EXPECT_EQ(count("qm:dust"), 1u);
    // Signed out, the uses are this computer's, and they are on disk.
    const auto record = kavro_core::library_uses::Uses::load(rig.hub.uses_file());
    EXPECT_EQ(record.mine(std::string(kavro_editor::library::THIS_COMPUTER), "effect").size(), 2u);
}

TEST(LibraryService, EndsWhenStoppedOrWhenItsLastHubGoes) {
    Rig rig;
    // Stopped while it waits for its next job: the thread lets go of its client at once.
    rig.hub.start(rig.api, {}, {.pacer = rig.pacer, .picture_gap = std::chrono::milliseconds(0)});
    ASSERT_TRUE(eventually([&] { return rig.hub.index() && rig.hub.index()->rows().size() == 3; }));
    const auto stopped = rig.hub.stop();
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->wait_ended(std::chrono::seconds(60)));
    EXPECT_EQ(rig.hub.stop(), nullptr) << "nothing left to stop";

    // Nobody stops it: the last copy of the hub going away ends it, though its own worker shares the hub's parts.
    // The thread's end shows as the server client it held being let go.
    const long baseline = rig.direct.use_count();
    {
        LibraryHub hub{rig.live, rig.data.path()};
        LibraryHub copy = hub;
        copy.start(rig.api, {}, {.pacer = rig.pacer, .picture_gap = std::chrono::milliseconds(0)});
        ASSERT_TRUE(eventually([&] { return hub.index() && !hub.index()->empty(); }));
        EXPECT_GT(rig.direct.use_count(), baseline);
    }
    EXPECT_TRUE(eventually([&] { return rig.direct.use_count() == baseline; }));
}

}  // namespace library_service_test
