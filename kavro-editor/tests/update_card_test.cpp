// The update card in the window's top-right corner: downloading, ready and failed updates, put away with "Later"
// until the state or the version changes, its "What’s new" notes, "Try again" and "Restart to update".
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "kavro_editor/updates/card.h"
#include "kavro_editor/updates/front.h"
#include "support/app_on_project.h"
#include "support/drive.h"

using namespace kavro_editor;
using kavro_net::update::ErrorKind;
using kavro_net::update::UpdateState;
using kavro_net::update::UpdateStatus;
namespace uui = updates::ui;

namespace {

// The running version stays at 1.2.0 and the offered one defaults to 1.3.0. Pass std::nullopt for
// a status that names no new version, as the failed ones here do; such a status cannot say by
// itself what was on offer.
UpdateStatus at(UpdateState state, std::optional<std::string> v = "1.3.0") {
    return UpdateStatus{.version = "1.2.0", .new_version = std::move(v), .state = state};
}

}  // namespace

TEST(UpdateCardWords, EachStateCallsForItsCardOrNone) {
    UpdateStatus downloading = at(UpdateState::Downloading);
    downloading.percent = 40;
    // Copied once the percent is set, so the manual address is the sole difference from the plain
    // download. That pins the missing card on the address.
    UpdateStatus by_hand = downloading;
    by_hand.manual_url = "https://example.invalid/kavro.deb";
    UpdateStatus deferred = at(UpdateState::Ready);
    deferred.deferred = true;
    UpdateStatus failed = at(UpdateState::Error, std::nullopt);
    failed.kind = ErrorKind::Offline;
    struct Case {
        const char* name;
        std::vector<UpdateStatus> before;  // what the memory followed first
        UpdateStatus now;
        bool busy;
        std::optional<std::string> title;
        std::vector<std::string> lines;
    };
    // The error rows share one failed status and differ in what came before. After Available and
    // Checking the error gets a card, so the Checking in between must not wipe the offer from the
    // memory. After Latest, or with no earlier status, the same error stays silent.
    const std::vector<Case> cases{
        {"downloading", {}, downloading, false, "Downloading Kavro 1.3.0", {"40 %"}},
        {"a download by hand shows none", {}, by_hand, false, std::nullopt, {}},
        {"ready", {}, at(UpdateState::Ready), false, "Kavro 1.3.0 is ready", {"It installs when you quit Kavro."}},
        {"ready while busy",
         {},
         at(UpdateState::Ready),
         true,
         "Kavro 1.3.0 is ready",
         {"Something is still working \u2014 restart when it is done, or quit Kavro later to install."}},
        {"ready, deferred",
         {},
         deferred,
         false,
         "Kavro 1.3.0 is ready",
         {"Something is still working, so Kavro 1.3.0 installs when you quit."}},
        {"an error after an offer",
         {at(UpdateState::Available), at(UpdateState::Checking)},
         failed,
         false,
         "Couldn\u2019t reach the update server. Check the internet connection.",
         {}},
        {"an error after the newest shows none", {at(UpdateState::Latest)}, failed, false, std::nullopt, {}},
        {"an error before any offer shows none", {}, failed, false, std::nullopt, {}},
        {"available shows none", {}, at(UpdateState::Available), false, std::nullopt, {}},
        {"idle, latest, unsupported show none", {}, at(UpdateState::Unsupported), false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh memory for each row, so an offer followed in one row cannot give a card to an
        // error in the next.
        uui::CardMemory memory;
        for (const UpdateStatus& s : c.before) uui::follow(memory, s);
        // The memory follows the current status too before the card is asked for, in the order in
        // which statuses arrive.
        uui::follow(memory, c.now);
        const auto content = uui::card_content(memory, c.now, c.busy);
        // A mismatch ends the test here, because the checks below dereference both optionals. When
        // both are empty, the row is done.
        ASSERT_EQ(content.has_value(), c.title.has_value());
        if (!content) continue;
        EXPECT_EQ(content->title, *c.title);
        EXPECT_EQ(content->lines, c.lines);
    }
}

TEST(UpdateCardWords, APutAwayCardStaysAwayOnlyWhileItsKeyStays) {
    uui::CardMemory memory;
    UpdateStatus downloading = at(UpdateState::Downloading);
    uui::follow(memory, downloading);
    auto content = uui::card_content(memory, downloading, false);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->key, "Downloading:1.3.0");
    // Putting a card away means storing its key. The key joins state and version, so a change from
    // 40 to 80 percent leaves "Downloading:1.3.0" as it was and the card hidden, while
    // "Ready:1.3.0" no longer matches and shows.
    memory.dismissed = content->key;
    downloading.percent = 80;
    EXPECT_FALSE(uui::card_content(memory, downloading, false)) << "more progress is the same card";
    EXPECT_TRUE(uui::card_content(memory, at(UpdateState::Downloading, "1.4.0"), false)) << "another version";
    const auto ready = uui::card_content(memory, at(UpdateState::Ready), false);
    ASSERT_TRUE(ready) << "the download turned ready";
    EXPECT_EQ(ready->key, "Ready:1.3.0");
}

