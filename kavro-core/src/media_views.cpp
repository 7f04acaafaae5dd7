#include "kavro_core/media_views.h"

#include "kavro_core/credits.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/media_files.h"
#include "kavro_core/speed.h"
#include "kavro_core/text.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace kavro_core::media_views {

namespace {

constexpr std::array<std::string_view, 3> POOL_KEYS = {"candidatesByPhrase", "candidatesByItem", "candidatesByPart"};
constexpr std::array<std::string_view, 3> GENERATED = {"glyphworks", "glyphworks-shape", "chart"};
// A replacement clip may be this much shorter than the footage played and still count as long enough: encoders
// round a clip's length to their own time base.
constexpr double LENGTH_SLACK = 0.001;

using icu_text::lower;

std::string text_of(const model::Visual& v, std::string_view key) {
    return std::string(json::str_of(v.extra, key).value_or(""));
}

bool generated_layer(const model::Visual& v) {
    const auto kind = model::graphic_kind(v);
    return kind && std::find(GENERATED.begin(), GENERATED.end(), *kind) != GENERATED.end();
}

// What a relinked record keeps of the old one: nothing of the old media, and no "replaced" mark.
model::Visual stand_in(const model::Visual& replacement) {
    model::Visual v = replacement;
    json::remove(v.extra, "replaced");
    return v;
}

// The offset into the new footage that keeps `used` seconds of it after the offset.
double fitted_offset(double offset, double used, const model::Visual& replacement) {
    const auto length = json::num_of(replacement.extra, "durationSeconds");
    if (replacement.kind != "video" || !length || !std::isfinite(*length)) return std::max(offset, 0.0);
    return std::clamp(offset, 0.0, std::max(*length - used, 0.0));
}

template <class Clip>
double reach_of(const Clip& clip) {
    const double shown = std::max(clip.end - clip.start, 0.0);
    const auto view = model::shown(clip);
    return std::max(view.video_offset(), 0.0) + shown * speed::rate_of(view);
}

}  // namespace

std::vector<std::vector<model::Visual>> pools(const json::Kept& project_extra) {
    std::vector<std::vector<model::Visual>> out;
    for (const auto key : POOL_KEYS) {
        const auto* outer = project_extra.if_contains(key);
        if (outer == nullptr || !outer->is_array()) continue;
        for (const auto& inner : outer->get_array()) {
            if (!inner.is_array()) continue;
            std::vector<model::Visual> pool;
            for (const auto& entry : inner.get_array()) {
                if (!entry.is_object()) continue;
                if (auto v = model::read_visual(json::Object(entry.get_object()))) pool.push_back(std::move(*v));
            }
            out.push_back(std::move(pool));
        }
    }
    return out;
}

std::vector<model::Visual> project_media(const lists::List<model::Item>& items,
                                         const std::vector<std::vector<model::Visual>>& pools,
                                         const lists::List<overlays::Overlay>& overlays) {
    std::vector<model::Visual> out;
    std::set<std::string, std::less<>> seen;
    const auto add = [&](const model::Visual& v) {
        if (seen.insert(v.id).second) out.push_back(v);
    };
    for (const auto& cut : items) {
        if (cut.shot().visual) add(*cut.shot().visual);
    }
    for (const auto& pool : pools) {
        for (const auto& v : pool) add(v);
    }
    for (const auto& layer : overlays) {
        if (!generated_layer(layer.visual)) add(layer.visual);
    }
    return out;
}

std::set<std::string, std::less<>> used_ids(const lists::List<model::Item>& items,
                                            const lists::List<overlays::Overlay>& overlays) {
    std::set<std::string, std::less<>> ids;
    for (const auto& cut : items) {
        if (cut.shot().visual) ids.insert(cut.shot().visual->id);
    }
    for (const auto& layer : overlays) ids.insert(layer.visual.id);
    return ids;
}

bool is_made(const model::Visual& visual) {
    return visual.extra.contains("reverseOf") || visual.id.starts_with("local-reverse-") ||
           visual.id.starts_with("local-merge-") || visual.id.starts_with("local-render-");
}

