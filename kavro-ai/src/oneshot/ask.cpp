#include <fmt/format.h>

#include "kavro_ai/json.h"
#include "kavro_ai/oneshot.h"

namespace kavro_ai::oneshot {

namespace {

std::vector<std::string> check_answer(const Answer& answer, const boost::json::value& check) {
    if (!answer.value) return {"no JSON found"};
    return json::validate_at(*answer.value, check, "$");
}

std::string joined(const std::vector<std::pair<std::string, std::string>>& failures) {
    std::string out;
    for (const auto& [l, text] : failures) {
        if (!out.empty()) out += " \u00B7 ";
        out += fmt::format("{}: {}", l, text);
    }
    return out;
}

Asked accepted(Answer answer, const Provider& provider, std::vector<std::pair<std::string, std::string>> notes) {
    Asked out;
    out.value = std::move(*answer.value);
    out.model = std::move(answer.model);
    out.note = std::move(answer.note);
    out.provider = std::string(provider.id());
    out.notes = std::move(notes);
    if (out.note) out.notes.emplace_back(std::string(label(provider.id())), *out.note);
    return out;
}

}  // namespace

std::string_view label(std::string_view id) {
    if (id == "claude-cli") return "Claude CLI";
    if (id == "codex-cli") return "ChatGPT \u00B7 Codex CLI";
    if (id == "gemini-api") return "Gemini API";
    if (id == "openai-api") return "OpenAI \u00B7 API key";
    if (id == "anthropic-api") return "Claude \u00B7 API key";
    return "AI";
}

tl::expected<Asked, Fail> ask(const std::vector<Provider*>& providers, const Request& request,
                              const boost::json::value& check, const CancelFlag& cancel) {
    std::vector<std::pair<std::string, std::string>> failures;
    std::size_t tried = 0;
    std::size_t declined = 0;
    bool stopped = false;
    for (Provider* provider : providers) {
        if (cancelled(cancel)) break;
        const std::string name(label(provider->id()));
        if (const auto reason = provider->ready()) {
            failures.emplace_back(name, fmt::format("not set up ({})", *reason));
            continue;
        }
        Fail failure;
        auto first = provider->generate(request, cancel);
        if (first) {
            if (check_answer(*first, check).empty()) return accepted(std::move(*first), *provider, failures);
            Request repair = request;
            repair.prompt =
                json::repair_prompt(request.prompt, request.schema, first->text, check_answer(*first, check));
            auto second = provider->generate(repair, cancel);
            if (second) {
                const auto errors = check_answer(*second, check);
                if (errors.empty()) return accepted(std::move(*second), *provider, failures);
                failure = Fail{FailKind::BadAnswer,
                               fmt::format("The answer did not match the expected JSON ({}).", errors.front())};
            } else {
                failure = std::move(second.error());
            }
        } else {
            failure = std::move(first.error());
        }
        if (failure.kind == FailKind::Cancelled || cancelled(cancel)) {
            stopped = true;
            break;
        }
        failures.emplace_back(name, failure.message);
        ++tried;
        if (failure.kind == FailKind::Declined) ++declined;
        if (tried == 2) break;
    }
    if (stopped || cancelled(cancel))
        return tl::make_unexpected(Fail{FailKind::Cancelled, "The request was cancelled."});
    if (failures.empty())
        return tl::make_unexpected(
            Fail{FailKind::Other, "No AI provider is selected for this task. Pick an AI in the composer."});
    if (tried > 0 && declined == tried)
        return tl::make_unexpected(
            Fail{FailKind::Declined, fmt::format("The AI providers declined to look at this. {}", joined(failures))});
    return tl::make_unexpected(
        Fail{FailKind::Other, fmt::format("No AI provider could do this. {}", joined(failures))});
}

}  // namespace kavro_ai::oneshot
