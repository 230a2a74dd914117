/*
 * Lays out the banner as a single row: the "Sends …" line takes the spare width and the "Send now
 * instead" button sits at its end. The button only calls the callback it was given, and
 * setScheduledFor rewrites the line in place without rebuilding anything.
 */
#include "workspace/composer/ScheduledDraftBanner.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "model/DisplayFormatting.h"
#include "workspace/common/PlainButton.h"

#include <QHBoxLayout>

namespace kestrevale {

ScheduledDraftBanner::ScheduledDraftBanner(const QString &scheduledFor,
                                           std::function<void()> clearSchedule, QWidget *parent)
    : QWidget(parent), message_(new AppText(message(scheduledFor), systemFont(12, QFont::Medium),
                                            AppPalette::tertiaryText())),
      sendNow_(new PlainButton(QStringLiteral("Send now instead"), systemFont(12, QFont::DemiBold),
                               AppPalette::primaryText())),
      clearSchedule_(std::move(clearSchedule)) {
    message_->setElidesAtTail(true);
    connect(sendNow_, &QAbstractButton::clicked, this, [this] {
        // A copy: clearing the schedule removes this banner.
        const std::function<void()> clear = clearSchedule_;
        // An empty callback leaves the button without effect instead of throwing.
        if (clear)
            clear();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    // Stretch 1 gives the message all the width the button leaves, so a long time is cut at its
    // tail rather than pushing the button out.
    row->addWidget(message_, 1);
    row->addWidget(sendNow_);
}

void ScheduledDraftBanner::setScheduledFor(const QString &scheduledFor) {
    message_->setText(message(scheduledFor));
}

QString ScheduledDraftBanner::message(const QString &scheduledFor) {
    return QStringLiteral("Sends ") + formatTimestamp(scheduledFor) + QLatin1Char('.');
}

} // namespace kestrevale
