// The assistant's turn preparation on the large fixture project (5,000 cuts): the project's facts, the state block
// and both prompts; and opening a chat file of 10,000 events.
#include <benchmark/benchmark.h>

#include <string>

#include "../../kavro-core/tests/fixtures.h"
#include "kavro_ai/history.h"
#include "kavro_ai/prompt.h"
#include "kavro_core/chats.h"
#include "kavro_core/fsx.h"
#include "kavro_core/validate.h"
#include "kavro_editor/chat/agent_facts.h"
#include "kavro_os/temp_folder.h"

namespace {

// Parses and validates the fixture afresh on each call and hands the project over by value, so the
// caller owns it. The fixture must parse and validate for this to work.
kavro_core::model::Project large() {
    auto text = kavro_core::json::parse(kavro_core::fixtures::large_project_text());
    auto valid = kavro_core::validate::validate(*text);
    return valid->take_project();
}

void BM_TurnPromptOfTheLargeProject(benchmark::State& state) {
    // The project and the 30 owner messages are built once, before the loop, so parsing and
    // validating the fixture are not part of the measured time.
    const auto project = large();
    kavro_core::chats::ChatRecord record;
    record.title = "Large";
    for (int i = 0; i < 30; ++i) record.events.emplace_back(kavro_core::chats::User{"make it better", {}, {}, {}, {}});
    for (auto _ : state) {
        kavro_ai::history::StateInput in;
        in.project = project.name;
        in.turn = "t";
        in.facts = kavro_editor::chat::agent_facts::facts_of(project);
        // StateInput takes the address of the record, so the record has to outlive it; it is
        // declared outside the loop and is not changed there.
        in.record = &record;
        // The block comes first because build_prompt takes it as input, next to the history
        // entries and the new message.
        const auto block = kavro_ai::history::state_block(in);
        const auto prompt = kavro_ai::prompt::build_prompt(
            "make the cuts smoother", kavro_ai::history::history_entries(record, record.events.size()), block);
        const auto system = kavro_ai::prompt::agent_system_prompt(std::nullopt);
        // Using both lengths keeps the compiler from dropping the prompts as unused work.
        benchmark::DoNotOptimize(prompt.size() + system.size());
    }
    state.counters["cuts"] = static_cast<double>(project.items.size());
}
BENCHMARK(BM_TurnPromptOfTheLargeProject)->Unit(benchmark::kMillisecond);

// A chat of `n` events written as the agent writes them; chats take at most 500 events, so a longer file is read
// and refused with its sentence.
void BM_OpenChat(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    kavro_os::folders::TempFolder dir("kavro-chat-bench");
    boost::json::array events;
    for (std::size_t i = 0; i < n; ++i) {
        // Even positions are owner messages and odd ones replies, so 500 events make 250 of each.
        // Every reply carries 400 characters of text: 10,000 events hold 5,000 x 400 = 2,000,000
        // of them.
        if (i % 2 == 0) {
            events.push_back(boost::json::object{{"type", "user"}, {"text", "make the cuts smoother, please"}});
        } else {
            events.push_back(boost::json::object{{"type", "agent"},
                                                 {"turn", "t"},
                                                 {"model", "sonnet"},
                                                 {"startedAt", "2026-01-01T00:00:00.000Z"},
                                                 {"state", "done"},
                                                 {"text", std::string(400, 'w')},
                                                 {"tools", boost::json::array{}}});
        }
    }
    // The events are moved into the document, not copied, so the array must not be used after
    // this.
    const boost::json::object doc{
        {"version", 2},     {"id", "chat-0123456789ab"}, {"projectId", nullptr},       {"title", "Bench"},
        {"createdAt", "t"}, {"updatedAt", "t"},          {"events", std::move(events)}};
    const auto path = dir.path() / "chat.json";
    (void)kavro_core::fsx::atomic_write(path, kavro_core::json::to_text(boost::json::value(doc)));
    // The file is written once above; each pass reads it again from its path, so only opening it
    // is timed.
    for (auto _ : state) {
        auto read = kavro_core::chats::read_chat_file(path);
        benchmark::DoNotOptimize(read);
    }
}
// 500 is the largest chat that is accepted, and 10,000 is twenty times that, so the second figure
// is the time until the refusal.
BENCHMARK(BM_OpenChat)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
