#pragma once
// What the text Motion tab (motion.cpp) and its settings rows (motion_settings.cpp) share: the phases, one layer's
// motion slots as the page reads and writes them, and the chosen motion's settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/shapes/edits.h"
#include "kavro_editor/editor/text/motion.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_text/edits.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::text::motion::parts {

namespace json = kavro_core::json;

struct Phase {
    std::string_view key, name, heading;
};

// One layer's motion slots as the page reads and writes them: a title's, or a live shape's (which keeps the same
// slots in its own graphic and moves only whole).
struct Layer {
    Session& state;
    std::string_view id;
    const json::Object& graphic;
    double length;  ///< seconds on the timeline
    bool shape = false;

    const json::Object* slot(std::string_view phase) const {
        const json::Value* v = graphic.if_contains(phase);
        return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
    }
    // Puts `slot` (or null, taking the phase off) into the phase: one step.
    bool put(std::string_view phase, json::Value slot, std::optional<std::string_view> merge_key = std::nullopt) const {
        if (shape) {
            std::optional<json::Value> kept;
            if (!slot.is_null()) kept = std::move(slot);
            return shapes::change_shape(state, id, {{std::string(phase), std::move(kept)}}, merge_key);
        }
        kavro_text::edits::TextPatch p;
        (phase == "loop" ? p.loop : phase == "out" ? p.out : p.in) = std::move(slot);
        return titles::change_text(state, id, p, merge_key);
    }
    // The phase's slot with one key set.
    void set(std::string_view phase, std::string_view key, json::Value value,
             std::optional<std::string_view> merge_key = std::nullopt) const {
        json::Object copy = slot(phase) != nullptr ? *slot(phase) : json::Object{};
        copy[key] = std::move(value);
        (void)put(phase, json::Value(std::move(copy)), merge_key);
    }
};

// The chosen motion's settings under its name; the height used.
float settings(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step, const Layer& layer, const Phase& phase,
               const kavro_text::registry::MotionEntry& m, const json::Object& slot, float x, float y, float w);

}  // namespace kavro_editor::editor::text::motion::parts
