#include "kavro_media/thumbs.h"

#include "support/media.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace kavro_media::thumbs;
using kavro_media::picture::Picture;

namespace {

// A loader the test steps through: every call records its key and waits for a permit. Keys starting with
// "fail" give no picture; "empty" gives a picture without pixels; others a 1x1 picture whose red is the
// key's length. Kept in a shared_ptr: workers may outlive the store.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> entered;
    int permits = 0;
    bool open = false;
    int ready = 0;

    std::optional<Picture> load(const std::string& key) {
        std::unique_lock lock(m);
        entered.push_back(key);
        cv.notify_all();
        cv.wait(lock, [&] { return open || permits > 0; });
        if (!open) --permits;
        if (key.rfind("fail", 0) == 0) return std::nullopt;
        if (key == "empty") return Picture{{}, 0, 0};
        return Picture{{static_cast<std::uint8_t>(key.size()), 20, 30, 255}, 1, 1};
    }
    void on_ready() {
        std::lock_guard lock(m);
        ++ready;
        cv.notify_all();
    }
    void permit(int n = 1) {
        std::lock_guard lock(m);
        permits += n;
        cv.notify_all();
    }
    void open_all() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    // Waits until the loader has been entered `n` times and gives the last key.
    std::string wait_entered(std::size_t n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered.size() >= n; });
        return entered[n - 1];
    }
    void wait_ready(int n) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready >= n; });
    }
};

struct Rig {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<std::uint64_t>> now = std::make_shared<std::atomic<std::uint64_t>>(1'000);

    std::unique_ptr<ThumbStore> store(std::uint32_t capacity = 700, std::uint32_t workers = 1) {
        ThumbOptions o;
        auto clock = now;
        o.clock = [clock] { return clock->load(); };
        o.capacity = capacity;
        o.workers = workers;
        o.retry_ms = 30'000;
        auto g = gate;
        return std::make_unique<ThumbStore>([g](const std::string& k) { return g->load(k); }, [g] { g->on_ready(); },
                                            o);
    }
};

}  // namespace

TEST(ThumbStore, LoadsInTheBackgroundWithAverageColours) {
    Rig rig;
    auto store = rig.store(700, 0);  // 0 workers count as one
    rig.gate->open_all();
    EXPECT_EQ(store->get("ab"), nullptr);
    rig.gate->wait_ready(1);
    auto pic = store->get("ab");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->rgba, (std::vector<std::uint8_t>{2, 20, 30, 255}));
    EXPECT_EQ(store->colour("ab"), (Colour{2, 20, 30}));

    EXPECT_EQ(store->colour("empty"), std::nullopt);  // wants it
    rig.gate->wait_ready(2);
    EXPECT_EQ(store->colour("empty"), (Colour{0, 0, 0}));
    EXPECT_NE(store->get("empty"), nullptr);
}

TEST(ThumbStore, AverageColourRoundsPerChannel) {
    auto g = std::make_shared<Gate>();
    ThumbStore store(
        [](const std::string&) {
            return Picture{{1, 0, 0, 255, 2, 0, 0, 255}, 2, 1};
        },
        [g] { g->on_ready(); });
    EXPECT_EQ(store.colour("k"), std::nullopt);
    g->wait_ready(1);
    EXPECT_EQ(store.colour("k"), (Colour{2, 0, 0}));  // (1 + 2 + 1) / 2
}

TEST(ThumbStore, NewestWantedFirstWithoutRepeats) {
    Rig rig;
    auto store = rig.store();
    (void)store->get("gate");
    EXPECT_EQ(rig.gate->wait_entered(1), "gate");
    (void)store->get("a");
    (void)store->get("b");
    (void)store->get("a");     // moves to the newest end, not queued twice
    (void)store->get("gate");  // being loaded: not queued again
    (void)store->colour("gate");
    rig.gate->permit(3);
    EXPECT_EQ(rig.gate->wait_entered(2), "a");
    EXPECT_EQ(rig.gate->wait_entered(3), "b");
    rig.gate->wait_ready(3);
    std::lock_guard lock(rig.gate->m);
    EXPECT_EQ(rig.gate->entered.size(), 3u);
}

TEST(ThumbStore, WantedListKeepsTheNewest2000) {
    Rig rig;
    auto store = rig.store(3000);
    (void)store->get("gate");
    rig.gate->wait_entered(1);
    for (int i = 0; i <= 2000; ++i) (void)store->get("k" + std::to_string(i));
    rig.gate->open_all();
    rig.gate->wait_ready(2001);
    std::lock_guard lock(rig.gate->m);
    ASSERT_EQ(rig.gate->entered.size(), 2001u);
    EXPECT_EQ(rig.gate->entered[1], "k2000");
    EXPECT_EQ(rig.gate->entered.back(), "k1");
}

TEST(ThumbStore, FailedKeysWaitForTheRetryTime) {
    Rig rig;
    auto store = rig.store();
    (void)store->get("fail-1");
    rig.gate->wait_entered(1);
    rig.gate->permit();
    (void)store->get("m1");
    EXPECT_EQ(rig.gate->wait_entered(2), "m1");  // the failure has been recorded
    (void)store->get("m2");
    EXPECT_EQ(store->get("fail-1"), nullptr);  // too soon: not queued
    EXPECT_EQ(store->colour("fail-1"), std::nullopt);
    rig.gate->permit();
    EXPECT_EQ(rig.gate->wait_entered(3), "m2");
    *rig.now += 30'000;
    (void)store->get("m3");
    (void)store->get("fail-1");  // retry time passed: queued again, as the newest
    rig.gate->permit();
    EXPECT_EQ(rig.gate->wait_entered(4), "fail-1");
    rig.gate->open_all();
}

