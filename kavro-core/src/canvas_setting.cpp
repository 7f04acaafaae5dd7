/*
 * Reads a canvas value into a Setting, with nothing filled in when the value is null or no object;
 * image points into the JSON passed in, which must outlive the result.
 */
#include "kavro_core/canvas_setting.h"

#include "kavro_core/model.h"

namespace kavro_core::canvas_setting {

Setting setting_of(const json::Value* canvas) {
    Setting out;
    const json::Object* o = canvas != nullptr ? canvas->if_object() : nullptr;
    if (o == nullptr) return out;
    out.background = json::str_of(*o, "background");
    out.color = json::str_of(*o, "color");
    if (const json::Value* image = o->if_contains("image")) out.image = image->if_object();
    // Asked only of an image that is an object: anything else left the pointer null above.
    if (out.image != nullptr) out.image_creator = json::str_of(*out.image, model::CREATOR_NAME);
    out.blur = json::num_of(*o, "blur");
    return out;
}

}  // namespace kavro_core::canvas_setting
