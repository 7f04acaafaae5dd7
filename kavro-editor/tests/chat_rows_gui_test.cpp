// What the sidebar's row menus do to the owner's own chats and projects, headless: a chat is renamed, pinned and
// unpinned, moved into a project and out again, archived and brought back from Settings › General, and deleted
// after a question (nothing else goes); a project is renamed, pinned and exported as the package the import reads;
// each change is in the files, so it is there after a restart. A project without a chat begins one; the recent
// cards show a project's kept picture; "Open Settings" under a missing stock key opens the tab of that key; the
// voice card offers the service whose key is saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.h"
#include "harness.h"
#include "kavro_core/chats.h"
#include "kavro_core/history.h"
#include "kavro_core/json.h"
#include "kavro_core/media_files.h"
#include "kavro_core/store.h"
#include "kavro_editor/account/ai_pages.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/rows.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/video_run.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/prefs.h"
#include "kavro_media/picture.h"
#include "kavro_net/keys.h"
#include "kavro_net/models.h"
#include "kavro_test/env.h"
#include "support/assistant_app.h"
#include "support/drive.h"
#include "support/frames_until.h"

namespace chat_rows_test {
namespace {

namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace kavro_editor;
using kavro_net::keys::KeyField;
using ui::a11y::Role;

constexpr std::string_view SPICES = "spice-1";

struct ChatRows : support::AssistantApp {
    ChatRows() : AssistantApp("kavro-chat-rows", 1400, 1000) {}

    fs::path chats() const { return data / "d" / "chats"; }
    fs::path project_dir() const { return data / "p" / std::string(SPICES); }
    void put_project() { kavro_test::put(project_dir() / "project.json", chat_fixture::script_project(SPICES)); }
    bj::object file_of(const std::string& id) {
        auto read = kavro_core::chats::read_chat_file(chats() / (id + ".json"));
        EXPECT_TRUE(read) << (read ? "" : read.error().message);
        return read ? read->tree.as_object() : bj::object{};
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& t : app->toasts()) out.push_back(t.text);
        return out;
    }
    bool toasted(std::string_view text) const {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // The leftmost (the sidebar's) or the rightmost (the page's) of the buttons labelled `label`.
    std::optional<ui::a11y::Node> side(std::string_view label, bool left) {
        std::optional<ui::a11y::Node> out;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label != label || n.role != Role::Button) continue;
            if (!out || (left ? n.bounds.min_x < out->bounds.min_x : n.bounds.min_x > out->bounds.min_x)) out = n;
        }
        return out;
    }
    // Opens the menu of the sidebar row labelled `row` (a chat or a project).
    void menu_of(std::string_view row) {
        const auto n = side(row, true);
        ASSERT_TRUE(n) << row;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frames(2);
        click("More", Role::Button);
        ASSERT_TRUE(app->chat->menu_for) << row;
    }
    std::vector<std::string> loose_titles() const {
        std::vector<std::string> out;
        for (const auto& c : app->chat->data.chats) out.push_back(c.title);
        return out;
    }
    void restart() {
        drive.reset();
        app.reset();
        start();
        frames(2);
    }
};

// A folder made read only while it lives, for root as well (a read-only bind mount over it, which root's writes
// meet too); `holds` says whether a file can no longer be made in it.
struct ReadOnlyFolder {
    fs::path at;
    bool bound = false;
    bool holds = false;
    explicit ReadOnlyFolder(fs::path folder) : at(std::move(folder)) {
        fs::permissions(at, fs::perms::owner_read | fs::perms::owner_exec);
        if (::geteuid() == 0 && ::mount(at.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            bound = true;
            ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        }
        const fs::path probe = at / "probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
        holds = fd < 0;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    ~ReadOnlyFolder() {
        if (bound) ::umount2(at.c_str(), MNT_DETACH);
        fs::permissions(at, fs::perms::owner_all);
    }
};

bj::array hello() { return bj::array{bj::object{{"type", "user"}, {"text", "hello"}}}; }

TEST_F(ChatRows, AChatIsRenamedPinnedArchivedBroughtBackAndDeletedAfterAQuestion) {
    const auto notes = saved("Notes", hello());
    const auto other = saved("Other", hello());
    start();

    // Rename: the field starts with the name it has; the new one is in the file and survives a restart.
    menu_of("Notes");
    click("Rename", Role::Button);
    ASSERT_TRUE(app->chat->dialog);
    EXPECT_EQ(app->chat->dialog_text, "Notes");
    // Typed at once, over the old name: the field has the keyboard as the dialog opens, its caret after the name.
    for (int i = 0; i < 5; ++i) {
        window.press_combo(*drive, "Backspace");
        frames(1);
    }
    window.type_text(*drive, "  Shopping list ");
    frames(1);
    EXPECT_EQ(app->chat->dialog_text, "  Shopping list ");
    click("Rename", Role::Button);
    EXPECT_FALSE(app->chat->dialog);
    EXPECT_TRUE(toasted("Renamed to \u201cShopping list\u201d"));
    EXPECT_EQ(file_of(notes).at("title").as_string(), "Shopping list");
    frames(2);
    restart();
    EXPECT_NE(node("Shopping list", Role::Button), nullptr);

    // Pin puts it above the others; the menu then offers "Unpin", which undoes it.
    menu_of("Other");
    click("Pin", Role::Button);
    EXPECT_TRUE(file_of(other).at("pinned").as_bool());
    frames(2);
    restart();
    ASSERT_FALSE(app->chat->data.chats.empty());
    EXPECT_EQ(app->chat->data.chats.front().title, "Other") << "pinned first after a restart";
    menu_of("Other");
    EXPECT_EQ(node("Pin", Role::Button), nullptr);
    click("Unpin", Role::Button);
    EXPECT_FALSE(file_of(other).at("pinned").as_bool());

    // Archive takes it out of the sidebar into Settings › General, where "Restore" brings it back.
    menu_of("Shopping list");
    click("Archive", Role::Button);
    EXPECT_TRUE(file_of(notes).at("archived").as_bool());
    frames(2);
    restart();
    EXPECT_EQ(node("Shopping list", Role::Button), nullptr);
    ASSERT_EQ(app->chat->data.archived.size(), 1u);
    app->settings_sheet().open_settings(account::LOOK_PAGE);
    frames(2);
    EXPECT_EQ(node("Old test chat"), nullptr) << "the owner's archived chats, not the sample rows";
    click("Restore Shopping list", Role::Button);
    EXPECT_FALSE(file_of(notes).at("archived").as_bool());
    app->settings_sheet().close();
    frames(3);
    EXPECT_NE(node("Shopping list", Role::Button), nullptr);
    EXPECT_TRUE(app->chat->data.archived.empty());

    // Delete asks first; "Cancel" keeps the chat, the answer takes only its file.
    menu_of("Shopping list");
    click("Delete", Role::Button);
    ASSERT_TRUE(app->chat->dialog);
    EXPECT_NE(node("Delete this chat?"), nullptr);
    click("Cancel", Role::Button);
    EXPECT_TRUE(fs::exists(chats() / (notes + ".json")));
    menu_of("Shopping list");
    click("Delete", Role::Button);
    click("Delete", Role::Button);
    EXPECT_FALSE(fs::exists(chats() / (notes + ".json")));
    EXPECT_TRUE(fs::exists(chats() / (other + ".json"))) << "nothing else goes";
    frames(3);
    EXPECT_EQ(loose_titles(), std::vector<std::string>{"Other"});

    // A chat that is not listed is refused in one sentence.
    const auto gone = app->run_command("chatPin:" + notes);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().sentence, "That chat is not listed any more.");
}

TEST_F(ChatRows, AChatMovesIntoAProjectAndOutAgainAndANameOfSpacesIsRefused) {
    put_project();
    const auto notes = saved("Notes", hello());
    // A chat kept in the project's own folder.
    auto inside = chat::agent_chat::ChatFile::make(project_dir() / "chats", "Inside", "2026-03-01T00:00:00.000Z");
    kavro_core::json::set(inside.doc.as_object(), "projectId", bj::value(SPICES));
    inside.events_mut() = hello();
    ASSERT_TRUE(inside.save());
    start();
    ASSERT_EQ(app->chat->data.projects.size(), 1u);

    menu_of("Notes");
    click("Move to\u2026", Role::Button);
    ASSERT_TRUE(app->chat->dialog);
    EXPECT_NE(node("Move to No project", Role::Button), nullptr);
    click("Move to Spice market", Role::Button);
    EXPECT_TRUE(toasted("Moved to Spice market"));
    EXPECT_EQ(file_of(notes).at("projectId").as_string(), SPICES);
    frames(3);
    const auto& in = app->chat->data.projects.front().chats;
    EXPECT_TRUE(std::any_of(in.begin(), in.end(), [&](const auto& c) { return c.id == notes; }));
    EXPECT_TRUE(loose_titles().empty());

    // Out of the project: a copy kept in the project's folder moves to the data folder, the old one goes.
    const auto out = app->run_command("chatMove:" + inside.id() + ":");
    ASSERT_TRUE(out) << out.error().sentence;
    EXPECT_FALSE(fs::exists(inside.path));
    EXPECT_TRUE(file_of(inside.id()).at("projectId").is_null());
    frames(3);
    EXPECT_EQ(loose_titles(), std::vector<std::string>{"Inside"});
    const auto again = app->run_command("chatMove:" + inside.id() + ":");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().sentence, "The chat is in No project already.");

