/*
 * Builds the accounts settings pane from one snapshot of the model. A Linked Mailboxes group lists
 * the accounts sorted by accountOrder, and a Mailbox Actions group shows the status message with
 * buttons that fit the session state. mailboxList returns either an empty-state message or one
 * accountRow per account, marking the first account after sorting as Default. mailboxActions
 * offers Refresh, Connect and Sign Out when a session exists, and only Sign In otherwise. Texts
 * and enabled states are read once, so they stay as built until the pane is built again.
 */
#include "shell/settings/AppSettingsAccountsPane.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/AppStatusPill.h"
#include "design/AppText.h"
#include "model/DisplayFormatting.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsDivider.h"
#include "shell/settings/AppSettingsEmptyState.h"
#include "shell/settings/AppSettingsGroup.h"
#include "shell/settings/AppSettingsPillButton.h"
#include "shell/settings/AppSettingsText.h"
#include "shell/settings/AppSettingsValues.h"
#include "shell/settings/ProviderBadge.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrevale {

namespace {

// Lays out one account: the provider badge at the left, a name, email and detail column that takes
// the spare width, and a right column with the status pill and the update time.
QWidget *accountRow(const LinkedAccount &account, bool isPrimary) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 14, 0, 14);
    layout->setSpacing(14);
    layout->addWidget(new ProviderBadge(account.provider), 0, Qt::AlignTop);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(6);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    // Shows the display name when it is set and falls back to the email address, passed through
    // plainName. The text is elided so a long name cannot widen the row.
    nameLine->addWidget(settingsText(plainName(account.displayName.value_or(account.emailAddress)),
                                     14, QFont::DemiBold, AppSettingsColors::bodyText(),
                                     TextWrap::elide));
    if (isPrimary)
        nameLine->addWidget(settingsText(QStringLiteral("Default"), 10, QFont::DemiBold,
                                         AppSettingsColors::secondaryText(), TextWrap::none,
                                         FontDesign::monospaced));
    nameLine->addStretch(1);
    identity->addLayout(nameLine);
    identity->addWidget(settingsText(account.emailAddress, 12, QFont::Medium,
                                     AppSettingsColors::mutedText(), TextWrap::elide));
    identity->addWidget(settingsText(accountDetailLine(account), 12, QFont::Medium,
                                     AppSettingsColors::secondaryText()));
    layout->addLayout(identity, 1);
    // Spacing is not added before a spacer item, so this gap is 6 pixels here plus the 14 of
    // spacing before the state column, totalling 20.
    layout->addSpacing(20 - layout->spacing());

    auto *state = new QVBoxLayout;
    state->setSpacing(8);
    // The pill's label and tint both come from the account's status through accountStatusBadge.
    const AccountStatusBadge badge = accountStatusBadge(account.status);
    state->addWidget(new AppStatusPill(badge.label, badge.tint), 0, Qt::AlignRight);
    auto *updated = settingsText(QStringLiteral("Updated ") + formatTimestamp(account.updatedAt),
                                 11, QFont::Medium, AppSettingsColors::secondaryText());
    updated->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    state->addWidget(updated, 0, Qt::AlignRight);
    state->addStretch(1);
    layout->addLayout(state);
    return row;
}

// Sorts a local copy, so the model's own list keeps its order. With no accounts, the empty-state
// text depends on whether a session exists.
QWidget *mailboxList(const DesktopAppModel &model) {
    QList<LinkedAccount> accounts = model.accounts();
    if (accounts.isEmpty()) {
        return new AppSettingsEmptyState(
            QStringLiteral("No connected mailboxes yet"),
            model.session()
                ? QStringLiteral(
                      "Connect your first mailbox to activate sync, triage, and compose defaults.")
                : QStringLiteral("Sign in first, then connect a mailbox to activate live sync and "
                                 "sender identities."));
    }
    // A stable sort keeps the model's order among equal accountOrder values. For example, orders
    // 2, 1a, 1b become 1a, 1b, 2.
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const LinkedAccount &a, const LinkedAccount &b) {
                         return a.accountOrder < b.accountOrder;
                     });
    // The Default mark goes to the first account after sorting, which has the lowest accountOrder.
    // The match is by id, so any other account with the same id is also marked Default.
    const QString primaryID = accounts.first().id;
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype index = 0; index < accounts.size(); ++index) {
        // Dividers go only between rows, so n accounts get n-1 dividers.
        if (index > 0)
            column->addWidget(new AppSettingsDivider);
        column->addWidget(accountRow(accounts[index], accounts[index].id == primaryID));
    }
    return list;
}

QWidget *mailboxActions(DesktopAppModel &model) {
    auto *actions = new QWidget;
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *status = settingsText(model.statusMessage(), 13, QFont::Normal,
                                AppSettingsColors::mutedText(), TextWrap::wrap);
    column->addWidget(status);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The QPointer becomes null if the model is destroyed, so each handler checks it before
    // calling. Each connect also uses the model as its context, so the connections end with the
    // model.
    QPointer<DesktopAppModel> target(&model);
    if (model.session()) {
        // Refresh is disabled while a mailbox load runs. The reason text is chosen from backend
        // configuration, session presence and loading state.
        auto *refresh = settingsPillButton(
            QStringLiteral("Refresh Mailbox"), AppButtonTone::secondary, !model.isLoadingMailbox(),
            refreshMailboxDisabledReason(model.environment().isSupabaseConfigured(),
                                         model.session().has_value(), model.isLoadingMailbox()));
        QObject::connect(refresh, &AppButton::clicked, &model, [target] {
            if (target)
                target->refreshMailbox(); // runs on its own; the model reports the outcome
        });
        // Connect is disabled while a connection is in progress, with a fixed reason.
        auto *connectButton = settingsPillButton(
            QStringLiteral("Connect Mailbox"), AppButtonTone::accent, !model.isConnectingMailbox(),
            QStringLiteral("A mailbox is being connected."));
        QObject::connect(connectButton, &AppButton::clicked, &model, [target] {
            if (target)
                target->connectMailbox();
        });
        auto *signOut =
            settingsPillButton(QStringLiteral("Sign Out"), AppButtonTone::destructive, true);
        QObject::connect(signOut, &AppButton::clicked, &model, [target] {
            if (target)
                target->signOut();
        });
        buttons->addWidget(refresh);
        buttons->addWidget(connectButton);
        buttons->addWidget(signOut);
    } else {
        // Sign In needs backend settings. Without them it stays disabled and the reason points to
        // the demo workspace; with them it is disabled only while a sign-in runs.
        const bool configured = model.environment().isSupabaseConfigured();
        auto *signIn = settingsPillButton(
            QStringLiteral("Sign In"), AppButtonTone::accent, !model.isSigningIn() && configured,
            configured ? QStringLiteral("Signing in\u2026")
                       : QStringLiteral("This build has no backend settings: it runs the demo "
                                        "workspace, which needs no sign-in."));
        QObject::connect(signIn, &AppButton::clicked, &model, [target] {
            if (target)
                target->signIn();
        });
        buttons->addWidget(signIn);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return actions;
}

} // namespace

// Reads the model only here, through mailboxList and mailboxActions; later model changes do not
// reach this pane.
AppSettingsAccountsPane::AppSettingsAccountsPane(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Linked Mailboxes"),
        QStringLiteral("Connected providers available to the native shell, with status and "
                       "sender identity context."),
        mailboxList(model)));
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Mailbox Actions"),
        QStringLiteral("Operational controls for authentication, refresh, and connecting "
                       "additional inboxes."),
        mailboxActions(model)));
}

} // namespace kestrevale
