// The one shape of background work: a bounded or unbounded channel (a full one holds its sender back, stopping
// releases both sides, closing ends the receiver after the queue), jobs that send exactly one result, stop when
// dropped and outlive nothing they reach, and the disposer that lets go of values off the caller's thread.
#include <gtest/gtest.h>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/disposer.h"
#include "kavro_core/work/job.h"
#include "kavro_core/work/latest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kavro_core::work {
namespace {

using namespace std::chrono_literals;

// How long a test waits for something another thread does before it fails.
constexpr auto BOUND = 10s;

// A door a thread waits at until the test opens it.
class Gate {
  public:
    void open() {
        {
            const std::lock_guard hold(lock_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock hold(lock_);
        cv_.wait(hold, [&] { return open_; });
    }

  private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Waits, at most BOUND, until `done` holds; whether it did.
template <class Done>
bool eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + BOUND;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

std::vector<int> received_all(Channel<int>& channel) {
    std::vector<int> out;
    while (auto v = channel.receive()) out.push_back(*v);
    return out;
}

TEST(Channel, WhatTheReceiverGetsAfterCloseStopOrDrain) {
    enum class End { Close, Stop, Drain };
    const struct {
        const char* name;
        End end;
        std::vector<int> drained;   // what `drain` gave
        std::vector<int> received;  // then what `receive` gave until it ended
        bool sends_after;           // whether a send after the end is taken
    } cases[] = {
        {"close drains the queue, then ends", End::Close, {}, {1, 2, 3}, true},
        {"stop drops the queue", End::Stop, {}, {}, false},
        {"drain takes the queue in order", End::Drain, {1, 2, 3}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Channel<int> channel;
        for (int v : {1, 2, 3}) ASSERT_TRUE(channel.send(v));
        std::vector<int> drained;
        switch (c.end) {
            case End::Close:
                channel.close();
                break;
            case End::Stop:
                channel.stop();
                break;
            case End::Drain:
                drained = channel.drain();
                channel.close();
                break;
        }
        EXPECT_EQ(drained, c.drained);
        EXPECT_EQ(received_all(channel), c.received);
        EXPECT_EQ(channel.try_receive(), std::nullopt);
        EXPECT_EQ(channel.send(4), c.sends_after);
    }
}

TEST(Channel, AFullChannelHoldsItsSenderUntilTheReceiverTakesOne) {
    Channel<int> channel(2);
    std::atomic<int> sent{0};
    std::vector<bool> taken;
    std::thread sender([&] {
        for (int v = 1; v <= 3; ++v) {
            taken.push_back(channel.send(v));
            ++sent;
        }
    });
    ASSERT_TRUE(eventually([&] { return sent.load() >= 2; }));
    EXPECT_EQ(sent.load(), 2) << "the third send waits for room";
    EXPECT_EQ(channel.try_receive(), 1) << "which this makes";
    sender.join();
    EXPECT_EQ(sent.load(), 3);
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true}));
    channel.close();
    EXPECT_EQ(received_all(channel), (std::vector<int>{2, 3})) << "in the order sent";
}

TEST(Channel, StopAndCloseReleaseASideThatWaits) {
    enum class Side { Sender, Receiver };
    enum class End { Stop, Close };
    const struct {
        const char* name;
        Side waiting;
        End end;
        bool sent;                    // what the waiting send returned
        std::optional<int> received;  // what the waiting receive returned
    } cases[] = {
        {"stop releases a sender waiting on a full channel, which fails", Side::Sender, End::Stop, false, {}},
        {"stop releases a receiver waiting on an empty channel", Side::Receiver, End::Stop, false, std::nullopt},
        {"close releases a receiver waiting on an empty channel", Side::Receiver, End::Close, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Channel<int> channel(1);
        std::atomic<bool> waiting{false};
        std::atomic<bool> returned{false};
        bool sent = true;
        std::optional<int> received = 7;
        if (c.waiting == Side::Sender) {
            ASSERT_TRUE(channel.send(1));
        }
        std::thread side([&] {
            waiting = true;
            if (c.waiting == Side::Sender) {
                sent = channel.send(2);
            } else {
                received = channel.receive();
            }
            returned = true;
        });
        ASSERT_TRUE(eventually([&] { return waiting.load(); }));
        EXPECT_FALSE(returned.load()) << "it waits";
        if (c.end == End::Stop) {
            channel.stop();
        } else {
            channel.close();
        }
        side.join();
        if (c.waiting == Side::Sender) {
            EXPECT_EQ(sent, c.sent);
        } else {
            EXPECT_EQ(received, c.received);
        }
    }
}

TEST(Job, EachJobSendsExactlyOneResultInTheOrderTheyEnded) {
    Channel<int> results;
    std::vector<Job> jobs;
    for (int i = 0; i < 8; ++i) {
        jobs.push_back(start(results, [i] { return i; }));
    }
    // Stopped before it could do anything: still one message.
    Gate gate;
    jobs.push_back(start(results, [&gate](const std::stop_token& stop) {
        gate.wait();
        return stop.stop_requested() ? 100 : 8;
    }));
    jobs.back().request_stop();
    gate.open();
    for (const Job& job : jobs) ASSERT_TRUE(job.wait_until(Job::Clock::now() + BOUND));
    auto got = results.drain();
    EXPECT_EQ(results.try_receive(), std::nullopt) << "no second message";
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 100}));

    // One job after the other: the messages come in the order they were sent.
    for (int i : {3, 1, 2}) {
        Job job = start(results, [i] { return i; });
        job.join();
    }
    EXPECT_EQ(results.drain(), (std::vector<int>{3, 1, 2}));
}

