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
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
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

    // Rebuilds the content only when the summary differs from the one shown.
    void setSummary(const std::optional<ThreadContextSummary> &summary);
    const std::optional<ThreadContextSummary> &summary() const { return summary_; }

    QWidget *content() const { return content_; }
    QList<ContextLinkRow *> linkRows() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    // Whether the two summaries differ at most in the texts of the header's lines.
    static bool onlyHeaderDiffers(const ThreadContextSummary &next,
                                  const ThreadContextSummary &shown);
    QCoro::Task<> summariseLongBodies();
    QWidget *makeSummaryContent(const ThreadContextSummary &summary);
    QWidget *makePlaceholder();

    MessageLinkOpener openLink_;
    std::optional<ThreadContextSummary> summary_;
    bool built_ = false;
    // Only the latest context shown may write the summary of its long bodies.
    // The header and the activity list come from this many of the newest messages.
    static constexpr qsizetype newestMessagesShownAtOnce = 3;

    quint64 contextRun_ = 0;
    // The latest context whose long bodies wait to be read, and whether a reading runs.
    std::optional<ThreadContextInputs> waitingContext_;
    quint64 waitingRun_ = 0;
    bool summarising_ = false;
    QVBoxLayout *layout_;
    QWidget *content_ = nullptr;
    // The header's lines of the summary shown, owned by `content_`; none with the placeholder.
    struct Header {
        AppText *title = nullptr;
        AppText *subtitle = nullptr;
        AppText *detail = nullptr;
        AppText *mailbox = nullptr;
    };
    Header header_;
};

} // namespace kestrevale
