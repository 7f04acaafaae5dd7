#include "kavro_core/edits/original_frame.h"

#include "kavro_core/frames.h"

namespace kavro_core::edits::original_frame {

void adopt_original_frame(json::Object& project, const model::Visual& first, bool shows_picture) {
    if (!project.contains("options")) project["options"] = nullptr;
    json::Value& options_value = project["options"];
    if (!options_value.is_object() || !json::flag_of(options_value.as_object(), "frameOriginal") || shows_picture)
        return;
    json::Object& options = options_value.as_object();
    const auto [stored_w, stored_h] = model::stored_size(first);
    if (auto name = frames::original_frame(stored_w.value_or(0), stored_h.value_or(0))) {
        const frames::Ratio r = frames::ratio(*name);
        const bool portrait = r.height > r.width;
        json::set(options, "orientation", portrait ? "portrait" : "landscape");
        if (*name == (portrait ? "9:16" : "16:9"))
            json::remove(options, "frame");
        else
            json::set(options, "frame", json::Value(*name));
    }
    if (auto fps = model::stored_frame_rate(first)) {
        const double r = frames::nearest_rate(*fps);
        if (r == 30)
            json::remove(options, "frameRate");
        else
            json::set(options, "frameRate", json::num(r));
    }
    json::remove(options, "frameOriginal");
}

}  // namespace kavro_core::edits::original_frame