    const auto blank = app->run_command("chatRename:" + notes + ":   ");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().sentence, "Give the chat a name.");
    EXPECT_EQ(file_of(notes).at("title").as_string(), "Notes");
}

TEST_F(ChatRows, AProjectIsRenamedPinnedAndExportedAsThePackageTheImportReads) {
    put_project();
    kavro_test::put(data / "p" / "second-1" / "project.json", chat_fixture::script_project("second-1"));
    start();
    ASSERT_EQ(app->chat->data.projects.size(), 2u);
    const std::string last = app->chat->data.projects.back().id;

    // Pinning the project listed last lists it first, also after a restart; pinning again undoes it.
    ASSERT_TRUE(app->run_command("projectPin:" + last));
    frames(3);
    restart();
    EXPECT_EQ(app->chat->data.projects.front().id, last);
    ASSERT_TRUE(app->run_command("projectPin:" + last));
    frames(3);
    EXPECT_EQ(app->chat->data.projects.back().id, last);

    // Rename through the row menu's dialog.
    app->chat->expanded.clear();
    menu_of(app->chat->data.projects.front().name);
    EXPECT_TRUE(app->chat->menu_project);
    click("Rename", Role::Button);
    for (std::size_t i = app->chat->dialog_text.size(); i > 0; --i) {
        window.press_combo(*drive, "Backspace");
        frames(1);
    }
    window.type_text(*drive, "Spices at dawn");
    frames(1);
    click("Rename", Role::Button);
    frames(3);
    const auto& projects = app->chat->data.projects;
    EXPECT_TRUE(
        std::any_of(projects.begin(), projects.end(), [](const auto& p) { return p.name == "Spices at dawn"; }));
    const auto long_name = app->run_command("projectRename:" + std::string(SPICES) + ":" + std::string(120, 'x'));
    ASSERT_FALSE(long_name);
    EXPECT_EQ(long_name.error().sentence, "A project name has 1 to 100 characters.");

    // Export writes the package; importing it gives the project back as a new one.
    const fs::path out = data / "out";
    fs::create_directories(out);
    app->set_dialogs(app::Dialogs::canned({}, out));
    menu_of("Spices at dawn");
    click("Export project\u2026", Role::Button);
    ASSERT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] {
                                          std::error_code ec;
                                          for (const auto& e : fs::directory_iterator(out, ec)) {
                                              if (e.path().extension() == ".kavro") return true;
                                          }
                                          return false;
                                      }));
    fs::path package;
    for (const auto& e : fs::directory_iterator(out)) package = e.path();
    const auto imported = app->store().import_package(package);
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_TRUE(fs::is_regular_file(data / "p" / *imported / "project.json"));
}

// A project's new name shows in the lists at once while its file is written off the UI thread; a write that fails
// (the project's folder read only) brings the old name back and says so in one sentence.
TEST_F(ChatRows, ARenamedProjectShowsAtOnceAndAFailedWriteKeepsTheOldName) {
    put_project();
    start();
    ASSERT_EQ(app->chat->data.projects.size(), 1u);
    const auto shown = [&] { return app->chat->data.projects.at(0).name; };
    const auto on_disk = [&] {
        const auto doc = kavro_core::json::parse(kavro_test::slurp(project_dir() / "project.json"));
        return doc && doc->is_object() ? std::string(doc->as_object().at("name").as_string()) : std::string();
    };
    const auto settled = [&] {
        return support::frames_until([&] { frames(1); },
                                     [&] { return app->jobs().running() == 0 && !app->chat->live.loading(); });
    };
    const std::string command = "projectRename:" + std::string(SPICES) + ":";

    ASSERT_TRUE(app->run_command(command + "Spices at dawn"));
    EXPECT_EQ(shown(), "Spices at dawn") << "shown at once";
    ASSERT_TRUE(settled());
    frames(2);
    EXPECT_EQ(on_disk(), "Spices at dawn");
    EXPECT_EQ(shown(), "Spices at dawn") << "as the file names it";
    // The refusal is looked for by its words: the toasts are held (`toast_time`), so the list may already be full.
    const std::string refused = "That didn\u2019t work: \u201cSpices at dawn\u201d keeps its name \u2014 ";
    const auto refusal = [&]() -> const app::Toast* {
        for (const auto& t : app->toasts()) {
            if (t.text.starts_with(refused)) return &t;
        }
        return nullptr;
    };
    {
        const ReadOnlyFolder read_only(project_dir());
        if (!read_only.holds) GTEST_SKIP() << "no way to make a folder read only here";
        ASSERT_TRUE(app->run_command(command + "Spices at dusk"));
        EXPECT_EQ(shown(), "Spices at dusk");
        ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return refusal() != nullptr; }))
            << ::testing::PrintToString(toasts());
    }
    EXPECT_EQ(&app->toasts().back(), refusal()) << "the newest toast";
    EXPECT_TRUE(refusal()->flagged);
    ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return shown() == "Spices at dawn"; }))
        << "the lists read again show the name kept";
    EXPECT_EQ(on_disk(), "Spices at dawn");
}

