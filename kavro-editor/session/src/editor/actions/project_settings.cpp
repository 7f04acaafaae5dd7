// The project settings of the open project: the dialog's draft made from the project, and a saved draft applied
// as direct changes (name, "frameOriginal") and up to three undoable steps (shape and canvas, frame rate,
// resolution).
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kavro_core/canvas_setting.h"
#include "kavro_core/frames.h"
#include "kavro_core/store.h"
#include "kavro_editor/editor/session.h"
#include "kavro_media/import.h"
#include "kavro_render/placement.h"

namespace kavro_editor::editor {
namespace {

namespace model = kavro_core::model;
namespace json = kavro_core::json;

// The layers of every group (a template's name, bar and role) placed as one in the `to` frame, from the `from`
// frame they were laid out in: each layer alone keeps its place as fractions of the frame, which moves a group's
// parts apart in a frame of another shape.
edit::List<kavro_core::overlays::Overlay> groups_into_frame(edit::List<kavro_core::overlays::Overlay> layers,
                                                            kavro_core::frames::Ratio from,
                                                            kavro_core::frames::Ratio to) {
    std::map<std::string, std::vector<std::size_t>, std::less<>> groups;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (const auto group = layers[i].group()) groups[std::string(*group)].push_back(i);
    }
    for (const auto& [group, members] : groups) {
        std::vector<kavro_render::placement::GroupPart> parts;
        for (const std::size_t i : members) {
            const auto [w, h] = model::stored_size(layers[i].visual);
            parts.push_back({kavro_core::looks::transform_of(*layers[i].extra).value_or(kavro_core::looks::Transform{}),
                             w && h ? std::optional(kavro_render::placement::Point{*w, *h}) : std::nullopt});
        }
        const auto placed = kavro_render::placement::group_into_frame(
            parts, {static_cast<double>(from.width), static_cast<double>(from.height)},
            {static_cast<double>(to.width), static_cast<double>(to.height)});
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (placed[k] == parts[k].transform) continue;
            auto& layer = layers.edit(members[k]);
            json::Object t;
            if (const json::Value* kept = layer.extra.if_contains("transform"); kept != nullptr && kept->is_object()) {
                t = kept->get_object();
            }
            json::set(t, "scale", json::num(placed[k].scale));
            if (placed[k].scale_y) json::set(t, "scaleY", json::num(*placed[k].scale_y));
            json::set(t, "x", json::num(placed[k].x));
            json::set(t, "y", json::num(placed[k].y));
            json::set(t, "rotation", json::num(placed[k].rotation));
            json::set(layer.extra.edit(), "transform", json::Value(std::move(t)));
        }
    }
    return layers;
}

// The frame a portrait or landscape project shows when it names none.
std::string_view default_frame(std::string_view orientation) { return orientation == "portrait" ? "9:16" : "16:9"; }

// The frame named by the size of the main track's first picture or clip; none without one or without a name.
std::optional<std::string> first_clip_frame(const kavro_core::lists::List<model::Item>& items) {
    const auto first = std::find_if(items.begin(), items.end(), [](const model::Item& c) {
        return c.shot().visual.has_value() && !model::is_gap(c);
    });
    if (first == items.end()) {
        return std::nullopt;
    }
    const auto [w, h] = model::stored_size(*first->shot().visual);
    return kavro_media::import::original_frame(w.value_or(0), h.value_or(0));
}

// The canvas a saved draft asks for: none for Fill.
std::optional<json::Value> new_canvas(const PsDraft& draft, const std::optional<json::Value>& current,
                                      bool frame_changed) {
    const json::Value black = json::Object{{"background", "black"}};
    if (!draft.canvas_touched && !current) {
        // A new shape is fitted over black unless the user chose otherwise; the same shape stays as it is.
        if (frame_changed) {
            return black;
        }
    }
    if (!draft.fit) {
        return std::nullopt;
    }
    if (draft.background) {
        return draft.background;
    }
    return current ? current : std::optional<json::Value>(black);
}

}  // namespace

std::pair<double, double> project_settings::pixel_size(std::string_view shape, std::string_view resolution) {
    const auto r = kavro_core::frames::ratio(shape);
    const double n = resolution == "720p" ? 720 : 1080;
    const double long_side = 2 * std::floor(std::max(r.width, r.height) / std::min(r.width, r.height) * n / 2 + 0.5);
    return r.height <= r.width ? std::pair{long_side, n} : std::pair{n, long_side};
}

PsDraft SessionProject::settings_draft() const {
    const auto& options = doc.project.options;
    PsDraft draft;
    draft.name = doc.project.name;
    const std::string frame = doc.frame();
    draft.shape = options.frame_original.value_or(false) ? "original" : frame;
    draft.resolution = options.quality == "720p" ? "720p" : "1080p";
    if (kavro_core::frames::is_custom_frame(frame)) {
        const auto colon = frame.find(':');
        draft.custom_width = frame.substr(0, colon);
        draft.custom_height = frame.substr(colon + 1);
    }
    draft.frame_rate = options.frame_rate.value_or(30.0);
    draft.fit = options.canvas.has_value();
    return draft;
}

