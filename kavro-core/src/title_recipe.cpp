/*
 * Picks the text, spans, typography, look and bubble out of a title recipe without validating
 * them. The result holds pointers into the recipe, which must outlive it, and a recipe that is not
 * an object gives default Parts.
 */
#include "kavro_core/title_recipe.h"

namespace kavro_core::title_recipe {

Parts parts_of(const json::Value& recipe) {
    Parts p;
    const json::Object* o = recipe.if_object();
    if (o == nullptr) return p;
    p.text = json::str_of(*o, "text");
    p.spans = o->if_contains("spans");
    if (const json::Value* t = o->if_contains("typography"); t != nullptr && t->is_object()) {
        p.typography = &t->get_object();
        p.font_size = p.typography->if_contains("fontSize");
        p.font_family = json::str_of(*p.typography, "fontFamily");
    }
    p.look = o->if_contains("look");
    p.bubble = json::str_of(*o, "bubble");
    return p;
}

std::optional<std::string_view> span_font(const json::Object& span) { return json::str_of(span, "font"); }

}  // namespace kavro_core::title_recipe
