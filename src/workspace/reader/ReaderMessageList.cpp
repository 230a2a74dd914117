#include "workspace/reader/ReaderMessageList.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "model/DisplayFormatting.h"
#include "workspace/common/ColorRule.h"
#include "workspace/reader/MessageBodySection.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrevale {

namespace {

constexpr int separatorHeight = 2 * ReaderMessageList::separatorPadding + 1;
// How long one turn of the event loop may spend building rows of the margin.
constexpr qint64 marginNanoseconds = 4'000'000;

AppText *makeText(qreal size, QFont::Weight weight, const DynamicColor &color, QWidget *parent) {
    return new AppText(QString(), systemFont(size, weight), color, parent);
}

} // namespace

ReaderMessageList::ReaderMessageList(DesktopAppModel &model, const QSet<QString> &expanded,
                                     MessageLinkOpener openLink, QWidget *parent)
    : QWidget(parent), model_(model), expanded_(expanded), openLink_(std::move(openLink)) {
    setObjectName(QStringLiteral("inbox.reader.messages"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(topPadding);
    margin_.setSingleShot(true);
    margin_.setInterval(0);
    connect(&margin_, &QTimer::timeout, this, &ReaderMessageList::buildMargin);
}

// The scroll area's viewport drops this filter by itself once the list is gone.
ReaderMessageList::~ReaderMessageList() = default;

void ReaderMessageList::setMessages(const QList<ThreadMessage> &messages) {
    // The model hands the same list again for every change of anything else: nothing that
    // grows with the conversation runs then.
    if (messages.isSharedWith(given_) && messages.size() == given_.size())
        return;
    given_ = messages;
    // What was derived for the rows the new list keeps in their places from the start stands: a
    // page arriving leaves the pages before it where they were, so only its rows and those after
    // it are derived again. Telling how far the rows stayed compares identifiers alone, mostly
    // the very same texts.
    qsizetype same = 0;
    if (!repeatsDropped_) {
        const qsizetype limit = std::min(messages_.size(), messages.size());
        while (same < limit && messages_.at(same).id == messages.at(same).id)
            ++same;
    }
    // The row that was last gains a separator; the row now last loses its own.
    same = std::max<qsizetype>(0, std::min({same, messages_.size() - 1, messages.size() - 1}));

    // Where the screen is, by message rather than by height: rows that change above it must
    // not move what is being read.
    qsizetype anchorIndex = -1;
    qint64 anchorInto = 0;
    anchor_.reset();
    if (isVisible() && !messages_.isEmpty() && scrollArea()) {
        const qint64 top = visibleWindow().top;
        const qsizetype index = heights_.rowAt(top - topPadding);
        if (top > topPadding && index >= same && index < messages_.size()) {
            anchorIndex = index;
            anchorInto = top - rowTop(index);
        }
    }

    const QList<ThreadMessage> before = std::exchange(messages_, {});
    for (qsizetype index = same; index < before.size(); ++index)
        indexOf_.remove(before.at(index).id);
    heights_.truncate(same);
    rowsDerived_ += before.size() - same;

    // The list given is shown as it is unless it repeats an identifier.
    QList<ThreadMessage> kept;
    bool repeats = false;
    for (qsizetype index = same; index < messages.size(); ++index) {
        const ThreadMessage &message = messages.at(index);
        if (indexOf_.contains(message.id)) {
            if (!repeats)
                kept = messages.first(index);
            repeats = true;
            continue;
        }
        indexOf_.insert(message.id, repeats ? kept.size() : index);
        if (repeats)
            kept.append(message);
    }
    messages_ = repeats ? std::move(kept) : messages;
    repeatsDropped_ = repeats;

    const qsizetype count = messages_.size();
    for (qsizetype index = same; index < count; ++index) {
        const ThreadMessage &message = messages_.at(index);
        const bool last = index == count - 1;
        const auto known = measured_.constFind(message.id);
        heights_.append(known != measured_.cend() ? *known + (last ? 0 : separatorHeight)
                                                  : estimatedHeight(message, last));
    }
    rowsDerived_ += count - same;

    // The message on screen, or when it went, the first after it that stayed, at its top.
    for (qsizetype next = anchorIndex; anchorIndex >= 0 && next < before.size(); ++next) {
        if (indexOf_.contains(before.at(next).id)) {
            anchor_ = Anchor{before.at(next).id, next == anchorIndex ? anchorInto : 0};
            break;
        }
    }

    for (qsizetype index = same; index < before.size(); ++index) {
        const auto row = rows_.find(before.at(index).id);
        if (row == rows_.end() || indexOf_.contains(row.key()))
            continue;
        releaseRow(*row);
        rows_.erase(row);
    }
    estimatesReplaced_ = true;
    for (auto row = rows_.begin(); row != rows_.end(); ++row) {
        const qsizetype index = indexOf_.value(row.key());
        fillRow(*row, messages_.at(index), index == count - 1);
    }
    updateRows();
}

void ReaderMessageList::setExpanded(const QString &messageID, bool expanded) {
    MessageBodySection *section = bodySection(messageID);
    revealing_.reset();
    if (!section)
        return;
    section->setExpanded(expanded);
    if (!expanded)
        return;
    // The history opens under its toggle, often below the screen's edge, where a reader by keys
    // would not see that anything happened: it comes into view once its row is measured again,
    // now and at each later measure while its text is laid out.
    revealing_ = messageID;
    section->layout()->activate();
    section->parentWidget()->layout()->activate();
    updateRows();
}

void ReaderMessageList::revealOpenedHistory() {
    MessageBodySection *section = revealing_ ? bodySection(*revealing_) : nullptr;
    QScrollBar *bar = scrollArea() ? scrollArea_->verticalScrollBar() : nullptr;
    if (!section || !section->isExpanded() || !bar) {
        revealing_.reset();
        return;
    }
    // As much of the history as the screen holds, but never so far that its toggle, where the
    // keyboard is, leaves the top; the same margin as a control reached by Tab.
    constexpr int margin = 48;
    const Window shown = visibleWindow();
    const QWidget *history = section->quotedHistoryBlock();
    const qint64 toggleTop = section->quotedHistoryToggle()->mapTo(this, QPoint(0, 0)).y();
    const qint64 historyBottom = history->mapTo(this, QPoint(0, history->height())).y();
    const qint64 shift =
        std::min(historyBottom + margin - shown.bottom, toggleTop - margin - shown.top);
    if (shift <= 0)
        return;
    revealingScrolls_ = true;
    bar->setValue(int(std::min<qint64>(bar->value() + shift, bar->maximum())));
    revealingScrolls_ = false;
}

QList<MessageBodySection *> ReaderMessageList::bodySections() const {
    QList<std::pair<qsizetype, MessageBodySection *>> built;
    for (auto row = rows_.cbegin(); row != rows_.cend(); ++row)
        built.append({indexOf_.value(row.key()), row->body});
    std::sort(built.begin(), built.end(),
              [](const auto &left, const auto &right) { return left.first < right.first; });
    QList<MessageBodySection *> sections;
    for (const auto &[index, body] : built)
        sections.append(body);
    return sections;
}

MessageBodySection *ReaderMessageList::bodySection(const QString &messageID) const {
    return rows_.value(messageID).body;
}

int ReaderMessageList::separatorCount() const {
    int count = 0;
    for (const Row &row : rows_)
        count += row.separator->isVisibleTo(this) ? 1 : 0;
    return count;
}

qint64 ReaderMessageList::rowTop(qsizetype index) const {
    return topPadding + heights_.offset(index);
}

int ReaderMessageList::estimatedHeight(const ThreadMessage &message, bool last) const {
    // The sender line, the gap under it and the body's lines at the list's width; the real
    // height replaces it once the row is built. Only lengths are read: nothing here may grow
    // with the size of a body.
    const qsizetype characters = message.plainTextBody.isEmpty() ? message.htmlBody.size() / 2
                                                                 : message.plainTextBody.size();
    const int width = std::max(200, this->width() > 1 ? this->width() : 640);
    const int perLine = std::max(1, width / 7);
    const int lines = int(std::clamp<qsizetype>((characters + perLine - 1) / perLine, 1, 2000));
    return 40 + 18 + lines * 21 + (last ? 0 : separatorHeight);
}

QAbstractScrollArea *ReaderMessageList::scrollArea() {
    if (!scrollArea_)
        followScrollArea();
    return scrollArea_;
}

void ReaderMessageList::followScrollArea() {
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
        if (!area)
            continue;
        scrollArea_ = area;
        viewport_ = area->viewport();
        // Scrolling of the user's own ends the following of an opened history (connected first:
        // the update the scroll leads to must not bring it back).
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (!updating_ && !revealingScrolls_)
                revealing_.reset();
        });
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &ReaderMessageList::updateRows);
        area->viewport()->installEventFilter(this);
        return;
    }
}

