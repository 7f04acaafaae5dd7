/*
 * Gets file and folder paths either from native dialogs or, in canned mode, from a queue, a folder
 * and a package handed over beforehand. The pick and save methods branch on canned_ first: the
 * native side builds a Request and sends it through one() or native(), while the canned side
 * consumes queue_ or package_, or reads folder_. An empty result means that no path was chosen.
 * Showing a path and opening an address run as background jobs, whose failures travel back through
 * two channels that the owner drains with take_unrevealed and take_unopened.
 */
#include "kavro_editor/editor/dialogs.h"

#include <algorithm>
#include <array>
#include <functional>
#include <system_error>
#include <utility>

#include "kavro_editor/os.h"

namespace kavro_editor::editor {
namespace dialogs = kavro_os::dialogs;
namespace {

// Entries are lower case and without a dot, because among compares them exactly with what
// extension_of returns. This list is not a superset of SOUNDS: "ogg" counts as a recording but not
// as media.
constexpr std::array<std::string_view, 12> MEDIA = {"jpg", "jpeg", "png",  "webp", "heic", "heif",
                                                    "mp4", "mov",  "webm", "mp3",  "m4a",  "wav"};
constexpr std::array<std::string_view, 6> SOUNDS = {"mp3", "wav", "m4a", "aac", "ogg", "flac"};
constexpr std::array<std::string_view, 6> PICTURES = {"jpg", "jpeg", "png", "webp", "heic", "heif"};
// What an own music file may be (the files a music track can be made from).
constexpr std::array<std::string_view, 3> MUSIC = {"mp3", "m4a", "wav"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view ext) {
    return std::find(list.begin(), list.end(), ext) != list.end();
}

dialogs::Request folder_request(std::string title) { return {dialogs::Kind::Folder, std::move(title), {}, {}}; }

}  // namespace

// Gives the part after the last dot in lower case, or nothing if there is none: "Clip.JPG" gives
// "jpg" and "a.tar.gz" gives "gz".
std::string extension_of(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file rather than an extension, so ".mp4" yields nothing, as do
    // "clip" and "clip.".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return {};
    }
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) {
        // Only ASCII letters are changed, so the result does not depend on the locale and the
        // bytes of other characters pass through untouched.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return ext;
}

bool is_media(const fs::path& path) { return among(MEDIA, extension_of(path)); }

Dialogs::Dialogs() : native_(dialogs::system()) {}

Dialogs::Dialogs(std::unique_ptr<dialogs::Native> native) : native_(std::move(native)) {}

// Starts from a null native_, so no system dialog is requested, and sets canned_ so that the
// methods answer from the given values instead.
Dialogs Dialogs::canned(std::deque<fs::path> queue, std::optional<fs::path> folder, std::optional<fs::path> package) {
    Dialogs d(nullptr);
    d.canned_ = true;
    d.queue_ = std::move(queue);
    d.folder_ = std::move(folder);
    d.package_ = std::move(package);
    return d;
}

// Labels the file type shown in the save dialog. The match is exact: "srt" gives "SRT", while an
// upper-case or unlisted extension gets the general label.
std::string_view Dialogs::caption_filter(std::string_view ext) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> NAMES = {{
        {"srt", "SRT"},
        {"vtt", "WebVTT"},
        {"ttml", "TTML (IMSC1)"},
        {"scc", "SCC (CEA-608)"},
        {"stl", "EBU STL"},
        {"dfxp", "DFXP"},
        {"txt", "TXT"},
    }};
    for (const auto& [e, name] : NAMES) {
        if (e == ext) {
            return name;
        }
    }
    return "Captions";
}

// Shows a request in a native dialog. Empty comes back both when nothing was chosen and when no
// dialog could be shown; problem_ is set only in the unavailable case.
std::vector<fs::path> Dialogs::native(const dialogs::Request& request) {
    if (!native_) {
        return {};
    }
    if (!native_->available()) {
        // Answering "cancelled" here would leave the person clicking a control that does nothing.
        problem_ = "No file dialog can be shown: install zenity to choose files.";
        return {};
    }
    // The person answers it, so whatever else waits is told so until it has closed.
    struct Shown {
        Dialogs& d;
        explicit Shown(Dialogs& dialogs) : d(dialogs) {
            // Only the step from 0 to 1 reports, so a dialog opened while another is up (1 to 2)
            // does not announce itself again.
            if (d.showing_count_++ == 0 && d.showing_) d.showing_(true);
        }
        // Being a destructor, this also runs if ask throws, so the waiting state cannot be left
        // on.
        ~Shown() {
            if (--d.showing_count_ == 0 && d.showing_) d.showing_(false);
        }
        // A copy would lower the count a second time on destruction.
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;
    } shown(*this);
    // The answer is computed before shown is destroyed, so the closing notice comes after the
    // dialog has returned.
    return native_->ask(request);
}

