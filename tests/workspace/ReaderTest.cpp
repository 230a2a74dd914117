/*
 * Drives the message reader, its body sections and text views, and the thread context rail over a
 * real model, checking what they show, which links they pass on and how long bodies are read and
 * written without holding the window's thread. The ReaderTest fixture lays a scroll area and a
 * 310-pixel rail side by side; open() selects and opens a thread in the model, builds a
 * ThreadDetailView into the scroll area and gives the rail a summary made from the same model, so
 * a fixture test must call open() before it touches reader. Every link a view or rail row passes
 * on is appended to opened through opener(), which is how tests see what was opened and what was
 * refused. Tests of long texts watch the views with zero-interval timers that tick once per turn
 * of the event loop, counting characters or parts per tick to bound the work done in one turn.
 * Free helpers build long messages and texts and measure a text laid out in one go, for comparison
 * with a view that wrote it in pieces.
 */
#include "app_model/AppModelHarness.h"

#include "design/AppButton.h"
#include "design/AppMenuButton.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "model/DisplayFormatting.h"
#include "model/SampleMailboxData.h"
#include "platform/WorkerPool.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/LockedTextDocument.h"
#include "rendering/StyledTextDocument.h"
#include "support/AsyncTestHelpers.h"
#include "support/BackendRowFixtures.h"
#include "support/HitCountingServer.h"
#include "support/WidgetRender.h"
#include "workspace/common/PlainButton.h"
#include "workspace/context/ThreadContextRailView.h"
#include "workspace/context/ThreadContextSummary.h"
#include "workspace/reader/LineLimitedText.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/MessageTextColumn.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/QuotedHistoryToggle.h"
#include "workspace/reader/ThreadDetailView.h"

#include <QApplication>
#include <QClipboard>
#include <QGesture>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace reader_test {

// The link written in the first message of ui-thread-alpha. Tests compare clicks in the body and
// in the rail against it, and longStyledText puts it at the start of its long text so pieced
// writing can be checked to keep anchors.
const QString authoredLink = QStringLiteral("https://docs.northwindfreight.com/briefs/q2-renewal");

// The reader in a scroll area beside the context rail, over a real model in demo mode.
class ReaderTest : public ::testing::Test {
protected:
    // The model is made and filled before any widget is built, because open() and the rail read
    // threads, messages and accounts from it. The identifiers the tests use, such as
    // ui-thread-alpha and ui-message-1a, come from the UI sample mailbox applied here.
    void SetUp() override {
        harness.makeModel();
        const SampleMailboxData &data = uiTestMailboxData();
        model().applyMailboxData(data.linkedAccounts, data.drafts, data.messagesByThread,
                                 data.threads);
        // The row has no margins or spacing and the rail's width is fixed, so the scroll area,
        // with stretch 1, takes the rest: 1100 − 310 = 790 pixels for the reader.
        window.resize(1100, 760);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        scroll = new QScrollArea(&window);
        // A resizable widget takes the viewport's width, so the reader's text views wrap to it
        // instead of widening the reader past the viewport.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        row->addWidget(scroll, 1);
        // The rail gets the fixture's opener too, so a link row clicked in it lands in opened
        // exactly as a link in the reader does.
        rail = new ThreadContextRailView(opener(), &window);
        rail->setFixedWidth(310);
        row->addWidget(rail);
    }

    DesktopAppModel &model() { return *harness.model; }

    // Records each URL it is offered and reports it opened by returning true. A refused link never
    // reaches it, so opened.size() staying unchanged is how tests show a refusal.
    MessageLinkOpener opener() {
        return [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
    }

    // The thread must be selected and opened in the model before the view is built, since the view
    // and the rail both read model().openThread(). The thread ID must name a thread in the sample
    // data, because *thread below dereferences the open thread without checking it.
    void open(const QString &threadID) {
        model().setSelectedThread(threadID);
        model().openSelectedThread();
        // The back callback returns the model to the inbox; HeaderToolbarAndMenu clicks the back
        // button and checks that the open thread is cleared.
        reader = new ThreadDetailView(
            model(), [this] { model().returnToInbox(); }, opener());
        reader->setContentsMargins(28, 24, 28, 28);
        scroll->setWidget(reader);
        // The workspace's surface shows through, as in the app.
        scroll->viewport()->setAutoFillBackground(false);
        reader->setAutoFillBackground(false);
        const std::optional<ThreadSummary> thread = model().openThread();
        // The rail summary is built as the app builds it: the open thread, its messages and the
        // first linked account, so the rail's rows match what the reader shows.
        rail->setSummary(ThreadContextSummary::make(*thread, model().openThreadMessages(),
                                                    model().accounts().first()));
        // Shown only after the reader and the rail have their content, then settled so the layout
        // and paint events of the first show run before the test reads geometry.
        window.show();
        settle();
    }

    // Three passes let events posted while the previous pass was handled run as well. Work on the
    // worker pool is not awaited here, which is why tests wait for renderings with waitUntil.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Reads the whole locked document as plain text, so a test compares what was written into the
    // view, not only what is painted.
    static QString text(const MessageTextView *view) {
        return view->lockedDocument().toPlainText();
    }

    // Clicks the first character of the anchor whose target is `href`.
    static void clickLink(MessageTextView *view, const QString &href) {
        // Walks every fragment of every block to find the first whose anchor target equals href.
        // The cursor goes to position + 1, just after the fragment's first character, so the
        // centre of its rectangle lies inside the anchor rather than on the boundary with the text
        // before it.
        QTextDocument &document = view->lockedDocument();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().anchorHref() != href)
                    continue;
                QTextCursor cursor(&document);
                cursor.setPosition(it.fragment().position() + 1);
                const QPoint point = view->cursorRect(cursor).center();
                // The click goes to the viewport, the widget that receives mouse events in a text
                // view, at that character's centre.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
                return;
            }
        }
        // Reached only when no fragment carries href, so a missing link fails the test instead of
        // clicking nothing.
        ADD_FAILURE() << "no link to " << href.toStdString();
    }

    // Members are destroyed in reverse order of declaration, so window, and with it the reader and
    // the rail that refer to the model, is destroyed before the harness that holds the model.
    AppModelHarness harness{HarnessMode::demo};
    // Parent of scroll and rail; the scroll area owns the reader once it is set as its widget, so
    // the raw pointers below are valid while window lives.
    QWidget window;
    QScrollArea *scroll = nullptr;
    ThreadContextRailView *rail = nullptr;
    ThreadDetailView *reader = nullptr;
    QList<QUrl> opened;
};

// Traces metaLine case by case: the count reads "message" only for 1 and "messages" for 0 or more
// than 1, then " · Unread" when unread is not zero, " · Pinned" when pinned, and " · Snoozed until
// " with the snooze value. An ISO time is expected through formatTimestamp, while other text such
// as "next week" is expected as given.
TEST(ReaderTexts, MetaLine) {
    struct Case {
        qint64 count;
        qint64 unread;
        bool pinned;
        std::optional<QString> snoozed;
        QString expected;
    };
    // An ISO time, so the expected text is formatted with formatTimestamp, as the reader formats
    // it.
    const QString time = QStringLiteral("2026-03-25T09:00:00Z");
    const QList<Case> cases{
        {1, 0, false, std::nullopt, QStringLiteral("1 message")},
        {0, 0, false, std::nullopt, QStringLiteral("0 messages")},
        {2, 0, false, std::nullopt, QStringLiteral("2 messages")},
        {3, 1, true, time,
         QStringLiteral("3 messages · Unread · Pinned · Snoozed until ") + formatTimestamp(time)},
        {1, 0, false, QStringLiteral("next week"),
         QStringLiteral("1 message · Snoozed until next week")},
        {4, 0, true, std::nullopt, QStringLiteral("4 messages · Pinned")},
    };
    // Only the four fields metaLine reads are set; the designated initialiser leaves the others at
    // their defaults.
    for (const Case &c : cases) {
        const ThreadSummary thread{.unreadCount = c.unread,
                                   .messageCount = c.count,
                                   .snoozedUntil = c.snoozed,
                                   .pinned = c.pinned};
        // With 3 messages, 1 unread, pinned and snoozed, all four parts appear in that order,
        // joined by " · ".
        EXPECT_EQ(ThreadDetailView::metaLine(thread), c.expected);
    }
}

// Only http, https and mailto pass, whatever the case of scheme and host. Each other scheme
// listed, an empty URL and the styled-image form are refused.
TEST(ReaderTexts, LinkPolicy) {
    for (const char *url :
         {"https://a.example/x", "http://a.example", "mailto:ada@example.com", "HTTPS://A.EXAMPLE"})
        EXPECT_TRUE(isOpenableMessageLink(QUrl(QString::fromLatin1(url)))) << url;
    for (const char *url :
         {"file:///etc/passwd", "kestrevale://auth-callback?code=1", "javascript:alert(1)",
          "ftp://a.example", "data:text/html,x", "", "smb://host/share", "styled-image:1"})
        EXPECT_FALSE(isOpenableMessageLink(QUrl(QString::fromLatin1(url)))) << url;
}

