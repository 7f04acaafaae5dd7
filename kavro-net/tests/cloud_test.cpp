/*
 * Drives the cloud backup client and its upload queue against a scripted caller, and at the end
 * against the loopback server. SyncRig hands CloudSync a map of projects, a state path and a
 * ScriptedApi; a test edits the map, queues an id with a due time and calls tick with a time of
 * its choosing, so no real delay is waited for. Requests land in the script's asked list, outcomes
 * in the listener's told list and in statuses(), and digests in the state file that make() reads
 * again for a restart. Error codes must be pushed before the tick they are meant for.
 */
#include "kavro_net/cloud.h"

#include "kavro_core/json.h"
#include "kavro_core/media_list.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"
#include "support/account_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace cloud_test {

namespace fs = std::filesystem;
namespace cloud = kavro_net::cloud;
namespace account = kavro_net::account;
namespace json = kavro_core::json;
using kavro_net_test::parsed;

// All the text of a body written while it is sent, read in small pieces.
std::string whole(const kavro_net::http::BodyStream& body) {
    auto reader = body.open();
    std::string text;
    // Small enough that names and values are split across reads, so a reader that loses its place
    // between two pieces would show up in the text. A read of 0 bytes is the end.
    char piece[7];
    while (const std::size_t n = reader(piece, sizeof piece)) text.append(piece, n);
    return text;
}

// An authorised caller that records each request and answers from a script: a queued error code, else the given
// JSON (null by default).
struct ScriptedApi final : kavro_net::library::LibraryApi {
    account::AccountResult<account::Reply> call(std::string_view method, std::string_view path, account::Body body,
                                                account::ReplyAs) override {
        std::string sent;
        if (const auto* v = std::get_if<account::Value>(&body)) sent = json::to_text(*v);
        if (const auto* streamed = std::get_if<account::Streamed>(&body)) sent = whole(*streamed->body);
        // Recorded before the error queue is looked at, so a failed call counts in asked just as a
        // good one does.
        asked.push_back({std::string(method), std::string(path), sent});
        if (!errors.empty()) {
            const std::string code = errors.front();
            errors.pop_front();
            if (!code.empty()) return tl::make_unexpected(account::AccountError{code, "Said " + code + "."});
        }
        return account::Reply{answer};
    }
    struct Request {
        std::string method, path, body;
    };
    std::vector<Request> asked;
    std::deque<std::string> errors;  // "" answers normally
    account::Value answer{};
};

struct SyncRig {
    SyncRig() {
        // The listener is set on the rig's own sync alone: a sync from make() changes its
        // statuses() but adds nothing to told.
        sync.set_listener([this](const std::string& id, const cloud::CloudStatus& s) { told.emplace_back(id, s); });
    }
    cloud::CloudSync make() {
        // The lambda keeps a pointer to the rig, so a sync from here must not outlive it. A
        // missing id answers with none, which is how a test plays a project deleted from the disk.
        return cloud::CloudSync(cloud::CloudApi(api), state,
                                [this](const std::string& id) -> std::optional<account::Value> {
                                    const auto it = projects.find(id);
                                    if (it == projects.end()) return std::nullopt;
                                    return it->second;
                                });
    }
    std::vector<cloud::Kind> kinds_of(const std::string& id) const {
        std::vector<cloud::Kind> out;
        for (const auto& [who, s] : told)
            if (who == id) out.push_back(s.kind);
        return out;
    }
    kavro_os::folders::TempFolder root{"kavro-cloud"};
    fs::path state = root.path() / "data" / "cloud-state.json";
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    std::map<std::string, account::Value> projects;
    // Must stay below state and api: members are built in the order they are declared, and make()
    // reads both while this one is being built.
    cloud::CloudSync sync = make();
    std::vector<std::pair<std::string, cloud::CloudStatus>> told;
};

