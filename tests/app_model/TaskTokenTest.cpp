#include "app_model/TaskToken.h"
#include "app_model/CancellableSleep.h"
#include "support/AsyncTestHelpers.h"

#include <QList>

#include <gtest/gtest.h>

namespace kestrevale {
namespace task_token_test {

TEST(TaskToken, CancellingReleasesOnceAndLateReleasesRunAtOnce) {
    const TaskToken token;
    const TaskToken copy = token;
    QList<int> released;
    token.onCancel([&] { released.append(1); });
    copy.onCancel([&] { released.append(2); });
    EXPECT_FALSE(copy.isCancelled());

    copy.cancel();
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(released, (QList<int>{1, 2}));

    token.onCancel([&] { released.append(3); });
    EXPECT_EQ(released, (QList<int>{1, 2, 3}));
    EXPECT_FALSE(TaskToken().isCancelled());
}

TEST(CancellableSleep, ACancelledSleepEndsInsideCancelAndATimedOneWhenItsTimeComes) {
    // Ended inside cancel(): an owner that cancels in its destructor leaves no task waiting
    // for an event loop that may never run again.
    const TaskToken token;
    const auto cancelled = startTask(sleepUnlessCancelled(std::chrono::hours(1), token));
    EXPECT_FALSE(cancelled->finished);
    token.cancel();
    EXPECT_TRUE(cancelled->finished);

    const auto timed = startTask(sleepUnlessCancelled(std::chrono::milliseconds(20), TaskToken()));
    EXPECT_FALSE(timed->finished);
    EXPECT_TRUE(waitUntil([&] { return timed->finished; }));
}

} // namespace task_token_test
} // namespace kestrevale
