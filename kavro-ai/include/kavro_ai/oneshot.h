#pragma once
// One-shot structured requests: ask an AI model once for one JSON value that matches a schema. The providers, the
// records that travel in and out of them, and `ask`, which checks each answer, asks once more with a repair prompt
// when it does not match, and turns whatever went wrong into one sentence for the owner.

#include <boost/json/value.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "kavro_ai/cancel.h"
#include "kavro_ai/cli.h"
#include "kavro_ai/error.h"
#include "kavro_ai/key_ais.h"
#include "kavro_net/http.h"

namespace kavro_ai::oneshot {

/// One request, borrowed by the providers for one call.
struct Request {
    /// The command-line providers stop the agent when it runs out; the key providers rely on the transport's.
    std::chrono::milliseconds limit{180'000};
    std::string system{};  ///< empty: none
    std::string prompt{};
    boost::json::value schema{};
    bool no_thinking = false;
};

/// What a provider returns on success.
struct Answer {
    std::string text{};  ///< as received, not trimmed
    std::optional<std::string> model{};
    std::optional<std::string> note{};
    std::optional<boost::json::value> value{};  ///< the JSON found in the answer
};

enum class FailKind { Other, SignIn, Limit, Declined, BadAnswer, TimedOut, Cancelled, CliFailed, Failed, NoConnection };

struct Fail {
    FailKind kind = FailKind::Other;
    std::string message;  ///< one sentence for the owner
    bool operator==(const Fail&) const = default;
};

/// A one-shot provider: owned by the caller, used on one thread.
class Provider {
  public:
    virtual ~Provider() = default;
    /// "claude-cli", "codex-cli", "gemini-api", "openai-api" or "anthropic-api".
    [[nodiscard]] virtual std::string_view id() const = 0;
    /// Nothing when it can be asked, else the reason (a sentence for the owner).
    [[nodiscard]] virtual std::optional<std::string> ready() const = 0;
    /// Blocks until the answer is complete.
    [[nodiscard]] virtual tl::expected<Answer, Fail> generate(const Request& request, const CancelFlag& cancel) = 0;
};

/// What `ask` returns on success.
struct Asked {
    boost::json::value value;
    std::optional<std::string> model;
    std::optional<std::string> note;
    std::string provider;                                    ///< the answering provider's id
    std::vector<std::pair<std::string, std::string>> notes;  ///< (label, text) of those passed over, then the note
};

/// The label the owner sees for a provider id ("Claude · API key"); "AI" for an unknown id.
[[nodiscard]] std::string_view label(std::string_view id);

/// Asks the providers in order (at most two are tried), each answer checked against `check`, with one repair request
/// per provider when it does not match.
[[nodiscard]] tl::expected<Asked, Fail> ask(const std::vector<Provider*>& providers, const Request& request,
                                            const boost::json::value& check, const CancelFlag& cancel);

/// A one-shot request with the owner's OpenAI or Anthropic key.
class KeyOneShot final : public Provider {
  public:
    /// Waits between retries: returns after the duration, or earlier once the flag is raised.
    using Sleep = std::function<void(std::chrono::milliseconds, const CancelFlag&)>;

    [[nodiscard]] static KeyOneShot openai(kavro_net::http::Http& transport, std::string key, std::string model,
                                           const key_ais::Hosts& hosts);
    [[nodiscard]] static KeyOneShot anthropic(kavro_net::http::Http& transport, std::string key, std::string model,
                                              const key_ais::Hosts& hosts);

    [[nodiscard]] std::string_view id() const override { return openai_ ? "openai-api" : "anthropic-api"; }
    [[nodiscard]] std::optional<std::string> ready() const override;
    [[nodiscard]] tl::expected<Answer, Fail> generate(const Request& request, const CancelFlag& cancel) override;

    /// One request form with its retries; the flag is true only for a 400 reply (a plain request may then pass).
    [[nodiscard]] tl::expected<Answer, std::pair<Fail, bool>> once(const Request& request, bool structured,
                                                                   const CancelFlag& cancel);

    /// Replaces the retry waits (tests).
    void set_sleep(Sleep sleep) { sleep_ = std::move(sleep); }

  private:
    KeyOneShot(kavro_net::http::Http& transport, std::string key, std::string model, const key_ais::Hosts& hosts,
               bool openai);
    kavro_net::http::Http* transport_;
    std::string key_;
    std::string model_;
    const key_ais::Hosts* hosts_;
    bool openai_;
    Sleep sleep_;
};

/// The failure of one Gemini request to one model.
struct GemErr {
    enum class Kind { Final, Busy, Limited, Unavailable, BadRequest };
    Kind kind = Kind::Final;
    Fail fail{};                 ///< for `Final`, `Busy`, `BadRequest`
    boost::json::value reply{};  ///< for `Limited`: the error reply
};

/// A one-shot request with the owner's Gemini key: retries busy and rate-limited answers, drops the thinking setting
/// when the service refuses it, and falls back to another model when the chosen one is busy or missing.
class GeminiOneShot final : public Provider {
  public:
    /// Returns after the duration, or earlier once the flag is raised.
    using Sleep = std::function<void(std::chrono::milliseconds, const CancelFlag&)>;

