#pragma once
// What the chat screens are drawn with: the pages' services and the few actions of the application beyond them
// (the project store, the open editor, the web transport, the settings sheet's pages). The application implements
// it; the chat never takes the application or the settings sheet itself, so that it sits below both.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/state.h"

namespace kavro_editor::chat {

class AppSide : public app::PageServices {
  public:
    using PageServices::run_command;
    /// Runs menu id `id` from the command table in force, at the toolkit clock's start.
    editor::commands::Result run_command(std::string_view id) { return run_command(id, 0); }

    /// The one web transport and the user's own service keys.
    [[nodiscard]] virtual const editor::Network& network() const = 0;
    /// The open project's editor, or null.
    [[nodiscard]] virtual editor::EditorState* editor() = 0;
    /// The project store, and the same for work that reads it off the UI thread.
    [[nodiscard]] virtual app::ProjectStore& store() = 0;
    [[nodiscard]] virtual std::shared_ptr<app::ProjectStore> shared_store() const = 0;
    /// Makes a change to the store on the next listing's job, before it lists (so after every change asked for
    /// before, in order); a refusal is toasted ("That didn’t work: …") when the listing comes in.
    virtual void change_store(app::StoreChange change) = 0;
    /// Renames project `id` of the store (listed on the home page or not: a chat's project) to the checked `name`
    /// on the next listing's job (`change_store`); a refusal says that the project keeps `old_name`.
    virtual void rename_project(std::string_view id, std::string name, std::string old_name) = 0;
    /// Asks where to write project `id`'s package (named after `name`) and writes it on a job; any project of the
    /// store, listed on the home page or not (a chat's video project).
    virtual void export_package(std::string_view id, const std::string& name) = 0;
    /// Opens the dialog of the projects on the account and starts reading them; nothing without an account.
    virtual void open_cloud_dialog() = 0;
    /// Whether the build has no account server set up (the account-bound features say so).
    [[nodiscard]] virtual bool no_account_server() const = 0;
    /// The settings page named `name` in the sheet's list ("Appearance"); none for another name.
    [[nodiscard]] virtual std::optional<int> settings_page_named(std::string_view name) const = 0;
    /// Opens the settings sheet on its service keys page, on tab `tab` when one is given (0 AI, 1 Stock pictures,
    /// 2 Music & sounds, 3 Voice).
    virtual void open_ai_keys(std::optional<std::uint8_t> tab) = 0;
};

}  // namespace kavro_editor::chat