ReaderMessageList::Window ReaderMessageList::visibleWindow() {
    QWidget *frame = scrollArea() ? scrollArea_->viewport() : window();
    const qint64 top = mapFrom(frame, QPoint(0, 0)).y();
    return {top, top + frame->height()};
}

bool ReaderMessageList::eventFilter(QObject *watched, QEvent *event) {
    // A taller or shorter screen shows other rows.
    if (event->type() == QEvent::Resize && viewport_ && watched == viewport_)
        updateRows();
    return QWidget::eventFilter(watched, event);
}

bool ReaderMessageList::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A row's content changed its height (a rendering arrived, a long text grew, a quoted
        // history opened).
        updateRows();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void ReaderMessageList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateRows();
}

void ReaderMessageList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (width() != measuredWidth_)
        updateRows();
}

void ReaderMessageList::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    updateRows();
}

void ReaderMessageList::updateRows() {
    if (updating_) {
        updateAgain_ = true;
        return;
    }
    if (!isVisible() || messages_.isEmpty()) {
        applyHeight();
        return;
    }
    updating_ = true;
    QScrollBar *bar = scrollArea() ? scrollArea_->verticalScrollBar() : nullptr;
    for (int pass = 0; pass < 8; ++pass) {
        updateAgain_ = false;
        // What is on screen stays put while heights above it change. A list at its end stays
        // there while estimates give way to measured heights or messages arrive; a change of a
        // measured row (a quoted history opened) keeps the rows on screen where they are.
        const Window before = visibleWindow();
        const bool atEnd = bar && bar->maximum() > 0 && bar->value() >= bar->maximum();
        qsizetype anchor = -1;
        qint64 into = 0;
        if (anchor_ && indexOf_.contains(anchor_->messageID)) {
            anchor = indexOf_.value(anchor_->messageID);
            into = anchor_->into;
        } else if (before.top > topPadding) {
            anchor = heights_.rowAt(before.top - topPadding);
            into = before.top - rowTop(anchor);
        }
        anchor_.reset();

        const qint64 viewHeight = std::max<qint64>(1, before.bottom - before.top);
        const qsizetype first = heights_.rowAt(before.top - topPadding);
        const qsizetype last = heights_.rowAt(before.bottom - topPadding);
        const qsizetype keepFirst = heights_.rowAt(before.top - topPadding - 2 * viewHeight);
        const qsizetype keepLast = heights_.rowAt(before.bottom - topPadding + 2 * viewHeight);
        for (auto row = rows_.begin(); row != rows_.end();) {
            const qsizetype index = indexOf_.value(row.key());
            if (index >= keepFirst && index <= keepLast) {
                ++row;
                continue;
            }
            releaseRow(*row);
            row = rows_.erase(row);
        }
        bool built = false;
        for (qsizetype index = first; index <= last; ++index) {
            if (!rows_.contains(messages_.at(index).id)) {
                buildRow(index);
                built = true;
            }
        }
        const bool changed = remeasure();
        measuredWidth_ = width();
        applyHeight();
        const bool estimatesGave = built || estimatesReplaced_;
        estimatesReplaced_ = false;
        if (bar && atEnd && estimatesGave) {
            bar->setValue(bar->maximum());
        } else if (bar && anchor >= 0 && anchor < messages_.size()) {
            const qint64 shift = rowTop(anchor) + into - visibleWindow().top;
            if (shift != 0)
                bar->setValue(int(bar->value() + shift));
        }
        placeRows();
        if (!built && !changed && !updateAgain_)
            break;
    }
    updating_ = false;
    if (revealing_)
        revealOpenedHistory();
    margin_.start();
}

