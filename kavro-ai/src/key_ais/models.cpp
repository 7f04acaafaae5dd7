/*
 * Picks model names from what the services list for a key, and reads the service hosts from the
 * environment. Both list calls trim the key, send one GET and treat a failed request or a status
 * other than 200 as nothing found. For Gemini, the caller passes the fetched list and the name
 * that failed to a chooser that makes no request itself; for OpenAI, fetching and choosing happen
 * in one call. In both choosers, a tie goes to the later entry.
 */
#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kavro_ai/json.h"
#include "kavro_ai/key_ais.h"
#include "key_ais/detail.h"

namespace kavro_ai::key_ais {

namespace json = boost::json;

namespace {

// An unsigned 32-bit decimal number, one leading "+" allowed.
std::optional<std::uint32_t> u32_of(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so v stays far below the 64-bit limit however long the text
        // is: 4294967295 passes, 4294967296 gives none.
        if (v > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

enum class Family { Flash, Lite, Pro };

std::string_view alias_of(Family f) {
    switch (f) {
        case Family::Flash:
            return "gemini-flash-latest";
        case Family::Lite:
            return "gemini-flash-lite-latest";
        case Family::Pro:
            return "gemini-pro-latest";
    }
    return "";
}

// Accepts only names with a digit after the prefix: gemini-2.5-pro belongs to Pro,
// gemini-pro-latest to no family. The aliases are matched by replacement_model instead.
bool member_of(Family f, std::string_view name) {
    if (!name.starts_with("gemini-")) return false;
    const std::string_view rest = name.substr(7);
    if (rest.empty() || rest.front() < '0' || rest.front() > '9') return false;
    if (contains(rest, "preview") || contains(rest, "exp")) return false;
    switch (f) {
        case Family::Pro:
            return contains(rest, "-pro");
        case Family::Lite:
            return contains(rest, "flash-lite");
        case Family::Flash:
            // A lite name such as gemini-2.5-flash-lite also contains "-flash", so Flash has to
            // rule it out.
            return contains(rest, "-flash") && !contains(rest, "flash-lite");
    }
    return false;
}

std::optional<double> number_of(const json::value* v) {
    return v == nullptr ? std::nullopt : kavro_ai::json::number_of(*v);
}

// The floats' total order: -NaN < -inf < … < -0 < +0 < … < +inf < +NaN.
bool total_less(double a, double b) {
    auto key = [](double x) {
        std::int64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        // The bits of negative doubles grow with their magnitude, so flipping all but the sign bit
        // reverses their order: -0 becomes -1 and sorts just below +0, which is 0.
        return bits < 0 ? bits ^ INT64_MAX : bits;
    };
    return key(a) < key(b);
}

}  // namespace

// Reads the dotted number before the first dash: gemini-2.5-flash gives {2, 5}, gemini-3-pro gives
// {3}. Pieces that are not numbers are skipped, and a name without any gives an empty list, which
// compares below any non-empty one.
std::vector<std::uint32_t> version_of(std::string_view model) {
    while (model.starts_with("gemini-")) model.remove_prefix(7);
    model = model.substr(0, model.find('-'));
    std::vector<std::uint32_t> out;
    while (true) {
        const auto dot = model.find('.');
        if (const auto n = u32_of(model.substr(0, dot))) out.push_back(*n);
        if (dot == std::string_view::npos) break;
        model.remove_prefix(dot + 1);
    }
    return out;
}

std::vector<std::string> gemini_models(kavro_net::http::Http& transport, std::string_view key, const Hosts& hosts,
                                       const CancelFlag& stop) {
    const std::string k = detail::trimmed_key(key);
    const auto reply = get(transport, hosts.gemini + "?pageSize=200", {{"x-goog-api-key", k}}, stop);
    if (!reply || reply->status != 200) return {};
    const json::value body = detail::read_json(reply->body);
    const auto* models = detail::array_at(body, "models");
    if (models == nullptr) return {};
    std::vector<std::string> out;
    for (const auto& m : *models) {
        const std::string_view name = detail::string_at(m, "name");
        if (name.starts_with("models/")) out.emplace_back(name.substr(7));
    }
    return out;
}

// Tries the failed model's own family first, then one fallback family; within a family a listed
// alias beats the numbered names. If gemini-2.5-pro failed and the list holds gemini-2.5-flash and
// gemini-3-flash, Pro finds nothing and Flash gives gemini-3-flash.
std::optional<std::string> replacement_model(const std::vector<std::string>& models, std::string_view failed) {
    if (!failed.starts_with("gemini-")) return std::nullopt;
    std::vector<Family> order;
    if (contains(failed, "flash-lite"))
        order = {Family::Lite, Family::Flash};
    else if (contains(failed, "pro"))
        order = {Family::Pro, Family::Flash};
    else
        order = {Family::Flash, Family::Lite};
    std::vector<std::string_view> candidates;
    // Leaving out the failed name keeps it from being its own replacement. The views borrow from
    // models, so the result is copied on return.
    for (const auto& m : models)
        if (m != failed) candidates.push_back(m);
    if (candidates.empty()) return std::nullopt;
    for (const Family f : order) {
        for (const auto c : candidates)
            if (c == alias_of(f)) return std::string(c);
        std::optional<std::string_view> best;
        std::vector<std::uint32_t> best_version;
        for (const auto c : candidates) {
            if (!member_of(f, c)) continue;
            auto v = version_of(c);
            // Versions compare number by number, so {2, 5} is below {3}; "not less" lets the later
            // of two equal versions win.
            if (!best || !(v < best_version)) {
                best = c;
                best_version = std::move(v);
            }
        }
        if (best) return std::string(*best);
    }
    return std::nullopt;
}

std::optional<std::string> openai_default_model(kavro_net::http::Http& transport, std::string_view key,
                                                const Hosts& hosts, const CancelFlag& stop) {
    const std::string k = detail::trimmed_key(key);
    const auto reply = get(transport, hosts.openai + "/models", {{"Authorization", fmt::format("Bearer {}", k)}}, stop);
    if (!reply || reply->status != 200) return std::nullopt;
    const json::value body = detail::read_json(reply->body);
    const auto* data = detail::array_at(body, "data");
    if (data == nullptr || data->empty()) return std::nullopt;
    std::optional<std::string_view> best;
    double best_created = 0;
    for (const auto& item : *data) {
        const std::string_view id = detail::string_at(item, "id");
        if (id.size() < 4 || !id.starts_with("gpt-")) continue;
        bool excluded = false;
        for (const std::string_view word : {"audio", "realtime", "image", "tts", "transcribe", "search"})
            excluded = excluded || contains(id, word);
        if (excluded) continue;
        // A missing or non-numeric time counts as 0, so such a model loses to one with a positive
        // time.
        const double created =
            number_of(item.is_object() ? item.get_object().if_contains("created") : nullptr).value_or(0.0);
        if (!best || !total_less(created, best_created)) {
            best = id;
            best_created = created;
        }
    }
    if (!best) return std::nullopt;
    return std::string(*best);
}

}  // namespace kavro_ai::key_ais

namespace kavro_ai::key_ais {

// A variable replaces its default only if, once trailing slashes are cut, it still has the https
// scheme and something after it. The slashes go because callers append paths such as "/models".
Hosts Hosts::from_env() {
    Hosts h;
    const auto take = [](const char* name, std::string& into) {
        const char* value = std::getenv(name);
        if (value == nullptr) return;
        std::string text(value);
        while (text.ends_with('/')) text.pop_back();
        if (text.starts_with("https://") && text.size() > 8) into = std::move(text);
    };
    take("KAVRO_ANTHROPIC_API", h.anthropic);
    take("KAVRO_OPENAI_API", h.openai);
    take("KAVRO_GEMINI_API", h.gemini);
    return h;
}

}  // namespace kavro_ai::key_ais
