#include "workspace/reader/MessageTextView.h"

#include "design/AppFocusRing.h"
#include "design/AppPalette.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/LockedTextDocument.h"
#include "rendering/StyledTextDocument.h"
#include "workspace/reader/MessageTextAccessible.h"
#include "workspace/reader/TextRetirement.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrevale {

namespace {

// Characters written between two looks at the clock: few, since a piece of short lines is a block
// laid out for every line or two (256 characters of them took 2-3 ms on a laptop core). A turn of
// the event loop writes for at most `pieceNanoseconds`, all views together, and less when what the
// window did since the last turn's writing (the repaint of what was written, the layouts it moved)
// took more than `frameNanoseconds` less that: the writing and the repaint that follows it fit in a
// frame. Every turn writes for at least `leastNanoseconds`, so the text still comes on a slow
// machine.
constexpr qsizetype pieceLength = 64;
constexpr qint64 pieceNanoseconds = 4'000'000;
constexpr qint64 frameNanoseconds = 10'000'000;
constexpr qint64 leastNanoseconds = 1'000'000;

// The ring round the link the keyboard is on: it stands this far out to the link's sides.
constexpr qreal linkRingMargin = 3;
constexpr qreal linkRingWidth = 2;
constexpr qreal linkRingRadius = 4;

} // namespace

// The one line every long text of the window's thread is written through, and every view made
// for one, in the order they asked: a turn of the event loop writes for one budget in all,
// however many views are writing (a long body shown in many parts, all written again at a new
// width), or makes one view and writes nothing; the window paints between turns.
class MessageTextView::WritingLine final : public QObject {
public:
    static WritingLine &instance() {
        static WritingLine line;
        return line;
    }

    bool isIdle() const { return entries_.isEmpty(); }
    // Whether the turn running now makes a view: it writes nothing more.
    bool isMaking() const { return making_; }
    void add(MessageTextView *view) {
        const bool waiting =
            std::any_of(entries_.cbegin(), entries_.cend(),
                        [view](const Entry &entry) { return entry.owner == view; });
        if (!waiting)
            entries_.append(Entry{view, {}});
        start();
    }
    void addMaking(QObject *owner, std::function<void()> make) {
        entries_.append(Entry{owner, std::move(make)});
        start();
    }
    void remove(QObject *owner) {
        entries_.removeIf([owner](const Entry &entry) { return entry.owner == owner; });
    }

private:
    // A view to write into, or, with `make`, a turn of its own for its owner.
    struct Entry {
        QObject *owner;
        std::function<void()> make;
    };

    WritingLine() {
        turn_.setObjectName(QStringLiteral("writingTurn"));
        turn_.setSingleShot(true);
        turn_.setInterval(0);
        connect(&turn_, &QTimer::timeout, this, &WritingLine::writeTurn);
    }

    void start() {
        if (!turn_.isActive())
            turn_.start();
    }

    void writeTurn() {
        QElapsedTimer clock;
        clock.start();
        if (!entries_.isEmpty() && entries_.first().make) {
            const std::function<void()> make = entries_.takeFirst().make;
            making_ = true;
            make();
            making_ = false;
        } else {
            // What the window did since the last writing counts against this turn's.
            const qint64 since = sinceWriting_.isValid() ? sinceWriting_.nsecsElapsed() : 0;
            const qint64 budget =
                std::clamp(frameNanoseconds - since, leastNanoseconds, pieceNanoseconds);
            qint64 left = budget;
            // A view leaves the line itself once written, before it says so.
            while (!entries_.isEmpty() && !entries_.first().make && left > 0) {
                static_cast<MessageTextView *>(entries_.first().owner)->writeFor(left);
                left = budget - clock.nsecsElapsed();
            }
        }
        if (entries_.isEmpty()) {
            sinceWriting_.invalidate();
            return;
        }
        sinceWriting_.start();
        turn_.start();
    }

    QList<Entry> entries_;
    QTimer turn_;
    QElapsedTimer sinceWriting_;
    bool making_ = false;
};

