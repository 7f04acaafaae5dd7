// The client of the maker's account server: the one request path (headers, body, error mapping), the access token
// and its refresh, the kept session in its secret item, and the sign-in and recovery calls.
//
// Every method blocks on the network: call them from worker threads, never from the UI thread. One `Account` is
// built at start and shared by every thread that talks to the server.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_net/account_values.h"
#include "kavro_net/http.h"
#include "kavro_net/library.h"
#include "kavro_net/store.h"

namespace kavro_net::account {

/// The HTTPS base address of the maker's server this build talks to (a build setting).
[[nodiscard]] std::string_view default_base();

/// What every account-bound feature says in a run that has no account server to talk to. It is said to the user,
/// who can do nothing about it: how to name a server (`KAVRO_ACCOUNT_BASE`) is for the log and the README.
inline constexpr std::string_view NO_SERVER_WORDS =
    "This copy of Kavro has no account server, so sign-in, cloud backup and the Kavro library are off; everything "
    "else works.";
/// The same in a row too narrow for the whole sentence.
inline constexpr std::string_view NO_SERVER_SHORT = "This copy of Kavro has no account server";

/// Wall-clock milliseconds since 1970-01-01 UTC (0 for a clock before that date).
using Clock = std::function<std::uint64_t()>;

/// The system's clock.
[[nodiscard]] std::uint64_t system_clock_ms();

/// The data folder's file of the device id.
inline constexpr std::string_view DEVICE_FILE = "device.json";

/// The device id kept in "device.json" in the data folder: 24 characters of the URL-safe base64 alphabet, made
/// from 18 random bytes when the file holds no such id, and then written there (a failed write is ignored).
[[nodiscard]] std::string device_id(const std::filesystem::path& data_folder);

struct AccountOptions {
    /// The server's base address; trailing "/" are ignored when a path is joined to it.
    std::string base{default_base()};
    /// The "user-agent", "x-kavro-device" and "x-kavro-app" ("editor" or "ai") headers; each sent when present.
    std::optional<std::string> user_agent{};
    std::optional<std::string> device{};
    std::optional<std::string> app{};
    std::shared_ptr<kavro_net::http::Http> transport{};
    /// The secret item of the session.
    std::shared_ptr<kavro_net::store::SessionStore> store{};
    /// Empty: `system_clock_ms`.
    Clock clock{};
};

class Account final : public kavro_net::library::LibraryApi {
  public:
    explicit Account(AccountOptions options);

    /// Sends the "x-kavro-channel: beta" header from now on (or stops sending it). Any thread.
    void set_beta(bool beta) { beta_.store(beta); }
    [[nodiscard]] bool beta() const { return beta_.load(); }
    [[nodiscard]] const std::string& base() const { return base_; }

    // ---- Requests ---------------------------------------------------------------------------------------------

    /// The one request: `path` starts with "/v1/" and is used as given (callers encode the pieces they insert).
    /// Sent once, with no retry; a transport failure or a redirect is "offline", except that a request the server
    /// took whose answer then stopped coming is "stalled" (the server was reached). Takes no lock.
    [[nodiscard]] AccountResult<Reply> request(std::string_view method, std::string_view path, Body body,
                                               const std::optional<std::string>& token,
                                               ReplyAs as = ReplyAs::Json) const;

    /// A usable access token: the stored one while it has 300 s or more left (and `force` is off), else a
    /// refreshed one. Takes the session lock for its whole run.
    enum class Force { No, Yes };
    [[nodiscard]] AccountResult<std::string> access_token(Force force = Force::No);

    /// Trades the session's refresh token for a new session and saves it (keeping its `recovery` and
    /// `mfa_pending`). The caller holds the session lock.
    [[nodiscard]] AccountResult<Stored> refreshed(const Stored& stored);

    /// The authorised call of the other clients: a token from `access_token`, and after "unauthorized" one forced
    /// refresh and one more request. The lock is not held while the request waits.
    [[nodiscard]] AccountResult<Reply> call(std::string_view method, std::string_view path, Body body,
                                            ReplyAs as) override;

    // ---- The kept session --------------------------------------------------------------------------------------

    /// Holds the session lock; every read-modify-write of the kept session runs under it.
    [[nodiscard]] std::unique_lock<std::mutex> hold_session() { return std::unique_lock(lock_); }

    /// The kept session, or none (no item or an unreadable one). Caller holds the session lock.
    [[nodiscard]] std::optional<Stored> load();
    /// Writes the kept session; "secrets-unavailable" when the store refuses. Caller holds the session lock.
    [[nodiscard]] AccountResult<void> save(const Stored& stored);
    /// Keeps a server's session (`last_valid_at` now, `mfa_pending` from the reply) and gives what it means.
    /// Caller holds the session lock.
    [[nodiscard]] AccountResult<AccountState> keep(const SessionReply& reply, bool recovery);
    /// `MfaPending` with the user's email while the code is due, else `SignedIn` (not offline).
    [[nodiscard]] static AccountState state_of(const Stored& stored);
    /// Keeps the "session" member of a reply. Caller holds the session lock.
    [[nodiscard]] AccountResult<void> replace_session(const Value& reply, bool recovery);
    /// Signs a replaced session out at the server; the outcome is ignored.
    void end_session(const std::string& access_token) const;

    /// What the kept session means now, checked with the server: the start-up check. Takes the session lock.
    /// Within seven days of the last confirmation a server that cannot be reached keeps the user signed in.
    [[nodiscard]] AccountResult<AccountState> state();

    // ---- Sign-in and recovery ----------------------------------------------------------------------------------
    // Each takes the session lock for its whole run.