TEST(CloudApi, ReadsListsAndUsageLeniently) {
    // An entry needs a string id to be listed; its other members fall back to empty or zero one by
    // one. In "b" the size -4, the 1.5 cuts, the text as duration and the number as name all give
    // way, yet the project stays.
    const auto list = cloud::projects_of(parsed(R"([
        {"id":"a","name":"Trip","updatedAt":"2026-03-07T10:00:00Z","savedAt":"s","size":2048,"duration":12.5,"cuts":3},
        {"id":"b","size":-4,"cuts":1.5,"duration":"x","name":7},
        {"name":"no id"}, 5, {"id":9}])"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (cloud::CloudProject{"a", "Trip", "2026-03-07T10:00:00Z", "s", 2048, 12.5, 3}));
    EXPECT_EQ(list[1], (cloud::CloudProject{"b", "", "", "", 0, 0, 0}));
    EXPECT_TRUE(cloud::projects_of(parsed(R"({"projects":[{"id":"a"}]})")).empty());
    EXPECT_EQ(cloud::usage_of(parsed(R"({"used":10,"limit":-1})")), (cloud::Usage{10, 0}));
    EXPECT_EQ(cloud::usage_of(parsed("[1]")), (cloud::Usage{0, 0}));
}

TEST(CloudApi, UploadBodyNamesTheProjectAndClampsItsDuration) {
    struct Case {
        std::string_view project;
        std::string_view name_and_rest;
    };
    // The name is trimmed, and when blank or not a string it gives way to the id, which is used as
    // it stands: " p2 " keeps its spaces. updatedAt is copied even as a number, or null when
    // missing, and a negative or missing duration becomes 0.0.
    const Case cases[] = {
        {R"({"id":"p1","name":"  Trip  ","updatedAt":"u","duration":3.5})",
         R"("name":"Trip","updatedAt":"u","duration":3.5)"},
        {R"({"id":" p2 ","name":"   ","duration":-4})", R"("name":" p2 ","updatedAt":null,"duration":0.0)"},
        {R"({"id":"p3","name":5})", R"("name":"p3","updatedAt":null,"duration":0.0)"},
        {R"({"name":"x","updatedAt":7})", R"("name":"x","updatedAt":7,"duration":0.0)"},
    };
    for (const Case& c : cases) {
        const auto project = parsed(c.project);
        // The newline and the quotes need escaping, so a stream that wrote the text raw or counted
        // its size before escaping would differ from upload_body.
        const json::Value media(json::Array({json::Object{{"file", "a\n\"b\""}}}));
        const auto body = json::to_text(cloud::upload_body(project, json::Value(json::Array())));
        EXPECT_EQ(body, fmt::format(R"({{{},"project":{},"media":[]}})", c.name_and_rest, c.project)) << c.project;
        // The body written while it is sent is the same text, of the length it announces.
        const auto streamed = cloud::upload_stream(project, media);
        const std::string text = whole(*streamed);
        EXPECT_EQ(text, json::to_text(cloud::upload_body(project, media))) << c.project;
        EXPECT_EQ(streamed->size, text.size());
        EXPECT_EQ(streamed->content_type, "application/json");
        EXPECT_EQ(whole(*streamed), text) << "opened again, it starts again";
    }
}

TEST(CloudApi, IdsFromTheServerCanOnlyNameOneProject) {
    auto api = std::make_shared<ScriptedApi>();
    const cloud::CloudApi client(api);
    ASSERT_TRUE(client.delete_project("my-trip"));
    // Put in unescaped, this id would add path segments and a query. Escaped, "/" becomes %2F, "?"
    // %3F and "=" %3D while dots stay, and all of it remains the one segment after projects.
    ASSERT_TRUE(client.get_project("../../me?x=1"));
    EXPECT_EQ(api->asked[0].path, "/v1/cloud/projects/my-trip");
    EXPECT_EQ(api->asked[1].path, "/v1/cloud/projects/..%2F..%2Fme%3Fx%3D1");
    EXPECT_EQ(api->asked[1].method, "GET");
}

