#pragma once

// The real application in demo mode (no backend, so nothing leaves the machine) with settings of
// its own in a temporary folder, started and active, as the workspace benchmarks drive it.

#include "app_model/DesktopAppModel.h"
#include "model/DesktopEnvironment.h"
#include "shell/KestrevaleMacApp.h"
#include "shell/MainWindow.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace kestrevale::bench {

struct DemoApplication {
    DemoApplication() {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")),
                                               QSettings::IniFormat);
        KestrevaleMacApp::Options options;
        options.userDefaults = settings.get();
        DesktopEnvironment environment;
        environment.controlPlaneURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        options.environment = environment;
        options.processEnvironment = QProcessEnvironment();
        app = std::make_unique<KestrevaleMacApp>(std::move(options));
        app->start();
        window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window()))
            qWarning("the main window never became active");
        settle();
    }

    MainWindow &window() const { return app->mainWindow(); }
    DesktopAppModel &model() const { return app->model(); }

    // Runs the event loop until nothing more is pending or painted.
    static void settle() {
        for (int turn = 0; turn < 16; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<KestrevaleMacApp> app;
};

} // namespace kestrevale::bench
