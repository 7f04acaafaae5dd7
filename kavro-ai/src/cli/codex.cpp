#include "kavro_ai/codex.h"
#include "kavro_ai/json.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <set>

#include "kavro_ai/jstext.h"
#include "kavro_ai/tools.h"
#include "kavro_core/utf8.h"

namespace kavro_ai::codex {

namespace json = boost::json;
namespace process = kavro_os::process;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t CODEX_MAX_STEPS = 60;
// The longest line the app server may write; a longer one ends the reading like the end of its output.
constexpr std::size_t CODEX_MAX_LINE = std::size_t{64} << 20;
// The most messages kept for the turn while an answer is awaited: before the turn starts none of them is the
// turn's, so a server that floods the set-up is not remembered past this.
constexpr std::size_t CODEX_MAX_KEPT = 256;
// The most answer items whose streamed text is remembered (to keep their completed text from being said twice).
constexpr std::size_t CODEX_MAX_ITEMS = 4096;

const json::value* member(const json::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

std::string_view string_member(const json::value& v, std::string_view key) {
    const auto* m = member(v, key);
    return m != nullptr && m->is_string() ? std::string_view(m->get_string()) : std::string_view{};
}

const json::value* pointer(const json::value& v, std::string_view p) {
    boost::system::error_code ec;
    return v.find_pointer(p, ec);
}

std::optional<double> number_of(const json::value* v) {
    return v == nullptr ? std::nullopt : kavro_ai::json::number_of(*v);
}

bool valid_server_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

}  // namespace

// ---- The line channel -----------------------------------------------------------------------------------------

void Rpc::write(const json::value& message) {
    if (child_.in_fd() < 0) return;
    (void)process::write_all(child_.in_fd(), jstext::stringify(message) + "\n", 30s);
}

std::uint64_t Rpc::send(std::string_view method, json::value params) {
    ++next_id_;
    json::object request;
    request["id"] = next_id_;
    request["method"] = method;
    request["params"] = std::move(params);
    write(request);
    return next_id_;
}

void Rpc::notify(std::string_view method) { write(json::object{{"method", method}}); }

bool Rpc::pump(std::chrono::milliseconds wait) {
    if (closed_) return false;
    char buffer[8192];
    const auto got = process::read_some(child_.out_fd(), buffer, sizeof buffer, wait);
    if (got.kind == process::Read::Kind::Closed) {
        closed_ = true;
        return false;
    }
    if (got.kind == process::Read::Kind::Nothing) return true;
    std::string_view piece(buffer, got.bytes);
    while (!piece.empty()) {
        const auto end = piece.find('\n');
        if (end == std::string_view::npos) {
            partial_.append(piece);
            break;
        }
        partial_.append(piece.substr(0, end));
        piece.remove_prefix(end + 1);
        std::string_view line = partial_;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (kavro_core::utf8::lossy(line) != line) {
            closed_ = true;
            return false;
        }
        boost::system::error_code ec;
        json::value v = json::parse(line, ec);
        if (!ec) pending_.push_back(std::move(v));
        partial_.clear();
    }
    if (partial_.size() > CODEX_MAX_LINE) {
        closed_ = true;
        return false;
    }
    return true;
}

Rpc::Next Rpc::next(json::value& message, std::chrono::milliseconds wait) {
    if (pending_.empty() && !pump(wait) && pending_.empty()) return Next::Closed;
    if (pending_.empty()) return Next::Nothing;
    message = std::move(pending_.front());
    pending_.pop_front();
    return Next::Message;
}

tl::expected<json::value, Error> Rpc::answer(std::uint64_t id, const CancelFlag& cancel, Clock::time_point deadline) {
    // Messages read while waiting are kept, in order, for the turn's event loop.
    std::deque<json::value> kept;
    auto give_back = [&] {
        while (!kept.empty()) {
            pending_.push_front(std::move(kept.back()));
            kept.pop_back();
        }
    };
    for (;;) {
        if (cancelled(cancel)) {
            give_back();
            return tl::make_unexpected(Error{ErrorCode::Stopped, "stopped"});
        }
        if (Clock::now() > deadline) {
            give_back();
            return tl::make_unexpected(Error{ErrorCode::TimedOut, "ChatGPT took too long."});
        }
        json::value v;
        const Next got = next(v, 100ms);
        if (got == Next::Closed) {
            give_back();
            return tl::make_unexpected(Error{ErrorCode::Unreachable, "ChatGPT stopped unexpectedly."});
        }
        if (got == Next::Nothing) continue;
        const auto* got_id = member(v, "id");
        const bool ours =
            member(v, "method") == nullptr && got_id != nullptr &&
            ((got_id->is_uint64() && got_id->get_uint64() == id) ||
             (got_id->is_int64() && got_id->get_int64() >= 0 && static_cast<std::uint64_t>(got_id->get_int64()) == id));
        if (!ours) {
            if (kept.size() < CODEX_MAX_KEPT) kept.push_back(std::move(v));
            continue;
        }
        give_back();
        if (const auto* error = member(v, "error")) {
            const std::string_view message = string_member(*error, "message");
            const auto* m = member(*error, "message");
            if (m != nullptr && m->is_string())
                return tl::make_unexpected(Error{ErrorCode::Failed, std::string(message)});
            return tl::make_unexpected(Error{ErrorCode::Failed, "ChatGPT could not answer."});
        }
        const auto* result = member(v, "result");
        return result != nullptr ? *result : json::value(nullptr);
    }
}

void Rpc::end() {
    if (ended_) return;
    ended_ = true;
    // The whole group: the CLI's launcher starts the app server as a child of its own.
    if (!child_.exit()) {
        if (auto done = child_.try_wait(); !done || !*done) child_.kill_group();
    }
    child_.close_in();
    child_.close_out();
    if (!child_.exit()) (void)child_.wait();
}

// ---- Commands and readers -------------------------------------------------------------------------------------

json::value text_items(std::string_view text) {
    return json::array{json::object{{"type", "inputText"}, {"text", text}}};
}

std::vector<std::string> args(const std::vector<std::string>& mcp_servers) {
    std::vector<std::string> a{"app-server"};
    for (const std::string_view f : DISABLED_FEATURES) {
        a.emplace_back("--disable");
        a.emplace_back(f);
    }
    for (const char* f : {"goals", "sleep_tool"}) {
        a.emplace_back("--disable");
        a.emplace_back(f);
    }
    for (const char* c : {"web_search=\"disabled\"", "agents.enabled=false",
                          "features.code_mode.direct_only_tool_namespaces=[\"kavro\"]"}) {
        a.emplace_back("-c");
        a.emplace_back(c);
    }
    for (const auto& name : mcp_servers) {
        a.emplace_back("-c");
        a.push_back(fmt::format("mcp_servers.{}.enabled=false", name));
    }
    return a;
}

json::value tool_specs(std::string_view app) {
    json::array tools_out;
    for (const auto& entry : *tools::SPECS) {
        auto copy = [&](std::string_view key) -> json::value {
            const auto* v = member(entry, key);
            return v != nullptr ? *v : json::value(nullptr);
        };
        json::value schema = copy("inputSchema");
        if (!schema.is_object()) schema = json::object{};
        schema.get_object()["additionalProperties"] = false;
        json::object t;
        t["type"] = "function";
        t["name"] = copy("name");
        t["description"] = copy("description");
        t["inputSchema"] = std::move(schema);
        tools_out.push_back(std::move(t));
    }
    json::object ns;
    ns["type"] = "namespace";
    ns["name"] = "kavro";
    ns["description"] = fmt::format("{}'s tools for the video in this chat.", app);
    ns["tools"] = std::move(tools_out);
    return json::array{std::move(ns)};
}

std::optional<std::vector<std::string>> mcp_names(const std::filesystem::path& executable) {
    const auto out = cli::run_short(executable, {"mcp", "list", "--json"}, 15s);
    if (!out) return std::nullopt;
    boost::system::error_code ec;
    const json::value v = json::parse(*out, ec);
    if (ec || !v.is_array()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& item : v.get_array()) names.emplace_back(string_member(item, "name"));
    return names;
}

std::optional<ChatgptLimits> parse_rate_limits(const json::value& value) {
    const auto* limits = member(value, "rateLimits");
    if (limits == nullptr || !limits->is_object()) return std::nullopt;
    ChatgptLimits out;
    for (const char* name : {"primary", "secondary"}) {
        const auto* w = member(*limits, name);
        if (w == nullptr) continue;
        const auto used = number_of(member(*w, "usedPercent"));
        const auto minutes = number_of(member(*w, "windowDurationMins"));
        if (!used || !minutes) continue;
        const ChatgptWindow window{*used, number_of(member(*w, "resetsAt"))};
        if (*minutes == 300 && !out.five_hours) out.five_hours = window;
        if (*minutes == 10080 && !out.week) out.week = window;
    }
    if (!out.five_hours && !out.week) return std::nullopt;
    if (const auto* plan = member(*limits, "planType"); plan != nullptr && plan->is_string())
        out.plan = std::string(plan->get_string());
    return out;
}

namespace {

std::optional<Rpc> spawn_app_server(const std::filesystem::path& executable, std::vector<std::string> arguments,
                                    const std::filesystem::path& cwd, std::string* error) {
    process::Command c = cli::command(executable, std::move(arguments), cwd);
    c.in = c.out = process::Stdio::Pipe;
    c.err = process::Stdio::Null;
    c.own_group = true;
    auto child = process::Child::start(c);
    if (!child) {
        if (error != nullptr) *error = child.error().message;
        return std::nullopt;
    }
    return std::optional<Rpc>(std::in_place, std::move(*child));
}

json::object client_info() { return json::object{{"name", "kavro"}, {"version", "1"}}; }

}  // namespace

std::optional<ChatgptLimits> read_limits(const std::filesystem::path& executable) {
    auto rpc = spawn_app_server(executable, {"app-server"}, std::filesystem::temp_directory_path(), nullptr);
    if (!rpc) return std::nullopt;
    const auto deadline = Rpc::Clock::now() + 15s;
    const CancelFlag never = make_cancel();
    const auto init =
        rpc->answer(rpc->send("initialize", json::object{{"clientInfo", client_info()}}), never, deadline);
    std::optional<ChatgptLimits> out;
    if (init) {
        rpc->notify("initialized");
        const auto read = rpc->answer(
            rpc->send("account/rateLimits/read", json::object{{"excludeResetCreditDetails", true}}), never, deadline);
        if (read) out = parse_rate_limits(*read);
    }
    rpc->end();
    return out;
}

CodexStatus status() {
    CodexStatus out;
    out.path = cli::find_binary("codex");
    if (!out.path) return out;
    if (const auto v = cli::run_short(*out.path, {"--version"}, 15s)) out.version = cli::parse_version(*v);
    process::Command c = cli::command(*out.path, {"login", "status"}, std::filesystem::temp_directory_path());
    c.in = c.out = c.err = process::Stdio::Null;
    c.own_group = false;
    const auto end = process::run(c, {});
    out.signed_in = end && end->code == 0;
    return out;
}

// ---- A turn ---------------------------------------------------------------------------------------------------

Outcome run_turn(const TurnInput& input, const tools::ToolBridge& bridge, const CancelFlag& cancel,
                 std::chrono::milliseconds limit, Sink& sink) {
    for (const auto& name : input.mcp_servers)
        if (!valid_server_name(name))
            return Blocked{fmt::format("{} can't switch off your Codex MCP server \"{}\", so it won't run ChatGPT.",
                                       input.app, jstext::slice(name, 40))};
    std::string error;
    auto rpc = spawn_app_server(input.executable, args(input.mcp_servers), input.cwd, &error);
    if (!rpc) return Failed{fmt::format("ChatGPT \u00B7 Codex CLI didn't start: {}", error)};
    const auto deadline = Rpc::Clock::now() + limit;
    Outcome out = turn(*rpc, input, bridge, cancel, deadline, sink);
    rpc->end();
    return out;
}

namespace {

Outcome setup_failure(const Error& error) {
    if (error.code == ErrorCode::Stopped) return Cancelled{};
    return Failed{error.message};
}

json::value tool_reply(const json::value& params, const TurnInput& input, const tools::ToolBridge& bridge,
                       std::size_t& steps, bool& over) {
    auto failed = [](std::string text) {
        json::object r;
        r["contentItems"] = text_items(jstext::stringify(json::object{{"error", std::move(text)}}));
        r["success"] = false;
        return r;
    };
    const auto* tool = member(params, "tool");
    if (string_member(params, "namespace") != "kavro" || tool == nullptr || !tool->is_string())
        return failed(fmt::format("Only the {} tools can be used here.", input.app));
    if (++steps > CODEX_MAX_STEPS) {
        over = true;
        return failed("This message has used its 60 steps.");
    }
    const auto* given = member(params, "arguments");
    const json::value arguments = given != nullptr && given->is_object() ? *given : json::object{};
    const std::string_view name = tool->get_string();
    const auto outcome = bridge.call_checked(
        name, arguments, std::chrono::duration_cast<std::chrono::milliseconds>(tools::tool_timeout(name)));
    json::object r;
    r["contentItems"] = text_items(jstext::stringify(outcome.data));
    r["success"] = outcome.ok;
    return r;
}

}  // namespace

namespace {

// A step of the turn's set-up: its value, or the outcome that ends the turn there.
template <class T>
using Step = tl::expected<T, Outcome>;

// The answer to one set-up request, or the outcome that ends the turn.
Step<json::value> ask(Rpc& rpc, std::string_view method, json::value params, const CancelFlag& cancel,
                      Rpc::Clock::time_point deadline) {
    auto got = rpc.answer(rpc.send(method, std::move(params)), cancel, deadline);
    if (!got) return tl::make_unexpected(setup_failure(got.error()));
    return std::move(*got);
}

std::string text_at(const json::value& v, std::string_view at) {
    const auto* found = pointer(v, at);
    return found != nullptr && found->is_string() ? std::string(found->get_string()) : "";
}

// The one MCP server of the owner's Codex set-up still running in the thread, if any (its name, "?" without one).
std::optional<std::string> running_server(const json::value& servers) {
    const auto* data = member(servers, "data");
    if (data == nullptr || !data->is_array()) return std::nullopt;
    for (const auto& entry : data->get_array()) {
        const std::string_view runtime = string_member(entry, "runtimeStatus");
        const auto* tools_of = member(entry, "tools");
        const bool running = runtime == "starting" || runtime == "connected" || runtime == "authenticationRequired" ||
                             (tools_of != nullptr && tools_of->is_object() && !tools_of->get_object().empty());
        if (!running) continue;
        const auto* name = member(entry, "name");
        return name != nullptr && name->is_string() ? std::string(name->get_string()) : "?";
    }
    return std::nullopt;
}

// Initialises the app server and opens an ephemeral thread with the chat tools alone: the thread's id.
Step<std::string> open_thread(Rpc& rpc, const TurnInput& input, const CancelFlag& cancel,
                              Rpc::Clock::time_point deadline) {
    json::object init;
    init["clientInfo"] = client_info();
    init["capabilities"] = json::object{{"experimentalApi", true}};
    if (auto started = ask(rpc, "initialize", std::move(init), cancel, deadline); !started)
        return tl::make_unexpected(started.error());
    rpc.notify("initialized");

    json::object thread;
    thread["model"] = input.model.empty() ? json::value(nullptr) : json::value(input.model);
    thread["cwd"] = kavro_core::utf8::lossy(input.cwd.native());
    thread["approvalPolicy"] = "never";
    thread["sandbox"] = "read-only";
    thread["environments"] = json::array{};
    thread["ephemeral"] = true;
    thread["baseInstructions"] = input.instructions;
    thread["dynamicTools"] = tool_specs(input.app);
    const auto opened = ask(rpc, "thread/start", std::move(thread), cancel, deadline);
    if (!opened) return tl::make_unexpected(opened.error());
    std::string thread_id = text_at(*opened, "/thread/id");
    if (const auto* sources = member(*opened, "instructionSources");
        sources != nullptr && sources->is_array() && !sources->get_array().empty())
        return tl::make_unexpected(Outcome{Blocked{fmt::format(
            "{} can't use ChatGPT while Codex loads instruction files (an AGENTS.md or a skill).", input.app)}});

    const auto servers = ask(rpc, "mcpServerStatus/list", json::object{{"threadId", thread_id}}, cancel, deadline);
    if (!servers) return tl::make_unexpected(servers.error());
    if (const auto name = running_server(*servers))
        return tl::make_unexpected(Outcome{
            Blocked{fmt::format("{} can't use ChatGPT while your Codex MCP server {} is on.", input.app, *name)}});
    return thread_id;
}

// The turn's event loop: tool calls answered, other requests refused, the agent's text passed on until the turn
// completes, the app server goes, or an interrupt's grace ends.
class TurnEvents {
  public:
    TurnEvents(Rpc& rpc, const TurnInput& input, const tools::ToolBridge& bridge, Sink& sink, std::string thread_id,
               std::string turn_id)
        : rpc_(rpc),
          input_(input),
          bridge_(bridge),
          sink_(sink),
          thread_id_(std::move(thread_id)),
          turn_id_(std::move(turn_id)) {}

