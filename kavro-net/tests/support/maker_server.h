// A loopback stand-in for the maker's account server: accounts, access and refresh tokens that rotate, the
// two-step wait, mailed codes and recovery, every request recorded, and answers a test queues in front of the
// server's own (errors, redirects, odd bodies, a held answer).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kavro_net_testing/test_server.h"

namespace kavro_net_test {

class MakerServer {
  public:
    /// The code every mailed sign-in code, recovery code and two-step code is, and the one two-step recovery code.
    static constexpr const char* MAIL_CODE = "482913";
    static constexpr const char* RECOVERY_CODE = "771204";
    static constexpr const char* MFA_CODE = "135790";
    static constexpr const char* MFA_RECOVERY_CODE = "abcd-efgh";
    /// The factor id two-step set-up hands out.
    static constexpr const char* FACTOR_ID = "factor-1";
    /// The two-step key every set-up hands out.
    static constexpr const char* MFA_SECRET = "JBSWY3DPEHPK3PXP";
    /// Seconds an access token lives.
    static constexpr std::uint64_t TOKEN_SECONDS = 3600;

    explicit MakerServer(kavro_net::testing::Scheme scheme = kavro_net::testing::Scheme::Http);

    /// The base address to give the account client ("http://127.0.0.1:{port}").
    [[nodiscard]] std::string base() const { return server_.url(""); }
    [[nodiscard]] kavro_net::testing::TestServer& server() { return server_; }

    /// The server's clock, in milliseconds since 1970; tests hand the same one to the client.
    std::atomic<std::uint64_t> now_ms{1'800'000'000'000};

    void add_user(const std::string& email, const std::string& password, const std::string& name, bool mfa = false);
    /// Sign-ups wait for the address to be confirmed instead of signing in at once.
    void confirm_sign_ups(bool confirm);
    /// Every access token handed out so far is answered "unauthorized" from now on (refresh tokens still work).
    void expire_access_tokens();
    /// Every refresh token handed out so far is refused.
    void revoke_refresh_tokens();
    /// The next request of `path` gets this answer instead of the server's own.
    void queue(const std::string& path, kavro_net::testing::Answer answer);
    /// Every request of `path` from now on waits until `release_held` (or the server's end) before its answer.
    void hold(const std::string& path);
    void release_held();

    /// Every request of `path` so far, in order.
    [[nodiscard]] std::vector<kavro_net::testing::Asked> asked(const std::string& path) const;
    [[nodiscard]] std::size_t count(const std::string& path) const { return asked(path).size(); }
    /// The account's password and photo as the server holds them now.
    [[nodiscard]] std::optional<std::string> password_of(const std::string& email) const;
    /// The access tokens the server accepts right now (not expired, signed out or waiting for two-step).
    [[nodiscard]] bool token_works(const std::string& access_token) const;

    /// The bytes an account may keep in its cloud projects; an upload beyond them is answered "storage_full".
    void set_cloud_limit(std::uint64_t bytes);
    /// The upload body the account keeps under a project id.
    [[nodiscard]] std::optional<std::string> cloud_project(const std::string& email, const std::string& id) const;
    /// Keeps an upload body for the account, as an upload from another computer would.
    void put_cloud_project(const std::string& email, const std::string& id, const std::string& body);

    /// The body GET /v1/app/updates answers from now on (the update rules; "{}" at first).
    void set_update_rules(std::string body);

    // ---- The MCP relay: an assistant's messages wait for the account's answering computer ------------------------
    // The last device that polled with "start" true answers for the account (the first to poll at all until then);
    // only it is handed messages. An empty poll of that device waits up to the hold time for one; a poll of another
    // device always waits the hold time.

    /// How long a poll of the answering device with nothing waiting is held (1 s at first).
    void set_relay_hold(std::chrono::milliseconds hold);
    /// An assistant's JSON-RPC line for the account, from the named client; gives the message's relay id.
    std::string relay_send(const std::string& email, const std::string& client, const std::string& line);
    /// The answers posted for the account so far, in order: (message id, the answer as compact JSON).
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> relay_replies(const std::string& email) const;
    /// Waits at most `limit` for the answer to one message.
    [[nodiscard]] std::optional<std::string> relay_reply(const std::string& email, const std::string& id,
                                                         std::chrono::milliseconds limit);
    /// The tool list the answering device last sent, as compact JSON.
    [[nodiscard]] std::optional<std::string> relay_tools(const std::string& email) const;
    /// The device that answers for the account now.
    [[nodiscard]] std::string relay_active(const std::string& email) const;
    /// Where the sound hits' files are ("{media}/sound-{n}.mp3", "{media}/music-{n}.mp3"); the stock stand-in's
    /// "/media" serves them. "https://media.invalid" at first.
    void set_media(std::string media);
    /// How many hits each sound and footage search answers (3 at first; never more than the count asked).
    void set_media_hits(std::size_t hits);