// Answers a ready-made request. In canned mode each kind takes from the queue or the folder by its
// own rule, and an empty vector plays the part of a cancelled dialog.
std::vector<fs::path> Dialogs::ask(const dialogs::Request& request) {
    if (!canned_) {
        return native(request);
    }
    std::vector<fs::path> taken;
    switch (request.kind) {
        case dialogs::Kind::OpenMany:
            // The whole queue is handed over without looking at the request's filters, unlike
            // pick_media, which keeps only media.
            taken.assign(queue_.begin(), queue_.end());
            queue_.clear();
            break;
        case dialogs::Kind::Save:
            if (folder_) {
                taken.push_back(*folder_ / fs::path(request.default_name).filename());
            }
            break;
        case dialogs::Kind::Folder:
            for (auto it = queue_.begin(); it != queue_.end(); ++it) {
                std::error_code ec;
                // The error_code form makes a path that is missing or unreadable count as no
                // directory instead of throwing.
                if (fs::is_directory(*it, ec)) {
                    taken.push_back(*it);
                    // Erasing invalidates deque iterators, so the loop has to end right here.
                    queue_.erase(it);
                    break;
                }
            }
            break;
        case dialogs::Kind::Open:
            for (auto it = queue_.begin(); it != queue_.end(); ++it) {
                const std::string ext = extension_of(*it);
                // A request without filters accepts the first queued path. Otherwise one filter
                // must list the extension in lower case, since ext has already been lowered.
                const bool fits =
                    request.filters.empty() ||
                    std::any_of(request.filters.begin(), request.filters.end(), [&](const auto& f) {
                        return std::find(f.extensions.begin(), f.extensions.end(), ext) != f.extensions.end();
                    });
                if (fits) {
                    taken.push_back(*it);
                    queue_.erase(it);
                    break;
                }
            }
            break;
    }
    return taken;
}

// Reads folder_ without consuming it, so several saves can go to the same folder.
std::optional<fs::path> Dialogs::in_folder(std::string_view file_name) const {
    // Only the file name is taken, so that an offered name never leads out of the folder.
    if (!folder_) {
        return std::nullopt;
    }
    return *folder_ / fs::path(std::string(file_name)).filename();
}

// Reduces a native answer to its first path, with an empty answer becoming nullopt.
std::optional<fs::path> Dialogs::one(const dialogs::Request& request) {
    auto paths = native(request);
    if (paths.empty()) {
        return std::nullopt;
    }
    return std::move(paths.front());
}

std::vector<fs::path> Dialogs::pick_media() {
    if (canned_) {
        std::vector<fs::path> media;
        for (auto& p : queue_) {
            if (is_media(p)) {
                media.push_back(std::move(p));
            }
        }
        // Non-media entries are dropped too: from a.jpg, notes.txt and b.mp4 two paths are
        // returned and nothing stays queued.
        queue_.clear();
        return media;
    }
    return native({dialogs::Kind::OpenMany,
                   "Choose pictures and videos",
                   {{"Pictures and videos",
                     {"jpg", "jpeg", "png", "webp", "mp4", "mov", "webm", "heic", "heif", "mp3", "m4a", "wav"}}},
                   {}});
}

// Takes the first queued path that is a directory on disk; files queued before it keep their place
// for later picks.
std::optional<fs::path> Dialogs::pick_import_folder() {
    if (canned_) {
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            std::error_code ec;
            if (fs::is_directory(*it, ec)) {
                fs::path found = std::move(*it);
                queue_.erase(it);
                return found;
            }
        }
        return std::nullopt;
    }
    return one(folder_request("Import a folder"));
}

// The canned answer is a copy of folder_, shared with the presets and projects pickers, so asking
// repeatedly gives the same folder.
std::optional<fs::path> Dialogs::pick_folder() {
    return canned_ ? folder_ : one(folder_request("Choose the export folder"));
}

std::optional<fs::path> Dialogs::pick_presets_folder() {
    return canned_ ? folder_ : one(folder_request("Choose the presets folder"));
}

std::optional<fs::path> Dialogs::pick_projects_folder() {
    return canned_ ? folder_ : one(folder_request("Choose the projects folder"));
}

// The canned branch takes the front of the queue whatever its extension, so the order in which
// paths were queued decides the result.
std::optional<fs::path> Dialogs::pick_picture() {
    if (canned_) {
        if (queue_.empty()) {
            return std::nullopt;
        }
        fs::path first = std::move(queue_.front());
        queue_.pop_front();
        return first;
    }
    return one({dialogs::Kind::Open, "Choose a photo", {{"Pictures", {"jpg", "jpeg", "png", "webp"}}}, {}});
}

