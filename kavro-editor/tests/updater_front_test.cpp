/*
 * Checks the updater front from its small parts up to a signed feed on a local HTTPS server. The
 * log and the memory of failed versions are tested through the files they leave in a fresh folder.
 * The front is then started with a maker that builds the updater; a check runs that updater, which
 * reports through the hook it was given, and the tests read the result back as status, log lines
 * and call counts. Most fronts run synchronously, so a check is over when the call returns, and
 * one test uses a background check to see how overlapping calls behave. Time is moved by hand
 * where the schedule matters.
 */
#include "kavro_core/base64.h"
#include "kavro_editor/updates/failed.h"
#include "kavro_editor/updates/front.h"
#include "kavro_editor/updates/log.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace update = kavro_net::update;
namespace updates = kavro_editor::updates;
using update::UpdateState;
using update::UpdateStatus;
using namespace std::chrono_literals;

// An unreadable file gives "(none)", so it cannot be mistaken for an empty one and shows up
// plainly in a failed comparison.
std::string read(const fs::path& path) { return kavro_os::read_all(path).value_or(std::string("(none)")); }

// Binary mode keeps line feeds as they are, which the byte counts below rely on. An existing file
// is replaced, not added to.
void write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The log's lines without their time stamps.
std::vector<std::string> entries(const fs::path& path) {
    std::vector<std::string> out;
    std::istringstream in(read(path));
    for (std::string line; std::getline(in, line);) {
        // The stamp holds no space, so the cut is at the first one: "2026-03-01T09:30:12.345Z
        // checking 1.2.0" gives "checking 1.2.0". A line without a space is kept whole, so an
        // unreadable log comes back as the single entry "(none)".
        const auto space = line.find(' ');
        out.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return out;
}

TEST(UpdateLog, StatusLinesNameStateVersionsAndError) {
    UpdateStatus checking{.version = "1.2.0", .state = UpdateState::Checking};
    UpdateStatus ready{.version = "1.2.0", .new_version = "1.3.0", .state = UpdateState::Ready};
    UpdateStatus offline{.version = "1.2.0",
                         .message = "Couldn\u2019t reach the update server. Check the internet connection.",
                         .detail = "Offline",
                         .kind = update::ErrorKind::Offline,
                         .state = UpdateState::Error};
    // Neither kind nor message is set. The line then says "other" and ends in the space after the
    // colon, and without a detail there are no brackets.
    UpdateStatus bare{.version = "1.2.0", .state = UpdateState::Error};
    const struct {
        UpdateStatus status;
        std::string line;
    } cases[] = {
        {checking, "checking 1.2.0"},
        {ready, "ready 1.2.0 \u2192 1.3.0"},
        {offline,
         "error 1.2.0 offline: Couldn\u2019t reach the update server. Check the internet connection. [Offline]"},
        {bare, "error 1.2.0 other: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(updates::log::status_line(c.status), c.line);
    }
    // The input is in milliseconds since the Unix epoch, so its last three digits, 345, become the
    // fraction of the second.
    EXPECT_EQ(updates::log::utc_stamp(1772357412345), "2026-03-01T09:30:12.345Z");
}

TEST(UpdateLog, RepeatedStatusIsWrittenOnceAndNotesDoNotReset) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-updlog");
    updates::log::UpdateLog log(data / updates::log::FILE_NAME);
    const UpdateStatus checking{.version = "1.2.0", .state = UpdateState::Checking};
    log.status(checking);
    log.note("updates are paused by Kavro: no check");
    // A status is compared with the last status, not with the last line. The note in between
    // therefore does not make this second "checking" worth writing.
    log.status(checking);
    log.status(UpdateStatus{.version = "1.2.0", .state = UpdateState::Latest});
    EXPECT_EQ(entries(log.path()),
              (std::vector<std::string>{"checking 1.2.0", "updates are paused by Kavro: no check", "latest 1.2.0"}));
    const auto text = read(log.path());
    // 24 characters of stamp and the space after it make 25, so the two positions read below
    // exist. The first dash follows the four-digit year and the Z closes the stamp at index 23.
    ASSERT_GE(text.size(), 25u);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[23], 'Z') << text;
}

