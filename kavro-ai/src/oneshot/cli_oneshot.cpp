// One-shot structured requests through the command-line agents: each request runs the CLI once in a folder of its
// own, with the prompt on standard input and every tool of the CLI switched off.
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <system_error>

#include "kavro_ai/cli.h"
#include "kavro_ai/codex.h"
#include "kavro_ai/json.h"
#include "kavro_ai/jstext.h"
#include "kavro_ai/oneshot.h"
#include "kavro_ai/prompt.h"
#include "kavro_ai/redact.h"
#include "kavro_core/fsx.h"
#include "kavro_core/pattern.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

namespace kavro_ai::oneshot {

namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

std::atomic<std::uint64_t> request_counter{0};

const kavro_core::pattern::Pattern& claude_auth() {
    static const kavro_core::pattern::Pattern p("(?i)log ?in|auth|credential|unauthori");
    return p;
}
const kavro_core::pattern::Pattern& codex_auth() {
    static const kavro_core::pattern::Pattern p("(?i)log ?in|auth|unauthori");
    return p;
}

std::string path_text(const fs::path& p) { return kavro_core::utf8::lossy(p.string()); }

std::int64_t whole_seconds(std::chrono::milliseconds limit) {
    return std::chrono::duration_cast<std::chrono::seconds>(limit).count();
}

const bj::value* field(const bj::value& v, std::string_view key) {
    return v.is_object() ? v.get_object().if_contains(key) : nullptr;
}

std::string text_field(const bj::value& v, std::string_view key) {
    const auto* m = field(v, key);
    return m != nullptr && m->is_string() ? std::string(m->get_string()) : std::string();
}

std::optional<bj::value> json_of(std::string_view text) {
    boost::system::error_code ec;
    bj::value v = bj::parse(text, ec);
    if (ec) return std::nullopt;
    return v;
}

}  // namespace

// ---- The request folder --------------------------------------------------------------------------------------------

tl::expected<RequestDir, Error> RequestDir::make() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const std::uint64_t n = request_counter.fetch_add(1);
    std::error_code ec;
    const fs::path path = fs::temp_directory_path(ec) / fmt::format("kavro-ai-{}-{}-{}", ::getpid(), ns, n);
    if (ec) return tl::make_unexpected(Error{ErrorCode::Io, ec.message()});
    if (!fs::create_directory(path, ec)) {
        return tl::make_unexpected(
            Error{ErrorCode::Io, ec ? ec.message() : std::string("the folder is already there")});
    }
    return RequestDir(path);
}

RequestDir::~RequestDir() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// ---- Arguments -----------------------------------------------------------------------------------------------------

std::vector<std::string> claude_args(const bj::value& schema, std::string_view system, std::string_view model) {
    std::vector<std::string> a = {"-p",
                                  "--output-format",
                                  "stream-json",
                                  "--verbose",
                                  "--json-schema",
                                  bj::serialize(schema),
                                  "--safe-mode",
                                  "--no-session-persistence",
                                  "--permission-mode",
                                  "dontAsk",
                                  "--setting-sources",
                                  "project",
                                  "--tools",
                                  ""};
    if (!model.empty()) {
        a.emplace_back("--model");
        a.emplace_back(model);
    }
    if (!system.empty()) {
        a.emplace_back("--system-prompt");
        a.emplace_back(system);
    }
    return a;
}

std::vector<std::string> codex_args(const fs::path& folder, const fs::path& schema, const fs::path& last_message,
                                    std::string_view model) {
    std::vector<std::string> a = {"exec",
                                  "--skip-git-repo-check",
                                  "--ephemeral",
                                  "--ignore-user-config",
                                  "--ignore-rules",
                                  "-s",
                                  "read-only",
                                  "-C",
                                  path_text(folder),
                                  "--color",
                                  "never"};
    for (const auto f : kavro_ai::codex::DISABLED_FEATURES) {
        a.emplace_back("--disable");
        a.emplace_back(f);
    }
    for (const char* s : {"-c", "web_search=\"disabled\"", "-c", "agents.enabled=false", "--output-schema"}) {
        a.emplace_back(s);
    }
    a.push_back(path_text(schema));
    a.emplace_back("-o");
    a.push_back(path_text(last_message));
    if (!model.empty()) {
        a.emplace_back("-m");
        a.emplace_back(model);
    }
    a.emplace_back("-");
    return a;
}

