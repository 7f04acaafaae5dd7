// Relinking a project's media to other files, and the files it links to or keeps copies of.
#include "kavro_core/media_views.h"

#include "kavro_core/media_files.h"
#include "kavro_core/speed.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kavro_core::media_views {

namespace {

// A replacement clip may be this much shorter than the footage played and still count as long enough: encoders
// round a clip's length to their own time base.
constexpr double LENGTH_SLACK = 0.001;

// What a relinked record keeps of the old one: nothing of the old media, and no "replaced" mark.
model::Visual stand_in(const model::Visual& replacement) {
    // The record is copied first, so the caller's replacement keeps its mark and can be used again
    // for further places.
    model::Visual v = replacement;
    json::remove(v.extra, "replaced");
    return v;
}

// The offset into the new footage that keeps `used` seconds of it after the offset.
double fitted_offset(double offset, double used, const model::Visual& replacement) {
    const auto length = json::num_of(replacement.extra, "durationSeconds");
    // A picture has no length to fit into, and a clip of unknown length gives no upper bound, so
    // here a negative offset is raised to 0 and any other stays.
    if (replacement.kind != "video" || !length || !std::isfinite(*length)) return std::max(offset, 0.0);
    // With a 10 s clip and 4 s used, an offset of 8 moves back to 6. When the clip is shorter than
    // the used part, the inner max makes the upper bound 0, which keeps the range valid for clamp
    // and starts the clip at its beginning.
    return std::clamp(offset, 0.0, std::max(*length - used, 0.0));
}

// The point in the source file where a cut or overlay stops playing, in source seconds. The time
// on screen is multiplied by the rate: offset 1, start 2, end 5 and rate 2 give 1 + 3 * 2 = 7. A
// negative offset or a negative length counts as 0.
template <class Clip>
double reach_of(const Clip& clip) {
    const double shown = std::max(clip.end - clip.start, 0.0);
    const auto view = model::shown(clip);
    return std::max(view.video_offset(), 0.0) + shown * speed::rate_of(view);
}

}  // namespace
// Takes the furthest reach of all places that play the video, not their sum: two cuts that reach 7
// s and 9 s give 9. The result is 0 when no video with this id is played.
double footage_used(const lists::List<model::Item>& items, const lists::List<overlays::Overlay>& overlays,
                    std::string_view id) {
    double used = 0;
    for (const auto& cut : items) {
        if (cut.shot().visual && cut.shot().visual->id == id && cut.shot().visual->kind == "video")
            used = std::max(used, reach_of(cut));
    }
    for (const auto& layer : overlays) {
        if (layer.visual.id == id && layer.visual.kind == "video") used = std::max(used, reach_of(layer));
    }
    return used;
}

// Returns the text that tells why the replacement does not fit, or nothing when it may be used. An
// id that no cut or overlay has is not refused. The old kind comes from the first cut with the id,
// and overlays are searched only when no cut has it.
std::optional<std::string> refusal(const lists::List<model::Item>& items,
                                   const lists::List<overlays::Overlay>& overlays, std::string_view id,
                                   const model::Visual& replacement) {
    std::optional<std::string_view> old_kind;
    for (const auto& cut : items) {
        if (cut.shot().visual && cut.shot().visual->id == id) {
            old_kind = cut.shot().visual->kind;
            break;
        }
    }
    if (!old_kind) {
        for (const auto& layer : overlays) {
            if (layer.visual.id == id) {
                old_kind = layer.visual.kind;
                break;
            }
        }
    }
    if (!old_kind) return std::nullopt;
    const bool was_video = *old_kind == "video";
    if (was_video != (replacement.kind == "video")) {
        return was_video ? std::string("The missing file is a video: pick a video to put in its place.")
                         : std::string("The missing file is a picture: pick a picture to put in its place.");
    }
    if (!was_video) return std::nullopt;
    const double used = footage_used(items, overlays, id);
    const auto length = json::num_of(replacement.extra, "durationSeconds");
    // A clip without a finite length is let through, since there is nothing to compare. With 7 s
    // used, a clip of 6.9995 s passes because 7.0005 is not below 7, while one of 6.99 s is
    // refused.
    if (length && std::isfinite(*length) && *length + LENGTH_SLACK < used) {
        return fmt::format("That clip is {:.1f} s long, but the project plays {:.1f} s of the missing one.", *length,
                           used);
    }
    return std::nullopt;
}

