/*
 * Loads and saves the user's preferences as one JSON file and derives the interface scale, the
 * editing settings and the keymap from them. Keys with a field of their own are read strictly: one
 * bad value makes load return the defaults for everything. The remaining keys travel as JSON text
 * in kept, which save uses as the base to write over, so they survive a round trip. ui_scale,
 * edit_settings and install_keymap parse kept again on each call and use defaults in place of bad
 * values.
 */
#include "kavro_editor/prefs.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "kavro_core/json.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"

namespace kavro_editor::prefs {
namespace {

namespace json = kavro_core::json;
namespace fs = std::filesystem;

// The keys that read has fields for. They are taken out of kept, so a key given a field in read
// and save belongs here too, or an old copy of it stays in kept.
constexpr const char* TYPED[] = {"night",     "listView",   "sort",      "sortAsc",
                                 "nextShape", "lastOpened", "playheads", "templates"};

std::optional<Prefs> read(const json::Object& o) {
    Prefs p;
    // A missing key counts as success and leaves the default; only a value that is not a boolean
    // returns false.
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
        const auto key = home::view::sort_from_json(std::string_view(v->as_string()));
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
            // Each entry is a pair of id and seconds, such as ["a", 12.5]; any other shape rejects
            // the whole document.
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
    // read gives nothing at the first bad value, so a half-filled Prefs is never handed out.
    return read(doc->as_object()).value_or(Prefs{});
}

void Prefs::save(const fs::path& data) const {
    json::Object o;
    // The kept keys go in first so that the fields below overwrite any of the same name. Text that
    // does not parse to an object leaves o empty, and the fields are still written.
    if (const auto rest = json::parse(kept); rest && rest->is_object()) {
        o = rest->as_object();
    }
    o["night"] = night;
    o["listView"] = list_view;
    o["sort"] = home::view::sort_json(sort);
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
    // Erasing first keeps an id from being listed twice: opening b in [a, b, c] gives [b, a, c].
    // The newest is at the front, so resize drops the oldest.
    std::erase(last_opened, std::string(id));
    last_opened.insert(last_opened.begin(), std::string(id));
    if (last_opened.size() > MAX_LAST_OPENED) {
        last_opened.resize(MAX_LAST_OPENED);
    }
}

void Prefs::keep_playhead(std::string_view id, double seconds) {
    std::erase_if(playheads, [&](const auto& entry) { return entry.first == id; });
    // NaN, infinities and negative times are stored as 0. Like last_opened, the list is newest
    // first and has the same limit.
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
    // A caller cannot tell an unknown id from one kept at 0.
    return 0;
}

float ui_scale(const Prefs& prefs) {
    const auto kept = json::parse(prefs.kept);
    if (!kept || !kept->is_object()) {
        return 1.0f;
    }
    const auto scale = json::num_of(kept->as_object(), "uiScale");
    // Values out of range are not clamped: 1.25 is used as it is, but 4 gives 1, not 3.
    return scale && *scale >= 0.5 && *scale <= 3 ? static_cast<float>(*scale) : 1.0f;
}

EditSettings edit_settings(const Prefs& prefs) {
    // Unlike in read, a bad value here costs only its own field, because out starts with the
    // defaults and each test overwrites one of them.
    EditSettings out;
    const auto kept = json::parse(prefs.kept);
    if (!kept || !kept->is_object()) {
        return out;
    }
    const auto* edit = kept->as_object().if_contains("edit");
    if (edit == nullptr || !edit->is_object()) {
        return out;
    }
    const json::Object& e = edit->as_object();
    // A picture shorter than a frame or longer than a minute is not a length anyone set on purpose.
    if (const auto seconds = json::num_of(e, "photoSeconds"); seconds && *seconds >= 0.1 && *seconds <= 60) {
        out.photo_seconds = *seconds;
    }
    if (const auto fps = json::num_of(e, "defaultFps"); fps && *fps > 0 && *fps <= 240) {
        out.default_fps = *fps;
    }
    if (const auto* link = e.if_contains("linkMedia"); link != nullptr && link->is_bool()) {
        out.link_media = link->as_bool();
    }
    if (const auto* drop = e.if_contains("dropFrame"); drop != nullptr && drop->is_bool()) {
        out.drop_frame = drop->as_bool();
    }
    if (const auto* notify = e.if_contains("notify"); notify != nullptr && notify->is_bool()) {
        out.notify = notify->as_bool();
    }
    if (const auto output = json::str_of(e, "output"); output && !output->empty()) {
        out.output = std::string(*output);
    }
    // Any other size reads as the default.
    if (const auto mb = json::num_of(e, "renderCacheMb"); mb && (*mb == 0 || *mb == 256 || *mb == 1024)) {
        // The test above admits only 0, 256 and 1024, so the cast loses nothing; 512 never gets
        // here.
        out.render_cache_mb = static_cast<std::uint32_t>(*mb);
    }
    // The cache limits are whole unsigned numbers; anything else reads as the default.
    const auto whole = [&](std::string_view key, std::uint32_t& field) {
        if (const auto* v = e.if_contains(key); v != nullptr) {
            if (const auto n = json::read_u32(*v)) {
                field = *n;
            }
        }
    };
    whole("cacheDays", out.cache_days);
    whole("cacheLimitGb", out.cache_limit_gb);
    whole("manyFrames", out.many_frames);
    return out;
}

std::optional<std::string> install_keymap(const Prefs& prefs) {
    namespace keymap = editor::keymap;
    // The built-in keys go in first, so the early returns below leave them in use and nothing of
    // an earlier keymap remains.
    keymap::set_current(keymap::Keymap{});
    const auto kept = json::parse(prefs.kept);
    // stored points into kept, which must stay alive until keymap::read is done.
    const auto* stored = kept && kept->is_object() ? kept->as_object().if_contains("shortcuts") : nullptr;
    if (stored == nullptr) {
        return std::nullopt;
    }
    auto read = keymap::read(*stored);
    if (!read) {
        return "Your keyboard shortcuts could not be read, so the built-in keys are in use.";
    }
    keymap::set_current(keymap::Keymap::clean(*read));
    // Asked of the shortcuts as read, not of the cleaned keymap installed above, so the message is
    // about what the preferences hold.
    const auto problems = keymap::problems(*read);
    if (problems.empty()) {
        return std::nullopt;
    }
    if (problems.size() == 1) {
        return problems.front();
    }
    // Three problems give the first one's text followed by "(2 more problems with your keyboard
    // shortcuts.)".
    return fmt::format("{} ({} more problems with your keyboard shortcuts.)", problems.front(), problems.size() - 1);
}

}  // namespace kavro_editor::prefs
