#include "kavro_core/preferences.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>

namespace kavro_core::preferences {
namespace {

constexpr std::string_view PREFS_HOME_KEYS[] = {"night",     "listView",   "sort",      "sortAsc",
                                                "nextShape", "lastOpened", "playheads", "templates"};

const json::Object* prefs_object_at(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr ? v->if_object() : nullptr;
}

std::optional<bool> prefs_flag_at(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_bool() ? std::optional<bool>(v->get_bool()) : std::nullopt;
}

std::optional<std::string> prefs_text_at(const json::Object& o, std::string_view key) {
    const auto t = json::str_of(o, key);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

// A home field that must be a switch when present: false when it is something else.
bool prefs_strict_flag(const json::Object& o, std::string_view key, std::optional<bool>& into) {
    const auto* v = o.if_contains(key);
    if (v == nullptr) return true;
    const auto b = json::read_bool(*v);
    if (b) into = *b;
    return b.has_value();
}

bool prefs_strict_text(const json::Object& o, std::string_view key, std::optional<std::string>& into) {
    const auto* v = o.if_contains(key);
    if (v == nullptr) return true;
    if (!v->is_string()) return false;
    into = std::string(v->get_string());
    return true;
}

bool prefs_strict_playheads(const json::Object& o, Home& home) {
    const auto* v = o.if_contains("playheads");
    if (v == nullptr) return true;
    if (!v->is_array()) return false;
    std::vector<std::pair<std::string, double>> out;
    for (const auto& pair : v->get_array()) {
        const auto* items = pair.if_array();
        if (items == nullptr || items->size() != 2 || !(*items)[0].is_string()) return false;
        const auto secs = json::as_number((*items)[1]);
        if (!secs) return false;
        out.emplace_back(std::string((*items)[0].get_string()), *secs);
    }
    home.playheads = std::move(out);
    return true;
}

std::vector<std::string> prefs_strings_of(const json::Value* v) {
    std::vector<std::string> out;
    if (v == nullptr || !v->is_array()) return out;
    for (const json::Value& e : v->get_array()) {
        if (!e.is_string()) return {};
        out.emplace_back(e.get_string());
    }
    return out;
}

}  // namespace

std::optional<Home> home_of(const json::Object& prefs) {
    Home home;
    if (!prefs_strict_flag(prefs, "night", home.night) || !prefs_strict_flag(prefs, "listView", home.list_view) ||
        !prefs_strict_flag(prefs, "sortAsc", home.sort_asc) || !prefs_strict_text(prefs, "sort", home.sort) ||
        !prefs_strict_text(prefs, "nextShape", home.next_shape)) {
        return std::nullopt;
    }
    if (const auto* v = prefs.if_contains("lastOpened")) {
        auto ids = json::read_strings(*v);
        if (!ids) return std::nullopt;
        home.last_opened = std::move(*ids);
    }
    if (!prefs_strict_playheads(prefs, home)) return std::nullopt;
    if (const auto* v = prefs.if_contains("templates")) {
        auto list = templates::read_templates(*v);
        if (!list) return std::nullopt;
        home.templates = std::move(*list);
    }
    return home;
}

json::Object without_home(json::Object prefs) {
    for (const std::string_view key : PREFS_HOME_KEYS) prefs.erase(key);
    return prefs;
}

EditSettings EditSettings::clean(EditSettings s) {
    if (!std::isfinite(s.photo_seconds)) s.photo_seconds = 3.0;
    s.photo_seconds = std::round(std::clamp(s.photo_seconds, 0.5, 60.0) * 10) / 10;
    if (s.loudness != -23 && s.loudness != -16 && s.loudness != -14) s.loudness = -14;
    s.many_frames = std::clamp<std::uint32_t>(s.many_frames, 2, 60);
    if (s.shift_step != 5 && s.shift_step != 10 && s.shift_step != 20) s.shift_step = 10;
    const bool listed = std::any_of(std::begin(FRAME_RATES), std::end(FRAME_RATES),
                                    [&](double r) { return std::abs(r - s.default_fps) <= 0.000001; });
    if (!listed) s.default_fps = 30.0;
    if (s.proxy_size != 540 && s.proxy_size != 720) s.proxy_size = 720;
    if (s.render_cache_mb != 0 && s.render_cache_mb != 256 && s.render_cache_mb != 512 && s.render_cache_mb != 1024) {
        s.render_cache_mb = 512;
    }
    if (s.cache_days != 0 && s.cache_days != 7 && s.cache_days != 30 && s.cache_days != 90) s.cache_days = 30;
    if (s.cache_limit_gb != 1 && s.cache_limit_gb != 2 && s.cache_limit_gb != 5 && s.cache_limit_gb != 10 &&
        s.cache_limit_gb != 20) {
        s.cache_limit_gb = 5;
    }
    if (s.encoder != "auto" && s.encoder != "hardware" && s.encoder != "software") s.encoder = "auto";
    return s;
}

EditSettings edit_settings_of(const json::Object& prefs) {
    EditSettings out;
    const json::Object* group = prefs_object_at(prefs, EDIT);
    if (group == nullptr) return out;
    const json::Object& e = *group;
    const auto flag = [&](std::string_view key, bool& field) { field = prefs_flag_at(e, key).value_or(field); };
    const auto whole = [&](std::string_view key, std::uint32_t& field) {
        if (const auto* v = e.if_contains(key)) {
            if (const auto n = json::read_u32(*v)) field = *n;
        }
    };
    if (const auto seconds = json::num_of(e, "photoSeconds")) out.photo_seconds = *seconds;
    if (const auto lufs = json::num_of(e, "loudness"); lufs && *lufs == std::trunc(*lufs) && std::abs(*lufs) < 1e6) {
        out.loudness = static_cast<std::int32_t>(*lufs);
    }
    flag("scrubAudio", out.scrub_audio);
    whole("manyFrames", out.many_frames);
    flag("followTrim", out.follow_trim);
    whole("shiftStep", out.shift_step);
    flag("dropFrame", out.drop_frame);
    if (const auto fps = json::num_of(e, "defaultFps")) out.default_fps = *fps;
    flag("notify", out.notify);
    flag("proxies", out.proxies);
    whole("proxySize", out.proxy_size);
    flag("smoothCopies", out.smooth_copies);
    whole("renderCacheMb", out.render_cache_mb);
    if (const auto encoder = json::str_of(e, "encoder")) out.encoder = std::string(*encoder);
    if (const auto output = json::str_of(e, "output"); output && !output->empty()) out.output = std::string(*output);
    whole("cacheDays", out.cache_days);
    whole("cacheLimitGb", out.cache_limit_gb);
    flag("linkMedia", out.link_media);
    return EditSettings::clean(std::move(out));
}

json::Object edit_group(const EditSettings& s) {
    json::Object e;
    e["photoSeconds"] = s.photo_seconds;
    e["loudness"] = s.loudness;
    e["scrubAudio"] = s.scrub_audio;
    e["manyFrames"] = s.many_frames;
    e["followTrim"] = s.follow_trim;
    e["shiftStep"] = s.shift_step;
    e["dropFrame"] = s.drop_frame;
    e["defaultFps"] = s.default_fps;
    e["notify"] = s.notify;
    e["proxies"] = s.proxies;
    e["proxySize"] = s.proxy_size;
    e["smoothCopies"] = s.smooth_copies;
    e["renderCacheMb"] = s.render_cache_mb;
    e["encoder"] = s.encoder;
    e["output"] = s.output ? json::Value(*s.output) : json::Value(nullptr);
    e["cacheDays"] = s.cache_days;
    e["cacheLimitGb"] = s.cache_limit_gb;
    e["linkMedia"] = s.link_media;
    return e;
}

EditorGroup editor_group_of(const json::Object& prefs) {
    EditorGroup g;
    const json::Object* group = prefs_object_at(prefs, EDITOR);
    if (group == nullptr) return g;
    const json::Object& ed = *group;
    g.snapping = prefs_flag_at(ed, "snapping");
    g.magnet = prefs_flag_at(ed, "mainMagnet");
    g.linkage = prefs_flag_at(ed, "linkage");
    g.bin_list = prefs_flag_at(ed, "binList");
    g.preview_axis = prefs_flag_at(ed, "previewAxis");
    g.axis_audio = prefs_flag_at(ed, "axisAudio");
    g.frames_clock = prefs_flag_at(ed, FRAMES_CLOCK);
    g.guides = prefs_flag_at(ed, "guides");
    g.rulers = prefs_flag_at(ed, "rulers");
    g.ruler_guides = prefs_flag_at(ed, "rulerGuides");
    g.meters = prefs_flag_at(ed, "meters");
    g.bin_descending = prefs_flag_at(ed, "binDesc");
    g.timeline_height = json::num_of(ed, "timelineH");
    g.left_width = json::num_of(ed, "leftW");
    g.right_width = json::num_of(ed, "rightW");
    g.layout = prefs_text_at(ed, "layout");
    g.track_size = prefs_text_at(ed, "trackSize");
    g.wave_size = prefs_text_at(ed, "waveSize");
    g.preview_quality = prefs_text_at(ed, "previewQuality");
    g.guide_kind = prefs_text_at(ed, "guideKind");
    g.scope = prefs_text_at(ed, "scope");
    g.bin_sort = prefs_text_at(ed, "binSort");
    if (const auto* slots = ed.if_contains("savedLayouts"); slots != nullptr && slots->is_array()) {
        g.saved_layouts = slots->get_array();
    }
    if (const json::Object* record = prefs_object_at(ed, "record")) {
        g.record = *record;
        g.bubble_shape = prefs_text_at(*record, "bubbleShape");
    }
    if (const auto* kinds = ed.if_contains("linkKinds"); kinds != nullptr && kinds->is_array()) {
        const auto& list = kinds->get_array();
        if (list.size() == 8 && std::all_of(list.begin(), list.end(), [](const auto& v) { return v.is_bool(); })) {
            std::array<bool, 8> on{};
            for (std::size_t i = 0; i < on.size(); ++i) on[i] = list[i].get_bool();
            g.link_kinds = on;
        }
    }
    return g;
}

json::Object& editor_group(json::Object& prefs) {
    auto* v = prefs.if_contains(EDITOR);
    if (v == nullptr || !v->is_object()) {
        prefs[EDITOR] = json::Object();
        v = prefs.if_contains(EDITOR);
    }
    return v->get_object();
}

bool frames_clock_of(const json::Object& prefs) {
    const json::Object* ed = prefs_object_at(prefs, EDITOR);
    return ed == nullptr || prefs_flag_at(*ed, FRAMES_CLOCK).value_or(true);
}

std::optional<std::vector<std::pair<std::string, std::string>>> lane_sizes_of(const json::Object& prefs,
                                                                              std::string_view project) {
    const json::Object* sizes = nullptr;
    if (const auto* all = prefs.if_contains(LANE_SIZES)) {
        if (const auto* list = all->if_array()) {
            for (const auto& entry : *list) {
                const auto* pair = entry.if_array();
                if (pair != nullptr && pair->size() == 2 && (*pair)[0].is_string() && (*pair)[1].is_object() &&
                    (*pair)[0].get_string() == project) {
                    sizes = &(*pair)[1].get_object();
                }
            }
        } else if (const auto* map = all->if_object()) {
            sizes = prefs_object_at(*map, project);
        }
    }
    if (sizes == nullptr) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : *sizes) {
        if (!value.is_string()) continue;
        const std::string_view s = value.get_string();
        if (s == "short" || s == "default" || s == "tall") out.emplace_back(std::string(key), std::string(s));
    }
    return out;
}

json::Array other_lane_sizes(const json::Object& prefs, std::string_view project) {
    json::Array kept;
    const auto* all = prefs.if_contains(LANE_SIZES);
    const auto* list = all != nullptr ? all->if_array() : nullptr;
    if (list == nullptr) return kept;
    for (const auto& entry : *list) {
        const auto* pair = entry.if_array();
        const bool mine =
            pair != nullptr && !pair->empty() && (*pair)[0].is_string() && (*pair)[0].get_string() == project;
        if (!mine) kept.push_back(entry);
    }
    return kept;
}

LayoutSlot layout_slot_of(const json::Object& slot) {
    return {slot.if_contains("layout"), slot.if_contains("left"), slot.if_contains("right"),
            slot.if_contains("timelineHeight")};
}

PanelLists panel_lists_of(const json::Object& prefs) {
    const auto value = [&](std::string_view key) {
        const auto* v = prefs.if_contains(key);
        return v != nullptr ? *v : json::Value();
    };
    return {value("adjustPresets"), value("luts"),        value("text"),    value("captionPresets"),
            value("stickers"),      value("transitions"), value("effects"), value("animations"),
            value("music"),         value("sounds"),      value("filters")};
}

std::optional<double> ui_scale_of(const json::Object& prefs) { return json::num_of(prefs, UI_SCALE); }

const json::Value* shortcuts_of(const json::Object& prefs) { return prefs.if_contains("shortcuts"); }

json::Array favourites_of(const json::Object& prefs) {
    const auto* list = prefs.if_contains(FAVOURITES);
    return list != nullptr && list->is_array() ? list->get_array() : json::Array{};
}

std::vector<std::pair<std::string, json::Value>> export_presets_of(const json::Object& prefs, std::size_t most) {
    std::vector<std::pair<std::string, json::Value>> out;
    const auto* list = prefs.if_contains("exportPresets");
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& entry : list->get_array()) {
        const auto* pair = entry.if_array();
        if (pair != nullptr && pair->size() == 2 && (*pair)[0].is_string() && (*pair)[1].is_object() &&
            out.size() < most) {
            out.emplace_back(std::string((*pair)[0].get_string()), (*pair)[1]);
        }
    }
    return out;
}

