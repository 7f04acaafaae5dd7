#include "kavro_editor/services.h"

#include <fmt/format.h>

namespace kavro_editor::services {
namespace {

class NoCloud final : public Cloud {
  public:
    bool running() const override { return false; }
    void saw(const std::vector<std::pair<std::string, std::string>>&) override {}
    void open_dialog() override {}
    std::optional<kavro_net::cloud::CloudStatus> status(std::string_view) const override { return std::nullopt; }
    bool enabled() const override { return false; }
    void set_enabled(bool) override {}
    std::optional<std::string> usage_words(bool) override { return std::nullopt; }
    void back_up(std::string_view) override {}
};

class NoSheets final : public Sheets {
  public:
    void open_settings(int) override {}
    std::optional<int> settings_page() const override { return std::nullopt; }
};

}  // namespace

std::string status_words(const std::optional<kavro_net::cloud::CloudStatus>& status) {
    using kavro_net::cloud::Kind;
    if (!status) return "Not saved yet";
    switch (status->kind) {
        case Kind::Saving:
            return "Saving\u2026";
        case Kind::Saved:
            return "Saved to account";
        case Kind::WillRetry:
            return "Will save when online";
        case Kind::Full:
            return "Account full";
        case Kind::NotSignedIn:
            return "Not saved: signed out";
        case Kind::Off:
            return "Saving off";
        case Kind::Failed:
            // A project that can't be backed up says why.
            return status->note && !status->note->empty() ? fmt::format("Not saved: {}", *status->note)
                                                          : std::string("Not saved");
        case Kind::Removed:
            return std::string(REMOVED_WORDS);
    }
    return "Not saved yet";
}

std::string account_words(const Cloud& cloud, bool server_set, std::string_view id) {
    if (const auto status = cloud.status(id)) return status_words(status);
    // With no backup running nothing will save it: the words say why rather than promise a save.
    if (!cloud.running()) return server_set ? "Not saved: not signed in" : "Not saved: no account server";
    if (!cloud.enabled()) return "Saving off";
    return "Not saved yet";
}

std::unique_ptr<Cloud> no_cloud() { return std::make_unique<NoCloud>(); }
std::unique_ptr<Sheets> no_sheets() { return std::make_unique<NoSheets>(); }

std::optional<MenuHandle> install_menu() { return std::nullopt; }

}  // namespace kavro_editor::services
