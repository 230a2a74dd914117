#include "app_model/TaskToken.h"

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

} // namespace task_token_test
} // namespace kestrevale
