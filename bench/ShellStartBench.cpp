// The real program from process start to its first painted workspace (the demo workspace: no
// backend is configured), and the memory of that workspace once started: resident (VmRSS), peak
// resident (VmHWM) and proportional (PSS) memory of the process. Each run is a fresh process with
// settings and a runtime directory of its own. The window goes to the platform named by
// QT_QPA_PLATFORM (offscreen when unset); run it under a display or Xvfb for a real window.
// Build in Release. KESTREVALE_START_BENCH_PROGRAM names another program to time the same way.
// The baseline, a bare Qt window of the same size that prints the same line on its first paint,
// is this program itself started with KESTREVALE_START_BENCH_BARE_WINDOW=1; the two are started
// in turn, so that the machine's load weighs on both alike.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace {

QProcessEnvironment benchEnvironment(const QString &runtime, const QString &config) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("KESTREVALE_SUPABASE_URL"));
    environment.remove(QStringLiteral("KESTREVALE_SUPABASE_ANON_KEY"));
    environment.remove(QStringLiteral("KESTREVALE_UI_TEST_MODE"));
    environment.insert(QStringLiteral("KESTREVALE_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    return environment;
}

// The value of a "Name:   1234 kB" line of a /proc file of a running process, in kB.
std::optional<double> procKilobytes(qint64 pid, const char *file, const QByteArray &name) {
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toDouble();
    }
    return std::nullopt;
}

// Averages of one memory figure over the runs, in MB.
struct MemoryFigure {
    const char *file;
    QByteArray name;
    const char *counter;
    double total = 0;
    int samples = 0;

    void sample(qint64 pid) {
        if (const std::optional<double> kilobytes = procKilobytes(pid, file, name)) {
            total += *kilobytes;
            ++samples;
        }
    }
    void report(benchmark::State &state) const {
        if (samples > 0)
            state.counters[counter] = total / samples / 1024.0;
    }
};

constexpr qint64 firstPaintWaitMs = 20000;

// How `process` came to report no first paint: how it ended (its exit code or the signal that
// ended it) or that it is still running, and the last lines it wrote.
QString failureOf(const QProcess &process, const QByteArray &output, qint64 waitedMs) {
    const QString after = QString::number(double(waitedMs) / 1000.0, 'f', 1);
    QString how;
    if (process.error() == QProcess::FailedToStart) {
        how = QStringLiteral("did not start (%1)").arg(process.errorString());
    } else if (process.state() != QProcess::NotRunning) {
        how = QStringLiteral("was still running after %1 s").arg(after);
    } else if (process.exitStatus() == QProcess::CrashExit) {
        // For a program that did not exit, the exit code is the signal that ended it.
        how = QStringLiteral("ended after %1 s by signal %2 (%3)")
                  .arg(after)
                  .arg(process.exitCode())
                  .arg(QString::fromLocal8Bit(::strsignal(process.exitCode())));
    } else {
        how =
            QStringLiteral("ended after %1 s with exit code %2").arg(after).arg(process.exitCode());
    }
    QList<QByteArray> lines = output.trimmed().split('\n');
    lines.removeAll(QByteArray());
    const qsizetype shown = std::min<qsizetype>(lines.size(), 6);
    QStringList last;
    for (qsizetype index = lines.size() - shown; index < lines.size(); ++index)
        last.append(QString::fromLocal8Bit(lines[index]));
    return QStringLiteral("%1 %2; its last output: %3")
        .arg(QFileInfo(process.program()).fileName(), how,
             last.isEmpty() ? QStringLiteral("none") : last.join(QStringLiteral(" | ")));
}

// Waits for the line of the first painted workspace; what went wrong when it does not come.
std::optional<QString> waitForFirstPaint(QProcess &process) {
    QByteArray seen;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const bool ready = process.waitForReadyRead(100);
        // What a program wrote just before it ended is read here too.
        seen += process.readAll();
        if (seen.contains("kestrevale: first paint: workspace\n"))
            return std::nullopt;
        if ((!ready && process.state() == QProcess::NotRunning) ||
            waited.elapsed() >= firstPaintWaitMs)
            return failureOf(process, seen, waited.elapsed());
    }
}

