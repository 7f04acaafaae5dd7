/*
 * Turns library items into filter and effect presets that can be looked up by engine id, and keeps
 * one installed set of them for the whole process. install builds a QmLibrary from the items, puts
 * it in the shared slot and returns its problems; library() hands out that same immutable object,
 * so a reader keeps a consistent set even if another is installed meanwhile. A shared mutex guards
 * the slot, while each QmLibrary has its own mutex for the cache of packed grades.
 * read_item_folder gathers the items from a folder beforehand.
 */
#include "kavro_qm/library.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <shared_mutex>

#include <fmt/format.h>

#include "kavro_qm/effects/registry.h"
#include "kavro_qm/effects/resolve.h"

namespace kavro_qm::library {

namespace {

// to_chars writes the shortest text that reads back as the same double, whatever the locale, so
// two different strengths never share a cache key.
std::string strength_text(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

// The mutex and the slot are statics inside functions, so each is constructed on its first use,
// even if that happens while other globals are still being initialised.
std::shared_mutex& slot_lock() {
    static std::shared_mutex m;
    return m;
}
std::shared_ptr<const QmLibrary>& slot() {
    static std::shared_ptr<const QmLibrary> s;
    return s;
}

}  // namespace

// Written out by hand because a mutex cannot be moved. The new object gets a fresh lock and an
// empty cache, which costs no more than packing the grades again on demand.
QmLibrary::QmLibrary(QmLibrary&& o) noexcept
    : effects(std::move(o.effects)),
      filters(std::move(o.filters)),
      problems(std::move(o.problems)),
      effect_index_(std::move(o.effect_index_)),
      filter_index_(std::move(o.filter_index_)) {}

// The first item whose preset can be read wins an app id. An id enters its index only after its
// preset was read, so an unreadable item does not block a later readable one with the same id. The
// indexes hold positions in the vectors, which must therefore not be reordered afterwards.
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

// Returns null for an unknown filter. Otherwise the packed grade comes from the cache or is made
// while the lock is held, so threads asking for the same one at once do not pack it twice.
std::shared_ptr<const grade::pack::Packed> QmLibrary::packed(std::string_view engine_id, double strength) const {
    const auto f = filter(engine_id);
    if (!f) return nullptr;
    const std::string key = std::string(engine_id) + "@" + strength_text(strength);
    std::lock_guard lock(cache_lock_);
    for (const auto& [k, p] : cache_) {
        if (k == key) return p;
    }
    // A NaN strength counts as full strength, and anything above 1 is cut to 1. The key is made
    // from the strength as given, so 1 and 1.5 take two entries with the same content.
    const double s = std::isnan(strength) ? 1 : std::min(strength, 1.0);
    auto made = std::make_shared<const grade::pack::Packed>(grade::pack::pack_stage(f->grade, s));
    cache_.emplace_back(key, made);
    // Drops the entry that was added first, not the one used least recently. A caller still
    // holding that grade keeps it alive through its shared pointer.
    if (cache_.size() > 32) cache_.pop_front();
    return made;
}

// Never returns null: while nothing is installed, each call gives a new empty library.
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
    // The order of directory iteration is unspecified. Sorting gives from_items the loose files in
    // the same order on every run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Files above 4 MiB are skipped before reading, as are those whose size cannot be found
        // out.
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
    // Copied before the pointer is moved into the slot, because installed is null after that.
    auto problems = installed->problems;
    set_library(std::move(installed));
    return problems;
}

}  // namespace kavro_qm::library