// The quoted history of ui-message-1a starts hidden behind its toggle; one click shows it, and the
// toggle's name, accessibility value and chevron change with it, and a second click hides it
// again.
TEST_F(ReaderTest, RichMessageFoldsItsQuotedHistoryUntilToggled) {
    open(QStringLiteral("ui-thread-alpha"));
    MessageBodySection *section = reader->bodySection(QStringLiteral("ui-message-1a"));
    ASSERT_NE(section, nullptr);
    // The reader builds the section at once, but the full rendering arrives later, so the test
    // waits before reading the authored text and the toggle.
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    settle();

    MessageTextView *authored = section->authoredView();
    EXPECT_EQ(authored->objectName(), QStringLiteral("inbox.reader.message.ui-message-1a"));
    EXPECT_EQ(authored->accessibleName(), QStringLiteral("Message body"));
    // The authored view holds the reply but not the question it quotes, which sits in the folded
    // history.
    EXPECT_TRUE(text(authored).contains(QStringLiteral("thanks for the walkthrough")));
    EXPECT_FALSE(text(authored).contains(QStringLiteral("Could you send the notes")));

    auto *toggle = qobject_cast<QuotedHistoryToggle *>(section->quotedHistoryToggle());
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->objectName(),
              QStringLiteral("inbox.reader.quotedHistory.toggle.ui-message-1a"));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Show quoted history"));
    // Assistive tools read the state from this property: "hidden" while folded, "visible" once
    // expanded.
    EXPECT_EQ(toggle->property("accessibilityValue"), QStringLiteral("hidden"));
    EXPECT_EQ(toggle->chevron()->name(), QStringLiteral("chevron.right"));
    EXPECT_FALSE(section->quotedHistoryBlock()->isVisible());

    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_TRUE(section->quotedHistoryBlock()->isVisible());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Hide quoted history"));
    EXPECT_EQ(toggle->property("accessibilityValue"), QStringLiteral("visible"));
    EXPECT_EQ(toggle->chevron()->name(), QStringLiteral("chevron.down"));
    EXPECT_EQ(section->quotedHistoryView()->objectName(),
              QStringLiteral("inbox.reader.quotedHistory.ui-message-1a"));
    EXPECT_TRUE(text(section->quotedHistoryView()).contains(QStringLiteral("Could you send")));
    // The reader reports the expanded set by message identifier, the key under which
    // RowsAreKeptByMessageIdentifier expects the state to survive a refresh.
    EXPECT_EQ(reader->expandedQuotedHistoryMessageIDs(), QSet<QString>{"ui-message-1a"});

    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_FALSE(section->quotedHistoryBlock()->isVisible());
    // Folding again removes the message from the set, leaving it empty.
    EXPECT_TRUE(reader->expandedQuotedHistoryMessageIDs().isEmpty());
}

// The header reads the open thread from the model: with the sample thread pinned and unread and
// holding two messages, the meta line is "2 messages · Unread · Pinned" and the menu's pin entry
// reads Unpin with the pin.slash symbol.
TEST_F(ReaderTest, HeaderToolbarAndMenu) {
    open(QStringLiteral("ui-thread-alpha"));
    const ThreadSummary thread = *model().openThread();
    EXPECT_EQ(reader->objectName(), QStringLiteral("inbox.reader"));
    EXPECT_EQ(reader->accessibleName(), QStringLiteral("Reader pane"));
    EXPECT_EQ(reader->subjectText()->text(), thread.subject);
    EXPECT_EQ(reader->subjectText()->objectName(),
              QStringLiteral("inbox.reader.subject.ui-thread-alpha"));
    EXPECT_EQ(reader->participantsText()->text(), isolatedParticipantList(thread.participants));
    EXPECT_EQ(reader->metaText()->text(), QStringLiteral("2 messages · Unread · Pinned"));
    EXPECT_EQ(reader->timeText()->text(), formatTimestamp(thread.lastMessageAt));
    EXPECT_EQ(reader->replyButton()->objectName(), QStringLiteral("inbox.reader.reply"));
    EXPECT_EQ(reader->backButton()->accessibleName(), QStringLiteral("Back to inbox"));
    EXPECT_EQ(reader->archiveButton()->accessibleName(), QStringLiteral("Archive"));
    EXPECT_EQ(reader->moreButton()->accessibleName(), QStringLiteral("More"));

    // Separators are recorded as "-" so the menu's order and grouping compare as one list.
    QStringList titles;
    for (QAction *action : reader->moreButton()->menu()->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"Forward", "Unpin", "Remind me", "Create calendar event", "-",
                                   "Trash"}));
    EXPECT_EQ(reader->pinAction()->property("symbol"), QStringLiteral("pin.slash"));

    // The header follows the model: an override unpins the thread.
    ThreadSummary unpinned = thread;
    unpinned.pinned = false;
    // The override replaces the thread's summary with the unpinned copy; after settle the pin
    // action's title, its symbol and the meta line all follow the model, with no rebuild of the
    // reader by the test.
    model().setThreadOverrides({{thread.id, unpinned}});
    settle();
    EXPECT_EQ(reader->pinAction()->text(), QStringLiteral("Pin"));
    EXPECT_EQ(reader->pinAction()->property("symbol"), QStringLiteral("pin"));
    EXPECT_EQ(reader->metaText()->text(), QStringLiteral("2 messages · Unread"));

    // Back runs the callback given in open(), which clears the open thread in the model.
    QTest::mouseClick(reader->backButton(), Qt::LeftButton);
    EXPECT_FALSE(model().openThreadID().has_value());
}

// The first section is expanded, then a refresh appends a second message. The same section object
// must be kept, still fully rendered and expanded, while the new one starts folded and one
// separator appears between them.
TEST_F(ReaderTest, RowsAreKeptByMessageIdentifier) {
    open(QStringLiteral("ui-thread-alpha"));
    MessageBodySection *first = reader->bodySection(QStringLiteral("ui-message-1a"));
    ASSERT_TRUE(waitUntil([&] { return first->hasFullRendering(); }));
    QTest::mouseClick(first->quotedHistoryToggle(), Qt::LeftButton);
    // With one message there is no separator; separators only go between messages.
    EXPECT_EQ(reader->separatorCount(), 0);

    // A refresh brings a second message and a new version of nothing else.
    auto messages = model().messagesByThread();
    // A copy of the first message under a new identifier, so the refresh brings nothing new for
    // the first message itself.
    ThreadMessage second = messages[QStringLiteral("ui-thread-alpha")].first();
    second.id = QStringLiteral("ui-message-1b");
    messages[QStringLiteral("ui-thread-alpha")].append(second);
    model().setMessagesByThread(messages);
    settle();

    ASSERT_EQ(reader->bodySections().size(), 2);
    // Pointer equality: the section was kept, not rebuilt, which is why its rendering and
    // expansion survive.
    EXPECT_EQ(reader->bodySections().first(), first);
    EXPECT_TRUE(first->hasFullRendering());
    EXPECT_TRUE(first->isExpanded());
    EXPECT_FALSE(reader->bodySection(QStringLiteral("ui-message-1b"))->isExpanded());
    EXPECT_EQ(reader->separatorCount(), 1);
}

TEST_F(ReaderTest, OnlyWebAndMailLinksOpen) {
    open(QStringLiteral("ui-thread-alpha"));
    MessageBodySection *section = reader->bodySection(QStringLiteral("ui-message-1a"));
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    settle();

    MessageTextView *authored = section->authoredView();
    // A click on the authored link reaches the opener exactly once.
    clickLink(authored, authoredLink);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(authoredLink)});

    for (const QString &target :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("kestrevale://auth-callback?x=1")}) {
        // Each pass replaces the view's text with a plain word and a link to a refused target,
        // styled with the link colour so it has an anchor to click.
        StyledText hostile(QStringLiteral("open me"));
        StyledAttributes link;
        link.link = QUrl(target);
        link.colour = StyledColourRole::link;
        hostile.append(QStringLiteral(" now"), link);
        authored->setText(hostile);
        settle();
        // The spy is made in each pass, so each pass expects exactly one refusal for its own
        // click.
        QSignalSpy refused(authored, &MessageTextView::linkRefused);
        clickLink(authored, target);
        EXPECT_EQ(refused.size(), 1) << target.toStdString();
    }
    // Neither refused click reached the opener: it still holds only the authored link.
    EXPECT_EQ(opened.size(), 1);
}

