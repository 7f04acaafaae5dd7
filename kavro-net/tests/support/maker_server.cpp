#include "support/maker_server.h"

#include <boost/json.hpp>

#include <algorithm>
#include <string_view>

namespace kavro_net_test {

using kavro_net::testing::Answer;
using kavro_net::testing::Asked;

Answer json_answer(std::uint16_t status, std::string body) {
    return Answer{.status = status, .content_type = "application/json", .headers = {}, .body = std::move(body)};
}

Answer error_answer(std::uint16_t status, const std::string& code, const std::string& message) {
    boost::json::object e{{"code", code}, {"message", message}};
    return json_answer(status, boost::json::serialize(boost::json::object{{"error", e}}));
}

namespace {

// The request's JSON object body, when it sent one as JSON.
std::optional<boost::json::object> body_of(const Asked& asked) {
    if (asked.header("content-type") != "application/json") return std::nullopt;
    boost::system::error_code ec;
    auto v = boost::json::parse(asked.body, ec);
    if (ec || !v.is_object()) return std::nullopt;
    return v.get_object();
}

std::string text(const boost::json::object& o, const char* key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

Answer bad_request() { return error_answer(400, "bad_request", "The request is not understood."); }
Answer unauthorized() { return error_answer(401, "unauthorized", "Your session has ended. Sign in again."); }
Answer no_content() { return Answer{.status = 204, .content_type = "text/plain", .headers = {}, .body = ""}; }

// Three pictures of the footage library, each a plain colour, found by any of their words.
struct Footage {
    const char* id;
    const char* title;
    const char* words;
    std::string_view png;
};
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
    for (const Footage& f : FOOTAGE) {
        for (const char* part : {"/file", "/still"}) {
            add("GET", std::string("/v1/footage/") + f.id + part, &MakerServer::footage_file);
        }
    }
    add("GET", "/v1/cloud/projects", &MakerServer::cloud_list);
    add("GET", "/v1/cloud/projects/", &MakerServer::cloud_get, true);
    add("PUT", "/v1/cloud/projects/", &MakerServer::cloud_put, true);
    add("DELETE", "/v1/cloud/projects/", &MakerServer::cloud_delete, true);
}

MakerServer::~MakerServer() { release_held(); }

void MakerServer::add(const std::string& method, const std::string& path, Answer (MakerServer::*handler)(const Asked&),
                      bool under) {
    auto route = [this, path, handler](const Asked& asked) {
        std::unique_lock lock(mutex_);
        asked_[path].push_back(asked);
        if (held_paths_.contains(path)) held_cv_.wait(lock, [&] { return released_; });
        auto& queue = queued_[path];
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
    users_[email] = User{password, name, "u-" + std::to_string(users_.size() + 1), mfa};
}

void MakerServer::set_update_rules(std::string body) {
    const std::lock_guard lock(mutex_);
    update_rules_ = std::move(body);
}

Answer MakerServer::update_rules(const Asked&) { return json_answer(200, update_rules_); }

void MakerServer::confirm_sign_ups(bool confirm) {
    const std::lock_guard lock(mutex_);
    confirm_ = confirm;
}

void MakerServer::expire_access_tokens() {
    const std::lock_guard lock(mutex_);
    for (auto& [token, t] : access_) t.dead = true;
}

void MakerServer::revoke_refresh_tokens() {
    const std::lock_guard lock(mutex_);
    for (auto& [token, t] : refresh_) t.dead = true;
}

void MakerServer::queue(const std::string& path, Answer answer) {
    const std::lock_guard lock(mutex_);
    queued_[path].push_back(std::move(answer));
}

void MakerServer::hold(const std::string& path) {
    const std::lock_guard lock(mutex_);
    held_paths_.insert(path);
    released_ = false;
}

void MakerServer::release_held() {
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        held_paths_.clear();
    }
    held_cv_.notify_all();
}

std::vector<Asked> MakerServer::asked(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto it = asked_.find(path);
    return it == asked_.end() ? std::vector<Asked>{} : it->second;
}

bool MakerServer::token_works(const std::string& access_token) const {
    const std::lock_guard lock(mutex_);
    const auto it = access_.find(access_token);
    return it != access_.end() && !it->second.dead && !it->second.pending;
}

std::string MakerServer::user_json(const std::string& email) const {
    const auto& u = users_.at(email);
    return boost::json::serialize(
        boost::json::object{{"id", u.id}, {"email", email}, {"name", u.name}, {"createdAt", "2026-01-02T03:04:05Z"}});
}

std::string MakerServer::session_json(const std::string& email, bool pending) {
    ++serial_;
    const auto access = "at-" + std::to_string(serial_);
    const auto refresh = "rt-" + std::to_string(serial_);
    access_[access] = Token{email, pending, false};
    refresh_[refresh] = Token{email, pending, false};
    boost::json::object o{{"accessToken", access},
                          {"refreshToken", refresh},
                          {"expiresAt", now_ms.load() / 1000 + TOKEN_SECONDS},
                          {"user", boost::json::parse(user_json(email))}};
    if (pending) o["mfaRequired"] = true;
    return boost::json::serialize(o);
}

std::optional<MakerServer::Token> MakerServer::bearer(const Asked& asked) const {
    const auto header = asked.header("authorization");
    if (header.rfind("Bearer ", 0) != 0) return std::nullopt;
    const auto it = access_.find(header.substr(7));
    if (it == access_.end() || it->second.dead) return std::nullopt;
    return it->second;
}

Answer MakerServer::sign_in(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    const auto email = text(*body, "email");
    const auto it = users_.find(email);
    if (it == users_.end() || it->second.password != text(*body, "password")) {
        return error_answer(401, "invalid_credentials", "The email or password is wrong.");
    }
    return json_answer(200, session_json(email, it->second.mfa));
}

Answer MakerServer::sign_up(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 3) return bad_request();
    const auto email = text(*body, "email");
    if (users_.contains(email)) return error_answer(409, "email_taken", "An account with this email already exists.");
    users_[email] = User{text(*body, "password"), text(*body, "name"), "u-" + std::to_string(users_.size() + 1)};
    if (confirm_)
        return json_answer(200, boost::json::serialize(boost::json::object{{"status", "confirm"}, {"email", email}}));
    const auto session = session_json(email, false);
    return json_answer(200, R"({"status":"signed-in","session":)" + session + "}");
}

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
    return json_answer(200, session_json(email, users_.at(email).mfa));
}

