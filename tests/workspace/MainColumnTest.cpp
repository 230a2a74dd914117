#include "WorkspaceFixture.h"

#include "design/AppText.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "support/HeldQtPool.h"
#include "support/WidgetRender.h"
#include "workspace/composer/ComposerFieldRow.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/context/ThreadContextRailView.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/shell/MainColumn.h"

#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace main_column_test {

class MainColumnTest : public WorkspaceFixture {
protected:
    MainColumn &column() { return *shell->mainContent(); }
    qsizetype composers() { return window.findChildren<ComposerView *>().size(); }
    const ThreadContextRailView *contextRail() {
        return qobject_cast<ThreadContextRailView *>(column().contextRail());
    }
    Draft replyTo(const ThreadSummary &thread) { return model().makeReplyDraft(thread, false); }
};

TEST_F(MainColumnTest, EachLayoutShowsItsPanesAndOnlyOneComposerEverExists) {
    show();
    ASSERT_FALSE(model().visibleThreads().isEmpty());

    // List: the conversations beside the context rail of the selected thread.
    EXPECT_EQ(column().shownMode(), InboxLayoutMode::list);
    ASSERT_TRUE(column().threadList());
    EXPECT_TRUE(column().threadList()->isVisible());
    ASSERT_TRUE(contextRail());
    EXPECT_EQ(contextRail()->width(), MainColumn::contextRailWidth);
    EXPECT_GE(column().threadList()->width(), MainColumn::threadListMinimumWidth);
    const ThreadSummary second = model().visibleThreads().at(1);
    model().setSelectedThread(second.id);
    settle();
    ASSERT_TRUE(contextRail()->summary());
    EXPECT_EQ(contextRail()->summary()->threadID, second.id);
    EXPECT_EQ(composers(), 0);

    // Reader: the open thread beside its context; the attention moves to the reader.
    model().setFocusedZone(FocusedZone::mailboxRail);
    model().openSelectedThread();
    settle();
    EXPECT_EQ(column().shownMode(), InboxLayoutMode::reader);
    EXPECT_EQ(model().focusedZone(), FocusedZone::reader);
    EXPECT_FALSE(column().threadList());
    ASSERT_TRUE(column().readerScroll());
    EXPECT_TRUE(column().readerScroll()->reader()->isVisible());
    ASSERT_TRUE(contextRail());
    ASSERT_TRUE(contextRail()->summary());
    EXPECT_EQ(contextRail()->summary()->threadID, second.id);
    EXPECT_EQ(composers(), 0);

    // A reply comes under the reader, not as a layout of its own.
    model().openReply();
    settle();
    EXPECT_EQ(column().shownMode(), InboxLayoutMode::reader);
    ASSERT_TRUE(column().readerScroll()->composer());
    EXPECT_EQ(composers(), 1);

    // Back to the list: the reader and its composer go (the draft is kept, not shown).
    model().returnToInbox();
    settle();
    EXPECT_EQ(column().shownMode(), InboxLayoutMode::list);
    EXPECT_EQ(composers(), 0);

    // A new message alone, without the context rail.
    model().newMessage();
    settle();
    EXPECT_EQ(column().shownMode(), InboxLayoutMode::composer);
    EXPECT_FALSE(column().contextRail());
    ASSERT_TRUE(column().composer());
    EXPECT_LE(column().composer()->width(), MainColumn::composerMaxWidth);
    EXPECT_EQ(composers(), 1);
    QPointer<QWidget> newMessageComposer = column().composer();

    // Opening a thread while the draft stays: the draft moves under the reader; the composer
    // alone has gone before the reader's registers the same inputs.
    model().setOpenThreadID(second.id);
    settle();
    EXPECT_EQ(column().shownMode(), InboxLayoutMode::reader);
    EXPECT_FALSE(newMessageComposer);
    EXPECT_EQ(composers(), 1);
    auto *replyComposer = qobject_cast<ComposerView *>(column().composer());
    ASSERT_TRUE(replyComposer);
    model().requestFocus(DesktopFocusTarget::composerSubject);
    EXPECT_TRUE(waitUntil([&] { return replyComposer->subjectRow()->textField()->hasFocus(); }));
}

