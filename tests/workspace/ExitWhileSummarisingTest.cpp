// The application object goes while the context rail still reads a long conversation on the
// worker pool, as when the user quits right after opening one. The reading reads HTML through the
// fonts and formats the application object owns: it must be over before the object takes any of
// its parts down, and the program must end cleanly (under the sanitizers, without a report).
//
// The quitting program is this test program itself, run once more for the one case below that
// only such a run takes part in: it leaves the summary under way and lets the program end through
// the tests' own main.
#include "platform/WorkerPool.h"
#include "support/AsyncTestHelpers.h"
#include "support/OwnCase.h"
#include "workspace/context/ThreadContextInputs.h"
#include "workspace/context/ThreadContextRailView.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>

namespace kestrevale::testing {
namespace exit_while_summarising_test {

using namespace std::chrono_literals;

constexpr char quittingCase[] = "ExitWhileSummarising.DISABLED_QuitsWithTheSummaryUnderWay";

// A conversation whose summary takes seconds to read: hundreds of messages of HTML, with links.
QList<ThreadMessage> longConversation() {
    QList<ThreadMessage> messages;
    for (int index = 0; index < 3000; ++index) {
        ThreadMessage message;
        message.id = QStringLiteral("m%1").arg(index);
        message.threadID = QStringLiteral("long");
        message.subject = QStringLiteral("A long conversation");
        message.from = MessageParticipant{QStringLiteral("Ada"), QStringLiteral("ada@example.com")};
        message.sentAt = QStringLiteral("2026-03-24T14:18:00Z");
        QString html;
        for (int paragraph = 0; paragraph < 6; ++paragraph)
            html += QStringLiteral("<p style=\"font-family: serif\">Notes %1.%2 for "
                                   "<a href=\"https://host%1.example.com/\">the plan</a>, with "
                                   "<b>the numbers</b> and <i>the budget</i>.</p>")
                        .arg(index)
                        .arg(paragraph);
        message.htmlBody = html;
        messages.append(message);
    }
    return messages;
}

// Run only by the test below, in a program of its own.
TEST(ExitWhileSummarising, DISABLED_QuitsWithTheSummaryUnderWay) {
    // Left open: the application object takes its remaining windows down as it goes, and says
    // what still runs on the pool at that point.
    auto *rail = new ThreadContextRailView(MessageLinkOpener{});
    rail->show();
    ASSERT_TRUE(rail->windowHandle());
    QObject::connect(rail->windowHandle(), &QObject::destroyed, [] {
        std::fprintf(stderr, "windows taken down with %d jobs under way\n",
                     WorkerPool::shared().activeThreadCount());
        std::fflush(stderr);
    });
    const ThreadSummary thread{.id = QStringLiteral("long"), .subject = QStringLiteral("Long")};
    rail->showContext(ThreadContextInputs{thread, std::nullopt, longConversation()});
    ASSERT_TRUE(waitUntil([] { return WorkerPool::shared().activeThreadCount() > 0; }));
    std::fprintf(stderr, "summary under way\n");
    std::fflush(stderr);
}

TEST(ExitWhileSummarising, TheSummaryIsOverBeforeTheApplicationTakesItsPartsDown) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The rail's awaiting of the summary is never resumed once the event loop has stopped; that
    // is no leak of a running program.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":detect_leaks=0"));
    const OwnCaseRun program = runOwnCase(QLatin1String(quittingCase), environment);
    ASSERT_TRUE(program.finished) << program.output.toStdString();
    const QString &output = program.output;
    ASSERT_TRUE(output.contains(QStringLiteral("summary under way"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("windows taken down with 0 jobs under way")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Sanitizer"))) << output.toStdString();
    EXPECT_EQ(program.exitStatus, QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode, 0) << output.toStdString();
}

} // namespace exit_while_summarising_test
} // namespace kestrevale::testing