namespace {

// An updater whose checks publish the status the test sets and whose installs are counted.
class ScriptedUpdater final : public updates::AppUpdater {
  public:
    // Shared by the test and the updater, because the updater itself disappears into the front.
    // The mutex guards `next`; the two counters are atomic and can be read without it.
    struct Script {
        std::mutex mutex;
        UpdateStatus next{.version = "1.2.0"};
        std::atomic<int> checks{0};
        std::atomic<int> installs{0};
    };
    ScriptedUpdater(std::shared_ptr<Script> script, updates::StatusHook hook)
        : script_(std::move(script)), hook_(std::move(hook)) {}
    UpdateStatus status() override { return {.version = "1.2.0"}; }
    UpdateStatus check(bool) override {
        ++script_->checks;
        UpdateStatus next;
        {
            // The lock covers just the copy. The hook runs after it is released, so whatever the
            // hook calls may take the mutex again.
            const std::lock_guard lock(script_->mutex);
            next = script_->next;
        }
        hook_(next);
        return next;
    }
    bool install() override {
        ++script_->installs;
        // Counted but reported as not started, so no quit follows and a test can press the button
        // again.
        return false;
    }
    bool install_on_quit() override { return false; }
    void clean_up() override {}

  private:
    std::shared_ptr<Script> script_;
    updates::StatusHook hook_;
};

struct UpdateCard : support::AppOnProject {
    std::shared_ptr<ScriptedUpdater::Script> script = std::make_shared<ScriptedUpdater::Script>();
    // Not owned: the app holds the front after SetUp, so this pointer must not be used once the
    // app has let it go.
    updates::Updates* front = nullptr;

    void SetUp() override {
        // The base goes first, since the lines below use the `app` and `data` it provides.
        AppOnProject::SetUp();
        // The maker captures its own shared pointer to the script rather than the fixture, so the
        // updater keeps the script alive by itself.
        const updates::UpdaterMaker make = [s = script](const updates::StatusHook& hook, const updates::SharedFailed&) {
            return std::make_unique<ScriptedUpdater>(s, hook);
        };
        auto made = updates::Updates::start({.version = "1.2.0", .base = "https://updates.example.invalid/editor"},
                                            data / "front", make, true);
        // The raw pointer has to be taken before the move, which leaves `made` empty.
        front = made.get();
        app->use_updates(std::move(made));
    }
    // The updater's next check finds `next`.
    void publish(UpdateStatus next) {
        {
            // The lock must end before the check below. The front is synchronous, so the updater's
            // check locks this same mutex on this same thread and would otherwise block on itself.
            const std::lock_guard lock(script->mutex);
            script->next = std::move(next);
        }
        front->check(false);
        frame();
        frame();
    }
    // Gives null when no node carries the label, which is how the tests tell that a card or window
    // is gone.
    const ui::a11y::Node* node(std::string_view label) { return support::last_node(app->a11y(), label); }
    // Presses the middle of the node's bounds through the window instead of calling a handler, so
    // something lying on top would take the click. A missing node records a failure and leaves
    // this helper, but the calling test goes on.
    void click(std::string_view label) {
        const auto* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
        frame();
    }
};

}  // namespace

