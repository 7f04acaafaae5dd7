// What arrives while a step is being made on a job waits for that step: the calls take effect in the order sent.
#include <utility>

#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {

void Session::after_step(std::function<void(Session&)> run) {
    after_step_.push_back(std::move(run));
    run_after_step();
}

bool Session::land_step() {
    const bool ended = freezing.poll(*this);
    run_after_step();
    return ended;
}

bool Session::drop_step() {
    const bool dropped = freezing.drop();
    run_after_step();
    return dropped;
}

void Session::run_after_step() {
    // One that starts a step of its own (a second freeze) holds the rest behind it again.
    while (!after_step_.empty() && !step_under_way()) {
        auto run = std::move(after_step_.front());
        after_step_.pop_front();
        run(*this);
    }
}

}  // namespace kavro_editor::editor
