/*
 * Builds the Compose settings pane as two stacked groups, from the linked accounts and the drafts
 * open now. The first group's rows are fixed texts, apart from the default sender and the alias
 * count, which both come from the accounts. The second group lists the drafts or, when there are
 * none, shows an empty state. Everything is read once in the constructor, so the pane is a
 * snapshot and must be rebuilt to show later changes.
 */
#include "shell/settings/AppSettingsComposePane.h"

#include "shell/settings/AppSettingsEmptyState.h"
#include "shell/settings/AppSettingsGroup.h"
#include "shell/settings/AppSettingsInfoRow.h"
#include "shell/settings/AppSettingsRowList.h"
#include "shell/settings/AppSettingsValues.h"

#include <QVBoxLayout>

namespace kestrevale {

namespace {

// Capitalises only the first character of the mode's raw value, so a value such as "reply" would
// read "Reply". An empty value is returned unchanged, and the check also keeps text[0] from
// indexing an empty string.
QString modeTitle(DraftMode mode) {
    QString text = rawValue(mode);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

AppSettingsComposePane::AppSettingsComposePane(const QList<LinkedAccount> &accounts,
                                               const QList<Draft> &drafts, QWidget *parent)
    : QWidget(parent) {
    // Computed once and shared by the Default sender row and by every draft row whose draft has no
    // alias of its own.
    const QString sender = defaultSenderAddress(accounts);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Compose Defaults"),
        QStringLiteral("Current sender identity and draft behavior are derived from the connected "
                       "mailbox state."),
        settingsRowList({
            new AppSettingsInfoRow(QStringLiteral("Default sender"),
                                   QStringLiteral("New drafts use the default alias from the "
                                                  "primary mailbox when one is available."),
                                   sender),
            new AppSettingsInfoRow(
                QStringLiteral("Draft modes"),
                QStringLiteral("Compose, reply, and forward share one native editor surface."),
                QStringLiteral("Compose \u00B7 Reply \u00B7 Forward")),
            new AppSettingsInfoRow(QStringLiteral("Send later"),
                                   QStringLiteral("Natural-language scheduling is available "
                                                  "directly from the compose flow."),
                                   QStringLiteral("Enabled")),
            new AppSettingsInfoRow(QStringLiteral("Connected aliases"),
                                   QStringLiteral("Sender identities inherited from linked "
                                                  "accounts and their send-as aliases."),
                                   QString::number(aliasCount(accounts))),
        })));

    QWidget *surface = nullptr;
    if (drafts.isEmpty()) {
        surface = new AppSettingsEmptyState(
            QStringLiteral("No drafts open"),
            QStringLiteral("Compose a message, reply to a thread, or forward a conversation to "
                           "populate draft state here."));
    } else {
        QList<QWidget *> rows;
        // QList::first(n) needs n no larger than the list, hence the min: with six drafts the
        // first four are shown, and with two drafts both are shown.
        for (const Draft &draft : drafts.first(std::min<qsizetype>(shownDrafts, drafts.size()))) {
            rows.append(new AppSettingsInfoRow(
                draft.subject.isEmpty() ? QStringLiteral("Untitled draft") : draft.subject,
                draft.fromAlias.value_or(sender), modeTitle(draft.mode)));
        }
        surface = settingsRowList(rows);
    }
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Current Draft Surface"),
        QStringLiteral("A quick operational view of what the compose system is holding right now."),
        surface));
}

} // namespace kestrevale
