#include "kavro_editor/app/jobs.h"

#include <algorithm>

namespace kavro_editor::app {

namespace work = kavro_core::work;

void Jobs::run(std::function<void()> wake, std::function<Done()> job) {
    ++running_;
    if (mode_ == JobMode::Inline) {
        done_->send(job());
        return;
    }
    reap();
    sending_.push_back(work::start(done_, std::move(job), std::move(wake)));
}

void Jobs::start(std::function<void()> wake, std::function<void(const std::stop_token&)> body) {
    if (mode_ == JobMode::Inline) {
        body(std::stop_token{});
        return;
    }
    reap();
    quiet_.emplace_back(std::move(body), std::move(wake));
}

bool Jobs::wait(std::chrono::milliseconds limit) {
    const auto deadline = work::Job::Clock::now() + limit;
    return std::all_of(sending_.begin(), sending_.end(),
                       [&](const work::Job& job) { return job.wait_until(deadline); });
}

void Jobs::leave() {
    // Deliberately never destroyed: a job in here is neither joined nor stopped from under its work; the process
    // ends it. Only what a bounded wait at exit left behind comes here.
    static auto* const left = new std::vector<work::Job>();
    reap();
    for (auto* jobs : {&sending_, &quiet_}) {
        for (auto& job : *jobs) left->push_back(std::move(job));
        jobs->clear();
    }
}

std::vector<Done> Jobs::drain() {
    std::vector<Done> out = done_->drain();
    running_ = running_ >= out.size() ? running_ - static_cast<unsigned>(out.size()) : 0;
    reap();
    return out;
}

void Jobs::reap() {
    for (auto* jobs : {&sending_, &quiet_}) {
        std::erase_if(*jobs, [](const work::Job& job) { return !job.running(); });
    }
}

}  // namespace kavro_editor::app