std::optional<std::string> source_name(const model::Visual& visual) { return credits::provider_of(visual.extra.get()); }

std::string tile_name(const model::Visual& visual) {
    const std::string creator(text::trim_space_tab_newline(text_of(visual, model::CREATOR_NAME)));
    if (model::graphic_kind(visual) && !creator.empty()) return creator;
    const auto site = source_name(visual);
    if (!site) return creator.empty() ? std::string("Your file") : creator;
    if (!creator.empty()) return fmt::format("{} \u00b7 {}", *site, creator);
    const std::string query(text::trim_space_tab_newline(text_of(visual, "query")));
    if (!query.empty()) return fmt::format("{} \u00b7 {}", *site, query);
    return *site;
}

std::string search_text(const model::Visual& visual) {
    const std::string joined = fmt::format("{} {} {} {}", tile_name(visual), text_of(visual, "query"),
                                           text_of(visual, "title"), text_of(visual, model::CREATOR_NAME));
    return lower(joined);
}

std::optional<std::string_view> thumbnail_url(const model::Visual& visual) {
    return json::str_of(visual.extra, "thumbnailUrl");
}

std::optional<std::string_view> thumbnail_of(const model::Visual& visual) {
    auto source = thumbnail_url(visual);
    return source && !source->empty() ? source : std::nullopt;
}

std::optional<double> clip_seconds(const model::Visual& visual) {
    const auto length = json::num_of(visual.extra, "durationSeconds");
    return visual.kind == "video" && length && std::isfinite(*length) && *length >= 0 ? length : std::nullopt;
}

std::vector<model::Visual> filtered(std::vector<model::Visual> list, KindFilter kind, std::string_view search) {
    std::vector<std::string> words;
    const std::string lowered = lower(search);
    std::size_t at = 0;
    while (at < lowered.size()) {
        const auto start = lowered.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos) break;
        const auto end = std::min(lowered.find_first_of(" \t\r\n", start), lowered.size());
        words.push_back(lowered.substr(start, end - start));
        at = end;
    }
    std::erase_if(list, [&](const model::Visual& v) {
        if (kind == KindFilter::Pictures && v.kind == "video") return true;
        if (kind == KindFilter::Clips && v.kind != "video") return true;
        if (words.empty()) return false;
        const std::string text = search_text(v);
        return !std::all_of(words.begin(), words.end(),
                            [&](const std::string& w) { return text.find(w) != std::string::npos; });
    });
    return list;
}

bool is_missing(const std::filesystem::path& folder, const model::Visual& visual) {
    if (!model::local_path(visual) && !model::linked_path(visual)) return false;
    return !media_files::local_file(folder, visual).has_value();
}

std::set<std::string, std::less<>> missing_ids(const std::filesystem::path& folder,
                                               const std::vector<model::Visual>& visuals) {
    std::set<std::string, std::less<>> out;
    // Many records name the same file: each distinct pair of places is looked at once.
    std::map<std::pair<std::string, std::string>, bool> looked;
    for (const auto& v : visuals) {
        const auto local = model::local_path(v);
        const auto linked = model::linked_path(v);
        if (!local && !linked) continue;
        const std::pair<std::string, std::string> key{std::string(local.value_or("")),
                                                      std::string(linked.value_or(""))};
        auto [at, fresh] = looked.try_emplace(key, false);
        if (fresh) at->second = is_missing(folder, v);
        if (at->second) out.insert(v.id);
    }
    return out;
}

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
    if (length && std::isfinite(*length) && *length + LENGTH_SLACK < used) {
        return fmt::format("That clip is {:.1f} s long, but the project plays {:.1f} s of the missing one.", *length,
                           used);
    }
    return std::nullopt;
}