// The rail lists one link row, for the authored link, named after its host with the dots turned to
// dashes, and opening it leaves the selected thread unchanged.
TEST_F(ReaderTest, RailListsOnlyTheAuthoredLinkAndOpensIt) {
    open(QStringLiteral("ui-thread-alpha"));
    const QList<ContextLinkRow *> links = rail->linkRows();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first()->objectName(),
              QStringLiteral("inbox.context.link.docs-northwindfreight-com"));
    // Kept to show that a click on a rail link does not move the selection.
    const std::optional<QString> selected = model().selectedThreadID();
    QTest::mouseClick(links.first(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(authoredLink)});
    EXPECT_EQ(model().selectedThreadID(), selected);
    EXPECT_EQ(rail->findChild<QWidget *>(QStringLiteral("inbox.reader.subject.ui-thread-alpha"))
                  ->objectName(),
              reader->subjectText()->objectName());

    // A link a rail row may not open stays closed.
    ContextLinkRow hostile({.id = QStringLiteral("file:///etc/passwd"),
                            .title = QStringLiteral("file:///etc/passwd"),
                            .detail = QStringLiteral("file:///etc/passwd"),
                            .destination = QUrl(QStringLiteral("file:///etc/passwd"))},
                           opener());
    // Given a size because it is never shown in a window; QTest clicks at the widget's centre,
    // which needs a non-empty rectangle.
    hostile.resize(200, 40);
    QTest::mouseClick(&hostile, Qt::LeftButton);
    // The opener still holds only the authored link, so the row refused its file destination
    // before reaching it.
    EXPECT_EQ(opened.size(), 1);
}

// The beta thread's first message gets two images served by a server that counts requests; no
// request is made until the Load images button is pressed.
TEST_F(ReaderTest, RemoteImagesLoadOnlyAfterTheButton) {
    HitCountingServer images;
    auto messages = model().messagesByThread();
    ThreadMessage &message = messages[QStringLiteral("ui-thread-beta")].first();
    message.htmlBody = QStringLiteral("<p>Pricing</p><img src=\"%1\"><img src=\"%2\">")
                           .arg(images.url(QStringLiteral("/a.png")).toString(),
                                images.url(QStringLiteral("/b.png")).toString());
    // Set before open(), so the reader is built with the altered message.
    model().setMessagesByThread(messages);
    open(QStringLiteral("ui-thread-beta"));

    MessageBodySection *section = reader->bodySection(QStringLiteral("ui-message-2a"));
    // Both images are counted as blocked in the displayed body before the full rendering arrives.
    EXPECT_EQ(section->displayedBody().blockedRemoteImageCount, 2);
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    settle();
    PlainButton *load = section->loadImagesButton();
    EXPECT_TRUE(load->isVisible());
    EXPECT_EQ(load->text(), QStringLiteral("Load images"));
    EXPECT_EQ(load->accessibleName(), QStringLiteral("Load remote images"));
    // No request reached the server while the images were blocked, even after the full rendering.
    EXPECT_EQ(images.hits(), 0);

    // The click records the message in the model's allowed set and hides the button; the render
    // task identity then carries ":remote:", a new rendering is made, and the server sees the
    // requests.
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_EQ(model().remoteImagesEnabledMessageIDs(), QSet<QString>{"ui-message-2a"});
    EXPECT_FALSE(load->isVisible());
    EXPECT_TRUE(
        section->renderTaskID(section->message(), true).contains(QStringLiteral(":remote:")));
    EXPECT_TRUE(waitUntil([&] { return images.hits() > 0; }));
}

namespace {

// A reply of well over the size read on the worker pool: the sender's answer, a long quoted
// history behind a Gmail marker.
ThreadMessage longReaderMessage(const ThreadMessage &base, const QString &answer) {
    // Starts from a real message so its identifiers and sender stay valid; the 2000 quoted
    // paragraphs make the HTML long enough for readsOffTheWindowThread, which the test that uses
    // it asserts before relying on it.
    ThreadMessage message = base;
    message.htmlBody =
        QStringLiteral("<div>%1</div><div class='gmail_quote'><div>On Mon, Ada wrote:</div>"
                       "<blockquote class='gmail_quote'>")
            .arg(answer) +
        QStringLiteral("<p>An earlier paragraph of the quoted conversation.</p>").repeated(2000) +
        QStringLiteral("</blockquote></div>");
    // Cleared so the message carries only its HTML body.
    message.plainTextBody.clear();
    return message;
}

} // namespace

// A text of well over the length written a piece at a time: a link, then paragraphs of words.
StyledText longStyledText(const QString &sentence = QStringLiteral("A sentence that wraps. ")) {
    // Begins with the authored link so clicks can be checked after pieced writing. With the
    // default sentence of 23 characters, each paragraph is 1 + 23 × 10 = 231 characters, and 200
    // of them after the 20-character start make 46,220, which callers assert is over
    // MessageTextView::longTextLength.
    StyledText text(QStringLiteral("Start with "));
    StyledAttributes link;
    link.link = QUrl(authoredLink);
    link.colour = StyledColourRole::link;
    text.append(QStringLiteral("the brief"), link);
    for (int paragraph = 0; paragraph < 200; ++paragraph)
        text.append(QLatin1Char('\n') + sentence.repeated(10), {});
    return text;
}

// The height of the text written and laid out at once, as the view lays it out.
int heightWrittenAtOnce(const StyledText &text, int width) {
    // Writes the whole text into one document with the light house look, no margin and the given
    // width, then rounds the height up, the same rounding
    // TextViewSizesToItsWidthAndPassesWheelTurnsOn checks the view uses; tests compare a view that
    // wrote in pieces against it within one pixel.
    LockedTextDocument document;
    StyledTextDocument::write(text, document,
                              CleanMessageBodyRenderer::houseLook(ColorScheme::light));
    document.setDocumentMargin(0);
    document.setTextWidth(width);
    return static_cast<int>(std::ceil(document.size().height()));
}

// A long text in a shown view is written in pieces across turns of the event loop, ends with the
// same text and height as one written at once, and is written again when the width changes or a
// new text is set.
TEST_F(ReaderTest, ALongTextIsWrittenAPieceATurnAndEndsAsIfWrittenAtOnce) {
    QWidget host;
    host.resize(700, 400);
    auto *view = new MessageTextView({}, std::nullopt, opener(), &host);
    // The 10-pixel height is only a start; the view sets its own height from what it has written.
    view->resize(600, 10);
    host.show();
    const StyledText longText = longStyledText();
    ASSERT_GT(longText.length(), MessageTextView::longTextLength);
    // written is emitted once the last piece of a writing is in.
    QSignalSpy written(view, &MessageTextView::written);

    // The host is already shown, so writing starts within setText; a view not yet shown waits, as
    // ALongTextWaitsUntilShownAndIsWrittenAgainInANewAppearance checks.
    view->setText(longText);
    // The first piece shows at once; the rest follows a piece per turn of the event loop.
    EXPECT_TRUE(view->isWriting());
    EXPECT_TRUE(text(view).startsWith(QStringLiteral("Start with the brief")));
    EXPECT_LT(text(view).size(), longText.length());
    EXPECT_GT(view->height(), 0);
    // Only after written is the document the whole text and the height that of the text laid out
    // at once at 600 pixels.
    ASSERT_TRUE(waitForSignal(written));
    EXPECT_FALSE(view->isWriting());
    EXPECT_EQ(text(view), longText.text());
    EXPECT_NEAR(view->height(), heightWrittenAtOnce(longText, 600), 1);
    // The link in the first piece still opens after the rest was written behind it.
    clickLink(view, authoredLink);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(authoredLink)});

    // A new width writes it again; the view keeps its height until the new writing ends.
    const int wideHeight = view->height();
    // Narrowing to 300 starts a new writing. Meanwhile the height stays at least the 600-wide
    // height, so the reader below does not jump, and it ends taller because more lines wrap.
    view->resize(300, view->height());
    EXPECT_TRUE(view->isWriting());
    EXPECT_GE(view->height(), wideHeight);
    ASSERT_TRUE(waitForSignal(written));
    EXPECT_NEAR(view->height(), heightWrittenAtOnce(longText, 300), 1);
    EXPECT_GT(view->height(), wideHeight);

    // A short text ends the writing of a long one.
    view->setText(longStyledText(QStringLiteral("Another sentence. ")));
    EXPECT_TRUE(view->isWriting());
    // The short text replaces the long one at once, and the 50 ms spin shows that no piece of the
    // abandoned long text lands afterwards.
    view->setText(StyledText(QStringLiteral("Short.")));
    EXPECT_FALSE(view->isWriting());
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(text(view), QStringLiteral("Short."));
    EXPECT_NEAR(view->height(), heightWrittenAtOnce(StyledText(QStringLiteral("Short.")), 300), 1);
}

