// The move chooser ("v") opened over the demo workspace, as the user opens it, with a label whose
// name is ordinary, 170 characters of markup, or 10 KB of text among ordinary ones: from the key
// to the chooser painted with its rows. A long name is cut at its row's width once; nothing
// proportional to its length may run again at every paint. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "DemoApplication.h"
#include "app_model/DesktopAppModel.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

using namespace kestrevale;

namespace {

QString nameOfLength(qsizetype length) {
    if (length == 0)
        return QStringLiteral("Receipts");
    const QString piece = length < 1024 ? QStringLiteral("<b><i><font color=red>x</font></i></b>")
                                        : QStringLiteral("Quarterly planning and budget review ");
    QString name;
    while (name.size() < length)
        name += piece;
    name.truncate(length);
    return name;
}

void openMoveChooser(benchmark::State &state) {
    bench::DemoApplication demo;
    DesktopAppModel &model = demo.model();
    const std::optional<ThreadSummary> thread = model.selectedThread();
    if (!thread) {
        state.SkipWithError("the demo selected no thread");
        return;
    }
    const auto label = [&](const char *id, const QString &name) {
        return MailboxLabel{QString::fromLatin1(id), thread->linkedAccountID, name,
                            QStringLiteral("user")};
    };
    model.setMailboxLabels({label("l1", QStringLiteral("Travel")),
                            label("l2", nameOfLength(state.range(0))),
                            label("l3", QStringLiteral("Follow up"))});
    demo.settle();
    QWindow *window = demo.window().windowHandle();
    for (auto _ : state) {
        QTest::keyClick(window, Qt::Key_V);
        demo.window().repaint();
        bench::DemoApplication::settle();
        state.PauseTiming();
        if (!model.actionPromptKind())
            state.SkipWithError("the chooser did not open");
        QTest::keyClick(window, Qt::Key_Escape);
        bench::DemoApplication::settle();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(openMoveChooser)->Arg(0)->Arg(170)->Arg(10240)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<QApplication>(argc, argv);
}
