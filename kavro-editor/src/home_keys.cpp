#include "kavro_editor/home_keys.h"

#include <algorithm>

#include "kavro_editor/app/page_services.h"
#include "kavro_editor/editor/keymap.h"

namespace kavro_editor::keys {
namespace {

// Whether `key` was pressed: exactly that combination, or for `any_modifiers` with any modifiers before it.
bool pressed(std::span<const std::string> keys, std::string_view key, bool any_modifiers) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
        if (k == key) {
            return true;
        }
        return any_modifiers && k.size() > key.size() && k.ends_with(key) && k[k.size() - key.size() - 1] == '+';
    });
}

// Whether one of the keys of `command` was pressed.
bool pressed(std::span<const std::string> keys, ProjectCommand command) {
    return std::any_of(std::begin(PROJECT_KEYS), std::end(PROJECT_KEYS), [&](const ProjectKey& row) {
        return row.command == command && pressed(keys, row.combo, row.any_modifiers);
    });
}

// The project the keys act on: the one of the open card menu, else the one under the pointer.
std::optional<std::string> target(const app::HomeUi& home) {
    if (home.home_menu) {
        if (const auto* card = std::get_if<app::menu::Card>(&*home.home_menu)) {
            return card->id;
        }
    }
    return home.hovered;
}

}  // namespace

std::string hint(ProjectCommand command) {
    const auto* row = std::find_if(std::begin(PROJECT_KEYS), std::end(PROJECT_KEYS),
                                   [&](const ProjectKey& key) { return key.command == command; });
    return row == std::end(PROJECT_KEYS) ? std::string() : editor::keymap::combo_label(row->combo);
}

void handle(app::PageServices& app, std::span<const std::string> keys) {
    app::HomeUi& home = app.home_ui();
    if (keys.empty() || (ui::keyboard_taken() && !home.palette_open)) {
        return;
    }
    if (pressed(keys, "Mod+Comma", false)) {
        app.sheets().open_settings(1);
        return;
    }
    if (pressed(keys, "Escape", true)) {
        if (home.palette_open) {
            home.palette_open = false;
        } else if (app.brand_ui()) {
            app.brand_ui().reset();
        } else if (home.home_menu) {
            home.home_menu.reset();
        } else if (home.confirm) {
            home.confirm.reset();
        } else if (app.trash_open()) {
            app.open_trash(false);
        }
        return;
    }
    if (pressed(keys, "Mod+KeyK", false)) {
        if (home.palette_open) {
            home.palette_open = false;
        } else {
            home.open_palette();
        }
        return;
    }
    if (home.palette_open || home.confirm || !std::holds_alternative<app::page::Home>(app.page())) {
        return;
    }
    if (pressed(keys, "Mod+KeyN", false)) {
        app.create_empty();
        return;
    }
    const auto id = target(home);
    if (!pressed(keys, ProjectCommand::Trash)) {
        if (!id) {
            return;
        }
        if (pressed(keys, ProjectCommand::Open)) {
            home.home_menu.reset();
            app.open(*id);
        } else if (pressed(keys, ProjectCommand::Rename)) {
            home.home_menu.reset();
            const auto& list = app.home_projects();
            const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == *id; });
            home.renaming = app::Renaming{*id, it == list.end() ? std::string() : it->name};
        } else if (pressed(keys, ProjectCommand::Duplicate)) {
            home.home_menu.reset();
            app.duplicate(*id);
        } else if (pressed(keys, ProjectCommand::Export)) {
            home.home_menu.reset();
            app.export_project(*id);
        }
        return;
    }
    std::vector<std::string> ids(home.picked.begin(), home.picked.end());
    if (ids.empty() && id) {
        ids.push_back(*id);
    }
    if (!ids.empty()) {
        home.home_menu.reset();
        home.confirm = app::confirm::Trash{std::move(ids)};
    }
}

}  // namespace kavro_editor::keys
