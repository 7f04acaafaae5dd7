#include "kavro_editor/crash_reports.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kavro_editor/os.h"
#include "kavro_os/crash_hook.h"
#include "kavro_os/folders.h"

namespace kavro_editor::crash_reports {
namespace {

// Made once at install, read by the hook while the process crashes.
struct Hooked {
    kavro_core::crash::CrashStore store;
    kavro_core::crash::CrashFacts facts;
};
Hooked* HOOKED = nullptr;

// The page, written by the UI thread and read by a crashing thread: a fixed buffer and its length, so that the
// reader never follows a pointer that is being replaced. A torn read gives a garbled page at worst, which the
// report's page rule cuts down or drops.
std::array<char, 256> PAGE{};
std::atomic<std::size_t> PAGE_LEN{0};

void write_report(std::string_view reason, std::string_view detail) {
    if (HOOKED == nullptr) {
        return;
    }
    const std::size_t len = std::min(PAGE_LEN.load(), PAGE.size());
    auto facts = HOOKED->facts;
    facts.now = std::chrono::system_clock::now();
    const auto report = kavro_core::crash::crash_record(kavro_core::crash::CrashKind::Main, reason, std::nullopt,
                                                        std::string_view(PAGE.data(), len), detail, facts);
    HOOKED->store.keep_now(report);
    const std::string_view first = detail.substr(0, detail.find('\n'));
    std::fprintf(stderr, "kavro: panic: %.*s\n", static_cast<int>(first.size()), first.data());
}

}  // namespace

std::string_view version() { return KAVRO_VERSION; }

void install(const std::filesystem::path& data_folder) {
    kavro_os::folders::create_all(data_folder);
    const auto system = os::system_version();
    const char* home = std::getenv("HOME");
    static Hooked hooked{store_of(data_folder),
                         {std::string(version()),
                          system.version.empty() ? system.name : system.name + " " + system.version,
                          home != nullptr && *home != '\0' ? std::optional<std::string>(home) : std::nullopt,
                          {}}};
    hooked.store = store_of(data_folder);
    HOOKED = &hooked;
    kavro_os::crash_hook::install(write_report);
}

void set_page(std::string_view page) {
    const std::size_t n = std::min(page.size(), PAGE.size());
    PAGE_LEN.store(0);
    std::copy_n(page.data(), n, PAGE.data());
    PAGE_LEN.store(n);
}

kavro_core::crash::CrashStore store_of(const std::filesystem::path& data_folder) {
    return {data_folder / std::string(kavro_core::crash::FILE_NAME), std::chrono::system_clock::now()};
}

}  // namespace kavro_editor::crash_reports