TEST(Job, ADroppedJobIsAskedToStopAndWaitedFor) {
    std::atomic<bool> saw_stop{false};
    std::atomic<bool> wrote{false};
    {
        std::string local = "kept";
        std::atomic<bool> began{false};
        // The job reaches `local` by reference and only ends when asked to stop: dropping it must ask, and must
        // wait for it before `local` goes.
        Job job([&](const std::stop_token& stop) {
            began = true;
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock hold(m);
            cv.wait(hold, stop, [] { return false; });
            saw_stop = stop.stop_requested();
            local += " to the end";
            wrote = true;
        });
        ASSERT_TRUE(eventually([&] { return began.load(); }));
        EXPECT_TRUE(job.running());
    }
    EXPECT_TRUE(saw_stop.load());
    EXPECT_TRUE(wrote.load()) << "the job ended before what it reached went";
}

TEST(Job, ProgressAndRunningAreSeenFromTheOwner) {
    Job none;
    EXPECT_FALSE(none.started());
    EXPECT_FALSE(none.running());
    EXPECT_EQ(none.progress(), 0.0f);
    EXPECT_TRUE(none.wait_until(Job::Clock::now()));

    Gate half, rest;
    std::atomic<int> woken{0};
    Job job(
        [&](const std::stop_token&, Progress& progress) {
            progress = 0.5f;
            half.open();
            rest.wait();
            progress = 1.0f;
        },
        [&] { ++woken; });
    half.wait();
    EXPECT_EQ(job.progress(), 0.5f);
    EXPECT_TRUE(job.running());
    EXPECT_FALSE(job.wait_until(Job::Clock::now())) << "still at work";
    rest.open();
    ASSERT_TRUE(job.wait_until(Job::Clock::now() + BOUND));
    EXPECT_FALSE(job.running());
    EXPECT_EQ(job.progress(), 1.0f);
    job.join();
    EXPECT_EQ(woken.load(), 1) << "woken once, after the work";
    EXPECT_FALSE(job.started());
}

TEST(Job, AJobTakingThePlaceOfAnotherStopsAndJoinsIt) {
    std::atomic<bool> first_stopped{false};
    Job job([&](const std::stop_token& stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock hold(m);
        cv.wait(hold, stop, [] { return false; });
        first_stopped = true;
    });
    job = Job([] {});
    EXPECT_TRUE(first_stopped.load());
    job.join();
}

TEST(Latest, ANewerJobAsksTheOneBeforeToStopWithoutWaitingForIt) {
    // The first job does not end when asked: it waits at the gate, so `replace` returning at all shows it was not
    // waited for.
    Gate gate;
    std::atomic<bool> first_asked{false};
    std::atomic<bool> second_ran{false};
    std::atomic<bool> first_ended{false};
    {
        Latest latest;
        latest.replace(Job([&](const std::stop_token& stop) {
            gate.wait();
            first_asked = stop.stop_requested();
            first_ended = true;
        }));
        EXPECT_TRUE(latest.running());
        latest.replace(Job([&](const std::stop_token& stop) { second_ran = !stop.stop_requested(); }));
        EXPECT_EQ(latest.stopping(), 1U);
        ASSERT_TRUE(latest.wait_until(std::chrono::steady_clock::now() + BOUND));
        EXPECT_TRUE(second_ran.load());
        EXPECT_FALSE(first_ended.load());
        gate.open();
        ASSERT_TRUE(eventually([&] { return first_ended.load(); }));
        // A job set aside is let go at the next stop once it has returned; stopping with none held is harmless.
        ASSERT_TRUE(eventually([&] {
            latest.stop();
            return latest.stopping() == 0;
        }));
        EXPECT_TRUE(first_asked.load());
        EXPECT_FALSE(latest.running());
        latest.stop();
        EXPECT_EQ(latest.stopping(), 0U);
    }
}

TEST(Latest, DroppingItStopsAndWaitsForEveryJobItHeldOrSetAside) {
    std::atomic<int> stopped{0};
    const auto waits_for_stop = [&](const std::stop_token& stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock hold(m);
        cv.wait(hold, stop, [] { return false; });
        stopped += 1;
    };
    {
        Latest latest;
        latest.replace(Job(waits_for_stop));
        latest.replace(Job(waits_for_stop));
        latest.replace(Job(waits_for_stop));
    }
    EXPECT_EQ(stopped.load(), 3);
}

TEST(Disposer, LetsGoOffTheCallersThreadInOrderAndAllBeforeItGoes) {
    struct Log {
        std::mutex lock;
        std::vector<std::pair<int, std::thread::id>> gone;
    };
    struct Value {
        Log* log = nullptr;
        Gate* gate = nullptr;
        int n = 0;
        Value(Log* l, Gate* g, int k) : log(l), gate(g), n(k) {}
        Value(Value&& o) noexcept : log(std::exchange(o.log, nullptr)), gate(o.gate), n(o.n) {}
        Value& operator=(Value&&) = delete;
        ~Value() {
            if (log == nullptr) return;
            if (gate != nullptr) gate->wait();
            const std::lock_guard hold(log->lock);
            log->gone.emplace_back(n, std::this_thread::get_id());
        }
    };
    Log log;
    Gate gate;
    {
        Disposer<Value> disposer;
        // The first value's destruction waits at the gate: handing it and the others over does not.
        disposer.take(Value(&log, &gate, 1));
        disposer.take(Value(&log, nullptr, 2));
        disposer.take(Value(&log, nullptr, 3));
        {
            const std::lock_guard hold(log.lock);
            EXPECT_TRUE(log.gone.empty());
        }
        gate.open();
    }
    ASSERT_EQ(log.gone.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log.gone[i].first, static_cast<int>(i + 1));
        EXPECT_NE(log.gone[i].second, std::this_thread::get_id());
    }
}

}  // namespace
}  // namespace kavro_core::work