// The window is 120 pixels tall, so what is written in the first turn is about one window of text,
// and the view stays under twice the window's height, 240 pixels, until the rest arrives.
TEST_F(ReaderTest, ALongTextWritesAtOnceWhatItsWindowCanShowAndNoMore) {
    // The turn that gives a long text also paints it, and the writing line's next turn may follow
    // in the same turn of the event loop: what is written at once is one window's height, not a
    // whole piece of the line's budget.
    QWidget host;
    host.resize(700, 120);
    auto *view = new MessageTextView({}, std::nullopt, opener(), &host);
    view->resize(600, 10);
    host.show();
    // Exposed first, so the window that the first piece is measured against has been laid out and
    // painted.
    ASSERT_TRUE(waitForWindowExposed(&host));
    QSignalSpy written(view, &MessageTextView::written);

    view->setText(longStyledText());
    EXPECT_TRUE(view->isWriting());
    EXPECT_GT(view->height(), 0);
    // The last piece written may end its paragraph a few lines past the window's foot.
    EXPECT_LT(view->height(), 2 * host.height());
    ASSERT_TRUE(waitForSignal(written));
    EXPECT_NEAR(view->height(), heightWrittenAtOnce(longStyledText(), 600), 1);
}

// One paragraph of exactly 20 × 1024 characters is cut into blocks of at most longestBlock; the
// cuts must not show, neither in line breaks, in spacing nor in the text Select All and Copy give
// back.
TEST_F(ReaderTest, ALongParagraphWrittenInPiecesReadsAndCopiesAsWrittenAtOnce) {
    // One paragraph of 20 Ki characters, words of several lengths: longer than the view writes
    // at once, and than two of the blocks it writes it in.
    QString paragraph;
    const QStringList words{QStringLiteral("a"),      QStringLiteral("paragraph"),
                            QStringLiteral("of"),     QStringLiteral("uneven"),
                            QStringLiteral("words,"), QStringLiteral("written"),
                            QStringLiteral("in"),     QStringLiteral("pieces.")};
    // Cycles through the eight words, each followed by a space, until the paragraph reaches 20,480
    // characters, then truncates to exactly that, so it may end mid-word.
    for (int word = 0; paragraph.size() < 20 * 1024; ++word)
        paragraph += words.at(word % words.size()) + QLatin1Char(' ');
    paragraph.truncate(20 * 1024);
    // Over twice longestBlock, so at least three blocks are written and at least two cuts fall
    // inside the paragraph.
    ASSERT_GT(paragraph.size(), 2 * MessageTextView::longestBlock);
    const StyledText text(paragraph);

    QWidget host;
    host.resize(520, 400);
    auto *view = new MessageTextView({}, std::nullopt, opener(), &host);
    view->resize(480, 10);
    host.show();
    // Activated so the key clicks below reach the view that takes focus.
    host.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&host));
    QSignalSpy written(view, &MessageTextView::written);
    view->setText(text);
    ASSERT_TRUE(view->isWriting());
    ASSERT_TRUE(waitForSignal(written));
    // More than two blocks confirms the paragraph really was cut before its heights and text are
    // compared.
    ASSERT_GT(view->lockedDocument().blockCount(), 2);

    // Its lines break where they would written at once: no line ends early at a cut, no
    // paragraph's spacing shows there.
    EXPECT_NEAR(view->height(), heightWrittenAtOnce(text, 480), 1);

    // Select All and Copy give the paragraph as the message has it.
    view->setFocus();
    // Cleared first, so text left on the clipboard by anything else cannot pass the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(host.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(host.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // Copying gives the paragraph unchanged: the cuts add no separators to the text.
    EXPECT_EQ(QApplication::clipboard()->text(), paragraph);
    saveRender(renderWidget(host, QSize(520, 400), QColor(255, 255, 255)),
               QStringLiteral("reader-long-paragraph"));
}

// A view not shown writes nothing: its document stays empty after setText. Showing it in the light
// scheme writes in the light body colour, and switching to dark writes it all again in the dark
// colour.
TEST_F(ReaderTest, ALongTextWaitsUntilShownAndIsWrittenAgainInANewAppearance) {
    QWidget host;
    host.resize(700, 400);
    auto *view = new MessageTextView({}, std::nullopt, opener(), &host);
    view->resize(600, 10);
    QSignalSpy written(view, &MessageTextView::written);
    view->setText(longStyledText());
    EXPECT_FALSE(view->isWriting());
    EXPECT_TRUE(text(view).isEmpty());

    // The scheme is set before the host is shown, so the first writing already uses the light
    // house look.
    setPreferredColorScheme(&host, ColorScheme::light);
    host.show();
    EXPECT_TRUE(view->isWriting());
    ASSERT_TRUE(waitForSignal(written));
    // Position 1 reads the format of the first character of the text.
    QTextCursor start(&view->lockedDocument());
    start.setPosition(1);
    EXPECT_EQ(start.charFormat().foreground().color(),
              CleanMessageBodyRenderer::houseLook(ColorScheme::light).bodyColour);

    setPreferredColorScheme(&host, ColorScheme::dark);
    // The repaint gives the view a turn to see the new scheme; the test then waits for a second
    // written signal.
    view->viewport()->repaint();
    ASSERT_TRUE(waitForSignal(written));
    EXPECT_EQ(view->shownScheme(), ColorScheme::dark);
    start = QTextCursor(&view->lockedDocument());
    start.setPosition(1);
    EXPECT_EQ(start.charFormat().foreground().color(),
              CleanMessageBodyRenderer::houseLook(ColorScheme::dark).bodyColour);
    saveRender(renderWidget(host, QSize(700, 400), QColor(22, 24, 30)),
               QStringLiteral("reader-long-text-dark"));
}

// A body long enough to be read on the worker pool shows a waiting line instead of any text until
// the reading arrives, then the authored text and the toggle, then the full rendering, which
// reuses the first reading's data.
TEST_F(ReaderTest, LongBodyShowsAQuietLineUntilItIsReadOnThePool) {
    open(QStringLiteral("ui-thread-gamma"));
    const ThreadMessage message =
        longReaderMessage(model().openThreadMessages().first(), QStringLiteral("The long answer."));
    // Guards the premise: this message must be read off the window's thread for the waiting state
    // to exist.
    ASSERT_TRUE(MessageBodySection::readsOffTheWindowThread(message));

    QWidget host;
    host.resize(700, 300);
    // Built directly in a host rather than through the reader, so its state right after show can
    // be read before any pool result arrives.
    auto *section = new MessageBodySection(model(), message, false, opener(), &host);
    section->setGeometry(20, 20, 640, 260);
    host.show();
    // Nothing of the body was read on this thread: the section waits with its quiet line.
    EXPECT_TRUE(section->isWaitingForBody());
    EXPECT_TRUE(section->waitingLine()->isVisible());
    EXPECT_EQ(section->waitingLine()->text(), QStringLiteral("Loading message\u2026"));
    EXPECT_FALSE(section->authoredView()->isVisible());
    EXPECT_FALSE(section->quotedHistoryToggle()->isVisible());
    saveRender(renderWidget(host, QSize(700, 300), Qt::white),
               QStringLiteral("reader-long-body-waiting"));

    // Once the pool's reading lands, the waiting line goes and the authored text and the toggle
    // show, before the full rendering.
    ASSERT_TRUE(waitUntil([&] { return !section->isWaitingForBody(); }));
    settle();
    EXPECT_FALSE(section->waitingLine()->isVisible());
    EXPECT_TRUE(section->authoredView()->isVisible());
    EXPECT_EQ(text(section->authoredView()), QStringLiteral("The long answer."));
    EXPECT_TRUE(section->quotedHistoryToggle()->isVisible());
    // Kept so the storage of its texts can be compared with that of the full rendering below.
    const RenderedMessageBody first = section->displayedBody();
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    EXPECT_EQ(section->displayedBody().authored.plainText, QStringLiteral("The long answer."));
    ASSERT_TRUE(section->displayedBody().quotedHistory.has_value());
    EXPECT_TRUE(section->displayedBody().quotedHistory->plainText.startsWith(
        QStringLiteral("On Mon, Ada wrote:")));
    // The full rendering reads as the first did, which a worker found out: its parts took the
    // shown parts' data, so that showing them compared nothing of the body's length here.
    EXPECT_EQ(section->displayedBody().authored.attributedText.runs().constData(),
              first.authored.attributedText.runs().constData());
    // The quoted history's text shares its buffer too: equal constData pointers mean the same
    // storage, not an equal copy.
    EXPECT_EQ(section->displayedBody().quotedHistory->attributedText.text().constData(),
              first.quotedHistory->attributedText.text().constData());

    // Nor to tell whether the render task's identity changed: images allowed change it without
    // a look at the body.
    model().allowRemoteImages(message.id);
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    // No body length was counted, although allowing images gave the section a new render task to
    // make.
    EXPECT_EQ(section->bodyLengthsCounted(), 0);
    // A version with other HTML is counted, and rendered again since its length differs.
    section->setMessage(longReaderMessage(message, QStringLiteral("The longer answer.")));
    // The count goes from 0 to 2 with this one setMessage, and hasFullRendering turns false until
    // the new rendering arrives.
    EXPECT_EQ(section->bodyLengthsCounted(), 2);
    EXPECT_FALSE(section->hasFullRendering());
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    EXPECT_EQ(section->displayedBody().authored.plainText, QStringLiteral("The longer answer."));
}

