#pragma once

#include "workspace/context/ThreadContextSummary.h"
#include "workspace/reader/MessageLinks.h"
#include "workspace/shell/WorkspaceViewFactories.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace kestrevale {

class AppText;
class LineLimitedText;

// A title line over a detail line of up to two lines, spanning the rail's width.
class ContextLineItem final : public QWidget {
    Q_OBJECT

public:
    ContextLineItem(const QString &title, const QString &detail, QWidget *parent = nullptr);

    AppText *titleText() const { return title_; }
    LineLimitedText *detailText() const { return detail_; }
    void setTexts(const QString &title, const QString &detail);

private:
    AppText *title_;
    LineLimitedText *detail_;
};

// One link of the "Links" section: the whole row opens the link (when mail may open it) and
// changes nothing else.
class ContextLinkRow final : public QAbstractButton {
    Q_OBJECT

public:
    ContextLinkRow(const ThreadContextSummary::LinkItem &item, MessageLinkOpener openLink,
                   QWidget *parent = nullptr);

    const QUrl &destination() const { return destination_; }
    // Makes the row the given link's, in place.
    void setItem(const ThreadContextSummary::LinkItem &item);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ContextLineItem *line_;
    QUrl destination_;
    MessageLinkOpener openLink_;
};

// The right-hand column of the list and reader layouts: the summary of the selected or open
// conversation (sender, digest, mailbox line, then "Mail", "Links" and "Domains"), or a short
// placeholder without one. Read-only; its only action is opening a link.
class ThreadContextRailView final : public ContextRailSlot {
    Q_OBJECT

public:
    explicit ThreadContextRailView(MessageLinkOpener openLink = desktopLinkOpener(),
                                   QWidget *parent = nullptr);

    // Summarises the given thread, or shows the placeholder without one. The links of long
    // bodies are found on the worker pool: the summary shows at once without them and again with
    // them when they are found, unless another context was shown meanwhile. One such reading
    // runs at a time: contexts given meanwhile (a conversation's pages arriving) wait, and only
    // the latest is read once it ends.
    void showContext(const std::optional<ThreadContextInputs> &context) override;
    void scrollToTop() override;

    // Shows the summary, or the placeholder without one. Both are built once: another summary
    // takes their texts in place, so moving through the list builds no widget here.
    void setSummary(const std::optional<ThreadContextSummary> &summary);
    const std::optional<ThreadContextSummary> &summary() const { return summary_; }

    // The placeholder or the summary, whichever is shown.
    QWidget *content() const;
    // The rows of the links shown.
    QList<ContextLinkRow *> linkRows() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A titled group of the summary: the title in small capitals over its items, as many of
    // them kept as the longest summary shown needed, the ones past the shown summary's hidden.
    struct Section {
        QWidget *widget = nullptr;
        QVBoxLayout *items = nullptr;
        QList<QWidget *> rows;
    };
    void present();
    QCoro::Task<> summariseLongBodies();
    void buildSummaryContent();
    QWidget *makePlaceholder();
    Section makeSection(const QString &title, QWidget *parent);
    // Shows the first `count` rows of `section`, making the missing ones with `make`, and has
    // `fill` give each its texts.
    template <typename Row, typename Make, typename Fill>
    void fillSection(Section &section, qsizetype count, Make make, Fill fill);

    MessageLinkOpener openLink_;
    std::optional<ThreadContextSummary> summary_;
    bool shown_ = false;
    // Only the latest context shown may write the summary of its long bodies.
    // The header and the activity list come from this many of the newest messages.
    static constexpr qsizetype newestMessagesShownAtOnce = 3;

    quint64 contextRun_ = 0;
    // The latest context whose long bodies wait to be read, and whether a reading runs.
    std::optional<ThreadContextInputs> waitingContext_;
    quint64 waitingRun_ = 0;
    bool summarising_ = false;
    QVBoxLayout *layout_;
    QWidget *placeholder_ = nullptr;
    // The summary's scroll area, its header lines and sections; built at the first summary.
    QScrollArea *summaryContent_ = nullptr;
    QString shownThreadID_;
    AppText *title_ = nullptr;
    AppText *subtitle_ = nullptr;
    AppText *detail_ = nullptr;
    AppText *mailbox_ = nullptr;
    Section mail_;
    Section links_;
    Section domains_;
};

} // namespace kestrevale