TEST(UpdateLog, AnOversizedLogIsCutToItsNewestLines) {
    const struct {
        const char* name;
        std::string content;
        std::string first_kept;
    } cases[] = {
        {"lines",
         [] {
             std::string s;
             // A line is 37 bytes long, so the loop stops after 3244 of them, at 120,028 bytes,
             // well over what the log keeps.
             for (int i = 0; s.size() < 120'000; ++i) s += fmt::format("2026-01-01T00:00:00.000Z line {:06}\n", i);
             return s;
         }(),
         ""},
        {"no line feed in the tail", std::string(60'000, 'a') + "\n" + std::string(60'000, 'b'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-updlog");
        const fs::path path = data / updates::log::FILE_NAME;
        // The file is oversized before the log opens it, as it would be after an earlier run.
        write(path, c.content);
        updates::log::UpdateLog log(path);
        log.note("quit: the update goes in");
        const auto text = read(path);
        // Up to 50,000 bytes of old text may stay, plus the new line. That line takes 24 bytes of
        // stamp and 26 of text, 50 in all, so 60 leaves some room.
        EXPECT_LE(text.size(), 50'000u + 60u);
        EXPECT_TRUE(text.ends_with(" quit: the update goes in\n"));
        // Takes the new line off the end, its text and then the 24 characters of its stamp, to
        // leave what survived of the old content.
        const auto kept = text.substr(0, text.size() - std::string_view(" quit: the update goes in\n").size() - 24);
        if (std::string_view(c.name) == "lines") {
            ASSERT_FALSE(kept.empty());
            // The first surviving line has to be whole, so the cut falls on a line boundary and
            // not at the exact byte. The next check shows that the survivors are the unchanged end
            // of the old log.
            EXPECT_TRUE(kept.starts_with("2026-01-01T00:00:00.000Z line ")) << kept.substr(0, 40);
            EXPECT_TRUE(c.content.ends_with(kept));
        } else {
            // The last 50,000 bytes are all "b", in the middle of one 60,000-byte line. There is
            // no line start to cut at, so the whole tail goes rather than leave half a line.
            EXPECT_TRUE(kept.empty()) << "nothing of a tail without a line feed is kept";
        }
    }
}

// A tag is three numbers with dots between them and, if there is a hyphen, a suffix that may hold
// letters, digits, dots and further hyphens. An empty suffix, an underscore, an empty number or a
// fourth number makes it no tag.
TEST(FailedVersions, VersionTags) {
    const struct {
        const char* text;
        bool tag;
    } cases[] = {{"1.4.0", true},         {"1.4.0-beta.2", true}, {"10.0.12-rc-1", true},
                 {"1.4", false},          {"latest", false},      {"1.4.0-", false},
                 {"1.4.0-beta_2", false}, {"1..0", false},        {"1.4.0.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(updates::failed::is_version_tag(c.text), c.tag);
    }
}

TEST(FailedVersions, MarkersBecomeTheMemoryInNameOrder) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-failed");
    const fs::path file = data / updates::failed::FILE_NAME;
    // A marker says everything in its name; its content is empty.
    write(data / "update-failed-1.4.0", "");
    write(data / "update-failed-1.3.9-beta.1", "");
    write(data / "update-failed-latest", "");
    // Loading takes the markers in: their versions go to the file, and the markers are deleted.
    // "1.3.9-beta.1" sorts before "1.4.0", so 1.4.0 is handled last and is the one left as untold.
    auto memory = updates::failed::FailedVersions::load(data);
    EXPECT_EQ(read(file), R"({"versions":["1.3.9-beta.1","1.4.0"],"untold":"1.4.0"})");
    EXPECT_FALSE(fs::exists(data / "update-failed-1.4.0"));
    EXPECT_FALSE(fs::exists(data / "update-failed-1.3.9-beta.1"));
    EXPECT_TRUE(fs::exists(data / "update-failed-latest")) << "a marker without a version stays";
    EXPECT_TRUE(memory.has("1.4.0"));
    // Versions are matched whole; the beginning of a held one does not count.
    EXPECT_FALSE(memory.has("1.4"));

    // A marker for a version already held: the list stays, untold moves to it.
    write(data / "update-failed-1.3.9-beta.1", "");
    memory = updates::failed::FailedVersions::load(data);
    EXPECT_EQ(read(file), R"({"versions":["1.3.9-beta.1","1.4.0"],"untold":"1.3.9-beta.1"})");

    // This version is both in the list and untold, so forgetting it removes it from both places
    // and the untold field disappears from the file.
    memory.forget("1.3.9-beta.1");
    EXPECT_EQ(read(file), R"({"versions":["1.4.0"]})");
    // Forgetting a version that is not held leaves the file as it was.
    memory.forget("2.0.0");
    EXPECT_EQ(read(file), R"({"versions":["1.4.0"]})");
}

TEST(FailedVersions, DamagedFileCountsAsEmptyAndIsLeftAlone) {
    // Three kinds of damage: a string where the list belongs, text that is not JSON, and a list
    // holding a number. No markers lie in the folder, so loading has nothing new to store.
    for (const std::string damaged : {R"({"versions":"1.4.0"})", "not json", R"({"versions":[1]})"}) {
        SCOPED_TRACE(damaged);
        const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-failed");
        write(data / updates::failed::FILE_NAME, damaged);
        const auto memory = updates::failed::FailedVersions::load(data);
        EXPECT_TRUE(memory.versions().empty());
        EXPECT_FALSE(memory.untold());
        EXPECT_EQ(read(data / updates::failed::FILE_NAME), damaged);
    }
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-failed");
    write(data / updates::failed::FILE_NAME, R"(["1.2.0"],"x")");
    // The memory may also be stored as an array: first the list of versions, then the untold one.
    // It is read like the object form.
    write(data / updates::failed::FILE_NAME, R"([["1.2.0"],"1.2.0"])");
    const auto pair = updates::failed::FailedVersions::load(data);
    EXPECT_TRUE(pair.has("1.2.0"));
    EXPECT_EQ(pair.untold(), "1.2.0");
}

// A platform updater that counts its calls; its check may be held until the test lets it go.
struct Probe {
    // Guards the fields below. The condition variable serves both directions: the updater
    // announces that it is inside a check, and the test announces that the hold is over.
    std::mutex mutex;
    std::condition_variable changed;
    int checks = 0;
    std::vector<bool> automatic;
    bool hold = false;
    bool in_check = false;
    bool install_answer = false;
    UpdateStatus next{.version = "1.2.0", .state = UpdateState::Latest};
};

class ProbeUpdater final : public updates::AppUpdater {
  public:
    ProbeUpdater(std::shared_ptr<Probe> probe, updates::StatusHook hook) : probe_(std::move(probe)), hook_(hook) {}
    UpdateStatus status() override { return {.version = "1.2.0"}; }
    UpdateStatus check(bool automatic) override {
        std::unique_lock lock(probe_->mutex);
        ++probe_->checks;
        probe_->automatic.push_back(automatic);
        probe_->in_check = true;
        probe_->changed.notify_all();
        // With no hold the predicate is already true and the check runs straight through.
        // Otherwise the wait gives up the mutex, so the test can get in to clear `hold`, and a
        // stray wake-up just waits again.
        probe_->changed.wait(lock, [&] { return !probe_->hold; });
        probe_->in_check = false;
        // Read after the wait, so a status set during the hold is the one reported.
        const auto next = probe_->next;
        // Released before the hook runs, so code reached from the hook can take the mutex, as
        // `Front::checks` does.
        lock.unlock();
        hook_(next);
        return next;
    }
    bool install() override { return probe_->install_answer; }
    bool install_on_quit() override { return probe_->install_answer; }
    void clean_up() override {}

  private:
    std::shared_ptr<Probe> probe_;
    updates::StatusHook hook_;
};

struct Front {
    explicit Front(bool synchronous = true) : data(kavro_os::folders::fresh_temp_dir("kavro-front")) {
        const updates::UpdaterMaker make = [p = probe](const updates::StatusHook& hook, const updates::SharedFailed&) {
            return std::make_unique<ProbeUpdater>(p, hook);
        };
        // The clocks are passed as functions that read the fields of this object, so a test moves
        // time by changing `wall` or `mono`. They hold `this`, so a Front must stay where it was
        // made.
        front = updates::Updates::start(
            {.version = "1.2.0", .base = "https://updates.example.invalid/editor"}, data, make, synchronous,
            [this] { return wall; }, [this] { return mono; });
    }
    int checks() {
        // With a background check the counter is raised on another thread.
        const std::lock_guard lock(probe->mutex);
        return probe->checks;
    }
    fs::path data;
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::uint64_t wall = 1'800'000'000'000;
    std::chrono::steady_clock::time_point mono{std::chrono::hours(1000)};
    // Declared last and so destroyed first, while the probe and the clocks it reads still exist.
    std::unique_ptr<updates::Updates> front;
};

TEST(UpdaterFront, ChecksTenSecondsAfterStartThenEveryFourHoursAndAfterSleep) {
    Front f;
    std::vector<std::chrono::milliseconds> asked;
    f.front->set_frames([&](std::chrono::milliseconds delay) { asked.push_back(delay); });
    // The first tick starts the ten-second wait and asks for a frame in 10s. At nine seconds 1s is
    // left, and at ten the first check runs.
    f.front->tick(false);
    EXPECT_EQ(f.checks(), 0) << "the first frame does not check";
    f.mono += 9s;
    f.wall += 9'000;
    f.front->tick(false);
    EXPECT_EQ(f.checks(), 0);
    f.mono += 1s;
    f.wall += 1'000;
    f.front->tick(false);
    EXPECT_EQ(f.checks(), 1);
    // Frames keep coming: the wall clock moves a little between two of them.
    f.mono += 3h;
    // Just one second, although the monotonic clock moved three hours. A large jump of the wall
    // clock between two ticks counts as sleep, as the last step shows, and would start a check
    // here.
    f.wall += 1'000;
    f.front->tick(false);
    EXPECT_EQ(f.checks(), 1) << "the four-hour timer is not due";
    f.front->check(false);
    EXPECT_EQ(f.checks(), 2);
    // Now four hours after the timer's own check at ten seconds, and one hour after the user's. A
    // check here shows that the timer counts from the former.
    f.mono += 1h;
    f.wall += 1'000;
    f.front->tick(false);
    EXPECT_EQ(f.checks(), 3) << "a check the user asked for does not move the timer";
    // An hour asleep: the wall clock jumps, the monotonic clock does not.
    f.wall += 3'600'000;
    f.front->tick(false);
    EXPECT_EQ(f.checks(), 4);
    // In order: the timer, the user, the timer again, and the wake from sleep, which counts as
    // automatic.
    EXPECT_EQ(f.probe->automatic, (std::vector<bool>{true, false, true, true}));
    // Idle frames come until the next check: the time left, at most a minute.
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0], 10s);
    EXPECT_EQ(asked[1], 1s);
    // Nearly four hours are left after the first check, but the wait asked for is capped at a
    // minute.
    EXPECT_EQ(asked[2], 60s);
    EXPECT_EQ(asked[5], 60s);
    EXPECT_EQ(f.front->status().state, UpdateState::Latest);
    const auto lines = entries(f.data / updates::log::FILE_NAME);
    // Four checks found the same "latest", which is logged once. The other line is the one written
    // at the start.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("Kavro 1.2.0 (" + kavro_os::process::arch() +
                                     ") \u2014 feed check, from "
                                     "updates.example.invalid/editor"))
        << lines[0];
    EXPECT_EQ(lines[1], "latest 1.2.0");
}