    Outcome run(const CancelFlag& cancel, Rpc::Clock::time_point deadline) {
        for (;;) {
            if (!pending_end_ && (cancelled(cancel) || Rpc::Clock::now() > deadline))
                interrupt(cancelled(cancel) ? Outcome(Cancelled{}) : Outcome(CutShort{}));
            if (pending_end_ && Rpc::Clock::now() - pending_end_->first > 2s) return pending_end_->second;
            json::value message;
            const auto got = rpc_.next(message, 100ms);
            if (got == Rpc::Next::Nothing) continue;
            if (got == Rpc::Next::Closed) {
                if (pending_end_) return pending_end_->second;
                return Failed{"ChatGPT stopped unexpectedly."};
            }
            if (!message.is_object()) continue;
            if (auto end = take(message)) return std::move(*end);
        }
    }

  private:
    void interrupt(Outcome why) {
        (void)rpc_.send("turn/interrupt", json::object{{"threadId", thread_id_}, {"turnId", turn_id_}});
        pending_end_.emplace(Rpc::Clock::now(), std::move(why));
    }

    // Text goes on until the answer's bound; an agent that writes past it is interrupted, its turn cut short.
    void say(std::string_view text) {
        if (answer_overflowed_) return;
        answer_bytes_ += text.size();
        if (answer_bytes_ > cli::MAX_ANSWER_TEXT) {
            answer_overflowed_ = true;
            if (!pending_end_) interrupt(CutShort{});
            return;
        }
        sink_.text(text);
    }

