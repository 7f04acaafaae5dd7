#include "kavro_editor/prefs.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "kavro_core/json.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_export/sound_cache.h"
#include "kavro_media/encode.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"

namespace kavro_editor::prefs {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

constexpr const char* TYPED[] = {"night",     "listView",   "sort",      "sortAsc",
                                 "nextShape", "lastOpened", "playheads", "templates"};

std::optional<Prefs> read(const json::Object& o) {
    Prefs p;
    auto flag = [&](const char* key, bool& out) {
        const auto* v = o.if_contains(key);
        if (v == nullptr) {
            return true;
        }
        const auto b = json::read_bool(*v);
        if (b) {
            out = *b;
        }
        return b.has_value();
    };
    if (!flag("night", p.night) || !flag("listView", p.list_view) || !flag("sortAsc", p.sort_asc)) {
        return std::nullopt;
    }
    if (const auto* v = o.if_contains("sort")) {
        if (!v->is_string()) {
            return std::nullopt;
        }
        const auto key = sort_from_json(std::string_view(v->as_string()));
        if (!key) {
            return std::nullopt;
        }
        p.sort = *key;
    }
    if (const auto* v = o.if_contains("nextShape")) {
        if (!v->is_string()) {
            return std::nullopt;
        }
        p.next_shape = std::string(v->as_string());
    }
    if (const auto* v = o.if_contains("lastOpened")) {
        auto ids = json::read_strings(*v);
        if (!ids) {
            return std::nullopt;
        }
        p.last_opened = std::move(*ids);
    }
    if (const auto* v = o.if_contains("playheads")) {
        if (!v->is_array()) {
            return std::nullopt;
        }
        for (const auto& pair : v->as_array()) {
            const auto* items = pair.if_array();
            if (items == nullptr || items->size() != 2 || !(*items)[0].is_string()) {
                return std::nullopt;
            }
            const auto secs = json::as_number((*items)[1]);
            if (!secs) {
                return std::nullopt;
            }
            p.playheads.emplace_back(std::string((*items)[0].as_string()), *secs);
        }
    }
    if (const auto* v = o.if_contains("templates")) {
        auto list = kavro_core::templates::read_templates(*v);
        if (!list) {
            return std::nullopt;
        }
        p.templates = std::move(*list);
    }
    json::Object rest = o;
    for (const char* key : TYPED) {
        rest.erase(key);
    }
    p.kept = json::to_text(rest);
    return p;
}

}  // namespace

std::string_view sort_json(SortKey key) {
    switch (key) {
        case SortKey::Edited:
            return "edited";
        case SortKey::Name:
            return "name";
        case SortKey::Length:
            return "length";
        case SortKey::Size:
            return "size";
    }
    return "edited";
}

tl::expected<SortKey, EditorError> sort_from_json(std::string_view text) {
    for (const SortKey k : {SortKey::Edited, SortKey::Name, SortKey::Length, SortKey::Size}) {
        if (text == sort_json(k)) {
            return k;
        }
    }
    return tl::make_unexpected(
        EditorError{fmt::format("unknown variant `{}`, expected one of `edited`, `name`, `length`, `size`", text)});
}

Prefs Prefs::load(const fs::path& data) {
    const auto text = kavro_os::folders::read_text(data / FILE_NAME);
    if (!text) {
        return {};
    }
    // A template naming one of its keys twice is as damaged as one missing a key.
    const auto doc = kavro_core::templates::parse_with_templates(*text);
    if (!doc || !doc->is_object()) {
        return {};
    }
    return read(doc->as_object()).value_or(Prefs{});
}

void Prefs::save(const fs::path& data) const {
    json::Object o;
    if (const auto rest = json::parse(kept); rest && rest->is_object()) {
        o = rest->as_object();
    }
    o["night"] = night;
    o["listView"] = list_view;
    o["sort"] = sort_json(sort);
    o["sortAsc"] = sort_asc;
    o["nextShape"] = next_shape;
    json::Array ids;
    for (const auto& id : last_opened) {
        ids.emplace_back(id);
    }
    o["lastOpened"] = std::move(ids);
    json::Array heads;
    for (const auto& [id, secs] : playheads) {
        heads.emplace_back(json::Array{json::Value(id), json::num(secs)});
    }
    o["playheads"] = std::move(heads);
    o["templates"] = kavro_core::templates::write_templates(templates);
    // A failed write leaves the previous file; the preferences are written again on the next change.
    if (kavro_os::make_folders(data)) (void)kavro_os::atomic_write(data / FILE_NAME, json::to_pretty(o));
}