    GeminiOneShot(kavro_net::http::Http& transport, std::string key, std::string model, const key_ais::Hosts& hosts);

    [[nodiscard]] std::string_view id() const override { return "gemini-api"; }
    [[nodiscard]] std::optional<std::string> ready() const override;
    [[nodiscard]] tl::expected<Answer, Fail> generate(const Request& request, const CancelFlag& cancel) override;

    [[nodiscard]] tl::expected<Answer, GemErr> once(const Request& request, std::string_view model, bool thinking,
                                                    const CancelFlag& cancel);
    [[nodiscard]] tl::expected<Answer, GemErr> with_retries(const Request& request, std::string_view model,
                                                            const CancelFlag& cancel);
    [[nodiscard]] static Fail final_failure(const GemErr& error);

    void set_sleep(Sleep sleep) { sleep_ = std::move(sleep); }

  private:
    kavro_net::http::Http* transport_;
    std::string key_;
    std::string model_;
    const key_ais::Hosts* hosts_;
    Sleep sleep_;
};

/// The request body of a Gemini one-shot request.
[[nodiscard]] boost::json::object gemini_body(const Request& request, std::string_view model, bool thinking);
/// The thinking setting for a model, or none.
[[nodiscard]] std::optional<boost::json::object> keyword_thinking(std::string_view model);
/// The daily quota named in an error's details ("250"), or none.
[[nodiscard]] std::optional<std::string> quota_value(const boost::json::value& details);

// ---- Through the command-line agents ----------------------------------------------------------

/// One request's own temporary folder "kavro-ai-{pid}-{ns}-{n}", removed with everything in it when dropped.
class RequestDir {
  public:
    /// Makes the folder; the system's reason when it cannot (`Io`).
    [[nodiscard]] static tl::expected<RequestDir, Error> make();
    RequestDir(RequestDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    RequestDir& operator=(RequestDir&&) = delete;
    RequestDir(const RequestDir&) = delete;
    RequestDir& operator=(const RequestDir&) = delete;
    ~RequestDir();
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    explicit RequestDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

/// The Claude CLI's arguments for one structured answer, every tool of its own off.
[[nodiscard]] std::vector<std::string> claude_args(const boost::json::value& schema, std::string_view system,
                                                   std::string_view model);
/// The Codex CLI's "exec" arguments: read-only, every feature off, the schema and last-message files.
[[nodiscard]] std::vector<std::string> codex_args(const std::filesystem::path& folder,
                                                  const std::filesystem::path& schema,
                                                  const std::filesystem::path& last_message, std::string_view model);
/// The answer in the Claude CLI's stream-json output (its last result line, else the whole output).
[[nodiscard]] tl::expected<Answer, Fail> parse_claude_stream(std::string_view out,
                                                             const std::optional<std::string>& kind);
/// The model a Codex run names in the header of its standard error.
[[nodiscard]] std::optional<std::string> codex_model(std::string_view err);
/// The one line of a failed Codex run worth showing: its last "ERROR: " message, else the general pick.
[[nodiscard]] std::string codex_error_line(std::string_view err, std::string_view out);
/// The failure of a run that did not end by itself, for the provider named `name`.
[[nodiscard]] Fail cli_end(const cli::CliEnd& end, std::string_view name, std::int64_t limit_seconds);

/// A one-shot request through the Claude Code CLI with the owner's login ("-p", stream-json).
class ClaudeOneShot final : public Provider {
  public:
    ClaudeOneShot(std::filesystem::path cli, std::string model) : cli_(std::move(cli)), model_(std::move(model)) {}
    [[nodiscard]] std::string_view id() const override { return "claude-cli"; }
    [[nodiscard]] std::optional<std::string> ready() const override { return std::nullopt; }
    [[nodiscard]] tl::expected<Answer, Fail> generate(const Request& request, const CancelFlag& cancel) override;

  private:
    std::filesystem::path cli_;
    std::string model_;
};

/// A one-shot request through the Codex CLI's "exec" with the owner's login.
class CodexOneShot final : public Provider {
  public:
    CodexOneShot(std::filesystem::path cli, std::string model) : cli_(std::move(cli)), model_(std::move(model)) {}
    [[nodiscard]] std::string_view id() const override { return "codex-cli"; }
    [[nodiscard]] std::optional<std::string> ready() const override { return std::nullopt; }
    [[nodiscard]] tl::expected<Answer, Fail> generate(const Request& request, const CancelFlag& cancel) override;

  private:
    std::filesystem::path cli_;
    std::string model_;
};

}  // namespace kavro_ai::oneshot
