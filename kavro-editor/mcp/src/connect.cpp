#include "kavro_editor/mcp/connect.h"

#include <sys/stat.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "kavro_core/json.h"
#include "kavro_os/folders.h"

namespace kavro_editor::mcp::connect {

namespace bj = boost::json;
namespace fs = std::filesystem;

namespace {

// Writes `text` over `file` in place (so that its permissions and links stay as the person set them).
tl::expected<void, std::string> write_text(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return tl::make_unexpected(std::string(std::strerror(errno)));
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        return tl::make_unexpected(std::string("the disk refused the write"));
    }
    return {};
}

}  // namespace

bj::object server_entry(std::string_view program) {
    return bj::object{{"command", program}, {"args", bj::array{"--mcp"}}};
}

std::string entry_text(std::string_view program) {
    return kavro_core::json::to_pretty(bj::value(bj::object{{"kavro", server_entry(program)}}));
}

std::optional<fs::path> desktop_config(const std::optional<std::string>& home,
                                       const std::optional<std::string>& xdg_config_home) {
    if (xdg_config_home && fs::path(*xdg_config_home).is_absolute()) {
        return fs::path(*xdg_config_home) / "Claude" / "claude_desktop_config.json";
    }
    if (!home || home->empty() || !fs::path(*home).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*home) / ".config" / "Claude" / "claude_desktop_config.json";
}

tl::expected<DesktopAddition, std::string> prepare_desktop(const fs::path& file, std::string_view program) {
    DesktopAddition a;
    a.file = file;
    a.as_read = kavro_os::folders::read_text(file);
    bj::object doc;
    if (a.as_read) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
            return tl::make_unexpected(std::string(READ_ONLY));
        }
        auto parsed = kavro_core::json::parse(*a.as_read);
        if (!parsed) {
            return tl::make_unexpected(std::string(NOT_JSON));
        }
        if (parsed->is_object()) {
            doc = std::move(parsed->as_object());
        }
    }
    auto* servers = doc.if_contains("mcpServers");
    if (servers == nullptr || !servers->is_object()) {
        doc["mcpServers"] = bj::object{};
        servers = doc.if_contains("mcpServers");
    }
    auto& list = servers->as_object();
    a.other_servers = list.size() - (list.contains("kavro") ? 1 : 0);
    list["kavro"] = server_entry(program);
    a.new_text = kavro_core::json::to_pretty(bj::value(std::move(doc))) + "\n";
    return a;
}

fs::path backup_of(const fs::path& file, std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    return fs::path(file.string() + fmt::format(".bak-kavro-{:%Y%m%d-%H%M%S}", local));
}

tl::expected<void, std::string> apply_desktop(const DesktopAddition& addition,
                                              std::chrono::system_clock::time_point when) {
    std::error_code ec;
    if (!addition.as_read) {
        fs::create_directories(addition.file.parent_path(), ec);
    } else if (auto kept = write_text(backup_of(addition.file, when), *addition.as_read); !kept) {
        return tl::make_unexpected(fmt::format("Couldn't keep a backup: {}", kept.error()));
    }
    if (auto written = write_text(addition.file, addition.new_text); !written) {
        return tl::make_unexpected(fmt::format("Couldn't write Claude Desktop's settings: {}", written.error()));
    }
    return {};
}

Added desktop_state(const fs::path& file, std::string_view program) {
    const auto text = kavro_os::folders::read_text(file);
    if (!text) {
        return Added::No;
    }
    const auto doc = kavro_core::json::parse(*text);
    if (!doc) {
        return Added::No;
    }
    boost::system::error_code ec;
    const auto* command = doc->find_pointer("/mcpServers/kavro/command", ec);
    if (command == nullptr || !command->is_string()) {
        return Added::No;
    }
    return command->get_string() == program ? Added::Yes : Added::OtherCopy;
}

}  // namespace kavro_editor::mcp::connect