// A refresh that changes only the selected thread's count keeps the rail's content and sets the
// new detail line in place.
TEST_F(MainColumnTest, ARefreshChangingTheHeaderOfTheContextKeepsTheRailsContent) {
    show();
    ASSERT_GE(model().visibleThreads().size(), 2);
    const ThreadSummary selected = model().visibleThreads().at(0);
    model().setSelectedThread(selected.id);
    settle();
    ASSERT_TRUE(contextRail());
    // Watched, so that a new content made where the old one was is not taken for it.
    const QPointer<QWidget> content = contextRail()->content();
    ASSERT_TRUE(content);
    const QString detailBefore = contextRail()->summary()->detailLine;

    QList<ThreadSummary> refreshed = model().threads();
    for (ThreadSummary &thread : refreshed) {
        if (thread.id == selected.id)
            thread.messageCount += 5;
    }
    model().setThreads(refreshed);
    settle();
    ASSERT_TRUE(contextRail()->summary());
    const QString detailAfter = contextRail()->summary()->detailLine;
    EXPECT_NE(detailAfter, detailBefore);
    ASSERT_TRUE(content);
    EXPECT_EQ(contextRail()->content(), content.data());
    QStringList texts;
    for (const AppText *text : content->findChildren<AppText *>())
        texts.append(text->text());
    EXPECT_TRUE(texts.contains(detailAfter)) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(detailBefore)) << texts.join(u'|').toStdString();
    saveRender(renderWidget(*column().contextRail(), column().contextRail()->size(), Qt::magenta),
               QStringLiteral("context-rail-after-refresh"));

    // Another thread takes its texts in the same content.
    const ThreadSummary other = model().visibleThreads().at(1);
    model().setSelectedThread(other.id);
    settle();
    ASSERT_TRUE(contextRail()->summary());
    EXPECT_EQ(contextRail()->summary()->threadID, other.id);
    EXPECT_EQ(contextRail()->content(), content.data());
}

// What the rail shows, top to bottom: the texts of its shown lines.
QStringList shownTexts(const QWidget &content) {
    QStringList texts;
    for (const AppText *text : content.findChildren<AppText *>()) {
        if (text->isVisibleTo(&content))
            texts.append(text->displayText());
    }
    return texts;
}

// Moving through the list changes the rail's texts in place: once it has shown two threads,
// moving between them builds and deletes no widget of the rail, and each shows exactly what it
// showed the first time (no line of the other left over).
TEST_F(MainColumnTest, SelectingAnotherThreadBuildsNoWidgetInTheContextRail) {
    show();
    const QList<ThreadSummary> threads = model().visibleThreads();
    ASSERT_GE(threads.size(), 3);
    QHash<QString, QStringList> firstShown;
    for (const ThreadSummary &thread : threads.mid(0, 3)) {
        model().setSelectedThread(thread.id);
        settle();
        ASSERT_TRUE(contextRail() && contextRail()->content());
        firstShown.insert(thread.id, shownTexts(*contextRail()->content()));
    }
    const QPointer<const ThreadContextRailView> rail = contextRail();
    QList<QPointer<QWidget>> widgets;
    for (QWidget *widget : rail->findChildren<QWidget *>())
        widgets.append(widget);

    for (const int index : {1, 0, 2, 1, 2, 0}) {
        const ThreadSummary &thread = threads.at(index);
        SCOPED_TRACE(thread.subject.toStdString());
        model().setSelectedThread(thread.id);
        settle();
        ASSERT_EQ(contextRail(), rail.data());
        ASSERT_TRUE(rail->summary());
        EXPECT_EQ(rail->summary()->threadID, thread.id);
        EXPECT_EQ(shownTexts(*rail->content()), firstShown.value(thread.id));
        EXPECT_EQ(rail->findChildren<QWidget *>().size(), widgets.size());
        EXPECT_TRUE(std::all_of(widgets.begin(), widgets.end(),
                                [](const QPointer<QWidget> &widget) { return !widget.isNull(); }));
    }
    saveRender(renderWidget(*column().contextRail(), column().contextRail()->size(), Qt::magenta),
               QStringLiteral("context-rail-after-moving"));
}

