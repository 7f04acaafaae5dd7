// Typing into the assistant's message box under an opened chat of 200 messages and their replies, headless (no
// GPU): each frame takes the keys pressed and released since the last (the third argument: 1 as a person types,
// more as a tool or a fast key repeat types, every character reaching the frame), with the saved chat held as the
// thread shows it; the second argument 1 types while a reply streams in (a tool call and a piece of text each
// frame). Goal: no frame over 16.7 ms; while a reply streams, no flush to the disk on the UI thread and a p99 of
// 8 ms even with the disk busy (run a disk load beside it). The application's jobs run on threads, as in the
// program, and the frames come at a display's pace.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "stats.h"

// Every flush to the disk of this program, counted by the thread that makes it.
std::atomic<long> ui_thread_id{0};
std::atomic<long> ui_fsyncs{0};
std::atomic<long> other_fsyncs{0};

extern "C" int fsync(int fd) {
    static auto* const real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    (syscall(SYS_gettid) == ui_thread_id.load() ? ui_fsyncs : other_fsyncs).fetch_add(1);
    return real(fd);
}

namespace {

namespace bj = boost::json;
using bench_editor::Drive;

// A chat of `n` owner messages, each answered by a reply with a tool call and a source.
std::string saved_chat(const std::filesystem::path& chats, std::size_t n) {
    auto file = kavro_editor::chat::agent_chat::ChatFile::make(chats, "A long chat", "2026-03-01T00:00:00.000Z");
    bj::array events;
    for (std::size_t i = 0; i < n; ++i) {
        events.push_back(bj::object{{"type", "user"},
                                    {"text", fmt::format("Message {}: make the cuts after line {} shorter", i, i)},
                                    {"at", "2026-03-01T00:00:00.000Z"}});
        events.push_back(bj::object{
            {"type", "agent"},
            {"turn", fmt::format("turn-{}", i)},
            {"provider", "claude-cli"},
            {"model", "sonnet"},
            {"startedAt", "2026-03-01T00:00:01.000Z"},
            {"endedAt", "2026-03-01T00:00:09.000Z"},
            {"state", "done"},
            {"text", fmt::format("Shortened cut {} and moved the title; the pace now follows the voice more closely, "
                                 "as talking videos want.",
                                 i)},
            {"tools", bj::array{bj::object{{"name", "set_cut"}, {"summary", "Cut 3 is 2.1 s"}, {"ok", true}}}},
            {"edits", 1}});
    }
    file.events_mut() = std::move(events);
    (void)file.save();
    return file.id();
}

void BM_ChatTypingFrame(benchmark::State& state) {
    const auto flavour = kavro_editor::flavor::FLAVOR.load();
    kavro_editor::flavor::FLAVOR.store(1);
    {
        const kavro_os::folders::TempFolder data("kavro-typing-bench");
        const auto messages = static_cast<std::size_t>(state.range(0));
        const std::string id = saved_chat(data.path() / "data" / "chats", messages);
        kavro_os::window::Headless window(1440, 940);
        kavro_editor::app::KavroApp app({data.path() / "data", data.path() / "projects"}, window,
                                        kavro_editor::app::JobMode::Threads);
        app.use_onboarding({}, {});  // no first-start downloads: the chat is what is timed
        Drive drive;
        drive.app = &app;
        // Fonts and the first listing in place (the listing is a job's).
        for (int i = 0; i < 3 || (i < 3000 && app.a11y().find_label("A long chat") == nullptr); ++i) {
            window.frame(drive);
            if (i >= 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The chat is opened by its row, as the owner opens it, and the message box takes the keys.
        if (const auto* row = app.a11y().find_label("A long chat")) {
            window.click(drive, row->bounds.center_x(), row->bounds.center_y());
        }
        for (int i = 0; i < 3; ++i) window.frame(drive);
        app.chat->focus_composer = true;
        window.frame(drive);
        window.frame(drive);  // the focus arrives
        if (state.range(1) == 1) {
            // A reply streams in while the owner types: a tool call answered each frame, then a piece of text.
            std::vector<kavro_editor::chat::agent_chat::Step> steps;
            for (int i = 0; i < 400; ++i) {
                steps.push_back({kavro_editor::chat::agent_chat::Step::Tool{"get_snapshot", bj::object{}}});
                steps.push_back({kavro_editor::chat::agent_chat::Step::Text{fmt::format("word {} ", i)}});
            }
            app.chat->agent.script = std::move(steps);
            window.type_text(drive, "Go on");
            window.press_combo(drive, "Enter");
            window.frame(drive);
            app.chat->focus_composer = true;
            window.frame(drive);
        }
        ui_thread_id = syscall(SYS_gettid);
        ui_fsyncs = 0;
        other_fsyncs = 0;
        std::size_t typed = 0;
        const auto per_frame = static_cast<std::size_t>(state.range(2));
        // Frames at a display's pace, as in the program: what a frame hands to a job has the time between frames.
        std::vector<double> times;
        auto next = std::chrono::steady_clock::now();
        for (auto _ : state) {
            std::this_thread::sleep_until(next);
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < per_frame; ++i) {
                const char* key = typed++ % 40 == 39 ? "Space" : "KeyA";
                window.queue_key(key, true);
                window.queue_key(key, false);
            }
            window.frame(drive);
            const auto t1 = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            next = t0 + std::chrono::microseconds(16'667);
        }
        state.counters["ui_fsyncs"] = static_cast<double>(ui_fsyncs.load());
        state.counters["job_fsyncs"] = static_cast<double>(other_fsyncs.load());
        ui_thread_id = 0;
        state.counters["median_ms"] = bench_editor::median(times);
        state.counters["p99_ms"] = bench_editor::percentile(times, 0.99);
        state.counters["worst_ms"] = bench_editor::worst(times);
        state.counters["typed_chars"] = static_cast<double>(app.chat->composer.size());
        state.counters["keys_waiting"] = window.keys_pending() ? 1 : 0;
        state.counters["held"] = app.chat->held && app.chat->held->id() == id ? 1 : 0;
        state.counters["replying"] = app.chat->agent.working ? 1 : 0;
    }
    kavro_editor::flavor::FLAVOR.store(flavour);
}
BENCHMARK(BM_ChatTypingFrame)
    ->Args({200, 0, 1})
    ->Args({200, 0, 4})
    ->Args({200, 1, 1})
    ->Args({200, 1, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