Answer MakerServer::recover(const Asked& asked) { return send_code(asked); }

Answer MakerServer::verify_recovery(const Asked& asked) {
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    const auto email = text(*body, "email");
    if (!users_.contains(email) || text(*body, "code") != RECOVERY_CODE) {
        return error_answer(400, "code_invalid", "That code is wrong or has expired.");
    }
    return json_answer(200, session_json(email, false));
}

Answer MakerServer::mfa(const Asked& asked) {
    const auto token = bearer(asked);
    if (!token || !token->pending) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 1) return bad_request();
    if (text(*body, "code") != MFA_CODE) return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    return json_answer(200, session_json(token->email, false));
}

Answer MakerServer::mfa_recovery(const Asked& asked) {
    const auto token = bearer(asked);
    if (!token || !token->pending) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 1) return bad_request();
    if (text(*body, "code") != MFA_RECOVERY_CODE) return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    // The waiting session becomes a full one: its access and refresh tokens now work everywhere.
    const auto access = asked.header("authorization").substr(7);
    access_[access].pending = false;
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
    return json_answer(200, session_json(it->second.email, it->second.pending));
}

Answer MakerServer::sign_out(const Asked& asked) {
    const auto header = asked.header("authorization");
    if (const auto it = access_.find(header.substr(header.rfind("Bearer ", 0) == 0 ? 7 : 0)); it != access_.end()) {
        it->second.dead = true;
    }
    return no_content();
}

Answer MakerServer::me(const Asked& asked) {
    const auto token = bearer(asked);
    if (!token) return unauthorized();
    if (token->pending) return error_answer(403, "mfa_required", "Enter your two-step code.");
    return json_answer(200, user_json(token->email));
}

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
    return json_answer(200, boost::json::serialize(boost::json::object{
                                {"used", 1024 + (email ? cloud_used(*email) : 0)}, {"limit", cloud_limit_}}));
}

void MakerServer::set_cloud_limit(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    cloud_limit_ = bytes;
}

std::optional<std::string> MakerServer::cloud_project(const std::string& email, const std::string& id) const {
    const std::lock_guard lock(mutex_);
    const auto account = cloud_.find(email);
    if (account == cloud_.end()) return std::nullopt;
    const auto it = account->second.find(id);
    if (it == account->second.end()) return std::nullopt;
    return it->second;
}

void MakerServer::put_cloud_project(const std::string& email, const std::string& id, const std::string& body) {
    const std::lock_guard lock(mutex_);
    cloud_[email][id] = body;
}

