#include "shell/KestrevaleMacApp.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppearanceProbe.h"
#include "design/AppearanceState.h"
#include "design/MotionProbe.h"
#include "design/WindowChromeController.h"
#include "keyboard/AppCommands.h"
#include "platform/BundleInfo.h"
#include "services/updater/SparkleUpdater.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/settings/SettingsWindow.h"
#include "workspace/shell/DeferredSync.h"

#include <QApplication>
#include <QSettings>

namespace kestrevale {

namespace {

std::unique_ptr<QSettings> ownSettingsUnless(QSettings *given) {
    if (given)
        return nullptr;
    return std::make_unique<QSettings>();
}

std::unique_ptr<DesktopAppModel> makeModel(KestrevaleMacApp::Options &options,
                                           QSettings &userDefaults,
                                           const QProcessEnvironment &processEnvironment) {
    DesktopAppModelServices services = std::move(options.services);
    services.userDefaults = &userDefaults;
    // The model's own switches come from the same environment as the application's.
    if (!services.processEnvironment)
        services.processEnvironment = processEnvironment;
    DesktopEnvironment environment =
        options.environment ? std::move(*options.environment) : processDesktopEnvironment();
    return std::make_unique<DesktopAppModel>(std::move(environment), std::move(services));
}

// The commands that keys and the menu commands run: the model's catalog, read at every press.
// The model keeps it built between changes, so a read only shares its list.
EventMonitor::CommandsProvider commandCatalog(DesktopAppModel &model) {
    return [&model] { return model.eventMonitorCommands(); };
}

} // namespace

bool KestrevaleMacApp::prepareUITestDefaults(const QProcessEnvironment &environment,
                                             QSettings &userDefaults) {
    if (environment.value(QString::fromLatin1(uiTestModeKey)) != QLatin1String("1"))
        return false;
    // A UI-test run starts from a known rail: the stored state goes before the model reads it.
    userDefaults.remove(QString::fromLatin1(DesktopAppModel::navRailExpandedKey));
    return true;
}

void KestrevaleMacApp::nameApplication() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
    QCoreApplication::setApplicationVersion(SparkleUpdater::appVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrevale"));
}

KestrevaleMacApp::KestrevaleMacApp(Options options)
    : processEnvironment_(std::move(options.processEnvironment)), views_(std::move(options.views)),
      ownUserDefaults_(ownSettingsUnless(options.userDefaults)),
      userDefaults_(options.userDefaults ? options.userDefaults : ownUserDefaults_.get()),
      appearanceProbe_(std::make_unique<AppearanceProbe>()),
      appearance_(std::make_unique<AppearanceState>(*userDefaults_, *appearanceProbe_)),
      motionProbe_(std::make_unique<MotionProbe>()),
      uiTestDefaultsPrepared_(prepareUITestDefaults(processEnvironment_, *userDefaults_)),
      model_(makeModel(options, *userDefaults_, processEnvironment_)),
      chrome_(std::make_unique<WindowChromeController>()), configurator_(*chrome_),
      mainWindow_(std::make_unique<MainWindow>()) {
    auto *root = new RootView(*model_, *chrome_, views_);
    mainWindow_->setRootView(root);
    root->installKeyRouter(*mainWindow_, commandCatalog(*model_));
    appCommands_ = new AppCommands(*mainWindow_, *model_, commandCatalog(*model_),
                                   [this] { showSettingsWindow(); });
    connect(mainWindow_.get(), &MainWindow::closed, this, [this] {
        // The main window is the application: closing it ends the run.
        if (settingsWindow_)
            settingsWindow_->close();
    });
    // The title band follows the page: custom while the workspace shows, the system's otherwise.
    windowSync_ = new DeferredSync([this] { configureMainWindow(); }, this);
    windowSync_->follow(model_.get(), &DesktopAppModel::authResolvedChanged,
                        &DesktopAppModel::sessionChanged);
}

KestrevaleMacApp::~KestrevaleMacApp() {
    // Windows go before the model and the chrome controller they show.
    settingsWindow_.reset();
    mainWindow_.reset();
}

RootView &KestrevaleMacApp::rootView() const {
    return *mainWindow_->rootView();
}

bool KestrevaleMacApp::customTitlebarEnabled() const {
    return model_->authResolved() && !model_->requiresAuthentication();
}

void KestrevaleMacApp::configureMainWindow() {
    configurator_.configure(*mainWindow_, customTitlebarEnabled());
}

void KestrevaleMacApp::start() {
    if (started_)
        return;
    started_ = true;
    // Started in the same turn as the show: a start-up that needs no waiting (demo data, the
    // UI-test scenario) is done before the first paint, which then shows its result.
    runLaunchTask();
    rootView().sync();
    windowSync_->syncNow();
    mainWindow_->show();
    raiseMainWindow();
}

QCoro::Task<> KestrevaleMacApp::runLaunchTask() {
    QPointer<KestrevaleMacApp> self(this);
    co_await model_->bootstrap();
    if (!self)
        co_return;
    const bool autostart =
        processEnvironment_.value(QString::fromLatin1(autostartAuthKey)) == QLatin1String("1");
    if (!model_->environment().uiTestMode && autostart && model_->requiresAuthentication())
        model_->signIn();
    launchFinished_ = true;
    emit launchTaskFinished();
}

void KestrevaleMacApp::raiseMainWindow() {
    if (mainWindow_->isMinimized())
        mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void KestrevaleMacApp::openURL(const QString &url) {
    if (started_)
        raiseMainWindow();
    if (url == QLatin1String(activationMessage))
        return;
    model_->handleDeepLink(url);
}

void KestrevaleMacApp::showSettingsWindow() {
    if (!settingsWindow_) {
        QWidget *content = views_.settings ? views_.settings(*model_, *appearance_) : nullptr;
        settingsWindow_ = std::make_unique<SettingsWindow>(content);
        // A desktop gives the keyboard back to the window under one that closes; without a window
        // manager nobody does, and the keys still reach the main window while Qt counts no window
        // active: the list acts on j and k but shows no ring. The main window asks for it.
        connect(settingsWindow_.get(), &SettingsWindow::hidden, this, [this] {
            if (mainWindow_->isVisible() && !mainWindow_->isMinimized())
                mainWindow_->activateWindow();
        });
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

} // namespace kestrevale
