// Where the user reads, driven through the window of the demo workspace: the reader column's
// width, the title band over scrolled content, the house scroll bars, a long subject in the
// reply, the demo conversation's messages and the wrapped texts of an empty view's context rail;
// renders of them in both appearances.
#include "WorkspaceFixture.h"

#include "design/AppButton.h"
#include "design/AppScrollBarStyle.h"
#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "design/FocusableTextField.h"
#include "model/SampleMailboxData.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"
#include "workspace/composer/ComposerFieldRow.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/context/ThreadContextRailView.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/ThreadDetailView.h"
#include "workspace/shell/CustomTitlebarChrome.h"
#include "workspace/shell/MainColumn.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace reading_surfaces_test {

class ReadingSurfacesTest : public WorkspaceFixture {
protected:
    MainColumn &column() { return *shell->mainContent(); }
    void openThread(const QString &subject) {
        for (const ThreadSummary &thread : model().visibleThreads()) {
            if (thread.subject == subject) {
                model().setSelectedThread(thread.id);
                // Return on the list opens it, as the user does.
                QTest::keyClick(window.windowHandle(), Qt::Key_Return);
                settle();
                return;
            }
        }
        FAIL() << "no demo thread " << subject.toStdString();
    }
    const ThreadSummary &followUp() const { return demoMailboxData().threads.first(); }
    void renderBoth(const QString &name, const QSize &size) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            setPreferredColorScheme(&window, scheme);
            const QImage image = renderWidget(window, size, Qt::magenta);
            saveRender(image, name + (scheme == ColorScheme::dark ? QStringLiteral("-dark")
                                                                  : QStringLiteral("-light")));
        }
        setPreferredColorScheme(&window, std::nullopt);
    }
    // The reader's Reply button, clicked; returns once the reader has scrolled to the reply.
    void reply() {
        ReaderScroll *scroll = column().readerScroll();
        auto *reader = qobject_cast<ThreadDetailView *>(scroll->reader());
        ASSERT_TRUE(reader);
        click(reader->replyButton());
        settle();
        ASSERT_TRUE(waitUntil([&] {
            return scroll->composer() &&
                   scroll->scrollAnimation()->state() == QAbstractAnimation::Stopped;
        }));
    }
};

TEST_F(ReadingSurfacesTest, TheReaderColumnTakesTheMainColumnsWidthUpToItsMaximum) {
    for (const int windowWidth : {1440, 1100}) {
        show(QSize(windowWidth, 900));
        openThread(QStringLiteral("Coffee next Thursday?"));
        ASSERT_EQ(column().shownMode(), InboxLayoutMode::reader);
        reply();
        ReaderScroll *scroll = column().readerScroll();
        ASSERT_TRUE(scroll && scroll->composer());
        // The content sits 32 points in from the left; a short subject no longer narrows it.
        const int room = scroll->viewport()->width() - 2 * 32;
        const int expected = std::min(room, ReaderScroll::maxContentWidth);
        EXPECT_EQ(scroll->reader()->width(), expected) << windowWidth;
        EXPECT_EQ(scroll->reader()->mapTo(scroll->viewport(), QPoint(0, 0)).x(), 32);
        // The reply card is as wide as the reader above it.
        EXPECT_EQ(scroll->composer()->width(), expected) << windowWidth;
        model().closeComposer();
        model().returnToInbox();
        settle();
    }
}

TEST_F(ReadingSurfacesTest, TheTitleBandCoversOnlyContentScrolledUnderIt) {
    show(QSize(1280, 720));
    openThread(followUp().subject);
    reply();
    ReaderScroll *scroll = column().readerScroll();
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 200; }));
    CustomTitlebarChrome &band = *shell->titlebar();
    const auto readerSpan = [&] {
        const QPoint left = band.mapFrom(&window, scroll->mapTo(&window, QPoint(0, 0)));
        return QRect(left.x(), 0, scroll->width(), CustomTitlebarChrome::bandHeight);
    };

    // At the top the reader's content starts below the band: no ground is drawn. Scrolled there
    // by the bar, as the user does: the reader then leaves the reply's caret where the user left
    // it rather than bringing it back into view.
    scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_TRUE(waitUntil([&] { return band.coveredSpans().isEmpty(); }));

    // Scrolled by the wheel until the subject passes under the window buttons: the band draws
    // its ground over the reader column, and only there.
    const QPoint inside = scroll->viewport()->rect().center();
    for (int turn = 0; turn < 3; ++turn) {
        QTest::mouseMove(window.windowHandle(), scroll->viewport()->mapTo(&window, inside));
        QWheelEvent wheel(inside, scroll->viewport()->mapToGlobal(inside), {}, {0, -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    }
    ASSERT_GT(scroll->verticalScrollBar()->value(), 62 - CustomTitlebarChrome::bandHeight);
    ASSERT_TRUE(waitUntil([&] { return !band.coveredSpans().isEmpty(); }));
    EXPECT_EQ(band.coveredSpans(), QList<QRect>{readerSpan()});

    // Back at the top it goes again.
    scroll->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_TRUE(waitUntil([&] { return band.coveredSpans().isEmpty(); }));
}

TEST_F(ReadingSurfacesTest, ScrollBarsAreThinWithoutArrowsAndClearOfRoundedCorners) {
    show(QSize(1280, 720));
    openThread(followUp().subject);
    reply();
    ReaderScroll *scroll = column().readerScroll();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
    EXPECT_EQ(bar->width(), AppScrollBarStyle::extent);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.pageStep = bar->pageStep();
    const QStyle *style = bar->style();
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                           QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast})
        EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar),
              bar->rect());

    // The new message's column scrolls with the same bars.
    model().closeComposer();
    model().returnToInbox();
    model().newMessage();
    settle();
    auto *composerScroll = qobject_cast<QScrollArea *>(column().layoutWidget());
    ASSERT_TRUE(composerScroll);
    EXPECT_TRUE(qobject_cast<AppScrollBarStyle *>(composerScroll->verticalScrollBar()->style()));

    // A bar ending at a card's rounded corner keeps its thumb clear of the curve.
    AppScrollBarStyle cornered(24);
    option.rect = QRect(0, 0, AppScrollBarStyle::extent, 300);
    for (const int position : {option.minimum, option.maximum}) {
        option.sliderPosition = position;
        const QRect thumb =
            cornered.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        EXPECT_GE(thumb.top(), 24);
        EXPECT_LE(thumb.bottom(), 300 - 24);
    }
}

