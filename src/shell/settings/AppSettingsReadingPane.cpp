/*
 * Builds the Reading settings pane as one group of four info rows under the heading Conversation
 * Defaults. Every title, detail and value is a string literal, so the pane reads no setting or
 * model and shows the same content each time it is built. A value shown here changes only when its
 * text here is edited.
 */
#include "shell/settings/AppSettingsReadingPane.h"

#include "shell/settings/AppSettingsGroup.h"
#include "shell/settings/AppSettingsInfoRow.h"
#include "shell/settings/AppSettingsRowList.h"

#include <QVBoxLayout>

namespace kestrevale {

AppSettingsReadingPane::AppSettingsReadingPane(QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    // Zero margins and a spacing of 24 are the same column settings the compose and shortcuts
    // panes use.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Conversation Defaults"),
        QStringLiteral("The current reading experience is tuned for fast scanning and low-noise "
                       "thread review."),
        settingsRowList({
            new AppSettingsInfoRow(QStringLiteral("Workspace layout"),
                                   QStringLiteral("The thread list and reader share the same "
                                                  "window for continuous navigation."),
                                   QStringLiteral("Split view")),
            new AppSettingsInfoRow(QStringLiteral("Thread preview"),
                                   QStringLiteral("The list keeps a single quiet snippet line so "
                                                  "typography, not chrome, carries the scan "
                                                  "rhythm."),
                                   QStringLiteral("1 line")),
            new AppSettingsInfoRow(QStringLiteral("Reminders"),
                                   QStringLiteral("Snoozed conversations return through the "
                                                  "reminders view instead of a separate queue."),
                                   QStringLiteral("Enabled")),
            new AppSettingsInfoRow(QStringLiteral("Keyboard focus loop"),
                                   QStringLiteral("Selection, opening, and return all stay in the "
                                                  "primary workspace without modal jumps."),
                                   QStringLiteral("J / K / Enter / Esc")),
        })));
}

} // namespace kestrevale