// A chat's new title, pin and archiving show in the lists at once while its file is written on the store's job
// (never by the command itself: with the folder read only the command still answers at once and the refusal comes
// from the job); a write that fails puts the old state back, also in the open chat's copy, and says so.
TEST_F(ChatRows, AChatsRowChangeShowsAtOnceAndAFailedWriteBringsTheOldStateBack) {
    const auto notes = saved("Notes", hello());
    start();
    frames(2);
    const auto listed = [&]() -> const chat::live::Chat* {
        for (const auto& c : app->chat->data.chats) {
            if (c.id == notes) return &c;
        }
        return nullptr;
    };
    const auto archived = [&] {
        return std::any_of(app->chat->data.archived.begin(), app->chat->data.archived.end(),
                           [&](const chat::live::Archived& a) { return a.id == notes; });
    };
    struct Shown {
        std::string title;
        bool pinned = false;
        bool archived = false;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [&] {
        const auto* c = listed();
        const bool gone = archived();
        if (gone) {
            const auto& a = app->chat->data.archived;
            const auto at =
                std::find_if(a.begin(), a.end(), [&](const chat::live::Archived& r) { return r.id == notes; });
            return Shown{at->title, false, true};
        }
        return c != nullptr ? Shown{c->title, c->pinned, false} : Shown{"(not listed)"};
    };
    const auto on_disk = [&] {
        const auto f = file_of(notes);
        const auto flag = [&](const char* key) {
            const auto* v = f.if_contains(key);
            return v != nullptr && v->is_bool() && v->as_bool();
        };
        // An archived chat's pin shows only once it is back.
        return Shown{std::string(f.at("title").as_string()), flag("pinned") && !flag("archived"), flag("archived")};
    };
    const auto settled = [&] {
        return support::frames_until(
            [&] { frames(1); },
            [&] { return app->jobs().running() == 0 && !app->chat->live.loading() && app->chat->row_writes.empty(); });
    };
    const auto held_title = [&] {
        const auto& held = app->chat->held;
        return held && held->id() == notes ? std::string(held->doc.as_object().at("title").as_string()) : std::string();
    };
    // The chat is open: its copy in memory follows each change, so that its next save keeps it.
    app->chat->open = notes;
    frames(2);
    ASSERT_EQ(held_title(), "Notes");

    struct Case {
        std::string command;
        Shown after;
        std::string said, refused;
    };
    const std::vector<Case> cases{
        {"chatRename:" + notes + ":Shopping list",
         {"Shopping list", false, false},
         "Renamed to \u201cShopping list\u201d",
         "\u201cNotes\u201d keeps its name \u2014 "},
        {"chatPin:" + notes,
         {"Shopping list", true, false},
         "Pinned \u201cShopping list\u201d",
         "\u201cShopping list\u201d stays unpinned \u2014 "},
        {"chatArchive:" + notes,
         {"Shopping list", false, true},
         "Archived \u201cShopping list\u201d \u2014 it is in Settings \u203a General",
         "\u201cShopping list\u201d stays in the sidebar \u2014 "},
        {"chatRestore:" + notes,
         {"Shopping list", true, false},
         "\u201cShopping list\u201d is back in the sidebar",
         "\u201cShopping list\u201d stays archived \u2014 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Shown before = shown();
        ASSERT_EQ(on_disk(), before);

        // Refused first: the folder read only, the change shows at once and is put back once the job answers.
        {
            const ReadOnlyFolder read_only(chats());
            if (!read_only.holds) GTEST_SKIP() << "no way to make a folder read only here";
            const auto done = app->run_command(c.command);
            ASSERT_TRUE(done) << done.error().sentence;
            EXPECT_TRUE(done->said.empty()) << "nothing is said before the file has it";
            EXPECT_GT(app->jobs().running(), 0u) << "the write is a job's";
            EXPECT_EQ(shown(), c.after) << "shown at once";
            EXPECT_EQ(held_title(), c.after.title);
            const std::string refused = "That didn\u2019t work: " + c.refused;
            const auto refusal = [&]() -> const app::Toast* {
                for (const auto& t : app->toasts()) {
                    if (t.text.starts_with(refused)) return &t;
                }
                return nullptr;
            };
            ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return refusal() != nullptr; })) << refused;
            EXPECT_TRUE(refusal()->flagged);
            EXPECT_EQ(shown(), before) << "the old state is back at once";
            EXPECT_EQ(held_title(), before.title);
            ASSERT_TRUE(settled());
        }
        EXPECT_EQ(shown(), before) << "as the file still has it";
        EXPECT_EQ(on_disk(), before);

        // Then written: shown at once, in the file once the job is done, said then.
        ASSERT_TRUE(app->run_command(c.command));
        EXPECT_EQ(shown(), c.after) << "shown at once";
        ASSERT_TRUE(settled());
        frames(2);
        EXPECT_EQ(on_disk(), c.after);
        EXPECT_EQ(shown(), c.after) << "as the file has it";
        EXPECT_EQ(held_title(), c.after.title);
        EXPECT_TRUE(toasted(c.said)) << c.said;
    }
}

// Holds the store's job back, as a slow disk would, until `open`: every change asked after it waits behind it.
struct StoreGate {
    struct Shared {
        std::promise<void> release;
        std::shared_future<void> opened = release.get_future().share();
        std::atomic<bool> waiting{false};
        bool released = false;
    };
    std::shared_ptr<Shared> at = std::make_shared<Shared>();
    void hold(app::KavroApp& a) {
        a.change_store([at = at]() -> app::StoreResult<void> {
            at->waiting = true;
            at->opened.wait();
            return {};
        });
    }
    bool waiting() const { return at->waiting; }
    void open() {
        if (!std::exchange(at->released, true)) at->release.set_value();
    }
    ~StoreGate() { open(); }
};

