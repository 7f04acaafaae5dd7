#include "kavro_editor/updates/overlays.h"

#include "kavro_editor/app/app.h"
#include "kavro_editor/updates/notes.h"

namespace kavro_editor::updates {

whats_new::WhatsNew whats_new_of(const app::KavroApp& app) { return {app.folders().data, KAVRO_VERSION}; }

void overlays(app::KavroApp& app, const kavro_editor::ui::Ui& ui, const kavro_editor::ui::Rect& screen, bool escaped) {
    ui::UpdateUi& state = app.update_ui;
    if (!state.notes_checked && !state.open && app.notes_pending) {
        state.open = ui::AfterUpdate{app.notes_pending->version, app.notes_pending->notes};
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
        app.notes_pending.reset();
    }
    state.open.reset();
    state.earlier = false;
}

}  // namespace kavro_editor::updates