PanelIds sticker_lists_of(const json::Value& stickers) {
    PanelIds out;
    if (const json::Object* o = stickers.if_object()) {
        out.favourites = prefs_strings_of(o->if_contains(FAVOURITES));
        out.recent = prefs_strings_of(o->if_contains("recent"));
    } else if (const json::Array* a = stickers.if_array(); a != nullptr && a->size() == 2) {
        out.favourites = prefs_strings_of(&(*a)[0]);
        out.recent = prefs_strings_of(&(*a)[1]);
    }
    return out;
}

std::vector<std::string> texts_of(const json::Value& lists, std::string_view key) {
    std::vector<std::string> ids;
    const json::Object* o = lists.if_object();
    const json::Value* list = o != nullptr ? o->if_contains(key) : nullptr;
    if (list == nullptr || !list->is_array()) return ids;
    for (const json::Value& v : list->get_array()) {
        if (v.is_string()) ids.emplace_back(v.get_string());
    }
    return ids;
}

PanelIds library_lists_of(const json::Value& lists) {
    PanelIds out;
    out.favourites = texts_of(lists, FAVOURITES);
    out.recent = texts_of(lists, "recent");
    return out;
}

namespace {

// The style a saved text style keeps: {"typography", "look", "bubble" only when it is a string}.
json::Value text_style(const json::Object& typography, const json::Value& look, const json::Value* bubble) {
    json::Object style;
    style["typography"] = typography;
    style["look"] = look;
    if (bubble != nullptr && bubble->is_string()) style["bubble"] = *bubble;
    return style;
}

// The older saved style {"id", "name", "style"}: a non-empty name and a style object.
std::optional<SavedTextStyle> older_saved_style_of(const json::Value& v) {
    const json::Object* o = v.if_object();
    const auto name = o != nullptr ? json::str_of(*o, "name") : std::nullopt;
    const json::Object* style = o != nullptr ? prefs_object_at(*o, "style") : nullptr;
    if (!name || style == nullptr) return std::nullopt;
    return SavedTextStyle{std::string(json::str_of(*o, "id").value_or("")), std::string(*name), *style};
}

}  // namespace

