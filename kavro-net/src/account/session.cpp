#include "kavro_net/account.h"

namespace kavro_net::account {

namespace {

// How long the app stays signed in without reaching the server: seven days since the last confirmation.
constexpr std::uint64_t OFFLINE_GRACE_MS = 604'800'000;

// Session calls that check the expiry themselves refresh under this many seconds left.
constexpr double SESSION_REFRESH_S = 60.0;

}  // namespace

std::optional<Stored> Account::load() {
    const auto bytes = store_->load();
    if (!bytes) return std::nullopt;
    return stored_of(*bytes);
}

AccountResult<void> Account::save(const Stored& stored) {
    if (!store_->save(stored_text(stored))) return tl::make_unexpected(err("secrets-unavailable", NO_KEYCHAIN_TEXT));
    return {};
}

AccountState Account::state_of(const Stored& stored) {
    if (stored.mfa_pending) return MfaPending{stored.user.email};
    return SignedIn{stored.user, false};
}

AccountResult<AccountState> Account::keep(const SessionReply& reply, bool recovery) {
    const Stored stored{reply.access_token, reply.refresh_token, reply.expires_at, reply.user, now_ms(),
                        recovery,           reply.mfa_required};
    if (auto saved = save(stored); !saved) return tl::make_unexpected(saved.error());
    return state_of(stored);
}

AccountResult<void> Account::replace_session(const Value& reply, bool recovery) {
    static const Value null_value;
    const Value* session = &null_value;
    if (const auto* o = reply.if_object()) {
        if (const auto it = o->find("session"); it != o->end()) session = &it->value();
    }
    auto read = session_of(*session);
    if (!read) return tl::make_unexpected(read.error());
    auto kept = keep(*read, recovery);
    if (!kept) return tl::make_unexpected(kept.error());
    return {};
}

void Account::end_session(const std::string& access_token) const {
    (void)request("POST", "/v1/auth/sign-out", Empty{}, access_token);
}

AccountResult<Reply> Account::session_request(Stored& copy, std::string_view method, std::string_view path,
                                              const Body& body, ReplyAs as, Check check) {
    if (check == Check::Expiry && copy.expires_at - static_cast<double>(now_ms()) / 1000.0 < SESSION_REFRESH_S) {
        auto renewed = refreshed(copy);
        if (!renewed) return tl::make_unexpected(renewed.error());
        copy = std::move(*renewed);
    }
    auto first = request(method, path, body, copy.access_token, as);
    if (first || first.error().code != "unauthorized") return first;
    auto renewed = refreshed(copy);
    if (!renewed) return tl::make_unexpected(renewed.error());
    copy = std::move(*renewed);
    return request(method, path, body, copy.access_token, as);
}

AccountResult<AccountState> Account::state() {
    const auto held = hold_session();
    const auto loaded = load();
    if (!loaded) return SignedOut{};
    if (loaded->recovery) {
        // A recovery session never outlives the run that made it; forget it before telling the server, so that a
        // server out of reach still leaves it gone.
        store_->forget();
        end_session(loaded->access_token);
        return SignedOut{};
    }
    if (loaded->mfa_pending) return MfaPending{loaded->user.email};

    Stored copy = *loaded;
    AccountError failure;
    auto reply = session_request(copy, "GET", "/v1/me", Empty{}, ReplyAs::Json, Check::Expiry);
    if (reply) {
        if (auto user = user_of(json_of(*reply))) {
            copy.user = std::move(*user);
            copy.last_valid_at = now_ms();
            if (auto saved = save(copy); !saved) return tl::make_unexpected(saved.error());
            return SignedIn{copy.user, false};
        }
        failure = not_understood();
    } else {
        failure = reply.error();
    }

    if (failure.code == "offline" || failure.code == "stalled" || failure.code == "server_error") {
        const auto now = now_ms();
        const std::uint64_t since = now > loaded->last_valid_at ? now - loaded->last_valid_at : 0;
        if (since < OFFLINE_GRACE_MS) return SignedIn{loaded->user, true};
        return SignedOut{};
    }
    if (failure.code == "unauthorized") {
        store_->forget();
        return SignedOut{};
    }
    if (failure.code == "mfa_required") {
        Stored waiting = *loaded;
        waiting.mfa_pending = true;
        waiting.recovery = false;
        if (auto saved = save(waiting); !saved) return tl::make_unexpected(saved.error());
        return MfaPending{waiting.user.email};
    }
    return tl::make_unexpected(failure);
}

}  // namespace kavro_net::account
