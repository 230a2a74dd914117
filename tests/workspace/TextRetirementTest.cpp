/*
 * Checks that a replaced or abandoned message text is torn down gradually rather than all at once.
 * LeftBehind records, for each text part, its view, its locked document and that document's sizes.
 * watchUntilFreed then measures, once per event-loop turn, how much of that is gone. The tests
 * cover four cases: replacing a column's text, replacing a single view's text several times,
 * leaving a long body in the real workspace, and closing a window while pieces still wait. Each
 * case bounds what one turn may free and checks that nothing goes in the turn that leaves the
 * text.
 */
#include "WorkspaceFixture.h"

#include "support/AsyncTestHelpers.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/MessageTextAccessible.h"
#include "workspace/reader/MessageTextColumn.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/TextRetirement.h"
#include "workspace/shell/MainColumn.h"

#include <QAccessible>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace text_retirement_test {

// What a text left behind holds, watched turn by turn until all of it is freed.
struct LeftBehind {
    // Guarded pointers, so a deleted view or document reads as null; the four lists are parallel,
    // one index per part.
    QList<QPointer<MessageTextView>> views;
    QList<QPointer<QTextDocument>> documents;
    QList<int> blocks;
    QList<int> characters;

    // Takes the baseline: each part's view, its document, and that document's block and character
    // counts at this moment.
    static LeftBehind of(const QList<MessageTextView *> &parts) {
        LeftBehind left;
        for (MessageTextView *part : parts) {
            left.views.append(part);
            left.documents.append(&part->lockedDocument());
            left.blocks.append(part->lockedDocument().blockCount());
            left.characters.append(part->lockedDocument().characterCount());
        }
        return left;
    }
    qsizetype viewsAlive() const {
        return std::count_if(views.cbegin(), views.cend(), [](const auto &view) { return view; });
    }
    // Freed only when every view and every document is gone; a document that has been emptied but
    // still exists keeps this false.
    bool isFreed() const {
        return viewsAlive() == 0 && std::none_of(documents.cbegin(), documents.cend(),
                                                 [](const auto &document) { return document; });
    }
    // Whether every view and document is still there, holding what it held.
    bool isUntouched() const {
        // Walks the lists by shared index, so views, documents, blocks and characters must stay
        // the same length.
        for (qsizetype index = 0; index < documents.size(); ++index) {
            const QTextDocument *document = documents.at(index);
            if (!views.at(index) || !document || document->blockCount() != blocks.at(index) ||
                document->characterCount() != characters.at(index))
                return false;
        }
        return true;
    }
};

// The most freed in one turn of the event loop, from the turn after the one that left the text
// until everything is freed.
struct Turns {
    // Counts every tick of the watch timer, whether or not anything was freed in it.
    int count = 0;
    qsizetype mostViews = 0;
    int mostBlocks = 0;
    int mostCharacters = 0;
};

// A zero-interval timer ticks once per event-loop turn and compares each document's counts with
// the previous tick, keeping the largest drop in one turn. It works on copies of the counts, so
// left.blocks keeps the baseline for callers.
Turns watchUntilFreed(LeftBehind &left) {
    Turns turns;
    QList<int> blocks = left.blocks;
    QList<int> characters = left.characters;
    qsizetype views = left.viewsAlive();
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++turns.count;
        const qsizetype alive = left.viewsAlive();
        // With 3 views alive last turn and 1 now, this turn freed 2 and mostViews becomes at least
        // 2.
        turns.mostViews = std::max(turns.mostViews, views - alive);
        views = alive;
        int blocksFreed = 0;
        int charactersFreed = 0;
        for (qsizetype index = 0; index < left.documents.size(); ++index) {
            const QTextDocument *document = left.documents.at(index);
            // A document goes once emptied: its last block and character go with it.
            const int blockCount = document ? document->blockCount() : 0;
            const int characterCount = document ? document->characterCount() : 0;
            // A 40-block document deleted since the last tick reads as 0 and counts as 40 blocks
            // freed in this one turn.
            blocksFreed += blocks.at(index) - blockCount;
            charactersFreed += characters.at(index) - characterCount;
            blocks[index] = blockCount;
            characters[index] = characterCount;
        }
        turns.mostBlocks = std::max(turns.mostBlocks, blocksFreed);
        turns.mostCharacters = std::max(turns.mostCharacters, charactersFreed);
    });
    watch.start();
    // waitUntil runs the event loop, which is what lets the timer tick.
    EXPECT_TRUE(waitUntil([&] { return left.isFreed(); }, 60s));
    return turns;
}