// Works on its own copies of both lists, so the caller's lists stay as they were. The result is
// empty when the id was found nowhere, which tells "no change" apart from a changed project. The
// kind and length are not checked here; that is what refusal is for.
std::optional<Relinked> relink_everywhere(const lists::List<model::Item>& items,
                                          const lists::List<overlays::Overlay>& overlays, std::string_view id,
                                          const model::Visual& replacement) {
    Relinked out{items, overlays, 0};
    const model::Visual fresh = stand_in(replacement);
    for (std::size_t k = 0; k < out.items.size(); ++k) {
        const auto& cut = out.items[k];
        if (!cut.shot().visual || cut.shot().visual->id != id) continue;
        // Measured before the edit, because reach_of must see the old footage. Taking the offset
        // off the reach leaves the source seconds played after it: a reach of 7 with offset 1
        // gives 6. fitted_offset then tries to keep those 6 seconds inside the new clip.
        const double used = reach_of(cut) - std::max(cut.shot().video_offset, 0.0);
        model::Item& changed = out.items.edit(k);
        auto& shot = changed.edit_shot();
        shot.visual = fresh;
        shot.video_offset = fitted_offset(changed.shot().video_offset, used, fresh);
        ++out.places;
    }
    // Overlays follow the same steps as cuts, and both add to one count of places.
    for (std::size_t k = 0; k < out.overlays.size(); ++k) {
        const auto& layer = out.overlays[k];
        if (layer.visual.id != id) continue;
        const double used = reach_of(layer) - std::max(layer.video_offset, 0.0);
        overlays::Overlay& changed = out.overlays.edit(k);
        changed.visual = fresh;
        changed.video_offset = fitted_offset(changed.video_offset, used, fresh);
        ++out.places;
    }
    if (out.places == 0) return std::nullopt;
    return out;
}

// An empty result means the canvas needs no change: it is missing, shows no image, or shows
// another one. A video is turned away at once, as it cannot stand in for a background image.
std::optional<json::Value> relink_canvas(const std::optional<json::Value>& canvas, std::string_view id,
                                         const model::Visual& replacement) {
    if (!canvas || !canvas->is_object() || replacement.kind == "video") return std::nullopt;
    const auto& c = canvas->get_object();
    if (json::str_of(c, "background") != std::optional<std::string_view>("image")) return std::nullopt;
    const auto* image = c.if_contains("image");
    if (image == nullptr || !image->is_object() ||
        json::str_of(image->get_object(), "id") != std::optional<std::string_view>(id)) {
        return std::nullopt;
    }
    json::Value out = *canvas;
    // Only the image is exchanged in the copy; the other keys of the canvas stay as they were.
    json::set(out.get_object(), "image", json::Value(model::write_visual(stand_in(replacement))));
    return out;
}

// Relinks each bin record with the id, duplicates included, and returns how many were changed. A
// project without a bin array gives 0.
std::size_t relink_bin(json::Kept& project_extra, std::string_view id, const model::Visual& replacement) {
    const auto* stored = project_extra.if_contains("bin");
    if (stored == nullptr || !stored->is_array()) return 0;
    // The edits go to a copy of the array, and the project's own value is written once at the end,
    // when something changed.
    json::Array bin = stored->get_array();
    std::size_t changed = 0;
    for (auto& entry : bin) {
        if (!entry.is_object()) continue;
        auto& record = entry.get_object();
        if (json::str_of(record, "id") != std::optional<std::string_view>(id)) continue;
        json::Object fresh = model::write_visual(stand_in(replacement));
        // The bin's own facts of the record (when it was added, its folder, its marked range) stay.
        if (const auto* facts = record.if_contains("bin")) json::set(fresh, "bin", *facts);
        // This must come after the facts are copied into the new record, since they are read from
        // the old record that is replaced here.
        record = std::move(fresh);
        ++changed;
    }
    if (changed > 0) json::set(project_extra, "bin", json::Value(std::move(bin)));
    return changed;
}

namespace {

// The lists kept in the project's extra data that linked_document hands on and take_copies
// rewrites. A key added here takes effect in both.
constexpr std::array<std::string_view, 2> KEPT_MEDIA_LISTS = {"bin", "timelines"};

bool links_a_file(const model::Visual& v) { return model::linked_path(v).has_value(); }

}  // namespace

