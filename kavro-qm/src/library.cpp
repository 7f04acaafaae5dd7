#include "kavro_qm/library.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <shared_mutex>

#include <fmt/format.h>

#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"

namespace kavro_qm::library {

namespace {

std::optional<double> number(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_double()) return v->get_double();
    if (v->is_int64()) return static_cast<double>(v->get_int64());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    return std::nullopt;
}

std::optional<std::string> text(const json::Value* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string(v->get_string());
}

bool flag(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

// The preset object of an item whose appId is "qm:" and the preset's own id.
const json::Object* preset_object(std::string_view app_id, const json::Value& data) {
    if (app_id.size() < 3 || !app_id.starts_with("qm:") || !data.is_object()) return nullptr;
    const auto* p = data.get_object().if_contains("preset");
    if (p == nullptr || !p->is_object()) return nullptr;
    const auto id = text(p->get_object().if_contains("id"));
    if (!id || std::string("qm:") + *id != app_id) return nullptr;
    return &p->get_object();
}

std::string name_of(std::string_view item_name, const json::Object& p, const std::string& id) {
    if (!item_name.empty()) return std::string(item_name);
    return text(p.if_contains("name")).value_or(id);
}

constexpr std::array<std::string_view, 26> FILTER_CATEGORIES = {
    "featured", "new",  "natural",     "life",    "portrait", "landscape", "food",    "cinematic", "mono",
    "retro",    "film", "warm",        "cool",    "night",    "vivid",     "matte",   "pastel",    "moody",
    "contrast", "soft", "alternative", "fashion", "travel",   "creator",   "product", "seasonal"};

std::string strength_text(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

std::shared_mutex& slot_lock() {
    static std::shared_mutex m;
    return m;
}
std::shared_ptr<const QmLibrary>& slot() {
    static std::shared_ptr<const QmLibrary> s;
    return s;
}

}  // namespace

std::span<const std::string_view> filter_categories() { return FILTER_CATEGORIES; }

std::vector<std::string> strs(const json::Value* value) {
    std::vector<std::string> out;
    if (value == nullptr || !value->is_array()) return out;
    for (const auto& e : value->get_array()) {
        if (e.is_string()) out.emplace_back(e.get_string());
    }
    return out;
}

effects::Values values_of(const json::Object& object) {
    effects::Values out;
    for (const auto& [k, v] : object) {
        if (auto value = effects::value_from_json(v)) out[std::string(k)] = std::move(*value);
    }
    return out;
}

std::optional<VideoEffectPreset> effect_preset_of(std::string_view app_id, std::string_view name,
                                                  const json::Value& data) {
    const auto* p = preset_object(app_id, data);
    if (p == nullptr) return std::nullopt;
    VideoEffectPreset e;
    e.id = *text(p->if_contains("id"));
    const auto category = text(p->if_contains("category"));
    const auto* layers = p->if_contains("layers");
    const auto* controls = p->if_contains("controls");
    if (!category || layers == nullptr || !layers->is_array() || controls == nullptr || !controls->is_array())
        return std::nullopt;
    e.name = name_of(name, *p, e.id);
    e.category = *category;
    e.also = strs(p->if_contains("also"));
    e.tags = strs(p->if_contains("tags"));
    e.description = text(p->if_contains("description")).value_or("");
    for (const auto& l : layers->get_array()) {
        if (!l.is_object()) continue;
        auto use = text(l.get_object().if_contains("use"));
        if (!use) continue;
        const auto* with = l.get_object().if_contains("with");
        e.layers.push_back({*use, with && with->is_object() ? values_of(with->get_object()) : effects::Values{}});
    }
    for (const auto& c : controls->get_array()) {
        if (!c.is_object()) continue;
        const auto& o = c.get_object();
        auto key = text(o.if_contains("key"));
        const auto* targets = o.if_contains("targets");
        if (!key || targets == nullptr || !targets->is_array()) continue;
        PresetControl pc{*key,
                         text(o.if_contains("label")).value_or(""),
                         {},
                         number(o.if_contains("min")),
                         number(o.if_contains("max")),
                         number(o.if_contains("step"))};
        for (const auto& t : targets->get_array()) {
            if (!t.is_object()) continue;
            auto layer = number(t.get_object().if_contains("layer"));
            auto param = text(t.get_object().if_contains("param"));
            if (!layer || !param || !std::isfinite(*layer) || *layer < 0 || *layer > 1e9) continue;
            pc.targets.push_back({static_cast<std::size_t>(std::trunc(*layer)), *param,
                                  number(t.get_object().if_contains("scale")),
                                  number(t.get_object().if_contains("offset"))});
        }
        e.controls.push_back(std::move(pc));
    }
    e.timing = text(p->if_contains("timing")).value_or("continuous");
    if (auto d = number(p->if_contains("duration")); d && std::isfinite(*d) && *d > 0) e.duration = d;
    e.flashing = flag(*p, "flashing");
    if (const auto* th = p->if_contains("thumb"); th && th->is_object()) {
        e.thumb = {number(th->get_object().if_contains("time")), number(th->get_object().if_contains("amount")),
                   text(th->get_object().if_contains("source"))};
    }
    return e;
}

std::optional<FilterPreset> filter_preset_of(std::string_view app_id, std::string_view name, const json::Value& data) {
    const auto* p = preset_object(app_id, data);
    if (p == nullptr) return std::nullopt;
    FilterPreset f;
    f.id = *text(p->if_contains("id"));
    const bool id_ok = !f.id.empty() && std::all_of(f.id.begin(), f.id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
    });
    const auto category = text(p->if_contains("category"));
    const auto* grade = p->if_contains("grade");
    if (!id_ok || !category || grade == nullptr || !grade->is_object()) return std::nullopt;
    if (std::find(FILTER_CATEGORIES.begin(), FILTER_CATEGORIES.end(), *category) == FILTER_CATEGORIES.end())
        return std::nullopt;
    f.name = name_of(name, *p, f.id);
    f.category = *category;
    f.also = strs(p->if_contains("also"));
    f.grade = grade::params::resolve_grade(*grade);
    f.featured = flag(*p, "featured");
    f.is_new = flag(*p, "isNew");
    f.default_intensity = number(p->if_contains("defaultIntensity")).value_or(100);
    return f;
}

bool VideoEffectPreset::random() const {
    return std::any_of(layers.begin(), layers.end(), [](const PresetLayer& l) {
        auto prim = effects::by_id(l.use);
        return prim && prim->random();
    });
}

std::string VideoEffectPreset::photo() const {
    if (thumb.source) return *thumb.source == "city" ? "city" : "landscape";
    for (const auto& l : layers) {
        if (l.use != "particles") continue;
        auto is = [&](std::string_view k, std::string_view v) {
            auto it = l.with.find(k);
            const auto* s = it == l.with.end() ? nullptr : std::get_if<std::string>(&it->second);
            return s != nullptr && *s == v;
        };
        if (is("emitter", "fireworks") || is("shape", "streak")) return "city";
    }
    for (std::string_view c : {"energy", "light", "party", "scifi", "space", "bokeh", "glow"}) {
        if (category == c) return "city";
    }
    for (std::string_view c : {"horror", "love", "cartoon", "fantasy", "vlog"}) {
        if (category == c) return "face";
    }
    return "landscape";
}

bool FilterPreset::in_category(std::string_view c) const {
    if (c == "featured") return featured;
    if (c == "all") return true;
    if (c == "new") return is_new;
    return c == category || std::find(also.begin(), also.end(), c) != also.end();
}

QmLibrary::QmLibrary(QmLibrary&& o) noexcept
    : effects(std::move(o.effects)),
      filters(std::move(o.filters)),
      problems(std::move(o.problems)),
      effect_index_(std::move(o.effect_index_)),
      filter_index_(std::move(o.filter_index_)) {}

QmLibrary QmLibrary::of(const kavro_core::library::Library& library) {
    QmLibrary q;
    for (const auto& item : library.items) {
        if (item->kind != "filter" || !item->app_id || q.filter_index_.contains(*item->app_id)) continue;
        if (auto f = filter_preset_of(*item->app_id, item->name, item->data)) {
            q.filter_index_[*item->app_id] = q.filters.size();
            q.filters.push_back(std::make_shared<const FilterPreset>(std::move(*f)));
        }
    }
    for (const auto& item : library.items) {
        if (item->kind != "effect" || !item->app_id || q.effect_index_.contains(*item->app_id)) continue;
        if (auto e = effect_preset_of(*item->app_id, item->name, item->data)) {
            if (auto drawn = effects::resolve::resolve_item(*e, {}, "normal", 0, 1, 1); !drawn)
                q.problems.push_back(fmt::format("The effect \"{}\" cannot be drawn and is left out ({}).",
                                                 e->name.empty() ? e->id : e->name, drawn.error().message));
            q.effect_index_[*item->app_id] = q.effects.size();
            q.effects.push_back(std::make_shared<const VideoEffectPreset>(std::move(*e)));
        }
    }
    return q;
}

std::shared_ptr<const VideoEffectPreset> QmLibrary::effect(std::string_view engine_id) const {
    auto it = effect_index_.find(std::string(engine_id));
    return it == effect_index_.end() ? nullptr : effects[it->second];
}

std::shared_ptr<const FilterPreset> QmLibrary::filter(std::string_view engine_id) const {
    auto it = filter_index_.find(std::string(engine_id));
    return it == filter_index_.end() ? nullptr : filters[it->second];
}

std::shared_ptr<const grade::pack::Packed> QmLibrary::packed(std::string_view engine_id, double strength) const {
    const auto f = filter(engine_id);
    if (!f) return nullptr;
    const std::string key = std::string(engine_id) + "@" + strength_text(strength);
    std::lock_guard lock(cache_lock_);
    for (const auto& [k, p] : cache_) {
        if (k == key) return p;
    }
    const double s = std::isnan(strength) ? 1 : std::min(strength, 1.0);
    auto made = std::make_shared<const grade::pack::Packed>(grade::pack::pack_stage(f->grade, s));
    cache_.emplace_back(key, made);
    if (cache_.size() > 32) cache_.pop_front();
    return made;
}

std::shared_ptr<const QmLibrary> library() {
    {
        std::shared_lock lock(slot_lock());
        if (slot()) return slot();
    }
    return std::make_shared<const QmLibrary>();
}

void set_library(std::shared_ptr<const QmLibrary> library) {
    std::unique_lock lock(slot_lock());
    slot() = std::move(library);
}

kavro_core::library::Library read_item_folder(const std::filesystem::path& folder,
                                              const kavro_core::library::Problems& problems) {
    kavro_core::library::Library kept = kavro_core::library::Library::open(folder, problems);
    std::vector<std::shared_ptr<const kavro_core::library::KeptItem>> items = std::move(kept.items);
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec) && entry.path().filename() != "index.json")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        if (std::filesystem::file_size(f, ec) > (4u << 20) || ec) continue;
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto parsed = json::parse(bytes);
        if (!parsed) continue;
        if (auto item = kavro_core::library::kept_item_of(*parsed)) {
            // A loose item without ids of its own is filed under its file's name.
            if (item->id.empty()) item->id = f.stem().string();
            items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
        }
    }
    kavro_core::library::Library lib = kavro_core::library::Library::from_items(std::move(items));
    lib.folder = folder;
    return lib;
}

std::vector<std::string> install(const kavro_core::library::Library& items) {
    auto installed = std::make_shared<const QmLibrary>(QmLibrary::of(items));
    auto problems = installed->problems;
    set_library(std::move(installed));
    return problems;
}

}  // namespace kavro_qm::library
