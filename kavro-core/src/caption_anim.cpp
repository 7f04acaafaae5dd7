/*
 * Turns the "anim" member of caption settings into an AnimChoice and back into JSON. Reading
 * gathers four optional ids and three optional numbers and gives no choice at all when none is
 * present. Writing puts down only what is set, so an unset member is absent rather than null.
 */
#include "kavro_core/caption_anim.h"

#include <utility>

namespace kavro_core::caption_anim {
namespace {

// Copies the text, so that the choice does not depend on the life of the JSON it came from.
std::optional<std::string> anim_text(const json::Object& o, std::string_view key) {
    const auto s = json::str_of(o, key);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

// The document's number reader gives finite numbers only.
std::optional<double> anim_finite(const json::Object& o, std::string_view key) { return json::num_of(o, key); }

}  // namespace

const std::optional<std::string>& AnimChoice::slot(std::string_view name) const {
    if (name == "in") return in;
    if (name == "out") return out;
    if (name == "loop") return loop;
    // Any name other than the three above lands here, not only "word".
    return word;
}

std::optional<AnimChoice> anim_of(const json::Object& settings) {
    const json::Value* v = settings.if_contains("anim");
    const json::Object* a = v != nullptr ? v->if_object() : nullptr;
    if (a == nullptr) return std::nullopt;
    // Filled by position, so this order must match the order of the members in AnimChoice.
    AnimChoice c{anim_text(*a, "in"),         anim_text(*a, "out"),        anim_text(*a, "loop"),
                 anim_text(*a, "word"),       anim_finite(*a, "inLength"), anim_finite(*a, "outLength"),
                 anim_finite(*a, "loopSpeed")};
    // An empty "anim" object equals a default choice and so reads the same as no "anim" at all.
    if (c == AnimChoice{}) return std::nullopt;
    return c;
}

json::Object to_value(const AnimChoice& choice) {
    json::Object a;
    for (const auto& [key, id] : {std::pair{"in", &choice.in}, std::pair{"out", &choice.out},
                                  std::pair{"loop", &choice.loop}, std::pair{"word", &choice.word}})
        if (*id) a[key] = **id;
    for (const auto& [key, n] : {std::pair{"inLength", &choice.in_length}, std::pair{"outLength", &choice.out_length},
                                 std::pair{"loopSpeed", &choice.loop_speed}})
        if (*n) a[key] = json::num(**n);
    return a;
}

}  // namespace kavro_core::caption_anim
