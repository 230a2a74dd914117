// The real program, started twice as the desktop would start it, in a runtime directory of the
// test's own (mode 0700) so that no other run's instance takes part.
#include "support/AsyncTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace second_instance_test {

using namespace std::chrono_literals;
using kestrevale::scaledDeadline;
using kestrevale::spinFor;
using kestrevale::waitUntil;

class SecondInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtimeDir.isValid());
        ASSERT_TRUE(configDir.isValid());
        QFile::setPermissions(runtimeDir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Demo workspace: no backend settings, whatever the machine's environment holds.
        environment.remove(QStringLiteral("KESTREVALE_SUPABASE_URL"));
        environment.remove(QStringLiteral("KESTREVALE_SUPABASE_ANON_KEY"));
        environment.remove(QStringLiteral("KESTREVALE_UI_TEST_MODE"));
        // The sign-in trace names every link the app is handed.
        environment.insert(QStringLiteral("KESTREVALE_VERBOSE_AUTH"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KESTREVALE_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    }

    void TearDown() override {
        if (first && first->state() != QProcess::NotRunning) {
            first->terminate();
            if (!first->waitForFinished(5000)) {
                first->kill();
                first->waitForFinished(5000);
            }
        }
    }

    // Starts the first instance and waits until its window has painted (it listens by then).
    void startFirst(const QStringList &arguments = {}) {
        first = std::make_unique<QProcess>();
        first->setProcessEnvironment(environment);
        first->setProcessChannelMode(QProcess::MergedChannels);
        first->setProgram(QStringLiteral(KESTREVALE_EXECUTABLE));
        first->setArguments(arguments);
        first->start();
        ASSERT_TRUE(first->waitForStarted(int(scaledDeadline(20s).count())));
        ASSERT_TRUE(waitForOutput("kestrevale: first paint"));
    }

    // A program starting under the sanitizers beside other work can take most of a minute to
    // paint.
    bool waitForOutput(const QString &text) {
        return waitUntil(
            [&] {
                firstOutput += QString::fromUtf8(first->readAll());
                return firstOutput.contains(text);
            },
            60s);
    }

    // Runs a second instance to its end; its exit code, or -1 when it did not end.
    int runSecond(const QStringList &arguments, std::chrono::milliseconds limit = 60s) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(KESTREVALE_EXECUTABLE), arguments);
        if (!second.waitForFinished(int(scaledDeadline(limit).count())))
            return -1;
        secondOutput = QString::fromUtf8(second.readAll());
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    QTemporaryDir runtimeDir;
    QTemporaryDir configDir;
    QProcessEnvironment environment;
    std::unique_ptr<QProcess> first;
    QString firstOutput;
    QString secondOutput;
};

const QString connectedLink =
    QStringLiteral("kestrevale://mail/account-connected?linkedAccountId=acct-7");
// The trace leaves the query out.
const QString receivedLine =
    QStringLiteral("Deep link received: kestrevale://mail/account-connected");

TEST_F(SecondInstanceTest, ASecondStartWithALinkHandsItToTheFirstAndEnds) {
    startFirst();
    EXPECT_EQ(runSecond({connectedLink}), 0);
    // The second instance never made a window or a model of its own.
    EXPECT_FALSE(secondOutput.contains(QStringLiteral("first paint")));
    EXPECT_FALSE(secondOutput.contains(QStringLiteral("Bootstrap started")));
    EXPECT_TRUE(waitForOutput(receivedLine));
    EXPECT_TRUE(waitForOutput(QStringLiteral("Mailbox connect deep link received.")));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SecondInstanceTest, APlainSecondStartEndsWithoutALink) {
    startFirst();
    EXPECT_EQ(runSecond({}), 0);
    spinFor(200ms);
    firstOutput += QString::fromUtf8(first->readAll());
    EXPECT_FALSE(firstOutput.contains(QStringLiteral("Deep link received")));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SecondInstanceTest, TheFirstStartTakesALinkFromItsCommandLine) {
    startFirst({connectedLink});
    EXPECT_TRUE(waitForOutput(receivedLine));
    // And it is the running instance now.
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_TRUE(
        QFileInfo::exists(QDir(runtimeDir.path()).filePath(QStringLiteral("kestrevale-handoff"))));
}
} // namespace second_instance_test
