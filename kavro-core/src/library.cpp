#include "kavro_core/library.h"

#include <cmath>

namespace kavro_core::library {

std::optional<KeptItem> kept_item_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    const std::optional<std::string_view> kind = json::str_of(o, "kind");
    if (!kind) return std::nullopt;
    KeptItem item;
    item.kind = std::string(*kind);
    if (auto s = json::str_of(o, "name")) item.name = std::string(*s);
    if (auto s = json::str_of(o, "group")) item.group = std::string(*s);
    if (auto s = json::str_of(o, "origin")) item.origin = std::string(*s);
    if (auto s = json::str_of(o, "appId")) item.app_id = std::string(*s);
    if (const json::Value* v = o.if_contains("version")) {
        if (v->is_uint64()) {
            item.version = v->get_uint64();
        } else if (v->is_int64() && v->get_int64() >= 0) {
            item.version = static_cast<std::uint64_t>(v->get_int64());
        } else if (v->is_double() && v->get_double() >= 0 && v->get_double() < 1.8e19 &&
                   std::floor(v->get_double()) == v->get_double()) {
            item.version = static_cast<std::uint64_t>(v->get_double());
        }
    }
    if (const json::Value* d = o.if_contains("data")) item.data = *d;
    return item;
}

std::vector<std::shared_ptr<const KeptItem>> Library::of_kind(std::string_view kind) const {
    std::vector<std::shared_ptr<const KeptItem>> out;
    for (const auto& item : items) {
        if (item && item->kind == kind) out.push_back(item);
    }
    return out;
}

std::shared_ptr<const KeptItem> Library::get(std::string_view kind, std::string_view app_id) const {
    for (const auto& item : items) {
        if (item && item->kind == kind && item->app_id == app_id) return item;
    }
    return nullptr;
}

}  // namespace kavro_core::library
