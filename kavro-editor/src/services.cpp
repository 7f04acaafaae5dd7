/*
 * Stands in for the updater and the menu with versions that do nothing: no update is installed or
 * required, and install_menu gives no handle.
 */
#include "kavro_editor/services.h"

namespace kavro_editor::services {
namespace {

class NoUpdates final : public Updates {
public:
    bool install_on_quit() override { return false; }
    void note(std::string_view) override {}
    void tick(bool) override {}
    std::optional<std::string> must_update() const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<Updates> no_updates() { return std::make_unique<NoUpdates>(); }

std::optional<MenuHandle> install_menu() { return std::nullopt; }

} // namespace kavro_editor::services
