// A cut's canvas: read through the look reader, written through the look writer, one step each.
#include "kavro_editor/editor/cut_canvas.h"

#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::cut_canvas {

namespace looks = kavro_core::looks;

// Reads and writes the canvas kept in a cut's extra values, for one cut or for the whole track. An
// index past the end reads as nothing and writes nothing. Setting an empty canvas goes through the
// same writer as setting a real one, and applying to all is a single edit.
std::optional<looks::Canvas> canvas_of_cut(const Session& s, std::size_t index) {
    const auto& items = s.doc.project.items;
    if (index >= items.size()) return std::nullopt;
    return looks::item_canvas(items[index].extra.get());
}

bool set_cut_canvas(Session& s, std::size_t index, const std::optional<looks::Canvas>& canvas,
                    std::string_view merge_key) {
    if (index >= s.doc.project.items.size()) return false;
    return s.change_extra(details::Cut{index}, "Canvas", merge_key,
                          [&canvas](kavro_core::json::Object& extra) { looks::set_canvas(extra, canvas); });
}

bool apply_canvas_to_all(Session& s, const std::optional<looks::Canvas>& canvas) {
    return s.edit({.label = "Canvas on every cut"}, [&canvas](Snapshot next) {
        for (std::size_t i = 0; i < next.items.size(); ++i) {
            const auto& cut = next.items[i];
            if (!cut.shot().visual) continue;
            // When clearing, a cut may hold a canvas entry that reads as none; it is not skipped,
            // so the entry goes too. Skipping the cuts that already match leaves their extra
            // values untouched.
            if (looks::item_canvas(cut.extra.get()) == canvas && (canvas || !looks::holds_canvas(cut.extra.get()))) {
                continue;
            }
            auto& kept = next.items.edit(i).extra.edit();
            looks::set_canvas(kept, canvas);
        }
        return next;
    });
}

}  // namespace kavro_editor::editor::cut_canvas
