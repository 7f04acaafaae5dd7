#include <fmt/format.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "kavro_ai/json.h"
#include "kavro_ai/jstext.h"
#include "kavro_ai/oneshot.h"
#include "kavro_core/text.h"
#include "key_ais/detail.h"

namespace kavro_ai::oneshot {

namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

void gemini_sleep(std::chrono::milliseconds d, const CancelFlag& cancel) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    const std::stop_token token = cancel ? cancel->token() : std::stop_token{};
    cv.wait_for(lock, token, d, [] { return false; });
}

const bj::value* at_pointer(const bj::value& v, std::string_view p) {
    boost::system::error_code ec;
    return v.find_pointer(p, ec);
}

std::string string_at_pointer(const bj::value& v, std::string_view p) {
    const auto* s = at_pointer(v, p);
    return s != nullptr && s->is_string() ? std::string(s->get_string()) : std::string();
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

tl::unexpected<GemErr> gem_final(FailKind kind, std::string message) {
    return tl::make_unexpected(GemErr{GemErr::Kind::Final, Fail{kind, std::move(message)}, nullptr});
}

// The wait a 429 suggests, or none.
std::optional<double> suggested_wait(const bj::value& reply) {
    const auto* details = at_pointer(reply, "/error/details");
    if (details == nullptr || !details->is_array()) return std::nullopt;
    for (const auto& d : details->get_array()) {
        if (!d.is_object()) continue;
        const auto* delay = d.get_object().if_contains("retryDelay");
        if (delay == nullptr || !delay->is_string()) continue;
        const std::string text(delay->get_string());
        if (!text.ends_with('s')) continue;
        const std::string number = text.substr(0, text.size() - 1);
        if (number.empty() || number.find_first_not_of("0123456789.+-") != std::string::npos) continue;
        char* end = nullptr;
        const double v = std::strtod(number.c_str(), &end);
        if (end == nullptr || *end != '\0' || std::isnan(v)) continue;
        return v;
    }
    return std::nullopt;
}

// The error of a reply of status 300 or more: a refused key, a bad request, an unknown model, a limit, or the status.
tl::unexpected<GemErr> gem_status_error(std::uint16_t status, bj::value reply, std::string_view model) {
    const std::string msg = jstext::slice(string_at_pointer(reply, "/error/message"), 200);
    const std::string detail = msg.empty() ? "" : ": " + msg;
    if (status == 400 && lower(msg).find("api key") != std::string::npos)
        return gem_final(FailKind::SignIn, "The Gemini API key was rejected.");
    if (status == 400)
        return tl::make_unexpected(GemErr{GemErr::Kind::BadRequest,
                                          Fail{FailKind::Failed, fmt::format("Gemini returned HTTP 400{}.", detail)},
                                          nullptr});
    if (status == 401 || status == 403) return gem_final(FailKind::SignIn, "The Gemini API key was rejected.");
    if (status == 404) return tl::make_unexpected(GemErr{GemErr::Kind::Unavailable, {}, nullptr});
    if (status == 429) {
        if (key_ais::daily_quota(reply)) {
            const auto* details = at_pointer(reply, "/error/details");
            const auto q = details != nullptr ? quota_value(*details) : std::nullopt;
            return gem_final(FailKind::Limit,
                             fmt::format("Gemini's daily limit for {}{} is used up; it resets at midnight Pacific "
                                         "time.",
                                         model, q ? fmt::format(" ({} requests a day)", *q) : std::string()));
        }
        return tl::make_unexpected(GemErr{GemErr::Kind::Limited, {}, std::move(reply)});
    }
    const Fail fail{FailKind::Failed, fmt::format("Gemini returned HTTP {}{}.", status, detail)};
    if (status >= 500) return tl::make_unexpected(GemErr{GemErr::Kind::Busy, fail, nullptr});
    return tl::make_unexpected(GemErr{GemErr::Kind::Final, fail, nullptr});
}

// The text of the answer's first candidate into `text`; why there is none when the answer was blocked or empty.
std::optional<std::string> gem_answer_text(const bj::value& reply, std::string& text) {
    if (const auto* block = at_pointer(reply, "/promptFeedback/blockReason"); block != nullptr && block->is_string())
        return std::string(block->get_string());
    const auto* candidate = at_pointer(reply, "/candidates/0");
    if (candidate == nullptr) return "no answer";
    if (const auto* parts = at_pointer(*candidate, "/content/parts"); parts != nullptr && parts->is_array())
        for (const auto& part : parts->get_array()) {
            const auto* t = part.is_object() ? part.get_object().if_contains("text") : nullptr;
            if (t != nullptr && t->is_string()) text += t->get_string();
        }
    if (!kavro_core::text::trim(text).empty()) return std::nullopt;
    const std::string finish = string_at_pointer(*candidate, "/finishReason");
    const auto* f = at_pointer(*candidate, "/finishReason");
    return f != nullptr && f->is_string() ? finish : "no answer";
}

}  // namespace

