// The program's entry: one running instance per user. A start with a link while another
// instance runs hands the link over and ends; so does a plain second start, which brings the
// running window forward instead.
#include "platform/SingleInstanceHandoff.h"
#include "shell/KestrevaleMacApp.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace kestrevale;

namespace {

// The first argument that is not an option: the desktop starts `kestrevale URL` for our links.
QString linkArgument(const QStringList &arguments) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        if (!arguments[index].startsWith(QLatin1Char('-')))
            return arguments[index];
    }
    return {};
}

// Hands the link (or the request to come forward) to a running instance; false when none runs.
bool handedToRunningInstance(int argc, char **argv) {
    const QCoreApplication probe(argc, argv);
    const QString link = linkArgument(QCoreApplication::arguments());
    return SingleInstanceHandoff::handOff(
        SingleInstanceHandoff::defaultSocketName(),
        link.isEmpty() ? QString::fromLatin1(KestrevaleMacApp::activationMessage) : link);
}

} // namespace

int main(int argc, char **argv) {
    if (handedToRunningInstance(argc, argv))
        return 0;

    QApplication application(argc, argv);
    KestrevaleMacApp::nameApplication();
    const QString link = linkArgument(QCoreApplication::arguments());

    // Failing to listen (a race with another first start, or no private place for the socket)
    // leaves this instance running on its own.
    SingleInstanceHandoff handoff;
    handoff.listen();

    KestrevaleMacApp app;
    QObject::connect(&handoff, &SingleInstanceHandoff::urlReceived, &app,
                     &KestrevaleMacApp::openURL);
    QObject::connect(&app.mainWindow(), &MainWindow::closed, &application, &QApplication::quit);
    // For the start-up measurement: one line on standard error once the window has painted,
    // naming the page it painted (a loading screen is not a started workspace).
    if (qEnvironmentVariable("KESTREVALE_REPORT_FIRST_PAINT") == QLatin1String("1")) {
        QObject::connect(&app.mainWindow(), &MainWindow::firstPainted, [&app] {
            const QByteArray page = rootPageName(app.rootView().page()).toLatin1();
            std::fprintf(stderr, "kestrevale: first paint: %s\n", page.constData());
            std::fflush(stderr);
        });
    }
    app.start();
    // Like a link the desktop opens in a running window: after the launch task has begun.
    if (!link.isEmpty())
        QTimer::singleShot(0, &app, [&app, link] { app.openURL(link); });
    return application.exec();
}
