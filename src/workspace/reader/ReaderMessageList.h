#pragma once

#include "model/ThreadMessage.h"
#include "workspace/reader/MessageLinks.h"
#include "workspace/reader/RowHeights.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

class QAbstractScrollArea;

namespace kestrevale {

class AppText;
class DesktopAppModel;
class MessageBodySection;

// The reader's messages, each with its sender line, its body and, but for the last, a separator
// under it. However long the conversation, only the rows on screen and a margin around them
// exist as widgets: the rest are a height, estimated from the message until its row has been
// built and measured. The list is as tall as all its rows, so the enclosing scroll area's bar,
// Home and End cover the whole conversation; when a measured height differs from its estimate,
// the scroll position moves with it so what is on screen stays put, and a list scrolled to its
// end stays at its end. Rows on screen are filled at once; those of the margin a few per turn of
// the event loop; rows far from the screen are released. A released row is kept, hidden, and
// filled again with the next message that comes near the screen: scrolling through a conversation
// makes no widget once the rows of a few screens exist, only texts change. A message coming back
// while a released row still holds it gets that row, so no two rows carry one message's names.
class ReaderMessageList final : public QWidget {
    Q_OBJECT

public:
    // `expanded` says which messages show their quoted history; it must outlive the list.
    ReaderMessageList(DesktopAppModel &model, const QSet<QString> &expanded,
                      MessageLinkOpener openLink, QWidget *parent = nullptr);
    ~ReaderMessageList() override;

    static constexpr int topPadding = 22;
    static constexpr int separatorPadding = 30;

    void setMessages(const QList<ThreadMessage> &messages);
    qsizetype messageCount() const { return messages_.size(); }
    // The messages shown, each once: the very list given (no copy of the conversation) unless
    // it repeats an identifier.
    const QList<ThreadMessage> &messages() const { return messages_; }
    // Brings a message's quoted history in or out, when its row exists. A history that opens is
    // scrolled into view as far as its toggle stays on screen, and kept there while its text
    // settles, until the user scrolls.
    void setExpanded(const QString &messageID, bool expanded);

    // The rows that show a message, in the list's order.
    QList<MessageBodySection *> bodySections() const;
    MessageBodySection *bodySection(const QString &messageID) const;
    qsizetype builtRowCount() const { return rows_.size(); }
    // Released rows kept to be filled again.
    qsizetype spareRowCount() const { return spare_.size(); }
    // At most this many released rows are kept; more go.
    static constexpr qsizetype spareRowLimit = 48;
    // Separators shown among the rows that show a message.
    int separatorCount() const;
    // Where a message's row starts, from the list's top; its height, measured or estimated.
    qint64 rowTop(qsizetype index) const;
    int rowHeight(qsizetype index) const { return heights_.height(index); }
    // The row at `y` from the list's top; -1 without rows.
    qsizetype rowAt(qint64 y) const { return heights_.rowAt(y - topPadding); }
    // Whether rows of the margin around the screen are still to be built.
    bool isFillingMargin() const { return margin_.isActive(); }
    // How many times a row's place was derived (its index and height estimated or taken from
    // its measure) or forgotten since the list was made: a new list derives the rows from the
    // first one it changed on, not the rows it kept.
    qint64 rowsDerived() const { return rowsDerived_; }

signals:
    void toggleRequested(const QString &messageID);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    struct Row {
        QWidget *widget = nullptr;
        AppText *name = nullptr;
        AppText *address = nullptr;
        AppText *time = nullptr;
        MessageBodySection *body = nullptr;
        QWidget *separator = nullptr;
    };

    // The part of the list the enclosing scroll area shows, in the list's coordinates.
    struct Window {
        qint64 top = 0;
        qint64 bottom = 0;
    };

    QAbstractScrollArea *scrollArea();
    Window visibleWindow();
    int estimatedHeight(const ThreadMessage &message, bool last) const;
    // Builds the rows on screen, releases those far from it, measures and places them, keeping
    // what is on screen where it is; then builds the margin's rows in later turns.
    void updateRows();
    void buildMargin();
    // Shows message `index` in a spare row, or in a new one when none is spare.
    Row &buildRow(qsizetype index);
    Row makeRow(const ThreadMessage &message);
    // Hides the row and keeps it to be filled again.
    void releaseRow(const Row &row);
    void fillRow(Row &row, const ThreadMessage &message, bool last);
    int measure(const Row &row) const;
    // Takes the measured heights of the rows that exist; true when any changed.
    bool remeasure();
    void placeRows();
    // Gives the list its height and lets the enclosing scroll area take it in now, so that the
    // scroll position can be set against the new range in the same turn.
    void applyHeight();
    void followScrollArea();
    void revealOpenedHistory();

    DesktopAppModel &model_;
    const QSet<QString> &expanded_;
    MessageLinkOpener openLink_;
    // The list last given, and the messages shown: each identifier once. They are the same
    // list unless the one given repeats an identifier.
    QList<ThreadMessage> given_;
    QList<ThreadMessage> messages_;
    bool repeatsDropped_ = false;
    // The message at the top of the screen when the list last changed, and how far into its row
    // the screen began: the next update puts it back there, whatever arrived or left above it.
    struct Anchor {
        QString messageID;
        qint64 into = 0;
    };
    std::optional<Anchor> anchor_;
    qint64 rowsDerived_ = 0;
    QHash<QString, qsizetype> indexOf_;
    RowHeights heights_;
    // Heights of rows measured before, kept while the row is released.
    QHash<QString, int> measured_;
    QHash<QString, Row> rows_;
    // Released rows, hidden, the latest last.
    QList<Row> spare_;
    QPointer<QAbstractScrollArea> scrollArea_;
    // Its viewport, kept apart: the viewport's events still reach the filter while the scroll
    // area is being taken down, when it can no longer be reached as a scroll area.
    QPointer<QWidget> viewport_;
    QTimer margin_;
    bool updating_ = false;
    bool updateAgain_ = false;
    // Rows were built or messages came since the last update: heights were estimates.
    bool estimatesReplaced_ = false;
    int measuredWidth_ = -1;
    // The message whose quoted history was just opened and is being kept in view.
    std::optional<QString> revealing_;
    bool revealingScrolls_ = false;
};

} // namespace kestrevale