TEST(CloudSync, UploadsChangedProjectsOnceAndSkipsUnchangedContent) {
    SyncRig rig;
    rig.projects["trip"] = parsed(R"({"id":"trip","name":"Trip","updatedAt":"1","items":[]})");
    rig.sync.queue("trip", 100);
    rig.sync.queue("trip", 200);  // a second change within the delay replaces the job
    // Nothing is due at 150, as the job moved from 100 to 200, so tick reports false; at exactly
    // 200 the job is due.
    EXPECT_FALSE(rig.sync.tick(150, true));
    EXPECT_EQ(rig.sync.next_due(), 200u);
    EXPECT_TRUE(rig.sync.tick(200, true));
    ASSERT_EQ(rig.api->asked.size(), 1u);
    EXPECT_EQ(rig.api->asked[0].method, "PUT");
    EXPECT_EQ(rig.api->asked[0].path, "/v1/cloud/projects/trip");
    EXPECT_EQ(rig.kinds_of("trip"), (std::vector{cloud::Kind::Saving, cloud::Kind::Saved}));
    EXPECT_EQ(rig.sync.next_due(), std::nullopt);

    // Only "updatedAt" moved: saved without a request. A real change uploads again.
    rig.projects["trip"].as_object()["updatedAt"] = "2";
    rig.sync.queue("trip", 300);
    rig.sync.tick(300, true);
    EXPECT_EQ(rig.api->asked.size(), 1u);
    EXPECT_EQ(rig.kinds_of("trip").back(), cloud::Kind::Saved);
    rig.projects["trip"].as_object()["name"] = "Trip 2";
    rig.sync.queue("trip", 400);
    rig.sync.tick(400, true);
    EXPECT_EQ(rig.api->asked.size(), 2u);

    // The digests survive a restart through the state file; a sync reading it uploads nothing unchanged.
    cloud::CloudSync again = rig.make();
    EXPECT_EQ(again.sent().size(), 1u);
    again.queue("trip", 500);
    again.tick(500, true);
    EXPECT_EQ(rig.api->asked.size(), 2u);
    EXPECT_EQ(again.statuses().at("trip").kind, cloud::Kind::Saved);

    // A project gone from the disk leaves silently.
    rig.sync.queue("gone", 600);
    EXPECT_TRUE(rig.sync.tick(600, true));
    EXPECT_TRUE(rig.kinds_of("gone").empty());
    EXPECT_TRUE(rig.sync.jobs().empty());
}

TEST(CloudSync, RefusesIdsTheAccountCannotKeep) {
    SyncRig rig;
    // A capital, 81 characters, a leading hyphen, an underscore and the empty id are refused, each
    // told as Failed without a request. The limit itself is shown below by 80 characters, which go
    // through.
    for (const std::string& id : std::vector<std::string>{"Trip", std::string(81, 'a'), "-trip", "trip_1", ""}) {
        rig.projects[id] = parsed(R"({"name":"x"})");
        rig.sync.queue(id, 10);
    }
    rig.projects[std::string(80, 'a')] = parsed(R"({"id":"ok"})");
    rig.sync.queue(std::string(80, 'a'), 10);
    rig.sync.tick(10, true);
    EXPECT_EQ(rig.api->asked.size(), 1u);
    for (const std::string& id : std::vector<std::string>{"Trip", std::string(81, 'a'), "-trip", "trip_1", ""}) {
        const auto& s = rig.sync.statuses().at(id);
        EXPECT_EQ(s.kind, cloud::Kind::Failed) << id;
        EXPECT_EQ(s.note, std::string(cloud::UNUSABLE_ID_TEXT));
    }
}