// Opening the selected thread and going back keeps the one rail, with its content and nothing
// built again; each layout shows it from its top, as a rail made for it would.
TEST_F(MainColumnTest, TheContextRailIsKeptThroughTheListAndTheReader) {
    show(QSize(1280, 360));
    const ThreadSummary thread = model().visibleThreads().at(0);
    model().setSelectedThread(thread.id);
    settle();
    const QPointer<const ThreadContextRailView> rail = contextRail();
    ASSERT_TRUE(rail && rail->content());
    auto *scroll = qobject_cast<QScrollArea *>(rail->content());
    ASSERT_TRUE(scroll);
    const qsizetype widgets = rail->findChildren<QWidget *>().size();

    for (const bool open : {true, false, true}) {
        SCOPED_TRACE(open ? "reader" : "list");
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        if (open)
            model().openSelectedThread();
        else
            model().returnToInbox();
        settle();
        EXPECT_EQ(column().shownMode(), open ? InboxLayoutMode::reader : InboxLayoutMode::list);
        ASSERT_EQ(contextRail(), rail.data());
        EXPECT_TRUE(rail->isVisible());
        EXPECT_EQ(rail->width(), MainColumn::contextRailWidth);
        ASSERT_TRUE(rail->summary());
        EXPECT_EQ(rail->summary()->threadID, thread.id);
        EXPECT_EQ(rail->content(), scroll);
        EXPECT_EQ(rail->findChildren<QWidget *>().size(), widgets);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    }

    // Beside a new message there is no rail; back in the list it shows again.
    model().returnToInbox();
    model().newMessage();
    settle();
    EXPECT_FALSE(column().contextRail());
    EXPECT_FALSE(rail->isVisible());
    model().closeComposer();
    settle();
    EXPECT_EQ(contextRail(), rail.data());
    EXPECT_TRUE(rail->isVisible());
}

TEST_F(MainColumnTest, AnOpenIdentifierOutsideTheListShowsTheEmptyReader) {
    show();
    for (const QString &missing : {QString(), QStringLiteral("no-such-thread")}) {
        SCOPED_TRACE(missing.toStdString());
        model().setOpenThreadID(missing);
        settle();
        EXPECT_EQ(column().shownMode(), InboxLayoutMode::reader);
        EXPECT_FALSE(column().readerScroll());
        ASSERT_TRUE(column().readerEmptyState());
        EXPECT_TRUE(column().readerEmptyState()->isVisible());
        ASSERT_TRUE(contextRail());
        EXPECT_FALSE(contextRail()->summary());
        model().setOpenThreadID(std::nullopt);
        settle();
    }
}

TEST_F(MainColumnTest, TheReplyScrollsIntoViewAndTakesTheCaretAQuarterSecondLater) {
    show(QSize(1280, 420));
    model().openSelectedThread();
    settle();
    ReaderScroll *scroll = column().readerScroll();
    ASSERT_TRUE(scroll);
    // A tall reader, so the composer starts below the visible area.
    scroll->reader()->setMinimumHeight(900);

    // Set directly, so the only focus request is the reader's own.
    model().setComposerDraft(replyTo(*model().openThread()));
    settle();
    ASSERT_TRUE(scroll->composer());
    EXPECT_TRUE(waitUntil([&] {
        return scroll->scrollAnimation()->state() == QAbstractAnimation::Stopped &&
               scroll->verticalScrollBar()->value() > 0;
    }));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->composerScrollTarget());
    const QRect composerInViewport(scroll->composer()->mapTo(scroll->viewport(), QPoint()),
                                   scroll->composer()->size());
    EXPECT_EQ(composerInViewport.bottom(), scroll->viewport()->height() - 1);
    EXPECT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::composerBody; }));
}

TEST_F(MainColumnTest, NoCaretWhenTheDraftWentOrAnOverlayOpenedMeanwhile) {
    show();
    model().openSelectedThread();
    settle();
    const ThreadSummary thread = *model().openThread();
    const auto bodyFocused = [&] {
        return model().activeFocusTarget() == DesktopFocusTarget::composerBody;
    };

    model().setComposerDraft(replyTo(thread));
    settle();
    ASSERT_TRUE(column().composer());
    model().setComposerDraft(std::nullopt);
    spinFor(400ms);
    EXPECT_FALSE(bodyFocused());
    EXPECT_FALSE(model().focusCoordinator().isRegistered(DesktopFocusTarget::composerBody));

    // The palette opens before the new composer's focus can land, however quickly a machine
    // gets there.
    model().setComposerDraft(replyTo(thread));
    model().setCommandPaletteOpen(true);
    settle();
    ASSERT_TRUE(column().composer());
    spinFor(400ms);
    EXPECT_FALSE(bodyFocused());
    model().setCommandPaletteOpen(false);

    Draft other = replyTo(thread);
    other.id = QStringLiteral("another-draft");
    model().setComposerDraft(other);
    spinFor(400ms);
    EXPECT_FALSE(bodyFocused());
}