// One run with default attributes; "-\n \n" repeated 3 times gives six paragraphs, alternating "-"
// and a space.
StyledText linesOf(const QString &line, int count) {
    StyledText text;
    text.append(line.repeated(count), StyledAttributes{});
    return text;
}

struct Shape {
    const char *name;
    StyledText text;
};

class TextRetirementTest : public WorkspaceFixture {};

TEST_F(TextRetirementTest, ATextReplacedIsFreedAPieceAtATimeInTheTurnsAfter) {
    // However its parts are shaped, nothing of a replaced text is freed in the turn that replaces
    // it, and no later turn frees more than a piece: a view, or a document's last blocks.
    const QList<Shape> shapes{
        {"short lines",
         linesOf(QStringLiteral("-\n \n"), 3 * MessageTextColumn::partParagraphs / 2)},
        {"long lines",
         linesOf(QStringLiteral("A sentence that wraps. ").repeated(60) + u'\n', 120)},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        QWidget host;
        host.resize(640, 400);
        auto *stack = new QVBoxLayout(&host);
        // The layout puts no size constraint on the host; the stretch keeps the column at the top.
        stack->setSizeConstraint(QLayout::SetNoConstraint);
        auto *column = new MessageTextColumn(std::nullopt, MessageLinkOpener{}, &host);
        stack->addWidget(column);
        stack->addStretch(1);
        host.show();
        column->setText(shape.text);
        // The column must have finished writing and split into at least two parts, so that more
        // than one view is left to free.
        ASSERT_TRUE(waitUntil([&] { return !column->isWriting(); }, 60s));
        ASSERT_GE(column->parts().size(), 2);

        LeftBehind left = LeftBehind::of(column->parts());
        MessageTextView *first = column->firstPart();
        column->setText(linesOf(QStringLiteral("A short answer.\n"), 2));
        EXPECT_TRUE(left.isUntouched());
        // The first part stays, with the new text in a new document.
        EXPECT_EQ(column->parts(), QList<MessageTextView *>{first});
        EXPECT_NE(&first->lockedDocument(), left.documents.first());
        // The first view lives on, so it is dropped from the watch or isFreed could never hold;
        // its old document is still watched.
        left.views.removeFirst();

        const Turns turns = watchUntilFreed(left);
        EXPECT_LE(turns.mostViews, 1);
        EXPECT_LE(turns.mostBlocks, TextRetirement::blocksPerTurn);
        // A turn may exceed the character budget by at most one block's worth of characters.
        EXPECT_LE(turns.mostCharacters,
                  TextRetirement::charactersPerTurn + MessageTextView::longestBlock);
        int blocks = 0;
        for (const int count : std::as_const(left.blocks))
            blocks += count;
        // With a budget of, for example, 100 blocks a turn and 1,050 blocks left behind, at least
        // 10 turns are needed.
        EXPECT_GE(turns.count, blocks / TextRetirement::blocksPerTurn);
    }
}

