#include "kavro_core/project_fonts.h"

namespace kavro_core::project_fonts {

const json::Value* stored(const json::Kept& project_extra) { return project_extra.if_contains("fonts"); }

const json::Array* faces_of(const json::Value& entry) {
    const json::Object* o = entry.if_object();
    const json::Value* faces = o != nullptr ? o->if_contains("faces") : nullptr;
    return faces != nullptr ? faces->if_array() : nullptr;
}

std::optional<std::string_view> family_of(const json::Value& entry) {
    const json::Object* o = entry.if_object();
    return o != nullptr ? json::str_of(*o, "family") : std::nullopt;
}

Face face_of(const json::Object& face) {
    return {json::str_of(face, "file"), face.if_contains("weight"), json::str_of(face, "style")};
}

}  // namespace kavro_core::project_fonts