TEST(UpdaterFront, PausedRulesSkipTheCheckAndMinimumVersionBlocks) {
    Front f;
    std::optional<update::UpdateRules> answer = update::UpdateRules{.paused = true};
    // The source reads `answer` by reference, so the test changes the rules between checks by
    // assigning to it.
    f.front->set_rules_source([&] { return answer; });
    f.front->check(false);
    f.front->check(true);
    EXPECT_EQ(f.checks(), 0);
    EXPECT_EQ(entries(f.data / updates::log::FILE_NAME).back(), "updates are paused by Kavro: no check");
    // The start line and two pause notes, one for each skipped check. Notes, unlike statuses, are
    // written again when repeated.
    EXPECT_EQ(entries(f.data / updates::log::FILE_NAME).size(), 3u);

    // The running version is 1.2.0. Only a minimum above it blocks: 2.0.0 does, while an equal or
    // lower one, none at all, or text that is not a version does not.
    const struct {
        std::optional<std::string> min;
        std::optional<std::string> note;
    } cases[] = {{"2.0.0", "Please update."},
                 {"1.2.0", std::nullopt},
                 {"1.1.9", std::nullopt},
                 {std::nullopt, std::nullopt},
                 {"nonsense", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.min.value_or("(none)"));
        answer = update::UpdateRules{.note = "Please update.", .min_version = c.min};
        f.front->check(false);
        EXPECT_EQ(f.front->must_update(), c.note);
    }
    // A failing rules request keeps the last rules.
    answer.reset();
    f.front->check(false);
    // The value from the last row of the table, still in force although the request just made
    // returned nothing.
    EXPECT_EQ(f.front->rules()->min_version, "nonsense");
}

