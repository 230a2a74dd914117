#pragma once

// The settings window and the sign-in screen over a model built on the fakes, with the
// appearance state the application keeps, and the small finders their tests share.

#include "app_model/AppModelHarness.h"
#include "design/AppButton.h"
#include "design/AppText.h"
#include "design/AppearanceProbe.h"
#include "design/AppearanceState.h"
#include "model/ShortcutCommand.h"

#include <QWidget>

#include <memory>

namespace kestrevale::testing {

class SettingsViewHarness {
public:
    explicit SettingsViewHarness(HarnessMode mode);
    ~SettingsViewHarness();

    // A model that has run its start-up: demo data, or (live) a restored session over the
    // seeded mailbox.
    DesktopAppModel &startModel();

    AppModelHarness models;
    AppearanceProbe probe{std::nullopt};
    std::unique_ptr<AppearanceState> appearance;
};

// A catalog the shortcuts pane can list, the way the model's catalog is built.
QList<ShortcutCommand> sampleCatalog();

QList<AppText *> textsOf(const QWidget &root);
// The texts shown under `root`, in widget order.
QStringList shownTexts(const QWidget &root);
AppText *findText(const QWidget &root, const QString &text);
AppButton *findButton(const QWidget &root, const QString &label);
// Clicks the centre of `widget` through its window, as a user would.
void click(QWidget *widget);

} // namespace kestrevale::testing