void Prefs::opened(std::string_view id) {
    std::erase(last_opened, std::string(id));
    last_opened.insert(last_opened.begin(), std::string(id));
    if (last_opened.size() > MAX_LAST_OPENED) {
        last_opened.resize(MAX_LAST_OPENED);
    }
}

void Prefs::keep_playhead(std::string_view id, double seconds) {
    std::erase_if(playheads, [&](const auto& entry) { return entry.first == id; });
    playheads.emplace(playheads.begin(), std::string(id), std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
    if (playheads.size() > MAX_LAST_OPENED) {
        playheads.resize(MAX_LAST_OPENED);
    }
}

double Prefs::playhead(std::string_view id) const {
    for (const auto& [pid, secs] : playheads) {
        if (pid == id) {
            return secs;
        }
    }
    return 0;
}

float ui_scale(const Prefs& prefs) {
    const auto kept = json::parse(prefs.kept);
    if (!kept || !kept->is_object()) {
        return 1.0f;
    }
    const auto scale = json::num_of(kept->as_object(), "uiScale");
    return scale ? snap_scale(static_cast<float>(*scale)) : 1.0f;
}

namespace {

// The kept keys as an object; an unreadable text gives an empty one.
json::Object kept_object(const Prefs& prefs) {
    auto kept = json::parse(prefs.kept);
    if (kept && kept->is_object()) {
        return std::move(kept->get_object());
    }
    return {};
}

}  // namespace

float snap_scale(float scale) {
    for (const float s : UI_SCALES) {
        if (std::abs(s - scale) < 0.001f) {
            return s;
        }
    }
    return 1.0f;
}

void set_ui_scale(Prefs& prefs, float scale) {
    json::Object kept = kept_object(prefs);
    // Kept to three decimals, so that 0.85 is written as 0.85 and not as the nearest float.
    json::set(kept, "uiScale", std::round(static_cast<double>(snap_scale(scale)) * 1000) / 1000);
    prefs.kept = json::to_text(kept);
}

EditSettings EditSettings::clean(EditSettings s) {
    if (!std::isfinite(s.photo_seconds)) {
        s.photo_seconds = 3.0;
    }
    s.photo_seconds = std::round(std::clamp(s.photo_seconds, 0.5, 60.0) * 10) / 10;
    if (s.loudness != -23 && s.loudness != -16 && s.loudness != -14) {
        s.loudness = -14;
    }
    s.many_frames = std::clamp<std::uint32_t>(s.many_frames, 2, 60);
    if (s.shift_step != 5 && s.shift_step != 10 && s.shift_step != 20) {
        s.shift_step = 10;
    }
    const bool listed = std::any_of(std::begin(FRAME_RATES), std::end(FRAME_RATES),
                                    [&](double r) { return std::abs(r - s.default_fps) <= 0.000001; });
    if (!listed) {
        s.default_fps = 30.0;
    }
    if (s.proxy_size != 540 && s.proxy_size != 720) {
        s.proxy_size = 720;
    }
    if (s.render_cache_mb != 0 && s.render_cache_mb != 256 && s.render_cache_mb != 512 && s.render_cache_mb != 1024) {
        s.render_cache_mb = 512;
    }
    if (s.cache_days != 0 && s.cache_days != 7 && s.cache_days != 30 && s.cache_days != 90) {
        s.cache_days = 30;
    }
    if (s.cache_limit_gb != 1 && s.cache_limit_gb != 2 && s.cache_limit_gb != 5 && s.cache_limit_gb != 10 &&
        s.cache_limit_gb != 20) {
        s.cache_limit_gb = 5;
    }
    if (s.encoder != "auto" && s.encoder != "hardware" && s.encoder != "software") {
        s.encoder = "auto";
    }
    return s;
}

EditSettings edit_settings(const Prefs& prefs) {
    EditSettings out;
    const json::Object kept = kept_object(prefs);
    const auto* edit = kept.if_contains("edit");
    if (edit == nullptr || !edit->is_object()) {
        return out;
    }
    const json::Object& e = edit->as_object();
    const auto flag = [&](std::string_view key, bool& field) {
        if (const auto* v = e.if_contains(key); v != nullptr && v->is_bool()) {
            field = v->as_bool();
        }
    };
    const auto whole = [&](std::string_view key, std::uint32_t& field) {
        if (const auto* v = e.if_contains(key); v != nullptr) {
            if (const auto n = json::read_u32(*v)) {
                field = *n;
            }
        }
    };
    if (const auto seconds = json::num_of(e, "photoSeconds")) {
        out.photo_seconds = *seconds;
    }
    if (const auto lufs = json::num_of(e, "loudness"); lufs && *lufs == std::trunc(*lufs) && std::abs(*lufs) < 1e6) {
        out.loudness = static_cast<std::int32_t>(*lufs);
    }
    flag("scrubAudio", out.scrub_audio);
    whole("manyFrames", out.many_frames);
    flag("followTrim", out.follow_trim);
    whole("shiftStep", out.shift_step);
    flag("dropFrame", out.drop_frame);
    if (const auto fps = json::num_of(e, "defaultFps")) {
        out.default_fps = *fps;
    }
    flag("notify", out.notify);
    flag("proxies", out.proxies);
    whole("proxySize", out.proxy_size);
    flag("smoothCopies", out.smooth_copies);
    whole("renderCacheMb", out.render_cache_mb);
    if (const auto encoder = json::str_of(e, "encoder")) {
        out.encoder = std::string(*encoder);
    }
    if (const auto output = json::str_of(e, "output"); output && !output->empty()) {
        out.output = std::string(*output);
    }
    whole("cacheDays", out.cache_days);
    whole("cacheLimitGb", out.cache_limit_gb);
    flag("linkMedia", out.link_media);
    return EditSettings::clean(std::move(out));
}

void set_edit_settings(Prefs& prefs, const EditSettings& s) {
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
    json::Object kept = kept_object(prefs);
    json::set(kept, "edit", std::move(e));
    prefs.kept = json::to_text(kept);
    publish(s);
}

void publish(const EditSettings& settings) {
    kavro_media::encode::ENCODER_PREFERENCE = kavro_media::encode::encoder_preference_of(settings.encoder);
    kavro_export::sound::VOICE_TARGET_LUFS = static_cast<double>(EditSettings::clean(settings).loudness);
}

bool frames_clock(const Prefs& prefs) {
    const json::Object kept = kept_object(prefs);
    const auto* ed = kept.if_contains("editor");
    if (ed == nullptr || !ed->is_object()) {
        return true;
    }
    const auto* v = ed->as_object().if_contains("framesClock");
    return v == nullptr || !v->is_bool() || v->as_bool();
}

void set_frames_clock(Prefs& prefs, bool frames) {
    json::Object kept = kept_object(prefs);
    json::Object ed;
    if (const auto* v = kept.if_contains("editor"); v != nullptr && v->is_object()) {
        ed = v->as_object();
    }
    json::set(ed, "framesClock", frames);
    json::set(kept, "editor", std::move(ed));
    prefs.kept = json::to_text(kept);
}

std::optional<std::string> install_keymap(const Prefs& prefs) {
    namespace keymap = editor::keymap;
    keymap::set_current(keymap::Keymap{});
    const auto kept = json::parse(prefs.kept);
    const auto* stored = kept && kept->is_object() ? kept->as_object().if_contains("shortcuts") : nullptr;
    if (stored == nullptr) {
        return std::nullopt;
    }
    auto read = keymap::read(*stored);
    if (!read) {
        return "Your keyboard shortcuts could not be read, so the built-in keys are in use.";
    }
    keymap::set_current(keymap::Keymap::clean(*read));
    const auto problems = keymap::problems(*read);
    if (problems.empty()) {
        return std::nullopt;
    }
    if (problems.size() == 1) {
        return problems.front();
    }
    return fmt::format("{} ({} more problems with your keyboard shortcuts.)", problems.front(), problems.size() - 1);
}

}  // namespace kavro_editor::prefs