TEST(UpdaterFront, OneCheckAtATimeAndInstallNeverWaitsForIt) {
    Front f(false);
    {
        // The hold has to be in place before the check starts, or the background check could
        // finish before the calls below overlap with it.
        const std::lock_guard lock(f.probe->mutex);
        f.probe->hold = true;
        f.probe->next = {.version = "1.2.0", .new_version = "1.3.0", .state = UpdateState::Ready};
        f.probe->install_answer = true;
    }
    f.front->check(false);
    {
        std::unique_lock lock(f.probe->mutex);
        // Waits until the updater is truly inside its check. The limit of 60 seconds turns a check
        // that never starts into a failure instead of a hang.
        ASSERT_TRUE(f.probe->changed.wait_for(lock, 60s, [&] { return f.probe->in_check; }));
    }
    f.front->check(false);
    // Both install calls answer no at once rather than wait. If they waited, this thread would
    // never reach the lines that release the hold.
    EXPECT_FALSE(f.front->install(false)) << "a running check holds the updater";
    EXPECT_FALSE(f.front->install_on_quit());
    {
        const std::lock_guard lock(f.probe->mutex);
        f.probe->hold = false;
    }
    f.probe->changed.notify_all();
    // Polls for at most 6000 times 10 ms, one minute, so a check that does not end fails the
    // assertion below.
    for (int i = 0; i < 6000 && f.front->busy(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(f.front->busy());
    EXPECT_EQ(f.checks(), 1) << "the second press was dropped";
    // The refusals during the check were not deferrals, so the status carries no such mark yet.
    EXPECT_FALSE(f.front->status().deferred);
    // The same updater would now agree to install, but the argument puts it off: the answer is no
    // and the status is marked deferred.
    EXPECT_FALSE(f.front->install(true));
    EXPECT_TRUE(f.front->status().deferred);
    EXPECT_TRUE(f.front->install(false));
    // Taking the request also clears it, so a started install leads to one quit and the second
    // call finds nothing.
    EXPECT_TRUE(f.front->take_quit_request());
    EXPECT_FALSE(f.front->take_quit_request());
}

TEST(UpdaterFront, OffNeverChecksAndSaysWhy) {
    for (const bool no_address : {false, true}) {
        SCOPED_TRACE(no_address);
        const auto front = updates::Updates::off("1.0.0", no_address);
        front->tick(false);
        front->check(false);
        EXPECT_FALSE(front->busy());
        EXPECT_FALSE(front->next_check());
        EXPECT_FALSE(front->install(false));
        EXPECT_FALSE(front->install_on_quit());
        // The front stays off in both rows, but the sentence for the user depends on the reason
        // given.
        EXPECT_EQ(update::update_line(front->status()),
                  no_address ? "This build has no update address (only release builds update themselves)."
                             : "Updates work in the installed app only.");
    }
    const auto insecure = updates::Updates::from_env(kavro_os::folders::fresh_temp_dir("kavro-front"), "1.2.0",
                                                     "http://updates.example.invalid", "key", nullptr);
    // Given this http address, the front comes out off and marked as having no update address, the
    // same state as the second row above.
    EXPECT_EQ(insecure->status().state, UpdateState::Unsupported);
    EXPECT_TRUE(insecure->status().no_address.value_or(false));
}

TEST(UpdaterFront, OffWithARulesSourceAsksTheRulesAloneAndStaysUnsupported) {
    const auto front = updates::Updates::off("1.0.0", true);
    int asked = 0;
    front->set_rules_source([&asked] {
        ++asked;
        // In order: the note, the minimum version and whether updates are paused. The running
        // 1.0.0 is below 1.5.0, so once these rules arrive the note is shown as a demand to
        // update.
        return std::optional<update::UpdateRules>(update::UpdateRules{"Too old.", "1.5.0", false});
    });
    ASSERT_TRUE(front->next_check()) << "the first ask is scheduled";
    // This front runs on the real clock, so the test asks for more than five seconds rather than
    // an exact time.
    EXPECT_GT(*front->next_check(), std::chrono::steady_clock::now() + 5s);
    front->tick(false);
    EXPECT_EQ(asked, 0) << "not on the first frame";
    EXPECT_FALSE(front->must_update());
    // An asked-for check does not wait for the schedule. It fetches the rules, while the status
    // below stays Unsupported because there is no updater to run.
    front->check(false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(front->must_update(), "Too old.");
    EXPECT_EQ(front->status().state, UpdateState::Unsupported);
    EXPECT_FALSE(front->install(false));
    // Taking the source away ends the asking.
    front->set_rules_source(nullptr);
    EXPECT_FALSE(front->next_check());
    front->check(false);
    EXPECT_EQ(asked, 1);
}

TEST(UpdaterFront, WhatsNewAndFailedNoticeShowUntilSeen) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-front");
    // Written as version 1.1.0 would before it updates to 1.2.0; the front started below as 1.2.0
    // then finds notes for its own version.
    updates::whats_new::WhatsNew(data, "1.1.0").remember("1.2.0", "Faster export.");
    write(data / "update-failed-1.2.1", "");
    const updates::UpdaterMaker make = [](const updates::StatusHook& hook, const updates::SharedFailed&) {
        return std::make_unique<ProbeUpdater>(std::make_shared<Probe>(), hook);
    };
    auto front = updates::Updates::start({.version = "1.2.0", .base = "https://u.example.invalid"}, data, make, true);
    // No check has run yet: both notices come from the files in the folder when the front starts.
    auto status = front->status();
    ASSERT_TRUE(status.whats_new);
    EXPECT_EQ(status.whats_new->first, "1.2.0");
    EXPECT_EQ(status.whats_new->second, "Faster export.");
    EXPECT_EQ(status.failed_version, "1.2.1");
    EXPECT_EQ(update::update_line(status),
              "Kavro 1.2.1 didn\u2019t start, so Kavro is back on 1.2.0. Check now tries it "
              "again.");
    EXPECT_TRUE(entries(data / updates::log::FILE_NAME)[0].ends_with("; the update to 1.2.1 did not start"));
    // Seeing the notices ends them without losing what they rest on. Version 1.2.1 stays in the
    // failed list and just stops being untold, and the notes stay in their file with a seen mark.
    front->seen();
    status = front->status();
    EXPECT_FALSE(status.whats_new);
    EXPECT_FALSE(status.failed_version);
    EXPECT_EQ(read(data / updates::failed::FILE_NAME), R"({"versions":["1.2.1"]})");
    EXPECT_EQ(read(data / updates::whats_new::FILE_NAME),
              R"({"version":"1.2.0","notes":"Faster export.","seen":true})");
}

// An Ed25519 key made for the test.
class SigningKey {
  public:
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
    [[nodiscard]] std::string public_text() const {
        // An Ed25519 public key is 32 raw bytes. With the 12-byte header in front that makes 44
        // bytes, which base64 turns into 60 characters.
        std::string raw(32, '\0');
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        // The length is given because the header ends in a zero byte. Without it the string would
        // stop there and come out one byte short.
        static const std::string header("\x30\x2A\x30\x05\x06\x03\x2B\x65\x70\x03\x21\x00", 12);
        return kavro_core::base64::encode(header + raw);
    }
    [[nodiscard]] std::string sign(std::string_view text) const {
        // An Ed25519 signature is 64 bytes long, so the buffer has its final size before signing.
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // No digest is named because Ed25519 hashes the message itself. For the same reason the
        // text goes in with a single call and not piece by piece.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(text.data()), text.size());
        return kavro_core::base64::encode(signature);
    }

  private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// A loopback feed whose manifest and signature the test sets.
struct LoopbackFeed {
    LoopbackFeed() {
        server.route("GET", "/feed/latest-linux.json", [this](const kavro_net::testing::Asked&) {
            // The body is read when a request comes in, not when the route is set, so one route
            // serves whatever manifest was set last. The route holds `this`, so the feed must stay
            // where it was made.
            const std::lock_guard lock(mutex);
            return kavro_net::testing::Answer{.content_type = "application/json", .body = body};
        });
    }
    void serve(const std::string& manifest, const std::string& signature) {
        {
            const std::lock_guard lock(mutex);
            body = manifest;
        }
        // The name of the signature file is worked out from the manifest text as well as its name,
        // so the route has to be set again for a new manifest.
        server.route("GET", "/feed/" + update::sig_name("latest-linux.json", manifest),
                     [signature](const kavro_net::testing::Asked&) {
                         return kavro_net::testing::Answer{.content_type = "text/plain", .body = signature};
                     });
    }
    static std::string manifest(std::string_view version) {
        // Doubled braces stand for single ones in the format string. The architecture is this
        // machine's, so the file entry applies to it. 86 letters and "==" make 88 characters, the
        // base64 length of a 64-byte SHA-512 value.
        return fmt::format(R"({{"version":"{}","files":[{{"arch":"{}","url":"files/Kavro-{}.tar.xz","sha512":"{}",)"
                           R"("size":1234}}],"notes":"Faster export."}})",
                           version, updates::feed_arch(), version, std::string(86, 'A') + "==");
    }
    kavro_net::testing::TestServer server{kavro_net::testing::Scheme::Https};
    // Declared after the server because it needs the server's CA file to accept its certificate
    // over HTTPS.
    kavro_net::http::HttpClient client{kavro_net::http::HttpOptions{.timeout = 20s, .ca_file = server.ca_file()}};
    std::mutex mutex;
    std::string body;
};

TEST(FeedChecker, ReportsWhatTheSignedFeedOffers) {
    const SigningKey key;
    const SigningKey stranger;
    LoopbackFeed feed;
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-feed");
    // Has to exist before the front starts, since markers are taken in at that point. It makes
    // 1.4.0 a failed version for the last three rows.
    write(data / "update-failed-1.4.0", "");
    const std::string base = feed.server.url("/feed");
    const updates::UpdateConfig config{.version = "1.2.0", .base = base, .key = key.public_text()};
    const updates::UpdaterMaker make = [&](const updates::StatusHook& hook, const updates::SharedFailed& failed) {
        // The checker gets the same failed-version memory as the front. Config and feed are held
        // by reference, and both are declared before the front and so outlive it.
        return std::make_unique<updates::FeedChecker>(config, update::http_fetch(feed.client), failed, updates::now_ms,
                                                      hook);
    };
    auto front = updates::Updates::start(config, data, make, true);

    // The order of the rows matters, as they share one front. An automatic check passes over the
    // failed 1.4.0 and reports Latest; an asked-for check offers it and forgets the failure; the
    // automatic check after that offers it too.
    const struct {
        const char* name;
        std::string version;
        bool good_signature;
        bool automatic;
        UpdateState state;
        std::optional<update::ErrorKind> kind;
    } cases[] = {
        {"newer", "1.3.0", true, true, UpdateState::Available, std::nullopt},
        {"same version", "1.2.0", true, true, UpdateState::Latest, std::nullopt},
        {"older", "1.1.0", true, false, UpdateState::Latest, std::nullopt},
        {"signed by another key", "1.3.1", false, true, UpdateState::Error, update::ErrorKind::Signature},
        {"failed version, automatic", "1.4.0", true, true, UpdateState::Latest, std::nullopt},
        {"failed version, check now", "1.4.0", true, false, UpdateState::Available, std::nullopt},
        {"after check now it is offered again", "1.4.0", true, true, UpdateState::Available, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = LoopbackFeed::manifest(c.version);
        // In the row signed by the other key the manifest is well formed and newer, so the
        // signature alone turns the offer into an error.
        feed.serve(body, (c.good_signature ? key : stranger).sign(body));
        front->check(c.automatic);
        const auto status = front->status();
        EXPECT_EQ(status.state, c.state) << update::update_line(status);
        EXPECT_EQ(status.kind, c.kind);
        // Set after a failed check as well as after a good one.
        EXPECT_TRUE(status.checked_at);
        if (c.state == UpdateState::Available) {
            EXPECT_EQ(status.new_version, c.version);
            EXPECT_EQ(status.notes, "Faster export.");
            // The manifest gives a relative address, which is resolved under the base:
            // "files/Kavro-1.3.0.tar.xz" ends up below "/feed/".
            EXPECT_EQ(status.manual_url, base + "/files/Kavro-" + c.version + ".tar.xz");
            EXPECT_EQ(update::update_line(status),
                      "Kavro " + c.version + " is out. Update Kavro the way you installed it.");
        }
    }
    // 1.4.0 left the list when the asked-for check tried it again; the list itself stays in the
    // file, empty.
    EXPECT_EQ(read(data / updates::failed::FILE_NAME), R"({"versions":[]})");
    const auto lines = entries(data / updates::log::FILE_NAME);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "available 1.2.0 \u2192 1.3.0"), lines.end());
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.starts_with("error 1.2.0 signature: "); }),
              lines.end());
}

}  // namespace
