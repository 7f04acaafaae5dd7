/*
 * Reads a caption settings object into Parts and picks out what survives a change of template.
 * Members such as size, style, edits and heard are handed on as pointers into the settings,
 * unchecked and null when missing, so the settings must outlive the Parts.
 */
#include "kavro_core/caption_settings.h"

namespace kavro_core::caption_settings {

Parts parts_of(const json::Object& settings) {
    Parts p;
    // Only a real true or false is taken; a number 1 leaves the default of Parts standing.
    if (const json::Value* on = settings.if_contains("on"); on != nullptr && on->is_bool()) p.on = on->get_bool();
    p.template_id = json::str_of(settings, "template");
    p.size = settings.if_contains("size");
    p.y = settings.if_contains("y");
    p.x = settings.if_contains("x");
    p.text_color = json::str_of(settings, "textColor");
    p.highlight_color = json::str_of(settings, "highlightColor");
    p.font = json::str_of(settings, "font");
    p.font_family = json::str_of(settings, "fontFamily");
    p.style = settings.if_contains("style");
    p.edits = settings.if_contains("edits");
    p.heard = settings.if_contains("heard");
    p.text_look = json::str_of(settings, "textLook");
    p.split = json::str_of(settings, "split");
    return p;
}

json::Object kept_on_template_change(const json::Object& settings) {
    json::Object out;
    // Copies just these three members; one that is missing stays missing instead of becoming null.
    for (const char* key : {"font", "edits", "heard"}) {
        if (const json::Value* v = settings.if_contains(key)) out[key] = *v;
    }
    return out;
}

const json::Value* option_color(const json::Object& option) { return option.if_contains("color"); }

}  // namespace kavro_core::caption_settings