TEST_F(ReadingSurfacesTest, TheReplysSubjectFieldShowsTheStartOfALongSubject) {
    show(QSize(1100, 800));
    openThread(followUp().subject);
    reply();
    auto *composer = qobject_cast<ComposerView *>(column().readerScroll()->composer());
    ASSERT_TRUE(composer);
    FocusableTextField *subject = composer->subjectRow()->textField();
    ASSERT_TRUE(subject->text().startsWith(QStringLiteral("Re: Follow-up")));
    ASSERT_GT(subject->fontMetrics().horizontalAdvance(subject->text()), subject->width());
    EXPECT_FALSE(subject->hasFocus());
    EXPECT_EQ(subject->cursorPosition(), 0);
}

TEST_F(ReadingSurfacesTest, TheDemoConversationThatCountsThreeMessagesShowsThree) {
    show(QSize(1280, 800));
    openThread(followUp().subject);
    auto *reader = qobject_cast<ThreadDetailView *>(column().readerScroll()->reader());
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->metaText()->text().startsWith(QStringLiteral("3 messages")));
    EXPECT_EQ(reader->findChildren<MessageBodySection *>().size(), 3);
}

TEST_F(ReadingSurfacesTest, AnEmptyViewsContextRailShowsEveryLineOfItsWrappedTexts) {
    show(QSize(1280, 800));
    model().requestFocus(DesktopFocusTarget::searchField);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
    for (const QChar c : QStringLiteral("nowhere"))
        QTest::keyClick(window.windowHandle(), c.toLatin1());
    ASSERT_TRUE(waitUntil([&] { return model().visibleThreads().isEmpty(); }));
    settle();
    auto *rail = qobject_cast<ThreadContextRailView *>(column().contextRail());
    ASSERT_TRUE(rail && !rail->summary());
    const QList<AppText *> texts = rail->content()->findChildren<AppText *>();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.first()->text(), QStringLiteral("Conversation context"));
    for (const AppText *text : texts) {
        // Wrapped at the rail's width, each text is as tall as its lines.
        EXPECT_GT(text->heightForWidth(text->width()), text->fontMetrics().height());
        EXPECT_GE(text->height(), text->heightForWidth(text->width()))
            << text->text().toStdString();
    }
    // Title then text, one under the other, 12 points apart.
    EXPECT_EQ(texts.at(1)->y(), texts.at(0)->geometry().bottom() + 1 + 12);
}

// Renders for looking at: the reader and its reply on a short thread, a scrolled reader under the
// title band, and the context rail of an empty view, each in both appearances.
TEST_F(ReadingSurfacesTest, RenderOfTheReaderAndReplyOnAShortThread) {
    show(QSize(1440, 900));
    openThread(QStringLiteral("Coffee next Thursday?"));
    reply();
    ASSERT_TRUE(column().readerScroll()->composer());
    spinFor(400ms);
    renderBoth(QStringLiteral("reader-reply-short-thread"), QSize(1440, 900));
}

TEST_F(ReadingSurfacesTest, RenderOfAScrolledReaderUnderTheTitleBand) {
    show(QSize(1280, 720));
    openThread(followUp().subject);
    reply();
    ReaderScroll *scroll = column().readerScroll();
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 120; }));
    spinFor(400ms);
    scroll->verticalScrollBar()->setValue(120);
    settle();
    renderBoth(QStringLiteral("reader-scrolled"), QSize(1280, 720));
}

TEST_F(ReadingSurfacesTest, RenderOfTheContextRailOfAnEmptyView) {
    show(QSize(1280, 800));
    model().updateSearchQuery(QStringLiteral("no such words anywhere"));
    ASSERT_TRUE(waitUntil([&] { return model().visibleThreads().isEmpty(); }));
    settle();
    renderBoth(QStringLiteral("empty-view-context-rail"), QSize(1280, 800));
}

} // namespace reading_surfaces_test
} // namespace kestrevale::testing
