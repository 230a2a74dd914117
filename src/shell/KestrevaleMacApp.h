#pragma once

#include "app_model/DesktopAppModelServices.h"
#include "model/DesktopEnvironment.h"
#include "shell/ShellViewFactories.h"
#include "shell/WindowSizeConfigurator.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>

#include <memory>
#include <optional>

class QSettings;

namespace kestrevale {

class AppCommands;
class AppearanceProbe;
class AppearanceState;
class DesktopAppModel;
class MainWindow;
class MotionProbe;
class RootView;
class SettingsWindow;
class DeferredSync;
class WindowChromeController;

// What the application is made with; everything has the running program's default.
struct KestrevaleMacAppOptions {
    // The user-defaults store; the application's own settings when none is given. Not owned.
    QSettings *userDefaults = nullptr;
    // The configuration; read from this process and the build when absent.
    std::optional<DesktopEnvironment> environment;
    // Where the start-up switches are read.
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    ShellViewFactories views = ShellViewFactories::standard();
    // Services handed to the model (the user-defaults store is filled in here).
    DesktopAppModelServices services;
};

// The application: it owns the one model, the one window chrome controller, the appearance, the
// main window and, once asked for, the settings window, for the life of the process. It starts
// the model's start-up when the main window is first shown and hands it every deep link.
class KestrevaleMacApp final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *organizationName = "Kestrevale";
    static constexpr const char *applicationName = "Kestrevale";
    static constexpr const char *uiTestModeKey = "KESTREVALE_UI_TEST_MODE";
    static constexpr const char *autostartAuthKey = "KESTREVALE_AUTOSTART_AUTH";
    // What a second start without a link sends: bring the running window forward.
    static constexpr const char *activationMessage = "kestrevale-activate";

    using Options = KestrevaleMacAppOptions;

    // Gives the settings store its place; call it right after the QApplication exists.
    static void nameApplication();

    // In a UI-test run (the switch exactly "1" in the process environment, the build's values
    // do not count) forgets the stored rail state; true when it did.
    static bool prepareUITestDefaults(const QProcessEnvironment &environment,
                                      QSettings &userDefaults);

    explicit KestrevaleMacApp(Options options = Options());
    ~KestrevaleMacApp() override;

    // Configures and shows the main window with its first focus in place, and starts the launch
    // task. Once only.
    void start();

    // A link from the command line or from a second start: it goes to the model (a browser
    // sign-in waiting for it takes it first) and the main window comes forward.
    void openURL(const QString &url);

    // Creates the settings window the first time, then brings it forward.
    void showSettingsWindow();

    DesktopAppModel &model() const { return *model_; }
    WindowChromeController &windowChromeController() const { return *chrome_; }
    AppearanceState &appearance() const { return *appearance_; }
    MainWindow &mainWindow() const { return *mainWindow_; }
    RootView &rootView() const;
    SettingsWindow *settingsWindow() const { return settingsWindow_.get(); }
    AppCommands &appCommands() const { return *appCommands_; }
    QSettings &userDefaults() const { return *userDefaults_; }
    bool launchFinished() const { return launchFinished_; }
    bool uiTestDefaultsPrepared() const { return uiTestDefaultsPrepared_; }

signals:
    void launchTaskFinished();

private:
    QCoro::Task<> runLaunchTask();
    bool customTitlebarEnabled() const;
    void configureMainWindow();
    void raiseMainWindow();

    QProcessEnvironment processEnvironment_;
    ShellViewFactories views_;
    std::unique_ptr<QSettings> ownUserDefaults_;
    QSettings *userDefaults_;
    std::unique_ptr<AppearanceProbe> appearanceProbe_;
    std::unique_ptr<AppearanceState> appearance_;
    // Publishes the desktop's animation setting to the views.
    std::unique_ptr<MotionProbe> motionProbe_;
    bool uiTestDefaultsPrepared_;
    std::unique_ptr<DesktopAppModel> model_;
    std::unique_ptr<WindowChromeController> chrome_;
    WindowSizeConfigurator configurator_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    AppCommands *appCommands_ = nullptr;
    DeferredSync *windowSync_ = nullptr;
    bool started_ = false;
    bool launchFinished_ = false;
};

} // namespace kestrevale
