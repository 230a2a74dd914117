#include "workspace/reader/MessageTextColumn.h"

#include "rendering/LockedTextDocument.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/TextRetirement.h"

#include <QResizeEvent>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace kestrevale {

MessageTextColumn::MessageTextColumn(const std::optional<QString> &accessibilityIdentifier,
                                     MessageLinkOpener openLink, QWidget *parent)
    : QWidget(parent), accessibilityIdentifier_(accessibilityIdentifier),
      openLink_(std::move(openLink)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *first = new MessageTextView({}, accessibilityIdentifier_, openLink_, this);
    connect(first, &MessageTextView::written, this, &MessageTextColumn::partWritten);
    first->installEventFilter(this);
    parts_.append(first);
    spacingAbove_.append(0);
    placeFrom(0);
}

MessageTextColumn::~MessageTextColumn() {
    MessageTextView::forgetMaking(this);
    if (retired_ || !retirement_)
        return;
    // A column that goes without having been handed over (its body dropped as its tree goes)
    // still keeps its documents from being freed in this turn; its views go with it.
    for (MessageTextView *part : std::as_const(parts_)) {
        part->stopWriting();
        retirement_->take(&part->lockedDocument());
    }
}

namespace {

// The columns among the widgets under `widget`, found without walking into a column: a long body
// is thousands of objects there, and none of them is a column.
void collectColumns(const QObject *widget, QList<MessageTextColumn *> &columns) {
    for (QObject *child : widget->children()) {
        if (!child->isWidgetType())
            continue;
        if (auto *column = qobject_cast<MessageTextColumn *>(child))
            columns.append(column);
        else
            collectColumns(child, columns);
    }
}

} // namespace

void MessageTextColumn::retireEachIn(QWidget *leaving) {
    if (!leaving)
        return;
    QList<MessageTextColumn *> columns;
    collectColumns(leaving, columns);
    for (MessageTextColumn *column : std::as_const(columns)) {
        MessageTextView::forgetMaking(column);
        for (MessageTextView *part : std::as_const(column->parts_))
            part->stopWriting();
        column->retired_ = true;
        TextRetirement::of(column).take(column);
    }
}

qsizetype MessageTextColumn::partEnd(const QString &text, qsizetype start) {
    const qsizetype length = text.size();
    const qsizetype limit = std::min(length, start + partLength);
    // Laying out a piece walks the blocks of its document: a part of many short lines ends after
    // `partParagraphs` of them.
    qsizetype breaks = 0;
    for (qsizetype at = start; at < limit; ++at) {
        if (text.at(at) == u'\n' && ++breaks == partParagraphs)
            return at;
    }
    if (limit == length)
        return length;
    const qsizetype half = start + partLength / 2;
    const qsizetype lineBreak = QStringView(text).sliced(half, limit - half).lastIndexOf(u'\n');
    if (lineBreak >= 0)
        return half + lineBreak;
    const qsizetype lowest = limit - partLength / 8;
    for (qsizetype at = limit; at > lowest; --at) {
        if (text.at(at - 1).isSpace())
            return at;
    }
    return text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

QList<MessageTextView *> MessageTextColumn::parts() const {
    return parts_;
}

MessageTextView *MessageTextColumn::firstPart() const {
    return parts_.first();
}

bool MessageTextColumn::isWriting() const {
    for (const MessageTextView *part : parts_) {
        if (part->isWriting())
            return true;
    }
    // Parts wait to be made while the column is hidden, as a long text waits to be written.
    return nextStart_ < text_.length() && isVisible();
}

QSize MessageTextColumn::sizeHint() const {
    return {std::max(1, width()), height_};
}

QSize MessageTextColumn::minimumSizeHint() const {
    return {1, height_};
}

void MessageTextColumn::setText(const StyledText &text) {
    text_ = text;
    MessageTextView::forgetMaking(this);
    partAsked_ = false;
    // The first part stays (it carries the body's name) and takes the new text's first part;
    // the others go, a part per turn.
    while (parts_.size() > 1)
        retire(parts_.takeLast());
    spacingAbove_.resize(1);
    const qsizetype end = partEnd(text_.text(), 0);
    nextStart_ = end < text_.length() && text_.text().at(end) == u'\n' ? end + 1 : end;
    parts_.first()->setText(end == text_.length() ? text_ : text_.mid(0, end));
    placeFrom(0);
    if (!parts_.first()->isWriting() && nextStart_ < text_.length())
        askForPart();
}

void MessageTextColumn::partWritten() {
    if (sender() != parts_.last())
        return;
    if (nextStart_ < text_.length())
        askForPart();
    else
        emit written();
}

void MessageTextColumn::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!retirement_)
        retirement_ = &TextRetirement::of(this);
    placeFrom(0);
    if (nextStart_ < text_.length() && !parts_.last()->isWriting())
        askForPart();
}

