// The stickers a person makes from their own files: a picture chosen from this computer, and a moving sticker made
// from a sequence of pictures (a folder of them, or pictures chosen together) on a job of its own.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "kavro_core/text.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_editor/editor/stickers/tab.h"

namespace kavro_editor::editor::stickers {

namespace fs = std::filesystem;

// The trimmed text has to be one finite number from end to end; empty text, trailing letters or an
// overflow give 24. A good number is held between 1 and 50 and then rounded, halves upward: "12.5"
// gives 13, "0" gives 1, "30fps" gives 24.
std::uint32_t rate_value(std::string_view text) {
    const std::string t(kavro_core::text::trim(text));
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return 24;
    return static_cast<std::uint32_t>(std::floor(std::clamp(v, 1.0, 50.0) + 0.5));
}

// Does nothing while a job is running or in a Lyric project. The job gets its own copies of the
// paths, the name and the rate, so a later edit of the rate field does not reach it; `done` is
// shared with it, so that the tab can show progress.
void start_sequence(Session& state, StickersUi& sui, const std::vector<fs::path>& paths,
                    std::optional<std::string> name, const fs::path& cache) {
    if (sui.making || state.doc.project.kind == kavro_core::model::Kind::Lyric) return;
    auto making = std::make_shared<Making>();
    making->pictures = picture_count(paths);
    making->job = kavro_core::work::start(making->answers, [paths, name = std::move(name), fps = rate_value(sui.rate),
                                                            cache, done = making->done](const std::stop_token& stop) {
        return make_sequence(paths, name, fps, cache, stop, *done);
    });
    sui.making = std::move(making);
}

void collect_sequence(Session& state, StickersUi& sui) {
    if (!sui.making) return;
    // Polls without waiting: until the job has answered, `making` stays set and the tab goes on
    // showing progress.
    auto answer = sui.making->answers->try_receive();
    if (!answer) return;
    // Cleared before the answer is looked at, so a cancelled or failed job also frees the tab for
    // the next one.
    sui.making.reset();
    if (answer->stopped) return;
    if (!answer->file) {
        state.say(answer->sentence);
        return;
    }
    (void)add_own_sticker(state, *answer->file);
    // The whole folder around the made file is removed, so it has to hold nothing else; an error
    // goes into `ec` instead of being thrown.
    std::error_code ec;
    fs::remove_all(answer->file->parent_path(), ec);  // the sticker is in the project now
}

void serve_add_file(const Services& host, Session& state, StickersUi& sui) {
    // Collected first: a finished job still held in `making` would make start_sequence refuse the
    // pick served below.
    collect_sequence(state, sui);
    // The request is cleared as it is read, so one press opens one dialog.
    if (const auto pick = std::exchange(sui.sequence_pick, std::nullopt)) {
        const bool folder = *pick == SequencePick::Folder;
        const auto picked =
            folder ? host.dialogs.ask({kavro_os::dialogs::Kind::Folder, "Choose a folder of pictures", {}, ""})
                   : host.dialogs.ask({kavro_os::dialogs::Kind::OpenMany,
                                       "Choose pictures",
                                       {{"PNG, JPEG or WebP", {"png", "jpg", "jpeg", "webp"}}},
                                       ""});
        const fs::path cache = host.project.data_folder() / "cache" / "sequence";
        if (auto problem = host.dialogs.take_problem()) {
            state.say(*problem);
        } else if (folder && !picked.empty()) {
            start_sequence(state, sui, folder_pictures(picked.front()), picked.front().filename().string(), cache);
        } else if (!picked.empty()) {
            // Chosen files keep the dialog's order; the maker puts them in sequence order.
            start_sequence(state, sui, picked, std::nullopt, cache);
        }
    }
    if (!std::exchange(sui.add_file, false)) return;
    const auto picked = host.dialogs.ask(
        {kavro_os::dialogs::Kind::Open, "Choose a picture", {{"Pictures", {"png", "gif", "webp", "jpg", "jpeg"}}}, ""});
    if (auto problem = host.dialogs.take_problem()) {
        state.say(*problem);
        return;
    }
    if (picked.empty()) return;
    (void)add_own_sticker(state, picked.front());
}

}  // namespace kavro_editor::editor::stickers