void ReaderMessageList::buildMargin() {
    if (!isVisible() || messages_.isEmpty())
        return;
    const Window shown = visibleWindow();
    const qint64 viewHeight = std::max<qint64>(1, shown.bottom - shown.top);
    const qsizetype first = heights_.rowAt(shown.top - topPadding);
    const qsizetype last = heights_.rowAt(shown.bottom - topPadding);
    const qsizetype marginFirst = heights_.rowAt(shown.top - topPadding - viewHeight);
    const qsizetype marginLast = heights_.rowAt(shown.bottom - topPadding + viewHeight);
    // Below the screen first, where reading goes, then above it.
    QList<qsizetype> wanted;
    for (qsizetype index = last + 1; index <= marginLast; ++index)
        wanted.append(index);
    for (qsizetype index = first - 1; index >= marginFirst; --index)
        wanted.append(index);
    QElapsedTimer clock;
    clock.start();
    bool built = false;
    bool more = false;
    for (const qsizetype index : std::as_const(wanted)) {
        if (rows_.contains(messages_.at(index).id))
            continue;
        if (built && clock.nsecsElapsed() > marginNanoseconds) {
            more = true;
            break;
        }
        buildRow(index);
        built = true;
    }
    if (built)
        updateRows();
    if (more)
        margin_.start();
}

