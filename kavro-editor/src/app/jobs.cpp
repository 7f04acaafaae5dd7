#include "kavro_editor/app/jobs.h"

#include <thread>

namespace kavro_editor::app {

void Jobs::run(std::function<void()> wake, std::function<Done()> job) {
    ++running_;
    if (mode_ == JobMode::Inline) {
        Done done = job();
        std::lock_guard lock(channel_->lock);
        channel_->messages.push_back(std::move(done));
        return;
    }
    // The thread owns its share of the channel: when the application is gone first, the message is simply dropped.
    std::thread([channel = channel_, wake = std::move(wake), job = std::move(job)] {
        Done done = job();
        {
            std::lock_guard lock(channel->lock);
            channel->messages.push_back(std::move(done));
        }
        if (wake) {
            wake();
        }
    }).detach();
}

std::vector<Done> Jobs::drain() {
    std::vector<Done> out;
    {
        std::lock_guard lock(channel_->lock);
        while (!channel_->messages.empty()) {
            out.push_back(std::move(channel_->messages.front()));
            channel_->messages.pop_front();
        }
    }
    running_ = running_ >= out.size() ? running_ - static_cast<unsigned>(out.size()) : 0;
    return out;
}

} // namespace kavro_editor::app
