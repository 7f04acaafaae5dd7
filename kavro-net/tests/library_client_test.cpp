#include "kavro_net/library_client.h"
#include "kavro_net/library_items.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"
#include "support/account_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace library_client_test {

namespace fs = std::filesystem;
namespace lib = kavro_net::library;
namespace account = kavro_net::account;
using kavro_net::testing::Answer;
using kavro_net::testing::LibraryServer;
using kavro_net::testing::ServedItem;

// A signed-in account client on a loopback maker's server that also serves the library, and a library client of a
// fresh folder speaking through it.
struct Rig {
    Rig() {
        account_rig->server.add_user("ada@example.com", "pw", "Ada");
        signed_in = account_rig->account.sign_in("ada@example.com", "pw").has_value();
        client = std::make_unique<lib::KeptLibrary>(root.path(), api(), pacer);
    }
    std::shared_ptr<lib::LibraryApi> api() { return {account_rig, &account_rig->account}; }
    lib::KeptLibrary& fresh_client() {
        client = std::make_unique<lib::KeptLibrary>(root.path(), api(), pacer);
        return *client;
    }
    // Serves `n` items of `kind` numbered from `first`, each with a payload of `payload_bytes` (0: none).
    std::vector<std::string> serve(std::uint64_t first, std::uint64_t n, const std::string& kind = "sticker",
                                   std::size_t payload_bytes = 64, std::uint64_t version = 1) {
        std::vector<std::string> ids;
        for (std::uint64_t i = first; i < first + n; ++i) {
            const std::string id = LibraryServer::id_of(i);
            std::optional<std::string> payload;
            if (payload_bytes > 0) payload = kavro_net::testing::pattern_bytes(payload_bytes) + id;
            library.put(id, ServedItem{LibraryServer::listing(id, kind, version, payload), "{\"x\":1}", payload});
            ids.push_back(id);
        }
        return ids;
    }
    std::size_t items_requests() const { return library.count("/v1/library/items"); }

    std::shared_ptr<kavro_net_test::AccountRig> account_rig = std::make_shared<kavro_net_test::AccountRig>();
    bool signed_in = false;
    LibraryServer library{account_rig->server.server()};
    kavro_os::folders::TempFolder root{"kavro-library"};
    std::shared_ptr<lib::Pacer> pacer =
        std::make_shared<lib::Pacer>([] { return std::uint64_t{0}; }, [](std::uint64_t) {}, 1'000'000, 1);
    std::unique_ptr<lib::KeptLibrary> client;
};

// An interface that always answers with one error code, for the failures a live server cannot show.
struct FailingApi final : lib::LibraryApi {
    explicit FailingApi(std::string code) : code_(std::move(code)) {}
    account::AccountResult<account::Reply> call(std::string_view, std::string_view, account::Body,
                                                account::ReplyAs) override {
        ++calls;
        return tl::make_unexpected(account::AccountError{code_, "no"});
    }
    std::string code_;
    int calls = 0;
};