    void reply(const json::value& id, std::string_view key, json::value value) {
        json::object r;
        r["id"] = id;
        r[key] = std::move(value);
        rpc_.write(r);
    }

    // One message: a request answered, or a notice read; the turn's outcome when it ends the turn.
    std::optional<Outcome> take(const json::value& message) {
        const std::string method(string_member(message, "method"));
        const auto* params_ptr = member(message, "params");
        const json::value params = params_ptr != nullptr ? *params_ptr : json::value(nullptr);
        const auto* request_id = member(message, "id");
        if (request_id != nullptr && !request_id->is_null()) {
            if (method == "item/tool/call") {
                bool over = false;
                json::value result = tool_reply(params, input_, bridge_, steps_, over);
                if (over && !step_limit_) {
                    interrupt(CutShort{});
                    step_limit_ = true;
                }
                reply(*request_id, "result", std::move(result));
            } else if (!method.empty()) {
                reply(*request_id, "error",
                      json::object{{"code", -32601},
                                   {"message", fmt::format("{} is not available in {}.", method, input_.app)}});
            }
            return std::nullopt;
        }
        const auto* thread_of = member(params, "threadId");
        const bool ours = thread_of != nullptr && thread_of->is_string() && thread_of->get_string() == thread_id_;
        return notice(method, params, ours);
    }

