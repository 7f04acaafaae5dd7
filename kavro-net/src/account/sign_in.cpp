#include "fields.h"
#include "kavro_core/json.h"
#include "kavro_net/account.h"

namespace kavro_net::account {

namespace json = kavro_core::json;
using detail::fields;

AccountResult<AccountState> Account::open_session_call(std::string_view path, Value body, bool recovery) {
    const auto held = hold_session();
    auto reply = request("POST", path, std::move(body), std::nullopt);
    if (!reply) return tl::make_unexpected(reply.error());
    auto session = session_of(json_of(*reply));
    if (!session) return tl::make_unexpected(session.error());
    return keep(*session, recovery);
}

AccountResult<AccountState> Account::sign_in(std::string_view email, std::string_view password) {
    return open_session_call("/v1/auth/sign-in", fields({{"email", email}, {"password", password}}), false);
}

AccountResult<AccountState> Account::verify_code(std::string_view email, std::string_view code) {
    return open_session_call("/v1/auth/code/verify", fields({{"email", email}, {"code", code}}), false);
}

AccountResult<AccountState> Account::verify_recovery(std::string_view email, std::string_view code) {
    return open_session_call("/v1/auth/recover/verify", fields({{"email", email}, {"code", code}}), true);
}

AccountResult<SignUp> Account::sign_up(std::string_view email, std::string_view password, std::string_view name) {
    const auto held = hold_session();
    auto reply = request("POST", "/v1/auth/sign-up", fields({{"email", email}, {"password", password}, {"name", name}}),
                         std::nullopt);
    if (!reply) return tl::make_unexpected(reply.error());
    const auto* o = json_of(*reply).if_object();
    const auto status = o ? json::str_of(*o, "status") : std::nullopt;
    if (status == "signed-in") {
        const auto it = o->find("session");
        auto session = session_of(it == o->end() ? Value(nullptr) : it->value());
        if (!session) return tl::make_unexpected(session.error());
        auto state = keep(*session, false);
        if (!state) return tl::make_unexpected(state.error());
        return SignedUp{std::move(*state)};
    }
    if (status == "confirm") return Confirm{std::string(json::str_of(*o, "email").value_or(email))};
    return tl::make_unexpected(not_understood());
}

AccountResult<void> Account::send_code(std::string_view email) {
    const auto held = hold_session();
    auto reply = request("POST", "/v1/auth/code", fields({{"email", email}}), std::nullopt);
    if (!reply) return tl::make_unexpected(reply.error());
    return {};
}

AccountResult<void> Account::recover(std::string_view email) {
    const auto held = hold_session();
    auto reply = request("POST", "/v1/auth/recover", fields({{"email", email}}), std::nullopt);
    if (!reply) return tl::make_unexpected(reply.error());
    return {};
}

AccountResult<AccountState> Account::mfa(std::string_view code) {
    const auto held = hold_session();
    const auto loaded = load();
    if (!loaded) return tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT));
    Stored copy = *loaded;
    auto reply = session_request(copy, "POST", "/v1/auth/mfa", fields({{"code", code}}), ReplyAs::Json, Check::Expiry);
    if (!reply) return tl::make_unexpected(reply.error());
    auto session = session_of(json_of(*reply));
    if (!session) return tl::make_unexpected(session.error());
    return keep(*session, loaded->recovery);
}

AccountResult<AccountState> Account::mfa_recovery(std::string_view code) {
    const auto held = hold_session();
    const auto loaded = load();
    if (!loaded) return tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT));
    Stored copy = *loaded;
    auto accepted =
        session_request(copy, "POST", "/v1/auth/mfa/recovery", fields({{"code", code}}), ReplyAs::Json, Check::Expiry);
    if (!accepted) return tl::make_unexpected(accepted.error());
    copy.mfa_pending = false;
    auto me = session_request(copy, "GET", "/v1/me", Empty{}, ReplyAs::Json, Check::Expiry);
    if (!me) return tl::make_unexpected(me.error());
    copy.user = user_of(json_of(*me)).value_or(loaded->user);
    copy.last_valid_at = now_ms();
    if (auto saved = save(copy); !saved) return tl::make_unexpected(saved.error());
    return state_of(copy);
}

void Account::sign_out() {
    const auto held = hold_session();
    const auto loaded = load();
    store_->forget();
    if (loaded) end_session(loaded->access_token);
}

}  // namespace kavro_net::account
