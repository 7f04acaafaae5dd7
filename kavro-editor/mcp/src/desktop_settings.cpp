// The desktop AI app's settings file: where it is, the entry that starts Kavro's server, and adding that entry
// while keeping every other one as it is (a backup first, the write atomic, given up on a file that keeps changing).
#include "kavro_editor/mcp/connect.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <ctime>
#include <system_error>

#include "kavro_core/json.h"
#include "kavro_os/fs.h"
#include "kavro_os/keep.h"

namespace kavro_editor::mcp::connect {

namespace bj = boost::json;
namespace fs = std::filesystem;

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

namespace {

// The settings file as it is now: its text (none: no file) and what identifies this version of it.
struct Settings {
    std::optional<std::string> text;
    std::optional<kavro_os::Identity> version;
    std::optional<kavro_os::Access> access;
};

tl::expected<Settings, McpError> read_settings(const fs::path& file) {
    Settings s;
    s.version = kavro_os::identity(file);
    s.access = kavro_os::access_of(file);
    auto text = kavro_os::read_all(file, MAX_SETTINGS_BYTES);
    if (text) {
        s.text = std::move(*text);
        if (s.access && (s.access->mode & S_IWUSR) == 0) {
            return tl::make_unexpected(mcp_error("read-only", std::string(READ_ONLY)));
        }
        return s;
    }
    std::error_code ec;
    if (text.error().code == ENOENT && fs::symlink_status(file, ec).type() == fs::file_type::not_found) {
        s.version.reset();
        return s;
    }
    if (text.error().code == EFBIG) return tl::make_unexpected(mcp_error("too-large", std::string(TOO_LARGE)));
    return tl::make_unexpected(mcp_error("unreadable", std::string(UNREADABLE)));
}

// The text with "mcpServers"."kavro" set, and the number of other servers; a sentence for what is no object of
// settings, whose every other part would be lost.
tl::expected<DesktopAddition, McpError> edited(const fs::path& file, const std::optional<std::string>& text,
                                               std::string_view program) {
    DesktopAddition a;
    a.file = file;
    a.as_read = text;
    a.program = std::string(program);
    bj::object doc;
    if (text) {
        auto parsed = kavro_core::json::parse(*text);
        if (!parsed) {
            return tl::make_unexpected(mcp_error("not-json", std::string(NOT_JSON)));
        }
        if (!parsed->is_object()) {
            return tl::make_unexpected(mcp_error("not-object", std::string(NOT_OBJECT)));
        }
        doc = std::move(parsed->as_object());
    }
    auto* servers = doc.if_contains("mcpServers");
    if (servers == nullptr) {
        servers = &(doc["mcpServers"] = bj::object{});
    } else if (!servers->is_object()) {
        return tl::make_unexpected(mcp_error("servers-not-object", std::string(SERVERS_NOT_OBJECT)));
    }
    auto& list = servers->as_object();
    a.other_servers = list.size() - (list.contains("kavro") ? 1 : 0);
    list["kavro"] = server_entry(program);
    a.new_text = kavro_core::json::to_pretty(bj::value(std::move(doc))) + "\n";
    return a;
}

// The file a link in the settings file's place names, so that the link stays.
fs::path written_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec))) {
        return file;
    }
    auto target = fs::canonical(file, ec);
    return ec ? file : target;
}

enum class Put { Done, Changed };

// Writes `text` in place of `file` whole, with the access the file had, unless the file is no longer the version
// read.
tl::expected<Put, McpError> put_settings(const fs::path& file, std::string_view text, const Settings& read) {
    const auto failed = [](const kavro_os::IoError& e) {
        return tl::make_unexpected(
            mcp_error("not-written", fmt::format("Couldn't write Claude Desktop's settings: {}", e.text)));
    };
    if (auto made = kavro_os::make_folders(file.parent_path()); !made) {
        return failed(made.error());
    }
    auto temp = kavro_os::TempFile::create(file);
    if (!temp) {
        return failed(temp.error());
    }
    if (read.access) {
        if (auto given = kavro_os::give_access(temp->fd(), *read.access); !given) {
            return failed(given.error());
        }
    }
    if (auto w = temp->write(text); !w) {
        return failed(w.error());
    }
    if (kavro_os::identity(file) != read.version) {
        return Put::Changed;
    }
    if (auto c = temp->commit(); !c) {
        return failed(c.error());
    }
    return Put::Done;
}

