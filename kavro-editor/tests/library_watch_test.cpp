// The data folder's library read again when it changes: the watch's thread notices new, changed and removed files
// of the folder and of its previews, and installing again moves the items that arrived from the index's waiting
// rows to the kept lists without reading the fonts again.
#include "library_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

#include "kavro_os/folders.h"
#include "kavro_qm/library.h"
#include "kavro_text/live.h"
#include "support/dejavu_book.h"

namespace {

namespace fs = std::filesystem;
namespace watch = kavro_editor::library_watch;
using namespace std::chrono_literals;

// The reads a watch made, waited for from the test's thread.
struct Reads {
    // Guards firsts, which the watch's callback fills while the test's thread waits on it.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<bool> firsts;  // one a read: whether it was the first

    void add(bool first) {
        {
            std::scoped_lock held(lock);
            firsts.push_back(first);
        }
        // Notified after the lock is released, so the woken waiter can take it at once.
        changed.notify_all();
    }
    // The reads once there are `n` of them, or after two seconds.
    std::vector<bool> after(std::size_t n, std::chrono::milliseconds at_most = 2000ms) {
        std::unique_lock held(lock);
        // The condition is checked before sleeping, so reads made before this call count too. On a
        // timeout the shorter list is returned, and callers tell from its size that a read is
        // missing.
        changed.wait_for(held, at_most, [&] { return firsts.size() >= n; });
        return firsts;
    }
};

class LibraryWatch : public ::testing::Test {
  protected:
    // The text world is shared by the whole process, so it is cleared here or the next test would
    // start with this one's. The error code keeps a failed removal from throwing.
    void TearDown() override {
        kavro_text::live::set_world(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder = kavro_os::folders::fresh_temp_dir("library-watch");
};

TEST_F(LibraryWatch, ReadsAtOnceThenOnceForEachChangeOfTheFolderOrItsPreviews) {
    std::ofstream(folder / "a.json") << "{}";
    // These are declared outside the block below so that they outlive the watch, whose callbacks
    // hold them by reference.
    Reads reads;
    int woken = 0;
    std::mutex woken_lock;
    {
        const watch::Watch w(
            folder, 20ms, [&](bool first) { reads.add(first); },
            [&] {
                std::scoped_lock held(woken_lock);
                ++woken;
            });
        EXPECT_EQ(reads.after(1), std::vector<bool>{true});
        // Asking for a second read that should not come uses up the whole 200 ms, so this passes
        // only if the watch stays quiet that long.
        EXPECT_EQ(reads.after(2, 200ms), std::vector<bool>{true}) << "nothing changed: nothing is read";
        // Each temporary stream closes at the end of its statement, so the content is on disk
        // before the wait for the read begins.
        const std::function<void()> changes[] = {
            [&] { std::ofstream(folder / "b.json") << "{}"; },
            [&] { std::ofstream(folder / "a.json") << R"({"kind":"text"})"; },
            [&] {
                // The stream cannot create its folder, so that comes first. The new folder and the
                // file in it are expected to give one read together.
                fs::create_directories(folder / "previews");
                std::ofstream(folder / "previews" / "w1@1.webp") << "RIFF";
            },
            [&] { fs::remove(folder / "b.json"); },
        };
        std::size_t n = 1;
        for (const auto& change : changes) {
            change();
            ++n;
            // n is the running total with the first read included: the first change waits for 2
            // reads and the fourth for 5.
            const auto got = reads.after(n);
            ASSERT_EQ(got.size(), n) << "change " << n - 1 << " was not read";
            EXPECT_FALSE(got.back()) << "a read after a change is not the first";
        }
        EXPECT_EQ(reads.after(n + 1, 200ms).size(), n) << "each change is read once";
    }
    std::scoped_lock held(woken_lock);
    // Five reads were made, and the first asks for no frame, which leaves four.
    EXPECT_EQ(woken, 4) << "each read after a change asks for a frame";
}

TEST_F(LibraryWatch, InstallingAgainMovesArrivedItemsFromTheWaitingRowsToTheKeptListsAndKeepsTheFonts) {
    const auto book = kavro_text::test::dejavu_book();
    // Installing fills the text side only when a world is already there, so the test begins with
    // one that has fonts and an empty library.
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld::of(book, kavro_core::library::Library{})));
    // The world is const, so an install shows only by putting another in its place. Both helpers
    // therefore ask for the current world on every call instead of holding on to one.
    const auto waiting_ids = [] {
        std::vector<std::string> out;
        for (const auto& w : kavro_text::live::world()->catalogue->waiting_looks) out.push_back(w.id);
        return out;
    };
    const auto kept_ids = [] {
        std::vector<std::string> out;
        for (const auto& l : kavro_text::live::world()->catalogue->looks) out.push_back(l.id);
        return out;
    };
    const auto install = [&] { (void)watch::install(kavro_qm::library::read_item_folder(folder)); };

    install();
    EXPECT_TRUE(waiting_ids().empty()) << "no index yet";
    // The waiting rows are known by appId, not by the index's id: w1 is expected as fx-ember.
    std::ofstream(folder / "index.json") << R"({"items":[
        {"id":"w1","kind":"text","appId":"fx-ember","origin":"builtin","name":"Ember glow","group":"glow"},
        {"id":"w2","kind":"text","appId":"st-chalk","origin":"builtin","name":"Chalk","group":"basic"}]})";
    install();
    EXPECT_EQ(waiting_ids(), (std::vector<std::string>{"fx-ember", "st-chalk"})) << "new index rows wait";
    EXPECT_TRUE(kept_ids().empty());

    // The index still lists both items. This file's appId matches the first row, so fx-ember
    // leaves the waiting list for the kept one while st-chalk, which has no file, stays.
    std::ofstream(folder / "fx-ember.json")
        << R"({"kind":"text","name":"Ember glow","group":"glow","appId":"fx-ember","origin":"builtin",)"
           R"("data":{"kind":"effect","look":{"fill":{"kind":"solid","color":"#ff7a00"}}}})";
    install();
    EXPECT_EQ(waiting_ids(), std::vector<std::string>{"st-chalk"}) << "the item that arrived waits no more";
    EXPECT_EQ(kept_ids(), std::vector<std::string>{"fx-ember"}) << "it is a kept look";
    EXPECT_NE(kavro_text::live::world()->text_look("fx-ember"), nullptr) << "titles wearing it draw it";
    EXPECT_EQ(kavro_text::live::world()->fonts, book) << "the fonts are not read again";
}

TEST_F(LibraryWatch, InstallingBeforeTheFontsAreInLeavesTheTextSideToTheFirstLoad) {
    // Cleared here as well, so the test does not depend on which one ran before it.
    kavro_text::live::set_world(nullptr);
    (void)watch::install(kavro_qm::library::read_item_folder(folder));
    // An install without a world must not make one, since it would have no fonts.
    EXPECT_EQ(kavro_text::live::world(), nullptr);
}

}  // namespace
