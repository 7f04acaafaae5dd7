#include "kavro_text/captions/anims/defs.h"

#include "kavro_text/captions/anims/entrance.h"
#include "kavro_text/captions/anims/exit.h"
#include "kavro_text/captions/anims/looping.h"
#include "kavro_text/captions/anims/word.h"

#include <boost/json.hpp>

#include <cmath>

namespace kavro_text::captions::anims {
namespace {

namespace json = boost::json;

std::optional<std::string> text_at(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string(v->get_string());
}

std::optional<double> number_at(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    return v->to_number<double>();
}

std::vector<ParamInfo> parameters_of(const json::object& d) {
    std::vector<ParamInfo> out;
    const auto* list = d.if_contains("parameters");
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& e : list->get_array()) {
        const auto* o = e.if_object();
        if (o == nullptr) continue;
        auto key = text_at(*o, "key"), label = text_at(*o, "label");
        auto lo = number_at(*o, "min"), hi = number_at(*o, "max"), step = number_at(*o, "step");
        auto def = number_at(*o, "default");
        if (!key || !label || !lo || !hi || !step || !def) continue;
        out.push_back({std::move(*key), std::move(*label), *lo, *hi, *step, *def});
    }
    return out;
}

}  // namespace

std::optional<AnimDef> anim_def_of(std::string_view item_id, const json::value& item) {
    const auto* o = item.if_object();
    const auto* dv = o != nullptr ? o->if_contains("definition") : nullptr;
    const auto* d = dv != nullptr ? dv->if_object() : nullptr;
    if (d == nullptr) return std::nullopt;
    AnimDef def;
    auto id = text_at(*d, "id");
    if (!id || !item_id.starts_with(ANIM_ITEM_PREFIX) || item_id.substr(ANIM_ITEM_PREFIX.size()) != *id)
        return std::nullopt;
    const auto slot = caption_anim_slot_of(*id);
    if (!slot || text_at(*d, "type") != std::string(slot->slot)) return std::nullopt;
    auto impl = text_at(*d, "impl"), name = text_at(*d, "name");
    const auto duration = number_at(*d, "duration");
    if (!impl || !name || !duration || !std::isfinite(*duration)) return std::nullopt;
    const auto* params = d->if_contains("params");
    if (params == nullptr || !params->is_object()) return std::nullopt;
    for (const auto& [k, v] : params->get_object()) {
        if (!v.is_number()) return std::nullopt;
        const double x = v.to_number<double>();
        if (!std::isfinite(x)) return std::nullopt;
        def.params.insert_or_assign(std::string(k), x);
    }
    def.type = std::string(slot->slot);
    def.id = std::move(*id);
    def.name = std::move(*name);
    def.impl = std::move(*impl);
    def.duration = *duration;
    def.parameters = parameters_of(*d);
    def.status = text_at(*d, "status").value_or("");
    def.description = text_at(*d, "description").value_or("");
    return def;
}

bool AnimDef::offered() const {
    if (status != "implemented" && status != "approximation") return false;
    if (type == "in") return entrance::in_impl(impl).has_value();
    if (type == "out") return exit::resolve_exit(impl).has_value();
    if (type == "loop") return looping::loop_impl(impl).has_value();
    return word::word_impl(impl).has_value();
}

}  // namespace kavro_text::captions::anims
