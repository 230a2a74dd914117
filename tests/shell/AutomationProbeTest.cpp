#include "app_model/DesktopAppModel.h"
#include "shell/DesktopAutomationProbeView.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace {

// What a UI test reads: the text of the label named by the probe's identifier.
QString probe(const KestrevaleMacApp &app, const char *identifier) {
    const auto *label = app.mainWindow().findChild<QLabel *>(QString::fromLatin1(identifier));
    return label ? label->text() : QStringLiteral("(missing)");
}

} // namespace

TEST(AutomationProbes, ReadTheStartOfAUITestRun) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    ASSERT_TRUE(waitUntil(
        [&] { return probe(app, "automation.focusOwner") == QLatin1String("threadList"); }));
    QCoreApplication::processEvents();
    for (const auto &[identifier, value] : DesktopAutomationProbeView::values(app.model()))
        qInfo("%s = %s", qPrintable(identifier), qPrintable(value));
}