// A move and a delete do their file work on the store's job while the frames go on (the job held back as a slow disk
// would hold it): the row says what is being done to it and takes no second action meanwhile, and the chat is read
// only once its file is where the answer says. A failure (a folder read only) is said in one sentence and leaves the
// chat's file where it was, listed as it was.
TEST_F(ChatRows, AMoveAndADeleteWorkOffTheUiThreadAndAFailureLeavesTheChatWhereItWas) {
    put_project();
    const auto notes = saved("Notes", hello());
    const auto in_project = [&](std::string_view title) {
        auto f = chat::agent_chat::ChatFile::make(project_dir() / "chats", title, "2026-03-01T00:00:00.000Z");
        kavro_core::json::set(f.doc.as_object(), "projectId", bj::value(SPICES));
        f.events_mut() = hello();
        EXPECT_TRUE(f.save());
        return f;
    };
    const auto inside = in_project("Inside");
    const auto kept = in_project("Kept");
    start(app::JobMode::Threads);
    const auto settled = [&] {
        return support::frames_until(
            [&] { frames(1); },
            [&] { return app->jobs().running() == 0 && !app->chat->live.loading() && app->chat->row_writes.empty(); });
    };
    ASSERT_TRUE(settled());
    frames(2);
    ASSERT_EQ(app->chat->data.projects.size(), 1u);
    app->chat->expanded = {std::string(SPICES)};
    frames(1);

    // Where the sidebar lists a chat ("" for no project, "(not listed)") and what its row says is being done.
    struct Row {
        std::string where, pending;
        bool operator==(const Row&) const = default;
    };
    const auto row_of = [&](const std::string& id) {
        const std::string doing = chat::rows::pending(*app->chat, id);
        for (const auto& c : app->chat->data.chats) {
            if (c.id == id) return Row{"", doing};
        }
        for (const auto& p : app->chat->data.projects) {
            for (const auto& c : p.chats) {
                if (c.id == id) return Row{p.id, doing};
            }
        }
        return Row{"(not listed)", ""};
    };
    // Every file of the chat under the test's folders.
    const auto files_of = [&](const std::string& id) {
        std::vector<fs::path> out;
        for (const auto& e : fs::recursive_directory_iterator(data)) {
            if (e.path().filename() == id + ".json") out.push_back(e.path());
        }
        return out;
    };
    const auto refused = [&](const std::string& command) {
        const auto done = app->run_command(command);
        return done ? std::string("(done)") : done.error().sentence;
    };
    const auto toast_starting = [&](std::string_view start) -> const app::Toast* {
        for (const auto& t : app->toasts()) {
            if (t.text.starts_with(start)) return &t;
        }
        return nullptr;
    };
    const fs::path loose_file = chats() / (inside.id() + ".json");

    // A slow move out of the project: shown at once where it goes, saying so, while the file is still where it was.
    {
        StoreGate gate;
        gate.hold(*app);
        const auto done = app->run_command("chatMove:" + inside.id() + ":");
        ASSERT_TRUE(done) << done.error().sentence;
        EXPECT_TRUE(done->said.empty()) << "nothing is said before the file has moved";
        ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return gate.waiting(); }));
        frames(3);
        EXPECT_EQ(row_of(inside.id()), (Row{"", "Moving\u2026"}));
        EXPECT_NE(node("Moving\u2026 Inside"), nullptr) << "the row says it";
        EXPECT_EQ(files_of(inside.id()), std::vector<fs::path>{inside.path}) << "not moved yet";
        // No second action on the row meanwhile: its menu is not offered and its commands are refused.
        const auto row = side("Inside", true);
        ASSERT_TRUE(row);
        window.move_pointer(row->bounds.center_x(), row->bounds.center_y());
        frames(2);
        EXPECT_EQ(node("More", Role::Button), nullptr);
        const std::string wait = "Wait a moment: \u201cInside\u201d is still being moved.";
        EXPECT_EQ(refused("chatDelete:" + inside.id()), wait);
        EXPECT_EQ(refused("chatMove:" + inside.id() + ":" + std::string(SPICES)), wait);
        EXPECT_EQ(refused("chatRename:" + inside.id() + ":Outside"), wait);
        // Asked to open meanwhile, it is read once it has moved.
        app->chat->open = inside.id();
        frames(2);
        EXPECT_FALSE(app->chat->held);
        gate.open();
        ASSERT_TRUE(settled());
    }
    frames(2);
    EXPECT_TRUE(toasted("Moved to No project"));
    EXPECT_EQ(files_of(inside.id()), std::vector<fs::path>{loose_file}) << "moved, and there once";
    EXPECT_TRUE(file_of(inside.id()).at("projectId").is_null());
    EXPECT_EQ(row_of(inside.id()), (Row{"", ""}));
    ASSERT_TRUE(app->chat->held);
    EXPECT_EQ(app->chat->held->id(), inside.id());
    EXPECT_EQ(app->chat->held->path, loose_file);
    const std::string kept_text = kavro_test::slurp(kept.path);

    {
        // A move that cannot take the file out of the project's folder leaves it there, and no copy elsewhere.
        const ReadOnlyFolder read_only(project_dir() / "chats");
        if (!read_only.holds) GTEST_SKIP() << "no way to make a folder read only here";
        ASSERT_TRUE(app->run_command("chatMove:" + kept.id() + ":"));
        EXPECT_EQ(row_of(kept.id()), (Row{"", "Moving\u2026"}));
        const std::string said = "That didn\u2019t work: \u201cKept\u201d stays in Spice market \u2014 ";
        ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return toast_starting(said) != nullptr; })) << said;
        EXPECT_TRUE(toast_starting(said)->flagged);
        EXPECT_EQ(row_of(kept.id()), (Row{std::string(SPICES), ""})) << "back where it is at once";
        ASSERT_TRUE(settled());
    }
    frames(2);
    EXPECT_EQ(files_of(kept.id()), std::vector<fs::path>{kept.path});
    EXPECT_EQ(kavro_test::slurp(kept.path), kept_text);
    EXPECT_EQ(row_of(kept.id()), (Row{std::string(SPICES), ""})) << "as the files say";

    // A slow delete of the open chat: it closes at once, its row says it is being deleted until the file is gone.
    app->chat->open = notes;
    ASSERT_TRUE(
        support::frames_until([&] { frames(1); }, [&] { return app->chat->held && app->chat->held->id() == notes; }));
    {
        StoreGate gate;
        gate.hold(*app);
        ASSERT_TRUE(app->run_command("chatDelete:" + notes));
        EXPECT_FALSE(app->chat->open);
        EXPECT_FALSE(app->chat->held);
        ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return gate.waiting(); }));
        frames(3);
        EXPECT_EQ(row_of(notes), (Row{"", "Deleting\u2026"}));
        EXPECT_TRUE(fs::exists(chats() / (notes + ".json")));
        EXPECT_EQ(refused("chatPin:" + notes), "Wait a moment: \u201cNotes\u201d is still being deleted.");
        gate.open();
        ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return toasted("Deleted \u201cNotes\u201d"); }));
        EXPECT_EQ(row_of(notes).where, "(not listed)") << "gone with the answer";
        ASSERT_TRUE(settled());
    }
    frames(2);
    EXPECT_TRUE(files_of(notes).empty());
    EXPECT_EQ(row_of(notes).where, "(not listed)");
    EXPECT_EQ(files_of(inside.id()).size(), 1u) << "nothing else goes";
    EXPECT_EQ(files_of(kept.id()).size(), 1u);

    // A delete that fails leaves the file and the row, and opens the chat again.
    app->chat->open = inside.id();
    ASSERT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] { return app->chat->held && app->chat->held->id() == inside.id(); }));
    {
        const ReadOnlyFolder read_only(chats());
        ASSERT_TRUE(app->run_command("chatDelete:" + inside.id()));
        EXPECT_FALSE(app->chat->open);
        const std::string said = "That didn\u2019t work: \u201cInside\u201d stays on this computer \u2014 ";
        ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return toast_starting(said) != nullptr; })) << said;
        ASSERT_TRUE(settled());
    }
    frames(2);
    EXPECT_EQ(files_of(inside.id()), std::vector<fs::path>{loose_file});
    EXPECT_EQ(row_of(inside.id()), (Row{"", ""}));
    ASSERT_TRUE(app->chat->open);
    EXPECT_EQ(*app->chat->open, inside.id());
    EXPECT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] { return app->chat->held && app->chat->held->id() == inside.id(); }));
}