MessageTextView::MessageTextView(const StyledText &text,
                                 const std::optional<QString> &accessibilityIdentifier,
                                 MessageLinkOpener openLink, QWidget *parent)
    : StyledTextDocumentView(&CleanMessageBodyRenderer::houseLook, parent),
      openLink_(std::move(openLink)) {
    static const bool accessible = [] {
        QAccessible::installFactory(&MessageTextAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nor does a touch pan move it: the pan is the reader's, which scrolls. Qt keeps a record for
    // every view that takes the gesture and frees those of the views gone all at once, in the
    // turn that next makes one: a long body's hundreds of parts would make that turn long.
    viewport()->ungrabGesture(Qt::PanGesture);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The reader keeps the keyboard; a click still selects text. Tab stops only at a body with
    // links, and walks them (see setText).
    setFocusPolicy(Qt::ClickFocus);
    lockedDocument().setDocumentMargin(0);
    // Nothing is ever edited here; an undo history would only hold a second copy of the text.
    lockedDocument().setUndoRedoEnabled(false);
    if (accessibilityIdentifier) {
        setObjectName(*accessibilityIdentifier);
        setAccessibleName(QStringLiteral("Message body"));
    }
    connect(this, &QTextBrowser::anchorClicked, this, &MessageTextView::openLink);
    connect(this, &QTextEdit::selectionChanged, this, &MessageTextView::followKeyboardLink);
    // The ring reaches past the link's text, beyond what the text marks for repainting.
    connect(this, &QTextEdit::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    setText(text);
}

MessageTextView::~MessageTextView() {
    stopWriting();
}

void MessageTextView::makeInATurnOfItsOwn(QObject *owner, std::function<void()> make) {
    WritingLine::instance().addMaking(owner, std::move(make));
}

void MessageTextView::forgetMaking(QObject *owner) {
    WritingLine::instance().remove(owner);
}

void MessageTextView::setText(const StyledText &text) {
    text_ = text;
    long_ = inPieces_ || text_.length() > longTextLength ||
            (text_.length() > longTextParagraphs &&
             text_.text().count(QLatin1Char('\n')) > longTextParagraphs);
    const bool hasLinks =
        std::any_of(text_.runs().cbegin(), text_.runs().cend(),
                    [](const StyledRun &run) { return run.attributes.link.has_value(); });
    setFocusPolicy(hasLinks ? Qt::StrongFocus : Qt::ClickFocus);
    if (isLong()) {
        startWriting(false);
        return;
    }
    stopWriting();
    writesWhenShown_ = false;
    dropWrittenText();
    setStyledText(text_);
    lockedDocument().setDocumentMargin(0);
    measuredWidth_ = -1;
    remeasure();
}

void MessageTextView::stopWriting() {
    writer_.reset();
    WritingLine::instance().remove(this);
}

void MessageTextView::dropWrittenText() {
    if (TextRetirement::isFreedInPieces(lockedDocument()))
        TextRetirement::of(this).take(takeDocument().release());
}

void MessageTextView::startWriting(bool keepHeight) {
    stopWriting();
    dropWrittenText();
    LockedTextDocument &document = lockedDocument();
    if (!isVisible()) {
        writesWhenShown_ = true;
        document.clear();
        return;
    }
    writesWhenShown_ = false;
    heightFloor_ = keepHeight ? measuredHeight_ : 0;
    const ColorScheme scheme = effectiveColorScheme(this);
    setShownScheme(scheme);
    writer_ = std::make_unique<StyledTextWriter>(text_, document, look(scheme), longestBlock);
    document.setDocumentMargin(0);
    measuredWidth_ = width();
    document.setTextWidth(std::max(1, width()));
    // The first piece shows at once, unless other texts wait for their turn before this one or
    // the view is being made in this turn. It is what the window can show and no more: the turn
    // that gives the text also paints it, and the line's next turn may follow in the same turn of
    // the event loop.
    WritingLine &line = WritingLine::instance();
    const bool first = line.isIdle() && !line.isMaking();
    line.add(this);
    if (first)
        writeFor(pieceNanoseconds, window()->height());
}

bool MessageTextView::writeFor(qint64 nanoseconds, int enoughHeight) {
    if (!writer_) {
        WritingLine::instance().remove(this);
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    do {
        done = writer_->writeSome(pieceLength);
    } while (!done && clock.nsecsElapsed() < nanoseconds && laidOutHeight() < enoughHeight);
    // Each piece was laid out as it was written: the size is at hand. What would lie below the
    // tallest widget Qt allows is not written.
    const int height = laidOutHeight();
    done = done || height >= QWIDGETSIZE_MAX;
    if (!done) {
        setMeasuredHeight(std::max(height, heightFloor_));
        return false;
    }
    stopWriting();
    setMeasuredHeight(height);
    emit written();
    return true;
}

QSize MessageTextView::measuredSize() const {
    return {std::max(1, width()), measuredHeight_};
}

QSize MessageTextView::sizeHint() const {
    return measuredSize();
}

QSize MessageTextView::minimumSizeHint() const {
    return {1, measuredHeight_};
}

void MessageTextView::resizeEvent(QResizeEvent *event) {
    // Moves and height changes leave the layout as it is: only a new width re-lays the text.
    const bool newWidth = event->size().width() != measuredWidth_;
    // A long text is written again at the new width, a piece at a time. Its old layout goes
    // first: the text view would otherwise lay it all out again at once.
    const bool rewrites = newWidth && isLong() && !writesWhenShown_;
    if (rewrites) {
        stopWriting();
        dropWrittenText();
        lockedDocument().clear();
    }
    StyledTextDocumentView::resizeEvent(event);
    if (rewrites)
        startWriting(true);
    else if (newWidth && !isLong())
        remeasure();
}

void MessageTextView::showEvent(QShowEvent *event) {
    StyledTextDocumentView::showEvent(event);
    if (writesWhenShown_)
        startWriting(false);
}

void MessageTextView::wheelEvent(QWheelEvent *event) {
    // The reader's column scrolls; the body never does.
    event->ignore();
}

void MessageTextView::keyPressEvent(QKeyEvent *event) {
    // The reader's page keys scroll the reader, even with a body holding the focus after a
    // click: the body has nothing of its own to scroll.
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Space:
    case Qt::Key_Home:
    case Qt::Key_End:
        event->ignore();
        return;
    default:
        StyledTextDocumentView::keyPressEvent(event);
    }
}

void MessageTextView::followScheme(ColorScheme scheme) {
    if (!isLong()) {
        StyledTextDocumentView::followScheme(scheme);
        return;
    }
    // Recolouring would lay the whole text out again at once: it is written again instead, after
    // this paint.
    setShownScheme(scheme);
    QMetaObject::invokeMethod(
        this, [this] { startWriting(true); }, Qt::QueuedConnection);
}

void MessageTextView::remeasure() {
    const int width = std::max(1, this->width());
    measuredWidth_ = this->width();
    QTextDocument &document = lockedDocument();
    document.setTextWidth(width);
    setMeasuredHeight(laidOutHeight());
}

int MessageTextView::laidOutHeight() const {
    // A widget cannot be taller than the largest size Qt allows.
    return static_cast<int>(
        std::min<qreal>(std::ceil(lockedDocument().size().height()), QWIDGETSIZE_MAX));
}

void MessageTextView::setMeasuredHeight(int height) {
    if (height == measuredHeight_ && minimumHeight() == height)
        return;
    measuredHeight_ = height;
    setFixedHeight(height);
    updateGeometry();
}

void MessageTextView::focusInEvent(QFocusEvent *event) {
    StyledTextDocumentView::focusInEvent(event);
    // Tab comes to a body for its links: the first (or, going back, the last) is where it lands.
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
        !keyboardLink().has_value())
        selectLink(reason == Qt::TabFocusReason);
    // Announced after Qt has announced the body itself, which it does once this event is handled.
    QTimer::singleShot(0, this, &MessageTextView::followKeyboardLink);
}

void MessageTextView::focusOutEvent(QFocusEvent *event) {
    StyledTextDocumentView::focusOutEvent(event);
    setProperty(holdsActivationKeysProperty, false);
    // The keyboard's place on a link goes with the keyboard. It stays while another window or
    // a menu has the keyboard for a moment (they give it back here), drawn as nothing meanwhile.
    const Qt::FocusReason reason = event->reason();
    if (keyboardLinkSpan() && reason != Qt::ActiveWindowFocusReason &&
        reason != Qt::PopupFocusReason) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    }
    viewport()->update();
}

void MessageTextView::paintEvent(QPaintEvent *event) {
    StyledTextDocumentView::paintEvent(event);
    if (!hasFocus())
        return;
    const std::optional<LinkSpan> link = keyboardLinkSpan();
    if (!link)
        return;
    // The link the keyboard is on is ringed like every other stop of the Tab walk.
    QPainter painter(viewport());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (const QRectF &rect : linkRects(*link)) {
        AppFocusRing::paint(painter, rect.adjusted(-linkRingMargin, 0, linkRingMargin, 0),
                            linkRingWidth, linkRingRadius, AppPalette::accent());
    }
}

std::optional<MessageTextView::LinkSpan> MessageTextView::keyboardLinkSpan() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return std::nullopt;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextBlock block = lockedDocument().findBlock(start);
    std::optional<LinkSpan> span;
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment part = fragment.fragment();
        const QTextCharFormat format = part.charFormat();
        const int from = part.position();
        const int to = from + part.length();
        if (!format.isAnchor() || format.anchorHref().isEmpty()) {
            if (from > start)
                break;
            span.reset();
            continue;
        }
        const QUrl target(format.anchorHref());
        // A link drawn in several styles is several fragments, and still one link.
        if (span && span->end == from && span->target == target) {
            span->end = to;
        } else {
            if (from > start)
                break;
            span = LinkSpan{from, to, target};
        }
    }
    if (span && span->start == start && span->end == end)
        return span;
    return std::nullopt;
}

