/*
 * Looks up the parts of a JSON text look once and hands them out as pointers into that look, which
 * must therefore outlive the result. A look that is no object gives the default Parts.
 */
#include "kavro_core/text_look.h"

namespace kavro_core::text_look {
namespace {

// A missing key and a value of another type both give null.
const json::Object* effect(const json::Object& look, std::string_view key) {
    const json::Value* v = look.if_contains(key);
    return v != nullptr ? v->if_object() : nullptr;
}

}  // namespace

Parts parts_of(const json::Value& look) {
    Parts p;
    const json::Object* o = look.if_object();
    if (o == nullptr) return p;
    // These five are passed on with whatever JSON type they have, so their readers must check it.
    p.fill = o->if_contains("fill");
    p.opacity = o->if_contains("opacity");
    p.strokes = o->if_contains("strokes");
    p.shadows = o->if_contains("shadows");
    p.glows = o->if_contains("glows");
    p.extrude = effect(*o, "extrude");
    p.bevel = effect(*o, "bevel");
    p.texture = effect(*o, "texture");
    p.shine = effect(*o, "shine");
    p.glitch = effect(*o, "glitch");
    p.background = effect(*o, "background");
    return p;
}

}  // namespace kavro_core::text_look