    [[nodiscard]] AccountResult<AccountState> sign_in(std::string_view email, std::string_view password);
    [[nodiscard]] AccountResult<SignUp> sign_up(std::string_view email, std::string_view password,
                                                std::string_view name);
    /// Asks the server to mail a sign-in code.
    [[nodiscard]] AccountResult<void> send_code(std::string_view email);
    [[nodiscard]] AccountResult<AccountState> verify_code(std::string_view email, std::string_view code);
    /// Asks the server to mail a recovery code.
    [[nodiscard]] AccountResult<void> recover(std::string_view email);
    /// Signs in with a recovery code: a session good until the next start.
    [[nodiscard]] AccountResult<AccountState> verify_recovery(std::string_view email, std::string_view code);
    /// The two-step code of a waiting session.
    [[nodiscard]] AccountResult<AccountState> mfa(std::string_view code);
    /// A two-step recovery code in place of the code.
    [[nodiscard]] AccountResult<AccountState> mfa_recovery(std::string_view code);
    /// Forgets the kept session at once, then tells the server; always succeeds.
    void sign_out();

    // ---- Profile, photo, email and password -----------------------------------------------------------------
    // Each is a session call: it holds the session lock throughout, refreshes a session with under 60 s left,
    // and after "unauthorized" refreshes once and sends once more.

    /// The profile; the kept user is renewed from it.
    [[nodiscard]] AccountResult<AccountProfile> profile();
    /// Renames the user; the state holds the name as the server sent it back.
    [[nodiscard]] AccountResult<AccountState> rename(std::string_view name);
    /// The profile photo; none when the user has none.
    [[nodiscard]] AccountResult<std::optional<Photo>> avatar();
    /// Uploads a photo as given (the caller prepares and bounds the picture).
    [[nodiscard]] AccountResult<void> set_avatar(std::string bytes, std::string_view content_type);
    [[nodiscard]] AccountResult<void> remove_avatar();
    /// Starts a change of address; `verify_email` finishes it with the code mailed to the new address.
    [[nodiscard]] AccountResult<void> change_email(std::string_view email, std::string_view password);
    [[nodiscard]] AccountResult<AccountState> verify_email(std::string_view email, std::string_view code);
    /// Changes the password. A recovery session sends no current password and is then replaced by a fresh
    /// sign-in with the new one.
    [[nodiscard]] AccountResult<void> change_password(std::string_view new_password,
                                                      std::optional<std::string_view> current_password);
    /// Deletes the account and forgets the kept session.
    [[nodiscard]] AccountResult<void> delete_account(std::string_view password, std::optional<std::string_view> code);

    // ---- Two-step set-up and devices ---------------------------------------------------------------------------

    /// Starts two-step set-up: the server's reply whole ("factorId", "qrCode", "secret").
    [[nodiscard]] AccountResult<Value> mfa_enroll();
    /// Turns two-step sign-in on with the app's code; the session of the reply is kept. The first recovery codes.
    [[nodiscard]] AccountResult<std::vector<std::string>> mfa_confirm(std::string_view factor_id,
                                                                      std::string_view code);
    [[nodiscard]] AccountResult<void> mfa_disable(std::string_view code);
    /// A new set of recovery codes, replacing the earlier ones.
    [[nodiscard]] AccountResult<std::vector<std::string>> mfa_new_codes(std::string_view code);
    /// The devices signed in to the account and the recent security events, as the server lists them (a reply
    /// that is not a list is an empty one).
    [[nodiscard]] AccountResult<std::vector<Value>> sessions();
    [[nodiscard]] AccountResult<std::vector<Value>> activity();
    /// Signs one device's session out (this computer's session is left alone).
    [[nodiscard]] AccountResult<void> sign_out_device(std::string_view session_id);
    [[nodiscard]] AccountResult<void> sign_out_others();

  private:
    enum class Check { Expiry, None };
    /// The two-step calls that answer with a fresh session to keep, under the recovery flag of the kept one.
    [[nodiscard]] AccountResult<Value> session_swap(std::string_view path, Value body);
    [[nodiscard]] AccountResult<std::vector<Value>> listed(std::string_view path);
    /// The kept session a session call works on (a copy), or why there is none to use. Caller holds the lock.
    [[nodiscard]] AccountResult<Stored> session_copy();
    /// A whole session call's request on a fresh copy of the kept session, which it updates.
    [[nodiscard]] AccountResult<Reply> session_call(Stored& copy, std::string_view method, std::string_view path,
                                                    const Body& body, ReplyAs as = ReplyAs::Json);
    /// Saves `copy` with `user` and `last_valid_at` now.
    [[nodiscard]] AccountResult<void> confirm(Stored& copy);
    /// One request of a session call on `copy`: a refresh first when it has under 60 s left (`Check::Expiry`),
    /// then the request with its token, and after "unauthorized" one refresh and one more request.
    [[nodiscard]] AccountResult<Reply> session_request(Stored& copy, std::string_view method, std::string_view path,
                                                       const Body& body, ReplyAs as, Check check);
    /// The call of the family that answers with a session to keep.
    [[nodiscard]] AccountResult<AccountState> open_session_call(std::string_view path, Value body, bool recovery);
    [[nodiscard]] std::uint64_t now_ms() const { return clock_(); }

    std::string base_;
    std::optional<std::string> user_agent_;
    std::optional<std::string> device_;
    std::optional<std::string> app_;
    std::shared_ptr<kavro_net::http::Http> transport_;
    std::shared_ptr<kavro_net::store::SessionStore> store_;
    Clock clock_;
    std::mutex lock_;
    std::atomic<bool> beta_{false};
};

}  // namespace kavro_net::account
