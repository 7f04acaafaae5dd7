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

class NoCloud final : public Cloud {
  public:
    bool running() const override { return false; }
    void saw(const std::vector<std::pair<std::string, std::string>>&) override {}
    void open_dialog() override {}
};

class NoSheets final : public Sheets {
  public:
    void open_settings(int) override {}
    std::optional<int> settings_page() const override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<Cloud> no_cloud() { return std::make_unique<NoCloud>(); }
std::unique_ptr<Sheets> no_sheets() { return std::make_unique<NoSheets>(); }

std::unique_ptr<Updates> no_updates() { return std::make_unique<NoUpdates>(); }

std::optional<MenuHandle> install_menu() { return std::nullopt; }

}  // namespace kavro_editor::services