// Rounds of reading, keeping and writing before a file that keeps changing is given up on.
constexpr int APPLY_ROUNDS = 3;

}  // namespace

tl::expected<DesktopAddition, McpError> prepare_desktop(const fs::path& file, std::string_view program) {
    auto read = read_settings(file);
    if (!read) {
        return tl::make_unexpected(read.error());
    }
    return edited(file, read->text, program);
}

fs::path backup_of(const fs::path& file, std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    return fs::path(file.string() + fmt::format(".bak-kavro-{:%Y%m%d-%H%M%S}", local));
}

namespace {

// Whether `name` is a backup's first name for the settings file named `own`: "{own}.bak-kavro-" and the local time
// as "%Y%m%d-%H%M%S", the name its write's temporary file is made from.
bool is_backup_name(std::string_view own, std::string_view name) {
    constexpr std::string_view MARK = ".bak-kavro-";
    constexpr std::string_view SHAPE = "dddddddd-dddddd";
    if (!name.starts_with(own) || name.substr(own.size(), MARK.size()) != MARK) return false;
    const std::string_view stamp = name.substr(own.size() + MARK.size());
    if (stamp.size() != SHAPE.size()) return false;
    for (std::size_t i = 0; i < SHAPE.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (SHAPE[i] == 'd' ? !digit : stamp[i] != SHAPE[i]) return false;
    }
    return true;
}

}  // namespace

void sweep_desktop_leftovers(const fs::path& file, fs::file_time_type now) {
    // The folder is the other application's: only the names our writes make there are taken, never one of its own
    // files that merely looks like ours, and never the unmarked naming of earlier versions. The new text is written
    // beside the file a link in the settings file's place names, and only there.
    (void)kavro_os::sweep_temp_files_of(written_file(file), now);
    // A backup is written beside the settings file's own name, the link's when there is one.
    const std::string own = file.filename().native();
    (void)kavro_os::sweep_temp_files(file.parent_path(), now, kavro_os::Earlier::Keep,
                                     [&](std::string_view target) { return is_backup_name(own, target); });
}

tl::expected<void, McpError> apply_desktop(const DesktopAddition& addition,
                                           std::chrono::system_clock::time_point when) {
    const fs::path target = written_file(addition.file);
    sweep_desktop_leftovers(addition.file, fs::file_time_type::clock::now());
    for (int round = 0; round < APPLY_ROUNDS; ++round) {
        auto read = read_settings(addition.file);
        if (!read) {
            return tl::make_unexpected(read.error());
        }
        auto change = edited(addition.file, read->text, addition.program);
        if (!change) {
            return tl::make_unexpected(change.error());
        }
        if (read->text) {
            if (auto kept = kavro_os::write_new(backup_of(addition.file, when), *read->text, read->access); !kept) {
                return tl::make_unexpected(
                    mcp_error("no-backup", fmt::format("Couldn't keep a backup: {}", kept.error().text)));
            }
        }
        auto put = put_settings(target, change->new_text, *read);
        if (!put) {
            return tl::make_unexpected(put.error());
        }
        if (*put == Put::Done) {
            return {};
        }
    }
    return tl::make_unexpected(mcp_error("keeps-changing", std::string(KEEPS_CHANGING)));
}

Added desktop_state(const fs::path& file, std::string_view program) {
    const auto text = kavro_os::read_all(file, MAX_SETTINGS_BYTES);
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
