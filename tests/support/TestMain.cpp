// Shared entry point of every test executable: a real QApplication (offscreen unless the
// environment says otherwise) so widget, network and timer code runs as it does in the app.
#include "support/AsyncTestHelpers.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

// Work the last test left on its way (a reply that fails once its server is gone, a task that
// resumes from the event loop once what it waited for ended) finishes before the process ends,
// so leak detection sees only what can never finish.
void finishPendingWork() {
    QDeadlineTimer deadline(kestrevale::scaledDeadline(std::chrono::seconds(2)));
    int idlePasses = 0;
    while (idlePasses < 20 && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool worked =
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        idlePasses = worked ? 0 : idlePasses + 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KestrevaleTests"));
    QApplication::setApplicationName(QStringLiteral("KestrevaleTests"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    finishPendingWork();
    return result;
}
