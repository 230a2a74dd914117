/*
 * Lays out a bold title over a muted, wrapping message, with 14 points above and below. That
 * matches the vertical inset of an info row, so the placeholder sits in a group's panel like a
 * row.
 */
#include "shell/settings/AppSettingsEmptyState.h"

#include "design/AppText.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsText.h"

#include <QVBoxLayout>

namespace kestrevale {

AppSettingsEmptyState::AppSettingsEmptyState(const QString &title, const QString &message,
                                             QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 14, 0, 14);
    column->setSpacing(8);
    title_ = settingsText(title, 13, QFont::DemiBold, AppSettingsColors::bodyText());
    message_ =
        settingsText(message, 12, QFont::Medium, AppSettingsColors::mutedText(), TextWrap::wrap);
    column->addWidget(title_);
    column->addWidget(message_);
}

} // namespace kestrevale