// ---- Reading what the CLIs said ------------------------------------------------------------------------------------

tl::expected<Answer, Fail> parse_claude_stream(std::string_view out, const std::optional<std::string>& kind) {
    bool typed = false;
    std::optional<std::string> result_line;
    for (std::size_t at = 0; at <= out.size();) {
        const auto lf = out.find('\n', at);
        std::string_view line = out.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
        at = lf == std::string_view::npos ? out.size() + 1 : lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = kavro_core::text::trim(line);
        if (line.empty()) continue;
        const auto v = json_of(line);
        if (!v || !v->is_object()) continue;
        const auto* type = field(*v, "type");
        if (type == nullptr || !type->is_string()) continue;
        typed = true;
        if (type->get_string() == "result") result_line = std::string(line);
    }
    if (typed && !result_line) return tl::make_unexpected(Fail{FailKind::CliFailed, "Claude: Claude sent no answer."});

    const std::string_view text = result_line ? std::string_view(*result_line) : kavro_core::text::trim(out);
    const auto v = json_of(text);
    if (v && v->is_object() && text_field(*v, "type") == "result" && field(*v, "type")->is_string()) {
        Answer a;
        a.text = text_field(*v, "result");
        if (const auto* usage = field(*v, "modelUsage"); usage != nullptr && usage->is_object()) {
            if (!usage->get_object().empty()) a.model = std::string(usage->get_object().begin()->key());
        }
        if (const auto* e = field(*v, "is_error"); e != nullptr && e->is_bool() && e->get_bool()) {
            std::string message = a.text;
            if (message.empty()) {
                message = text_field(*v, "subtype");
                if (message.empty()) message = "error";
            }
            message = jstext::slice(redact::redact_secrets(message), 300);
            const FailKind k = claude_auth().find(message) ? FailKind::SignIn : FailKind::CliFailed;
            return tl::make_unexpected(Fail{k, fmt::format("Claude: {}", message)});
        }
        if (const auto* s = field(*v, "structured_output"); s != nullptr && !s->is_null()) {
            a.value = *s;
        } else {
            a.value = kavro_ai::json::extract_first_json(a.text, kind);
        }
        return a;
    }
    Answer a;
    a.text = std::string(out);
    a.value = kavro_ai::json::extract_first_json(a.text, kind);
    return a;
}

std::optional<std::string> codex_model(std::string_view err) {
    static constexpr std::string_view RULE = "\n--------\n";
    const auto first = err.find(RULE);
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view part = err.substr(first + RULE.size());
    if (const auto second = part.find(RULE); second != std::string_view::npos) part = part.substr(0, second);
    static const kavro_core::pattern::Pattern m("(?m)^model: ([A-Za-z0-9][A-Za-z0-9._:/@-]{0,99})$");
    const auto found = m.find(part);
    if (!found || !found->groups[0]) return std::nullopt;
    return std::string(*found->groups[0]);
}