TEST(ThumbStore, EvictsTheLeastRecentlyUsed) {
    Rig rig;
    rig.gate->open_all();
    auto one = rig.store(1);
    (void)one->get("a");
    rig.gate->wait_ready(1);
    (void)one->get("bb");
    rig.gate->wait_ready(2);
    EXPECT_EQ(one->colour("a"), (Colour{1, 20, 30}));  // outlives its picture, and is not queued
    EXPECT_NE(one->get("bb"), nullptr);

    Rig lru;
    lru.gate->open_all();
    auto two = lru.store(2);
    (void)two->get("a");
    lru.gate->wait_ready(1);
    (void)two->get("bb");
    lru.gate->wait_ready(2);
    EXPECT_NE(two->get("a"), nullptr);  // refreshed: "bb" is now the oldest
    (void)two->get("ccc");
    lru.gate->wait_ready(3);
    EXPECT_NE(two->get("a"), nullptr);
    EXPECT_NE(two->get("ccc"), nullptr);
    EXPECT_EQ(two->get("bb"), nullptr);
}

TEST(ThumbStore, DroppingWhileLoadingFinishesThatLoad) {
    Rig rig;
    auto store = rig.store();
    (void)store->get("a");
    rig.gate->wait_entered(1);
    (void)store->get("b");
    store.reset();
    rig.gate->open_all();
    rig.gate->wait_ready(1);  // the running load is stored and reported; "b" is abandoned
    std::lock_guard lock(rig.gate->m);
    EXPECT_EQ(rig.gate->entered, std::vector<std::string>{"a"});
}

// The interface thread looks pictures up with `Lookup::Try`: while the store's lock is held (here by a lookup
// on another thread whose clock call the test holds), it answers at once with nothing and asks for another frame
// through `ready`; once the lock is free, the same lookup finds the picture.
TEST(ThumbStore, TryLookupsNeverWaitForTheLock) {
    struct Clock {
        std::mutex m;
        std::condition_variable cv;
        bool armed = false;
        bool inside = false;
        bool released = false;
    };
    auto clock = std::make_shared<Clock>();
    auto gate = std::make_shared<Gate>();
    gate->open_all();
    ThumbOptions o;
    o.retry_ms = 0;
    o.clock = [clock] {
        std::unique_lock lock(clock->m);
        if (clock->armed) {
            clock->inside = true;
            clock->cv.notify_all();
            clock->cv.wait(lock, [&] { return clock->released; });
        }
        return std::uint64_t{1'000};
    };
    ThumbStore store([gate](const std::string& k) { return gate->load(k); }, [gate] { gate->on_ready(); }, o);
    (void)store.get("fail-a");
    gate->wait_entered(1);
    (void)store.get("m1");
    gate->wait_ready(1);  // one worker: the failure of "fail-a" was recorded before "m1" was stored

    {
        std::lock_guard lock(clock->m);
        clock->armed = true;
    }
    // Asking again for the failed key reads the clock under the store's lock: the lock is held until released.
    std::thread holder([&] { (void)store.get("fail-a"); });
    {
        std::unique_lock lock(clock->m);
        clock->cv.wait(lock, [&] { return clock->inside; });
    }
    auto tried = std::async(std::launch::async, [&] {
        return std::pair{store.get("m1", Lookup::Try), store.colour("m1", Lookup::Try)};
    });
    const bool answered = tried.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard lock(clock->m);
        clock->released = true;
        clock->armed = false;
        clock->cv.notify_all();
    }
    holder.join();
    ASSERT_TRUE(answered) << "a Try lookup waited for the store's lock";
    const auto [picture, colour] = tried.get();
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(colour, std::nullopt);
    {
        std::lock_guard lock(gate->m);
        EXPECT_EQ(gate->ready, 3);  // the stored picture, and one new frame asked for by each busy lookup
    }
    EXPECT_NE(store.get("m1"), nullptr);
    EXPECT_EQ(store.colour("m1"), (Colour{2, 20, 30}));
    gate->wait_entered(3);  // the failed key was queued again by the held lookup
}

// The loader of video frame keys keeps one reader per worker: the same frames come out whether the clip was
// just opened or read on from another time, in either direction.
TEST(FrameLoader, ReadsTheFramesOfAClipThroughOneReaderPerWorker) {
    const auto clip = media_test::h264_aac();
    const kavro_media::thumbs::Loader load = kavro_media::thumbs::frame_loader(160, 90);
    auto fresh = [&](std::uint64_t ms) {
        return kavro_media::thumbs::frame_loader(160, 90)(kavro_media::thumbs::frame_key(clip, ms));
    };
    for (std::uint64_t ms : {0u, 1500u, 500u, 1900u, 100u}) {
        SCOPED_TRACE(ms);
        const auto reused = load(kavro_media::thumbs::frame_key(clip, ms));
        ASSERT_TRUE(reused.has_value());
        EXPECT_EQ(reused->width, 120u);
        EXPECT_EQ(reused->height, 90u);
        // Another loader of another size on the same thread opens its own reader; asking again gives the same.
        const auto small = kavro_media::thumbs::frame_loader(32, 32)(kavro_media::thumbs::frame_key(clip, ms));
        ASSERT_TRUE(small.has_value());
        EXPECT_EQ(small->width, 32u);
        EXPECT_EQ(fresh(ms), reused);
    }
    for (const std::string& bad : {std::string("no mark"), clip.string() + "\x01" + "12x",
                                   (clip.parent_path() / "missing.mp4").string() + "\x01" + "0"}) {
        EXPECT_EQ(load(bad), std::nullopt);
    }
}
