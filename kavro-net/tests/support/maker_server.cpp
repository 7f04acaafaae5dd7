/*
 * Plays the maker's web service for client tests: accounts, cloud projects, footage, sounds and a
 * message relay, all kept in memory. Apart from the health check and the relay poll, a request
 * goes through the wrapper built in add(), which locks mutex_, records it, may hold it, prefers a
 * queued answer, and otherwise calls the member handler under the lock. Handlers and their helpers
 * therefore take no lock, while the methods meant for the test do. Signing in mints tokens, which
 * account_of() turns back into the email that keys users, projects and relays.
 */
#include "support/maker_server.h"

#include <boost/json.hpp>

#include "kavro_core/base64.h"
#include "kavro_core/utc.h"
#include "kavro_net_testing/qr.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace kavro_net_test {

using kavro_net::testing::Answer;
using kavro_net::testing::Asked;

// `body` has to be JSON text already; it is neither checked nor escaped here.
Answer json_answer(std::uint16_t status, std::string body) {
    return Answer{.status = status, .content_type = "application/json", .headers = {}, .body = std::move(body)};
}

// Code "not_found" with message "No photo." becomes {"error":{"code":"not_found","message":"No
// photo."}}. Going through the serializer escapes quotes in either text.
Answer error_answer(std::uint16_t status, const std::string& code, const std::string& message) {
    boost::json::object e{{"code", code}, {"message", message}};
    return json_answer(status, boost::json::serialize(boost::json::object{{"error", e}}));
}