ReaderMessageList::Row &ReaderMessageList::buildRow(qsizetype index) {
    const ThreadMessage &message = messages_.at(index);
    // The row that showed the message last still holds it, and is the only one named after it.
    qsizetype spare = spare_.size() - 1;
    for (qsizetype at = spare; at >= 0; --at) {
        if (spare_.at(at).body->message().id == message.id) {
            spare = at;
            break;
        }
    }
    Row row = spare < 0 ? makeRow(message) : spare_.takeAt(spare);
    fillRow(row, message, index == messages_.size() - 1);
    estimatesReplaced_ = true;
    // Shown before it is given its width, so its texts are laid out and measured at that width
    // now rather than when the layouts get round to it.
    row.widget->setGeometry(0, int(rowTop(index)), width(), heights_.height(index));
    row.widget->show();
    row.body->layout()->activate();
    row.widget->layout()->activate();
    return *rows_.insert(message.id, row);
}

void ReaderMessageList::releaseRow(const Row &row) {
    row.widget->hide();
    // A long body's documents are not kept for a message that may never come; past the limit,
    // no row is.
    if (spare_.size() < spareRowLimit &&
        !MessageBodySection::readsOffTheWindowThread(row.body->message())) {
        spare_.append(row);
        return;
    }
    // Taken down later in this turn's events: the row may be part of the event that scrolled it
    // away.
    row.widget->deleteLater();
}

ReaderMessageList::Row ReaderMessageList::makeRow(const ThreadMessage &message) {
    Row row;
    row.widget = new QWidget(this);
    auto *stack = new QVBoxLayout(row.widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *senderLine = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    row.name = makeText(15, QFont::DemiBold, AppPalette::primaryText(), row.widget);
    row.address = makeText(12, QFont::Medium, AppPalette::tertiaryText(), row.widget);
    row.time = makeText(12, QFont::DemiBold, AppPalette::secondaryText(), row.widget);
    for (AppText *text : {row.name, row.address})
        text->setElidesAtTail(true);
    names->addWidget(row.name);
    names->addWidget(row.address);
    senderLine->addLayout(names, 1);
    senderLine->addWidget(row.time, 0, Qt::AlignTop);
    stack->addLayout(senderLine);
    stack->addSpacing(18);

    row.body = new MessageBodySection(model_, message, expanded_.contains(message.id), openLink_,
                                      row.widget);
    connect(row.body, &MessageBodySection::toggleRequested, this,
            &ReaderMessageList::toggleRequested);
    stack->addWidget(row.body);

    row.separator = new QWidget(row.widget);
    auto *separatorLayout = new QVBoxLayout(row.separator);
    separatorLayout->setContentsMargins(0, separatorPadding, 0, separatorPadding);
    separatorLayout->addWidget(
        new ColorRule(Qt::Horizontal, 1, AppPalette::hairline().withOpacity(0.5), row.separator));
    stack->addWidget(row.separator);
    return row;
}

void ReaderMessageList::fillRow(Row &row, const ThreadMessage &message, bool last) {
    row.name->setText(plainName(message.from.name.value_or(message.from.email)));
    row.address->setText(message.from.email);
    // A message the sync stored without a time shows none rather than a made-up one.
    row.time->setText(message.sentAt ? formatTimestamp(*message.sentAt) : QString());
    row.time->setVisible(message.sentAt.has_value());
    row.body->showMessage(message, expanded_.contains(message.id));
    row.separator->setVisible(!last);
}

int ReaderMessageList::measure(const Row &row) const {
    return row.widget->hasHeightForWidth() ? row.widget->heightForWidth(width())
                                           : row.widget->sizeHint().height();
}

bool ReaderMessageList::remeasure() {
    bool changed = false;
    for (auto row = rows_.cbegin(); row != rows_.cend(); ++row) {
        const qsizetype index = indexOf_.value(row.key());
        const int height = measure(*row);
        const bool last = index == messages_.size() - 1;
        measured_.insert(row.key(), height - (last ? 0 : separatorHeight));
        if (heights_.height(index) != height) {
            heights_.setHeight(index, height);
            changed = true;
        }
    }
    return changed;
}

void ReaderMessageList::placeRows() {
    for (auto row = rows_.cbegin(); row != rows_.cend(); ++row) {
        const qsizetype index = indexOf_.value(row.key());
        const QRect place(0, int(rowTop(index)), width(), heights_.height(index));
        if (row->widget->geometry() != place)
            row->widget->setGeometry(place);
    }
}

void ReaderMessageList::applyHeight() {
    const int height = int(std::min<qint64>(topPadding + heights_.total(), QWIDGETSIZE_MAX));
    if (this->height() == height && minimumHeight() == height && maximumHeight() == height)
        return;
    setFixedHeight(height);
    if (!scrollArea())
        return;
    // The enclosing layouts and the scroll area take the new height in at once.
    for (QWidget *ancestor = parentWidget(); ancestor && ancestor != scrollArea_->viewport();
         ancestor = ancestor->parentWidget()) {
        if (QLayout *layout = ancestor->layout())
            layout->activate();
    }
    QEvent request(QEvent::LayoutRequest);
    QApplication::sendEvent(scrollArea_, &request);
}

} // namespace kestrevale
