// The storage acts of the application: the projects folder chosen by the user, the cache emptied on request and
// kept within its limits at start, the data folder (and the desktop AI app's settings folder) rid of what interrupted
// writes left, the space the program uses, and the brand kit kept in the presets folder.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_core/chats.h"
#include "kavro_core/library_uses/uses.h"
#include "kavro_core/presets_folder.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/brand_card.h"
#include "kavro_editor/chat/rows.h"
#include "kavro_editor/cloud/hub.h"
#include "kavro_editor/editor/yours.h"
#include "kavro_editor/mcp/connect.h"
#include "kavro_editor/storage.h"
#include "kavro_editor/updates/whats_new.h"
#include "kavro_net/account.h"
#include "kavro_os/audio.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_starter/install.h"

namespace kavro_editor::app {

namespace {

// The files written directly in the data folder through temporary files beside them. A file newly kept there joins
// this list, or what a killed write of it leaves stays.
constexpr std::array<std::string_view, 8> DATA_FILES = {
    prefs::FILE_NAME,
    storage::ROOT_FILE,
    cloud::SWITCH_FILE,
    chat::rows::PINNED_PROJECTS,
    updates::whats_new::FILE_NAME,
    kavro_net::account::DEVICE_FILE,
    kavro_core::presets_folder::CHOICE_FILE,
    kavro_core::library_uses::USES_FILE,
};

// Whether `name` is a chat's file name, "{chat id}.json", as the chats of no project are kept.
bool is_chat_file(std::string_view name) {
    constexpr std::string_view JSON = ".json";
    return name.ends_with(JSON) && kavro_core::chats::is_chat_id(name.substr(0, name.size() - JSON.size()));
}

// What writes killed with the program left in the data folder and its "chats", by the names those writes make.
// The folder is the program's own, so the unmarked naming of earlier versions is taken too; yet it may be one the
// person chose, where other files live beside ours.
kavro_os::Swept sweep_data_leftovers(const std::filesystem::path& data, std::filesystem::file_time_type now) {
    constexpr auto EARLIER = kavro_os::Earlier::Remove;
    auto swept = kavro_os::sweep_temp_files(data, now, EARLIER, [](std::string_view target) {
        return std::find(DATA_FILES.begin(), DATA_FILES.end(), target) != DATA_FILES.end();
    });
    swept += kavro_os::sweep_temp_files(data / "chats", now, EARLIER, is_chat_file);
    return swept;
}

}  // namespace

void KavroApp::tidy_data_at_start() {
    const auto settings = prefs::edit_settings(prefs_);
    auto desktop =
        mcp::connect::desktop_config(kavro_os::folders::env("HOME"), kavro_os::folders::env("XDG_CONFIG_HOME"));
    auto tidy = [data = folders_.data, days = settings.cache_days, gb = settings.cache_limit_gb,
                 desktop = std::move(desktop)] {
        const auto now = std::filesystem::file_time_type::clock::now();
        // The preferences, the other files kept directly in the data folder and the chats of no project are
        // written through temporary files beside them; a write killed with the program leaves its file there.
        const auto swept = sweep_data_leftovers(data, now);
        if (swept.files > 0) {
            applog::line(fmt::format("removed {} temporary files ({}) that interrupted writes left", swept.files,
                                     storage::size_words(swept.bytes)));
        }
        (void)storage::clean_cache(data / "cache", days, gb, now);
        // A change of the desktop AI app's settings killed with the program leaves its temporary file beside them.
        if (desktop) {
            mcp::connect::sweep_desktop_leftovers(*desktop, now);
        }
    };
    // Files only, and nothing waits for it: the first frame never does.
    jobs_.start({}, [tidy = std::move(tidy)](const std::stop_token&) { tidy(); });
}

void KavroApp::pick_projects_folder() {
    const auto folder = dialogs_.pick_projects_folder();
    if (!folder || *folder == folders_.projects || kavro_core::presets_folder::same(*folder, folders_.projects)) {
        return;
    }
    if (auto chosen = storage::choose_root(folders_.data, *folder); !chosen) {
        toast(fmt::format("Couldn\u2019t use that folder: {}", chosen.error().message), true);
        return;
    }
    set_projects_root(*folder);
    toast(fmt::format("Projects now in {}", folder->string()), false);
}

void KavroApp::clear_cache(std::function<void()> then) {
    jobs_.run(waker(), [cache = folders_.data / "cache", then = std::move(then)] {
        const std::uint64_t freed = storage::clear_cache(cache);
        if (then) {
            then();
        }
        return Done{done::Said{fmt::format("Cache cleared \u2014 {} freed", storage::size_words(freed))}};
    });
}

void KavroApp::remove_library_downloads(std::function<void()> then) {
    if (library_removing_->exchange(true)) return;
    // The service writes into the library folder: it leaves before anything there is deleted, and is not started
    // again until the starter library is back.
    auto stopped = net_.library.stop();
    jobs_.run(waker(), [stopped = std::move(stopped), folder = folders_.data / "library", live = net_.library.live(),
                        removing = library_removing_, then = std::move(then)] {
        if (stopped && !stopped->wait_ended(std::chrono::seconds(60))) {
            removing->store(false, std::memory_order_release);
            return Done{
                done::Said{"The library is still being downloaded, so nothing was removed. Try again in a "
                           "moment."}};
        }
        // What the library service keeps by itself stays (deleted, it would come back as soon as the service starts
        // again): what the downloads take less afterwards is what the folder lost, and it stays freed.
        const std::uint64_t before = storage::library_downloads_bytes(folder);
        const std::error_code ec = storage::remove_library_downloads(folder);
        if (const auto starter = kavro_starter::starter_folder()) {
            (void)kavro_starter::install(*starter, folder, [](const std::string& problem) { applog::line(problem); });
        }
        // Measured before the service may start again and write into the folder.
        const std::uint64_t after = storage::library_downloads_bytes(folder);
        if (live) {
            live->set(std::make_shared<const kavro_core::library::Library>(
                kavro_core::library::Library::open(folder, [](const std::string& problem) { applog::line(problem); })));
        }
        removing->store(false, std::memory_order_release);
        if (then) {
            then();
        }
        if (ec) {
            return Done{
                done::Said{fmt::format("Some of the downloaded library couldn’t be removed: {}", ec.message())}};
        }
        return Done{done::Said{storage::downloads_removed(before, after)}};
    });
}

void KavroApp::delete_copies(std::function<void()> then) {
    // Nothing in this program holds a smooth-playback copy open: the player reads the project's own media.
    jobs_.run(waker(), [projects = folders_.projects, then = std::move(then)] {
        const std::uint64_t freed = storage::delete_copies(projects);
        if (then) {
            then();
        }
        return Done{done::Said{fmt::format("Copies deleted \u2014 {} freed", storage::size_words(freed))}};
    });
}

const std::shared_ptr<kavro_os::audio::Output>& KavroApp::audio_output() {
    if (!audio_) {
        audio_ = kavro_os::audio::system_output();
    }
    return audio_;
}

void KavroApp::open_brand_kit() {
    brand = brand_card::BrandUi{kavro_core::brand_kit::list(editor::yours::kit_of(folders_.data)), ""};
}

void KavroApp::add_brand_files(std::vector<std::filesystem::path> files) {
    busy_ = adding(files.size());
    jobs_.run(waker(), [kit = editor::yours::kit_of(folders_.data), files = std::move(files)] {
        return Done{done::Said{brand_card::add_files(kit, files)}};
    });
}

}  // namespace kavro_editor::app
