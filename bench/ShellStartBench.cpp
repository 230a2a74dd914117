// The real program from process start to its first painted main window, and the proportional
// memory (PSS) of the demo workspace once started. Each run is a fresh process with settings and
// a runtime directory of its own. The window goes to the platform named by QT_QPA_PLATFORM
// (offscreen when unset); run it under a display or Xvfb for a real window. Build in Release.
// KESTREVALE_START_BENCH_PROGRAM names another program to time the same way (a bare Qt window
// that prints the same line, for a baseline).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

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

// The "Pss:" total of a running process, in kB.
std::optional<double> pssKilobytes(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toDouble();
    }
    return std::nullopt;
}

bool waitForFirstPaint(QProcess &process) {
    QByteArray seen;
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 20000) {
        if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
            return false;
        seen += process.readAll();
        if (seen.contains("kestrevale: first paint"))
            return true;
    }
    return false;
}

void StartToFirstPaint(benchmark::State &state) {
    double pssTotal = 0;
    int pssSamples = 0;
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
            state.SkipWithError("the program did not report its first paint");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Settled: the demo workspace is idle by now.
        QThread::msleep(500);
        if (const std::optional<double> pss = pssKilobytes(process.processId())) {
            pssTotal += *pss;
            ++pssSamples;
        }
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
    if (pssSamples > 0)
        state.counters["PSS_MB"] = pssTotal / pssSamples / 1024.0;
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
