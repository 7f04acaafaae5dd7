#include "kavro_net_testing/library_server.h"

#include <condition_variable>
#include <cstdio>
#include <set>

#include "kavro_core/json.h"
#include "kavro_net/library_client.h"

namespace kavro_net::testing {

namespace {

namespace json = kavro_core::json;

std::string base64(std::string_view bytes) {
    static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(A[(n >> 18) & 63]);
        out.push_back(A[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? A[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? A[n & 63] : '=');
    }
    return out;
}

Answer json_answer(const json::Value& value) {
    return Answer{.status = 200, .content_type = "application/json", .body = json::to_text(value)};
}

// The ids of "ids=a,b,c".
std::vector<std::string> ids_of(const std::string& query) {
    std::vector<std::string> out;
    if (!query.starts_with("ids=")) return out;
    std::string_view rest = std::string_view(query).substr(4);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        out.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

}  // namespace

struct LibraryServer::State {
    mutable std::mutex mutex;
    std::vector<std::string> order;
    std::map<std::string, ServedItem> items;
    std::optional<std::string> index;
    std::map<std::string, std::pair<std::uint64_t, std::string>> pictures;
    std::map<std::string, std::deque<Answer>> queued;
    std::map<std::string, std::vector<Asked>> asked;
    std::set<std::string> file_routes;
    bool held = false;
    std::condition_variable released;

    // Records the request and gives the queued answer for `path`, if any. Caller holds the mutex.
    std::optional<Answer> take(const std::string& path, const Asked& a) {
        asked[path].push_back(a);
        auto& q = queued[path];
        if (q.empty()) return std::nullopt;
        Answer out = std::move(q.front());
        q.pop_front();
        return out;
    }
};

LibraryServer::LibraryServer(TestServer& server) : state_(std::make_shared<State>()), server_(server) {
    auto s = state_;
    server_.route("GET", "/v1/library", [s](const Asked& a) {
        std::lock_guard lock(s->mutex);
        if (auto q = s->take("/v1/library", a)) return *q;
        if (s->index) return Answer{.status = 200, .content_type = "application/json", .body = *s->index};
        json::Array items;
        for (const auto& id : s->order) items.push_back(*json::parse(s->items.at(id).listing));
        json::Object top;
        top["items"] = std::move(items);
        return json_answer(json::Value(std::move(top)));
    });
    server_.route("GET", "/v1/library/items", [s](const Asked& a) {
        std::unique_lock lock(s->mutex);
        s->released.wait(lock, [&] { return !s->held; });
        if (auto q = s->take("/v1/library/items", a)) return *q;
        json::Array items;
        for (const auto& id : ids_of(a.query)) {
            const auto it = s->items.find(id);
            if (it == s->items.end()) continue;
            json::Value one = *json::parse(it->second.listing);
            one.as_object()["data"] = *json::parse(it->second.data);
            items.push_back(std::move(one));
        }
        json::Object top;
        top["items"] = std::move(items);
        return json_answer(json::Value(std::move(top)));
    });
    server_.route("GET", "/v1/library/previews", [s](const Asked& a) {
        std::lock_guard lock(s->mutex);
        if (auto q = s->take("/v1/library/previews", a)) return *q;
        json::Array pictures;
        for (const auto& id : ids_of(a.query)) {
            const auto it = s->pictures.find(id);
            if (it == s->pictures.end()) continue;
            json::Object one;
            one["id"] = id;
            one["version"] = it->second.first;
            one["webp"] = base64(it->second.second);
            pictures.push_back(std::move(one));
        }
        json::Object top;
        top["pictures"] = std::move(pictures);
        return json_answer(json::Value(std::move(top)));
    });
    server_.route("PUT", "/v1/library/uses", [s](const Asked& a) {
        std::lock_guard lock(s->mutex);
        if (auto q = s->take("/v1/library/uses", a)) return *q;
        return Answer{.status = 200, .content_type = "application/json", .body = "{\"ok\":true}"};
    });
}

std::string LibraryServer::id_of(std::uint64_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llu", static_cast<unsigned long long>(n));
    return text;
}

std::string LibraryServer::listing(const std::string& id, const std::string& kind, std::uint64_t version,
                                   const std::optional<std::string>& payload, std::optional<std::uint64_t> preview) {
    json::Object o;
    o["id"] = id;
    o["kind"] = kind;
    o["name"] = "Item " + id.substr(24);
    o["group"] = "g";
    o["version"] = version;
    if (payload) {
        json::Object file;
        file["type"] = "application/octet-stream";
        file["bytes"] = payload->size();
        file["sha256"] = kavro_net::library::sha256_hex(*payload);
        o["file"] = std::move(file);
    }
    if (preview) o["preview"] = *preview;
    return json::to_text(json::Value(std::move(o)));
}

void LibraryServer::put(const std::string& id, ServedItem item) {
    const std::string path = "/v1/library/" + id + "/file";
    bool new_route = false;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->items.contains(id)) state_->order.push_back(id);
        state_->items.insert_or_assign(id, std::move(item));
        new_route = state_->file_routes.insert(path).second;
    }
    if (!new_route) return;
    auto s = state_;
    server_.route("GET", path, [s, id, path](const Asked& a) {
        std::unique_lock lock(s->mutex);
        s->released.wait(lock, [&] { return !s->held; });
        if (auto q = s->take(path, a)) return *q;
        const auto it = s->items.find(id);
        if (it == s->items.end() || !it->second.payload) return Answer{.status = 404, .body = "{}"};
        return Answer{.body = *it->second.payload};
    });
}

void LibraryServer::hold(bool held) {
    {
        std::lock_guard lock(state_->mutex);
        state_->held = held;
    }
    state_->released.notify_all();
}

void LibraryServer::set_index(std::optional<std::string> index_json) {
    std::lock_guard lock(state_->mutex);
    state_->index = std::move(index_json);
}

void LibraryServer::set_picture(const std::string& id, std::uint64_t version, const std::string& bytes) {
    std::lock_guard lock(state_->mutex);
    state_->pictures.insert_or_assign(id, std::make_pair(version, bytes));
}

void LibraryServer::queue(const std::string& path, Answer answer) {
    std::lock_guard lock(state_->mutex);
    state_->queued[path].push_back(std::move(answer));
}

std::vector<Asked> LibraryServer::asked(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->asked.find(path);
    return it == state_->asked.end() ? std::vector<Asked>{} : it->second;
}

}  // namespace kavro_net::testing
