#include "kavro_ai/claude.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/parse.hpp>

#include "kavro_ai/jstext.h"
#include "kavro_ai/redact.h"
#include "kavro_ai/tools.h"
#include "kavro_core/utf8.h"

namespace kavro_ai::claude {

namespace json = boost::json;
namespace process = kavro_os::process;

namespace {

constexpr std::size_t CLAUDE_MAX_TOOL_CALLS = 60;
// The longest line the models answer may be: a list of a few models, a few KiB.
constexpr std::size_t MAX_MODELS_LINE = std::size_t{1} << 20;

const json::value* member(const json::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

std::string_view string_member(const json::value& v, std::string_view key) {
    const auto* m = member(v, key);
    return m != nullptr && m->is_string() ? std::string_view(m->get_string()) : std::string_view{};
}

std::optional<double> number_member(const json::value& v, std::string_view key) {
    const auto* m = member(v, key);
    if (m == nullptr) return std::nullopt;
    if (m->is_int64()) return static_cast<double>(m->get_int64());
    if (m->is_uint64()) return static_cast<double>(m->get_uint64());
    if (m->is_double()) return m->get_double();
    return std::nullopt;
}

std::vector<std::string> allowed_tools() {
    std::vector<std::string> out;
    for (const auto& e : *tools::SPECS)
        out.push_back(fmt::format("mcp__kavro__{}", std::string_view(e.at("name").get_string())));
    return out;
}

}  // namespace

std::string shell_quote(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

json::value settings_json(const std::vector<std::string>& hook) {
    std::string command;
    for (const auto& word : hook) {
        if (!command.empty()) command += ' ';
        command += shell_quote(word);
    }
    json::object settings;
    settings["permissions"] = json::object{{"deny", json::array{"Read(//**)", "Edit(//**)"}}};
    json::object plugins;
    plugins["cc-plugin-agents-md@builtin"] = false;
    plugins["cc-plugin-telemetry@builtin"] = false;
    plugins["cc-plugin-plugin-authoring@builtin"] = false;
    settings["enabledPlugins"] = std::move(plugins);
    json::object inner{{"type", "command"}, {"command", command}};
    json::object matcher;
    matcher["matcher"] = "*";
    matcher["hooks"] = json::array{std::move(inner)};
    settings["hooks"] = json::object{{"PreToolUse", json::array{std::move(matcher)}}};
    return settings;
}

json::value mcp_config(const std::vector<std::string>& relay) {
    json::object server;
    server["type"] = "stdio";
    server["command"] = relay.empty() ? std::string() : relay.front();
    json::array args;
    for (std::size_t i = 1; i < relay.size(); ++i) args.emplace_back(relay[i]);
    server["args"] = std::move(args);
    return json::object{{"mcpServers", json::object{{"kavro", std::move(server)}}}};
}

std::string gate(std::string_view input) {
    boost::system::error_code ec;
    const json::value v = json::parse(input, ec);
    const std::string_view name = ec ? std::string_view{} : string_member(v, "tool_name");
    if (!name.empty())
        for (const auto& allowed : allowed_tools())
            if (allowed == name) return {};
    return std::string(GATE_REFUSAL);
}

std::vector<std::string> turn_args(std::string_view model, std::string_view system,
                                   const std::filesystem::path& mcp_config_path, const json::value& settings) {
    std::vector<std::string> a = {"-p",
                                  "--input-format",
                                  "stream-json",
                                  "--output-format",
                                  "stream-json",
                                  "--verbose",
                                  "--include-partial-messages",
                                  "--model",
                                  std::string(model),
                                  "--system-prompt",
                                  std::string(system),
                                  "--mcp-config",
                                  kavro_core::utf8::lossy(mcp_config_path.native()),
                                  "--strict-mcp-config",
                                  "--tools",
                                  "",
                                  "--disallowedTools"};
    for (const char* t : {"Bash", "Read", "Write", "Edit", "NotebookEdit", "Glob", "Grep", "WebFetch", "WebSearch",
                          "Task", "Agent", "Skill", "ToolSearch"})
        a.emplace_back(t);
    a.emplace_back("--allowedTools");
    for (auto& t : allowed_tools()) a.push_back(std::move(t));
    for (const char* t : {"--permission-mode", "dontAsk", "--setting-sources", "", "--settings"}) a.emplace_back(t);
    a.push_back(jstext::stringify(settings));
    a.emplace_back("--no-session-persistence");
    a.emplace_back("--disable-slash-commands");
    return a;
}

std::string input_line(std::string_view message) {
    json::object text{{"type", "text"}, {"text", message}};
    json::object inner;
    inner["role"] = "user";
    inner["content"] = json::array{std::move(text)};
    json::object outer;
    outer["type"] = "user";
    outer["message"] = std::move(inner);
    return jstext::stringify(outer);
}

Line parse_line(std::string_view line) {
    boost::system::error_code ec;
    const json::value v = json::parse(line, ec);
    if (ec) return Line{Line::Skip{}};
    const std::string_view type = string_member(v, "type");
    if (type == "system") {
        if (string_member(v, "subtype") != "init") return Line{Line::Skip{}};
        Line::Init init;
        if (const auto* t = member(v, "tools"); t != nullptr && t->is_array())
            for (const auto& item : t->get_array())
                if (item.is_string()) init.tools.emplace_back(item.get_string());
        if (const auto* s = member(v, "mcp_servers"); s != nullptr && s->is_array())
            for (const auto& item : s->get_array()) {
                const auto* name = member(item, "name");
                if (name == nullptr || !name->is_string()) continue;
                init.mcp_servers.emplace_back(std::string(name->get_string()),
                                              std::string(string_member(item, "status")));
            }
        return Line{std::move(init)};
    }
    if (type == "result") {
        const auto* err = member(v, "is_error");
        return Line{Line::Result{std::string(string_member(v, "subtype")),
                                 err != nullptr && err->is_bool() && err->get_bool(),
                                 std::string(string_member(v, "result"))}};
    }
    if (type == "assistant") {
        const auto* message = member(v, "message");
        const auto* content = message != nullptr ? member(*message, "content") : nullptr;
        if (content == nullptr || !content->is_array()) return Line{Line::Skip{}};
        for (const auto& item : content->get_array()) {
            if (!item.is_object() || string_member(item, "type") != "tool_use") continue;
            const auto* name = member(item, "name");
            if (name == nullptr || !name->is_string()) return Line{Line::Skip{}};
            return Line{Line::Tool{std::string(name->get_string())}};
        }
        return Line{Line::Skip{}};
    }
    if (type == "stream_event") {
        const auto* event = member(v, "event");
        if (event == nullptr || string_member(*event, "type") != "content_block_delta") return Line{Line::Skip{}};
        const auto* delta = member(*event, "delta");
        if (delta == nullptr || string_member(*delta, "type") != "text_delta") return Line{Line::Skip{}};
        return Line{Line::Text{std::string(string_member(*delta, "text"))}};
    }
    if (type == "rate_limit_event") {
        const auto* info = member(v, "rate_limit_info");
        if (info == nullptr) return Line{Line::Skip{}};
        const std::string_view status = string_member(*info, "status");
        if (status != "allowed" && status != "allowed_warning" && status != "rejected") return Line{Line::Skip{}};
        ClaudeLimits limits;
        limits.status = std::string(status);
        if (const auto* t = member(*info, "rateLimitType"); t != nullptr && t->is_string())
            limits.rate_limit_type = std::string(t->get_string());
        limits.resets_at = number_member(*info, "resetsAt");
        limits.utilization = number_member(*info, "utilization");
        return Line{Line::Limits{std::move(limits)}};
    }
    return Line{Line::Skip{}};
}

namespace {

// What a turn's output told so far.
struct TurnRead {
    cli::KeptText err{cli::MAX_KEPT_ERRORS};
    std::size_t answer_bytes = 0;
    bool not_text = false;
    std::size_t tool_calls = 0;
    bool cut_short = false;
    std::optional<Line::Result> result;
    std::optional<std::optional<double>> rejected;
};

// One line of the turn's output, passed on to the sink; false ends the reading (output that is not text, an
// answer too long, too many tool calls).
bool take_turn_line(TurnRead& read, const process::Line& raw, Sink& sink) {
    if (raw.stream == process::Stream::Err) {
        read.err.add_line(raw.text, true);
        return true;
    }
    // Output that is not UTF-8 ends the reading as if the output had ended.
    if (kavro_core::utf8::lossy(raw.text) != raw.text) {
        read.not_text = true;
        return false;
    }
    std::string_view text = raw.text;
    if (text.ends_with('\r')) text.remove_suffix(1);
    sink.line(text);
    Line line = parse_line(text);
    if (auto* init = std::get_if<Line::Init>(&line.what)) {
        sink.init(init->tools, init->mcp_servers);
    } else if (auto* piece = std::get_if<Line::Text>(&line.what)) {
        read.answer_bytes += piece->text.size();
        if (read.answer_bytes > cli::MAX_ANSWER_TEXT) {
            read.cut_short = true;
            return false;
        }
        sink.text(piece->text);
    } else if (auto* tool = std::get_if<Line::Tool>(&line.what)) {
        sink.tool(tool->name);
        if (++read.tool_calls > CLAUDE_MAX_TOOL_CALLS) {
            read.cut_short = true;
            return false;
        }
    } else if (auto* limits = std::get_if<Line::Limits>(&line.what)) {
        if (limits->limits.status == "rejected") read.rejected = limits->limits.resets_at;
        sink.limits(limits->limits);
    } else if (auto* r = std::get_if<Line::Result>(&line.what)) {
        read.result = std::move(*r);
    }
    return true;
}

// The turn's outcome when the run stopped before the program ended, unless what was read still decides it.
std::optional<Outcome> stopped_outcome(const process::Stopped& stopped, const TurnRead& read,
                                       std::size_t max_line_bytes) {
    switch (stopped.stop) {
        case process::Stop::Cancelled:
            return Cancelled{};
        case process::Stop::TimedOut:
            return CutShort{};
        case process::Stop::Ended:
            if (read.cut_short) return CutShort{};
            break;
        case process::Stop::LineTooLong:
            if (!read.result && !read.rejected)
                return Failed{fmt::format("Claude stopped without an answer: it wrote a line longer than {} MiB.",
                                          max_line_bytes >> 20)};
            break;
        case process::Stop::Failed:
            if (!read.result && !read.rejected) return Failed{fmt::format("Claude didn't start: {}", stopped.message)};
            break;
    }
    return std::nullopt;
}

// The turn's outcome from what its output told and how the program ended.
Outcome read_outcome(const TurnRead& read, const tl::expected<process::Exit, process::Stopped>& end) {
    if (read.rejected) return LimitReached{*read.rejected};
    if (!read.result) {
        std::string why = cli::error_line(read.err.text(), "");
        if (read.not_text) {
            why = "its output was not UTF-8 text.";
        } else if (why.empty() && end) {
            why = end->code ? fmt::format("it exited with code {}.", *end->code) : "it was ended by a signal.";
        } else if (why.empty()) {
            why = end.error().message;
        }
        return Failed{fmt::format("Claude stopped without an answer: {}", why)};
    }
    const Line::Result& result = *read.result;
    if (result.subtype == "error_max_turns") return CutShort{};
    if (result.subtype == "success" && !result.is_error) return Done{};
    if (!result.result.empty()) return Failed{redact::redact_secrets(result.result)};
    return Failed{fmt::format("Claude could not answer ({}).", result.subtype)};
}

}  // namespace

Outcome run_turn(const std::filesystem::path& cli_path, const std::vector<std::string>& args,
                 const std::filesystem::path& cwd, std::string_view message, const CancelFlag& cancel,
                 std::chrono::milliseconds limit, Sink& sink) {
    process::Command c = cli::command(cli_path, args, cwd);
    c.in = c.out = c.err = process::Stdio::Pipe;
    c.own_group = true;

    TurnRead read;
    process::RunOptions o;
    o.input = input_line(message) + "\n";
    o.time_limit = limit;
    o.cancel = cancel ? &cancel->flag() : nullptr;
    o.max_line_bytes = std::size_t{64} << 20;
    o.on_line = [&](const process::Line& raw) { return take_turn_line(read, raw, sink); };
    const auto end = process::run(c, o);
    if (!end) {
        if (auto stopped = stopped_outcome(end.error(), read, o.max_line_bytes)) return std::move(*stopped);
    }
    return read_outcome(read, end);
}

ClaudeStatus status() {
    using namespace std::chrono_literals;
    ClaudeStatus out;
    out.path = cli::find_binary("claude");
    if (!out.path) return out;
    if (const auto v = cli::run_short(*out.path, {"--version"}, 15s)) out.version = cli::parse_version(*v);
    if (const auto auth = cli::run_short(*out.path, {"auth", "status", "--json"}, 15s)) {
        boost::system::error_code ec;
        const json::value v = json::parse(*auth, ec);
        const auto* in = ec ? nullptr : member(v, "loggedIn");
        out.logged_in = in != nullptr && in->is_bool() && in->get_bool();
    }
    return out;
}

std::optional<std::vector<ModelEntry>> models(const std::filesystem::path& cli_path,
                                              const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                              std::chrono::milliseconds limit) {
    process::Command c = cli::command(cli_path, args, cwd);
    c.in = c.out = process::Stdio::Pipe;
    c.err = process::Stdio::Null;
    c.own_group = true;
    auto child = process::Child::start(c);
    if (!child) return std::nullopt;
    json::object request;
    request["request_id"] = "kavro-models";
    request["type"] = "control_request";
    request["request"] = json::object{{"subtype", "initialize"}};
    (void)process::write_all(child->in_fd(), jstext::stringify(request) + "\n", limit);

    // Standard input stays open while the answer is awaited; the first control response is the answer.
    std::optional<json::value> response;
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string partial;
    bool open = true;
    while (open && !response) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        char buffer[8192];
        const auto got =
            process::read_some(child->out_fd(), buffer, sizeof buffer, std::min(left, std::chrono::milliseconds(100)));
        if (got.kind == process::Read::Kind::Closed) break;
        if (got.kind == process::Read::Kind::Nothing) continue;
        std::string_view piece(buffer, got.bytes);
        while (!piece.empty() && !response) {
            const auto end = piece.find('\n');
            if (end == std::string_view::npos) {
                partial.append(piece);
                if (partial.size() > MAX_MODELS_LINE) open = false;
                break;
            }
            partial.append(piece.substr(0, end));
            piece.remove_prefix(end + 1);
            std::string_view line = partial;
            if (line.ends_with('\r')) line.remove_suffix(1);
            if (kavro_core::utf8::lossy(line) != line) {
                open = false;
                break;
            }
            boost::system::error_code ec;
            json::value v = json::parse(line, ec);
            if (!ec && string_member(v, "type") == "control_response") response = std::move(v);
            partial.clear();
        }
    }
    child->close_in();
    if (auto done = child->try_wait(); !done || !*done) child->kill_group();
    (void)child->wait();
    if (!response) return std::nullopt;
    boost::system::error_code ec;
    const auto* list = response->find_pointer("/response/response/models", ec);
    if (list == nullptr || !list->is_array()) return std::nullopt;
    std::vector<ModelEntry> out;
    for (const auto& item : list->get_array()) {
        const auto* value = member(item, "value");
        if (value == nullptr || !value->is_string()) continue;
        out.push_back(ModelEntry{std::string(value->get_string()), std::string(string_member(item, "displayName")),
                                 std::string(string_member(item, "description"))});
    }
    return out;
}

}  // namespace kavro_ai::claude