// Counts places, not files: two cuts that link the same file add 2. Cuts, overlays and the bin are
// counted.
std::size_t linked_count(const lists::List<model::Item>& items, const lists::List<overlays::Overlay>& overlays,
                         const json::Kept& project_extra) {
    std::size_t n = 0;
    for (const auto& cut : items) n += cut.shot().visual && links_a_file(*cut.shot().visual) ? 1 : 0;
    for (const auto& layer : overlays) n += links_a_file(layer.visual) ? 1 : 0;
    if (const auto* bin = project_extra.if_contains("bin"); bin != nullptr && bin->is_array()) {
        for (const auto& entry : bin->get_array()) {
            n += entry.is_object() && entry.get_object().contains(model::LINKED_PATH) ? 1 : 0;
        }
    }
    return n;
}

// Cuts and overlays are cut down to objects that hold just a visual, and those without a link are
// left out, so a position in these arrays does not match one in the project. The kept lists are
// copied whole, linked or not.
json::Value linked_document(const lists::List<model::Item>& items, const lists::List<overlays::Overlay>& overlays,
                            const json::Kept& project_extra) {
    const auto wrapped = [](const model::Visual& v) {
        return json::Value(json::Object{{"visual", json::Value(model::write_visual(v))}});
    };
    json::Array cuts;
    for (const auto& cut : items) {
        if (cut.shot().visual && links_a_file(*cut.shot().visual)) cuts.push_back(wrapped(*cut.shot().visual));
    }
    json::Array layers;
    for (const auto& layer : overlays) {
        if (links_a_file(layer.visual)) layers.push_back(wrapped(layer.visual));
    }
    json::Object doc{{"items", json::Value(std::move(cuts))}, {"overlays", json::Value(std::move(layers))}};
    for (const auto key : KEPT_MEDIA_LISTS) {
        if (const auto* list = project_extra.if_contains(key)) json::set(doc, key, *list);
    }
    return json::Value(std::move(doc));
}

namespace {

// Both paths must match, so a record that lacks either one gets no copy. The first match wins. The
// pointer leads into the given vector and holds only while that vector is unchanged.
const CopiedFile* copy_of(std::optional<std::string_view> linked, std::optional<std::string_view> local,
                          const std::vector<CopiedFile>& copied) {
    if (!linked || !local) return nullptr;
    const auto it = std::find_if(copied.begin(), copied.end(),
                                 [&](const CopiedFile& c) { return c.linked == *linked && c.local_before == *local; });
    return it == copied.end() ? nullptr : &*it;
}

}  // namespace

// Points the record at its copy and drops the link. Returns false, with the record untouched, when
// no copy matches.
bool take_copy(model::Visual& visual, const std::vector<CopiedFile>& copied) {
    const CopiedFile* c = copy_of(model::linked_path(visual), model::local_path(visual), copied);
    if (c == nullptr) return false;
    json::set(visual.extra, model::LOCAL_PATH, json::Value(c->local));
    json::remove(visual.extra, model::LINKED_PATH);
    return true;
}

std::size_t take_copies(json::Kept& project_extra, const std::vector<CopiedFile>& copied) {
    std::size_t changed = 0;
    for (const auto key : KEPT_MEDIA_LISTS) {
        const auto* stored = project_extra.if_contains(key);
        if (stored == nullptr) continue;
        // The list is wrapped under its own key so that linked_visuals_mut can search it as a
        // document. The pointers it collects lead into this value, which must therefore outlive
        // the loop below.
        json::Value doc(json::Object{{key, *stored}});
        std::vector<json::Object*> linked;
        media_files::linked_visuals_mut(doc, linked);
        std::size_t here = 0;
        for (json::Object* record : linked) {
            const CopiedFile* c =
                copy_of(json::str_of(*record, model::LINKED_PATH), json::str_of(*record, model::LOCAL_PATH), copied);
            if (c == nullptr) continue;
            json::set(*record, model::LOCAL_PATH, json::Value(c->local));
            json::remove(*record, model::LINKED_PATH);
            ++here;
        }
        // Written back only when a record changed, so an untouched list is not set again.
        if (here > 0) json::set(project_extra, key, doc.get_object().at(key));
        changed += here;
    }
    return changed;
}

}  // namespace kavro_core::media_views
