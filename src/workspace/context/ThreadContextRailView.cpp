#include "workspace/context/ThreadContextRailView.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "model/AutomationIdentifiers.h"
#include "rendering/MessageBodyWorker.h"
#include "workspace/reader/LineLimitedText.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kestrevale {

namespace {

DynamicColor railBackdrop() {
    return AppPalette::dynamic(AppPalette::srgb(0.966, 0.972, 0.985),
                               AppPalette::srgb(0.078, 0.085, 0.105));
}

AppText *wrappedText(const QString &text, qreal size, QFont::Weight weight,
                     const DynamicColor &color, QWidget *parent,
                     FontDesign design = FontDesign::standard) {
    auto *label = new AppText(text, systemFont(size, weight, design), color, parent);
    label->setWordWrap(true);
    return label;
}

// A titled group: the title in small capitals over its items.
QWidget *makeSection(const QString &title, const QList<QWidget *> &items, QWidget *parent) {
    auto *section = new QWidget(parent);
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    stack->addWidget(new AppSectionLabel(title, section));
    auto *content = new QVBoxLayout;
    content->setSpacing(10);
    for (QWidget *item : items) {
        item->setParent(section);
        content->addWidget(item);
    }
    stack->addLayout(content);
    return section;
}

} // namespace

ContextLineItem::ContextLineItem(const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent),
      title_(new AppText(title, systemFont(14, QFont::DemiBold), AppPalette::primaryText(), this)),
      detail_(new LineLimitedText(detail, systemFont(12), AppPalette::tertiaryText(), 2, this)) {
    title_->setElidesAtTail(true);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(title_);
    stack->addWidget(detail_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

ContextLinkRow::ContextLinkRow(const ThreadContextSummary::LinkItem &item,
                               MessageLinkOpener openLink, QWidget *parent)
    : QAbstractButton(parent), destination_(item.destination), openLink_(std::move(openLink)) {
    setObjectName(contextLinkAutomationID(item.title));
    setAccessibleName(item.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    auto *line = new ContextLineItem(item.title, item.detail, this);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(line);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (isOpenableMessageLink(destination_) && openLink_)
            openLink_(destination_);
    });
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

ThreadContextRailView::ThreadContextRailView(MessageLinkOpener openLink, QWidget *parent)
    : ContextRailSlot(parent), openLink_(std::move(openLink)), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("inbox.contextRail"));
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void ThreadContextRailView::showContext(const std::optional<ThreadContextInputs> &context) {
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
    for (const ThreadMessage &message : context->messages) {
        textLength += message.subject.size() + message.snippet.size() + message.htmlBody.size() +
                      message.plainTextBody.size();
        if (textLength > MessageBodyWorker::largeBodyLength)
            break;
    }
    if (textLength <= MessageBodyWorker::largeBodyLength) {
        setSummary(
            ThreadContextSummary::make(context->thread, context->messages, context->account));
        return;
    }
    if (!summary_ || summary_->threadID != context->thread.id) {
        QList<ThreadMessage> newest = context->messages.mid(
            std::max<qsizetype>(0, context->messages.size() - newestMessagesShownAtOnce));
        for (ThreadMessage &message : newest) {
            if (message.htmlBody.size() + message.plainTextBody.size() >
                MessageBodyWorker::largeBodyLength) {
                message.htmlBody.clear();
                message.plainTextBody.clear();
            }
        }
        setSummary(ThreadContextSummary::make(context->thread, newest, context->account));
    }
    waitingContext_ = context;
    waitingRun_ = run;
    if (!summarising_)
        summariseLongBodies();
}

QCoro::Task<> ThreadContextRailView::summariseLongBodies() {
    const QPointer<ThreadContextRailView> self(this);
    summarising_ = true;
    while (self && self->waitingContext_) {
        const quint64 run = self->waitingRun_;
        ThreadContextInputs context = *std::exchange(self->waitingContext_, std::nullopt);
        // Named rather than a temporary of the awaited expression: g++ 12 destroys such a
        // temporary twice when it owns anything.
        QCoro::Task<ThreadContextSummary> work = MessageBodyWorker::run([context =
                                                                             std::move(context)] {
            return ThreadContextSummary::make(context.thread, context.messages, context.account);
        });
        const ThreadContextSummary summary = co_await std::move(work);
        if (self && self->contextRun_ == run)
            self->setSummary(summary);
    }
    if (self)
        self->summarising_ = false;
}

void ThreadContextRailView::setSummary(const std::optional<ThreadContextSummary> &summary) {
    if (built_ && summary == summary_)
        return;
    // A refresh mostly changes the shown thread's count, unread state or time: only the header's
    // lines differ, and they take their new text in place rather than the rail being built, laid
    // out and painted again.
    if (built_ && summary && summary_ && onlyHeaderDiffers(*summary, *summary_)) {
        summary_ = summary;
        header_.title->setText(summary_->title);
        header_.subtitle->setText(summary_->subtitle);
        header_.detail->setText(summary_->detailLine);
        if (header_.mailbox)
            header_.mailbox->setText(*summary_->mailboxLine);
        return;
    }
    summary_ = summary;
    rebuild();
}

bool ThreadContextRailView::onlyHeaderDiffers(const ThreadContextSummary &next,
                                              const ThreadContextSummary &shown) {
    return next.threadID == shown.threadID &&
           next.mailboxLine.has_value() == shown.mailboxLine.has_value() &&
           next.activityItems == shown.activityItems && next.linkItems == shown.linkItems &&
           next.domainItems == shown.domainItems;
}

QList<ContextLinkRow *> ThreadContextRailView::linkRows() const {
    return content_ ? content_->findChildren<ContextLinkRow *>() : QList<ContextLinkRow *>{};
}

void ThreadContextRailView::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), railBackdrop().withOpacity(0.28).resolve(this));
}

