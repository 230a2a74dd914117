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
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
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

bool waitForFirstPaint(QProcess &process) {
    QByteArray seen;
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 20000) {
        if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
            return false;
        seen += process.readAll();
        if (seen.contains("kestrevale: first paint: workspace\n"))
            return true;
    }
    return false;
}

// Starts `program` and gives the time until it reported its first paint, or nothing.
std::optional<double> startSeconds(const QString &program, const QProcessEnvironment &environment) {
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
    std::optional<double> seconds;
    if (waitForFirstPaint(process))
        seconds = double(timer.nsecsElapsed()) / 1e9;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
    return seconds;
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
        const std::optional<double> bareSeconds =
            startSeconds(QCoreApplication::applicationFilePath(), bare);
        const std::optional<double> appSeconds = startSeconds(program, environment);
        if (!bareSeconds || !appSeconds) {
            state.SkipWithError("a program did not report its first paint");
            break;
        }
        bareTotal += *bareSeconds;
        appTotal += *appSeconds;
        state.SetIterationTime(*appSeconds);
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
        if (!waitForFirstPaint(process)) {
            state.SkipWithError("the program did not report a painted workspace");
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