TEST_F(ChatRows, AProjectWithoutAChatBeginsOneAndItsRecentCardShowsItsKeptPicture) {
    // The project's first picture is a web address whose copy the project keeps.
    auto project = kavro_core::json::parse(chat_fixture::script_project(SPICES)).value();
    const std::string url = "https://images.test/spices.png";
    project.as_object()["items"].as_array()[0].as_object()["visual"].as_object()["thumbnailUrl"] = url;
    kavro_test::put(project_dir() / "project.json", bj::serialize(project));
    kavro_media::picture::Picture pic{std::vector<std::uint8_t>(8 * 6 * 4, 200), 8, 6};
    const auto png = kavro_media::picture::png(pic);
    ASSERT_TRUE(png);
    const auto key = kavro_core::media_files::media_key(url);
    ASSERT_TRUE(key);
    kavro_test::put(project_dir() / "media" / "stock" / *key, std::string(png->begin(), png->end()));
    start();
    ASSERT_EQ(app->chat->data.projects.size(), 1u);
    ASSERT_TRUE(app->chat->data.projects.front().thumbnail);

    ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return app->chat->covers.decoded() == 1; }))
        << "the recent card asked for the project's picture";
    EXPECT_EQ(app->chat->cover_at.count(std::string(SPICES)), 1u);

    const auto card = side("Spice market", false);
    ASSERT_TRUE(card);
    window.click(*drive, card->bounds.center_x(), card->bounds.center_y());
    frames(2);
    EXPECT_FALSE(app->chat->open) << "no chat to open";
    EXPECT_EQ(app->chat->new_in_project, std::optional<std::string>(SPICES)) << "a new chat begins in it";
    EXPECT_TRUE(app->chat->focus_composer || node("Message Kavro AI", Role::TextField) != nullptr);
}

TEST_F(ChatRows, OpenSettingsUnderAMissingStockKeyOpensTheTabOfThatKey) {
    const auto said = [](std::string_view key, const bj::object& params) {
        bj::object e{{"type", "ai-text"},
                     {"text", "Add the Pexels API key in Settings \u203a AI & keys, then press Continue."},
                     {"says", bj::array{bj::object{{"key", key}, {"params", params}}}},
                     {"actions", bj::array{"open-settings", "continue"}}};
        return e;
    };
    saved("Stock", bj::array{bj::object{{"type", "user"}, {"text", "a script"}},
                             said("chat.say.missingKeys", {{"names", "Pexels"}})});
    saved("Parts", bj::array{bj::object{{"type", "user"}, {"text", "a script"}},
                             said("chat.say.noKeywordAi", {{"chosen", "Gemini"}})});
    start();
    struct Case {
        const char* chat;
        std::uint8_t tab;
    } cases[] = {{"Stock", 1}, {"Parts", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chat);
        app->settings_sheet().close();
        app->settings_sheet().ai.keys_tab = 3;
        frames(2);
        click(c.chat, Role::Button);
        frames(2);
        click("Open Settings", Role::Button);
        EXPECT_EQ(app->settings_sheet().page(), account::AI_KEYS_PAGE);
        EXPECT_EQ(app->settings_sheet().ai.keys_tab, c.tab);
    }
}