QList<QRectF> MessageTextView::linkRects(const LinkSpan &link) const {
    QList<QRectF> rects;
    const QTextBlock block = lockedDocument().findBlock(link.start);
    const QTextLayout *layout = block.layout();
    if (!layout)
        return rects;
    // Lines lie in their block's box, which lies in the document's.
    const QPointF origin = lockedDocument().documentLayout()->blockBoundingRect(block).topLeft();
    for (int index = 0; index < layout->lineCount(); ++index) {
        const QTextLine line = layout->lineAt(index);
        const int lineStart = block.position() + line.textStart();
        const int from = std::max(link.start, lineStart);
        const int to = std::min(link.end, lineStart + line.textLength());
        if (from >= to)
            continue;
        const qreal left = line.cursorToX(from - block.position());
        const qreal right = line.cursorToX(to - block.position());
        rects.append(QRectF(std::min(left, right), line.y(), std::abs(right - left), line.height())
                         .translated(origin));
    }
    return rects;
}

std::optional<QUrl> MessageTextView::keyboardLink() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return std::nullopt;
    QTextCursor probe(cursor);
    probe.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat format = probe.charFormat();
    if (!format.isAnchor() || format.anchorHref().isEmpty())
        return std::nullopt;
    return QUrl(format.anchorHref());
}

