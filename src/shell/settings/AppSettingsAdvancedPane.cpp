/*
 * Builds the advanced settings pane from the model as it stands. A Runtime group holds info rows
 * for the control plane, the deep link scheme, the session and update state. A Maintenance group
 * holds the update check, refresh and sign-out buttons above the status message. maintenance wires
 * each button to the model through a QPointer, with the model as the connection context. All
 * values and enabled states are read once during construction.
 */
#include "shell/settings/AppSettingsAdvancedPane.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsGroup.h"
#include "shell/settings/AppSettingsInfoRow.h"
#include "shell/settings/AppSettingsPillButton.h"
#include "shell/settings/AppSettingsRowList.h"
#include "shell/settings/AppSettingsText.h"
#include "shell/settings/AppSettingsValues.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

QWidget *maintenance(DesktopAppModel &model) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Handlers check this pointer, so a click after the model is gone does nothing.
    QPointer<DesktopAppModel> target(&model);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // The update check is disabled while a check is already running.
    auto *update = settingsPillButton(QStringLiteral("Check for Updates\u2026"),
                                      AppButtonTone::secondary, !model.isCheckingUpdates(),
                                      QStringLiteral("Checking for updates\u2026"));
    QObject::connect(update, &AppButton::clicked, &model, [target] {
        if (target)
            target->checkForUpdates(true); // the model reports the outcome in its status line
    });
    // Unlike in the accounts pane, Refresh here also needs a session: without one it is shown but
    // disabled. Its reason text comes from the same three conditions.
    auto *refresh = settingsPillButton(
        QStringLiteral("Refresh Mailbox"), AppButtonTone::accent,
        !model.isLoadingMailbox() && model.session().has_value(),
        refreshMailboxDisabledReason(model.environment().isSupabaseConfigured(),
                                     model.session().has_value(), model.isLoadingMailbox()));
    QObject::connect(refresh, &AppButton::clicked, &model, [target] {
        if (target)
            target->refreshMailbox();
    });
    row->addWidget(update);
    row->addWidget(refresh);
    row->addStretch(1);
    column->addLayout(row);

    // Sign Out appears only with a session. The left alignment keeps the button at its own width
    // instead of spanning the column.
    if (model.session()) {
        auto *signOut =
            settingsPillButton(QStringLiteral("Sign Out"), AppButtonTone::destructive, true);
        QObject::connect(signOut, &AppButton::clicked, &model, [target] {
            if (target)
                target->signOut();
        });
        column->addWidget(signOut, 0, Qt::AlignLeft);
    }
    column->addWidget(settingsText(model.statusMessage(), 12, QFont::Medium,
                                   AppSettingsColors::secondaryText(), TextWrap::wrap));
    return content;
}

} // namespace

AppSettingsAdvancedPane::AppSettingsAdvancedPane(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent) {
    const DesktopEnvironment &environment = model.environment();
    // Copies the version out only when an update is available, leaving it empty otherwise. The
    // update detail and status helpers then tell the two cases apart.
    std::optional<QString> updateVersion;
    if (model.availableUpdate())
        updateVersion = model.availableUpdate()->version;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // The control plane row shows the full URL as its detail and only the host as its value.
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Runtime"),
        QStringLiteral("Current environment details for the native shell, auth, and update "
                       "wiring."),
        settingsRowList({
            new AppSettingsInfoRow(QStringLiteral("Control plane"),
                                   environment.controlPlaneURL.toString(),
                                   controlPlaneHost(environment.controlPlaneURL)),
            new AppSettingsInfoRow(
                QStringLiteral("Deep link scheme"),
                QStringLiteral("Used for auth callbacks and mailbox connection returns."),
                environment.deepLinkScheme),
            new AppSettingsInfoRow(
                QStringLiteral("Session state"), sessionDetailText(model.session()),
                sessionStatusText(environment.isSupabaseConfigured(), model.session().has_value())),
            new AppSettingsInfoRow(QStringLiteral("Updates"), updateDetailText(updateVersion),
                                   updateStatusText(model.isCheckingUpdates(), updateVersion)),
        })));
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Maintenance"),
        QStringLiteral("Manual operations that affect the current desktop session."),
        maintenance(model)));
}

} // namespace kestrevale
