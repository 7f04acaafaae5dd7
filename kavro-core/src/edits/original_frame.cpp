/*
 * Takes a project's orientation, frame and frame rate from its first visual while the
 * "frameOriginal" flag is set. first_frame_of reads the visual, and the two adopt_original_frame
 * overloads apply its result, one to the project's JSON and one to typed options. Adoption clears
 * the flag, so a second call takes nothing more.
 */
#include "kavro_core/edits/original_frame.h"

#include "kavro_core/frames.h"

namespace kavro_core::edits::original_frame {

FirstFrame first_frame_of(const model::Visual& first) {
    FirstFrame out;
    const auto [stored_w, stored_h] = model::stored_size(first);
    if (auto name = frames::original_frame(stored_w.value_or(0), stored_h.value_or(0))) {
        const frames::Ratio r = frames::ratio(*name);
        const bool portrait = r.height > r.width;
        FirstFrame::Shape shape{portrait ? "portrait" : "landscape", std::nullopt};
        // A frame that is the usual one for its orientation stays unset: "9:16" gives just
        // portrait, while any other name is kept beside the orientation.
        if (*name != (portrait ? "9:16" : "16:9")) shape.frame = std::move(*name);
        out.shape = std::move(shape);
    }
    if (auto fps = model::stored_frame_rate(first)) {
        const double r = frames::nearest_rate(*fps);
        // A rate of 30 gives a set outer value with nothing inside, which tells callers to drop
        // their stored rate. An unset outer value means the visual has no rate, and callers keep
        // theirs.
        out.frame_rate = r == 30 ? std::nullopt : std::optional<double>(r);
    }
    return out;
}

void adopt_original_frame(json::Object& project, const model::Visual& first, bool shows_picture) {
    if (!project.contains("options")) project["options"] = nullptr;
    json::Value& options_value = project["options"];
    if (!options_value.is_object() || !json::flag_of(options_value.as_object(), "frameOriginal") || shows_picture)
        return;
    json::Object& options = options_value.as_object();
    const FirstFrame taken = first_frame_of(first);
    if (taken.shape) {
        json::set(options, "orientation", json::Value(taken.shape->orientation));
        if (taken.shape->frame)
            json::set(options, "frame", json::Value(*taken.shape->frame));
        else
            json::remove(options, "frame");
    }
    if (taken.frame_rate) {
        if (*taken.frame_rate)
            json::set(options, "frameRate", json::num(**taken.frame_rate));
        else
            json::remove(options, "frameRate");
    }
    // Cleared even when the visual gave neither shape nor rate, so the options are not taken from
    // a later one.
    json::remove(options, "frameOriginal");
}

bool adopt_original_frame(model::Options& options, const model::Visual& first, bool shows_picture) {
    if (!options.frame_original.value_or(false) || shows_picture) return false;
    FirstFrame taken = first_frame_of(first);
    if (taken.shape) {
        options.orientation = std::move(taken.shape->orientation);
        options.frame = std::move(taken.shape->frame);
    }
    if (taken.frame_rate) options.frame_rate = *taken.frame_rate;
    options.frame_original.reset();
    return true;
}

}  // namespace kavro_core::edits::original_frame
