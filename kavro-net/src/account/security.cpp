#include "fields.h"
#include "kavro_core/json.h"
#include "kavro_net/account.h"

namespace kavro_net::account {

using detail::done;
using detail::fields;

namespace {

Value empty_object() { return Value(kavro_core::json::Object{}); }

}  // namespace

AccountResult<Value> Account::session_swap(std::string_view path, Value body) {
    const auto early = load();
    if (!early) return tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT));
    Stored copy;
    auto reply = session_call(copy, "POST", path, std::move(body));
    if (!reply) return tl::make_unexpected(reply.error());
    Value value = json_of(*reply);
    if (auto kept = replace_session(value, early->recovery); !kept) return tl::make_unexpected(kept.error());
    return value;
}

AccountResult<Value> Account::mfa_enroll() {
    const auto held = hold_session();
    Stored copy;
    auto reply = session_call(copy, "POST", "/v1/me/mfa/enroll", empty_object());
    if (!reply) return tl::make_unexpected(reply.error());
    return json_of(*reply);
}

AccountResult<std::vector<std::string>> Account::mfa_confirm(std::string_view factor_id, std::string_view code) {
    const auto held = hold_session();
    auto reply = session_swap("/v1/me/mfa/confirm", fields({{"factorId", factor_id}, {"code", code}}));
    if (!reply) return tl::make_unexpected(reply.error());
    auto codes = codes_of(*reply);
    if (!codes) return tl::make_unexpected(not_understood());
    return std::move(*codes);
}

AccountResult<void> Account::mfa_disable(std::string_view code) {
    const auto held = hold_session();
    return done(session_swap("/v1/me/mfa/disable", fields({{"code", code}})));
}

AccountResult<std::vector<std::string>> Account::mfa_new_codes(std::string_view code) {
    const auto held = hold_session();
    auto reply = session_swap("/v1/me/mfa/recovery-codes", fields({{"code", code}}));
    if (!reply) return tl::make_unexpected(reply.error());
    auto codes = codes_of(*reply);
    if (!codes) return tl::make_unexpected(not_understood());
    return std::move(*codes);
}

AccountResult<std::vector<Value>> Account::listed(std::string_view path) {
    const auto held = hold_session();
    Stored copy;
    auto reply = session_call(copy, "GET", path, Empty{});
    if (!reply) return tl::make_unexpected(reply.error());
    std::vector<Value> out;
    if (const auto* list = json_of(*reply).if_array()) out.assign(list->begin(), list->end());
    return out;
}

AccountResult<std::vector<Value>> Account::sessions() { return listed("/v1/me/sessions"); }

AccountResult<std::vector<Value>> Account::activity() { return listed("/v1/me/activity"); }

AccountResult<void> Account::sign_out_device(std::string_view session_id) {
    const auto held = hold_session();
    Stored copy;
    return done(session_call(copy, "DELETE", "/v1/me/sessions/" + urlencode(session_id), Empty{}));
}

AccountResult<void> Account::sign_out_others() {
    const auto held = hold_session();
    Stored copy;
    return done(session_call(copy, "POST", "/v1/me/sessions/sign-out-others", empty_object()));
}

}  // namespace kavro_net::account
