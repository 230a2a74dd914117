#pragma once

#include <QWidget>

#include <functional>

namespace kestrevale {

class AppText;
class PlainButton;

// The line over a scheduled draft's body: when it goes out, and "Send now instead", which drops
// the schedule (through the callback the composer gives it) and sends nothing itself.
class ScheduledDraftBanner final : public QWidget {
    Q_OBJECT

public:
    ScheduledDraftBanner(const QString &scheduledFor, std::function<void()> clearSchedule,
                         QWidget *parent = nullptr);

    void setScheduledFor(const QString &scheduledFor);
    // "Sends " + the time as the user's locale shows it (the text itself when it is not a time).
    static QString message(const QString &scheduledFor);

    AppText *messageText() const { return message_; }
    PlainButton *sendNowButton() const { return sendNow_; }

private:
    AppText *message_;
    PlainButton *sendNow_;
    std::function<void()> clearSchedule_;
};

} // namespace kestrevale