std::uint64_t MakerServer::cloud_used(const std::string& email) const {
    std::uint64_t used = 0;
    if (const auto account = cloud_.find(email); account != cloud_.end()) {
        for (const auto& [id, body] : account->second) used += body.size();
    }
    return used;
}

namespace {

std::string cloud_id(const Asked& asked) { return asked.path.substr(asked.path.rfind('/') + 1); }

}  // namespace

Answer MakerServer::footage_search(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
    const auto body = body_of(asked);
    if (!body) return bad_request();
    const std::string q = text(*body, "q");
    boost::json::array results;
    for (const Footage& f : FOOTAGE) {
        const std::string_view words = f.words;
        bool hit = false;
        for (std::size_t at = 0; at < q.size();) {
            const std::size_t end = std::min(q.find(' ', at), q.size());
            if (end > at && words.find(q.substr(at, end - at)) != std::string_view::npos) hit = true;
            at = end + 1;
        }
        if (!hit) continue;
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
    for (const auto& [id, body] : cloud_[*email]) {
        boost::system::error_code ec;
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
    if (cloud_[*email].erase(cloud_id(asked)) == 0) {
        return error_answer(404, "not_found", "This project is not on your account.");
    }
    return no_content();
}

std::optional<std::string> MakerServer::password_of(const std::string& email) const {
    const std::lock_guard lock(mutex_);
    const auto it = users_.find(email);
    if (it == users_.end()) return std::nullopt;
    return it->second.password;
}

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
    return json_answer(200, user_json(*email));
}

Answer MakerServer::get_avatar(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto& avatar = users_[*email].avatar;
    if (!avatar) return error_answer(404, "not_found", "No photo.");
    return Answer{.status = 200, .content_type = avatar->second, .headers = {}, .body = avatar->first};
}

Answer MakerServer::put_avatar(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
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
    users_[*email].pending_email = text(*body, "email");
    return no_content();
}

Answer MakerServer::verify_email(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    auto user = users_[*email];
    const auto next = text(*body, "email");
    if (next.empty() || next != user.pending_email || text(*body, "code") != MAIL_CODE) {
        return error_answer(400, "code_invalid", "That code is wrong or has expired.");
    }
    users_.erase(*email);
    user.pending_email.clear();
    users_[next] = user;
    return json_answer(200, session_json(next, user.mfa));
}

Answer MakerServer::change_password(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->empty() || body->size() > 2 || text(*body, "newPassword").empty()) return bad_request();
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
    const auto& user = users_[*email];
    if (text(*body, "password") != user.password) return error_answer(403, "wrong_password", "The password is wrong.");
    if (user.mfa && text(*body, "code") != MFA_CODE) return error_answer(403, "mfa_required", "Enter your code.");
    users_.erase(*email);
    for (auto& [token, t] : access_) {
        if (t.email == *email) t.dead = true;
    }
    return no_content();
}

Answer MakerServer::fresh_session(const Asked& asked, const std::string& email, const std::string& members) {
    access_[asked.header("authorization").substr(7)].dead = true;
    return json_answer(200, "{" + members + R"("session":)" + session_json(email, false) + "}");
}

Answer MakerServer::mfa_enroll(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    if (asked.body != "{}" || asked.header("content-type") != "application/json") return bad_request();
    return json_answer(200, std::string(R"({"factorId":")") + FACTOR_ID +
                                R"(","qrCode":"data:image/svg+xml;base64,PHN2Zy8+","secret":"JBSWY3DPEHPK3PXP"})");
}

Answer MakerServer::mfa_confirm(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
    if (!body || body->size() != 2) return bad_request();
    if (text(*body, "factorId") != FACTOR_ID || text(*body, "code") != MFA_CODE) {
        return error_answer(400, "mfa_code_invalid", "That code is wrong.");
    }
    users_[*email].mfa = true;
    return fresh_session(asked, *email, R"("recoveryCodes":["abcd-efgh","ijkl-mnop"],)");
}

Answer MakerServer::mfa_disable(const Asked& asked) {
    const auto email = account_of(asked);
    if (!email) return unauthorized();
    const auto body = body_of(asked);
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
    return fresh_session(asked, *email, R"("recoveryCodes":["qrst-uvwx"],)");
}

Answer MakerServer::sessions(const Asked& asked) {
    if (!account_of(asked)) return unauthorized();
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
        if (t.email == *email && token != mine) t.dead = true;
    }
    return no_content();
}

}  // namespace kavro_net_test
