/*
 * Turns the stored preferences object into typed groups for the home screen, the edit settings and
 * the editor, and writes the edit settings back. The groups differ in strictness: one badly typed
 * home field rejects the whole home group, while a bad edit or editor field only falls back to its
 * default or stays unset. Edit settings read from the preferences pass through EditSettings::clean
 * before they are returned. The settings in force are separate, shared state behind a mutex:
 * publish_edit_settings replaces them and edit_settings_in_force hands out a copy with a running
 * count.
 */
#include "kavro_core/preferences.h"
#include "kavro_core/edit_rules.h"

#include "detail/prefs_read.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>

namespace kavro_core::preferences {
namespace {

// These are the keys home_of reads. A key added there must be added here too, or without_home
// would leave it behind in the object.
constexpr std::string_view PREFS_HOME_KEYS[] = {"night",     "listView",   "sort",      "sortAsc",
                                                "nextShape", "lastOpened", "playheads", "templates"};

// Lenient: a missing key and a value of another type both give no value, so the caller's default
// applies. Home fields use prefs_strict_flag instead, which tells those two cases apart.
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
    // The field is written only after a good read, so it keeps its earlier value when the result
    // is false.
    const auto b = json::read_bool(*v);
    if (b) into = *b;
    return b.has_value();
}

// Follows the same contract as prefs_strict_flag: true with the field untouched when the key is
// absent, false when the value isn't a string.
bool prefs_strict_text(const json::Object& o, std::string_view key, std::optional<std::string>& into) {
    const auto* v = o.if_contains(key);
    if (v == nullptr) return true;
    if (!v->is_string()) return false;
    into = std::string(v->get_string());
    return true;
}

// Reads a list of [text, seconds] pairs and is all or nothing: [["a", 1.5], ["b"]] fails as a
// whole. The pairs gather in a local list first, so home isn't changed by a list that turns out
// bad halfway.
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

}  // namespace

// No value means that some home key is present with the wrong type or shape. An empty object is
// fine and gives a Home with its defaults, so callers mustn't take no value to mean that nothing
// was stored.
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

// Takes the object by value, so the caller's own preferences stay whole; keys that aren't present
// are simply passed over.
json::Object without_home(json::Object prefs) {
    for (const std::string_view key : PREFS_HOME_KEYS) prefs.erase(key);
    return prefs;
}

// Brings each number and the encoder to a value the program offers. Numbers with a range are
// clamped to its nearest end, while those picked from a list fall back to one fixed choice: 100
// photo seconds become 60, but a shift step of 19 becomes 10, not 20. Switches and the output path
// pass through unchanged.
EditSettings EditSettings::clean(EditSettings s) {
    // This must come before the clamp, because a NaN passes through std::clamp and std::round
    // unchanged.
    if (!std::isfinite(s.photo_seconds)) s.photo_seconds = 3.0;
    // Rounds to tenths: 2.34 becomes 23.4, then 23, then 2.3. Both limits are whole tenths, so
    // rounding can't carry the value out of the range.
    s.photo_seconds = std::round(std::clamp(s.photo_seconds, 0.5, 60.0) * 10) / 10;
    if (s.loudness != -23 && s.loudness != -16 && s.loudness != -14) s.loudness = -14;
    s.many_frames = std::clamp<std::uint32_t>(s.many_frames, 2, 60);
    if (s.shift_step != 5 && s.shift_step != 10 && s.shift_step != 20) s.shift_step = 10;
    // Rates are matched with a small tolerance because a fraction read back from text may differ
    // in its last digits. A NaN matches none of them and so becomes 30.
    const bool listed = std::any_of(std::begin(FRAME_RATES), std::end(FRAME_RATES),
                                    [&](double r) { return std::abs(r - s.default_fps) <= 0.000001; });
    if (!listed) s.default_fps = 30.0;
    if (s.proxy_size != 540 && s.proxy_size != 720) s.proxy_size = 720;
    // Zero is a valid choice here and for cache_days, so it mustn't be treated as unset. Other
    // values aren't moved to the nearest size: 300 becomes 512, not 256.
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

// Starts from the defaults and replaces only what can be read, so a missing group, a missing key
// or a wrong type leaves the default in place. Ranges aren't checked field by field; that is left
// to clean at the end.
EditSettings edit_settings_of(const json::Object& prefs) {
    EditSettings out;
    const json::Object* group = prefs_object_at(prefs, EDIT);
    if (group == nullptr) return out;
    const json::Object& e = *group;
    // Passing the field itself as the fallback is what keeps its default when the key is missing
    // or isn't a switch.
    const auto flag = [&](std::string_view key, bool& field) { field = prefs_flag_at(e, key).value_or(field); };
    const auto whole = [&](std::string_view key, std::uint32_t& field) {
        if (const auto* v = e.if_contains(key)) {
            if (const auto n = json::read_u32(*v)) field = *n;
        }
    };
    if (const auto seconds = json::num_of(e, "photoSeconds")) out.photo_seconds = *seconds;
    // The checks come before the cast because converting a double that doesn't fit an int32 is
    // undefined behaviour in C++. They also stop fractions and NaN: -14.5 is ignored and the
    // default stays, while -16.0 becomes -16.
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
    // An empty path counts as none, so output is never set to an empty string here.
    if (const auto output = json::str_of(e, "output"); output && !output->empty()) out.output = std::string(*output);
    whole("cacheDays", out.cache_days);
    whole("cacheLimitGb", out.cache_limit_gb);
    flag("linkMedia", out.link_media);
    return EditSettings::clean(std::move(out));
}

// The counterpart of edit_settings_of: keys and types must match what is read there, or a setting
// falls back to its default at the next load. The values are written as given, without a call to
// clean.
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
    // With no output chosen the key is still written, holding null, so the group has the same set
    // of keys each time.
    e["output"] = s.output ? json::Value(*s.output) : json::Value(nullptr);
    e["cacheDays"] = s.cache_days;
    e["cacheLimitGb"] = s.cache_limit_gb;
    e["linkMedia"] = s.link_media;
    return e;
}