namespace {

// The request's JSON object body, when it sent one as JSON.
std::optional<boost::json::object> body_of(const Asked& asked) {
    // The header has to match exactly: "application/json; charset=utf-8" counts as no JSON body.
    if (asked.header("content-type") != "application/json") return std::nullopt;
    boost::system::error_code ec;
    // Given an error code, parse() reports malformed text through it instead of throwing, so a bad
    // body ends as a 400 and not as an exception inside the server.
    auto v = boost::json::parse(asked.body, ec);
    if (ec || !v.is_object()) return std::nullopt;
    return v.get_object();
}

// Folds a missing member and one that is not a string into "". A handler that must tell absent
// from empty asks contains() itself, as change_password() does.
std::string text(const boost::json::object& o, const char* key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// The value of `name` in a query ("a=1&b=2"), as sent; none when it is not there.
std::optional<std::string> query_value(const std::string& query, const std::string& name) {
    std::size_t at = 0;
    // For "a=1&b=2" and "b" the loop looks at "a=1" (0 to 3), then "b=2" (4 to 7), and returns
    // "2". After the last pair `at` is size + 1, which ends the loop.
    while (at <= query.size()) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        // The "=" belongs to the prefix, so that "min" does not match "minimum=3".
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return std::nullopt;
}

std::string results_of(boost::json::array hits) {
    return boost::json::serialize(boost::json::object{{"results", std::move(hits)}});
}

Answer bad_request() { return error_answer(400, "bad_request", "The request is not understood."); }
// Where a handler relies on account_of(), a session still waiting for its two-step code gets this
// answer too.
Answer unauthorized() { return error_answer(401, "unauthorized", "Your session has ended. Sign in again."); }
Answer no_content() { return Answer{.status = 204, .content_type = "text/plain", .headers = {}, .body = ""}; }

// Three pictures of the footage library, each a plain colour, found by any of their words.
struct Footage {
    const char* id;
    const char* title;
    // Lower-case words that footage_search() looks through. The title is not searched: "mountain"
    // finds "Misty forest" through "mountains", but not "Mountain lake".
    const char* words;
    // Built with an explicit length because the bytes contain NULs; from the bare pointer the view
    // would end at the first one.
    std::string_view png;
};
// Hits come out in this order: "nature" matches the first two, and a limit of 1 leaves "Misty
// forest". The ids also make up the file routes, so an entry added here is served without further
// wiring.
const Footage FOOTAGE[] = {
    {"3f2a9c1e-0b7d-4e8a-9c61-5d2f8e7a4b10", "Misty forest", "nature forest mountains",
     std::string_view(
         "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\xa0\x00\x00\x00\x5a\x08\x02\x00"
         "\x00\x00\xb0\xa4\xca\x05\x00\x00\x00\xec\x49\x44\x41\x54\x78\x9c\xed\xd1\x51\x09\x00\x20\x14\xc0\xc0\x97\xc8"
         "\x18\xc6\xb1\xff\xa7\x29\x44\x18\x07\x17\x60\xb0\x59\x67\x13\x36\xdf\x0b\x78\xca\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33\x38\xce\xe0\x38\x83\xe3\x0c\x8e\x33"
         "\x38\xee\x02\x43\x55\xab\x60\x8e\x11\x67\xa3\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
         293)},
    {"a81c44d2-6e3f-4b59-8d27-1f0c9b3e6a55", "Mountain lake", "nature water lake",
     std::string_view(
         "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\xa0\x00\x00\x00\x5a\x08\x02\x00"
         "\x00\x00\xb0\xa4\xca\x05\x00\x00\x00\xeb\x49\x44\x41\x54\x78\x9c\xed\xd1\x01\x09\x00\x20\x10\xc0\xc0\x8f\x63"
         "\x2c\xf3\x99\xd2\x14\x22\x8c\x83\x0b\x30\xd8\xac\x7d\x08\x9b\xef\x05\x3c\x65\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x77\x01\x96\x37\x40\x6e\x64\xa9\xec\x67\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
         292)},
    {"c05e7b93-2d18-47f6-a4c9-8e61d3f0b2a7", "Evening sky", "sky clouds sunset",
     std::string_view(
         "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\xa0\x00\x00\x00\x5a\x08\x02\x00"
         "\x00\x00\xb0\xa4\xca\x05\x00\x00\x00\xeb\x49\x44\x41\x54\x78\x9c\xed\xd1\x01\x09\x00\x20\x10\xc0\xc0\x0f\x66"
         "\x30\x13\x9b\xc3\x14\x22\x8c\x83\x0b\x30\xd8\x9c\xbd\x08\x9b\xef\x05\x3c\x65\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c\x67\x70\x9c\xc1\x71\x06\xc7\x19\x1c"
         "\x77\x01\xd3\x76\x1b\xc7\x34\x02\xbc\xb4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
         292)},
};

}  // namespace

// The routes capture `this`, so the object has to stay at its address while the server runs.
// Records, queues and holds are keyed by path alone: GET and PATCH on "/v1/me" share them.
MakerServer::MakerServer(kavro_net::testing::Scheme scheme) : server_(scheme) {
    add("POST", "/v1/auth/sign-in", &MakerServer::sign_in);
    add("POST", "/v1/auth/sign-up", &MakerServer::sign_up);
    add("POST", "/v1/auth/code", &MakerServer::send_code);
    add("POST", "/v1/auth/code/verify", &MakerServer::verify_code);
    add("POST", "/v1/auth/recover", &MakerServer::recover);
    add("POST", "/v1/auth/recover/verify", &MakerServer::verify_recovery);
    add("POST", "/v1/auth/mfa", &MakerServer::mfa);
    add("POST", "/v1/auth/mfa/recovery", &MakerServer::mfa_recovery);
    add("POST", "/v1/auth/refresh", &MakerServer::refresh);
    add("POST", "/v1/auth/sign-out", &MakerServer::sign_out);
    add("GET", "/v1/me", &MakerServer::me);
    add("GET", "/v1/app/updates", &MakerServer::update_rules);
    // Both methods get the same answer; the handler does not look at the body.
    add("GET", "/v1/cloud/usage", &MakerServer::usage);
    add("POST", "/v1/cloud/usage", &MakerServer::usage);
    add("PATCH", "/v1/me", &MakerServer::rename);
    add("GET", "/v1/me/avatar", &MakerServer::get_avatar);
    add("PUT", "/v1/me/avatar", &MakerServer::put_avatar);
    add("DELETE", "/v1/me/avatar", &MakerServer::delete_avatar);
    add("POST", "/v1/me/email", &MakerServer::change_email);
    add("POST", "/v1/me/email/verify", &MakerServer::verify_email);
    add("POST", "/v1/me/password", &MakerServer::change_password);
    add("POST", "/v1/me/delete", &MakerServer::delete_account);
    add("POST", "/v1/me/mfa/enroll", &MakerServer::mfa_enroll);
    add("POST", "/v1/me/mfa/confirm", &MakerServer::mfa_confirm);
    add("POST", "/v1/me/mfa/disable", &MakerServer::mfa_disable);
    add("POST", "/v1/me/mfa/recovery-codes", &MakerServer::mfa_new_codes);
    add("GET", "/v1/me/sessions", &MakerServer::sessions);
    add("GET", "/v1/me/activity", &MakerServer::activity);
    add("POST", "/v1/me/sessions/sign-out-others", &MakerServer::sign_out_others);
    add("POST", "/v1/feedback", &MakerServer::feedback);
    add("POST", "/v1/footage/search", &MakerServer::footage_search);
    // Three pictures with two parts each make six exact routes. footage_file() builds the same
    // paths again to find the picture, so the two lists of parts have to agree.
    for (const Footage& f : FOOTAGE) {
        for (const char* part : {"/file", "/still"}) {
            add("GET", std::string("/v1/footage/") + f.id + part, &MakerServer::footage_file);
        }
    }
    add("GET", "/v1/cloud/projects", &MakerServer::cloud_list);
    // The last argument registers a prefix, and cloud_id() cuts the project's id out of the full
    // path. Requests are still recorded, queued and held under the prefix, so a test passes
    // "/v1/cloud/projects/" to asked() or queue(), whatever the id.
    add("GET", "/v1/cloud/projects/", &MakerServer::cloud_get, true);
    add("PUT", "/v1/cloud/projects/", &MakerServer::cloud_put, true);
    add("DELETE", "/v1/cloud/projects/", &MakerServer::cloud_delete, true);
    add("POST", "/v1/mcp/link/reply", &MakerServer::relay_answer);
    add("DELETE", "/v1/mcp/connections", &MakerServer::relay_forget);
    // A poll may wait for a message, without keeping the server's other routes waiting.
    // The health check "Check this computer" times.
    server_.route("GET", "/v1/health", [](const Asked&) {
        return Answer{.status = 200, .content_type = "application/json", .headers = {}, .body = R"({"ok":true})"};
    });
    // Written out instead of going through add(), because relay_poll() needs the lock object
    // itself to give mutex_ up while it waits. Recording and queued answers work as elsewhere, but
    // hold() has no effect on this path.
    server_.route("POST", "/v1/mcp/link/poll", [this](const Asked& asked) {
        std::unique_lock lock(mutex_);
        const std::string path = "/v1/mcp/link/poll";
        asked_[path].push_back(asked);
        auto& queue = queued_[path];
        if (!queue.empty()) {
            Answer answer = std::move(queue.front());
            queue.pop_front();
            return answer;
        }
        return relay_poll(asked, lock);
    });
    add("GET", "/v1/media/freesound", &MakerServer::freesound);
    add("GET", "/v1/media/openverse-audio", &MakerServer::openverse_audio);
}

// closing_ is set under the lock, so a waiter cannot check it, miss the change and then sleep
// through the notification. release_held() locks mutex_ itself and has to come after the block;
// inside it the thread would deadlock.
MakerServer::~MakerServer() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    relay_cv_.notify_all();
    release_held();
}