// Removes and returns the first path that fits, leaving the others in order: with a music test,
// a.png, b.mp3, c.wav gives b.mp3 and leaves a.png, c.wav.
std::optional<fs::path> Dialogs::take_first(const std::function<bool(const fs::path&)>& fits) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (fits(*it)) {
            fs::path found = std::move(*it);
            queue_.erase(it);
            return found;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> Dialogs::pick_music() {
    if (canned_) {
        return take_first([](const fs::path& p) { return among(MUSIC, extension_of(p)); });
    }
    // The filter is built from MUSIC, the same list the canned branch tests, so both accept the
    // same extensions.
    return one({dialogs::Kind::Open, "Choose a music file", {{"Music", {MUSIC.begin(), MUSIC.end()}}}, {}});
}

std::optional<fs::path> Dialogs::pick_video() {
    if (canned_) {
        // Automation may queue a video under any extension: what is on disk and is neither a sound nor a picture.
        return take_first([](const fs::path& p) {
            std::error_code ec;
            const std::string ext = extension_of(p);
            // The file must exist, which the extension-only tests of the other pickers do not ask:
            // clip.bin on disk fits, a missing clip.mp4 does not.
            return fs::is_regular_file(p, ec) && !among(MUSIC, ext) && !among(PICTURES, ext);
        });
    }
    return one({dialogs::Kind::Open, "Choose a video", {{"Videos", {"mp4", "m4v", "mov", "webm", "mkv", "avi"}}}, {}});
}

std::optional<fs::path> Dialogs::pick_recording() {
    if (canned_) {
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if (among(SOUNDS, extension_of(*it))) {
                fs::path found = std::move(*it);
                queue_.erase(it);
                return found;
            }
        }
        return std::nullopt;
    }
    return one(
        {dialogs::Kind::Open, "Your recording", {{"Recording", {"mp3", "wav", "m4a", "aac", "ogg", "flac"}}}, {}});
}

std::optional<fs::path> Dialogs::save_captions(std::string_view file_name, std::string_view extension) {
    if (canned_) {
        return in_folder(file_name);
    }
    return one({dialogs::Kind::Save,
                "Export captions",
                {{std::string(caption_filter(extension)), {std::string(extension)}}},
                std::string(file_name)});
}

std::optional<fs::path> Dialogs::save_png(std::string_view file_name) {
    if (canned_) {
        return in_folder(file_name);
    }
    return one({dialogs::Kind::Save, "Save the frame", {{"PNG picture", {"png"}}}, std::string(file_name)});
}

std::optional<fs::path> Dialogs::pick_package() {
    if (canned_) {
        // The package is given once and the next call gets nullopt. A plain move would leave the
        // optional engaged, holding a moved-from path.
        return std::exchange(package_, std::nullopt);
    }
    return one({dialogs::Kind::Open, "Open a Kavro project", {{"Kavro project", {"kavro"}}}, {}});
}

std::optional<fs::path> Dialogs::save_package(std::string_view file_name) {
    if (canned_) {
        return in_folder(file_name);
    }
    return one({dialogs::Kind::Save, "Export project", {{"Kavro project", {"kavro"}}}, std::string(file_name)});
}

void Dialogs::reveal(const fs::path& path) {
    if (canned_) {
        revealed_.push_back(path);
        return;
    }
    // Finished jobs are dropped before a new one is added, which keeps the list from growing with
    // every call.
    std::erase_if(reveals_, [](const kavro_core::work::Job& job) { return !job.running(); });
    try {
        // The job captures the path by value because it can outlive this call. Its result is
        // nullopt on success and the path itself on failure.
        reveals_.push_back(kavro_core::work::start(
            unshown_,
            [path]() -> std::optional<fs::path> {
                if (os::show_in_file_manager(path.string())) return std::nullopt;
                return path;
            },
            wake_));
    } catch (const std::system_error&) {
        // Uses the same channel as the job's own failures, so take_unrevealed reports both.
        unshown_->send(path);  // no worker: said as not shown
    }
}

// Works like reveal with a channel of its own, but keeps its jobs in reveals_ too.
void Dialogs::open_address(const std::string& url) {
    if (canned_) {
        opened_.push_back(url);
        return;
    }
    std::erase_if(reveals_, [](const kavro_core::work::Job& job) { return !job.running(); });
    try {
        reveals_.push_back(kavro_core::work::start(
            unopened_,
            [url]() -> std::optional<std::string> {
                if (os::open_url(url)) return std::nullopt;
                return url;
            },
            wake_));
    } catch (const std::system_error&) {
        unopened_->send(url);  // no worker: said as not opened
    }
}

std::optional<std::string> Dialogs::take_unopened() {
    // Successful jobs yield empty entries, which are skipped: a success followed by a failed
    // address returns that address in one call. Each call returns at most one failure, so call
    // again until nullopt.
    while (auto done = unopened_->try_receive()) {
        if (*done) return std::move(*done);
    }
    return std::nullopt;
}

std::optional<fs::path> Dialogs::take_unrevealed() {
    while (auto done = unshown_->try_receive()) {
        if (*done) return std::move(*done);
    }
    return std::nullopt;
}

// True while a job of either reveal or open_address runs. Canned mode starts no jobs for them.
bool Dialogs::revealing() const {
    return std::any_of(reveals_.begin(), reveals_.end(),
                       [](const kavro_core::work::Job& job) { return job.running(); });
}

}  // namespace kavro_editor::editor
