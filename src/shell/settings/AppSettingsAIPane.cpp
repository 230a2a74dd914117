/*
 * Builds the AI settings pane from two fixed groups. Capabilities has one info row per AIAction
 * case, each marked Available. Readiness takes its values from the account count and control plane
 * URL passed in. The static actionTitle and actionDescription map each action to its display
 * strings, and the constructor feeds them every case that allCases yields, in that order. Nothing
 * is stored after construction, so a new count or URL needs a new pane.
 */
#include "shell/settings/AppSettingsAIPane.h"

#include "shell/settings/AppSettingsGroup.h"
#include "shell/settings/AppSettingsInfoRow.h"
#include "shell/settings/AppSettingsRowList.h"
#include "shell/settings/AppSettingsValues.h"

#include <QVBoxLayout>

namespace kestrevale {

// Handles every listed case with no default branch. Any value outside them reaches the empty
// string after the switch.
QString AppSettingsAIPane::actionTitle(AIAction action) {
    switch (action) {
    case AIAction::rewrite:
        return QStringLiteral("Rewrite selection");
    case AIAction::shorten:
        return QStringLiteral("Shorten draft");
    case AIAction::soften:
        return QStringLiteral("Soften tone");
    case AIAction::sharpen:
        return QStringLiteral("Sharpen tone");
    case AIAction::fixGrammar:
        return QStringLiteral("Fix grammar");
    case AIAction::generateReply:
        return QStringLiteral("Generate reply");
    case AIAction::summarizeThread:
        return QStringLiteral("Summarize thread");
    case AIAction::extractCalendarProposal:
        return QStringLiteral("Extract calendar proposal");
    }
    return {};
}

// Has the same shape as actionTitle: one sentence per case, and an empty string for a value that
// no case matches.
QString AppSettingsAIPane::actionDescription(AIAction action) {
    switch (action) {
    case AIAction::rewrite:
        return QStringLiteral(
            "Restructure a highlighted passage without changing the surrounding draft mode.");
    case AIAction::shorten:
        return QStringLiteral("Compress a message while preserving intent and action items.");
    case AIAction::soften:
        return QStringLiteral("Reduce edge and heat when a reply needs more restraint.");
    case AIAction::sharpen:
        return QStringLiteral("Increase directness when the draft needs a firmer point of view.");
    case AIAction::fixGrammar:
        return QStringLiteral("Tighten mechanics and polish without changing the message shape.");
    case AIAction::generateReply:
        return QStringLiteral(
            "Draft a response from the active thread context and sender identity.");
    case AIAction::summarizeThread:
        return QStringLiteral(
            "Condense a conversation into the decisions, asks, and follow-ups that matter.");
    case AIAction::extractCalendarProposal:
        return QStringLiteral("Pull meeting details from a thread and shape them into a "
                              "calendar-ready proposal.");
    }
    return {};
}

AppSettingsAIPane::AppSettingsAIPane(qsizetype accountCount, const QUrl &controlPlaneURL,
                                     QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    QList<QWidget *> capabilities;
    // Adds one row per case in allCases order. The third string is the same "Available" for every
    // action; it is not checked against anything.
    for (AIAction action : allCases<AIAction>())
        capabilities.append(new AppSettingsInfoRow(actionTitle(action), actionDescription(action),
                                                   QStringLiteral("Available")));
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Capabilities"),
        QStringLiteral("AI stays operational here: tuned actions, no decorative gradients, no "
                       "product marketing layer."),
        settingsRowList(capabilities)));
    // The Readiness values are the account count passed through linkedMailboxesText, a fixed
    // "Keyboard-first", and the host part of controlPlaneURL from controlPlaneHost.
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Readiness"),
        QStringLiteral("Current AI availability follows the signed-in session and the connected "
                       "mailbox context."),
        settingsRowList({
            new AppSettingsInfoRow(QStringLiteral("Account context"),
                                   QStringLiteral("AI actions use the active mailbox and thread "
                                                  "state when available."),
                                   linkedMailboxesText(accountCount)),
            new AppSettingsInfoRow(QStringLiteral("Command entry"),
                                   QStringLiteral("Assist surfaces are exposed through the command "
                                                  "palette and compose flows."),
                                   QStringLiteral("Keyboard-first")),
            new AppSettingsInfoRow(QStringLiteral("Request path"),
                                   QStringLiteral("AI requests route through the current control "
                                                  "plane rather than a separate marketing layer."),
                                   controlPlaneHost(controlPlaneURL)),
        })));
}

} // namespace kestrevale
