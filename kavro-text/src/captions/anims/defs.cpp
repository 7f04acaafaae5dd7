/*
 * Builds caption animation definitions from library JSON and decides which of them are offered. A
 * definition is refused as a whole when its id, slot, name, duration or a parameter value fails a
 * check, whereas an incomplete parameter description is merely left out of the list. Being offered
 * is a later, separate test of the status and of the implementation lookups.
 */
#include "kavro_text/captions/anims/defs.h"

#include "kavro_core/library/caption_anims.h"

#include "kavro_text/captions/anims/entrance.h"
#include "kavro_text/captions/anims/exit.h"
#include "kavro_text/captions/anims/looping.h"
#include "kavro_text/captions/anims/word.h"

#include <boost/json.hpp>

#include <cmath>

namespace kavro_text::captions::anims {
namespace {

namespace json = boost::json;
namespace library = kavro_core::library::caption_anims;

std::vector<ParamInfo> parameters_of(const std::vector<library::ParameterParts>& list) {
    std::vector<ParamInfo> out;
    for (const auto& p : list) {
        if (!p.key || !p.label || !p.min || !p.max || !p.step || !p.fallback) continue;
        out.push_back({std::string(*p.key), std::string(*p.label), *p.min, *p.max, *p.step, *p.fallback});
    }
    return out;
}

}  // namespace

std::optional<AnimDef> anim_def_of(std::string_view item_id, const json::value& item) {
    const auto d = library::definition_parts_of(item);
    if (d.definition == nullptr) return std::nullopt;
    AnimDef def;
    // The item id must be the prefix followed by exactly this id. The prefix test runs first
    // because substr throws when its start lies past the end.
    if (!d.id || !item_id.starts_with(ANIM_ITEM_PREFIX) || item_id.substr(ANIM_ITEM_PREFIX.size()) != *d.id)
        return std::nullopt;
    const auto slot = caption_anim_slot_of(*d.id);
    // The slot is derived from the id, and the stated type has to agree with it.
    if (!slot || d.type != std::string_view(slot->slot)) return std::nullopt;
    if (!d.impl || !d.name || !d.duration || !std::isfinite(*d.duration)) return std::nullopt;
    if (d.params == nullptr) return std::nullopt;
    for (const auto& [k, v] : *d.params) {
        if (!v.is_number()) return std::nullopt;
        const double x = v.to_number<double>();
        if (!std::isfinite(x)) return std::nullopt;
        def.params.insert_or_assign(std::string(k), x);
    }
    def.type = std::string(slot->slot);
    def.id = std::string(*d.id);
    def.name = std::string(*d.name);
    def.impl = std::string(*d.impl);
    def.duration = *d.duration;
    def.parameters = parameters_of(d.parameters);
    def.status = std::string(d.status.value_or(""));
    def.description = std::string(d.description.value_or(""));
    return def;
}

// Types other than in, out and loop are looked up among the word animations.
bool AnimDef::offered() const {
    if (status != "implemented" && status != "approximation") return false;
    if (type == "in") return entrance::in_impl(impl).has_value();
    if (type == "out") return exit::resolve_exit(impl).has_value();
    if (type == "loop") return looping::loop_impl(impl).has_value();
    return word::word_impl(impl).has_value();
}

}  // namespace kavro_text::captions::anims
