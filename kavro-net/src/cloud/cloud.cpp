#include "kavro_net/cloud.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_net/library_client.h"

namespace kavro_net::cloud {

namespace {

namespace json = kavro_core::json;
using kavro_net::account::Body;
using kavro_net::account::ReplyAs;

/// A non-negative integer of an object, 0 otherwise.
std::uint64_t count_of(const json::Object& o, std::string_view key) {
    const Value* v = o.if_contains(key);
    if (v == nullptr) return 0;
    if (v->is_uint64()) return v->get_uint64();
    if (v->is_int64() && v->get_int64() >= 0) return static_cast<std::uint64_t>(v->get_int64());
    return 0;
}

std::string text_or_empty(const json::Object& o, std::string_view key) {
    const auto t = json::str_of(o, key);
    return t ? std::string(*t) : std::string();
}

/// A project's path: the id percent-encoded, so that an id from the server can only name one project.
std::string project_path(std::string_view id) {
    return fmt::format("/v1/cloud/projects/{}", kavro_net::account::urlencode(id));
}

}  // namespace

std::vector<CloudProject> projects_of(const Value& reply) {
    std::vector<CloudProject> out;
    const json::Array* list = reply.if_array();
    if (list == nullptr) return out;
    for (const auto& entry : *list) {
        const json::Object* o = entry.if_object();
        const auto id = o ? json::str_of(*o, "id") : std::nullopt;
        if (!id) continue;
        CloudProject p;
        p.id = std::string(*id);
        p.name = text_or_empty(*o, "name");
        p.updated_at = text_or_empty(*o, "updatedAt");
        p.saved_at = text_or_empty(*o, "savedAt");
        p.size = count_of(*o, "size");
        if (const Value* d = o->if_contains("duration"); d && d->is_number()) p.duration = d->to_number<double>();
        p.cuts = count_of(*o, "cuts");
        out.push_back(std::move(p));
    }
    return out;
}

Usage usage_of(const Value& reply) {
    const json::Object* o = reply.if_object();
    if (o == nullptr) return {};
    return {count_of(*o, "used"), count_of(*o, "limit")};
}

namespace {

// The upload body's own fields, before the project and its media.
json::Object upload_head(const Value& project) {
    static const json::Object NOTHING;
    const json::Object& doc = project.is_object() ? project.get_object() : NOTHING;
    const auto id = json::str_of(doc, "id");
    const auto name = json::str_of(doc, "name");
    std::string shown(kavro_core::text::trim(name ? *name : id.value_or("")));
    if (shown.empty()) shown = std::string(id.value_or(""));

    json::Object body;
    body.emplace("name", std::string_view(shown));
    const Value* updated = doc.if_contains("updatedAt");
    body.emplace("updatedAt", updated ? *updated : Value(nullptr));
    double duration = 0;
    if (const Value* d = doc.if_contains("duration"); d && d->is_number()) duration = d->to_number<double>();
    if (std::isnan(duration) || duration < 0) duration = 0;
    body.emplace("duration", std::isinf(duration) ? Value(nullptr) : Value(duration));
    return body;
}

}  // namespace

Value upload_body(const Value& project, const Value& media) {
    json::Object body = upload_head(project);
    body.emplace("project", project);
    body.emplace("media", media);
    return body;
}

std::string content_digest(const Value& project, const Value& media) {
    Value copy = project;
    if (json::Object* o = copy.if_object()) {
        if (Value* stamp = o->if_contains("updatedAt")) {
            *stamp = "";
        } else {
            o->emplace("updatedAt", "");
        }
    }
    json::Object both;
    both.emplace("project", std::move(copy));
    both.emplace("media", media);
    return kavro_net::library::sha256_hex(json::to_text(Value(std::move(both))));
}

bool usable_id(std::string_view id) {
    if (id.empty() || id.size() > 80 || id.front() == '-') return false;
    for (const char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

std::uint64_t retry_delay(std::uint64_t attempts) {
    switch (attempts) {
        case 0:
        case 1:
            return 30'000;
        case 2:
            return 120'000;
        case 3:
            return 600'000;
        default:
            return 1'800'000;
    }
}

// ---- CloudApi ---------------------------------------------------------------------------------------------------

AccountResult<std::vector<CloudProject>> CloudApi::list_projects() const {
    auto reply = api_->call("GET", "/v1/cloud/projects", kavro_net::account::Empty{}, ReplyAs::Listing);
    if (!reply) return tl::make_unexpected(reply.error());
    return projects_of(kavro_net::account::json_of(*reply));
}

AccountResult<Value> CloudApi::get_project(std::string_view id) const {
    auto reply = api_->call("GET", project_path(id), kavro_net::account::Empty{}, ReplyAs::Document);
    if (!reply) return tl::make_unexpected(reply.error());
    return kavro_net::account::json_of(*reply);
}

constexpr std::string_view MEDIA_KEY = ",\"media\":";

std::shared_ptr<const http::BodyStream> upload_stream(const Value& project, const Value& media) {
    // The text of `upload_body`, written from the project's own tree as the connection takes it: a large project is
    // never copied and its text is never held whole.
    std::string head = json::to_text(upload_head(project));
    head.pop_back();
    head += ",\"project\":";
    auto stream = std::make_shared<http::BodyStream>();
    stream->content_type = "application/json";
    stream->size = head.size() + json::text_length(project) + MEDIA_KEY.size() + json::text_length(media) + 1;
    stream->open = [head = std::move(head), &project, &media] {
        struct Reader {
            std::string head;
            const Value* project;
            const Value* media;
            std::size_t part = 0;  // the head, the project, ",\"media\":", the media, "}"
            std::size_t at = 0;    // within a part of text
            std::optional<json::TextPieces> pieces;
            std::size_t operator()(char* out, std::size_t n) {
                std::size_t put = 0;
                while (put < n && part < 5) {
                    if (part == 1 || part == 3) {
                        if (!pieces) pieces.emplace(part == 1 ? *project : *media);
                        const std::size_t got = pieces->read(out + put, n - put);
                        put += got;
                        if (got == 0) {
                            pieces.reset();
                            ++part;
                        }
                        continue;
                    }
                    const std::string_view text = part == 0   ? std::string_view(head)
                                                  : part == 2 ? MEDIA_KEY
                                                              : std::string_view("}");
                    const std::size_t take = std::min(n - put, text.size() - at);
                    std::memcpy(out + put, text.data() + at, take);
                    put += take;
                    at += take;
                    if (at == text.size()) {
                        at = 0;
                        ++part;
                    }
                }
                return put;
            }
        };
        return std::function<std::size_t(char*, std::size_t)>(Reader{head, &project, &media, 0, 0, std::nullopt});
    };
    return stream;
}

AccountResult<Value> CloudApi::put_project(const Value& project, const Value& media) const {
    const json::Object* doc = project.if_object();
    const auto id = doc ? json::str_of(*doc, "id") : std::nullopt;
    auto reply = api_->call("PUT", project_path(id.value_or("")),
                            Body{kavro_net::account::Streamed{upload_stream(project, media)}}, ReplyAs::Json);
    if (!reply) return tl::make_unexpected(reply.error());
    return kavro_net::account::json_of(*reply);
}

AccountResult<void> CloudApi::delete_project(std::string_view id) const {
    auto reply = api_->call("DELETE", project_path(id), kavro_net::account::Empty{}, ReplyAs::Json);
    if (!reply) return tl::make_unexpected(reply.error());
    return {};
}

AccountResult<Usage> CloudApi::usage() const {
    auto reply = api_->call("GET", "/v1/cloud/usage", kavro_net::account::Empty{}, ReplyAs::Json);
    if (!reply) return tl::make_unexpected(reply.error());
    return usage_of(kavro_net::account::json_of(*reply));
}

}  // namespace kavro_net::cloud