TEST_F(ChatRows, TheVoiceCardOffersTheServiceWhoseKeyIsSaved) {
    struct Case {
        const char* name;
        std::string_view service;
        bool eleven, ai33, speaks_ai33;
    } cases[] = {
        {"preferred AI33 Pro, only an ElevenLabs key", "ai33pro", true, false, false},
        {"preferred AI33 Pro, both keys", "ai33pro", true, true, true},
        {"preferred AI33 Pro, no key", "ai33pro", false, false, true},
        {"preferred ElevenLabs, only an AI33 Pro key", "elevenlabs", false, true, true},
        {"preferred ElevenLabs, its key", "elevenlabs", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<KeyField, std::string>> keys;
        if (c.eleven) keys.emplace_back(KeyField::ElevenLabsApiKey, "el");
        if (c.ai33) keys.emplace_back(KeyField::Ai33ProApiKey, "a3");
        EXPECT_EQ(chat::video_run::speaks_ai33(c.service, kavro_net::keys::OwnKeys::of(keys)), c.speaks_ai33);
    }

    // On the card: the preferences name AI33 Pro (their default), the one key saved is ElevenLabs'.
    saved("Voice", bj::array{bj::object{{"type", "user"}, {"text", ""}, {"script", "Salt and sun."}},
                             bj::object{{"type", "voice"}, {"decision", nullptr}, {"characters", 13}}});
    start();
    ASSERT_TRUE(app->network().keys);
    ASSERT_TRUE(app->network().keys->save(KeyField::ElevenLabsApiKey, "el-key"));
    (void)app->network().keys->load();
    click("Voice", Role::Button);
    frames(2);
    EXPECT_NE(node("Voice \u00b7 ElevenLabs"), nullptr);
    EXPECT_EQ(node("Voice \u00b7 AI33 Pro"), nullptr);
}

// The Voice page's word-timing model: a kept file shows "Downloaded" with "Remove", which takes the file (it
// downloads again when needed); without the file the row says so and offers nothing.
TEST_F(ChatRows, TheWordTimingModelsRemoveTakesItsFile) {
    namespace models = kavro_net::models;
    const auto& model = models::WAV2VEC2;
    const fs::path folder = data / "d" / "models" / model.folder;
    fs::create_directories(folder);
    const fs::path file = folder / model.file;
    { std::ofstream make(file, std::ios::binary); }
    fs::resize_file(file, model.size);  // sparse: no disk is used
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    // The marker a download writes beside the file it checked: the digest, then that file's identity.
    kavro_test::put(folder / (model.file + ".ok"),
                    fmt::format("{} {} {} {} {}.{:09} {}.{:09}", model.sha256, st.st_dev, st.st_ino, st.st_size,
                                st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec));
    ASSERT_TRUE(models::model_path(data / "d", model)) << "kept";
    start();
    app->settings_sheet().open_settings(account::AI_VOICE_PAGE);
    frames(2);
    EXPECT_NE(node("Word-timing model: Downloaded \u00b7 189 MB"), nullptr);
    click("Word-timing model: Remove", Role::Button);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(models::model_path(data / "d", model));
    EXPECT_TRUE(toasted(model.sha256.empty() ? "Word-timing model removed."
                                             : "Word-timing model removed \u2014 it downloads again when a voiceover "
                                               "needs it."));
    frames(2);
    EXPECT_NE(node("Word-timing model: Not on this computer \u00b7 189 MB"), nullptr);
    EXPECT_EQ(node("Word-timing model: Remove", Role::Button), nullptr);
}

// The project's own restore points as its folder keeps them: two versions, the newest open now with three cuts.
TEST_F(ChatRows, RestorePointsListTheProjectsOwnVersionsAndRestoringOneChangesTheProject) {
    auto three = kavro_core::json::parse(chat_fixture::script_project(SPICES)).value();
    auto one = three;
    one.as_object()["items"].as_array().resize(1);
    one.as_object()["duration"] = 2;
    const auto now = std::chrono::system_clock::now();
    const auto older = kavro_core::history::record(project_dir(), {"Made"}, one, now - std::chrono::minutes(20));
    ASSERT_TRUE(older);
    kavro_test::put(project_dir() / "project.json", bj::serialize(three));
    const auto newer = kavro_core::history::record(project_dir(), {"More cuts"}, three, now - std::chrono::minutes(5));
    ASSERT_TRUE(newer);
    start();
    menu_of("Spice market");
    click("Restore points\u2026", Role::Button);
    ASSERT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] { return node("More cuts \u00b7 3 cuts \u00b7 0:06 \u00b7 open now"); }));
    EXPECT_NE(node("Made \u00b7 1 cut \u00b7 0:02"), nullptr);
    EXPECT_EQ(node("44 cuts \u00b7 1:02"), nullptr) << "no row of anyone else's";
    // The version open now can't be restored over itself; the older one can.
    std::vector<ui::a11y::Node> restores;
    for (const auto& n : app->a11y().nodes()) {
        if (n.role == Role::Button && n.label.starts_with("Restore ") && n.label != "Restore points\u2026") {
            restores.push_back(n);
        }
    }
    ASSERT_EQ(restores.size(), 2u);
    EXPECT_FALSE(restores[0].enabled) << restores[0].label;
    ASSERT_TRUE(restores[1].enabled) << restores[1].label;
    window.click(*drive, restores[1].bounds.center_x(), restores[1].bounds.center_y());
    frames(2);
    EXPECT_NE(node("Far fewer cuts than the version open now (3 cuts \u00b7 0:06)."), nullptr);
    click("Yes, restore", Role::Button);
    frames(4);
    // The project is the older version now, the one it was is kept, and the older one is the current one.
    const auto project = kavro_core::json::parse(kavro_test::slurp(project_dir() / "project.json")).value();
    EXPECT_EQ(project.as_object().at("items").as_array().size(), 1u);
    const auto steps = kavro_core::history::list(project_dir());
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps.front().labels, std::vector<std::string>{"Before a restore"});
    EXPECT_EQ(steps.front().clips, 3u);
    EXPECT_EQ(kavro_core::history::current(project_dir()), older->id);
    EXPECT_FALSE(app->chat->dialog);

    // A step the project doesn't keep changes nothing and says so.
    ASSERT_TRUE(app->run_command("projectRestore:" + std::string(SPICES) + ":1-abcdef"));
    frames(4);
    EXPECT_TRUE(toasted("That didn\u2019t work: That restore point can\u2019t be read, so nothing changed."))
        << ::testing::PrintToString(toasts());
    EXPECT_EQ(kavro_core::history::list(project_dir()).size(), 3u);
}

// A video the run made and a chat then edited keeps its restore points through the store's saves, not the
// editor's: they are listed with what each was kept for, and restoring one works as for the editor's versions.
TEST_F(ChatRows, RestorePointsTheStoreKeptForAChatMadeVideoAreListedAndRestored) {
    auto three = kavro_core::json::parse(chat_fixture::script_project(SPICES)).value();
    auto none = three;
    none.as_object()["items"].as_array().clear();
    none.as_object()["duration"] = 0;
    auto two = three;
    two.as_object()["items"].as_array().resize(2);
    two.as_object()["duration"] = 4;
    const auto now = std::chrono::system_clock::now();
    const auto keep = [&](const kavro_core::json::Value& document, std::chrono::minutes ago) {
        const auto id = kavro_core::store::point_id(now - ago);
        kavro_test::put(project_dir() / "restore" / (id + ".json"), bj::serialize(document));
    };
    keep(none, std::chrono::minutes(30));
    keep(three, std::chrono::minutes(10));
    // The video's voiceover was kept with its copy; a later run's voiceover is the one in place.
    const fs::path kept_voice =
        project_dir() / "restore" / (kavro_core::store::point_id(now - std::chrono::minutes(10)) + ".wav");
    kavro_test::put(kept_voice, "RIFF the video's voice");
    const fs::path voice = project_dir() / "voiceover.wav";
    kavro_test::put(voice, "RIFF the later voice");
    kavro_test::put(project_dir() / "project.json", bj::serialize(two));
    start();
    menu_of("Spice market");
    click("Restore points\u2026", Role::Button);
    ASSERT_TRUE(
        support::frames_until([&] { frames(1); }, [&] { return node("Before a save \u00b7 3 cuts \u00b7 0:06"); }));
    EXPECT_NE(node("Before the video was made \u00b7 no video to restore"), nullptr);
    EXPECT_EQ(node("This project has no restore points yet: one is kept each time its video or an edit is saved."),
              nullptr);
    std::vector<ui::a11y::Node> restores;
    for (const auto& n : app->a11y().nodes()) {
        if (n.role == Role::Button && n.label.starts_with("Restore ") && n.label != "Restore points\u2026") {
            restores.push_back(n);
        }
    }
    ASSERT_EQ(restores.size(), 2u);
    EXPECT_TRUE(restores[0].enabled) << restores[0].label;
    EXPECT_FALSE(restores[1].enabled) << "nothing to restore before the video: " << restores[1].label;
    window.click(*drive, restores[0].bounds.center_x(), restores[0].bounds.center_y());
    frames(2);
    click("Yes, restore", Role::Button);
    ASSERT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] {
                                          const auto project = kavro_core::json::parse(
                                              kavro_test::slurp(project_dir() / "project.json"));
                                          return project && project->as_object().at("items").as_array().size() == 3;
                                      }));
    // The chat's edit is kept before the restore, and the video's copy is the one open now.
    const auto steps = kavro_core::history::list(project_dir());
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps.front().labels, std::vector<std::string>{"Before a restore"});
    EXPECT_EQ(steps.front().clips, 2u);
    EXPECT_EQ(kavro_test::slurp(voice), "RIFF the video's voice");
    menu_of("Spice market");
    click("Restore points\u2026", Role::Button);
    EXPECT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] { return node("Before a save \u00b7 3 cuts \u00b7 0:06 \u00b7 open now"); }));
    const auto* kept_before = node("Before a restore \u00b7 2 cuts \u00b7 0:04");
    ASSERT_NE(kept_before, nullptr);
    const float row = kept_before->bounds.center_y();

    // Restoring back the version kept before the restore brings the later run's voiceover with its cuts.
    std::optional<ui::a11y::Node> restore_back;
    for (const auto& n : app->a11y().nodes()) {
        if (n.role == Role::Button && n.label.starts_with("Restore ") && n.label != "Restore points\u2026" &&
            (!restore_back || std::abs(n.bounds.center_y() - row) < std::abs(restore_back->bounds.center_y() - row))) {
            restore_back = n;
        }
    }
    ASSERT_TRUE(restore_back);
    window.click(*drive, restore_back->bounds.center_x(), restore_back->bounds.center_y());
    frames(2);
    click("Yes, restore", Role::Button);
    ASSERT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] {
                                          const auto project = kavro_core::json::parse(
                                              kavro_test::slurp(project_dir() / "project.json"));
                                          return project && project->as_object().at("items").as_array().size() == 2;
                                      }));
    EXPECT_EQ(kavro_test::slurp(voice), "RIFF the later voice");
    EXPECT_EQ(kavro_test::slurp(kept_voice), "RIFF the video's voice") << "a restore never changes what a point kept";
}

