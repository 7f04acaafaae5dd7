/*
 * Answers what media a project holds and how to present it: which visuals there are, what they are
 * called, which match a search, which files are missing and which are favourites. pools reads the
 * candidate records that project_media then merges with the cuts and overlays. filtered matches
 * words against search_text, which in turn builds on tile_name. The functions share no state: they
 * read what they are given and return new values, so storing a result is up to the caller.
 */
#include "kavro_core/media_views.h"

#include "kavro_core/credits.h"
#include "kavro_core/icu_text.h"
#include "kavro_core/media_files.h"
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

// The order matters: pools reads the keys in this order, and project_media keeps the first record
// it meets for an id.
constexpr std::array<std::string_view, 3> POOL_KEYS = {"candidatesByPhrase", "candidatesByItem", "candidatesByPart"};
constexpr std::array<std::string_view, 3> GENERATED = {"glyphworks", "glyphworks-shape", "chart"};

using icu_text::lower;

std::string text_of(const model::Visual& v, std::string_view key) {
    return std::string(json::str_of(v.extra, key).value_or(""));
}

// Tells layers drawn by the program from those that show a media file, so that project_media can
// leave the drawn ones out.
bool generated_layer(const model::Visual& v) {
    const auto kind = model::graphic_kind(v);
    return kind && std::find(GENERATED.begin(), GENERATED.end(), *kind) != GENERATED.end();
}

}  // namespace

// Each inner array becomes one pool, even when it ends up empty. Values that are no array are
// skipped without a placeholder, so a pool's position in the result may differ from its position
// in the project. Records that cannot be read are dropped.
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

// Gives each id once, in the order cuts, pools, overlays. The first record wins, so the one a cut
// uses takes precedence over a candidate with the same id.
std::vector<model::Visual> project_media(const lists::List<model::Item>& items,
                                         const std::vector<std::vector<model::Visual>>& pools,
                                         const lists::List<overlays::Overlay>& overlays) {
    std::vector<model::Visual> out;
    std::set<std::string, std::less<>> seen;
    const auto add = [&](const model::Visual& v) {
        // The insert reports true only for an id not met before, so one lookup both tests and
        // marks it.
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
    // Drawn layers are included here, unlike in project_media, so the set can hold ids that do not
    // appear in that list.
    for (const auto& layer : overlays) ids.insert(layer.visual.id);
    return ids;
}

// Either sign is enough: the key in the extra data or one of the id prefixes. Code that gives out
// such ids must keep to these prefixes, or the visual is no longer recognised.
bool is_made(const model::Visual& visual) {
    return visual.extra.contains("reverseOf") || visual.id.starts_with("local-reverse-") ||
           visual.id.starts_with("local-merge-") || visual.id.starts_with("local-render-");
}

std::optional<std::string> source_name(const model::Visual& visual) { return credits::provider_of(visual.extra.get()); }

// Picks the first name that fits. A graphic with a creator shows the creator alone. Without a site
// it is the creator or "Your file". With a site, the creator is added after a dot, or else the
// search query, or else the site stands alone.
std::string tile_name(const model::Visual& visual) {
    // Trimmed first, so a creator made of spaces counts as none and the later choices get their
    // turn.
    const std::string creator(text::trim_space_tab_newline(text_of(visual, model::CREATOR_NAME)));
    if (model::graphic_kind(visual) && !creator.empty()) return creator;
    const auto site = source_name(visual);
    if (!site) return creator.empty() ? std::string("Your file") : creator;
    if (!creator.empty()) return fmt::format("{} \u00b7 {}", *site, creator);
    const std::string query(text::trim_space_tab_newline(text_of(visual, "query")));
    if (!query.empty()) return fmt::format("{} \u00b7 {}", *site, query);
    return *site;
}

// The name shown on the tile is part of the text, so what a user reads there can also be searched
// for. The whole is lowercased the same way as the search in filtered, which lets a plain find
// compare them.
std::string search_text(const model::Visual& visual) {
    const std::string joined = fmt::format("{} {} {} {}", tile_name(visual), text_of(visual, "query"),
                                           text_of(visual, "title"), text_of(visual, model::CREATOR_NAME));
    return lower(joined);
}

std::optional<std::string_view> thumbnail_url(const model::Visual& visual) {
    return json::str_of(visual.extra, "thumbnailUrl");
}

// Treats an empty address as none, while thumbnail_url passes it on as stored.
std::optional<std::string_view> thumbnail_of(const model::Visual& visual) {
    auto source = thumbnail_url(visual);
    return source && !source->empty() ? source : std::nullopt;
}

// Gives a length only for a video, and only when it is finite and not negative. A length of 0 is
// accepted.
std::optional<double> clip_seconds(const model::Visual& visual) {
    const auto length = json::num_of(visual.extra, "durationSeconds");
    return visual.kind == "video" && length && std::isfinite(*length) && *length >= 0 ? length : std::nullopt;
}

// Keeps the visuals of the wanted kind whose text contains every word of the search. Words may
// stand in any order and inside longer ones: "sea sun" finds "sunny seaside".
std::vector<model::Visual> filtered(std::vector<model::Visual> list, KindFilter kind, std::string_view search) {
    std::vector<std::string> words;
    const std::string lowered = lower(search);
    std::size_t at = 0;
    while (at < lowered.size()) {
        const auto start = lowered.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos) break;
        // After the last word there is no more white space and the search returns npos; the min
        // turns that into the end of the text, which also ends the loop.
        const auto end = std::min(lowered.find_first_of(" \t\r\n", start), lowered.size());
        words.push_back(lowered.substr(start, end - start));
        at = end;
    }
    std::erase_if(list, [&](const model::Visual& v) {
        // Anything that is not a video counts as a picture, so each visual passes exactly one of
        // the two kind filters.
        if (kind == KindFilter::Pictures && v.kind == "video") return true;
        if (kind == KindFilter::Clips && v.kind != "video") return true;
        // Without words the kind alone decides, and no search text has to be built.
        if (words.empty()) return false;
        const std::string text = search_text(v);
        return !std::all_of(words.begin(), words.end(),
                            [&](const std::string& w) { return text.find(w) != std::string::npos; });
    });
    return list;
}