QList<MessageTextView::LinkSpan> MessageTextView::linkSpans() const {
    QList<LinkSpan> spans;
    const QTextDocument &document = lockedDocument();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            const QTextCharFormat format = part.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const QUrl target(format.anchorHref());
            const int start = part.position();
            const int end = start + part.length();
            // A link drawn in several styles is several fragments, and still one link.
            if (!spans.isEmpty() && spans.last().end == start && spans.last().target == target)
                spans.last().end = end;
            else
                spans.append({start, end, target});
        }
    }
    return spans;
}

void MessageTextView::selectLink(bool first) {
    const QList<LinkSpan> spans = linkSpans();
    if (spans.isEmpty())
        return;
    const LinkSpan &link = first ? spans.first() : spans.last();
    QTextCursor cursor(&lockedDocument());
    cursor.setPosition(link.start);
    cursor.setPosition(link.end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void MessageTextView::followKeyboardLink() {
    const bool onLink = hasFocus() && keyboardLink().has_value();
    setProperty(holdsActivationKeysProperty, onLink);
    if (!onLink || !QAccessible::isActive())
        return;
    auto *body = static_cast<MessageTextAccessible *>(QAccessible::queryAccessibleInterface(this));
    const int link = body ? body->focusedLink() : -1;
    if (link < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(link);
    QAccessible::updateAccessibility(&focus);
}

void MessageTextView::followLink(const QUrl &url) {
    openLink(url);
}

void MessageTextView::openLink(const QUrl &url) {
    if (isOpenableMessageLink(url) && openLink_)
        openLink_(url);
    else
        emit linkRefused(url);
}

} // namespace kestrevale
