// The earlier edition's storage: where it is found, which of its chats are listed and read, how the live lists
// mark them read only, and "Continue here" copying one into this edition's folders.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <cstdlib>

#include "chat_fixture.h"
#include "kavro_editor/chat/live.h"
#include "kavro_editor/chat/sources.h"

namespace {

using namespace chat_fixture;
namespace live = kavro_editor::chat::live;
namespace sources = kavro_editor::chat::sources;
using sources::Source;

// A chat file of `project` (none: of no project) in `folder`, with `id` written inside and `name` as its file.
void put_chat(const fs::path& folder, std::string_view name, std::string_view id,
              std::optional<std::string_view> project, std::string_view updated, std::string_view title = "Chat") {
    auto file = ac::ChatFile::make(folder, title, updated);
    auto& doc = file.doc.as_object();
    kavro_core::json::set(doc, "id", boost::json::value(id));
    kavro_core::json::set(doc, "updatedAt", boost::json::value(updated));
    if (project) kavro_core::json::set(doc, "projectId", boost::json::value(*project));
    kavro_test::put(folder / std::string(name), boost::json::serialize(file.doc));
}

std::vector<std::string> ids_of(const std::vector<live::ChatRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// Sets an environment variable for the life of the value, then puts the old value back.
class EnvVar {
  public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ChatSources, FindsTheEarlierEditionsStorage) {
    kavro_test::TempDir dir;
    const fs::path docs = dir / "Documents";
    const fs::path release = dir / "release", development = dir / "development";
    const fs::path projects = docs / std::string(sources::PROJECTS_FOLDER);
    const fs::path alternative = docs / std::string(sources::ALTERNATIVE_PROJECTS_FOLDER);

    // Nothing at all: nothing to read.
    EXPECT_EQ(Source::find_in(docs, {release, development}), std::nullopt);
    // No data folder, but the alternative projects folder: its projects alone.
    fs::create_directories(alternative);
    EXPECT_EQ(Source::find_in(docs, {release, development}), (Source{alternative, std::nullopt}));

    // The first data folder that exists counts, even when its configuration is broken.
    kavro_test::put(development / "config.json", R"({"projectsRoot": "/elsewhere"})");
    EXPECT_EQ(Source::find_in(docs, {release, development}), (Source{"/elsewhere", development}));
    kavro_test::put(release / "config.json", "{broken");
    EXPECT_EQ(Source::find_in(docs, {release, development}), (Source{alternative, release}));

    const std::pair<const char*, fs::path> configs[] = {
        {R"({"projectsRoot": "/data/p"})", "/data/p"},
        {R"({"projectsRoot": "~/Projects"})", alternative},  // not absolute
        {R"({"projectsRoot": "Projects"})", alternative},
        {R"({"projectsRoot": ""})", alternative},
        {R"({"projectsRoot": 3})", alternative},
        {R"([1])", alternative},
    };
    for (const auto& [config, want] : configs) {
        SCOPED_TRACE(config);
        kavro_test::put(release / "config.json", config);
        EXPECT_EQ(Source::find_in(docs, {release, development}), (Source{want, release}));
    }
    // The first projects folder wins over the alternative once it exists.
    kavro_test::put(release / "config.json", "{}");
    fs::create_directories(projects);
    EXPECT_EQ(Source::find_in(docs, {release, development}), (Source{projects, release}));

    // The environment names the storage directly; its data folder alone is ignored, and empty means unset.
    const EnvVar home("HOME", (dir / "nobody").string());
    {
        const EnvVar p("KAVRO_AI_PROJECTS", "/p"), s("KAVRO_AI_SOURCE", "/s");
        EXPECT_EQ(Source::find(), (Source{"/p", fs::path("/s")}));
    }
    {
        const EnvVar p("KAVRO_AI_PROJECTS", "/p"), s("KAVRO_AI_SOURCE", "");
        EXPECT_EQ(Source::find(), (Source{"/p", std::nullopt}));
    }
    {
        const EnvVar p("KAVRO_AI_PROJECTS", ""), s("KAVRO_AI_SOURCE", "/s");
        EXPECT_EQ(Source::find(), std::nullopt) << "an empty home holds nothing to read";
    }
}

TEST(ChatSources, ListsAndReadsOnlyChatsThatBelongWhereTheyLie) {
    Host host;  // its store folder serves as the earlier edition's projects
    const fs::path projects = host.dir / "projects", data = host.dir / "data";
    const std::string project(Host::PROJECT);
    const fs::path loose = data / "chats", inside = projects / project / "chats";
    put_chat(loose, "chat-aaaaaa.json", "chat-aaaaaa", std::nullopt, "2026-01-01T00:00:00.000Z");
    put_chat(loose, "chat-bbbbbb.json", "chat-bbbbbb", std::nullopt, "2026-03-01T00:00:00.000Z");
    put_chat(loose, "chat-abcdef.json", "chat-abcdeg", std::nullopt, "2026-03-01T00:00:00.000Z");  // another id
    put_chat(loose, "chat-cccccc.json", "chat-cccccc", std::string_view(project), "2026-03-01T00:00:00.000Z");
    put_chat(loose, "chat-dddddd.JSON", "chat-dddddd", std::nullopt, "2026-03-01T00:00:00.000Z");
    kavro_test::put(loose / "notes.txt", "hello");
    put_chat(inside, "chat-eeeeee.json", "chat-eeeeee", std::string_view(project), "2026-02-01T00:00:00.000Z");
    put_chat(inside, "chat-ffffff.json", "chat-ffffff", std::nullopt, "2026-02-01T00:00:00.000Z");  // no project

    const Source source{projects, data};
    const auto listing = sources::list(source);
    EXPECT_EQ(ids_of(listing.chats), (std::vector<std::string>{"chat-bbbbbb", "chat-aaaaaa"}));
    ASSERT_EQ(listing.projects.size(), 1u);
    EXPECT_EQ(listing.projects[0].id, project);
    EXPECT_EQ(listing.projects[0].dir, projects / project);
    EXPECT_FALSE(listing.projects[0].own);
    EXPECT_EQ(ids_of(listing.projects[0].chats), (std::vector<std::string>{"chat-eeeeee"}));
    EXPECT_TRUE(sources::list(Source{projects, std::nullopt}).chats.empty());

    fs::create_directories(projects / "empty-1");
    const std::tuple<std::optional<std::string>, std::string, bool> reads[] = {
        {std::nullopt, "chat-aaaaaa", true},
        {project, "chat-eeeeee", true},
        {std::nullopt, "chat-eeeeee", false},  // lies in the project
        {project, "chat-aaaaaa", false},
        {std::nullopt, "chat-abcdef", false},  // its file names another chat
        {std::nullopt, "chat-abcdeg", false},
        {std::nullopt, "../chats/chat-aaaaaa", false},
        {std::nullopt, "chat-AAAAAA", false},
        {std::string("Spice-1"), "chat-eeeeee", false},
        {std::string("empty-1"), "chat-eeeeee", false},  // no project.json
        {std::string("../data"), "chat-aaaaaa", false},
    };
    for (const auto& [p, id, found] : reads) {
        SCOPED_TRACE(id + " in " + p.value_or("(none)"));
        const auto chat = sources::read_chat(source, p, id);
        EXPECT_EQ(chat.has_value(), found);
        if (chat) {
            EXPECT_EQ(chat->record.id, id);
        }
    }
    EXPECT_FALSE(sources::read_chat(Source{projects, std::nullopt}, std::nullopt, "chat-aaaaaa"));
}

// This edition's storage (the fixture's) and an earlier edition's beside it, with one chat in a project and one
// of no project.
struct TwoEditions : ::testing::Test {
    Host host;
    kavro_test::TempDir old;
    fs::path old_projects = old / "projects", old_data = old / "data";
    static constexpr std::string_view OLD_PROJECT = "market-2";

    void SetUp() override {
        const fs::path p = old_projects / std::string(OLD_PROJECT);
        kavro_test::put(p / "project.json", script_project(OLD_PROJECT));
        kavro_test::put(p / "media" / "a.txt", "footage");
        put_chat(p / "chats", "chat-oldproj.json", "chat-oldproj", OLD_PROJECT, "2026-02-01T00:00:00.000Z");
        put_chat(old_data / "chats", "chat-oldloose.json", "chat-oldloose", std::nullopt, "2026-02-02T00:00:00.000Z");
        put_chat(host.dir / "data" / "chats", "chat-ownchat.json", "chat-ownchat", std::nullopt,
                 "2026-02-03T00:00:00.000Z");
        lists.set_earlier(Source{old_projects, old_data});
        reload();
    }
    void reload() {
        lists.refresh([](std::function<void()> body) { body(); }, host.store, host.dir / "data");
        ASSERT_TRUE(lists.poll());
    }
    ac::CopyFolders folders() const { return {old_projects, old_data, host.dir / "projects", host.dir / "data"}; }
    // Presses "Continue here" on `chat` and takes the copy's result, the copy running at once.
    void continue_with(std::string_view chat) {
        host.open = std::string(chat);
        ac::continue_here(host, lists, folders(), [](std::function<void()> body) { body(); });
        ac::copy_done(host);
    }

    live::Live lists;
};

TEST_F(TwoEditions, EarlierChatsAreListedAfterTheOwnAndShownReadOnly) {
    const auto& listing = *lists.listing();
    EXPECT_EQ(ids_of(listing.chats), (std::vector<std::string>{"chat-ownchat", "chat-oldloose"}));
    ASSERT_EQ(listing.projects.size(), 2u);
    EXPECT_TRUE(listing.projects[0].own);
    EXPECT_EQ(listing.projects[1].id, OLD_PROJECT);
    EXPECT_FALSE(listing.projects[1].own);
    const std::tuple<const char*, bool, bool> table[] = {
        {"chat-ownchat", true, false},
        {"chat-oldloose", false, true},
        {"chat-oldproj", false, true},
        {"chat-unknown", false, false},  // not listed: not read only either
    };
    for (const auto& [id, own, read_only] : table) {
        SCOPED_TRACE(id);
        EXPECT_EQ(lists.is_own(id), own);
        EXPECT_EQ(lists.read_only(id), read_only);
    }
    EXPECT_EQ(lists.find("chat-oldproj")->project, std::string(OLD_PROJECT));

    // A message into a read-only chat is refused with the way out, and nothing is written.
    host.open = "chat-oldloose";
    host.held_ =
        ac::ChatFile{old_data / "chats" / "chat-oldloose.json",
                     sources::read_chat(Source{old_projects, old_data}, std::nullopt, "chat-oldloose")->tree, false};
    const auto before = kavro_core::fsx::read_file(old_data / "chats" / "chat-oldloose.json");
    EXPECT_FALSE(ac::send(host, "make it brighter"));
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_NE(host.toasts[0].find("Continue here makes your own copy"), std::string::npos) << host.toasts[0];
    EXPECT_EQ(kavro_core::fsx::read_file(old_data / "chats" / "chat-oldloose.json"), before);
}

TEST_F(TwoEditions, ContinueHereCopiesTheProjectFolderWithoutItsLinks) {
    fs::create_symlink("/etc/passwd", old_projects / std::string(OLD_PROJECT) / "media" / "link");
    host.held_ = ac::ChatFile{};
    continue_with("chat-oldproj");
    EXPECT_EQ(host.toasts, (std::vector<std::string>{"Copying this chat to Kavro AI\u2026",
                                                     "Copied \u2014 you can chat in it now."}));
    const fs::path copy = host.dir / "projects" / std::string(OLD_PROJECT);
    EXPECT_TRUE(fs::is_regular_file(copy / "project.json"));
    EXPECT_EQ(kavro_core::fsx::read_file(copy / "media" / "a.txt"), std::optional<std::string>("footage"));
    EXPECT_TRUE(fs::is_regular_file(copy / "chats" / "chat-oldproj.json"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "media" / "link")));
    EXPECT_FALSE(host.open) << "the read-only chat is dropped";
    EXPECT_FALSE(host.held_);
    EXPECT_EQ(host.rereads, 1);

    // Reloaded, the copy is this edition's own and the earlier row no longer makes it read only.
    reload();
    EXPECT_TRUE(lists.is_own("chat-oldproj"));
    EXPECT_FALSE(lists.read_only("chat-oldproj"));
    EXPECT_EQ(lists.find("chat-oldproj")->path.parent_path(), copy / "chats");

    // Once there, a second copy copies nothing and says it is done.
    fs::remove(copy / "media" / "a.txt");
    host.toasts.clear();
    continue_with("chat-oldproj");
    EXPECT_EQ(host.toasts.back(), "Copied \u2014 you can chat in it now.");
    EXPECT_FALSE(fs::exists(copy / "media" / "a.txt"));
}

TEST_F(TwoEditions, ContinueHereCopiesALooseChatFileAlone) {
    fs::remove_all(host.dir / "data" / "chats");
    continue_with("chat-oldloose");
    EXPECT_EQ(host.toasts.back(), "Copied \u2014 you can chat in it now.");
    EXPECT_TRUE(fs::is_regular_file(host.dir / "data" / "chats" / "chat-oldloose.json"));
    EXPECT_EQ(kavro_core::fsx::read_file(host.dir / "data" / "chats" / "chat-oldloose.json"),
              kavro_core::fsx::read_file(old_data / "chats" / "chat-oldloose.json"));
}

TEST_F(TwoEditions, ContinueHereSaysWhatWentWrong) {
    // The source folder went away after the listing.
    fs::remove_all(old_projects / std::string(OLD_PROJECT));
    continue_with("chat-oldproj");
    ASSERT_EQ(host.toasts.size(), 2u);
    EXPECT_EQ(host.toasts[1].rfind("The chat wasn\u2019t copied: No such file or directory (os error 2)", 0), 0u)
        << host.toasts[1];
    EXPECT_TRUE(host.open) << "the chat stays open";

    // Nothing open, or a chat the lists do not know: nothing happens.
    host.toasts.clear();
    host.open.reset();
    ac::continue_here(host, lists, folders(), [](std::function<void()>) { FAIL() << "no copy starts"; });
    host.open = "chat-unknown";
    ac::continue_here(host, lists, folders(), [](std::function<void()>) { FAIL() << "no copy starts"; });
    EXPECT_TRUE(host.toasts.empty());

    // Without a data folder to copy from there is nowhere to copy: one sentence.
    host.open = "chat-oldloose";
    auto no_data = folders();
    no_data.earlier_data.reset();
    ac::continue_here(host, lists, no_data, [](std::function<void()>) { FAIL() << "no copy starts"; });
    EXPECT_EQ(host.toasts, (std::vector<std::string>{"Kavro AI couldn\u2019t find where to copy this chat."}));
}

TEST_F(TwoEditions, OnlyTheLastOfTwoCopiesIsShown) {
    std::vector<std::function<void()>> bodies;
    const auto later = [&](std::function<void()> body) { bodies.push_back(std::move(body)); };
    host.open = "chat-oldloose";
    ac::continue_here(host, lists, folders(), later);
    ac::continue_here(host, lists, folders(), later);
    ASSERT_EQ(bodies.size(), 2u);
    ac::copy_done(host);
    EXPECT_TRUE(host.agent_.copy_reader) << "waits while the copy runs";
    bodies[0]();
    ac::copy_done(host);
    EXPECT_TRUE(host.agent_.copy_reader) << "the first copy's result is not shown";
    bodies[1]();
    ac::copy_done(host);
    EXPECT_FALSE(host.agent_.copy_reader);
    EXPECT_EQ(std::count(host.toasts.begin(), host.toasts.end(), "Copied \u2014 you can chat in it now."), 1);
}

}  // namespace
