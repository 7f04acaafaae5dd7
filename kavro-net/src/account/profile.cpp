#include "fields.h"
#include "kavro_core/json.h"
#include "kavro_net/account.h"

namespace kavro_net::account {

namespace json = kavro_core::json;
using detail::done;
using detail::fields;

AccountResult<Stored> Account::session_copy() {
    auto loaded = load();
    if (!loaded) return tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT));
    if (loaded->mfa_pending) return tl::make_unexpected(err("mfa_required", MFA_FIRST_TEXT));
    return std::move(*loaded);
}

AccountResult<Reply> Account::session_call(Stored& copy, std::string_view method, std::string_view path,
                                           const Body& body, ReplyAs as) {
    auto loaded = session_copy();
    if (!loaded) return tl::make_unexpected(loaded.error());
    copy = std::move(*loaded);
    return session_request(copy, method, path, body, as, Check::Expiry);
}

AccountResult<void> Account::confirm(Stored& copy) {
    copy.last_valid_at = now_ms();
    return save(copy);
}

AccountResult<AccountProfile> Account::profile() {
    const auto held = hold_session();
    Stored copy;
    auto reply = session_call(copy, "GET", "/v1/me", Empty{});
    if (!reply) return tl::make_unexpected(reply.error());
    const auto& value = json_of(*reply);
    auto user = user_of(value);
    if (!user) return tl::make_unexpected(not_understood());
    copy.user = *user;
    if (auto saved = confirm(copy); !saved) return tl::make_unexpected(saved.error());
    const auto& o = value.get_object();
    auto text = [&](std::string_view key) -> std::optional<std::string> {
        if (auto t = json::str_of(o, key)) return std::string(*t);
        return std::nullopt;
    };
    return AccountProfile{std::move(*user), json::flag_of(o, "emailVerified"), text("lastSignInAt"), text("avatar"),
                          json::flag_of(o, "mfa")};
}

AccountResult<AccountState> Account::rename(std::string_view name) {
    const auto held = hold_session();
    Stored copy;
    auto reply = session_call(copy, "PATCH", "/v1/me", fields({{"name", name}}));
    if (!reply) return tl::make_unexpected(reply.error());
    auto user = user_of(json_of(*reply));
    if (!user) return tl::make_unexpected(not_understood());
    copy.user = *user;
    if (auto saved = confirm(copy); !saved) return tl::make_unexpected(saved.error());
    return SignedIn{std::move(*user), false};
}

AccountResult<std::optional<Photo>> Account::avatar() {
    const auto held = hold_session();
    Stored copy;
    auto reply = session_call(copy, "GET", "/v1/me/avatar", Empty{}, ReplyAs::Bytes);
    if (!reply) {
        if (reply.error().code == "not_found") return std::optional<Photo>();
        return tl::make_unexpected(reply.error());
    }
    if (auto* bytes = std::get_if<Bytes>(&*reply)) return std::optional<Photo>(std::move(*bytes));
    return std::optional<Photo>();
}

AccountResult<void> Account::set_avatar(std::string bytes, std::string_view content_type) {
    const auto held = hold_session();
    Stored copy;
    return done(session_call(copy, "PUT", "/v1/me/avatar", Bytes{std::move(bytes), std::string(content_type)}));
}

AccountResult<void> Account::remove_avatar() {
    const auto held = hold_session();
    Stored copy;
    return done(session_call(copy, "DELETE", "/v1/me/avatar", Empty{}));
}

AccountResult<void> Account::change_email(std::string_view email, std::string_view password) {
    const auto held = hold_session();
    Stored copy;
    return done(session_call(copy, "POST", "/v1/me/email", fields({{"email", email}, {"password", password}})));
}

AccountResult<AccountState> Account::verify_email(std::string_view email, std::string_view code) {
    const auto held = hold_session();
    const auto early = load();
    if (!early) return tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT));
    Stored copy;
    auto reply = session_call(copy, "POST", "/v1/me/email/verify", fields({{"email", email}, {"code", code}}));
    if (!reply) return tl::make_unexpected(reply.error());
    auto session = session_of(json_of(*reply));
    if (!session) return tl::make_unexpected(session.error());
    auto state = keep(*session, early->recovery);
    if (!state) return tl::make_unexpected(state.error());
    end_session(copy.access_token);
    return state;
}

AccountResult<void> Account::change_password(std::string_view new_password,
                                             std::optional<std::string_view> current_password) {
    const auto held = hold_session();
    auto loaded = session_copy();
    if (!loaded) return tl::make_unexpected(loaded.error());
    // A recovery session proves the user by the mailed code: it never sends a current password.
    const bool recovery = loaded->recovery;
    const auto current = recovery ? std::nullopt : current_password;
    Stored copy;
    auto reply = session_call(copy, "POST", "/v1/me/password",
                              fields({{"newPassword", new_password}, {"currentPassword", current}}));
    if (!reply) return tl::make_unexpected(reply.error());
    if (!copy.recovery) return confirm(copy);

    auto signed_in = request("POST", "/v1/auth/sign-in",
                             fields({{"email", copy.user.email}, {"password", new_password}}), std::nullopt);
    if (!signed_in) return tl::make_unexpected(signed_in.error());
    auto session = session_of(json_of(*signed_in));
    if (!session) return tl::make_unexpected(session.error());
    if (session->mfa_required) {
        // Signing in again would need the two-step code; the recovery session becomes an ordinary one instead.
        end_session(session->access_token);
        copy.recovery = false;
        return confirm(copy);
    }
    if (auto kept = keep(*session, false); !kept) return tl::make_unexpected(kept.error());
    end_session(copy.access_token);
    return {};
}

AccountResult<void> Account::delete_account(std::string_view password, std::optional<std::string_view> code) {
    const auto held = hold_session();
    Stored copy;
    auto reply = session_call(copy, "POST", "/v1/me/delete", fields({{"password", password}, {"code", code}}));
    if (!reply) return tl::make_unexpected(reply.error());
    store_->forget();
    return {};
}

}  // namespace kavro_net::account