// The failure in full on standard error, and in one line as the run's error.
void skipWithError(benchmark::State &state, const QString &failure) {
    std::fprintf(stderr, "%s\n", qPrintable(failure));
    std::fflush(stderr);
    state.SkipWithError(failure.toLocal8Bit().constData());
}

struct Start {
    std::optional<double> seconds;
    QString failure;
};

// Starts `program` and gives the time until it reported its first paint, or why it did not.
Start startSeconds(const QString &program, const QProcessEnvironment &environment) {
    QTemporaryDir runtime;
    QTemporaryDir config;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment own = environment;
    own.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    own.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(own);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    Start start;
    if (const std::optional<QString> failure = waitForFirstPaint(process))
        start.failure = *failure;
    else
        start.seconds = double(timer.nsecsElapsed()) / 1e9;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
    return start;
}

// The program's start beside a bare Qt window's, started in turn: "bare_ms", "app_ms" and their
// "ratio"; the iteration time is the program's.
void StartBesideBareWindow(benchmark::State &state) {
    const QString program = qEnvironmentVariable("KESTREVALE_START_BENCH_PROGRAM",
                                                 QStringLiteral(KESTREVALE_EXECUTABLE));
    const QProcessEnvironment environment = benchEnvironment(QString(), QString());
    QProcessEnvironment bare = environment;
    bare.insert(QStringLiteral("KESTREVALE_START_BENCH_BARE_WINDOW"), QStringLiteral("1"));
    double bareTotal = 0;
    double appTotal = 0;
    for (auto _ : state) {
        const Start bareStart = startSeconds(QCoreApplication::applicationFilePath(), bare);
        const Start appStart = startSeconds(program, environment);
        if (!bareStart.seconds || !appStart.seconds) {
            QStringList failures;
            if (!bareStart.seconds)
                failures.append(QStringLiteral("the bare window: ") + bareStart.failure);
            if (!appStart.seconds)
                failures.append(QStringLiteral("the program: ") + appStart.failure);
            skipWithError(state, failures.join(QStringLiteral("; ")));
            break;
        }
        bareTotal += *bareStart.seconds;
        appTotal += *appStart.seconds;
        state.SetIterationTime(*appStart.seconds);
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bare_ms"] = bareTotal * 1000 / iterations;
    state.counters["app_ms"] = appTotal * 1000 / iterations;
    state.counters["ratio"] = bareTotal > 0 ? appTotal / bareTotal : 0;
}
BENCHMARK(StartBesideBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The baseline: a window of the program's first size that says when it has painted.
class BareWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        if (std::exchange(reported_, true))
            return;
        std::fprintf(stderr, "kestrevale: first paint: workspace\n");
        std::fflush(stderr);
    }

private:
    bool reported_ = false;
};

void StartToFirstPaint(benchmark::State &state) {
    MemoryFigure memory[] = {{"status", "VmRSS", "VmRSS_MB"},
                             {"status", "VmHWM", "VmHWM_MB"},
                             {"smaps_rollup", "Pss", "PSS_MB"}};
    for (auto _ : state) {
        QTemporaryDir runtime;
        QTemporaryDir config;
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        // One channel, so that waiting for output wakes on the line as soon as it is written.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(benchEnvironment(runtime.path(), config.path()));
        QElapsedTimer timer;
        timer.start();
        process.start(qEnvironmentVariable("KESTREVALE_START_BENCH_PROGRAM",
                                           QStringLiteral(KESTREVALE_EXECUTABLE)),
                      {});
        if (const std::optional<QString> failure = waitForFirstPaint(process)) {
            skipWithError(state, *failure);
            process.kill();
            process.waitForFinished(5000);
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Settled: the demo workspace is idle by now.
        QThread::msleep(500);
        for (MemoryFigure &figure : memory)
            figure.sample(process.processId());
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    for (const MemoryFigure &figure : memory)
        figure.report(state);
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariable("KESTREVALE_START_BENCH_BARE_WINDOW") == QLatin1String("1")) {
        QApplication application(argc, argv);
        BareWindow window;
        window.resize(1440, 900);
        window.show();
        return application.exec();
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