// A body of a few hundred kilobytes whose last authored paragraph links out, and a quoted history.
ThreadMessage veryLongReaderMessage(const ThreadMessage &base) {
    // 3000 paragraphs of close to 90 characters each make about 270,000 characters of HTML; the
    // link comes after all of them, and the quoted history after the authored part.
    ThreadMessage message = base;
    QString paragraphs;
    for (int paragraph = 0; paragraph < 3000; ++paragraph)
        paragraphs +=
            QStringLiteral("<p>Paragraph %1 of the long answer, with words enough to wrap "
                           "at the reader's width.</p>")
                .arg(paragraph);
    message.htmlBody =
        QStringLiteral("<div>") + paragraphs +
        QStringLiteral("<p>Read <a href='https://example.com/the-end'>the end</a>.</p></div>"
                       "<div class='gmail_quote'><div>On Mon, Ada wrote:</div>"
                       "<blockquote class='gmail_quote'><p>The old question.</p></blockquote>"
                       "</div>");
    // Cleared so the message carries only its HTML body.
    message.plainTextBody.clear();
    return message;
}

// The shown views of a text, top first.
QList<MessageTextView *> shownViewsIn(QWidget *parent) {
    // Direct children only, and only visible ones, sorted by y so the list follows the reading
    // order whatever order the children were made in.
    QList<MessageTextView *> views;
    for (MessageTextView *view :
         parent->findChildren<MessageTextView *>(Qt::FindDirectChildrenOnly))
        if (view->isVisible())
            views.append(view);
    std::sort(views.begin(), views.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return views;
}

TEST_F(ReaderTest, AVeryLongBodyIsWrittenIntoDocumentsOfBoundedLengthAndReadsWhole) {
    // Growing, laying out or dropping a document costs the window time in proportion to its
    // length: no document of the window's thread may hold more than this, however long the body.
    constexpr int longestDocument = 64 * 1024 + 1;
    open(QStringLiteral("ui-thread-gamma"));
    const ThreadMessage message = veryLongReaderMessage(model().openThreadMessages().first());
    // Guards the premise that the HTML is over 4 × 65,537 = 262,148 characters, far more than one
    // document may hold.
    ASSERT_GT(message.htmlBody.size(), 4 * longestDocument);

    QWidget host;
    host.resize(700, 400);
    auto *section = new MessageBodySection(model(), message, false, opener(), &host);
    section->setGeometry(20, 20, 640, 360);
    host.show();
    // Up to 120 seconds, since reading and writing a few hundred kilobytes in bounded pieces can
    // take long on a slow machine.
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering() && !section->isWritingText(); },
                          std::chrono::seconds(120)));

    // Every text view of the section, parts and quoted history alike, keeps its document within
    // the bound.
    for (const MessageTextView *view : section->findChildren<MessageTextView *>())
        EXPECT_LE(view->lockedDocument().characterCount(), longestDocument);

    // Whole and in order: the parts read as the body, the link at its end opens, the quoted
    // history opens behind its toggle.
    const QList<MessageTextView *> parts = shownViewsIn(section->authoredView()->parentWidget());
    ASSERT_FALSE(parts.isEmpty());
    // The first part is the section's authored view itself; the others are its visible siblings
    // stacked below it.
    EXPECT_EQ(parts.first(), section->authoredView());
    QStringList texts;
    for (const MessageTextView *part : parts)
        texts.append(text(part));
    // The parts joined with newlines equal the authored plain text, so each cut falls at a line
    // break and no character is lost or doubled.
    EXPECT_EQ(texts.join(QLatin1Char('\n')), section->displayedBody().authored.plainText);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Paragraph 0 of the long answer")));
    // The link at the end of the body sits in the last part and still opens.
    clickLink(parts.last(), QStringLiteral("https://example.com/the-end"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/the-end"))});
    EXPECT_TRUE(section->quotedHistoryToggle()->isVisible());
    // Expanding shows the quoted history, whose text may still be written in turns, hence the wait
    // before reading it.
    section->setExpanded(true);
    EXPECT_TRUE(section->quotedHistoryBlock()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !section->isWritingText(); }));
    EXPECT_TRUE(text(section->quotedHistoryView()).contains(QStringLiteral("The old question.")));
    // The top, and where the second part meets the first, at the section's own height.
    section->resize(640, section->sizeHint().height());
    saveRender(renderWidget(host, QSize(700, 400), Qt::white),
               QStringLiteral("reader-very-long-body-top"));
    // A seam needs at least two parts.
    ASSERT_GT(parts.size(), 1);
    // The second part's top in the section's coordinates; the render covers 120 pixels above and
    // below it.
    const QPoint seam = parts.at(1)->mapTo(section, QPoint(0, 0));
    QImage around(640, 240, QImage::Format_ARGB32_Premultiplied);
    around.fill(Qt::white);
    static_cast<QWidget *>(section)->render(&around, QPoint(),
                                            QRegion(0, seam.y() - 120, 640, 240));
    saveRender(around, QStringLiteral("reader-very-long-body-seam"));
}

TEST_F(ReaderTest, LeavingAVeryLongBodyFreesItAPartPerTurnAndLeavesNothingBehind) {
    // Freeing a document costs the window time in proportion to its length: leaving a body of
    // megabytes must not free all of it in the turn that leaves. Nor may a part outlive the
    // window, however early the window goes.
    constexpr int mostFreedInATurn = 64 * 1024 + 1;
    open(QStringLiteral("ui-thread-gamma"));
    const ThreadMessage message = veryLongReaderMessage(model().openThreadMessages().first());
    // Builds a section of the very long message into host, shows it and waits until it is fully
    // rendered and written.
    const auto written = [&](QWidget &host) {
        auto *section = new MessageBodySection(model(), message, false, opener(), &host);
        section->setGeometry(20, 20, 640, 360);
        host.show();
        EXPECT_TRUE(
            waitUntil([&] { return section->hasFullRendering() && !section->isWritingText(); },
                      std::chrono::seconds(120)));
        return section;
    };
    // Sums characterCount over every QTextDocument still under host; once the section is deleted
    // these are the parts waiting to be freed.
    const auto characters = [](const QWidget &host) {
        qsizetype count = 0;
        for (const QTextDocument *document : host.findChildren<QTextDocument *>())
            count += document->characterCount();
        return count;
    };

    {
        QWidget host;
        host.resize(700, 400);
        MessageBodySection *section = written(host);
        const qsizetype before = characters(host);
        // Over 3 × 65,537 characters, so freeing at most one bound per turn takes at least four
        // turns.
        ASSERT_GT(before, 3 * mostFreedInATurn);
        // The characters already gone right after the delete count as freed in the turn that left,
        // the first value of mostFreed.
        delete section;
        qsizetype left = characters(host);
        qsizetype mostFreed = before - left;
        // A zero-interval timer fires once per turn, so the largest drop between two ticks is the
        // most freed in a turn.
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const qsizetype now = characters(host);
            mostFreed = std::max(mostFreed, left - now);
            left = now;
        });
        turns.start();
        // Done when no document is left under host.
        EXPECT_TRUE(waitUntil([&] { return host.findChildren<QTextDocument *>().isEmpty(); },
                              std::chrono::seconds(60)));
        EXPECT_LE(mostFreed, mostFreedInATurn);
    }

    // The window goes while parts still wait to be freed: they go with it.
    QList<QPointer<QTextDocument>> waiting;
    {
        QWidget host;
        host.resize(700, 400);
        MessageBodySection *section = written(host);
        // Deleted while its written parts remain under host; the QPointers track them without
        // owning them.
        delete section;
        for (QTextDocument *document : host.findChildren<QTextDocument *>())
            waiting.append(document);
        // More than one document waiting, so the host's destruction has parts left to take with
        // it.
        ASSERT_GT(waiting.size(), 1);
    }
    // The host's destruction deleted every waiting document as its descendant, so each pointer is
    // null after the block.
    EXPECT_TRUE(
        std::all_of(waiting.cbegin(), waiting.cend(),
                    [](const QPointer<QTextDocument> &document) { return document.isNull(); }));
}