// More points than the card has room for: every one is listed and reached by scrolling, the oldest too; points
// kept in the same minute are told apart, and one that can't be restored says why.
TEST_F(ChatRows, EveryRestorePointIsListedAndTheOldestIsReachedAndRestored) {
    auto three = kavro_core::json::parse(chat_fixture::script_project(SPICES)).value();
    auto none = three;
    none.as_object()["items"].as_array().clear();
    none.as_object()["duration"] = 0;
    auto one = three;
    one.as_object()["items"].as_array().resize(1);
    one.as_object()["duration"] = 2;
    const auto now = std::chrono::system_clock::now();
    kavro_test::put(project_dir() / "restore" / (kavro_core::store::point_id(now - std::chrono::hours(2)) + ".json"),
                    bj::serialize(none));
    ASSERT_TRUE(kavro_core::history::record(project_dir(), {"Opened"}, one, now - std::chrono::minutes(90)));
    // Eighteen edits saved within one minute, two seconds apart.
    const auto minute = std::chrono::floor<std::chrono::minutes>(now - std::chrono::minutes(30));
    constexpr int EDITS = 18;
    for (int i = 0; i < EDITS; ++i) {
        ASSERT_TRUE(kavro_core::history::record(project_dir(), {fmt::format("Edit {}", i)}, three,
                                                minute + std::chrono::seconds(2 * i)));
    }
    kavro_test::put(project_dir() / "project.json", bj::serialize(three));
    start();
    menu_of("Spice market");
    click("Restore points\u2026", Role::Button);
    const std::string count = fmt::format("{} restore points, newest first", EDITS + 2);
    ASSERT_TRUE(support::frames_until([&] { frames(1); }, [&] { return node(count); }));
    std::vector<ui::a11y::Node> restores;
    for (const auto& n : app->a11y().nodes()) {
        if (n.role == Role::Button && n.label.starts_with("Restore ") && n.label != "Restore points\u2026") {
            restores.push_back(n);
        }
    }
    ASSERT_EQ(restores.size(), static_cast<std::size_t>(EDITS + 2)) << "every point has its row";
    std::set<std::string> labels;
    for (const auto& n : restores) labels.insert(n.label);
    EXPECT_EQ(labels.size(), restores.size()) << "no two rows read the same time";
    EXPECT_TRUE(std::regex_search(restores.front().label, std::regex(" [0-9]{2}:[0-9]{2}:[0-9]{2}$")))
        << restores.front().label;
    EXPECT_NE(node("Before the video was made \u00b7 no video to restore"), nullptr) << "why it can't be restored";
    EXPECT_FALSE(restores.back().enabled);

    // The oldest rows lie below the card until the list is scrolled to them.
    const auto opened = [&] { return node("Opened \u00b7 1 cut \u00b7 0:02"); };
    ASSERT_NE(opened(), nullptr);
    EXPECT_GT(opened()->bounds.max_y, 1000.0f) << "more rows than the card shows";
    window.move_pointer(700, 500);
    ASSERT_TRUE(support::frames_until(
        [&] {
            window.scroll_wheel(0, -3);
            frames(1);
        },
        [&] {
            // To the list's end: the oldest row in sight at its foot.
            const auto* oldest = node("Before the video was made \u00b7 no video to restore");
            return oldest != nullptr && oldest->bounds.max_y < 1000.0f - 16 - 12;
        }));
    frames(2);
    const float row = opened()->bounds.center_y();
    std::optional<ui::a11y::Node> restore;
    for (const auto& n : app->a11y().nodes()) {
        if (n.role == Role::Button && n.label.starts_with("Restore ") && n.label != "Restore points\u2026" &&
            (!restore || std::abs(n.bounds.center_y() - row) < std::abs(restore->bounds.center_y() - row))) {
            restore = n;
        }
    }
    ASSERT_TRUE(restore);
    ASSERT_TRUE(restore->enabled) << restore->label;
    window.click(*drive, restore->bounds.center_x(), restore->bounds.center_y());
    frames(3);
    // The question under the row is moved into sight: the card keeps 16 points from the window's foot, the list
    // 12 from the card's.
    const auto* yes = node("Yes, restore", Role::Button);
    ASSERT_NE(yes, nullptr);
    EXPECT_LE(yes->bounds.max_y, 1000.0f - 16 - 12);
    click("Yes, restore", Role::Button);
    ASSERT_TRUE(support::frames_until([&] { frames(1); },
                                      [&] {
                                          const auto project = kavro_core::json::parse(
                                              kavro_test::slurp(project_dir() / "project.json"));
                                          return project && project->as_object().at("items").as_array().size() == 1;
                                      }));
}