// The handler runs with mutex_ held, so requests change the state one at a time. It must not call
// a method that locks again, such as token_works() or password_of(), since a std::mutex is not
// recursive.
void MakerServer::add(const std::string& method, const std::string& path, Answer (MakerServer::*handler)(const Asked&),
                      bool under) {
    auto route = [this, path, handler](const Asked& asked) {
        std::unique_lock lock(mutex_);
        // Recorded before the hold, so asked() already shows a request that is still being held.
        asked_[path].push_back(asked);
        // The wait gives mutex_ up, which lets other routes and the test's own calls go on in the
        // meantime.
        if (held_paths_.contains(path)) held_cv_.wait(lock, [&] { return released_; });
        auto& queue = queued_[path];
        // A queued answer stands in for the handler for one request and leaves the state alone: a
        // 500 queued for sign-in creates no session. Several go out in the order they were queued,
        // after which the handler answers again.
        if (!queue.empty()) {
            Answer answer = std::move(queue.front());
            queue.pop_front();
            return answer;
        }
        return (this->*handler)(asked);
    };
    if (under) {
        server_.route_under(method, path, std::move(route));
    } else {
        server_.route(method, path, std::move(route));
    }
}

void MakerServer::add_user(const std::string& email, const std::string& password, const std::string& name, bool mfa) {
    const std::lock_guard lock(mutex_);
    // The right side is evaluated before users_[email] inserts, so the first user gets 0 + 1,
    // "u-1", and the next "u-2". The fixture's expected user relies on that numbering.
    users_[email] = User{password, name, "u-" + std::to_string(users_.size() + 1), mfa};
}

// Served as it stands, without a check that it is JSON.
void MakerServer::set_update_rules(std::string body) {
    const std::lock_guard lock(mutex_);
    update_rules_ = std::move(body);
}

Answer MakerServer::update_rules(const Asked&) { return json_answer(200, update_rules_); }

// Put in front of "/sound-1.mp3" and "/music-1.mp3" in the sound hits, so it should not end in a
// slash.
void MakerServer::set_media(std::string media) {
    const std::lock_guard lock(mutex_);
    media_ = std::move(media);
}

// An upper bound for the footage and Freesound searches, and the exact number of hits for
// Openverse. With 0 a well-formed search answers an empty list.
void MakerServer::set_media_hits(std::size_t hits) {
    const std::lock_guard lock(mutex_);
    media_hits_ = hits;
}

// When set, sign_up() creates the account but answers "confirm" without tokens.
void MakerServer::confirm_sign_ups(bool confirm) {
    const std::lock_guard lock(mutex_);
    confirm_ = confirm;
}

// Refresh tokens are left alone, so a client can recover from the 401 by refreshing. Tokens minted
// after this call work.
void MakerServer::expire_access_tokens() {
    const std::lock_guard lock(mutex_);
    for (auto& [token, t] : access_) t.dead = true;
}

// Access tokens already handed out keep working; the refusal comes with the next refresh.
void MakerServer::revoke_refresh_tokens() {
    const std::lock_guard lock(mutex_);
    for (auto& [token, t] : refresh_) t.dead = true;
}

void MakerServer::queue(const std::string& path, Answer answer) {
    const std::lock_guard lock(mutex_);
    queued_[path].push_back(std::move(answer));
}

// Call it before the request is sent: one that is already past the check in add() is not stopped.
// Held requests wait until release_held() or the destructor.
void MakerServer::hold(const std::string& path) {
    const std::lock_guard lock(mutex_);
    held_paths_.insert(path);
    released_ = false;
}

// One flag serves all paths, so everything held is let go together. Clearing the set lets later
// requests pass without waiting.
void MakerServer::release_held() {
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        held_paths_.clear();
    }
    held_cv_.notify_all();
}

// Hands out a copy, so the test can walk through it while the server goes on recording.
std::vector<Asked> MakerServer::asked(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto it = asked_.find(path);
    return it == asked_.end() ? std::vector<Asked>{} : it->second;
}

// Tells whether the account routes would take the token: a pending one gives false, although mfa()
// accepts it.
bool MakerServer::token_works(const std::string& access_token) const {
    const std::lock_guard lock(mutex_);
    const auto it = access_.find(access_token);
    return it != access_.end() && !it->second.dead && !it->second.pending;
}

// Expects the lock to be held and the email to be known, as at() throws std::out_of_range
// otherwise.
std::string MakerServer::user_json(const std::string& email) const {
    const auto& u = users_.at(email);
    return boost::json::serialize(
        boost::json::object{{"id", u.id}, {"email", email}, {"name", u.name}, {"createdAt", "2026-01-02T03:04:05Z"}});
}

// Mints a new pair and leaves earlier ones as they are; ending those is up to the caller. The
// pending mark goes on both tokens, so a refresh cannot lose it.
std::string MakerServer::session_json(const std::string& email, bool pending, bool signs_in) {
    ++serial_;
    // A session waiting for its code and a renewal, for which refresh() passes `signs_in` as
    // false, leave the last sign-in time as it was.
    if (!pending && signs_in)
        users_.at(email).last_sign_in =
            kavro_core::utc::rfc3339_ms(kavro_core::utc::Time(std::chrono::milliseconds(now_ms.load())));
    // The serial is shared with relay message ids: after "at-1" and "rt-1", a relayed message is
    // "msg-2" and the next session "at-3".
    const auto access = "at-" + std::to_string(serial_);
    const auto refresh = "rt-" + std::to_string(serial_);
    access_[access] = Token{email, pending, false};
    refresh_[refresh] = Token{email, pending, false};
    // expiresAt is in seconds and now_ms in milliseconds: a clock at 5000 gives 5 + TOKEN_SECONDS.
    // It is only reported; moving the clock on kills no token here, expire_access_tokens() does.
    // The user's text is parsed again so that it nests as an object and not as a quoted string.
    boost::json::object o{{"accessToken", access},
                          {"refreshToken", refresh},
                          {"expiresAt", now_ms.load() / 1000 + TOKEN_SECONDS},
                          {"user", boost::json::parse(user_json(email))}};
    if (pending) o["mfaRequired"] = true;
    return boost::json::serialize(o);
}