    std::optional<Outcome> notice(const std::string& method, const json::value& params, bool ours) {
        if (method == "error") {
            if (const auto* info = pointer(params, "/error/codexErrorInfo")) {
                std::string text = jstext::stringify(*info);
                std::transform(text.begin(), text.end(), text.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                if (text.find("usagelimit") != std::string::npos) usage_limit_ = true;
            }
        } else if (method == "item/completed" && ours) {
            const auto* item = member(params, "item");
            if (item != nullptr && string_member(*item, "type") == "agentMessage") {
                const std::string_view text = string_member(*item, "text");
                if (!text.empty() && !items_overflowed_ &&
                    !delta_items_.contains(std::string(string_member(*item, "id"))))
                    say(text);
            }
        } else if (method == "turn/completed" && ours) {
            if (pending_end_) return pending_end_->second;
            const std::string s = text_at(params, "/turn/status");
            if (s == "completed" || s == "interrupted") return Done{};
            if (usage_limit_) return LimitReached{};
            return Failed{"ChatGPT could not answer."};
        } else if (method == "item/agentMessage/delta" && ours) {
            const auto* delta = member(params, "delta");
            if (delta != nullptr && delta->is_string()) {
                if (delta_items_.size() < CODEX_MAX_ITEMS)
                    delta_items_.insert(std::string(string_member(params, "itemId")));
                else
                    items_overflowed_ = true;
                say(delta->get_string());
            }
        } else if (method == "account/rateLimits/updated") {
            if (const auto limits = parse_rate_limits(params)) sink_.limits(*limits);
        }
        return std::nullopt;
    }

    Rpc& rpc_;
    const TurnInput& input_;
    const tools::ToolBridge& bridge_;
    Sink& sink_;
    const std::string thread_id_;
    const std::string turn_id_;
    std::size_t steps_ = 0;
    bool step_limit_ = false;
    bool usage_limit_ = false;
    std::optional<std::pair<Rpc::Clock::time_point, Outcome>> pending_end_;
    std::set<std::string> delta_items_;
    bool items_overflowed_ = false;
    std::size_t answer_bytes_ = 0;
    bool answer_overflowed_ = false;
};

}  // namespace

Outcome turn(Rpc& rpc, const TurnInput& input, const tools::ToolBridge& bridge, const CancelFlag& cancel,
             Rpc::Clock::time_point deadline, Sink& sink) {
    auto thread_id = open_thread(rpc, input, cancel, deadline);
    if (!thread_id) return thread_id.error();
    json::object start;
    start["threadId"] = *thread_id;
    start["input"] =
        json::array{json::object{{"type", "text"}, {"text", input.prompt}, {"text_elements", json::array{}}}};
    const auto begun = ask(rpc, "turn/start", std::move(start), cancel, deadline);
    if (!begun) return begun.error();
    TurnEvents events(rpc, input, bridge, sink, std::move(*thread_id), text_at(*begun, "/turn/id"));
    return events.run(cancel, deadline);
}

}  // namespace kavro_ai::codex