std::string codex_error_line(std::string_view err, std::string_view out) {
    static constexpr std::string_view MARK = "\nERROR: ";
    const auto at = err.rfind(MARK);
    if (at == std::string_view::npos) return cli::error_line(err, out);
    const std::string_view after = err.substr(at + MARK.size());
    static const kavro_core::pattern::Pattern msg(R"re("message"\s*:\s*"((?:[^"\\]|\\.)*)")re");
    std::string message;
    if (const auto found = msg.find(after); found && found->groups[0]) {
        const std::string group(*found->groups[0]);
        const auto v = json_of("\"" + group + "\"");
        message = v && v->is_string() ? std::string(v->get_string()) : group;
    } else {
        message = std::string(after.substr(0, after.find('\n')));
    }
    std::string line = redact::redact_secrets(kavro_core::text::trim(message));
    if (kavro_core::utf8::count(line) > 300) line = jstext::slice(line, 300) + "\u2026";
    return line;
}

Fail cli_end(const cli::CliEnd& end, std::string_view name, std::int64_t limit_seconds) {
    switch (end.kind) {
        case cli::CliEnd::Kind::Cancelled:
            return {FailKind::Cancelled, "The request was cancelled."};
        case cli::CliEnd::Kind::TimedOut:
            return {FailKind::TimedOut, fmt::format("{} did not answer within {} s.", name, limit_seconds)};
        case cli::CliEnd::Kind::TooMuchOutput:
            return {FailKind::CliFailed, fmt::format("{} wrote more than {} MiB of output, so it was stopped.", name,
                                                     cli::MAX_RUN_OUTPUT >> 20)};
        case cli::CliEnd::Kind::Failed:
            break;
    }
    return {FailKind::CliFailed, fmt::format("{} didn't start: {}", name, end.message)};
}

// ---- The providers -------------------------------------------------------------------------------------------------

tl::expected<Answer, Fail> ClaudeOneShot::generate(const Request& request, const CancelFlag& cancel) {
    auto dir = RequestDir::make();
    if (!dir) {
        return tl::make_unexpected(Fail{
            FailKind::CliFailed, fmt::format("Kavro AI couldn't make the request's folder: {}", dir.error().message)});
    }
    const auto args = claude_args(request.schema, request.system, model_);
    const auto run = cli::run(cli_, args, dir->path(), prompt::neutralize(request.prompt), request.limit, cancel);
    if (!run) return tl::make_unexpected(cli_end(run.error(), "Claude", whole_seconds(request.limit)));
    auto answer = parse_claude_stream(run->stdout_text, kavro_ai::json::top_kind(request.schema));
    if (!answer) return answer;
    if (run->code && *run->code == 0) return answer;
    return tl::make_unexpected(
        Fail{FailKind::CliFailed, fmt::format("claude exited with code {}: {}", run->code.value_or(-1),
                                              cli::error_line(run->stderr_text, run->stdout_text))});
}

tl::expected<Answer, Fail> CodexOneShot::generate(const Request& request, const CancelFlag& cancel) {
    auto dir = RequestDir::make();
    if (!dir) {
        return tl::make_unexpected(Fail{
            FailKind::CliFailed, fmt::format("Kavro AI couldn't make the request's folder: {}", dir.error().message)});
    }
    const fs::path schema = dir->path() / "schema.json";
    const fs::path last = dir->path() / "last-message.txt";
    if (auto w =
            kavro_core::fsx::atomic_write(schema, bj::serialize(kavro_ai::json::codex_strict_schema(request.schema)));
        !w) {
        return tl::make_unexpected(Fail{FailKind::CliFailed, w.error().text});
    }
    const std::string input =
        request.system.empty() ? request.prompt : fmt::format("{}\n\n{}", request.system, request.prompt);
    const auto run =
        cli::run(cli_, codex_args(dir->path(), schema, last, model_), dir->path(), input, request.limit, cancel);
    if (!run) return tl::make_unexpected(cli_end(run.error(), "ChatGPT", whole_seconds(request.limit)));
    if (run->code && *run->code == 0) {
        Answer a;
        auto file = kavro_core::fsx::read_file(last, std::uint64_t{64} << 20);
        a.text = file ? std::move(*file) : run->stdout_text;
        a.model = codex_model(run->stderr_text);
        if (!a.model && !model_.empty()) a.model = model_;
        a.value = kavro_ai::json::extract_first_json(a.text, kavro_ai::json::top_kind(request.schema));
        return a;
    }
    const std::string line = codex_error_line(run->stderr_text, run->stdout_text);
    const FailKind k = codex_auth().find(line) ? FailKind::SignIn : FailKind::CliFailed;
    return tl::make_unexpected(Fail{k, fmt::format("codex exited with code {}{}", run->code.value_or(-1),
                                                   line.empty() ? std::string() : ": " + line)});
}

}  // namespace kavro_ai::oneshot
