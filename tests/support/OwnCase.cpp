/*
 * Reruns this same executable with a gtest filter for one case, disabled cases included, and
 * collects its exit status, exit code and merged output.
 */
#include "support/OwnCase.h"

#include "support/AsyncTestHelpers.h"

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace kestrevale::testing {

OwnCaseRun runOwnCase(const QString &caseName, const QProcessEnvironment &environment) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + caseName,
                   QStringLiteral("--gtest_also_run_disabled_tests")});
    OwnCaseRun run;
    // Both waits use scaled deadlines. A run that does not start, or does not finish, in time is
    // killed and marked unfinished.
    run.finished = program.waitForStarted(int(scaledDeadline(20s).count())) &&
                   program.waitForFinished(int(scaledDeadline(120s).count()));
    if (!run.finished)
        program.kill();
    // Waited on again so that a killed process's exit status and code are final before they are
    // read.
    program.waitForFinished();
    run.exitStatus = program.exitStatus();
    run.exitCode = program.exitCode();
    run.output = QString::fromUtf8(program.readAll());
    return run;
}

} // namespace kestrevale::testing
