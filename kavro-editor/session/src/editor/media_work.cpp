#include "kavro_editor/editor/media_work.h"

#include <system_error>
#include <utility>

#include "kavro_core/media_views.h"
#include "kavro_core/work/disposer.h"

namespace kavro_editor::editor::media_work {

MediaWork::~MediaWork() {
    // An editor that goes never waits for its media jobs: a copy is asked to stop (it removes its files), and each
    // job still running ends on a thread of its own, holding its copies and its channel.
    copy_.request_stop();
    static kavro_core::work::Disposer<kavro_core::work::Job> ending;
    for (auto* job : {&check_, &read_, &copy_}) {
        if (job->started()) {
            ending.take(std::move(*job));
        }
    }
}

void MediaWork::check(const std::filesystem::path& folder, std::vector<kavro_core::model::Visual> visuals,
                      std::function<void()> wake) {
    if (check_.running()) {
        return;
    }
    check_.join();
    const std::uint64_t generation = checks_done_ + 1;
    check_ = kavro_core::work::start(
        checked_,
        [folder, visuals = std::move(visuals), generation] {
            return Checked{kavro_core::media_views::missing_ids(folder, visuals), generation};
        },
        std::move(wake));
}

bool MediaWork::start_relink(const std::filesystem::path& folder, std::string id, std::filesystem::path file, Uses uses,
                             std::function<void()> wake) {
    if (read_.started()) {
        return false;
    }
    read_ = kavro_core::work::start(
        read_result_,
        [folder, id = std::move(id), file = std::move(file), uses = std::move(uses)] {
            auto visual = kavro_media::import::own_visual_into(folder, file);
            if (!visual) {
                return Read{id, tl::make_unexpected(EditorError{visual.error().text})};
            }
            // A file that cannot stand in is told at once, and its copy does not stay in the project folder.
            if (auto why = kavro_core::media_views::refusal(uses.items, uses.overlays, id, *visual)) {
                if (const auto copied = kavro_core::model::local_path(*visual)) {
                    std::error_code ec;
                    std::filesystem::remove(folder / std::string(*copied), ec);
                }
                return Read{id, tl::make_unexpected(EditorError{std::move(*why)})};
            }
            return Read{id, std::move(*visual)};
        },
        std::move(wake));
    return true;
}

bool MediaWork::start_copy_in(const std::filesystem::path& folder, kavro_core::json::Value project,
                              std::function<void()> wake) {
    if (copy_.started()) {
        return false;
    }
    copy_ = kavro_core::work::start(
        copied_,
        [folder, project = std::move(project)](const std::stop_token& stop,
                                               kavro_core::work::Progress& progress) mutable {
            auto result = kavro_media::import::copy_linked_in(folder, project, stop,
                                                              [&progress](float share) { progress.store(share); });
            return CopyDone{std::move(result), std::move(project)};
        },
        std::move(wake));
    return true;
}

void MediaWork::finish() {
    check_.join();
    read_.join();
    copy_.join();
}

}  // namespace kavro_editor::editor::media_work
