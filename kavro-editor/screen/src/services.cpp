#include "kavro_editor/services.h"

namespace kavro_editor::services {
namespace {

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

std::optional<MenuHandle> install_menu() { return std::nullopt; }

}  // namespace kavro_editor::services