void ThreadContextRailView::rebuild() {
    built_ = true;
    header_ = {};
    delete content_;
    content_ = summary_ ? makeSummaryContent(*summary_) : makePlaceholder();
    layout_->addWidget(content_);
}

QWidget *ThreadContextRailView::makeSummaryContent(const ThreadContextSummary &summary) {
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop: with its bars off it has nothing to show that the keyboard is on it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 64, 20, 24);
    stack->setSpacing(24);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    AppText *title = wrappedText(summary.title, 28, QFont::DemiBold, AppPalette::primaryText(),
                                 column, FontDesign::rounded);
    title->setObjectName(readerSubjectAutomationID(summary.threadID));
    header_.title = title;
    header_.subtitle =
        wrappedText(summary.subtitle, 13, QFont::Medium, AppPalette::tertiaryText(), column);
    header_.detail =
        wrappedText(summary.detailLine, 12, QFont::Normal, AppPalette::secondaryText(), column);
    header->addWidget(header_.title);
    header->addWidget(header_.subtitle);
    header->addWidget(header_.detail);
    if (summary.mailboxLine) {
        header_.mailbox = wrappedText(*summary.mailboxLine, 12, QFont::Normal,
                                      AppPalette::secondaryText(), column);
        header->addWidget(header_.mailbox);
    }
    stack->addLayout(header);

    if (!summary.activityItems.isEmpty()) {
        QList<QWidget *> items;
        for (const ThreadContextSummary::ActivityItem &item : summary.activityItems)
            items.append(new ContextLineItem(item.title, item.detail));
        stack->addWidget(makeSection(QStringLiteral("Mail"), items, column));
    }
    if (!summary.linkItems.isEmpty()) {
        QList<QWidget *> items;
        for (const ThreadContextSummary::LinkItem &item : summary.linkItems)
            items.append(new ContextLinkRow(item, openLink_));
        stack->addWidget(makeSection(QStringLiteral("Links"), items, column));
    }
    if (!summary.domainItems.isEmpty()) {
        QList<QWidget *> items;
        for (const QString &domain : summary.domainItems)
            items.append(new ContextLineItem(
                domain, QStringLiteral("Detected in sender or thread content")));
        stack->addWidget(makeSection(QStringLiteral("Domains"), items, column));
    }
    stack->addStretch(1);
    scroll->setWidget(column);
    column->setAutoFillBackground(false);
    return scroll;
}

QWidget *ThreadContextRailView::makePlaceholder() {
    auto *placeholder = new QWidget(this);
    auto *stack = new QVBoxLayout(placeholder);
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
