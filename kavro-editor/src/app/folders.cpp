/*
 * Settles where an edition keeps its data and its projects: an override from the environment wins,
 * then for projects a root chosen earlier, then the default under the home folder.
 * Folders::resolve leads the way, and for flavor 0 without overrides it moves what the legacy
 * folders hold before it looks anything up. That order matters, because the move can bring files
 * into the very data folder that is then asked for the chosen root.
 */
#include "kavro_editor/app/folders.h"

#include <system_error>

#include "kavro_editor/flavor.h"
#include "kavro_editor/storage.h"
#include "kavro_os/folders.h"

namespace kavro_editor::app {
namespace {

namespace fs = std::filesystem;

// The search resumes after the inserted text, so a replacement that contains the old text, such as
// "a" to "ab", is not replaced again. An empty search text would match everywhere and never
// finish.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

void write_plain(const fs::path& file, const std::string& text) {
    if (std::FILE* f = std::fopen(file.c_str(), "we")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// Projects move whatever state the preferences are in. The data folder moves when the old one has
// preferences and the new one has none, so a later start does not touch data already in use.
void migrate(const fs::path& home, const std::optional<std::string>& xdg) {
    const fs::path base = kavro_os::folders::app_data_base(home, xdg);
    const fs::path docs = kavro_os::folders::documents(home);
    const auto names = edition_names(0);
    const fs::path old_data = base / LEGACY_DATA;
    const fs::path new_data = base / names.data;
    const fs::path old_projects = docs / LEGACY_PROJECTS;
    const fs::path new_projects = docs / names.projects;
    std::error_code ec;
    if (fs::is_directory(old_projects, ec)) {
        move_legacy_entries(old_projects, new_projects);
        if (fs::is_empty(old_projects, ec) && !ec) {
            fs::remove(old_projects, ec);
        }
    }
    const bool old_prefs = fs::is_regular_file(old_data / "kavro-editor.json", ec);
    // The link itself is looked at, so even a dangling link counts as preferences already there.
    const bool new_prefs = fs::exists(fs::symlink_status(new_data / "kavro-editor.json", ec));
    if (!old_prefs || new_prefs) {
        return;
    }
    move_legacy_entries(old_data, new_data);
    // Preferences that came along may still hold paths under the old projects folder.
    if (auto prefs = kavro_os::folders::read_text(new_data / "kavro-editor.json")) {
        replace_all(*prefs, old_projects.string(), new_projects.string());
        write_plain(new_data / "kavro-editor.json", *prefs);
    }
    if (auto root = kavro_os::folders::read_text(new_data / "projects-root.txt")) {
        constexpr std::string_view SPACE = " \t\r\n\f\v";
        const auto first = root->find_first_not_of(SPACE);
        const auto trimmed =
            first == std::string::npos ? std::string() : root->substr(first, root->find_last_not_of(SPACE) - first + 1);
        // The whole trimmed text must match: "/old\n" trims to "/old" and is rewritten, while a
        // root elsewhere stays as it is.
        if (trimmed == old_projects.string()) {
            write_plain(new_data / "projects-root.txt", new_projects.string());
        }
    }
}

}  // namespace

FolderEnv FolderEnv::current() {
    using kavro_os::folders::env;
    return {env("HOME"), env("KAVRO_USER_DATA"), env("KAVRO_PROJECTS_ROOT"), env("XDG_DATA_HOME")};
}

EditionNames edition_names(std::uint8_t flavor) {
    const auto& e = flavor::edition(flavor);
    return {e.data_folder.data(), e.projects_folder.data()};
}

Folders Folders::from_env_args() { return resolve(FolderEnv::current(), flavor::FLAVOR.load()); }

namespace {

// The folders of an edition as the environment names them, touching nothing on the disk.
Folders locate(const FolderEnv& env, std::uint8_t flavor) {
    const fs::path home = env.home ? fs::path(*env.home) : fs::path(".");
    const auto names = edition_names(flavor);
    Folders f;
    // Set before the projects, since the chosen root is looked up by this folder.
    f.data = env.user_data ? fs::path(*env.user_data)
                           : kavro_os::folders::app_data_base(home, env.xdg_data_home) / names.data;
    if (env.projects_root) {
        f.projects = *env.projects_root;
    } else if (auto chosen = storage::chosen_root(f.data)) {
        f.projects = *chosen;
    } else {
        f.projects = kavro_os::folders::documents(home) / names.projects;
    }
    return f;
}

}  // namespace

Folders Folders::resolve(const FolderEnv& env, std::uint8_t flavor) {
    const fs::path home = env.home ? fs::path(*env.home) : fs::path(".");
    if (!env.user_data && !env.projects_root && flavor == 0) {
        migrate(home, env.xdg_data_home);
    }
    Folders f = locate(env, flavor);
    // With a projects root from the environment both editions get the same folder, and
    // other_projects stays unset.
    const fs::path other = locate(env, flavor == 0 ? 1 : 0).projects;
    if (other != f.projects) f.other_projects = other;
    return f;
}

// Nothing in the target is overwritten: an entry whose name is taken there stays in the source. A
// source that cannot be opened returns before the target is created.
void move_legacy_entries(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) {
        return;
    }
    kavro_os::folders::create_all(target);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            break;
        }
        const auto name = it->path().filename();
        if (name == "mcp.sock") {
            continue;
        }
        std::error_code exists_ec;
        if (fs::exists(fs::symlink_status(target / name, exists_ec))) {
            continue;
        }
        std::error_code rename_ec;
        fs::rename(it->path(), target / name, rename_ec);
    }
}

}  // namespace kavro_editor::app
