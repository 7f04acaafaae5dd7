#include "kavro_editor/updates/overlays.h"

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/updates/beta.h"
#include "kavro_editor/updates/notes.h"

namespace kavro_editor::updates {

whats_new::WhatsNew whats_new_of(const app::PageServices& app) { return {app.folders().data, KAVRO_VERSION}; }

void overlays(app::PageServices& app, const kavro_editor::ui::Ui& ui, const kavro_editor::ui::Rect& screen,
              bool escaped) {
    ui::UpdateUi& state = app.update_window();
    // While the beta window is open it is the only update overlay.
    if (state.beta.open) {
        beta::window(app, ui, screen, escaped);
        return;
    }
    std::optional<whats_new::Pending>& pending = app.pending_notes();
    if (!state.notes_checked && !state.open && pending) {
        state.open = ui::AfterUpdate{pending->version, pending->notes};
        state.notes_checked = true;
    }
    if (!state.open) {
        return;
    }
    const ui::NotesReport report = ui::notes_window(ui, app.palette(), screen, *state.open, state.earlier, escaped);
    if (!report.closed) {
        return;
    }
    if (std::holds_alternative<ui::AfterUpdate>(*state.open)) {
        whats_new_of(app).seen();
        pending.reset();
    }
    state.open.reset();
    state.earlier = false;
}

}  // namespace kavro_editor::updates