void MessageTextColumn::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (event->size().width() == event->oldSize().width())
        return;
    // Each part writes itself again at the new width, a piece per turn, through the one line.
    for (MessageTextView *part : std::as_const(parts_))
        part->resize(std::max(1, width()), part->height());
}

bool MessageTextColumn::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        const auto *resize = static_cast<const QResizeEvent *>(event);
        if (resize->size().height() != resize->oldSize().height()) {
            // The part being written is the last, as a rule: nothing below it moves.
            const qsizetype index =
                parts_.last() == watched ? parts_.size() - 1 : parts_.indexOf(watched);
            if (index >= 0)
                placeFrom(index + 1);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessageTextColumn::placeFrom(qsizetype index) {
    qint64 top = 0;
    if (index > 0 && index <= parts_.size()) {
        const MessageTextView *above = parts_.at(index - 1);
        top = above->y() + above->height();
    }
    for (qsizetype at = index; at < parts_.size(); ++at) {
        MessageTextView *part = parts_.at(at);
        top += spacingAbove_.at(at);
        if (part->y() != top)
            part->move(0, int(std::min<qint64>(top, QWIDGETSIZE_MAX)));
        top += part->height();
    }
    const int height = int(std::min<qint64>(top, QWIDGETSIZE_MAX));
    if (height == height_)
        return;
    height_ = height;
    updateGeometry();
}

void MessageTextColumn::askForPart() {
    if (partAsked_)
        return;
    partAsked_ = true;
    MessageTextView::makeInATurnOfItsOwn(this, [this] {
        partAsked_ = false;
        addPart();
    });
}

void MessageTextColumn::addPart() {
    if (nextStart_ >= text_.length() || !isVisible())
        return;
    const qsizetype start = nextStart_;
    const qsizetype end = partEnd(text_.text(), start);
    // A paragraph's end between two parts is the break between their views.
    nextStart_ = end < text_.length() && text_.text().at(end) == u'\n' ? end + 1 : end;
    // A document drops the spacing below its last paragraph: where a part ends a paragraph, the
    // column keeps it.
    const int spacing =
        text_.text().at(start - 1) == u'\n'
            ? qRound(
                  text_.attributesAt(std::max<qsizetype>(0, start - 2)).paragraph.paragraphSpacing)
            : 0;
    auto *part = new MessageTextView({}, std::nullopt, openLink_, this);
    connect(part, &MessageTextView::written, this, &MessageTextColumn::partWritten);
    // Given the column's width before it is shown, so it is written once, at that width; it is
    // written in the turns that follow, not in this one.
    part->resize(std::max(1, width()), 0);
    part->setWrittenInPieces(true);
    part->setText(text_.mid(start, end - start));
    part->installEventFilter(this);
    parts_.append(part);
    spacingAbove_.append(spacing);
    placeFrom(parts_.size() - 1);
    part->show();
    if (!part->isWriting() && nextStart_ < text_.length())
        askForPart();
}

void MessageTextColumn::retire(MessageTextView *part) {
    part->stopWriting();
    part->disconnect(this);
    part->removeEventFilter(this);
    TextRetirement::of(this).take(part);
}

} // namespace kestrevale