// A missing header, another scheme, an unknown token and a dead one all give none. Pending tokens
// are returned, so the caller has to look at that mark itself. The result is a copy and stays
// valid while the maps change.
std::optional<MakerServer::Token> MakerServer::bearer(const Asked& asked) const {
    const auto header = asked.header("authorization");
    if (header.rfind("Bearer ", 0) != 0) return std::nullopt;
    const auto it = access_.find(header.substr(7));
    if (it == access_.end() || it->second.dead) return std::nullopt;
    return it->second;
}

Answer MakerServer::sign_in(const Asked& asked) {
    const auto body = body_of(asked);
    // The member count is exact in this and similar handlers, so a client that sends an extra
    // member gets a 400.
    if (!body || body->size() != 2) return bad_request();
    const auto email = text(*body, "email");
    const auto it = users_.find(email);
    if (it == users_.end() || it->second.password != text(*body, "password")) {
        return error_answer(401, "invalid_credentials", "The email or password is wrong.");
    }
    // A user with two-step codes gets a pending pair, good for mfa() and mfa_recovery() but not
    // for the account routes.
    return json_answer(200, session_json(email, it->second.mfa));
}

Answer MakerServer::sign_up(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 3) return bad_request();
    const auto email = text(*body, "email");
    if (users_.contains(email)) return error_answer(409, "email_taken", "An account with this email already exists.");
    users_[email] = User{text(*body, "password"), text(*body, "name"), "u-" + std::to_string(users_.size() + 1)};
    // The user is stored by now, so verify_code() can sign the new account in once the mailed code
    // comes.
    if (confirm_)
        return json_answer(200, boost::json::serialize(boost::json::object{{"status", "confirm"}, {"email", email}}));
    const auto session = session_json(email, false);
    // session_json() returns finished JSON text, so it is spliced in; as a string member it would
    // arrive quoted.
    return json_answer(200, R"({"status":"signed-in","session":)" + session + "}");
}

// Known and unknown addresses are answered alike. No code is made here: verify_code() compares
// with the fixed MAIL_CODE.
Answer MakerServer::send_code(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 1 || text(*body, "email").empty()) return bad_request();
    return no_content();
}

Answer MakerServer::verify_code(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    const auto email = text(*body, "email");
    if (!users_.contains(email) || text(*body, "code") != MAIL_CODE) {
        return error_answer(400, "code_invalid", "That code is wrong or has expired.");
    }
    // The mailed code replaces the password, not the two-step code, so the user's mfa setting
    // still decides whether the session is pending.
    return json_answer(200, session_json(email, users_.at(email).mfa));
}

// Shares the check and the reply, yet the request is recorded under its own path, because add()
// keys by route.
Answer MakerServer::recover(const Asked& asked) { return send_code(asked); }

Answer MakerServer::verify_recovery(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    const auto email = text(*body, "email");
    if (!users_.contains(email) || text(*body, "code") != RECOVERY_CODE) {
        return error_answer(400, "code_invalid", "That code is wrong or has expired.");
    }
    // The session is a full one whatever the user's mfa setting.
    return json_answer(200, session_json(email, false));
}

// Takes pending tokens; a full one is answered with 401. Success mints a new full pair that the
// client has to switch to, as the pending pair is not upgraded.
Answer MakerServer::mfa(const Asked& asked) {
    const auto token = bearer(asked);
    if (!token || !token->pending) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 1) return bad_request();
    if (text(*body, "code") != MFA_CODE) return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    return json_answer(200, session_json(token->email, false));
}

// Unlike mfa(), this upgrades the session in place and sends no tokens, so the client goes on with
// the pair it holds.
Answer MakerServer::mfa_recovery(const Asked& asked) {
    const auto token = bearer(asked);
    if (!token || !token->pending) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 1) return bad_request();
    if (text(*body, "code") != MFA_RECOVERY_CODE) return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    // The waiting session becomes a full one: its access and refresh tokens now work everywhere.
    const auto access = asked.header("authorization").substr(7);
    // bearer() found this key under the same lock, so the subscript inserts nothing.
    access_[access].pending = false;
    // A refresh token has no link to its access token, so the mark is cleared on all of the
    // account's.
    for (auto& [r, t] : refresh_) {
        if (t.email == token->email) t.pending = false;
    }
    return json_answer(200, R"({"ok":true})");
}

Answer MakerServer::refresh(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 1) return bad_request();
    const auto it = refresh_.find(text(*body, "refreshToken"));
    if (it == refresh_.end() || it->second.dead) return unauthorized();
    // Refresh tokens are used once.
    it->second.dead = true;
    // The pending mark is carried over: renewing a waiting session gives another waiting one, not
    // a way past the two-step code.
    return json_answer(200, session_json(it->second.email, it->second.pending, false));
}

Answer MakerServer::sign_out(const Asked& asked) {
    const auto header = asked.header("authorization");
    // The prefix is cut off when it is there, and an unknown or missing token is no error, so
    // signing out twice answers 204 both times.
    if (const auto it = access_.find(header.substr(header.rfind("Bearer ", 0) == 0 ? 7 : 0)); it != access_.end()) {
        it->second.dead = true;
    }
    return no_content();
}

// Goes through bearer() and not account_of(), so that a waiting session gets a 403 asking for the
// code instead of the 401 that says the session has ended.
Answer MakerServer::me(const Asked& asked) {
    const auto token = bearer(asked);
    if (!token) return unauthorized();
    if (token->pending) return error_answer(403, "mfa_required", "Enter your two-step code.");
    // The profile: the user, and what the server keeps beside it.
    auto profile = boost::json::parse(user_json(token->email)).as_object();
    const auto& u = users_.at(token->email);
    profile["emailVerified"] = true;
    profile["mfa"] = u.mfa;
    // Left out until a sign-in has set it, rather than sent as an empty string.
    if (!u.last_sign_in.empty()) profile["lastSignInAt"] = u.last_sign_in;
    return json_answer(200, boost::json::serialize(profile));
}