bool is_missing(const std::filesystem::path& folder, const model::Visual& visual) {
    // A record that names no file cannot be missing one, so visuals known only by a web address
    // are never reported.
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
        // The entry is made on the first meeting of a pair, and only then is the disk asked. Later
        // records with the same pair reuse the stored answer.
        auto [at, fresh] = looked.try_emplace(key, false);
        if (fresh) at->second = is_missing(folder, v);
        // Done for each record, not just the first of its pair, so two ids that share one missing
        // file are both reported.
        if (at->second) out.insert(v.id);
    }
    return out;
}

std::vector<ProcessedSound> processed_sounds(const lists::List<music::MusicClip>& music) {
    std::vector<ProcessedSound> out;
    for (const auto& clip : music) {
        std::string_view kind;
        // The mark for separated sound is checked first, so a clip that is also a voice recording
        // is listed as separated. Clips that are neither are left out.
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

// Keeps the order of the stored list and drops entries that are no object or cannot be read as a
// visual. Duplicates stay.
std::vector<model::Visual> sanitize_favourites(const json::Array& favourites) {
    std::vector<model::Visual> out;
    for (const auto& entry : favourites) {
        if (!entry.is_object()) continue;
        if (auto v = model::read_visual(json::Object(entry.get_object()))) out.push_back(std::move(*v));
    }
    return out;
}

// A visual with a local or linked path may not be starred. toggle_favourite asks this only when
// adding, so one already in the list can still be taken out.
bool may_star(const model::Visual& visual) { return !model::local_path(visual) && !model::linked_path(visual); }

// Removes the visual when its id is in the list, otherwise adds it at the front. An empty result
// means it could not be added, and the caller's list is never changed.
std::optional<json::Array> toggle_favourite(const json::Array& favourites, const model::Visual& visual) {
    json::Array out;
    bool removed = false;
    for (const auto& entry : favourites) {
        // All entries with the id are removed, so duplicates go in one step. Entries that are no
        // object are carried over as they are.
        if (entry.is_object() && json::str_of(entry.get_object(), "id") == std::optional<std::string_view>(visual.id)) {
            removed = true;
            continue;
        }
        out.push_back(entry);
    }
    if (removed) return out;
    // The limit is tested after removal has been handled, so a full list can still be made
    // shorter.
    if (favourites.size() >= MAX_FAVOURITES || !may_star(visual)) return std::nullopt;
    json::Object record = model::write_visual(visual);
    // The "vision" data is left out of the stored favourite; the visual passed in keeps it.
    json::remove(record, "vision");
    out.insert(out.begin(), json::Value(std::move(record)));
    return out;
}

}  // namespace kavro_core::media_views