// Six views given the same long text write one after another; counted per tick, at most two views
// grow in any turn.
TEST_F(ReaderTest, LongTextsOfSeveralViewsAreWrittenOneAfterAnotherNotAllAtOnce) {
    // Every view writing its own piece in each turn would hold the window for as many pieces
    // as there are views (a long body in many views, all written again at a new width).
    constexpr int views = 6;
    QWidget host;
    host.resize(700, 400);
    QList<MessageTextView *> shown;
    for (int index = 0; index < views; ++index) {
        // Six views stacked 60 pixels apart, all shown with the host.
        auto *view = new MessageTextView({}, std::nullopt, opener(), &host);
        view->setGeometry(0, index * 60, 600, 10);
        shown.append(view);
    }
    host.show();
    const StyledText longText = longStyledText();
    QList<int> lengths(views, 0);
    int mostGrowingInATurn = 0;
    QTimer turns;
    turns.setInterval(0);
    // Counts, each tick, how many views' documents grew since the last tick, and keeps the largest
    // count.
    QObject::connect(&turns, &QTimer::timeout, [&] {
        int growing = 0;
        for (int index = 0; index < views; ++index) {
            const int length = shown.at(index)->lockedDocument().characterCount();
            growing += length > lengths.at(index) ? 1 : 0;
            lengths[index] = length;
        }
        mostGrowingInATurn = std::max(mostGrowingInATurn, growing);
    });
    for (MessageTextView *view : shown)
        view->setText(longText);
    // Recorded after setText, so the piece each view wrote at once does not count as growth in a
    // later turn.
    for (int index = 0; index < views; ++index)
        lengths[index] = shown.at(index)->lockedDocument().characterCount();
    turns.start();
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::none_of(shown.cbegin(), shown.cend(),
                                [](const MessageTextView *view) { return view->isWriting(); });
        },
        std::chrono::seconds(60)));
    // The one finishing and the next starting, at most.
    EXPECT_LE(mostGrowingInATurn, 2);
    // Each view ends with the whole text, even though the views took turns to write it.
    for (const MessageTextView *view : shown)
        EXPECT_EQ(text(view), longText.text());
}

// A very long text is split into parts, each made in a turn that writes nothing, then stacked with
// the paragraph spacing kept at each seam.
TEST_F(ReaderTest, AVeryLongTextMakesEachPartInATurnThatWritesNothingAndStacksTheParts) {
    // Making a text view and writing into one each take a good part of a frame on a small
    // machine: a turn that did both would hold the window for more than one.
    QWidget host;
    host.resize(600, 400);
    // The column takes its height from a layout, as in the reader; the window keeps its size.
    auto *stack = new QVBoxLayout(&host);
    stack->setContentsMargins(0, 0, 0, 0);
    // SetNoConstraint keeps the layout from resizing host to the column's size hint, so the window
    // stays 600 × 400 while the column grows.
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    auto *column = new MessageTextColumn(std::nullopt, opener(), &host);
    stack->addWidget(column);
    stack->addStretch(1);
    host.show();
    // Four parts of short spaced paragraphs.
    StyledAttributes spaced;
    // A 6-pixel paragraph spacing, which the stacking check below expects between two parts.
    spaced.paragraph.paragraphSpacing = 6;
    StyledText text;
    // 3 × partParagraphs + 100 one-line paragraphs: three full parts and a fourth of 100 lines,
    // hence four parts.
    for (int line = 0; line < 3 * MessageTextColumn::partParagraphs + 100; ++line)
        text.append(QStringLiteral("Line %1 of the long answer\n").arg(line), spaced);

    QHash<const MessageTextView *, int> lengths;
    // Starts at 1 because the column holds its first part before writing; a tick in which the
    // count grows is a turn that made a part.
    qsizetype partsSeen = 1;
    int makingTurns = 0;
    int makingTurnsThatWrote = 0;
    QTimer turns;
    turns.setInterval(0);
    // Each tick notes whether any part's document grew and whether a new part appeared; a part not
    // yet seen is taken to have length 1, the count of an empty document.
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const QList<MessageTextView *> parts = column->parts();
        bool wrote = false;
        for (const MessageTextView *part : parts) {
            const int length = part->lockedDocument().characterCount();
            wrote = wrote || length > lengths.value(part, 1);
            lengths.insert(part, length);
        }
        if (parts.size() > partsSeen) {
            ++makingTurns;
            makingTurnsThatWrote += wrote ? 1 : 0;
            partsSeen = parts.size();
        }
    });
    column->setText(text);
    // The first part's length is seeded after setText, so what setText wrote itself is not counted
    // as growth in the first tick.
    lengths.insert(column->firstPart(), column->firstPart()->lockedDocument().characterCount());
    turns.start();
    ASSERT_TRUE(waitUntil([&] { return !column->isWriting(); }, std::chrono::seconds(60)));
    turns.stop();

    const QList<MessageTextView *> parts = column->parts();
    ASSERT_EQ(parts.size(), 4);
    // One part made at a time, in a turn that wrote nothing.
    EXPECT_EQ(makingTurns, 3);
    // None of the three turns that made a part also wrote into one.
    EXPECT_EQ(makingTurnsThatWrote, 0);
    // Stacked top first, the paragraph's spacing kept where two parts meet, the column as tall
    // as its parts.
    QStringList texts;
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const MessageTextView *part = parts.at(index);
        texts.append(this->text(part));
        EXPECT_EQ(part->x(), 0);
        EXPECT_EQ(part->width(), 600);
        EXPECT_GT(part->height(), 0);
        // geometry().bottom() is y + height − 1, so a part at y 0 and 200 tall puts the next at
        // 199 + 1 + 6 = 206.
        if (index > 0) {
            EXPECT_EQ(part->y(), parts.at(index - 1)->geometry().bottom() + 1 + 6) << index;
        }
    }
    EXPECT_EQ(parts.first()->y(), 0);
    // The size hint ends at the last part's bottom + 1, its y plus its height.
    EXPECT_EQ(column->sizeHint().height(), parts.last()->geometry().bottom() + 1);
    EXPECT_TRUE(texts.join(QLatin1Char('\n')) == text.text());
}

// Text parts leave touch pans to the reader, so making many parts leaves at most one more gesture
// record than before.
TEST_F(ReaderTest, TheTextPartsOfAVeryLongTextLeaveTouchPansToTheReader) {
    // A part never scrolls, so a pan over it is the reader's. Were the parts to take the gesture
    // themselves, Qt would keep a record of it for each, and free those of a left body all at
    // once, in the turn that next makes a text view: hundreds of parts made that turn long.
    const auto gestureRecords = [] { return qApp->findChildren<QGesture *>().size(); };
    QWidget host;
    host.resize(600, 400);
    auto *stack = new QVBoxLayout(&host);
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    auto *column = new MessageTextColumn(std::nullopt, opener(), &host);
    stack->addWidget(column);
    stack->addStretch(1);
    host.show();
    settle();
    const qsizetype before = gestureRecords();
    StyledText text;
    // 5 × partParagraphs short lines, enough for at least five parts.
    for (int line = 0; line < 5 * MessageTextColumn::partParagraphs; ++line)
        text.append(QStringLiteral("-- %1\n").arg(line), {});
    column->setText(text);
    ASSERT_TRUE(waitUntil([&] { return !column->isWriting(); }, std::chrono::seconds(60)));
    ASSERT_GE(column->parts().size(), 5);
    // The last one made may still wait to be freed.
    EXPECT_LE(gestureRecords(), before + 1);
}

// Readings of long bodies that arrive after their section was deleted, or after it took a newer
// version, change nothing.
TEST_F(ReaderTest, LongBodyReadingsForMessagesNoLongerShownAreDropped) {
    open(QStringLiteral("ui-thread-gamma"));
    const ThreadMessage base = model().openThreadMessages().first();

    // A section that goes away while its long body is read.
    auto *gone = new MessageBodySection(
        model(), longReaderMessage(base, QStringLiteral("Gone answer.")), false, opener(), &window);
    gone->show();
    // Deleted while its long body is still read on the pool; the reading for it arrives after the
    // section is gone.
    delete gone;

    // A newer, short version replaces the long one while the long one is read: the older reading
    // arrives last and must not replace it.
    MessageBodySection section(model(), longReaderMessage(base, QStringLiteral("Old answer.")),
                               false, opener());
    // Long, so the section waits for the pool's reading.
    EXPECT_TRUE(section.isWaitingForBody());
    ThreadMessage newer = base;
    newer.htmlBody = QStringLiteral("<p>The short new version.</p>");
    newer.plainTextBody = QStringLiteral("The short new version.");
    // The short version is read on the window's thread at once, so the section stops waiting and
    // shows it straight away.
    section.setMessage(newer);
    EXPECT_FALSE(section.isWaitingForBody());
    EXPECT_EQ(text(section.authoredView()), QStringLiteral("The short new version."));

    // Waits for every pool task, the old long reading included, then spins so its queued result is
    // delivered; the short version must still be shown.
    WorkerPool::shared().waitForDone();
    spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(section.displayedBody().authored.plainText, QStringLiteral("The short new version."));
    EXPECT_EQ(text(section.authoredView()), QStringLiteral("The short new version."));
}