// Takes whatever JSON object comes and stores nothing of it; a test reads what was sent through
// asked().
Answer MakerServer::feedback(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    if (!body_of(asked)) return bad_request();
    return json_answer(201, R"({"id":"fb-1"})");
}

Answer MakerServer::usage(const Asked& asked) {
    const auto token = bearer(asked);
    if (!token) return unauthorized();
    if (token->pending) return error_answer(403, "mfa_required", "Enter your two-step code.");
    const auto email = account_of(asked);
    // An empty account already reports 1024 bytes, so one project of 500 bytes gives 1524.
    return json_answer(200, boost::json::serialize(boost::json::object{
                                {"used", 1024 + (email ? cloud_used(*email) : 0)}, {"limit", cloud_limit_}}));
}

// Lowering the limit removes nothing; it is checked at the next upload.
void MakerServer::set_cloud_limit(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    cloud_limit_ = bytes;
}

// Gives the stored text unchanged. Both levels use find(), since a const map has no subscript and
// looking should not add an account.
std::optional<std::string> MakerServer::cloud_project(const std::string& email, const std::string& id) const {
    const std::lock_guard lock(mutex_);
    const auto account = cloud_.find(email);
    if (account == cloud_.end()) return std::nullopt;
    const auto it = account->second.find(id);
    if (it == account->second.end()) return std::nullopt;
    return it->second;
}

// Skips the route's checks for sign-in, size and JSON, so a test can also place a text that
// cloud_list() cannot parse.
void MakerServer::put_cloud_project(const std::string& email, const std::string& id, const std::string& body) {
    const std::lock_guard lock(mutex_);
    cloud_[email][id] = body;
}

// Expects the lock to be held. Counts the length of the stored texts; an account without projects
// gives 0.
std::uint64_t MakerServer::cloud_used(const std::string& email) const {
    std::uint64_t used = 0;
    if (const auto account = cloud_.find(email); account != cloud_.end()) {
        for (const auto& [id, body] : account->second) used += body.size();
    }
    return used;
}

namespace {

// "/v1/cloud/projects/p1" gives "p1", and a path ending in a slash gives "".
std::string cloud_id(const Asked& asked) { return asked.path.substr(asked.path.rfind('/') + 1); }

}  // namespace

Answer MakerServer::footage_search(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    const auto body = body_of(asked);
    if (!body) return bad_request();
    const std::string q = text(*body, "q");
    // At most "limit" hits, and never more than the hits count set.
    const auto* asked_limit = body->if_contains("limit");
    // A limit that is missing or not an integer falls back to media_hits_. A negative one is
    // raised to 0 before the cast, which would turn -1 into a huge size. Limit 2 with five hits
    // allowed gives 2.
    const std::size_t limit = std::min<std::size_t>(
        media_hits_, asked_limit != nullptr && asked_limit->is_int64()
                         ? static_cast<std::size_t>(std::max<std::int64_t>(asked_limit->as_int64(), 0))
                         : media_hits_);
    boost::json::array results;
    for (const Footage& f : FOOTAGE) {
        const std::string_view words = f.words;
        bool hit = false;
        for (std::size_t at = 0; at < q.size();) {
            const std::size_t end = std::min(q.find(' ', at), q.size());
            // One matching word is enough: "red lake" finds the lake. The `end > at` test skips
            // the empty word between two spaces, which find() would report as present in every
            // entry. An empty search matches nothing.
            if (end > at && words.find(q.substr(at, end - at)) != std::string_view::npos) hit = true;
            at = end + 1;
        }
        if (!hit) continue;
        // Checked before the hit is added, so a limit of 0 gives an empty list.
        if (results.size() >= limit) break;
        results.push_back(boost::json::object{{"id", f.id},
                                              {"mime", "image/png"},
                                              {"kind", "photo"},
                                              {"site", "pexels"},
                                              {"creator", "Kavro test footage"},
                                              {"width", 160},
                                              {"height", 90},
                                              {"title", f.title},
                                              {"keywords", boost::json::array{"test"}},
                                              {"license", "CC0"}});
    }
    return json_answer(200, boost::json::serialize(boost::json::object{{"results", results}}));
}

// "/file" and "/still" of one picture send the same bytes.
Answer MakerServer::footage_file(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    for (const Footage& f : FOOTAGE) {
        for (const char* part : {"/file", "/still"}) {
            if (asked.path == std::string("/v1/footage/") + f.id + part) {
                return Answer{.status = 200, .content_type = "image/png", .headers = {}, .body = std::string(f.png)};
            }
        }
    }
    return error_answer(404, "not_found", "This footage is not in the library.");
}

Answer MakerServer::cloud_list(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    boost::json::array list;
    // The subscript makes an empty entry for an account without projects, so the answer is [] and
    // not an error.
    for (const auto& [id, body] : cloud_[*email]) {
        boost::system::error_code ec;
        // A stored text that does not parse is still listed, with an empty name and time and 0
        // cuts; `o` is null both for that and for JSON that is not an object.
        const auto v = boost::json::parse(body, ec);
        const auto* o = ec ? nullptr : v.if_object();
        const auto* project = o ? o->if_contains("project") : nullptr;
        const auto* items = project && project->is_object() ? project->get_object().if_contains("items") : nullptr;
        boost::json::object entry{{"id", id},
                                  {"name", o ? text(*o, "name") : std::string()},
                                  {"updatedAt", o ? text(*o, "updatedAt") : std::string()},
                                  {"savedAt", "2027-01-15T10:00:00Z"},
                                  {"size", body.size()},
                                  {"cuts", items && items->is_array() ? items->get_array().size() : 0}};
        // The member is left out unless the project gives a number; to_number takes whole numbers
        // as well as fractions.
        if (const auto* d = o ? o->if_contains("duration") : nullptr; d && d->is_number()) {
            entry["duration"] = d->to_number<double>();
        }
        list.push_back(std::move(entry));
    }
    return json_answer(200, boost::json::serialize(list));
}

