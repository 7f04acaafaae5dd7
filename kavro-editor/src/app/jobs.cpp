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
    {
        std::lock_guard lock(channel_->lock);
        ++channel_->at_work;
    }
    // The thread owns its share of the channel: when the application is gone first, the message is simply dropped.
    std::thread([channel = channel_, wake = std::move(wake), job = std::move(job)] {
        Done done = job();
        {
            std::lock_guard lock(channel->lock);
            channel->messages.push_back(std::move(done));
            --channel->at_work;
        }
        channel->idle.notify_all();
        if (wake) {
            wake();
        }
    }).detach();
}

bool Jobs::wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(channel_->lock);
    return channel_->idle.wait_for(lock, limit, [&] { return channel_->at_work == 0; });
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

}  // namespace kavro_editor::app
