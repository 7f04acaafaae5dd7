// One frame of the assistant's home page showing a thread of 2,000 items (messages, replies with sources and undo,
// step lines and cards) while it scrolls through the thread a page per frame, headless (no GPU). Goal: no frame
// over 16.7 ms.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "stats.h"

namespace {

namespace rc = kavro_editor::chat::real_chat;
using bench_editor::Drive;

std::shared_ptr<const rc::Thread> long_thread(std::size_t n) {
    rc::Thread t;
    t.header.title = "A long chat";
    t.header.subtitle = "Not in a project";
    for (std::size_t i = 0; t.items.size() < n; ++i) {
        t.items.emplace_back(
            rc::item::Owner{fmt::format("Message {}: make the cuts after line {} a little shorter", i, i)});
        rc::item::AiReply r;
        r.head = "Claude \u00b7 sonnet \u00b7 3:07 PM";
        r.body = fmt::format(
            "Shortened cut {} and moved the title. The pace now follows the voice more closely, "
            "as [1] suggests for talking videos.",
            i);
        r.foot = "2 actions \u00b7 1 edit";
        r.sources = {{"Cutting on the beat", "https://example.org/beat"}};
        r.undo_key = fmt::format("turn-{}", i);
        r.index = i;
        t.items.emplace_back(std::move(r));
        t.items.emplace_back(rc::item::StepLine{"Footage \u00b7 3 sites", rc::Mark::Done});
        t.items.emplace_back(
            rc::item::Said{"The first line, to hook them:", std::string("What if the sea could talk?")});
        if (i % 10 == 0)
            t.items.emplace_back(
                rc::item::Failure{"Something went wrong", "The service did not answer.", {"Try again"}});
    }
    t.items.resize(n, rc::item::Heading{});
    return std::make_shared<const rc::Thread>(std::move(t));
}

void BM_ChatThreadScrollFrame(benchmark::State& state) {
    const auto flavour = kavro_editor::flavor::FLAVOR.load();
    kavro_editor::flavor::FLAVOR.store(1);
    {
        const kavro_os::folders::TempFolder data("kavro-thread-bench");
        kavro_os::window::Headless window(1440, 940);
        kavro_editor::app::KavroApp app({data.path() / "data", data.path() / "projects"}, window,
                                        kavro_editor::app::JobMode::Inline);
        Drive drive;
        drive.app = &app;
        window.frame(drive);
        window.frame(drive);  // fonts and the first listing in place
        const auto n = static_cast<std::size_t>(state.range(0));
        app.chat->open = "chat-bench";
        app.chat->shown = kavro_editor::chat::screens::ShownThread{"chat-bench", long_thread(n), {}, 0};
        window.move_pointer(900, 400);
        // The first frame measures every item once.
        const auto t0 = std::chrono::steady_clock::now();
        window.frame(drive);
        const double first_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        int step = 0;
        const auto times = bench_editor::timed_frames(state, [&] {
            // Down through the whole thread a page at a time, each frame showing items not drawn the frame before.
            app.chat->scroll_to = static_cast<float>(step++ % 800) * 600.0f;
            window.frame(drive);
        });
        state.counters["median_ms"] = bench_editor::median(times);
        state.counters["p99_ms"] = bench_editor::percentile(times, 0.99);
        state.counters["worst_ms"] = bench_editor::worst(times);
        state.counters["items"] = static_cast<double>(n);
        state.counters["first_ms"] = first_ms;
        state.counters["labels"] = static_cast<double>(app.a11y().nodes().size());
        state.counters["vertices"] = window.last_vertex_count;
    }
    kavro_editor::flavor::FLAVOR.store(flavour);
}
BENCHMARK(BM_ChatThreadScrollFrame)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1600);

}  // namespace