std::optional<bj::object> keyword_thinking(std::string_view model) {
    if (model.starts_with("gemini-2.5-flash")) return bj::object{{"thinkingBudget", 0}};
    bool qualifies =
        model == "gemini-pro-latest" || model == "gemini-flash-latest" || model == "gemini-flash-lite-latest";
    if (!qualifies && model.starts_with("gemini-")) {
        std::string_view rest = model.substr(7);
        const std::string_view digits = rest.substr(0, std::min(rest.size(), rest.find_first_not_of("0123456789")));
        std::uint64_t v = 0;
        bool fits = !digits.empty();
        for (const char c : digits) {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            if (v > UINT32_MAX) fits = false;
        }
        qualifies = fits && v >= 3;
    }
    if (!qualifies) return std::nullopt;
    return bj::object{{"thinkingLevel", model.find("flash-lite") != std::string_view::npos ? "minimal" : "low"}};
}

bj::object gemini_body(const Request& request, std::string_view model, bool thinking) {
    bj::object body;
    if (!request.system.empty())
        body["systemInstruction"] = bj::object{{"parts", bj::array{bj::object{{"text", request.system}}}}};
    body["contents"] = bj::array{bj::object{{"parts", bj::array{bj::object{{"text", request.prompt}}}}}};
    bj::object config;
    config["responseMimeType"] = "application/json";
    config["responseSchema"] = json::to_gemini_schema(request.schema);
    if (thinking && !request.no_thinking)
        if (auto t = keyword_thinking(model)) config["thinkingConfig"] = std::move(*t);
    body["generationConfig"] = std::move(config);
    return body;
}

std::optional<std::string> quota_value(const bj::value& details) {
    if (!details.is_array()) return std::nullopt;
    for (const auto& d : details.get_array()) {
        const auto* violations = d.is_object() ? d.get_object().if_contains("violations") : nullptr;
        if (violations == nullptr || !violations->is_array()) continue;
        for (const auto& v : violations->get_array()) {
            const auto* q = v.is_object() ? v.get_object().if_contains("quotaValue") : nullptr;
            if (q == nullptr || !q->is_string() || q->get_string().empty()) continue;
            const std::string_view text = q->get_string();
            if (text.find_first_not_of("0123456789") == std::string_view::npos) return std::string(text);
        }
    }
    return std::nullopt;
}

GeminiOneShot::GeminiOneShot(kavro_net::http::Http& transport, std::string key, std::string model,
                             const key_ais::Hosts& hosts)
    : transport_(&transport), key_(std::move(key)), model_(std::move(model)), hosts_(&hosts), sleep_(&gemini_sleep) {}

std::optional<std::string> GeminiOneShot::ready() const {
    if (!kavro_core::text::trim(key_).empty()) return std::nullopt;
    return std::string("Add a Gemini API key in Settings → AI & keys.");
}

