// The plain values of the account client: its one error, what a request sends and gets back, the kept session and
// what it means, and the readers of the server's and the keyring's JSON forms of them.
#pragma once

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavro_core/json/shared.h"
#include "kavro_net/http.h"

namespace kavro_net::account {

using Value = kavro_core::json::Value;

/// The error of every account and cloud call.
struct AccountError {
    /// A short word: "offline", "stalled", "server_error", "unauthorized", "mfa_required", "secrets-unavailable", or
    /// the server's own code.
    std::string code{};
    /// One sentence ready to show.
    std::string message{};
    bool operator==(const AccountError&) const = default;
};

template <class T>
using AccountResult = tl::expected<T, AccountError>;

/// An `AccountError` holding copies of both texts.
[[nodiscard]] AccountError err(std::string_view code, std::string_view message);

/// The sentences of the errors the client makes itself.
inline constexpr std::string_view OFFLINE_TEXT =
    "Kavro can't reach its server. Check the internet connection and try again.";
/// "stalled": the server took the request, and its answer stopped coming.
inline constexpr std::string_view STALLED_TEXT = "The Kavro server stopped answering. Try again.";
inline constexpr std::string_view SERVER_ERROR_TEXT = "The Kavro server had a problem. Try again in a minute.";
inline constexpr std::string_view NOT_UNDERSTOOD_TEXT =
    "The Kavro server sent an answer the app does not understand. Try again later.";
inline constexpr std::string_view SIGN_IN_FIRST_TEXT = "Sign in to Kavro first.";
inline constexpr std::string_view MFA_FIRST_TEXT = "Enter the code from your authenticator app first.";
inline constexpr std::string_view NO_KEYCHAIN_TEXT =
    "The system keychain is not available, so Kavro cannot keep you signed in.";

/// "server_error" with the sentence for a successful answer that lacks what the call needs.
[[nodiscard]] AccountError not_understood();

/// Bytes with their media type, sent as a body or got back as a raw reply.
struct Bytes {
    std::string bytes{};
    std::string content_type{};
    bool operator==(const Bytes&) const = default;
};

/// No body and no content type.
struct Empty {
    bool operator==(const Empty&) const = default;
};

/// A body written while it is sent, for uploads too large to hold in memory whole (a request tried again after a
/// refused token writes it again from the start).
struct Streamed {
    std::shared_ptr<const kavro_net::http::BodyStream> body{};
    bool operator==(const Streamed&) const = default;
};

/// What a request sends: nothing, a JSON value (written compactly, keys in their stored order), bytes, or a body
/// written while it is sent.
using Body = std::variant<Empty, Value, Bytes, Streamed>;

/// What a successful request gives back: JSON (null for a missing or unreadable body), or the raw bytes of a
/// 2xx answer other than 204 when they were asked for.
using Reply = std::variant<Value, Bytes>;

/// The JSON of a reply; a raw reply counts as null.
[[nodiscard]] const Value& json_of(const Reply& reply);

/// How a caller wants the reply: JSON read within the bounds of what it is, or raw bytes. `Json` is an account
/// answer (a profile, a session, a short page of hits: a few kilobytes, read up to 1 MiB); `Listing` a long list
/// (the library's listing, items and previews, the cloud's projects: up to 32 MiB); `Document` a whole project
/// (up to the transport's limit).
enum class ReplyAs { Json, Bytes, Listing, Document };

/// The signed-in user as kept in the session.
struct AccountUser {
    std::string id{};
    std::string email{};
    std::string name{};
    /// The server's text of when the account was made; empty when it sent none.
    std::string created_at{};
    bool operator==(const AccountUser&) const = default;
};

/// The fuller profile read from the server.
struct AccountProfile {
    AccountUser user{};
    bool email_verified = false;
    std::optional<std::string> last_sign_in_at{};
    /// The server's text for the photo; passed on unread.
    std::optional<std::string> avatar{};
    /// Two-step sign-in is on.
    bool mfa = false;
    bool operator==(const AccountProfile&) const = default;
};

/// A profile photo: its bytes and the content type the server gave them.
using Photo = Bytes;

/// The user of a JSON object ("id", "email", "name" required strings, "createdAt" optional); none for anything
/// else.
[[nodiscard]] std::optional<AccountUser> user_of(const Value& value);

/// The longest access or refresh token the client accepts, in bytes. Tokens travel in a request header and sit in
/// the keyring: a server sending a megabyte of token is answered as not understood rather than stored.
inline constexpr std::size_t MAX_TOKEN_BYTES = 16 * 1024;

/// A session as the server sends it.
struct SessionReply {
    std::string access_token{};
    std::string refresh_token{};
    AccountUser user{};
    /// Seconds since 1970.
    double expires_at = 0;
    /// The password step passed and the two-step code is still due.
    bool mfa_required = false;
    bool operator==(const SessionReply&) const = default;
};

/// Reads a session reply: "accessToken" and "refreshToken" strings (visible ASCII, at most `MAX_TOKEN_BYTES`),
/// "user", "expiresAt" a number, "mfaRequired" true only for JSON true. Anything else: `not_understood()`.
[[nodiscard]] AccountResult<SessionReply> session_of(const Value& value);

/// The kept session, stored as compact JSON in the secret item "account".
struct Stored {
    std::string access_token{};
    std::string refresh_token{};
    /// Seconds since 1970; 0 when the item held no number (counts as expired).
    double expires_at = 0;
    AccountUser user{};
    /// Milliseconds since 1970 of the last moment the server accepted the session; bounds the offline grace.
    std::uint64_t last_valid_at = 0;
    /// Made by password recovery: good only until the next start.
    bool recovery = false;
    /// The two-step code is still due.
    bool mfa_pending = false;
    bool operator==(const Stored&) const = default;
};

/// The compact JSON form of a kept session, keys in their fixed order; "recovery" and "mfaPending" only when set.
[[nodiscard]] std::string stored_text(const Stored& stored);
/// Reads the kept session's bytes; none for anything that is not such a session (silently).
[[nodiscard]] std::optional<Stored> stored_of(std::string_view bytes);

/// Not signed in.
struct SignedOut {
    bool operator==(const SignedOut&) const = default;
};
/// Waiting for the two-step code of the account with this email.
struct MfaPending {
    std::string email{};
    bool operator==(const MfaPending&) const = default;
};
/// Signed in; `offline` when the server did not confirm the session at the last check but it was confirmed
/// less than seven days before.
struct SignedIn {
    AccountUser user{};
    bool offline = false;
    bool operator==(const SignedIn&) const = default;
};

/// What the kept session means to the screens.
using AccountState = std::variant<SignedOut, MfaPending, SignedIn>;

/// The new account was signed in at once.
struct SignedUp {
    AccountState state{};
    bool operator==(const SignedUp&) const = default;
};
/// The server waits for the address to be confirmed.
struct Confirm {
    std::string email{};
    bool operator==(const Confirm&) const = default;
};
/// The result of a sign-up.
using SignUp = std::variant<SignedUp, Confirm>;

/// The texts of a reply's "recoveryCodes" array in order; none when it is absent, not an array, or holds anything
/// but strings.
[[nodiscard]] std::optional<std::vector<std::string>> codes_of(const Value& reply);

/// "Kavro/{version} ({os} {os version}; {architecture})" with "aarch64" shown as "arm64" and "x86_64" as "x64",
/// and every character outside printable ASCII removed.
[[nodiscard]] std::string user_agent_on(std::string_view version, std::string_view os, std::string_view os_version,
                                        std::string_view architecture);

/// Percent-encodes every byte but letters, digits and "!'()*-._~", for ids placed in a path.
[[nodiscard]] std::string urlencode(std::string_view text);

}  // namespace kavro_net::account
