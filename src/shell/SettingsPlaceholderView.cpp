/*
 * Builds a fixed settings card of a heading, the app name with its version, and the model's status
 * line, centred over the backdrop. Only the status text changes afterwards, by following the
 * model's signal.
 */
#include "shell/SettingsPlaceholderView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppBackdrop.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/CenterStage.h"
#include "services/SparkleUpdater.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace kestrevale {

SettingsPlaceholderView::SettingsPlaceholderView(DesktopAppModel &model, AppearanceState &,
                                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings.root"));
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new AppSectionLabel(QStringLiteral("Settings")));
    column->addWidget(new AppText(QStringLiteral("Kestrevale ") + SparkleUpdater::appVersion(),
                                  systemFont(30, QFont::DemiBold, FontDesign::rounded),
                                  AppPalette::primaryText()));
    auto *status = new AppText(model.statusMessage(), systemFont(14), AppPalette::tertiaryText());
    status->setWordWrap(true);
    // The connection's context is the label, so it ends when the label is destroyed; each change
    // reads the message from the model again.
    connect(&model, &DesktopAppModel::statusMessageChanged, status,
            [status, &model] { status->setText(model.statusMessage()); });
    column->addWidget(status);

    auto *stack = new QStackedLayout(this);
    // StackAll keeps both layers visible; the first widget added becomes current and is raised, so
    // the card stays above the backdrop.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(new CenterStage(560, card));
    stack->addWidget(new AppBackdrop);
}

} // namespace kestrevale