tl::expected<Answer, GemErr> GeminiOneShot::once(const Request& request, std::string_view model, bool thinking,
                                                 const CancelFlag& cancel) {
    const std::string key(kavro_core::text::trim(key_));
    const auto got = key_ais::post(*transport_, fmt::format("{}/{}:generateContent", hosts_->gemini, model),
                                   {{"Accept", "application/json"}, {"x-goog-api-key", key}},
                                   gemini_body(request, model, thinking), cancel);
    if (!got) {
        if (cancelled(cancel)) return gem_final(FailKind::Cancelled, "The request was cancelled.");
        return gem_final(FailKind::NoConnection, "Could not reach Gemini.");
    }
    bj::value reply = key_ais::detail::read_json(got->body);
    const std::uint16_t status = got->status;
    if (status >= 300) return gem_status_error(status, std::move(reply), model);
    std::string text;
    const std::optional<std::string> reason = gem_answer_text(reply, text);
    if (reason)
        return gem_final(FailKind::Declined, fmt::format("Gemini declined to look at these pictures ({}).", *reason));
    Answer answer;
    boost::system::error_code pec;
    bj::value v = bj::parse(kavro_core::text::trim(text), pec);
    if (!pec) answer.value = std::move(v);
    answer.model = std::string(model);
    answer.text = std::move(text);
    return answer;
}

tl::expected<Answer, GemErr> GeminiOneShot::with_retries(const Request& request, std::string_view model,
                                                         const CancelFlag& cancel) {
    if (cancelled(cancel)) return gem_final(FailKind::Cancelled, "The request was cancelled.");
    static constexpr int BUSY_WAITS_S[] = {2, 5, 12, 25, 45};
    int retries = 0;
    bool thinking = true;
    for (;;) {
        auto got = once(request, model, thinking, cancel);
        if (got) return got;
        GemErr& e = got.error();
        if (e.kind == GemErr::Kind::Busy) {
            if (retries >= 5) return got;
            sleep_(std::chrono::seconds(BUSY_WAITS_S[retries]), cancel);
            ++retries;
        } else if (e.kind == GemErr::Kind::Limited) {
            if (retries >= 2) return got;
            const double seconds = std::clamp(suggested_wait(e.reply).value_or(retries == 0 ? 20.0 : 40.0), 1.0, 60.0);
            sleep_(std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000))), cancel);
            ++retries;
        } else if (e.kind == GemErr::Kind::BadRequest && !request.no_thinking && thinking && keyword_thinking(model)) {
            thinking = false;
        } else {
            return got;
        }
        if (cancelled(cancel)) return gem_final(FailKind::Cancelled, "The request was cancelled.");
    }
}

Fail GeminiOneShot::final_failure(const GemErr& error) {
    if (error.kind == GemErr::Kind::Limited) return Fail{FailKind::Limit, "Gemini quota or rate limit exceeded."};
    return error.fail;
}

tl::expected<Answer, Fail> GeminiOneShot::generate(const Request& request, const CancelFlag& cancel) {
    auto first = with_retries(request, model_, cancel);
    if (first) return std::move(*first);
    const GemErr& e = first.error();
    const std::string& m = model_;
    if (e.kind == GemErr::Kind::Busy) {
        std::optional<std::string> fallback;
        if (m.starts_with("gemini-")) {
            if (m.find("flash-lite") != std::string::npos)
                fallback = "gemini-flash-latest";
            else if (m.find("flash") != std::string::npos)
                fallback = "gemini-flash-lite-latest";
        }
        if (!fallback || cancelled(cancel)) return tl::make_unexpected(e.fail);
        auto other = once(request, *fallback, true, cancel);
        if (!other) return tl::make_unexpected(e.fail);
        other->note = fmt::format("{} was too busy (Google: high demand); {} answered this request.", m, *fallback);
        return std::move(*other);
    }
    if (e.kind == GemErr::Kind::Unavailable) {
        const Fail missing{FailKind::Failed,
                           fmt::format("Gemini model \"{}\" isn't available to this key. Choose another in the "
                                       "composer\u2019s model menu.",
                                       m)};
        if (!m.starts_with("gemini-")) return tl::make_unexpected(missing);
        const auto n = key_ais::replacement_model(key_ais::gemini_models(*transport_, key_, *hosts_, cancel), m);
        if (!n) return tl::make_unexpected(missing);
        auto replaced = with_retries(request, *n, cancel);
        if (replaced) {
            replaced->note = fmt::format("{} isn't available to this Gemini API key: Kavro AI switched to {}.", m, *n);
            return std::move(*replaced);
        }
        if (replaced.error().kind == GemErr::Kind::Unavailable) return tl::make_unexpected(missing);
        return tl::make_unexpected(final_failure(replaced.error()));
    }
    return tl::make_unexpected(final_failure(e));
}

}  // namespace kavro_ai::oneshot
