// The look a clip offers to "Save preset": a text title's style, or the adjustments of a cut, a layer or an
// adjustment layer.
#include <variant>

#include "kavro_core/adjust.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/effects.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/session_clips.h"

namespace kavro_editor::editor::clip_windows {
namespace {

// The adjustments the item keeps, when it holds any value that is not zero.
std::optional<PresetLook> adjust_look(const SessionClips& s, const details::Target& item) {
    const auto values = s.target_extra(item);
    if (!values) return std::nullopt;
    auto adjust = kavro_core::adjust::cleaned_adjust(*values);
    if (!adjust) return std::nullopt;
    return AdjustLook{std::move(*adjust)};
}

}  // namespace

std::optional<PresetLook> preset_look(const SessionClips& s, const details::Target& item) {
    if (const auto* cut = std::get_if<details::Cut>(&item)) {
        if (cut->index >= s.doc.project.items.size()) return std::nullopt;
        return adjust_look(s, item);
    }
    if (const auto* layer = std::get_if<details::Layer>(&item)) {
        for (const auto& o : s.doc.overlays) {
            if (o.id != layer->id) continue;
            // A title keeps its style, never its adjustments; a title without a recipe has nothing to keep.
            if (kavro_core::model::graphic_kind(o.visual) == "glyphworks") {
                const auto* recipe = kavro_core::edits::live_text::title_recipe(o);
                return recipe != nullptr ? std::optional<PresetLook>(TextLook{*recipe}) : std::nullopt;
            }
            return adjust_look(s, item);
        }
        return std::nullopt;
    }
    const auto& effect = std::get<details::Effect>(item);
    for (const auto& clip : s.doc.effects) {
        if (clip.id == effect.id) {
            return clip.kind == kavro_core::effects::LayerKind::Adjust ? adjust_look(s, item) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> preset_why(const SessionClips& s, const details::Target& item) {
    return preset_look(s, item) ? std::nullopt : std::optional<std::string>(NO_LOOK);
}

}  // namespace kavro_editor::editor::clip_windows
