/*
 * Builds the rail once and then refills it in place as the shown conversation changes. showContext
 * either summarises at once or, when the thread's text is long, shows a cheaper interim summary
 * and queues the full one for a coroutine that runs the summary on the body worker pool. A run
 * counter lets only the latest context write the result. setSummary skips a summary equal to the
 * one shown, and present swaps between the placeholder and the scroll area and gives the three
 * sections their rows through fillSection, which makes rows only when more are needed and hides
 * the rest.
 */
#include "workspace/context/ThreadContextRailView.h"

#include "design/AppFocusRing.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/PaintingThreadFill.h"
#include "model/AutomationIdentifiers.h"
#include "rendering/MessageBodyWorker.h"
#include "workspace/reader/LineLimitedText.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kestrevale {

namespace {

// The backdrop's light and dark colours; paintEvent lays it at 28% opacity.
DynamicColor railBackdrop() {
    return AppPalette::dynamic(AppPalette::srgb(0.966, 0.972, 0.985),
                               AppPalette::srgb(0.078, 0.085, 0.105));
}

// A word-wrapping label, so header lines break at the rail's width instead of widening it.
AppText *wrappedText(const QString &text, qreal size, QFont::Weight weight,
                     const DynamicColor &color, QWidget *parent,
                     FontDesign design = FontDesign::standard) {
    auto *label = new AppText(text, systemFont(size, weight, design), color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

ContextLineItem::ContextLineItem(const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent),
      title_(new AppText(title, systemFont(14, QFont::DemiBold), AppPalette::primaryText(), this)),
      detail_(new LineLimitedText(detail, systemFont(12), AppPalette::tertiaryText(), 2, this)) {
    // The title stays on one line and is cut at its tail; the detail is held to two lines by
    // LineLimitedText.
    title_->setElidesAtTail(true);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(title_);
    stack->addWidget(detail_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ContextLineItem::setTexts(const QString &title, const QString &detail) {
    title_->setText(title);
    detail_->setText(detail);
}

ContextLinkRow::ContextLinkRow(const ThreadContextSummary::LinkItem &item,
                               MessageLinkOpener openLink, QWidget *parent)
    : QAbstractButton(parent), line_(new ContextLineItem(item.title, item.detail, this)),
      destination_(item.destination), openLink_(std::move(openLink)) {
    // Named after the link's title so automation can find it; setItem renews the name because rows
    // are reused for other links.
    setObjectName(contextLinkAutomationID(item.title));
    setAccessibleName(item.title);
    setCursor(Qt::PointingHandCursor);
    // A Tab stop like every control a pointer can reach; the ring shows the keyboard is on it.
    setFocusPolicy(Qt::TabFocus);
    AppFocusRing::attach(this, 6);
    // Presses over the texts reach the button itself, so clicked fires wherever the row is hit.
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(line_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Destinations that mail may not open, or an unset opener, leave the click without effect.
        if (isOpenableMessageLink(destination_) && openLink_)
            openLink_(destination_);
    });
}

// The opener stays the one given at construction; only the destination and the texts change, so a
// reused row opens its new link.
void ContextLinkRow::setItem(const ThreadContextSummary::LinkItem &item) {
    destination_ = item.destination;
    setObjectName(contextLinkAutomationID(item.title));
    setAccessibleName(item.title);
    line_->setTexts(item.title, item.detail);
}

QSize ContextLinkRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize ContextLinkRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

void ContextLinkRow::paintEvent(QPaintEvent *) {
    // Plain: the line item draws itself; the row has no bezel or highlight.
}

// summary_ is empty here, so this builds and shows the placeholder at once.
ThreadContextRailView::ThreadContextRailView(MessageLinkOpener openLink, QWidget *parent)
    : ContextRailSlot(parent), openLink_(std::move(openLink)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inbox.contextRail"));
    layout_->setContentsMargins(0, 0, 0, 0);
    present();
}

void ThreadContextRailView::showContext(const std::optional<ThreadContextInputs> &context) {
    // Every call takes a new run number; a reading started for an earlier run finds a different
    // number and drops its result. Clearing the waiting context stops a queued reading of an older
    // context from starting.
    const quint64 run = ++contextRun_;
    waitingContext_.reset();
    if (!context) {
        setSummary(std::nullopt);
        return;
    }
    // Reading every message's links costs as much as the conversation is long: past one long
    // body's worth of text it is done on the pool. Meanwhile the rail shows what the newest
    // messages give (the header and activity come from them alone), or, while the same thread
    // stays shown, keeps the summary it has rather than flashing a shorter list of links.
    qsizetype textLength = 0;
    // Only whether the total passes the limit matters, so the sum stops at the first message that
    // crosses it; with a limit of 100 and messages of 60 characters each, it stops at 120 after
    // the second.
    for (const ThreadMessage &message : context->messages) {
        textLength += message.subject.size() + message.snippet.size() + message.htmlBody.size() +
                      message.plainTextBody.size();
        if (textLength > MessageBodyWorker::largeBodyLength)
            break;
    }
    // Short threads are summarised here, on the calling thread, and nothing is queued.
    if (textLength <= MessageBodyWorker::largeBodyLength) {
        setSummary(
            ThreadContextSummary::make(context->thread, context->messages, context->account));
        return;
    }
    if (!summary_ || summary_->threadID != context->thread.id) {
        // The last three messages, or all of them when fewer: with five messages mid(2) takes the
        // last three, and with two, max(0, -1) gives 0 and takes both.
        QList<ThreadMessage> newest = context->messages.mid(
            std::max<qsizetype>(0, context->messages.size() - newestMessagesShownAtOnce));
        for (ThreadMessage &message : newest) {
            if (message.htmlBody.size() + message.plainTextBody.size() >
                MessageBodyWorker::largeBodyLength) {
                // A body over the limit is dropped from the interim summary so it stays cheap; its
                // subject and snippet still count.
                message.htmlBody.clear();
                message.plainTextBody.clear();
            }
        }
        setSummary(ThreadContextSummary::make(context->thread, newest, context->account));
    }
    // Only the latest long context is kept; a reading already running picks it up when its current
    // work ends, otherwise the loop starts here.
    waitingContext_ = context;
    waitingRun_ = run;
    if (!summarising_)
        summariseLongBodies();
}

QCoro::Task<> ThreadContextRailView::summariseLongBodies() {
    // The view may be destroyed while the work is awaited; self turns null then, and every member
    // access after an await checks it.
    const QPointer<ThreadContextRailView> self(this);
    summarising_ = true;
    while (self && self->waitingContext_) {
        const quint64 run = self->waitingRun_;
        // The slot is emptied before awaiting, so a context given during the await is the one
        // taken next; earlier ones were overwritten by showContext.
        ThreadContextInputs context = *std::exchange(self->waitingContext_, std::nullopt);
        // Named rather than a temporary of the awaited expression: g++ 12 destroys such a
        // temporary twice when it owns anything.
        QCoro::Task<ThreadContextSummary> work = MessageBodyWorker::run([context =
                                                                             std::move(context)] {
            return ThreadContextSummary::make(context.thread, context.messages, context.account);
        });
        const ThreadContextSummary summary = co_await std::move(work);
        // A result is shown only if no showContext came since its run; otherwise it is dropped and
        // the loop goes on to the context waiting, if any.
        if (self && self->contextRun_ == run)
            self->setSummary(summary);
    }
    // Cleared so that the next long context starts a new loop.
    if (self)
        self->summarising_ = false;
}

void ThreadContextRailView::setSummary(const std::optional<ThreadContextSummary> &summary) {
    // An equal summary changes nothing on screen, so the texts and the scroll position are left
    // alone.
    if (shown_ && summary == summary_)
        return;
    summary_ = summary;
    present();
}

QWidget *ThreadContextRailView::content() const {
    if (summary_)
        return summaryContent_;
    return placeholder_;
}

QList<ContextLinkRow *> ThreadContextRailView::linkRows() const {
    QList<ContextLinkRow *> rows;
    if (!summary_)
        return rows;
    // present has given links_ at least as many rows as the shown summary has links, so the first
    // linkItems.size() rows are these links' rows.
    for (qsizetype index = 0; index < summary_->linkItems.size(); ++index)
        rows.append(static_cast<ContextLinkRow *>(links_.rows.at(index)));
    return rows;
}

void ThreadContextRailView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    // Only the part of the damaged region inside the widget is filled, with the colour resolved
    // for this widget's light or dark appearance.
    fillOnPaintingThread(painter, event->region() & rect(),
                         railBackdrop().withOpacity(0.28).resolve(this));
}

template <typename Row, typename Make, typename Fill>
void ThreadContextRailView::fillSection(Section &section, qsizetype count, Make make, Fill fill) {
    // A section with no items is hidden, title included.
    section.widget->setVisible(count > 0);
    for (qsizetype index = 0; index < count; ++index) {
        // Rows are made only when the index reaches the end of the list: five existing rows and a
        // count of six make one new row; a count of three hides rows three and four and keeps them
        // for later.
        if (index == section.rows.size()) {
            Row *row = make(index);
            row->setParent(section.widget);
            section.items->addWidget(row);
            section.rows.append(row);
        }
        fill(static_cast<Row *>(section.rows.at(index)), index);
        section.rows.at(index)->show();
    }
    for (qsizetype index = count; index < section.rows.size(); ++index)
        section.rows.at(index)->hide();
}

void ThreadContextRailView::scrollToTop() {
    // Before the first summary there is no scroll area to reset.
    if (summaryContent_)
        summaryContent_->verticalScrollBar()->setValue(0);
}

void ThreadContextRailView::present() {
    shown_ = true;
    if (!summary_) {
        // The placeholder is built and added to the layout only once; later calls only show it
        // again.
        if (!placeholder_) {
            placeholder_ = makePlaceholder();
            layout_->addWidget(placeholder_);
        }
        if (summaryContent_)
            summaryContent_->hide();
        placeholder_->show();
        return;
    }
    if (!summaryContent_)
        buildSummaryContent();
    const ThreadContextSummary &summary = *summary_;
    // Another conversation starts at its top, as a rail built for it would.
    if (summary.threadID != shownThreadID_)
        summaryContent_->verticalScrollBar()->setValue(0);
    shownThreadID_ = summary.threadID;
    title_->setText(summary.title);
    // The title carries the thread's automation name so tests can find the shown conversation.
    title_->setObjectName(readerSubjectAutomationID(summary.threadID));
    subtitle_->setText(summary.subtitle);
    detail_->setText(summary.detailLine);
    // Without a mailbox line the label is emptied and hidden, so it leaves no gap in the header.
    mailbox_->setText(summary.mailboxLine.value_or(QString()));
    mailbox_->setVisible(summary.mailboxLine.has_value());

    fillSection<ContextLineItem>(
        mail_, summary.activityItems.size(),
        [&](qsizetype index) {
            const ThreadContextSummary::ActivityItem &item = summary.activityItems.at(index);
            return new ContextLineItem(item.title, item.detail);
        },
        [&](ContextLineItem *row, qsizetype index) {
            const ThreadContextSummary::ActivityItem &item = summary.activityItems.at(index);
            row->setTexts(item.title, item.detail);
        });
    fillSection<ContextLinkRow>(
        links_, summary.linkItems.size(),
        [&](qsizetype index) { return new ContextLinkRow(summary.linkItems.at(index), openLink_); },
        [&](ContextLinkRow *row, qsizetype index) { row->setItem(summary.linkItems.at(index)); });
    // Every domain row shares this one detail line.
    const QString domainDetail = QStringLiteral("Detected in sender or thread content");
    fillSection<ContextLineItem>(
        domains_, summary.domainItems.size(),
        [&](qsizetype index) {
            return new ContextLineItem(summary.domainItems.at(index), domainDetail);
        },
        [&](ContextLineItem *row, qsizetype index) {
            row->setTexts(summary.domainItems.at(index), domainDetail);
        });
    if (placeholder_)
        placeholder_->hide();
    summaryContent_->show();
}

ThreadContextRailView::Section ThreadContextRailView::makeSection(const QString &title,
                                                                  QWidget *parent) {
    Section section;
    section.widget = new QWidget(parent);
    auto *stack = new QVBoxLayout(section.widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new AppSectionLabel(title, section.widget));
    section.items = new QVBoxLayout;
    section.items->setSpacing(10);
    stack->addLayout(section.items);
    return section;
}

void ThreadContextRailView::buildSummaryContent() {
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop: with its bars off it has nothing to show that the keyboard is on it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the column resized to the viewport's width, the header texts wrap at the rail's width;
    // the bars are off in both directions.
    scroll->setWidgetResizable(true);
    // The viewport and the column draw no background, so the backdrop painted by paintEvent shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 64, 20, 24);
    stack->setSpacing(24);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    title_ = wrappedText(QString(), 28, QFont::DemiBold, AppPalette::primaryText(), column,
                         FontDesign::rounded);
    subtitle_ = wrappedText(QString(), 13, QFont::Medium, AppPalette::tertiaryText(), column);
    detail_ = wrappedText(QString(), 12, QFont::Normal, AppPalette::secondaryText(), column);
    mailbox_ = wrappedText(QString(), 12, QFont::Normal, AppPalette::secondaryText(), column);
    header->addWidget(title_);
    header->addWidget(subtitle_);
    header->addWidget(detail_);
    header->addWidget(mailbox_);
    stack->addLayout(header);

    // The sections are stacked in this order under the header, and the final stretch keeps them at
    // the top when the rail is taller.
    mail_ = makeSection(QStringLiteral("Mail"), column);
    links_ = makeSection(QStringLiteral("Links"), column);
    domains_ = makeSection(QStringLiteral("Domains"), column);
    stack->addWidget(mail_.widget);
    stack->addWidget(links_.widget);
    stack->addWidget(domains_.widget);
    stack->addStretch(1);
    scroll->setWidget(column);
    column->setAutoFillBackground(false);
    summaryContent_ = scroll;
    layout_->addWidget(summaryContent_);
}

QWidget *ThreadContextRailView::makePlaceholder() {
    auto *placeholder = new QWidget(this);
    auto *stack = new QVBoxLayout(placeholder);
    // The top margin sets the placeholder's title lower than the summary's, 84 against 64.
    stack->setContentsMargins(20, 84, 20, 20);
    stack->setSpacing(12);
    stack->addWidget(wrappedText(QStringLiteral("Conversation context"), 26, QFont::DemiBold,
                                 AppPalette::primaryText(), placeholder, FontDesign::rounded));
    stack->addWidget(wrappedText(QStringLiteral("Select a thread to inspect sender details, "
                                                "recent activity, and links without opening the "
                                                "reader."),
                                 14, QFont::Normal, AppPalette::tertiaryText(), placeholder));
    stack->addStretch(1);
    return placeholder;
}

} // namespace kestrevale