    ~MakerServer();

  private:
    struct User {
        std::string password, name, id;
        bool mfa = false;
        std::optional<std::pair<std::string, std::string>> avatar{};
        std::string pending_email{};
        std::string last_sign_in{};  ///< when a session was last made for the account (not a refresh)
    };
    struct Token {
        std::string email;
        bool pending = false;
        bool dead = false;
    };
    using Answer = kavro_net::testing::Answer;
    using Asked = kavro_net::testing::Asked;

    void add(const std::string& method, const std::string& path, Answer (MakerServer::*handler)(const Asked&),
             bool under = false);
    /// A new session of the account; `signs_in` false for a refresh, which is no new sign-in.
    std::string session_json(const std::string& email, bool pending, bool signs_in = true);
    std::string user_json(const std::string& email) const;
    std::optional<Token> bearer(const Asked& asked) const;

    Answer sign_in(const Asked&);
    Answer sign_up(const Asked&);
    Answer send_code(const Asked&);
    Answer verify_code(const Asked&);
    Answer recover(const Asked&);
    Answer verify_recovery(const Asked&);
    Answer mfa(const Asked&);
    Answer mfa_recovery(const Asked&);
    Answer refresh(const Asked&);
    Answer sign_out(const Asked&);
    Answer me(const Asked&);
    Answer usage(const Asked&);
    Answer feedback(const Asked&);
    Answer rename(const Asked&);
    Answer get_avatar(const Asked&);
    Answer put_avatar(const Asked&);
    Answer delete_avatar(const Asked&);
    Answer change_email(const Asked&);
    Answer verify_email(const Asked&);
    Answer change_password(const Asked&);
    Answer delete_account(const Asked&);
    Answer mfa_enroll(const Asked&);
    Answer mfa_confirm(const Asked&);
    Answer mfa_disable(const Asked&);
    Answer mfa_new_codes(const Asked&);
    Answer sessions(const Asked&);
    Answer activity(const Asked&);
    Answer sign_out_others(const Asked&);
    Answer update_rules(const Asked&);
    Answer footage_search(const Asked&);
    Answer footage_file(const Asked&);
    Answer cloud_list(const Asked&);
    Answer cloud_get(const Asked&);
    Answer cloud_put(const Asked&);
    Answer cloud_delete(const Asked&);
    Answer relay_poll(const Asked&, std::unique_lock<std::mutex>& lock);
    Answer relay_answer(const Asked&);
    Answer relay_forget(const Asked&);
    Answer freesound(const Asked&);
    Answer openverse_audio(const Asked&);
    std::uint64_t cloud_used(const std::string& email) const;
    /// Ends the request's session and answers a new one for the account, with the given members before it.
    Answer fresh_session(const Asked& asked, const std::string& email, const std::string& members);
    /// The signed-in account of a request's bearer token; none when the token does not work here.
    std::optional<std::string> account_of(const Asked& asked) const;

    mutable std::mutex mutex_;
    std::map<std::string, User> users_;
    std::map<std::string, Token> access_;
    std::map<std::string, Token> refresh_;
    std::map<std::string, std::vector<Asked>> asked_;
    std::map<std::string, std::deque<Answer>> queued_;
    std::set<std::string> held_paths_;
    bool released_ = false;
    std::condition_variable held_cv_;
    bool confirm_ = false;
    std::string update_rules_ = "{}";
    std::string media_ = "https://media.invalid";
    std::size_t media_hits_ = 3;
    int serial_ = 0;
    // Each account's cloud projects: id → the upload body as sent.
    std::map<std::string, std::map<std::string, std::string>> cloud_;
    std::uint64_t cloud_limit_ = 1'048'576;
    struct Relayed {
        std::string id, client, line;
    };
    struct Relay {
        std::deque<Relayed> waiting{};
        std::vector<std::pair<std::string, std::string>> replies{};
        std::optional<std::string> tools{};
        std::string active{};
    };
    std::map<std::string, Relay> relays_;
    std::condition_variable relay_cv_;
    std::chrono::milliseconds relay_hold_{1000};
    bool closing_ = false;
    // Last: the server's threads stop before the state they read goes away.
    kavro_net::testing::TestServer server_;
};

/// The error body the server sends: {"error":{"code":…,"message":…}}.
[[nodiscard]] kavro_net::testing::Answer error_answer(std::uint16_t status, const std::string& code,
                                                      const std::string& message);
/// A JSON answer.
[[nodiscard]] kavro_net::testing::Answer json_answer(std::uint16_t status, std::string body);

}  // namespace kavro_net_test