TEST_F(TextRetirementTest, AScreenReaderSeesTheLinksOfTheTextThatReplacedALongOne) {
    // The replaced text's document goes to the keeper; the links read are those of the new one.
    const auto linked = [](const QString &target) {
        StyledAttributes link;
        link.link = QUrl(target);
        StyledText text;
        text.append(QStringLiteral("the brief"), link);
        text.append(QStringLiteral("\nA sentence that wraps. ").repeated(1000), StyledAttributes{});
        return text;
    };
    QWidget host;
    host.resize(640, 400);
    auto *view = new MessageTextView(StyledText{}, std::nullopt, MessageLinkOpener{}, &host);
    view->resize(600, 10);
    host.show();
    for (const QString &target :
         {QStringLiteral("https://example.com/first"), QStringLiteral("https://example.com/second"),
          QStringLiteral("https://example.com/third")}) {
        SCOPED_TRACE(target.toStdString());
        view->setText(linked(target));
        // Waits until the previous text's retirement queue is empty, so the links are read once
        // nothing of the old text remains.
        ASSERT_TRUE(waitUntil(
            [&] { return !view->isWriting() && TextRetirement::of(view).isEmpty(); }, 60s));
        // The view's accessible interface is taken to be a MessageTextAccessible.
        auto *body =
            static_cast<MessageTextAccessible *>(QAccessible::queryAccessibleInterface(view));
        ASSERT_TRUE(body);
        ASSERT_EQ(body->links().size(), 1);
        EXPECT_EQ(body->links().first().target.toString(), target);
    }
}

TEST_F(TextRetirementTest, LeavingALongBodyFreesNothingInTheTurnThatLeaves) {
    show();
    const ThreadSummary thread = model().visibleThreads().first();
    auto messages = model().messagesByThread();
    ThreadMessage message = messages.value(thread.id).first();
    message.htmlBody.clear();
    // The HTML body is cleared so that only the plain text remains: "x" plus 5,000 pairs of lines,
    // 10,001 paragraphs in all.
    message.plainTextBody = QStringLiteral("x\n") + QStringLiteral("-\n \n").repeated(5000);
    messages[thread.id] = {message};
    model().setMessagesByThread(messages);
    model().setSelectedThread(thread.id);
    model().openSelectedThread();
    MainColumn &column = *shell->mainContent();
    // Applies the model's change to the column now, within this turn.
    column.syncNow();
    ASSERT_TRUE(column.readerScroll());
    MessageBodySection *section = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            section = column.readerScroll()->findChild<MessageBodySection *>();
            return section && section->hasFullRendering() && !section->isWritingText();
        },
        60s));
    const QList<MessageTextView *> parts = column.readerScroll()->findChildren<MessageTextView *>();
    // Enough parts that freeing them takes several turns.
    ASSERT_GE(parts.size(), 4);
    LeftBehind left = LeftBehind::of(parts);

    model().returnToInbox();
    column.syncNow();
    ASSERT_FALSE(column.readerScroll());
    EXPECT_TRUE(left.isUntouched());
    // Views not yet deleted must already be hidden.
    for (const QPointer<MessageTextView> &view : std::as_const(left.views))
        EXPECT_FALSE(view && view->isVisible());

    const Turns turns = watchUntilFreed(left);
    EXPECT_LE(turns.mostViews, 1);
    EXPECT_LE(turns.mostBlocks, TextRetirement::blocksPerTurn);
    // At most one view goes per turn, so there are at least as many turns as parts.
    EXPECT_GE(turns.count, parts.size());
}

TEST_F(TextRetirementTest, AWindowClosingWhilePiecesWaitFreesThemAll) {
    auto window = std::make_unique<QWidget>();
    window->resize(640, 400);
    auto *body = new QWidget(window.get());
    auto *stack = new QVBoxLayout(body);
    auto *column = new MessageTextColumn(std::nullopt, MessageLinkOpener{}, body);
    stack->addWidget(column);
    body->resize(640, 400);
    window->show();
    column->setText(linesOf(QStringLiteral("-\n"), 3 * MessageTextColumn::partParagraphs));
    ASSERT_TRUE(waitUntil([&] { return !column->isWriting(); }, 60s));
    LeftBehind left = LeftBehind::of(column->parts());
    ASSERT_GE(left.views.size(), 2);

    // The body's pieces are handed over for retirement and then the body itself is deleted; the
    // pieces must outlive it.
    MessageTextColumn::retireEachIn(body);
    delete body;
    EXPECT_TRUE(left.isUntouched());
    window.reset();
    // No event-loop turn runs between destroying the window and this check, so every waiting piece
    // goes with the window.
    EXPECT_TRUE(left.isFreed());
}

} // namespace text_retirement_test
} // namespace kestrevale::testing