TEST(LibraryPacer, TheTwentyFirstRequestWaitsForTheWindowToMove) {
    std::uint64_t now = 5'000;
    std::vector<std::uint64_t> slept;
    lib::Pacer pacer([&] { return now; },
                     [&](std::uint64_t ms) {
                         slept.push_back(ms);
                         now += ms;
                     },
                     20, 10'000);
    std::vector<std::uint64_t> starts;
    for (int i = 0; i < 21; ++i) {
        pacer.wait();
        starts.push_back(now);
        now += 100;
    }
    EXPECT_EQ(slept, std::vector<std::uint64_t>{8'001});
    EXPECT_EQ(starts[20] - starts[0], 10'001u);
    // A stamp from a clock that went back counts as age 0 and keeps its place in the window.
    now = 0;
    lib::Pacer back([&] { return now; }, [&](std::uint64_t ms) { now += ms; }, 1, 1'000);
    back.wait();
    now = 0;
    back.wait();
    EXPECT_EQ(now, 1'001u);
}

TEST(LibraryWrite, WritesThroughItsTemporaryNameAndNeverThroughALink) {
    kavro_os::folders::TempFolder temp("kavro-library-write");
    const fs::path target = temp.path() / "a" / "b" / "index.json";
    ASSERT_TRUE(lib::write_atomic(target, "{}"));
    EXPECT_EQ(kavro_os::read_all(target).value_or(""), "{}");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(target.parent_path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"index.json"});

    // A link or a FIFO waiting at the temporary name is replaced, never written through or waited on.
    const fs::path outside = temp.path() / "outside.txt";
    ASSERT_TRUE(kavro_os::atomic_write(outside, "keep"));
    fs::create_symlink(outside, target.string() + ".tmp");
    ASSERT_TRUE(lib::write_atomic(target, "[1]"));
    const fs::path fifo_target = temp.path() / "a" / "f.json";
    ASSERT_EQ(::mkfifo((fifo_target.string() + ".tmp").c_str(), 0600), 0);
    ASSERT_TRUE(lib::write_atomic(fifo_target, "[2]"));
    EXPECT_EQ(kavro_os::read_all(outside).value_or(""), "keep");
    EXPECT_EQ(kavro_os::read_all(target).value_or(""), "[1]");
    EXPECT_EQ(kavro_os::read_all(fifo_target).value_or(""), "[2]");
    EXPECT_EQ(lib::hex(std::string("\x00\x7f\xff", 3)), "007fff");
}

TEST(LibraryRefresh, KeepsTheServersListAndWritesOnlyWhenItChanged) {
    Rig rig;
    ASSERT_TRUE(rig.signed_in);
    rig.serve(1, 3);
    auto changed = rig.client->refresh();
    ASSERT_TRUE(changed.has_value());
    EXPECT_TRUE(*changed);
    EXPECT_EQ(rig.client->index().size(), 3u);
    const auto text = kavro_os::read_all(rig.root.path() / "index.json").value_or("");
    EXPECT_TRUE(text.starts_with("{\"items\":[{\"id\":\"" + LibraryServer::id_of(1) + "\",\"kind\":\"sticker\""));
    // The same list: nothing written, even by a client that reads the folder afresh.
    fs::remove(rig.root.path() / "index.json");
    ASSERT_TRUE(lib::write_atomic(rig.root.path() / "index.json", text));
    const auto before = fs::last_write_time(rig.root.path() / "index.json");
    EXPECT_EQ(rig.fresh_client().refresh(), lib::LibResult<bool>(false));
    EXPECT_EQ(fs::last_write_time(rig.root.path() / "index.json"), before);
    // An answer without "items" empties the index.
    rig.library.set_index("{\"other\":1}");
    EXPECT_EQ(rig.client->refresh(), lib::LibResult<bool>(true));
    EXPECT_TRUE(rig.client->index().empty());
    EXPECT_EQ(kavro_os::read_all(rig.root.path() / "index.json").value_or(""), "{\"items\":[]}");
}

TEST(LibraryRefresh, SaysWhyItCouldNotAndLeavesTheIndex) {
    Rig rig;
    rig.serve(1, 2);
    ASSERT_TRUE(rig.client->refresh());
    struct Case {
        const char* name;
        Answer answer;
    } cases[] = {
        {"too many requests", Answer{.status = 429, .content_type = "application/json", .body = "{}"}},
        {"server error", Answer{.status = 503, .content_type = "application/json", .body = "{}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.library.queue("/v1/library", c.answer);
        EXPECT_EQ(rig.client->refresh(), lib::LibResult<bool>(tl::make_unexpected(lib::LibError::Failed)));
        EXPECT_EQ(rig.client->index().size(), 2u);
    }
    auto offline = std::make_shared<FailingApi>("offline");
    lib::KeptLibrary cut(rig.root.path(), offline, rig.pacer);
    EXPECT_EQ(cut.refresh(), lib::LibResult<bool>(tl::make_unexpected(lib::LibError::Offline)));
    EXPECT_EQ(cut.index().size(), 2u);
}

TEST(LibraryDownload, FetchesFortyAtATimeAndChecksEveryPayload) {
    Rig rig;
    auto ids = rig.serve(1, 41);
    ASSERT_TRUE(rig.client->refresh());
    auto asked = ids;
    asked.push_back(ids[0]);         // twice
    asked.push_back("not-an-id");    // invalid
    asked.push_back(ids[3] + "\n");  // not an id either
    const lib::Many many = rig.client->download_many(asked);
    EXPECT_EQ(many.kept, ids);
    EXPECT_TRUE(many.failed.empty());
    EXPECT_FALSE(many.offline);
    const auto requests = rig.library.asked("/v1/library/items");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(std::count(requests[0].query.begin(), requests[0].query.end(), ','), 39);
    EXPECT_EQ(requests[1].query, "ids=" + ids[40]);
    EXPECT_EQ(rig.library.count("/v1/library/" + ids[7] + "/file"), 1u);
    const auto kept = rig.client->kept();
    ASSERT_EQ(kept.size(), 41u);
    EXPECT_EQ(kept[0].key, "dl:" + ids[0]);
    const auto json_file = lib::KeptLibrary::item_file(rig.root.path(), "sticker", ids[0], 1, "json");
    EXPECT_EQ(kept[0].bytes, fs::file_size(json_file) + 64 + 36);
    // A client reading the folder afresh finds the same items, and fetches nothing it holds.
    EXPECT_EQ(rig.fresh_client().kept(), kept);
    EXPECT_EQ(rig.client->download_many(ids), lib::Many{});
    EXPECT_EQ(rig.items_requests(), 2u);
}

TEST(LibraryDownload, KeepsNothingOfAnItemThatDoesNotCheckOut) {
    Rig rig;
    const auto ids = rig.serve(1, 1, "sound", 1000);
    ASSERT_TRUE(rig.client->refresh());
    const std::string file_path = "/v1/library/" + ids[0] + "/file";
    const std::string good = kavro_net::testing::pattern_bytes(1000) + ids[0];
    std::string one_digit = good;
    one_digit[5] = '!';
    struct Case {
        const char* name;
        std::string path;
        Answer answer;
    } cases[] = {
        {"one byte short", file_path, Answer{.body = good.substr(1)}},
        {"one byte more", file_path, Answer{.body = good + "x"}},
        {"other bytes", file_path, Answer{.body = one_digit}},
        {"payload refused", file_path, Answer{.status = 429, .body = "{}"}},
        {"payload server error", file_path, Answer{.status = 500, .body = "{}"}},
        {"items server error", "/v1/library/items", Answer{.status = 502, .body = "{}"}},
        {"items not a list", "/v1/library/items", Answer{.content_type = "application/json", .body = "{\"items\":{}}"}},
        {"item without data", "/v1/library/items",
         Answer{.content_type = "application/json",
                .body = "{\"items\":[" + LibraryServer::listing(ids[0], "sound", 1, good) + "]}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.library.queue(c.path, c.answer);
        const lib::Many many = rig.client->download_many(ids);
        EXPECT_EQ(many.failed, ids);
        EXPECT_TRUE(many.kept.empty());
        EXPECT_TRUE(rig.client->kept().empty());
        EXPECT_FALSE(fs::exists(rig.root.path() / "sound"));
    }
    const lib::Many many = rig.client->download_many(ids);
    EXPECT_EQ(many.kept, ids);
    EXPECT_EQ(kavro_os::read_all(lib::KeptLibrary::item_file(rig.root.path(), "sound", ids[0], 1, "file")).value_or(""),
              good);
}

TEST(LibraryDownload, ReplacesAnOlderVersionAndKeepsItWhenTheNewOneFails) {
    Rig rig;
    auto ids = rig.serve(1, 1, "effect", 0);
    ASSERT_TRUE(rig.client->refresh());
    ASSERT_EQ(rig.client->download_many(ids).kept, ids);
    const auto v1 = lib::KeptLibrary::item_file(rig.root.path(), "effect", ids[0], 1, "json");
    EXPECT_EQ(rig.client->kept()[0].bytes, fs::file_size(v1));

    // Version 2 with a payload that arrives cut: version 1 stays.
    rig.serve(1, 1, "effect", 300, 2);
    rig.library.queue("/v1/library/" + ids[0] + "/file", Answer{.body = "cut"});
    EXPECT_EQ(rig.client->refresh(), lib::LibResult<bool>(true));
    EXPECT_EQ(rig.client->kept()[0].version, 1u);
    EXPECT_TRUE(fs::exists(v1));
    // The next refresh finds the list unchanged yet fetches the newer version, and the old files go.
    EXPECT_EQ(rig.client->refresh(), lib::LibResult<bool>(false));
    EXPECT_EQ(rig.client->kept()[0].version, 2u);
    EXPECT_FALSE(fs::exists(v1));
    EXPECT_TRUE(fs::exists(lib::KeptLibrary::item_file(rig.root.path(), "effect", ids[0], 2, "file")));
}

TEST(LibraryDownload, GoesOnAfterABatchThatCouldNotReachTheServer) {
    // The first items request finds no server, the second does.
    struct OnceOffline final : lib::LibraryApi {
        std::shared_ptr<lib::LibraryApi> real;
        int items_calls = 0;
        account::AccountResult<account::Reply> call(std::string_view method, std::string_view path, account::Body body,
                                                    account::ReplyAs as) override {
            if (path.starts_with("/v1/library/items") && items_calls++ == 0)
                return tl::make_unexpected(account::AccountError{"offline", "no"});
            return real->call(method, path, std::move(body), as);
        }
    };
    Rig rig;
    const auto ids = rig.serve(1, 45, "text", 0);
    ASSERT_TRUE(rig.client->refresh());
    auto api = std::make_shared<OnceOffline>();
    api->real = rig.api();
    lib::KeptLibrary client(rig.root.path(), api, rig.pacer);
    const lib::Many many = client.download_many(ids);
    EXPECT_TRUE(many.offline);
    EXPECT_EQ(many.failed, std::vector<std::string>(ids.begin(), ids.begin() + 40));
    EXPECT_TRUE(many.stalled.empty()) << "never reached, so nothing stalled";
    EXPECT_EQ(many.kept, std::vector<std::string>(ids.begin() + 40, ids.end()));
}

// A download whose answer the server holds back, the items' list or the payload alike, stalled: the server took the
// request, so nothing says it is out of reach. How long it may stall is the transport's time-out, short here.
TEST(LibraryDownload, AnAnswerTheServerHoldsBackStallsTheDownloadWithoutMakingItOffline) {
    Rig rig;
    const auto ids = rig.serve(1, 2, "music", 64);
    ASSERT_TRUE(rig.client->refresh());
    // The same signed-in account, through a transport that gives up on a request after 500 ms.
    auto options = kavro_net_test::AccountRig::options(*rig.account_rig);
    options.transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(500));
    const auto quick = std::make_shared<account::Account>(std::move(options));
    lib::KeptLibrary client(rig.root.path(), quick, rig.pacer);

    struct Case {
        const char* what;
        std::string id;
        std::function<void()> hold;
    };
    const Case cases[] = {
        {"the items' list", ids[0], [&] { rig.library.hold(true); }},
        {"the payload", ids[1],
         [&] { rig.library.queue("/v1/library/" + ids[1] + "/file", Answer{.hold_open = true}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.hold();
        const lib::Many many = client.download_many({c.id});
        rig.library.hold(false);
        EXPECT_FALSE(many.offline);
        EXPECT_EQ(many.failed, std::vector<std::string>{c.id});
        EXPECT_EQ(many.stalled, std::vector<std::string>{c.id});
        EXPECT_TRUE(many.kept.empty());
        EXPECT_FALSE(fs::exists(lib::KeptLibrary::item_file(rig.root.path(), "music", c.id, 1, "json")));
    }
    // Sent in full the next time, it is kept.
    EXPECT_EQ(client.download_many({ids[0], ids[1]}).kept, ids);
}

TEST(LibraryListen, ReadsAKeptSoundAndFetchesAnotherWithoutKeepingIt) {
    Rig rig;
    const auto ids = rig.serve(1, 2, "music", 500);
    ASSERT_TRUE(rig.client->refresh());
    ASSERT_EQ(rig.client->download_many({ids[0]}).kept.size(), 1u);
    const std::string kept_file = "/v1/library/" + ids[0] + "/file";
    const std::size_t before = rig.library.count(kept_file);
    EXPECT_EQ(rig.client->listen(ids[0]).value_or("").size(), 536u);
    EXPECT_EQ(rig.library.count(kept_file), before);
    EXPECT_EQ(rig.client->listen(ids[1]).value_or("").size(), 536u);
    EXPECT_FALSE(fs::exists(lib::KeptLibrary::item_file(rig.root.path(), "music", ids[1], 1, "file")));
    EXPECT_EQ(rig.client->listen("../../etc/passwd"),
              lib::LibResult<std::string>(tl::make_unexpected(lib::LibError::Failed)));

    const std::string big_path = "/v1/library/" + ids[1] + "/file";
    rig.library.queue(big_path, Answer{.body = std::string(lib::KeptLibrary::MAX_FETCH_BYTES, 'a')});
    EXPECT_EQ(rig.client->listen(ids[1]).value_or("").size(), lib::KeptLibrary::MAX_FETCH_BYTES);
    rig.library.queue(big_path, Answer{.body = std::string(lib::KeptLibrary::MAX_FETCH_BYTES + 1, 'a')});
    EXPECT_FALSE(rig.client->listen(ids[1]).has_value());
}

TEST(LibraryUses, SendsValidReportsInOneRequestAndNothingElse) {
    Rig rig;
    const std::string id = LibraryServer::id_of(9);
    const lib::Use good{id, "2027-01-15T08:00:00.000Z", 3};
    struct Case {
        const char* name;
        std::vector<lib::Use> uses;
    } refused[] = {
        {"none", {}},
        {"201 reports", std::vector<lib::Use>(201, good)},
        {"n of 0", {lib::Use{id, good.at, 0}}},
        {"n of 10,001", {lib::Use{id, good.at, 10'001}}},
        {"a bad id", {lib::Use{"x", good.at, 1}}},
        {"an undated time", {lib::Use{id, "2027-1-15", 1}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(rig.client->send_uses(c.uses));
    }
    EXPECT_EQ(rig.library.count("/v1/library/uses"), 0u);
    EXPECT_TRUE(rig.client->send_uses({good, lib::Use{id, "2027-01-16", 10'000}}));
    ASSERT_EQ(rig.library.count("/v1/library/uses"), 1u);
    EXPECT_EQ(rig.library.asked("/v1/library/uses")[0].body,
              "{\"uses\":[{\"id\":\"" + id + "\",\"n\":3,\"at\":\"2027-01-15T08:00:00.000Z\"},{\"id\":\"" + id +
                  "\",\"n\":10000,\"at\":\"2027-01-16\"}]}");
    rig.library.queue("/v1/library/uses", Answer{.status = 500, .body = "{}"});
    EXPECT_FALSE(rig.client->send_uses({good}));
}

std::string webp_of(std::size_t n) {
    std::string out = "RIFF????WEBP";
    out.resize(std::max<std::size_t>(n, 12), 'w');
    out.resize(n);
    return out;
}

TEST(LibraryPictures, KeepsOnePictureAnItemAndRemembersTheOnesTheServerLacks) {
    Rig rig;
    const std::string a = LibraryServer::id_of(1), b = LibraryServer::id_of(2), c = LibraryServer::id_of(3);
    for (const auto& id : {a, b, c})
        rig.library.put(id, ServedItem{LibraryServer::listing(id, "sticker", 1, std::nullopt, 1)});
    ASSERT_TRUE(rig.client->refresh());
    ASSERT_TRUE(lib::write_atomic(rig.client->picture_file(a, 1), webp_of(40)));
    rig.library.set_picture(a, 2, webp_of(100));  // newer than asked
    // b has none at the server; c's picture is spoilt.
    rig.library.set_picture(c, 1, "GIF89a............");
    EXPECT_EQ(rig.client->pictures_missing(), 2u);

    fs::remove(rig.client->picture_file(a, 1));
    EXPECT_EQ(rig.client->previews({{a, 1}, {a, 5}, {b, 1}, {c, 1}}, {}), 1u);
    EXPECT_EQ(rig.library.asked("/v1/library/previews")[0].query, "ids=" + a + "," + b + "," + c);
    EXPECT_TRUE(fs::exists(rig.client->picture_file(a, 2)));
    // a is listed with number 1, so it is still missing; b is known to have none; c is asked again.
    EXPECT_EQ(rig.client->pictures_missing(), 2u);
    ASSERT_TRUE(lib::write_atomic(rig.client->picture_file(a, 1), webp_of(40)));
    rig.library.set_picture(a, 3, webp_of(12));
    fs::remove(rig.client->picture_file(a, 1));
    EXPECT_EQ(rig.client->previews({{a, 1}, {b, 1}}, {}), 1u);
    EXPECT_EQ(rig.library.asked("/v1/library/previews")[1].query, "ids=" + a);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(rig.root.path() / "previews")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{a + "@3.webp"});
}

TEST(LibraryPictures, RefusesPicturesOfTheWrongSizeOrSignature) {
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
    } cases[] = {
        {"12 bytes", webp_of(12), true},         {"11 bytes", webp_of(11), false},
        {"200 KiB", webp_of(204'800), true},     {"200 KiB and 1", webp_of(204'801), false},
        {"not RIFF", "RIFX????WEBPxxxx", false}, {"not WEBP", "RIFF????WAVExxxx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const std::string id = LibraryServer::id_of(1);
        rig.library.set_picture(id, 1, c.bytes);
        EXPECT_EQ(rig.client->previews({{id, 1}}, {}), c.kept ? 1u : 0u);
        // A refused picture leaves its item to be asked again.
        EXPECT_EQ(rig.client->previews({{id, 1}}, {}), 0u);
        EXPECT_EQ(rig.library.count("/v1/library/previews"), c.kept ? 1u : 2u);
    }
}

TEST(LibraryPictures, AsksBetweenBatchesWhetherToGoOn) {
    Rig rig;
    std::vector<std::pair<std::string, std::uint64_t>> pairs;
    for (std::uint64_t i = 1; i <= 81; ++i) pairs.emplace_back(LibraryServer::id_of(i), 1);
    int asked = 0;
    (void)rig.client->previews({pairs.begin(), pairs.begin() + 40}, [&] { return ++asked, true; });
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rig.client->previews({pairs.begin() + 40, pairs.end()}, [&] { return ++asked, false; }), 0u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rig.library.count("/v1/library/previews"), 2u);
}

TEST(LibraryRefresh, TakesALargeIndexWithOneItemListedOverAndOver) {
    Rig rig;
    std::string index = "{\"items\":[";
    const std::string one = LibraryServer::listing(LibraryServer::id_of(7), "effect", 1);
    for (int i = 0; i < 100'000; ++i) index += (i ? "," : "") + one;
    index += "]}";
    rig.library.set_index(index);
    ASSERT_EQ(rig.client->refresh(), lib::LibResult<bool>(true));
    EXPECT_EQ(rig.client->index().size(), 100'000u);
    rig.library.put(LibraryServer::id_of(7), ServedItem{one});
    std::vector<std::string> ids(100'000, LibraryServer::id_of(7));
    EXPECT_EQ(rig.client->download_many(ids).kept.size(), 1u);
    EXPECT_EQ(rig.items_requests(), 1u);
}

TEST(LibraryDownload, DropsItemsThatCouldEscapeOrBreakTheFolder) {
    Rig rig;
    const std::string id = LibraryServer::id_of(5);
    ASSERT_TRUE(rig.client->refresh());
    const auto item = [&](const std::string& fields) {
        return "{\"items\":[{\"id\":\"" + id + "\",\"name\":\"n\",\"group\":\"g\",\"data\":{}," + fields + "}]}";
    };
    const auto file_record = [](std::string_view type, std::string_view bytes) {
        return fmt::format(R"("kind":"sticker","version":1,"file":{{"type":"{}","bytes":{},"sha256":"{}"}})", type,
                           bytes, std::string(64, 'a'));
    };
    struct Case {
        const char* name;
        std::string answer;
        std::string why;
    } cases[] = {
        {"unknown kind", item("\"kind\":\"plugin\",\"version\":1"), "the server's record of it is not valid"},
        {"a kind that climbs", item("\"kind\":\"../../x\",\"version\":1"), "the server's record of it is not valid"},
        {"negative version", item("\"kind\":\"effect\",\"version\":-1"), "the server's record of it is not valid"},
        {"huge version", item("\"kind\":\"effect\",\"version\":1e300"), "the server's record of it is not valid"},
        {"fractional version", item("\"kind\":\"effect\",\"version\":1.5"), "the server's record of it is not valid"},
        // An item is never kept without the payload its record names.
        {"a payload of 10 GB", item(file_record("image/png", "10000000000")),
         "its payload is said to be larger than 64 MB"},
        {"a payload of 1e308 bytes", item(file_record("image/png", "1e308")), "its payload record holds no valid size"},
        {"a payload type that climbs", item(file_record("../../x", "12")),
         "its payload record names no valid media type"},
        {"a payload record that is a string", item("\"kind\":\"effect\",\"version\":1,\"file\":\"x.png\""),
         "its payload record is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.library.queue("/v1/library/items", Answer{.content_type = "application/json", .body = c.answer});
        const auto many = rig.client->download_many({id});
        EXPECT_EQ(many.failed, std::vector<std::string>{id});
        EXPECT_EQ(many.kept, std::vector<std::string>{});
        EXPECT_EQ(many.refused, (std::vector<std::pair<std::string, std::string>>{{id, c.why}}));
    }
    // An id that names a path is never asked for.
    for (const std::string& bad :
         {std::string("../../../../etc/passwd"), std::string("/etc/passwd"), std::string(36, '.')}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(rig.client->download_many({bad}), lib::Many{});
    }
    EXPECT_EQ(rig.items_requests(), std::size(cases));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(rig.root.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{});
}

}  // namespace library_client_test
