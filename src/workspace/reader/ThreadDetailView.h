#pragma once

#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"
#include "workspace/reader/MessageLinks.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QVBoxLayout;

namespace kestrevale {

class AppButton;
class AppMenuButton;
class AppText;
class DesktopAppModel;
class MessageBodySection;
class PlainButton;
class ReaderMessageList;

// The reader: the open conversation with its back button, subject, participants, a meta line of
// its state and its time, a toolbar (Reply, Archive, More), then every message with its sender
// line and body. It owns no data: it follows the model's open thread and that thread's messages,
// bringing itself in step once per event-loop turn, and calls the model for every action. The
// messages are a list that builds widgets only for the rows near the screen (ReaderMessageList),
// kept by message identifier, so a message that stays keeps its rendering. When the read of the
// messages stopped at a page that failed, a line under them says so and offers to try again.
// The one state of its own is which messages show their quoted history; it lasts as long as the
// reader.
class ThreadDetailView final : public QWidget {
    Q_OBJECT

public:
    ThreadDetailView(DesktopAppModel &model, std::function<void()> onBack,
                     MessageLinkOpener openLink = desktopLinkOpener(), QWidget *parent = nullptr);
    ~ThreadDetailView() override;

    static constexpr int titleMaximumWidth = 560;
    static constexpr int messageListMaximumWidth = 640;

    // "<n> message(s)", "Unread", "Pinned", "Snoozed until <time>" as they apply, joined by " · ".
    static QString metaLine(const ThreadSummary &thread);

    // Brings the reader in step with the model now rather than at the end of the event-loop turn.
    void syncNow();

    const QSet<QString> &expandedQuotedHistoryMessageIDs() const { return expanded_; }
    // The bodies of the rows that exist now (those near the screen), in order.
    QList<MessageBodySection *> bodySections() const;
    MessageBodySection *bodySection(const QString &messageID) const;
    int separatorCount() const;
    ReaderMessageList *messageList() const { return messageList_; }
    // "Some messages could not be loaded." and its "Try again", shown while the open thread's
    // read is incomplete.
    QWidget *incompleteLine() const { return incomplete_; }
    PlainButton *retryButton() const { return retry_; }

    AppButton *backButton() const { return back_; }
    AppButton *replyButton() const { return reply_; }
    AppButton *archiveButton() const { return archive_; }
    AppMenuButton *moreButton() const { return more_; }
    QAction *pinAction() const { return pin_; }
    AppText *subjectText() const { return subject_; }
    AppText *participantsText() const { return participants_; }
    AppText *metaText() const { return meta_; }
    AppText *timeText() const { return time_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildToolbar(QWidget *parent, QLayout *layout);
    void scheduleSync();
    void sync();
    void syncHeader(const ThreadSummary &thread);
    void toggleQuotedHistory(const QString &messageID);

    DesktopAppModel &model_;
    std::function<void()> onBack_;
    MessageLinkOpener openLink_;
    QSet<QString> expanded_;
    bool syncScheduled_ = false;

    AppButton *back_;
    AppText *subject_;
    AppText *participants_;
    AppText *meta_;
    AppText *time_;
    AppButton *reply_ = nullptr;
    AppButton *archive_ = nullptr;
    AppMenuButton *more_ = nullptr;
    QAction *pin_ = nullptr;
    ReaderMessageList *messageList_;
    QWidget *incomplete_;
    PlainButton *retry_;
};

} // namespace kestrevale
