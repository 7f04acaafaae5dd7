/*
 * Builds lookup tables of clips, transitions and effects from a core library and publishes them
 * process-wide as an immutable snapshot. Readers take a shared pointer to the current snapshot, so
 * a later swap leaves the one they hold intact. Ids of failed programs are gathered separately,
 * under their own mutex.
 */
#include "kavro_render/lab/library.h"

#include "kavro_core/transitions.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>

namespace kavro_render::lab {

namespace {

// Guards every access to `slot()`: shared to copy the pointer, exclusive to replace it.
std::shared_mutex& slot_lock() {
    static std::shared_mutex lock;
    return lock;
}
std::shared_ptr<const LabLibrary>& slot() {
    static std::shared_ptr<const LabLibrary> current;
    return current;
}

}  // namespace

LabLibrary LabLibrary::of(const kavro_core::library::Library& library) {
    LabLibrary out;
    for (const auto& item : library.items) {
        // The prefix is 10 characters long, so "anim:clip:spin" is kept as "spin".
        if (item && item->kind == "animation" && item->app_id && item->app_id->starts_with("anim:clip:"))
            out.clips.insert(item->app_id->substr(10));
    }
    for (const auto& item : library.items) {
        if (!item || item->kind != "transition" || item->origin != "builtin" || !item->app_id) continue;
        const std::string& name = *item->app_id;
        // The first usable item with an id wins. One whose entry can't be read is skipped before
        // it is indexed, so a later duplicate may still fill the id.
        if (out.transition_index.contains(name)) continue;
        KeptTransition kept{name, item->name, nullptr};
        // Classic transitions keep a null `entry`, which users of `KeptTransition` must expect.
        if (!kavro_core::transitions::classic(name)) {
            auto entry = lab_entry_of(*item);
            if (!entry) continue;
            kept.entry = std::make_shared<const LabEntry>(std::move(*entry));
        }
        // The index takes the size before the push, which is the new element's position; keep this
        // order.
        out.transition_index.emplace(name, out.transitions.size());
        out.transitions.push_back(std::move(kept));
    }
    for (const auto& item : library.items) {
        if (!item || item->kind != "effect" || item->origin != "builtin" || !item->app_id) continue;
        const std::string& name = *item->app_id;
        if (name.starts_with("qm:") || out.effect_index.contains(name)) continue;
        auto imp = LabImpl::of(item->data, item->version);
        if (!imp) continue;
        out.effect_index.emplace(name, out.effects.size());
        out.effects.push_back(KeptEffect{name, item->name, kavro_core::programs::effect_group(item->group),
                                         std::make_shared<const LabImpl>(std::move(*imp))});
    }
    return out;
}

// The pointer refers into this library's vector, so the caller must keep the library alive while
// using it. Null means an unknown name.
const KeptTransition* LabLibrary::kept(std::string_view name) const {
    const auto it = transition_index.find(std::string(name));
    return it == transition_index.end() ? nullptr : &transitions[it->second];
}

const KeptEffect* LabLibrary::effect(std::string_view name) const {
    const auto it = effect_index.find(std::string(name));
    return it == effect_index.end() ? nullptr : &effects[it->second];
}

std::shared_ptr<const LabLibrary> library() {
    {
        std::shared_lock lock(slot_lock());
        if (slot()) return slot();
    }
    // With nothing published, callers get an empty library, never null.
    return std::make_shared<const LabLibrary>();
}

void set_library(std::shared_ptr<const LabLibrary> library) {
    std::unique_lock lock(slot_lock());
    slot() = std::move(library);
}

namespace {

// `noted` remembers ids for good, while `fresh` holds those not yet taken.
struct Failures {
    std::mutex mutex;
    std::unordered_set<std::string> noted;
    std::vector<std::string> fresh;
};
Failures& failures() {
    static Failures f;
    return f;
}

}  // namespace

void note_failed_program(std::string_view id) {
    auto& f = failures();
    const std::lock_guard lock(f.mutex);
    // An id noted twice is reported once, even if `take_failed_programs` ran in between.
    if (f.noted.insert(std::string(id)).second) f.fresh.emplace_back(id);
}

std::vector<std::string> take_failed_programs() {
    auto& f = failures();
    const std::lock_guard lock(f.mutex);
    return std::exchange(f.fresh, {});
}

}  // namespace kavro_render::lab
