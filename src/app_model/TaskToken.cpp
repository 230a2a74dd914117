#include "app_model/TaskToken.h"

namespace kestrevale {

TaskToken::TaskToken() : state_(std::make_shared<State>()) {}

void TaskToken::cancel() const {
    if (state_->cancelled)
        return;
    state_->cancelled = true;
    // Moved out first: a release may drop the last other reference to the task.
    auto releases = std::move(state_->releases);
    state_->releases.clear();
    for (auto &release : releases)
        release();
}

void TaskToken::onCancel(std::function<void()> release) const {
    if (state_->cancelled) {
        release();
        return;
    }
    state_->releases.push_back(std::move(release));
}

} // namespace kestrevale