TEST_F(UpdateCard, ADownloadPutAwayComesBackReadyWithItsNotesAndRestart) {
    UpdateStatus downloading = at(UpdateState::Downloading);
    downloading.percent = 40;
    downloading.notes = "## Kavro 1.3.0\n\n### New\n- **Faster export** \u2014 Exports take half the time.\n";
    publish(downloading);
    const auto* title = node("Downloading Kavro 1.3.0");
    ASSERT_NE(title, nullptr);
    // The limit works out at x = 1064; the title's left edge has to lie to the right of it.
    EXPECT_GT(title->bounds.min_x, 1440 - 16 - 360) << "in the top-right corner";
    EXPECT_NE(node("40 %"), nullptr);
    click("Later");
    EXPECT_EQ(node("Downloading Kavro 1.3.0"), nullptr) << "put away";
    downloading.percent = 70;
    // 70 percent instead of 40, but still Downloading 1.3.0, so the key stored by "Later" still
    // matches.
    publish(downloading);
    EXPECT_EQ(node("Downloading Kavro 1.3.0"), nullptr) << "more progress keeps it away";

    UpdateStatus ready = at(UpdateState::Ready);
    // `at` makes a status without notes, so they are carried over for "What’s new" to have
    // something to show.
    ready.notes = downloading.notes;
    publish(ready);
    EXPECT_NE(node("Kavro 1.3.0 is ready"), nullptr) << "a new state brings the card back";
    EXPECT_NE(node("It installs when you quit Kavro."), nullptr);
    click("What\u2019s new");
    EXPECT_NE(node("What\u2019s new in Kavro 1.3.0"), nullptr);
    // The label is the rendered text: the Markdown stars and the dash between the bold part and
    // the sentence are gone.
    EXPECT_NE(node("Faster export Exports take half the time."), nullptr) << "the update's own notes";
    // Both the card and the notes have a "Restart to update" button. With the card gone, the next
    // click can be credited to the notes.
    EXPECT_EQ(node("Kavro 1.3.0 is ready"), nullptr) << "no card under the notes";
    click("Restart to update");
    EXPECT_EQ(script->installs.load(), 1) << "from the notes";
    EXPECT_NE(node("What\u2019s new in Kavro 1.3.0"), nullptr) << "the notes stay open";
    click("OK");
    EXPECT_EQ(node("What\u2019s new in Kavro 1.3.0"), nullptr);
    EXPECT_NE(node("Kavro 1.3.0 is ready"), nullptr) << "the card is back";
    click("Restart to update");
    // The count runs on from the press in the notes, so this second press makes it two.
    EXPECT_EQ(script->installs.load(), 2) << "from the card";
    click("Later");
    EXPECT_EQ(node("Kavro 1.3.0 is ready"), nullptr);
}

TEST_F(UpdateCard, AFetchThatFailsOffersTryAgain) {
    // The offer has to come first: an error with no offer before it gets no card, and there would
    // be nothing to press.
    publish(at(UpdateState::Available));
    EXPECT_EQ(node("Try again"), nullptr) << "an offer alone shows no card";
    UpdateStatus failed = at(UpdateState::Error, std::nullopt);
    failed.kind = ErrorKind::Server;
    publish(failed);
    ASSERT_NE(node("The update server didn\u2019t answer as expected."), nullptr);
    // `publish` runs a check of its own, so the count is already above zero here and the click is
    // measured against it.
    const int before = script->checks.load();
    click("Try again");
    EXPECT_EQ(script->checks.load(), before + 1);
    // The script still holds the failed status, so the retry publishes the same error and its card
    // remains.
    EXPECT_NE(node("Try again"), nullptr) << "it failed again: the card stays";
    click("Later");
    EXPECT_EQ(node("Try again"), nullptr);
}

// The card never lies over another window's controls: while the settings window is open (its ✕ sits in the same
// top-right corner) the card waits, and the ✕ takes the click; once the window is closed the card is back.
TEST_F(UpdateCard, TheCardWaitsWhileTheSettingsWindowIsOpen) {
    // An offer and then a failure, the same route to a failed card as in the test above.
    publish(at(UpdateState::Available));
    UpdateStatus failed = at(UpdateState::Error, std::nullopt);
    failed.kind = ErrorKind::Server;
    publish(failed);
    ASSERT_NE(node("Later"), nullptr) << "the failed card with its close control";
    app->sheets().open_settings(account::ABOUT_PAGE);
    frame();
    frame();
    EXPECT_EQ(node("Later"), nullptr) << "no card over the settings window";
    click("Close");
    // An empty page means that the settings window has closed, so the click did not land on a
    // card.
    EXPECT_EQ(app->sheets().settings_page(), std::nullopt) << "the window's ✕ took the click";
    EXPECT_NE(node("Later"), nullptr) << "the card is back";
}