Answer MakerServer::cloud_get(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto& account = cloud_[*email];
    const auto it = account.find(cloud_id(asked));
    if (it == account.end()) return error_answer(404, "not_found", "This project is not on your account.");
    // The stored text goes back as it was uploaded, not parsed and written anew, so the client
    // gets the same bytes.
    return json_answer(200, it->second);
}

Answer MakerServer::cloud_put(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || !body->contains("project")) return bad_request();
    const std::string id = cloud_id(asked);
    auto& account = cloud_[*email];
    const std::uint64_t before = account.contains(id) ? account[id].size() : 0;
    // The old copy is taken off first, because the upload replaces it: with a limit of 1000, 900
    // used and an old copy of 300, a body of 350 comes to 950 and fits. `before` is part of the
    // sum, so the unsigned subtraction cannot wrap.
    if (cloud_used(*email) - before + asked.body.size() > cloud_limit_) {
        return error_answer(413, "storage_full", "Your account has no room left.");
    }
    account[id] = asked.body;
    return json_answer(200,
                       boost::json::serialize(boost::json::object{{"id", id}, {"savedAt", "2027-01-15T10:00:00Z"}}));
}

Answer MakerServer::cloud_delete(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    // erase() returns how many entries went, so deleting the same project twice gives 204 and then
    // 404.
    if (cloud_[*email].erase(cloud_id(asked)) == 0) {
        return error_answer(404, "not_found", "This project is not on your account.");
    }
    return no_content();
}

// For the test to check what a change left behind; an address that is no longer an account's gives
// none.
std::optional<std::string> MakerServer::password_of(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto it = users_.find(email);
    if (it == users_.end()) return std::nullopt;
    return it->second.password;
}

// The gate for most signed-in routes. The email it returns is known to be in users_, which is why
// handlers may write users_[*email] without creating a user by accident. The last condition turns
// away a token whose account has been deleted or has moved to another address.
std::optional<std::string> MakerServer::account_of(const Asked& asked) const {
    const auto token = bearer(asked);
    if (!token || token->pending || !users_.contains(token->email)) return std::nullopt;
    return token->email;
}

Answer MakerServer::rename(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 1 || text(*body, "name").empty()) return bad_request();
    // The server tidies the name: the client must show what it sent back.
    auto name = text(*body, "name");
    while (!name.empty() && name.back() == ' ') name.pop_back();
    users_[*email].name = name;
    // Built from the stored user, so "Ada  " comes back as "Ada".
    return json_answer(200, user_json(*email));
}

Answer MakerServer::get_avatar(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto& avatar = users_[*email].avatar;
    if (!avatar) return error_answer(404, "not_found", "No photo.");
    // The pair holds the picture's bytes and then the content type it was uploaded with.
    return Answer{.status = 200, .content_type = avatar->second, .headers = {}, .body = avatar->first};
}

Answer MakerServer::put_avatar(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    // Neither the bytes nor the type is checked; a second upload replaces the first.
    users_[*email].avatar = std::pair(asked.body, asked.header("content-type"));
    return no_content();
}

Answer MakerServer::delete_avatar(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    users_[*email].avatar.reset();
    return no_content();
}

Answer MakerServer::change_email(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    if (text(*body, "password") != users_[*email].password) {
        return error_answer(403, "wrong_password", "The password is wrong.");
    }
    // Only remembered: the account stays under its old address until verify_email() gets the code,
    // and asking again replaces the address waiting.
    users_[*email].pending_email = text(*body, "email");
    return no_content();
}

Answer MakerServer::verify_email(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    // A copy, because erase() below destroys the stored user. The email is the map's key, so a
    // change means taking the entry out and putting it in again.
    auto user = users_[*email];
    const auto next = text(*body, "email");
    // The empty test is needed: with no change under way pending_email is "", which a body without
    // an email would match.
    if (next.empty() || next != user.pending_email || text(*body, "code") != MAIL_CODE) {
        return error_answer(400, "code_invalid", "That code is wrong or has expired.");
    }
    users_.erase(*email);
    user.pending_email.clear();
    users_[next] = user;
    // The new tokens carry the new address. Those for the old one no longer pass account_of(), so
    // the client has to take this session over.
    return json_answer(200, session_json(next, user.mfa));
}

Answer MakerServer::change_password(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->empty() || body->size() > 2 || text(*body, "newPassword").empty()) return bad_request();
    // Checked when it was sent, and contains() makes an empty value count as sent and wrong, not
    // as left out.
    if (body->contains("currentPassword") && text(*body, "currentPassword") != users_[*email].password) {
        return error_answer(403, "wrong_password", "The current password is wrong.");
    }
    users_[*email].password = text(*body, "newPassword");
    return no_content();
}

Answer MakerServer::delete_account(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->empty() || body->size() > 2) return bad_request();
    // A reference into users_, so everything that reads it has to come before the erase().
    const auto& user = users_[*email];
    if (text(*body, "password") != user.password) return error_answer(403, "wrong_password", "The password is wrong.");
    if (user.mfa && text(*body, "code") != MFA_CODE) return error_answer(403, "mfa_required", "Enter your code.");
    users_.erase(*email);
    // Marking the tokens dead matters for me() and usage(), which go through bearer(): me() would
    // otherwise look up a user that is gone, and at() would throw.
    for (auto& [token, t] : access_) {
        if (t.email == *email) t.dead = true;
    }
    return no_content();
}