// Settings › General lists the owner's archived chats; Restore brings one back, Delete asks first in a dialog.
TEST_F(ChatRows, AnArchivedChatIsRestoredOrDeletedFromSettingsAfterItsDialog) {
    const std::string id = saved("Old notes", bj::array{bj::object{{"type", "user"}, {"text", "notes"}}});
    start();
    const auto archive = [&] {
        ASSERT_TRUE(app->run_command("chatArchive:" + id));
        frames(3);
    };
    archive();
    app->settings_sheet().open_settings(account::LOOK_PAGE);
    frames(2);
    EXPECT_NE(node("Archived chats"), nullptr);
    EXPECT_EQ(node("Honey that never spoils \u2014 first try"), nullptr) << "no sample rows";
    click("Restore Old notes", Role::Button);
    frames(3);
    EXPECT_FALSE(file_of(id).contains("archived") && file_of(id).at("archived").as_bool());
    EXPECT_NE(node("No archived chats"), nullptr);

    archive();
    frames(2);
    click("Delete Old notes", Role::Button);
    EXPECT_NE(node("Delete this chat?"), nullptr) << "asked in a dialog";
    EXPECT_TRUE(fs::exists(chats() / (id + ".json")));
    click("Cancel", Role::Button);
    EXPECT_EQ(node("Delete this chat?"), nullptr);
    EXPECT_TRUE(fs::exists(chats() / (id + ".json")));
    click("Delete Old notes", Role::Button);
    click("Delete", Role::Button);
    frames(4);
    EXPECT_FALSE(fs::exists(chats() / (id + ".json")));
    EXPECT_NE(node("No archived chats"), nullptr);
}

// Who answers is decided once, from what is set up and the composer's pick, and every label names the same AI.
TEST_F(ChatRows, ThePillTheModelMenuAndSettingsNameTheAiThatAnswers) {
    saved("Hello", bj::array{bj::object{{"type", "user"}, {"text", "hi"}}});
    start();
    auto& keys = *app->editor_services().net.keys;
    struct Case {
        std::string_view name;
        chat::agent_chat::SetUp set_up;
        bool gemini_key;
        chat::agent_run::Provider pick;
        std::size_t model;
        std::string_view answers, account, tick;
    };
    using chat::agent_run::Provider;
    const Case cases[] = {
        {"nothing set up", {false, false}, false, Provider::ClaudeCli, 0, "No AI set up", "Not set up", ""},
        {"Claude only",
         {true, false},
         false,
         Provider::ClaudeCli,
         1,
         "Claude \u00b7 Opus",
         "Your Claude login",
         "Opus answers"},
        {"Gemini key only",
         {false, false},
         true,
         Provider::ClaudeCli,
         0,
         "Gemini \u00b7 Flash-Lite",
         "Not set up \u00b7 Gemini answers",
         ""},
        {"ChatGPT only",
         {false, true},
         false,
         Provider::CodexCli,
         0,
         "ChatGPT \u00b7 ChatGPT default",
         "Your ChatGPT login",
         "ChatGPT default answers"},
        {"Claude and Gemini, Gemini picked",
         {true, false},
         true,
         Provider::GeminiKey,
         1,
         "Gemini \u00b7 Flash",
         "Your Gemini key",
         "Flash answers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ASSERT_TRUE(keys.save(KeyField::GeminiApiKey, c.gemini_key ? "AIza-test" : ""));
        (void)keys.load();
        app->chat->agent.set_up = c.set_up;
        app->chat->provider = c.pick;
        app->chat->model = c.model;
        frames(2);
        EXPECT_NE(node(c.answers), nullptr) << "the pill";
        click("Choose the AI");
        EXPECT_NE(node(c.account), nullptr) << "the menu's line";
        if (!c.tick.empty()) {
            EXPECT_NE(node(c.tick), nullptr);
        }
        std::size_t ticks = 0;
        for (const auto& n : app->a11y().nodes()) {
            static const std::set<std::string> TICKS = {
                "Sonnet answers",          "Opus answers",       "Haiku answers", "Fable answers",
                "ChatGPT default answers", "Flash-Lite answers", "Flash answers"};
            ticks += n.role == Role::Label && TICKS.contains(n.label);
        }
        EXPECT_EQ(ticks, c.tick.empty() ? 0u : 1u) << "a tick only on the model that answers";
        click("Choose the AI");
        app->settings_sheet().open_settings(account::LOOK_PAGE);
        frames(2);
        std::size_t named = 0;
        for (const auto& n : app->a11y().nodes()) named += n.label == c.answers;
        EXPECT_EQ(named, 2u) << "the pill and Settings \u203a General's chip";
        app->settings_sheet().close();
        frames(2);
    }
}

// A script sent in the window is made by the AI the pill names: a command-line AI the look found ready makes the
// parts wherever its program is, and one whose program is there but that the look did not find ready makes none.
TEST_F(ChatRows, AScriptSentInTheWindowIsMadeByTheAiThePillNames) {
    const std::string script =
        "The ocean covers most of our planet and holds most of its life. Whales sing across thousands of miles of "
        "water. Coral reefs are home to a quarter of all sea life. Storms begin as warm air rising over the waves. "
        "Fishermen have read the tides for centuries. Tonight the sea is calm again, and the boats come home.";
    const fs::path bin = data / "bin";
    fs::create_directories(bin);
    fs::create_directories(data / "home");
    kavro_test::EnvGuard env;
    env.set("PATH", bin.string());
    env.set("HOME", (data / "home").string());
    env.set("SHELL", "/bin/sh");
    start();
    ASSERT_TRUE(app->editor_services().net.keys->save(KeyField::PexelsApiKey, "px"));
    struct Case {
        std::string_view name;
        chat::agent_chat::SetUp set_up;
        bool claude_program;
        std::string_view pill, said;
    };
    const Case cases[] = {
        {"Claude ready, its program elsewhere", {true, false}, false, "Claude \u00b7 Sonnet", "Got the script"},
        {"Claude's program here, not ready",
         {false, false},
         true,
         "No AI set up",
         "No AI is set up for the parts (Claude). Set one up in Settings \u203a AI & keys, then press Continue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        if (c.claude_program) kavro_test::script(bin / "claude", "exit 0\n");
        chat::screens::new_chat(*app->chat);
        app->chat->agent.set_up = c.set_up;
        app->chat->provider = chat::agent_run::Provider::ClaudeCli;
        app->chat->model = 0;
        frames(2);
        EXPECT_NE(node(c.pill), nullptr) << "the pill";
        // Typed into the box, as the owner types it.
        app->chat->focus_composer = true;
        frames(2);
        window.type_text(*drive, script);
        frames(2);
        ASSERT_EQ(app->chat->composer, script);
        click("Send prompt", Role::Button);
        ASSERT_TRUE(app->chat->held);
        std::vector<std::string> texts;
        for (const auto& e : app->chat->held->doc.as_object().at("events").as_array()) {
            if (e.at("type") == "ai-text") texts.emplace_back(e.at("text").as_string());
        }
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_TRUE(texts.front().starts_with(c.said)) << texts.front();
    }
}

}  // namespace
}  // namespace chat_rows_test