// Links of a long body are found on the pool and added to the rail later; links found for a thread
// that is no longer shown are dropped.
TEST_F(ReaderTest, RailFindsTheLinksOfLongBodiesOnThePool) {
    open(QStringLiteral("ui-thread-gamma"));
    const ThreadMessage message =
        longReaderMessage(model().openThreadMessages().first(),
                          QStringLiteral("See https://long.example.com/brief for the brief."));
    const auto hasLongLink = [&] {
        for (const ThreadContextSummary::LinkItem &item : rail->summary()->linkItems) {
            if (item.destination.host() == QLatin1String("long.example.com"))
                return true;
        }
        return false;
    };

    // Right after showContext the rail has a summary, but the long body's link is not in it yet;
    // it arrives from the pool.
    rail->showContext(ThreadContextInputs{*model().openThread(), std::nullopt, {message}});
    ASSERT_TRUE(rail->summary().has_value());
    EXPECT_FALSE(hasLongLink());
    ASSERT_TRUE(waitUntil(hasLongLink));

    // A long body's links found after another thread was shown are dropped.
    rail->showContext(ThreadContextInputs{*model().openThread(), std::nullopt, {message}});
    const ThreadSummary other{.id = QStringLiteral("other"), .messageCount = 0};
    rail->showContext(ThreadContextInputs{other, std::nullopt, {}});
    // After the pool drains and its result is delivered, the rail still shows the other thread and
    // no long link.
    WorkerPool::shared().waitForDone();
    spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rail->summary()->threadID, QStringLiteral("other"));
    EXPECT_FALSE(hasLongLink());
}

// 200 short messages are read for links on the pool like one long body, while the rail shows at
// once what the newest messages give.
TEST_F(ReaderTest, RailReadsTheLinksOfALongConversationOnThePool) {
    // Hundreds of short messages are as much text as one long body: their links are read on the
    // pool, while the rail shows at once what the newest messages give.
    open(QStringLiteral("ui-thread-gamma"));
    const ThreadMessage first = model().openThreadMessages().first();
    QList<ThreadMessage> messages;
    // Each message is about 450 characters with one link to its own host, so the full reading
    // finds 200 distinct links.
    for (int index = 0; index < 200; ++index) {
        ThreadMessage message = first;
        message.id = QStringLiteral("long-conversation-%1").arg(index);
        message.htmlBody.clear();
        message.plainTextBody =
            QStringLiteral("Notes for https://host%1.example.com/notes today. ").arg(index) +
            QString(400, QLatin1Char('n'));
        messages.append(message);
    }
    const auto linkCount = [&] { return rail->summary()->linkItems.size(); };
    const ThreadSummary thread = *model().openThread();

    // The pool's threads are held until what shows at once has been looked at: on a busy
    // machine the reading could otherwise end before the rail first waits for it.
    QThreadPool &pool = WorkerPool::shared();
    QSemaphore started;
    QSemaphore held;
    // One blocking task per pool thread: each releases started and then waits on held, so no
    // reading can run until held is released.
    for (int worker = 0; worker < pool.maxThreadCount(); ++worker) {
        WorkerPool::start([&] {
            started.release();
            held.acquire();
        });
    }
    // Acquiring maxThreadCount permits confirms every pool thread is blocked before the rail is
    // asked.
    started.acquire(pool.maxThreadCount());
    // The rail is emptied first, so the summary read next comes only from the following call.
    rail->showContext(std::nullopt);
    rail->showContext(ThreadContextInputs{thread, std::nullopt, messages});
    ASSERT_TRUE(rail->summary().has_value());
    EXPECT_EQ(rail->summary()->threadID, thread.id);
    EXPECT_EQ(rail->summary()->title, ThreadContextSummary::make(thread, messages, {}).title);
    // While the pool is blocked, the summary built at once has three activity items and at most
    // three links, from the newest messages.
    EXPECT_EQ(rail->summary()->activityItems.size(), 3);
    EXPECT_LE(linkCount(), 3);
    // Releasing the held tasks lets the reading run; all 200 links then arrive.
    held.release(pool.maxThreadCount());
    ASSERT_TRUE(waitUntil([&] { return linkCount() == 200; }));

    // A page more of the same thread keeps the links shown until the new reading ends.
    messages.append(messages.first());
    // A 201st message with one more link, on the same thread.
    messages.last().id = QStringLiteral("long-conversation-more");
    messages.last().plainTextBody = QStringLiteral("And https://more.example.com/x too.");
    rail->showContext(ThreadContextInputs{thread, std::nullopt, messages});
    // The 200 links stay shown while the new reading runs instead of falling back to the few found
    // at once.
    EXPECT_GE(linkCount(), 200);
    ASSERT_TRUE(waitUntil([&] { return linkCount() == 201; }));
}

// renderTaskID joins the message ID, "blocked" or "remote", and a length counted in grapheme
// clusters. "<p>café é</p>" with é as e plus a combining accent is 14 UTF-16 units but 13
// clusters, hence size() − 1.
TEST(MessageBodySectionTexts, RenderIdentityAndLoadButtonTitle) {
    ThreadMessage message{.id = QStringLiteral("m1"),
                          .htmlBody = QStringLiteral("<p>caf\u00E9 e\u0301</p>")};
    message.attachments.append(MessageAttachment{});
    EXPECT_EQ(MessageBodySection::renderTaskID(message, false),
              QStringLiteral("m1:blocked:%1:1")
                  .arg(QStringLiteral("<p>caf\u00E9 e\u0301</p>").size() - 1));
    EXPECT_EQ(MessageBodySection::renderTaskID(message, true).section(QLatin1Char(':'), 1, 1),
              QStringLiteral("remote"));
    // ASCII text: a CR LF pair is one character, every other unit one of its own.
    message.htmlBody = QStringLiteral("<p>a\r\nb\r\r\n</p>");
    // 14 units: a, CR LF, b, CR, CR LF counts 5 where there are 7 units, so 3 + 5 + 4 = 12.
    EXPECT_EQ(MessageBodySection::renderTaskID(message, false), QStringLiteral("m1:blocked:12:1"));

    // One remote image: counted as blocked when images are not allowed, and none when they are.
    message.htmlBody = QStringLiteral("<img src=\"https://a.example/x.png\">");
    EXPECT_EQ(MessageBodySection::firstRendering(message, false).blockedRemoteImageCount, 1);
    EXPECT_EQ(MessageBodySection::firstRendering(message, true).blockedRemoteImageCount, 0);
}