// `members` is JSON text placed before the session, either empty or ending in a comma:
// "\"recoveryCodes\":[...]," gives {"recoveryCodes":[...],"session":{...}}. Call it after
// account_of() has accepted the request, which guarantees the seven characters of "Bearer " cut
// off here. The asking token dies, so the client must switch to the new session.
Answer MakerServer::fresh_session(const Asked& asked, const std::string& email, const std::string& members) {
    access_[asked.header("authorization").substr(7)].dead = true;
    return json_answer(200, "{" + members + R"("session":)" + session_json(email, false) + "}");
}

Answer MakerServer::mfa_enroll(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    // The body is compared as text, so even "{ }" is refused.
    if (asked.body != "{}" || asked.header("content-type") != "application/json") return bad_request();
    // The QR picture of the key's address, as an authenticator app scans it.
    const std::string uri = "otpauth://totp/Kavro:" + *email + "?secret=" + MFA_SECRET + "&issuer=Kavro";
    // Nothing is stored yet: two-step codes stay off until mfa_confirm(). The picture and the
    // secret carry the same key, and base64 lets the SVG sit in a data address without escaping.
    boost::json::object reply{
        {"factorId", FACTOR_ID},
        {"qrCode", "data:image/svg+xml;base64," + kavro_core::base64::encode(kavro_net::testing::qr_svg_of(uri))},
        {"secret", MFA_SECRET}};
    return json_answer(200, boost::json::serialize(reply));
}

Answer MakerServer::mfa_confirm(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    if (text(*body, "factorId") != FACTOR_ID || text(*body, "code") != MFA_CODE) {
        return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    }
    // Although the setting is now on, the session that follows is a full one, as the code has just
    // been given.
    users_[*email].mfa = true;
    return fresh_session(asked, *email, R"("recoveryCodes":["abcd-efgh","ijkl-mnop"],)");
}

Answer MakerServer::mfa_disable(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    // A malformed body and a wrong code share one answer here, while mfa_confirm() tells them
    // apart.
    if (!body || body->size() != 1 || text(*body, "code") != MFA_CODE) {
        return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    }
    users_[*email].mfa = false;
    return fresh_session(asked, *email, "");
}

Answer MakerServer::mfa_new_codes(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 1 || text(*body, "code") != MFA_CODE) {
        return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    }
    // The list differs from the one mfa_confirm() sends, so a client still showing the earlier
    // codes can be told from one that took the new ones.
    return fresh_session(asked, *email, R"("recoveryCodes":["qrst-uvwx"],)");
}

Answer MakerServer::sessions(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    // The raw strings need the delimiter j, because the text itself contains )" after "x64" and
    // "arm64", which would end a plain one. The second id has a space and a slash, so it has to be
    // escaped to stand as one segment of a URL path.
    return json_answer(200,
                       R"j([{"id":"s-1","current":true,"userAgent":"Kavro/1.0.0 (Linux 6.1; x64)",)j"
                       R"j("lastActiveAt":"2026-12-28T06:00:00Z"},{"id":"s 2/b","current":false,)j"
                       R"j("userAgent":"Kavro/1.0.0 (macOS 14.5; arm64)","lastActiveAt":"2026-12-20T10:00:00Z"}])j");
}

Answer MakerServer::activity(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    return json_answer(200, R"([{"action":"sign_in","detail":"Linux","at":"2026-12-28T06:00:00Z"}])");
}

Answer MakerServer::sign_out_others(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    if (asked.body != "{}") return bad_request();
    const auto mine = asked.header("authorization").substr(7);
    for (auto& [token, t] : access_) {
        // Tokens are the map's keys, so comparing them spares the caller's own session; other
        // accounts are left alone.
        if (t.email == *email && token != mine) t.dead = true;
    }
    return no_content();
}

// Sets how long a poll waits with nothing to deliver. A poll already waiting keeps the time it
// started with.
void MakerServer::set_relay_hold(std::chrono::milliseconds hold) {
    const std::lock_guard lock(mutex_);
    relay_hold_ = hold;
}

// The message may be queued before any computer polls; it stays until the active one collects it.
// The returned id is what relay_reply() looks for.
std::string MakerServer::relay_send(const std::string& email, const std::string& client, const std::string& line) {
    std::string id;
    {
        const std::lock_guard lock(mutex_);
        id = "msg-" + std::to_string(++serial_);
        relays_[email].waiting.push_back(Relayed{id, client, line});
    }
    // Polls and relay_reply() wait on the same condition variable, so all are woken; waking one
    // could pick a waiter that has nothing to do with this message.
    relay_cv_.notify_all();
    return id;
}

std::vector<std::pair<std::string, std::string>> MakerServer::relay_replies(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto it = relays_.find(email);
    return it == relays_.end() ? std::vector<std::pair<std::string, std::string>>{} : it->second.replies;
}

std::optional<std::string> MakerServer::relay_reply(const std::string& email, const std::string& id,
                                                    std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    // The condition is tested before the first sleep, so a reply that is already there returns at
    // once. The wait gives mutex_ up, without which relay_answer() could not store the reply. None
    // means that the time ran out or the server is closing.
    relay_cv_.wait_for(lock, limit, [&] {
        for (const auto& [answered, msg] : relays_[email].replies) {
            // The search does not stop at a match, so of several replies to one id the last is
            // returned. Replies are not removed, and asking again finds the same one.
            if (answered == id) found = msg;
        }
        return found.has_value() || closing_;
    });
    return found;
}

// The tool list as JSON text, as the active computer last sent it; none before that.
std::optional<std::string> MakerServer::relay_tools(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto it = relays_.find(email);
    return it == relays_.end() ? std::nullopt : it->second.tools;
}