std::optional<Relinked> relink_everywhere(const lists::List<model::Item>& items,
                                          const lists::List<overlays::Overlay>& overlays, std::string_view id,
                                          const model::Visual& replacement) {
    Relinked out{items, overlays, 0};
    const model::Visual fresh = stand_in(replacement);
    for (std::size_t k = 0; k < out.items.size(); ++k) {
        const auto& cut = out.items[k];
        if (!cut.shot().visual || cut.shot().visual->id != id) continue;
        const double used = reach_of(cut) - std::max(cut.shot().video_offset, 0.0);
        model::Item& changed = out.items.edit(k);
        auto& shot = changed.edit_shot();
        shot.visual = fresh;
        shot.video_offset = fitted_offset(changed.shot().video_offset, used, fresh);
        ++out.places;
    }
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
    json::set(out.get_object(), "image", json::Value(model::write_visual(stand_in(replacement))));
    return out;
}

std::size_t relink_bin(json::Kept& project_extra, std::string_view id, const model::Visual& replacement) {
    const auto* stored = project_extra.if_contains("bin");
    if (stored == nullptr || !stored->is_array()) return 0;
    json::Array bin = stored->get_array();
    std::size_t changed = 0;
    for (auto& entry : bin) {
        if (!entry.is_object()) continue;
        auto& record = entry.get_object();
        if (json::str_of(record, "id") != std::optional<std::string_view>(id)) continue;
        json::Object fresh = model::write_visual(stand_in(replacement));
        // The bin's own facts of the record (when it was added, its folder, its marked range) stay.
        if (const auto* facts = record.if_contains("bin")) json::set(fresh, "bin", *facts);
        record = std::move(fresh);
        ++changed;
    }
    if (changed > 0) json::set(project_extra, "bin", json::Value(std::move(bin)));
    return changed;
}

namespace {

constexpr std::array<std::string_view, 2> KEPT_MEDIA_LISTS = {"bin", "timelines"};

bool links_a_file(const model::Visual& v) { return model::linked_path(v).has_value(); }

}  // namespace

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

const CopiedFile* copy_of(std::optional<std::string_view> linked, std::optional<std::string_view> local,
                          const std::vector<CopiedFile>& copied) {
    if (!linked || !local) return nullptr;
    const auto it = std::find_if(copied.begin(), copied.end(),
                                 [&](const CopiedFile& c) { return c.linked == *linked && c.local_before == *local; });
    return it == copied.end() ? nullptr : &*it;
}

}  // namespace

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
        if (here > 0) json::set(project_extra, key, doc.get_object().at(key));
        changed += here;
    }
    return changed;
}

std::vector<ProcessedSound> processed_sounds(const lists::List<music::MusicClip>& music) {
    std::vector<ProcessedSound> out;
    for (const auto& clip : music) {
        std::string_view kind;
        if (clip.extra.contains("separatedFrom")) {
            kind = "Separated sound";
        } else if (music::is_voice_recording(clip.track)) {
            kind = "Recording";
        } else {
            continue;
        }
        out.push_back({clip.id, clip.track.title, kind, clip.start, clip.end - clip.start});
    }
    return out;
}

std::vector<model::Visual> sanitize_favourites(const json::Array& favourites) {
    std::vector<model::Visual> out;
    for (const auto& entry : favourites) {
        if (!entry.is_object()) continue;
        if (auto v = model::read_visual(json::Object(entry.get_object()))) out.push_back(std::move(*v));
    }
    return out;
}

bool may_star(const model::Visual& visual) { return !model::local_path(visual) && !model::linked_path(visual); }

std::optional<json::Array> toggle_favourite(const json::Array& favourites, const model::Visual& visual) {
    json::Array out;
    bool removed = false;
    for (const auto& entry : favourites) {
        if (entry.is_object() && json::str_of(entry.get_object(), "id") == std::optional<std::string_view>(visual.id)) {
            removed = true;
            continue;
        }
        out.push_back(entry);
    }
    if (removed) return out;
    if (favourites.size() >= MAX_FAVOURITES || !may_star(visual)) return std::nullopt;
    json::Object record = model::write_visual(visual);
    json::remove(record, "vision");
    out.insert(out.begin(), json::Value(std::move(record)));
    return out;
}

}  // namespace kavro_core::media_views
