// The owner's usage limits and the Claude CLI's model list: read once per run on two worker jobs, and kept up to
// date by the turns, which report limits as they arrive.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cmath>
#include <ctime>

#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/composer.h"

namespace kavro_editor::chat::agent_chat {

namespace {

// The local broken-down time of an instant; none outside the calendar's range.
std::optional<std::tm> local_at(double seconds) {
    // Checked before the conversion below, since turning NaN, infinity or a value too large for
    // time_t into an integer would be undefined.
    if (!std::isfinite(seconds) || std::abs(seconds) > 3.0e11) return std::nullopt;
    const auto t = static_cast<std::time_t>(std::trunc(seconds));
    std::tm out{};
    // localtime_r fills the caller's own struct, so calls on different threads do not share a
    // result buffer.
    if (::localtime_r(&t, &out) == nullptr) return std::nullopt;
    return out;
}

std::string weekday_at(double seconds) {
    const auto tm = local_at(seconds);
    return tm ? fmt::format("{:%a}", *tm) : std::string();
}

}  // namespace

// Gives empty text when the instant cannot be turned into a local time, as weekday_at does.
std::string clock_at(double seconds) {
    const auto tm = local_at(seconds);
    return tm ? fmt::format("{:%H:%M}", *tm) : std::string();
}

// Limits that are absent add no row, so the result can be empty. The used percentage becomes a
// share, 45 giving 0.45. The short window shows a time of day and the week shows a weekday.
std::vector<live::Limit> chatgpt_lines(const kavro_ai::codex::ChatgptLimits& limits) {
    std::vector<live::Limit> out;
    if (const auto& w = limits.five_hours) {
        out.push_back({"5 hours", w->resets_at ? "resets " + clock_at(*w->resets_at) : std::string(),
                       static_cast<float>(w->used_percent / 100.0)});
    }
    if (const auto& w = limits.week) {
        out.push_back({"Week", w->resets_at ? "resets " + weekday_at(*w->resets_at) : std::string(),
                       static_cast<float>(w->used_percent / 100.0)});
    }
    return out;
}

// Utilization is passed on as it is, without the division by 100 that chatgpt_lines needs. A
// rejected status shows a full bar whatever the utilization says, and any status other than the
// two tested reads as "OK" with no bar.
live::Limit claude_line(const kavro_ai::claude::ClaudeLimits& limits) {
    if (limits.status == "allowed_warning") {
        return {"5 hours", limits.resets_at ? "resets " + clock_at(*limits.resets_at) : std::string(),
                limits.utilization ? std::optional<float>(static_cast<float>(*limits.utilization)) : std::nullopt};
    }
    if (limits.status == "rejected") return {"5 hours", limits.resets_at ? clock_at(*limits.resets_at) : "", 1.0f};
    return {"5 hours", "OK", std::nullopt};
}

// Starts nothing itself: it clears the flag so that the next limits_step which can start jobs
// reads again. While a read is pending it refuses, which keeps a second one from running beside
// it. The limits held so far stay in place.
bool refresh_limits(AgentChat& agent) {
    if (agent.limits_reader) return false;
    agent.limits_started = false;
    return true;
}

bool refresh_set_up(AgentChat& agent) {
    if (agent.set_up_reader) return false;
    agent.set_up_started = false;
    return true;
}

SetUp read_set_up_once() {
    return {agent_run::claude_ready(kavro_ai::claude::status()), agent_run::codex_ready(kavro_ai::codex::status())};
}

LimitsRead read_limits_once() {
    const auto status = kavro_ai::codex::status();
    if (!status.path) return {};
    return {kavro_ai::codex::read_limits(*status.path), status.signed_in};
}

// Meant to be called again and again, as it takes results only if they have arrived. For each
// read, the started flag keeps it from starting twice and a non-null reader means a result is
// still due. The flag stays set after the result, so a new read needs one of the refresh functions
// to clear it.
void limits_step(AgentChat& agent, LimitsView view, const Readers& readers) {
    const bool can_start = readers.start && view.has_chats;
    if (!agent.limits_started && can_start) {
        agent.limits_started = true;
        agent.limits_reader = std::make_shared<kavro_core::work::Channel<LimitsRead>>();
        // The job owns a share of the channel and a copy of the read function, so it depends on
        // neither the agent nor the readers staying alive.
        readers.start([to = agent.limits_reader, read = readers.read_limits] { (void)to->send(read()); });
    }
    if (agent.limits_reader) {
        if (auto got = agent.limits_reader->try_receive()) {
            agent.limits_reader.reset();
            if (got->limits) {
                agent.chatgpt_limits = std::move(got->limits);
            } else {
                // Reached when the read brought no limits. If the agent still holds earlier ones,
                // the end of this function writes their rows over this message in the same step.
                const auto words = got->signed_in ? LIMITS_NOT_READ : LIMITS_NOT_SIGNED_IN;
                *view.chatgpt = {live::Limit{std::string(words), "", std::nullopt}};
            }
        }
    }
    if (agent.models_reader) {
        if (auto got = agent.models_reader->try_receive()) {
            agent.models_reader.reset();
            // A failed or empty read keeps the models already held.
            if (*got && !(*got)->empty()) {
                // Taken before the list is replaced, because the view stores the model as a row
                // number that has meaning only for the old list. If the chosen id moves from row 2
                // to row 4, the view is set to 4; if it is gone, row 0 is chosen.
                const auto before = composer::choice(agent, *view.provider, *view.model);
                agent.models = std::move(**got);
                if (*view.provider == Provider::ClaudeCli) {
                    const auto rows = composer::models_of(agent, 0);
                    std::size_t at = 0;
                    for (std::size_t i = 0; i < rows.size(); ++i) {
                        if (rows[i].id == before.second) {
                            at = i;
                            break;
                        }
                    }
                    *view.model = at;
                }
            }
        }
    }
    if (!agent.models_started && can_start) {
        agent.models_started = true;
        agent.models_reader =
            std::make_shared<kavro_core::work::Channel<std::optional<std::vector<kavro_ai::claude::ModelEntry>>>>();
        readers.start([to = agent.models_reader, read = readers.read_models] { (void)to->send(read()); });
    }
    // Unlike the other two reads, this one does not wait for the view to have chats; it needs only
    // a way to start jobs and a read function.
    if (!agent.set_up_started && readers.start && readers.read_set_up) {
        agent.set_up_started = true;
        agent.set_up_reader = std::make_shared<kavro_core::work::Channel<SetUp>>();
        readers.start([to = agent.set_up_reader, read = readers.read_set_up] { (void)to->send(read()); });
    }
    if (agent.set_up_reader) {
        if (auto got = agent.set_up_reader->try_receive()) {
            agent.set_up_reader.reset();
            agent.set_up = *got;
        }
    }
    // Rebuilt on each step from what the agent holds, so limits that change between steps show
    // without a new read. An empty result leaves the rows in the view as they are.
    if (agent.chatgpt_limits) {
        if (auto lines = chatgpt_lines(*agent.chatgpt_limits); !lines.empty()) *view.chatgpt = std::move(lines);
    }
    if (agent.claude_limits) *view.claude = {claude_line(*agent.claude_limits)};
}

}  // namespace kavro_editor::chat::agent_chat