// Fields stay unset when their key is missing or has the wrong type; no default is filled in here,
// so the caller can tell "not stored" from "off". The numbers aren't held to a range either.
EditorGroup editor_group_of(const json::Object& prefs) {
    EditorGroup g;
    const json::Object* group = prefs_object_at(prefs, EDITOR);
    if (group == nullptr) return g;
    const json::Object& ed = *group;
    g.snapping = prefs_flag_at(ed, edit_rules::SNAPPING.key);
    g.magnet = prefs_flag_at(ed, edit_rules::MAGNET.key);
    g.linkage = prefs_flag_at(ed, edit_rules::LINKAGE.key);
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
    // The layouts are copied without a look at the single entries, so a reader must still check
    // each slot.
    if (const auto* slots = ed.if_contains("savedLayouts"); slots != nullptr && slots->is_array()) {
        g.saved_layouts = slots->get_array();
    }
    // The record group is kept whole, and its bubble shape is also lifted out as a field of its
    // own.
    if (const json::Object* record = prefs_object_at(ed, "record")) {
        g.record = *record;
        g.bubble_shape = prefs_text_at(*record, "bubbleShape");
    }
    if (const auto* kinds = ed.if_contains("linkKinds"); kinds != nullptr && kinds->is_array()) {
        const auto& list = kinds->get_array();
        // All or nothing, because the meaning lies in the position: seven entries, or eight with
        // one that isn't a boolean, leave link_kinds unset. The size check also keeps the loop
        // below within the list.
        if (list.size() == 8 && std::all_of(list.begin(), list.end(), [](const auto& v) { return v.is_bool(); })) {
            std::array<bool, 8> on{};
            for (std::size_t i = 0; i < on.size(); ++i) on[i] = list[i].get_bool();
            g.link_kinds = on;
        }
    }
    return g;
}

// Gives the editor group for writing and makes it when it is missing. A value of another type
// under the key is replaced by an empty object. The reference points into prefs, so it mustn't be
// used after prefs is destroyed or the key is erased or replaced.
json::Object& editor_group(json::Object& prefs) {
    auto* v = prefs.if_contains(EDITOR);
    if (v == nullptr || !v->is_object()) {
        prefs[EDITOR] = json::Object();
        // Looked up again because the earlier pointer was null or led to the value just replaced.
        v = prefs.if_contains(EDITOR);
    }
    return v->get_object();
}

// On unless it is stored as false: a missing group, a missing key and a wrong type all give true.
bool frames_clock_of(const json::Object& prefs) {
    const json::Object* ed = prefs_object_at(prefs, EDITOR);
    return ed == nullptr || prefs_flag_at(*ed, FRAMES_CLOCK).value_or(true);
}

namespace {
// Guards both variables below. They change together, so read or write them only with this lock
// held.
std::mutex in_force_mutex;
EditSettings in_force;
std::uint64_t published_times = 0;
}  // namespace

// The settings are stored as given, without a call to clean. The count goes up with every call,
// even when the settings are equal to the last ones.
void publish_edit_settings(const EditSettings& settings) {
    const std::lock_guard lock(in_force_mutex);
    in_force = settings;
    ++published_times;
}

// Both parts are copied under one lock, so the count belongs to exactly these settings. A caller
// can keep the count and compare it later to see whether anything was published since; 0 means
// nothing has been yet, and the settings are then the defaults.
std::pair<EditSettings, std::uint64_t> edit_settings_in_force() {
    const std::lock_guard lock(in_force_mutex);
    return {in_force, published_times};
}

}  // namespace kavro_core::preferences