json::Value text_preset_value(const SavedTextStyle& preset) {
    json::Object out;
    out["id"] = preset.id;
    out["name"] = preset.name;
    const json::Object* style = preset.style.if_object();
    const json::Value* typography = style != nullptr ? style->if_contains("typography") : nullptr;
    const json::Value* look = style != nullptr ? style->if_contains("look") : nullptr;
    const json::Value* bubble = style != nullptr ? style->if_contains("bubble") : nullptr;
    out["typography"] = typography != nullptr && typography->is_object() ? *typography : json::Value(json::Object());
    out["look"] = look != nullptr ? *look : json::Value(json::Object());
    if (bubble != nullptr && bubble->is_string()) out["bubble"] = *bubble;
    return out;
}

std::optional<SavedTextStyle> text_preset_of(const json::Value& stored) {
    const json::Value* id = nullptr;
    const json::Value* name = nullptr;
    const json::Value* typography = nullptr;
    const json::Value* look = nullptr;
    const json::Value* bubble = nullptr;
    if (const json::Object* o = stored.if_object()) {
        id = o->if_contains("id");
        name = o->if_contains("name");
        typography = o->if_contains("typography");
        look = o->if_contains("look");
        bubble = o->if_contains("bubble");
    } else if (const json::Array* a = stored.if_array(); a != nullptr && (a->size() == 4 || a->size() == 5)) {
        id = &(*a)[0];
        name = &(*a)[1];
        typography = &(*a)[2];
        look = &(*a)[3];
        if (a->size() == 5) bubble = &(*a)[4];
    }
    if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string() || typography == nullptr ||
        !typography->is_object() || look == nullptr) {
        return std::nullopt;
    }
    if (bubble != nullptr && !bubble->is_string() && !bubble->is_null()) return std::nullopt;
    return SavedTextStyle{std::string(id->get_string()), std::string(name->get_string()),
                          text_style(typography->get_object(), *look, bubble)};
}

