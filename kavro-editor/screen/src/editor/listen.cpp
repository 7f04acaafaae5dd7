/*
 * Plays one file at a time under a caller's key, replacing whatever played before. Both play and
 * stop go through retire, which silences the current sound and leaves its slower teardown to a
 * background job.
 */
#include "kavro_editor/editor/listen.h"

#include <algorithm>
#include <utility>

#include "kavro_editor/editor/export_player.h"

namespace kavro_editor::editor::listen {

Listen::Listen() = default;
Listen::~Listen() = default;

void Listen::use(std::shared_ptr<kavro_os::audio::Output> output, std::optional<std::string> device) {
    output_ = std::move(output);
    device_ = std::move(device);
}

void Listen::retire() {
    // Jobs that have ended are dropped here, so the list does not grow with every sound played.
    std::erase_if(retiring_, [](const kavro_core::work::Job& job) { return !job.running(); });
    if (!current_) return;
    auto sound = std::move(current_->sound);
    current_.reset();
    if (!sound) return;
    sound->stop();  // silent at once; closing the stream and joining its decoder may take a moment
    retiring_.emplace_back([sound = std::move(sound)]() mutable { sound.reset(); });
}

void Listen::play(std::string key, const std::filesystem::path& path) {
    retire();
    // Without an output the key is still kept but has no sound, so playing and busy both answer
    // false.
    Current next{std::move(key), nullptr};
    if (output_) {
        next.sound = std::make_unique<export_player::FileSound>(
            path, output_, [] { return export_player::FileSound::Clock::now(); }, device_);
        next.sound->start(0);
    }
    current_ = std::move(next);
}

void Listen::stop() { retire(); }

bool Listen::playing(std::string_view key) const {
    return current_ && current_->key == key && current_->sound && !current_->sound->finished();
}

bool Listen::busy() const { return current_ && current_->sound && !current_->sound->finished(); }

}  // namespace kavro_editor::editor::listen
