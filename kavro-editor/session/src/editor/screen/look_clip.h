// The screen recording's clip a look edit is aimed at, shared by the look's and the click sounds' edits.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "kavro_editor/editor/screen_look.h"

namespace kavro_editor::editor::screen_look::detail {

// Calls `f` with the target clip as a `Shown` and its visual; false without such a clip.
template <class F>
bool with_clip(const SessionClips& session, const details::Target& target, F&& f) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = session.doc.project.items;
        if (cut->index >= items.size()) return false;
        const kavro_core::model::Item& item = items[cut->index];
        if (!item.shot().visual) return false;
        f(kavro_core::model::shown(item), *item.shot().visual);
        return true;
    }
    if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id != layer->id) continue;
            f(kavro_core::model::shown(o), o.visual);
            return true;
        }
    }
    return false;
}

}  // namespace kavro_editor::editor::screen_look::detail
