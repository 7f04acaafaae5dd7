#include "kavro_ai/tools/bridge.h"

#include "kavro_core/text.h"

namespace kavro_ai::tools {

namespace json = boost::json;
using kavro_core::work::Channel;

namespace {
constexpr std::string_view NOT_A_TOOL = "Only the Kavro AI tools can be used here.";
constexpr std::string_view STOPPED = "Stopped.";
constexpr std::string_view TOO_LONG = "The tool took too long and was stopped.";
}  // namespace

ToolOutcome ToolOutcome::done(json::value data, std::string_view summary) {
    return {kavro_core::text::utf16_prefix(summary, 300), std::move(data), true};
}

ToolOutcome ToolOutcome::fail(std::string_view message) {
    json::object data;
    data["error"] = kavro_core::text::utf16_prefix(message, 1000);
    return {kavro_core::text::utf16_prefix(message, 300), std::move(data), false};
}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        release();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

bool Reply::send(ToolOutcome outcome) {
    if (!channel_) return false;
    const bool sent = channel_->send(std::move(outcome));
    release();
    return sent;
}

void Reply::release() {
    // Closing wakes a caller still waiting: with the answer queued it takes it, without one it stops waiting.
    if (channel_) channel_->close();
    channel_.reset();
}

std::pair<ToolBridge, CallQueue> ToolBridge::make() {
    auto calls = std::make_shared<Channel<ToolCall>>();
    return {ToolBridge(calls, std::make_shared<Flags>()), CallQueue(calls)};
}

ToolOutcome ToolBridge::call_checked(std::string_view name, const json::value& args,
                                     std::chrono::milliseconds limit) const {
    if (!is_tool(name)) return ToolOutcome::fail(NOT_A_TOOL);
    auto accepted = check_args(name, args);
    if (!accepted) return ToolOutcome::fail(accepted.error().message);
    if (flags_->stop.load()) return ToolOutcome::fail(STOPPED);
    flags_->used.store(true);
    auto answer = std::make_shared<Channel<ToolOutcome>>();
    if (!calls_->send(ToolCall{std::string(name), std::move(*accepted), Reply(answer)})) {
        return ToolOutcome::fail(STOPPED);
    }
    auto outcome = answer->receive_for(limit);
    // Whatever answers later finds the answer channel stopped and is dropped.
    answer->stop();
    if (!outcome) return ToolOutcome::fail(TOO_LONG);
    return std::move(*outcome);
}

ToolOutcome ToolBridge::call(std::string_view name, const json::value& args) {
    return call_checked(name, args, tool_timeout(name));
}

std::size_t CallQueue::serve(ToolHost& host) {
    auto calls = take();
    for (auto& c : calls) {
        c.reply.send(host.call(c.name, c.args));
    }
    return calls.size();
}

}  // namespace kavro_ai::tools
