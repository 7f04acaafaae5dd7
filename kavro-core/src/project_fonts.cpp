#include "kavro_core/project_fonts.h"

namespace kavro_core::project_fonts {

const json::Value* stored(const json::Kept& project_extra) { return project_extra.if_contains("fonts"); }

const json::Array* faces_of(const json::Value& entry) {
    const json::Object* o = entry.if_object();
    const json::Value* faces = o != nullptr ? o->if_contains("faces") : nullptr;
    return faces != nullptr ? faces->if_array() : nullptr;
}

}  // namespace kavro_core::project_fonts
