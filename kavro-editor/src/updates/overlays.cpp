#include "kavro_editor/updates/overlays.h"

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/updates/beta.h"
#include "kavro_editor/updates/card.h"
#include "kavro_editor/updates/front.h"
#include "kavro_editor/updates/notes.h"
#include "kavro_net/update.h"

namespace kavro_editor::updates {

void open_download(app::PageServices& app, std::string_view url) {
    if (kavro_net::update::is_update_url(url)) app.dialogs().open_address(std::string(url));
}

whats_new::WhatsNew whats_new_of(const app::PageServices& app) { return {app.folders().data, KAVRO_VERSION}; }

void overlays(app::PageServices& app, const kavro_editor::ui::Ui& ui, const kavro_editor::ui::Rect& screen, float top,
              bool escaped, Updates* front, bool busy) {
    ui::UpdateUi& state = app.update_window();
    // While the beta window is open it is the only update overlay.
    if (state.beta.open) {
        beta::window(app, ui, screen, escaped);
        return;
    }
    const UpdateStatus status = front != nullptr ? front->status() : UpdateStatus{};
    ui::follow(state.card, status);
    std::optional<whats_new::Pending>& pending = app.pending_notes();
    if (!state.notes_checked && !state.open && pending) {
        state.open = ui::AfterUpdate{pending->version, pending->notes};
        state.notes_checked = true;
    }
    if (state.open) {
        const ui::NotesReport report =
            ui::notes_window(ui, app.palette(), screen, *state.open, status, busy, state.earlier, escaped);
        if (report.install && front != nullptr) (void)front->install(busy);
        if (report.closed) {
            if (std::holds_alternative<ui::AfterUpdate>(*state.open)) {
                whats_new_of(app).seen();
                pending.reset();
            }
            state.open.reset();
            state.earlier = false;
        }
        // The card waits while notes are open.
        return;
    }
    // The settings window's own controls (its ✕ among them) lie in the card's corner: the card waits while it is
    // open, and its About page says what the updater found meanwhile.
    if (front == nullptr || app.sheets().settings_page()) return;
    const auto content = ui::card_content(state.card, status, busy);
    if (!content) return;
    switch (ui::card(ui, app.palette(), screen, top, *content, busy)) {
        case ui::CardAct::None:
            break;
        case ui::CardAct::Later:
            state.card.dismissed = content->key;
            break;
        case ui::CardAct::WhatsNew:
            state.open = ui::Update{};
            break;
        case ui::CardAct::TryAgain:
            front->check(false);
            break;
        case ui::CardAct::Restart:
            (void)front->install(busy);
            break;
    }
}

}  // namespace kavro_editor::updates