// A text view sizes its height to its width and text, never scrolls itself, and leaves wheel
// events unaccepted so they reach the reader's scroll area.
TEST_F(ReaderTest, TextViewSizesToItsWidthAndPassesWheelTurnsOn) {
    open(QStringLiteral("ui-thread-alpha"));
    // 400 w's with a space after each run of nine: 44 words of nine letters and a final four, so
    // the text wraps at any narrow width.
    MessageTextView view(StyledText(QString(400, QLatin1Char('w'))
                                        .replace(QRegularExpression(QStringLiteral("(w{9})")),
                                                 QStringLiteral("\\1 "))),
                         std::nullopt, opener());
    EXPECT_TRUE(view.objectName().isEmpty());
    EXPECT_TRUE(view.accessibleName().isEmpty());
    EXPECT_TRUE(view.isReadOnly());
    view.show();
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Width 0 still measures at width 1, the narrowest the text is laid out at, where it is
    // tallest.
    view.resize(0, 10);
    const int narrow = view.measuredSize().height();
    EXPECT_EQ(view.measuredSize().width(), 1);
    view.resize(400, 10);
    const int wide = view.height();
    EXPECT_LT(wide, narrow);
    // The height is the document's height rounded up, with no document margin.
    EXPECT_EQ(wide, int(std::ceil(view.lockedDocument().size().height())));
    EXPECT_EQ(view.lockedDocument().documentMargin(), 0);
    // A taller resize does not stick: the view keeps the height its text needs.
    view.resize(400, 500);
    EXPECT_EQ(view.height(), wide);

    // A wheel turn over a body is left unaccepted, which passes a real (spontaneous) one on to
    // the reader's scroll area; the body itself never moves.
    window.resize(1100, 300);
    settle();
    MessageTextView *authored =
        reader->bodySection(QStringLiteral("ui-message-1a"))->authoredView();
    // The 300-pixel window leaves the reader scrollable, so a wheel turn left unaccepted has
    // somewhere to go.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QPoint inside = authored->viewport()->rect().center();
    // An angle delta of −120 is one notch down; the test checks only that the view leaves the
    // event unaccepted and does not scroll itself.
    QWheelEvent wheel(inside, authored->viewport()->mapToGlobal(inside), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(authored->viewport(), &wheel);
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(authored->verticalScrollBar()->value(), 0);
}

// With no summary the rail shows its placeholder, a bare thread shows fallback texts, and an
// opened thread shows its section headings.
TEST_F(ReaderTest, RailPlaceholderAndSections) {
    rail->setSummary(std::nullopt);
    window.show();
    settle();
    EXPECT_EQ(rail->objectName(), QStringLiteral("inbox.contextRail"));
    EXPECT_TRUE(rail->linkRows().isEmpty());
    QStringList texts;
    for (const AppText *text : rail->content()->findChildren<AppText *>()) {
        if (text->isVisibleTo(rail->content()))
            texts.append(text->text());
    }
    EXPECT_EQ(texts.first(), QStringLiteral("Conversation context"));

    const ThreadSummary bare{.id = QStringLiteral("t"), .messageCount = 0};
    // A bare thread with no messages and no account shows the no-sender text twice and "0
    // messages".
    rail->setSummary(ThreadContextSummary::make(bare, {}, std::nullopt));
    settle();
    texts.clear();
    for (const AppText *text : rail->content()->findChildren<AppText *>()) {
        if (text->isVisibleTo(rail->content()))
            texts.append(text->displayText());
    }
    EXPECT_EQ(texts, (QStringList{"No sender available", "No sender available", "0 messages"}));

    // Opening the alpha thread replaces the rail's summary with one that has MAIL, LINKS and
    // DOMAINS sections.
    open(QStringLiteral("ui-thread-alpha"));
    texts.clear();
    for (const AppText *text : rail->content()->findChildren<AppText *>()) {
        if (text->isVisibleTo(rail->content()))
            texts.append(text->displayText());
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("MAIL")));
    EXPECT_TRUE(texts.contains(QStringLiteral("LINKS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("DOMAINS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Detected in sender or thread content")));
}

// Renders the whole window with quoted history expanded in each scheme; the images are saved for
// inspection, and only the body's shown scheme is asserted.
TEST_F(ReaderTest, Renders) {
    open(QStringLiteral("ui-thread-alpha"));
    MessageBodySection *section = reader->bodySection(QStringLiteral("ui-message-1a"));
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    QTest::mouseClick(section->quotedHistoryToggle(), Qt::LeftButton);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setPreferredColorScheme(&window, scheme);
        const QColor canvas = scheme == ColorScheme::dark ? QColor(22, 24, 30) : QColor(Qt::white);
        const QImage image = renderWidget(window, QSize(1100, 760), canvas);
        saveRender(image, scheme == ColorScheme::dark
                              ? QStringLiteral("reader-with-context-dark")
                              : QStringLiteral("reader-with-context-light"));
        // The body text follows the appearance.
        EXPECT_EQ(section->authoredView()->shownScheme(), scheme);
    }
}

// Reply, Forward, Remind me, Pin and Archive act on the open thread through the model.
TEST_F(ReaderTest, ToolbarActsOnTheOpenThread) {
    open(QStringLiteral("ui-thread-beta"));
    QTest::mouseClick(reader->replyButton(), Qt::LeftButton);
    ASSERT_TRUE(model().composerDraft().has_value());
    EXPECT_EQ(model().composerDraft()->mode, DraftMode::reply);
    model().closeComposer();
    // first() is Forward and at(2) is Remind me, in the menu order HeaderToolbarAndMenu checks.
    reader->moreButton()->menu()->actions().first()->trigger();
    ASSERT_TRUE(model().composerDraft().has_value());
    EXPECT_EQ(model().composerDraft()->mode, DraftMode::forward);
    model().closeComposer();
    reader->moreButton()->menu()->actions().at(2)->trigger();
    EXPECT_EQ(model().actionPromptKind(), ActionPromptKind::snooze);
    // Dismisses the snooze prompt so the pin action below starts with no prompt open.
    model().closeActionPrompt(false);

    // The pin action toggles; the wait is for the model to show the thread pinned, after which the
    // action's title turns to Unpin.
    reader->pinAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return model().openThread() && model().openThread()->pinned; }));
    settle();
    EXPECT_EQ(reader->pinAction()->text(), QStringLiteral("Unpin"));

    // Archive hides the thread and closes it in the model.
    QTest::mouseClick(reader->archiveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().openThreadID().has_value(); }));
    EXPECT_TRUE(model().hiddenThreadIDs().contains(QStringLiteral("ui-thread-beta")));
}

// Renderings made for a deleted section or an older version of a message are never written into a
// section.
TEST_F(ReaderTest, StaleRendersWriteNothing) {
    open(QStringLiteral("ui-thread-gamma"));
    ThreadMessage message = model().openThreadMessages().first();

    // A section that goes away before its rendering arrives.
    auto *gone = new MessageBodySection(model(), message, false, opener(), &window);
    gone->show();
    // Deleted before its rendering arrives; that rendering must find nothing to write to.
    delete gone;

    // A new version of the message arrives while the first rendering is in flight: only the
    // newer one is shown.
    MessageBodySection section(model(), message, false, opener());
    section.show();
    message.htmlBody = QStringLiteral("<p>The second version of the checklist.</p>");
    message.plainTextBody = QStringLiteral("The second version of the checklist.");
    // A new version is set while the first rendering is still being made; the wait and the 50 ms
    // spin give the older rendering time to arrive, and the section must still show the second
    // version.
    section.setMessage(message);
    ASSERT_TRUE(waitUntil([&] { return section.hasFullRendering(); }));
    spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(section.displayedBody().authored.plainText,
              QStringLiteral("The second version of the checklist."));
    EXPECT_EQ(text(section.authoredView()), QStringLiteral("The second version of the checklist."));
}

// The texts of a message's sender line as shown: name, address and, when it has one, its time.
QStringList senderLine(MessageBodySection *section) {
    // The visible direct AppText children of the section's parent: the sender's name, address and,
    // when the message has one, its time.
    QStringList shown;
    for (AppText *text :
         section->parentWidget()->findChildren<AppText *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (text->isVisibleTo(section->parentWidget()))
            shown.append(text->text());
    }
    return shown;
}

// A message stored with a null sent_at is placed after every message with a time, and its sender
// line shows no time.
TEST(ReaderOverTheBackend, AMessageTheSyncStoredWithoutATimeShowsLastWithNone) {
    AppModelHarness harness;
    harness.seedMailbox();
    // m0 belongs to t1; its sent_at is nulled below, so it has no time, though its row was made
    // sixty minutes back.
    QJsonObject untimed = messageRow(QStringLiteral("m0"), QStringLiteral("t1"), minutesBefore(60));
    untimed.insert(QStringLiteral("sent_at"), QJsonValue::Null);
    untimed.insert(QStringLiteral("from_participant"),
                   QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
                               {QStringLiteral("email"), QStringLiteral("ada@example.com")}});
    harness.gateway->addRow(QStringLiteral("gmail_messages"), untimed);
    harness.storeSession();
    DesktopAppModel &model = harness.makeModel();
    // Bootstrapped through the backend, so the thread comes from stored rows rather than sample
    // data.
    awaitTask(model.bootstrap());
    model.setSelectedThread(QStringLiteral("t1"));
    model.openSelectedThread();
    // Waits until every message of t1 has been fetched before the reader is built.
    ASSERT_TRUE(waitUntil([&] { return model.isConversationComplete(QStringLiteral("t1")); }));

    QWidget window;
    window.resize(900, 700);
    auto *layout = new QVBoxLayout(&window);
    auto *reader = new ThreadDetailView(model, [] {});
    layout->addWidget(reader);
    window.show();
    // Both messages of t1 get a section, m1 and the untimed m0.
    ASSERT_TRUE(waitUntil([&] { return reader->bodySections().size() == 2; }));
    const QList<MessageBodySection *> sections = reader->bodySections();
    // Read after every message with a time, and shown with its sender alone.
    EXPECT_EQ(sections.at(0)->message().id, QStringLiteral("m1"));
    EXPECT_EQ(sections.at(1)->message().id, QStringLiteral("m0"));
    EXPECT_EQ(senderLine(sections.at(0)),
              (QStringList{QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com"),
                           formatTimestamp(minutesBefore(5))}));
    EXPECT_EQ(senderLine(sections.at(1)),
              (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")}));
    // The untimed message does not leave t1 marked incomplete.
    EXPECT_FALSE(model.incompleteMessageThreadIDs().contains(QStringLiteral("t1")));
}

// A 325-character detail, 25 characters of address and 300 letters, is cut to two lines at 200
// pixels, the second ending in an ellipsis; at 2000 pixels it still shows at most two lines, and a
// short detail stays one line.
TEST(ContextLineItemTexts, DetailStopsAfterTwoLines) {
    const QString longText =
        QStringLiteral("https://docs.example.com/") + QString(300, QLatin1Char('a'));
    ContextLineItem item(QStringLiteral("docs.example.com"), longText);
    const QStringList lines = item.detailText()->shownLines(200);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(item.detailText()->shownLines(2000).size(), 2);
    EXPECT_EQ(
        ContextLineItem(QStringLiteral("t"), QStringLiteral("short")).detailText()->shownLines(200),
        QStringList{"short"});
}
} // namespace reader_test