std::vector<SavedTextStyle> saved_styles_of(const json::Value& text_lists, std::size_t most) {
    std::vector<SavedTextStyle> out;
    const json::Object* lists = text_lists.if_object();
    if (lists == nullptr) return out;
    const json::Value* presets = lists->if_contains("presets");
    const bool older = presets == nullptr;
    const json::Value* list = older ? lists->if_contains("savedStyles") : presets;
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& v : list->get_array()) {
        if (out.size() >= most) break;
        auto preset = older ? older_saved_style_of(v) : text_preset_of(v);
        if (preset && !preset->name.empty()) out.push_back(std::move(*preset));
    }
    return out;
}

std::optional<json::Value> new_title_style_of(const json::Value& text_lists) {
    const json::Object* lists = text_lists.if_object();
    const json::Value* stored = lists != nullptr ? lists->if_contains("newTitle") : nullptr;
    if (stored == nullptr) return std::nullopt;
    if (auto preset = text_preset_of(*stored)) return std::move(preset->style);
    if (const json::Object* style = stored->if_object(); style != nullptr && !style->contains("id")) {
        return json::Value(*style);
    }
    return std::nullopt;
}

json::Object text_lists_in_order(json::Object lists) {
    constexpr std::string_view ORDER[] = {"presets",      "favourites",     "newTitle",
                                          "savedColours", "fontFavourites", "fontRecent"};
    if (!lists.contains("presets") && lists.contains("savedStyles")) {
        json::Array presets;
        for (const auto& style : saved_styles_of(lists, std::numeric_limits<std::size_t>::max())) {
            presets.push_back(text_preset_value(style));
        }
        lists["presets"] = std::move(presets);
    }
    if (const json::Value* kept = lists.if_contains("newTitle"); kept != nullptr && !text_preset_of(*kept)) {
        auto style = new_title_style_of(lists);
        lists["newTitle"] =
            style ? text_preset_value({std::string(NEW_TITLE_ID), std::string(NEW_TITLE_NAME), std::move(*style)})
                  : json::Value(nullptr);
    }
    json::Object out;
    for (const std::string_view key : ORDER) {
        if (json::Value* v = lists.if_contains(key)) {
            out[key] = std::move(*v);
        } else {
            out[key] = key == "newTitle" ? json::Value(nullptr) : json::Value(json::Array());
        }
    }
    for (auto& kv : lists) {
        const bool placed = std::find(std::begin(ORDER), std::end(ORDER), kv.key()) != std::end(ORDER);
        if (!placed && kv.key() != "savedStyles") out[kv.key()] = std::move(kv.value());
    }
    return out;
}

std::vector<std::string> saved_colours_of(const json::Value& text_lists, std::size_t most) {
    std::vector<std::string> out;
    const json::Object* lists = text_lists.if_object();
    const json::Value* list = lists != nullptr ? lists->if_contains("savedColours") : nullptr;
    if (list == nullptr || !list->is_array()) return out;
    for (const auto& v : list->get_array()) {
        if (!v.is_string() || out.size() >= most) continue;
        std::string s(v.get_string());
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    }
    return out;
}

namespace {
std::mutex in_force_mutex;
EditSettings in_force;
std::uint64_t published_times = 0;
}  // namespace

void publish_edit_settings(const EditSettings& settings) {
    const std::lock_guard lock(in_force_mutex);
    in_force = settings;
    ++published_times;
}

std::pair<EditSettings, std::uint64_t> edit_settings_in_force() {
    const std::lock_guard lock(in_force_mutex);
    return {in_force, published_times};
}

}  // namespace kavro_core::preferences