// The id of the computer that receives the account's messages, or "" when none has polled yet.
std::string MakerServer::relay_active(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto it = relays_.find(email);
    return it == relays_.end() ? std::string() : it->second.active;
}

// One round of long polling: it settles which computer is active, waits for messages, and hands
// them to that computer alone. `lock` must hold mutex_ on entry; it is given up during the waits,
// so what was read before them can have changed afterwards.
Answer MakerServer::relay_poll(const Asked& asked, std::unique_lock<std::mutex>& lock) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    const auto* device = body ? body->if_contains("device") : nullptr;
    const auto* start = body ? body->if_contains("start") : nullptr;
    if (!device || !device->is_object() || !start || !start->is_bool()) return bad_request();
    const auto id = text(device->get_object(), "id");
    if (id.empty()) return bad_request();
    auto& relay = relays_[*email];
    // The first computer to poll becomes active, and a later one takes over by sending start as
    // true. With start false it is held and told that it is not active.
    if (start->get_bool() || relay.active.empty()) relay.active = id;
    // Tools from a computer that is not active are ignored, so they cannot replace the active
    // one's list.
    if (const auto* tools = body->if_contains("tools"); tools && relay.active == id) {
        relay.tools = boost::json::serialize(*tools);
    }
    boost::json::array messages;
    if (relay.active != id) {
        // Another computer answers: this one is held too, as the real relay does, so that it does not poll hot.
        relay_cv_.wait_for(lock, relay_hold_, [&] { return closing_; });
    } else {
        // Messages already waiting end this at once. The last condition covers a takeover: if B
        // starts while A waits, A returns with no messages and active false.
        relay_cv_.wait_for(lock, relay_hold_, [&] { return !relay.waiting.empty() || closing_ || relay.active != id; });
        // Tested again because the lock was given up during the wait; a computer that lost its
        // place has to leave the messages for its successor.
        if (relay.active == id) {
            for (auto& m : relay.waiting) {
                messages.push_back(boost::json::object{
                    {"id", m.id}, {"session", "s-" + *email}, {"client", m.client}, {"line", m.line}});
            }
            // Each message is delivered once; the next poll starts from an empty list.
            relay.waiting.clear();
        }
    }
    return json_answer(200, boost::json::serialize(boost::json::object{{"messages", std::move(messages)},
                                                                       {"active", relay.active == id}}));
}

// The assistants' connections of the account are forgotten: its waiting messages go, and each assistant has to sign
// in again (which the stand-in has no more of).
Answer MakerServer::relay_forget(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    // The active computer, its tools and the replies already received stay as they were.
    relays_[*email].waiting.clear();
    return no_content();
}

Answer MakerServer::relay_answer(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 2 || text(*body, "id").empty() || !body->contains("msg")) return bad_request();
    // `msg` may be any JSON value and is kept as text. The id is not compared with the messages
    // sent, so a reply to an unknown id is stored too.
    relays_[*email].replies.emplace_back(text(*body, "id"), boost::json::serialize(body->at("msg")));
    // Wakes a relay_reply() that is waiting for this id.
    relay_cv_.notify_all();
    return no_content();
}

// The sound searches answer Freesound's and Openverse's own hit shapes, as the server passes them on: hits lasting
// inside the asked range, their files at the media address.
Answer MakerServer::freesound(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    const auto q = query_value(asked.query, "q");
    // A missing number reads as 0: without "count" the request is refused below, and without "max"
    // it is refused as soon as "min" is above 0.
    const double min_s = std::atof(query_value(asked.query, "min").value_or("").c_str());
    const double max_s = std::atof(query_value(asked.query, "max").value_or("").c_str());
    const long count = std::atol(query_value(asked.query, "count").value_or("").c_str());
    if (!q || q->empty() || count < 1 || max_s < min_s) return bad_request();
    boost::json::array hits;
    const std::size_t n = std::min<std::size_t>(media_hits_, static_cast<std::size_t>(count));
    for (std::size_t i = 1; i <= n; ++i) {
        const std::string id = std::to_string(i);
        // Dividing by n + 1 spreads the lengths evenly and keeps them off both ends: 10 to 20
        // seconds with four hits gives 12, 14, 16 and 18.
        const double seconds = min_s + (max_s - min_s) * static_cast<double>(i) / static_cast<double>(n + 1);
        hits.push_back(
            boost::json::object{{"id", i},
                                {"name", "Sound " + id},
                                {"username", "recordist" + id},
                                {"license", "http://creativecommons.org/publicdomain/zero/1.0/"},
                                {"duration", seconds},
                                {"url", "https://freesound.org/people/recordist" + id + "/sounds/" + id + "/"},
                                {"previews",
                                 {{"preview-hq-mp3", media_ + "/sound-" + id + ".mp3"},
                                  {"preview-lq-mp3", media_ + "/sound-" + id + ".mp3"}}}});
    }
    return json_answer(200, results_of(std::move(hits)));
}

Answer MakerServer::openverse_audio(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    const auto q = query_value(asked.query, "q");
    if (!q || q->empty()) return bad_request();
    boost::json::array hits;
    // This search reads neither a count nor a range: it gives media_hits_ hits, with durations of
    // 61000, 62000 and so on.
    for (std::size_t i = 1; i <= media_hits_; ++i) {
        const std::string id = std::to_string(i);
        hits.push_back(boost::json::object{{"id", "ov-" + id},
                                           {"title", "Song " + id},
                                           {"creator", "Composer " + id},
                                           {"license", "by"},
                                           {"license_url", "https://creativecommons.org/licenses/by/4.0/"},
                                           {"foreign_landing_url", "https://openverse.org/audio/ov-" + id},
                                           {"url", media_ + "/music-" + id + ".mp3"},
                                           {"duration", 60'000 + 1'000 * static_cast<int>(i)}});
    }
    return json_answer(200, results_of(std::move(hits)));
}

}  // namespace kavro_net_test