TEST(CloudSync, FailuresRetryStopOrDropByTheirCode) {
    SyncRig rig;
    rig.projects["a"] = parsed(R"({"id":"a"})");
    // Network trouble: retried after 30 s, 2 min, 10 min, then every 30 min.
    const std::uint64_t delays[] = {30'000, 120'000, 600'000, 1'800'000, 1'800'000};
    std::uint64_t now = 1'000;
    rig.sync.queue("a", now);
    // Each turn ticks at exactly the time the last failure set, counted from the failing tick:
    // 1,000 + 30,000 = 31,000, then + 120,000 = 151,000. The last two delays are the same because
    // the wait stops growing at 30 minutes.
    for (const std::uint64_t delay : delays) {
        rig.api->errors.push_back("offline");
        rig.sync.tick(now, true);
        EXPECT_EQ(rig.sync.jobs().at("a").due, now + delay);
        EXPECT_EQ(rig.sync.statuses().at("a").kind, cloud::Kind::WillRetry);
        EXPECT_EQ(rig.sync.statuses().at("a").note, "Said offline.");
        now += delay;
    }
    EXPECT_EQ(rig.sync.jobs().at("a").attempts, 5u);
    // A failed upload must leave no digest, or the retry would find the content unchanged and
    // report it saved without sending it.
    EXPECT_TRUE(rig.sync.sent().empty());

    struct Case {
        std::string code;
        cloud::Kind kind;
        bool kept;
    };
    for (const Case& c :
         {Case{"storage_full", cloud::Kind::Full, false}, Case{"bad_request", cloud::Kind::Failed, false},
          Case{"timeout", cloud::Kind::WillRetry, true}}) {
        SyncRig r;
        r.projects["a"] = parsed(R"({"id":"a"})");
        r.sync.queue("a", 5);
        r.api->errors.push_back(c.code);
        r.sync.tick(5, true);
        EXPECT_EQ(r.sync.statuses().at("a").kind, c.kind) << c.code;
        EXPECT_EQ(r.sync.jobs().contains("a"), c.kept) << c.code;
    }

    // A refused session on the first of three due jobs: nothing more is sent, all three stay queued.
    SyncRig refused;
    for (const char* id : {"a", "b", "c"}) {
        refused.projects[id] = parsed(R"({"name":"x"})");
        // The character code serves as the due time: 97, 98 and 99, so "a" goes first and all
        // three are due at 1,000.
        refused.sync.queue(id, id[0]);
    }
    refused.api->errors.push_back("unauthorized");
    refused.sync.tick(1'000, true);
    EXPECT_EQ(refused.api->asked.size(), 1u);
    EXPECT_EQ(refused.sync.jobs().size(), 3u);
    EXPECT_TRUE(refused.sync.stopped());
    EXPECT_EQ(refused.sync.statuses().at("a").kind, cloud::Kind::NotSignedIn);
    // A stopped sync leaves due jobs alone, so the account is not asked again with a session known
    // to be refused.
    EXPECT_FALSE(refused.sync.tick(2'000, true));
}

TEST(CloudSync, BackupOffDropsDueJobsUnsent) {
    SyncRig rig;
    rig.projects["a"] = parsed(R"({"id":"a"})");
    rig.projects["b"] = parsed(R"({"id":"b"})");
    rig.sync.queue("a", 1);
    rig.sync.queue("b", 2);
    // Not due at 50, so it is the one job left: switching the backup off drops jobs as they fall
    // due, not the whole queue.
    rig.sync.queue("c", 99);
    EXPECT_TRUE(rig.sync.tick(50, false));
    EXPECT_TRUE(rig.api->asked.empty());
    EXPECT_EQ(rig.sync.statuses().at("a").kind, cloud::Kind::Off);
    EXPECT_EQ(rig.sync.statuses().at("b").kind, cloud::Kind::Off);
    EXPECT_EQ(rig.sync.jobs().size(), 1u);
}

TEST(CloudSync, StateFileIsReadLenientlyAndWrittenWhole) {
    struct Case {
        std::string_view text;
        std::size_t digests;
    };
    // A digest that is not a string is skipped and a file of another shape reads as empty; the
    // cost is one more upload of unchanged content.
    for (const Case c : {Case{R"({"v":1,"projects":{"a":"d1","b":"d2"}})", 2}, Case{R"({"projects":{"a":5}})", 0},
                         Case{"not json", 0}, Case{R"({"v":1,"projects":[]})", 0}}) {
        EXPECT_EQ(cloud::state_of(c.text).size(), c.digests) << c.text;
    }
    SyncRig rig;
    rig.projects["b"] = parsed(R"({"id":"b"})");
    rig.projects["a"] = parsed(R"({"id":"a"})");
    rig.sync.queue("b", 1);
    rig.sync.queue("a", 2);
    rig.sync.tick(5, true);
    auto text = kavro_os::read_all(rig.state);
    ASSERT_TRUE(text);
    // The digest covers the project together with the media list built from it, the same pair the
    // sync has to hash for the two to match.
    const auto a =
        cloud::content_digest(rig.projects["a"], json::Value(kavro_core::media_list::media_list(rig.projects["a"])));
    const auto b =
        cloud::content_digest(rig.projects["b"], json::Value(kavro_core::media_list::media_list(rig.projects["b"])));
    EXPECT_EQ(*text, fmt::format(R"({{"v":1,"projects":{{"a":"{}","b":"{}"}}}})", a, b));
    EXPECT_FALSE(fs::exists(rig.state.string() + ".tmp"));
    rig.sync.forget_project("a", 6);
    EXPECT_EQ(cloud::state_of(*kavro_os::read_all(rig.state)).size(), 1u);
    // Takes back the removal from two lines up. Without it the file would keep "removed" after the
    // reset, since a reset clears the digests but not the projects taken off the account.
    rig.sync.back_up("a", 7);
    rig.sync.reset();
    EXPECT_EQ(*kavro_os::read_all(rig.state), R"({"v":1,"projects":{}})");
}

// A project the person deleted from the account is never uploaded again by itself: not when it changes, not after
// a sign-out or a restart; "Back up again" uploads it at once, and from then on it is backed up as before.
TEST(CloudSync, AProjectDeletedFromTheAccountStaysOffItUntilBackedUpAgain) {
    SyncRig rig;
    rig.projects["a"] = parsed(R"({"id":"a","name":"Night owls"})");
    rig.projects["b"] = parsed(R"({"id":"b"})");
    rig.sync.queue("a", 0);
    rig.sync.queue("b", 0);
    rig.sync.tick(1, true);
    ASSERT_EQ(rig.api->asked.size(), 2u);

    rig.sync.forget_project("a", 2);
    EXPECT_EQ(rig.sync.statuses().at("a").kind, cloud::Kind::Removed);
    // The content really differs from what was sent, so it is the removal that holds the upload
    // back and not an unchanged digest.
    rig.projects["a"] = parsed(R"({"id":"a","name":"Night owls","items":[]})");
    rig.sync.queue("a", 3);
    rig.sync.tick(4, true);
    EXPECT_EQ(rig.api->asked.size(), 2u) << "a change is not uploaded";
    EXPECT_EQ(rig.sync.statuses().at("a").kind, cloud::Kind::Removed);
    EXPECT_TRUE(rig.sync.jobs().empty());

    struct Case {
        const char* what;
        bool sign_out;
    };
    for (const Case c : {Case{"after a restart", false}, Case{"after a sign-out", true}}) {
        SCOPED_TRACE(c.what);
        // A new sync on the same state file stands for the restart; the removal has to come from
        // the file, as nothing else links the two.
        cloud::CloudSync again = rig.make();
        if (c.sign_out) again.reset();
        EXPECT_EQ(again.removed(), std::set<std::string>{"a"});
        again.queue("a", 5);
        again.tick(6, true);
        EXPECT_EQ(rig.api->asked.size(), 2u);
        EXPECT_EQ(again.statuses().at("a").kind, cloud::Kind::Removed);
    }
    EXPECT_EQ(cloud::removed_of(R"({"v":1,"projects":{},"removed":["a",5,"b"]})"), (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(cloud::removed_of(R"({"removed":"a"})").empty());

    cloud::CloudSync later = rig.make();
    // back_up lifts the removal and queues the job for the given time by itself, so no queue call
    // is needed before the tick.
    later.back_up("a", 7);
    later.tick(7, true);
    ASSERT_EQ(rig.api->asked.size(), 3u) << "backed up again at once";
    EXPECT_EQ(later.statuses().at("a").kind, cloud::Kind::Saved);
    EXPECT_TRUE(later.removed().empty());
    EXPECT_TRUE(rig.make().removed().empty()) << "the state file no longer keeps it off";
}

// The whole round on the loopback maker's server: upload, list, usage, fetch and delete.
TEST(CloudApi, RoundTripsAProjectThroughTheMakersServer) {
    auto rig = std::make_shared<kavro_net_test::AccountRig>();
    rig->server.add_user("ada@example.com", "pw", "Ada");
    ASSERT_TRUE(rig->account.sign_in("ada@example.com", "pw"));
    // The aliasing constructor gives a pointer to the account that shares ownership of the whole
    // rig, so the server lives as long as a client that holds it.
    const std::shared_ptr<kavro_net::library::LibraryApi> api{rig, &rig->account};
    const cloud::CloudApi client(api);
    kavro_os::folders::TempFolder root{"kavro-cloud"};
    const auto project = parsed(R"({"id":"trip","name":"Trip","updatedAt":"2026-03-07T10:00:00Z","duration":245.9,
        "items":[{"start":0,"end":2,"visual":{"id":"v","kind":"image","imageUrl":"https://p/a.jpg"}}]})");
    cloud::CloudSync sync(client, root.path() / "cloud-state.json",
                          [&](const std::string&) -> std::optional<account::Value> { return project; });
    sync.queue("trip", 0);
    sync.tick(0, true);
    ASSERT_EQ(sync.statuses().at("trip").kind, cloud::Kind::Saved);
    const auto kept = rig->server.cloud_project("ada@example.com", "trip");
    ASSERT_TRUE(kept);
    // The media list was drawn from the item's imageUrl; the project itself has no media member.
    EXPECT_EQ(parsed(*kept).at("media").at(0).at("file"), "https://p/a.jpg");

    // The upload went out as the body's text, written while sent, with its length.
    const auto puts_of = [&] {
        std::vector<kavro_net::testing::Asked> out;
        for (auto& a : rig->server.asked("/v1/cloud/projects/"))
            if (a.method == "PUT") out.push_back(std::move(a));
        return out;
    };
    const auto puts = puts_of();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].header("content-length"), std::to_string(puts[0].body.size()));
    EXPECT_EQ(puts[0].header("content-type"), "application/json");
    EXPECT_EQ(puts[0].body, *kept);
    EXPECT_TRUE(json::equal(parsed(puts[0].body).at("project"), project));
    // A refused token: the body is written again from its start for the second try.
    rig->server.expire_access_tokens();
    const json::Value media(json::Array{});
    // Sent through the client and not the sync, so no digest can skip it. The refused try and the
    // repeat each record a PUT, which with the first upload makes three.
    ASSERT_TRUE(client.put_project(project, media));
    const auto again = puts_of();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].body, json::to_text(cloud::upload_body(project, media)));
    EXPECT_EQ(again[2].body, again[1].body);

    const auto list = client.list_projects();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, "Trip");
    EXPECT_EQ((*list)[0].cuts, 1u);
    EXPECT_DOUBLE_EQ((*list)[0].duration, 245.9);
    const auto usage = client.usage();
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->used, 1024 + again.back().body.size()) << "the last upload is what the account keeps";
    const auto fetched = client.get_project("trip");
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(json::equal(fetched->at("project"), project));
    ASSERT_TRUE(client.delete_project("trip"));
    EXPECT_EQ(client.delete_project("trip").error().code, "not_found");
    EXPECT_TRUE(client.list_projects()->empty());

    // A full account: the upload is dropped as "Full".
    rig->server.set_cloud_limit(10);
    // Its own state file matters: with the first one the digest would match, and the project would
    // be told as saved without ever meeting the limit.
    cloud::CloudSync full(client, root.path() / "other.json",
                          [&](const std::string&) -> std::optional<account::Value> { return project; });
    full.queue("trip", 0);
    full.tick(0, true);
    EXPECT_EQ(full.statuses().at("trip").kind, cloud::Kind::Full);
}

}  // namespace cloud_test
