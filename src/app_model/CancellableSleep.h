#pragma once

#include "app_model/TaskToken.h"

#include <QCoroTask>

#include <chrono>

namespace kestrevale {

// Waits `duration` on a monotonic timer, or ends at once when `token` is cancelled first (also
// when it already is), so that a cancelled task never stays suspended on its wait.
QCoro::Task<> sleepUnlessCancelled(std::chrono::milliseconds duration, TaskToken token);

} // namespace kestrevale