void SessionProject::save_project_settings(PsDraft draft) {
    // The name: trimmed; empty, unchanged or too long names leave it alone.
    if (const auto name = kavro_core::store::checked_name(draft.name); name && *name != doc.project.name) {
        doc.project.name = *name;
        // Not a version's: a revert keeps the name the project has.
        touch();
    }
    if (doc.project.kind == model::Kind::Lyric) {
        return;
    }
    const std::string current_frame = doc.frame();
    std::string frame = draft.shape;
    bool original = false;
    if (draft.shape == "original") {
        const auto named = first_clip_frame(doc.project.items);
        frame = named.value_or(current_frame);
        original = !named.has_value();
    }
    const bool frame_changed = frame != current_frame;
    const auto& options = doc.project.options;
    const std::optional<json::Value> canvas = new_canvas(draft, options.canvas, frame_changed);

    if (frame_changed || canvas != options.canvas) {
        change_frame(frame, canvas);
    }
    // Outside the undo history: whether the shape follows the first clip.
    const std::optional<bool> follows = original ? std::optional<bool>(true) : std::nullopt;
    if (follows != doc.project.options.frame_original) {
        doc.project.options.frame_original = follows;
        touch(original ? "Frame: Original" : fmt::format("Frame: {}", frame));
    }

    const double rate = draft.frame_rate;
    const std::optional<double> stored = doc.project.options.frame_rate;
    const bool rate_changed = rate == 30 ? stored.has_value() : stored != rate;
    if (rate_changed) {
        const std::optional<double> next = rate == 30 ? std::nullopt : std::optional<double>(rate);
        edit({.label = fmt::format("Frame rate {}", fmt::format("{} fps", rate))}, [next](Snapshot s) {
            s.frame.frame_rate = next;
            return s;
        });
    }
    // The dialog calls the resolution one step you can undo, as the shape and the frame rate are.
    if (draft.resolution != doc.project.options.quality) {
        const std::string label = fmt::format("Resolution {}", draft.resolution == "4k" ? "4K" : draft.resolution);
        edit({.label = label}, [quality = std::move(draft.resolution)](Snapshot s) {
            s.frame.quality = quality;
            return s;
        });
    }
}

bool SessionProject::change_frame(const std::string& frame, std::optional<json::Value> canvas) {
    if (doc.project.kind == model::Kind::Lyric) {
        say("A lyric video stays 9:16 — its screens are drawn for that frame.");
        return false;
    }
    const auto& options = doc.project.options;
    const bool frame_changed = frame != doc.frame();
    std::string orientation = options.orientation;
    if (frame_changed && kavro_core::model::is_own(doc.project)) {
        const auto r = kavro_core::frames::ratio(frame);
        orientation = r.height > r.width ? "portrait" : "landscape";
    }
    std::optional<std::string> frame_option;
    if (frame != default_frame(orientation)) {
        frame_option = frame;
    }
    std::string label;
    if (frame_changed) {
        label = fmt::format("Frame: {}", frame);
    } else if (options.canvas && canvas) {
        label = "Frame background";
    } else {
        label = canvas ? "Frame: Fit" : "Frame: Fill";
    }
    const auto from = kavro_core::frames::ratio(doc.frame());
    const auto to = kavro_core::frames::ratio(frame);
    return edit({.label = label},
                [orientation, frame_option, canvas = std::move(canvas), frame_changed, from, to](Snapshot s) {
                    if (frame_changed) s.overlays = groups_into_frame(std::move(s.overlays), from, to);
                    s.frame.orientation = orientation;
                    s.frame.frame = frame_option;
                    s.frame.canvas = canvas;
                    return s;
                });
}

std::optional<std::string_view> SessionProject::ratio_background() const {
    const auto& canvas = doc.project.options.canvas;
    const auto background = kavro_core::canvas_setting::setting_of(canvas ? &*canvas : nullptr).background;
    if (!background) {
        return "fill";
    }
    const std::string_view text = *background;
    if (text == "blur" || text == "black") {
        return text == "blur" ? std::string_view("blur") : std::string_view("black");
    }
    return std::nullopt;
}

bool SessionProject::set_ratio_background(std::string_view choice) {
    std::optional<json::Value> canvas;
    if (choice == "blur") {
        double blur = 2;
        if (ratio_background() == "blur") {
            const auto kept = kavro_core::canvas_setting::setting_of(&*doc.project.options.canvas).blur;
            if (kept && *kept >= 0 && std::floor(*kept) == *kept) {
                blur = *kept;
            }
        }
        canvas = json::Object{{"background", "blur"}, {"blur", json::num(blur)}};
    } else if (choice != "fill") {
        canvas = json::Object{{"background", "black"}};
    }
    return change_frame(doc.frame(), std::move(canvas));
}

}  // namespace kavro_editor::editor
