#pragma once

// One case of the running test program, run once more in a process of its own: for what only a
// whole program shows (its end, another display). The case is a disabled one, so the ordinary
// run passes it by.

#include <QProcess>
#include <QString>

namespace kestrevale::testing {

struct OwnCaseRun {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    // Its standard output and error, merged.
    QString output;
};

OwnCaseRun runOwnCase(const QString &caseName, const QProcessEnvironment &environment);

} // namespace kestrevale::testing