TEST_F(MainColumnTest, ABlankClickInTheReaderGivesItTheAttentionWithoutTakingFocus) {
    show();
    model().openSelectedThread();
    settle();
    model().setFocusedZone(FocusedZone::threadList);
    QWidget *const focused = QApplication::focusWidget();
    ReaderScroll *scroll = column().readerScroll();
    ASSERT_TRUE(scroll);
    // Away from the window's edges, which resize the frameless window.
    click(scroll->viewport(),
          QPoint(scroll->viewport()->width() - 20, scroll->viewport()->height() - 40));
    EXPECT_EQ(model().focusedZone(), FocusedZone::reader);
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST_F(MainColumnTest, ANewLayoutIsShownInTheTurnThatBuildsIt) {
    // A repaint between the old layout's removal and the new one's showing would paint the
    // column empty for a frame.
    show();
    model().openSelectedThread();
    column().syncNow();
    ASSERT_EQ(column().shownMode(), InboxLayoutMode::reader);
    ASSERT_TRUE(column().readerScroll());
    EXPECT_TRUE(column().readerScroll()->reader()->isVisible());
    EXPECT_TRUE(column().contextRail()->isVisible());
    settle();
    model().returnToInbox();
    column().syncNow();
    ASSERT_TRUE(column().threadList());
    EXPECT_TRUE(column().threadList()->isVisible());
}

// Counts the events of one kind that the widgets it watches receive.
class EventCount : public QObject {
public:
    explicit EventCount(QEvent::Type type) : type_(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        count += event->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
};

TEST_F(MainColumnTest, LeavingTheReaderHandsTheKeyboardToTheListAndWalksItsBodyOnce) {
    // Resized as it goes, a reader would lay out every line of its body once more, and each
    // hiding walks every widget of the body: a long one stalls the window for the whole of it.
    show();
    model().openSelectedThread();
    settle();
    ReaderScroll *scroll = column().readerScroll();
    ASSERT_TRUE(scroll);
    const auto keyboardIn = [](const QWidget *part) {
        const QWidget *focus = QApplication::focusWidget();
        return part && focus && (focus == part || part->isAncestorOf(focus));
    };
    // The keyboard in the body, as a click into its text leaves it.
    auto *body = scroll->reader()->findChild<MessageTextView *>();
    ASSERT_TRUE(body);
    body->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return keyboardIn(body); }));
    EventCount resizes(QEvent::Resize);
    scroll->installEventFilter(&resizes);
    scroll->reader()->installEventFilter(&resizes);
    EventCount hides(QEvent::Hide);
    body->installEventFilter(&hides);

    model().returnToInbox();
    column().syncNow();
    ASSERT_EQ(column().shownMode(), InboxLayoutMode::list);
    EXPECT_EQ(resizes.count, 0);
    EXPECT_EQ(hides.count, 1);
    EXPECT_TRUE(keyboardIn(column().threadList()));
}

TEST_F(MainColumnTest, TheContextRailPaintsWhileEveryThreadOfQtsPoolIsHeld) {
    // Its translucent backdrop runs the window's height, beside every reader and list.
    ThreadContextRailView rail(MessageLinkOpener{});
    HeldQtPool pool;
    const QImage image = renderWidget(rail, QSize(MainColumn::contextRailWidth, 700), Qt::black);
    EXPECT_FALSE(colorNear(image.pixelColor(10, 690), Qt::black)) << "the backdrop was painted";
    EXPECT_TRUE(pool.heldThroughout()) << "the rail was painted only once Qt's pool was free";
}

} // namespace main_column_test
} // namespace kestrevale::testing
