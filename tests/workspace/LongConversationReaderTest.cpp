#include "app_model/AppModelHarness.h"

#include "design/AppText.h"
#include "model/AutomationIdentifiers.h"
#include "model/DisplayFormatting.h"
#include "model/SampleMailboxData.h"
#include "support/AsyncTestHelpers.h"
#include "support/BackendRowFixtures.h"
#include "support/ScreenReaderProbe.h"
#include "support/WidgetRender.h"
#include "workspace/common/ColorRule.h"
#include "workspace/common/PlainButton.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/QuotedHistoryToggle.h"
#include "workspace/reader/ReaderMessageList.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/ThreadDetailView.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace long_conversation_reader_test {

// A conversation of `count` short messages, oldest first; every fifth has a quoted reply.
QList<ThreadMessage> conversation(const QString &threadID, const QString &accountID, int count) {
    QList<ThreadMessage> messages;
    messages.reserve(count);
    for (int index = 0; index < count; ++index) {
        ThreadMessage message;
        message.id = QStringLiteral("%1-m%2").arg(threadID).arg(index);
        message.linkedAccountID = accountID;
        message.threadID = threadID;
        message.subject = QStringLiteral("Planning");
        message.from =
            MessageParticipant{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")};
        message.sentAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC)
                             .addSecs(600 * qint64(index))
                             .toString(Qt::ISODate);
        QString html = QStringLiteral("<p>Message number %1 of the plan.</p>").arg(index);
        if (index % 3 == 1)
            html += QStringLiteral("<p>A second paragraph that runs long enough to wrap onto "
                                   "another line at the reader's measure of six hundred and "
                                   "forty points.</p>");
        if (index % 5 == 4)
            html += QStringLiteral("<div class=\"gmail_quote\">On Monday, Ada wrote:"
                                   "<blockquote>Earlier text %1</blockquote></div>")
                        .arg(index);
        message.htmlBody = html;
        messages.append(message);
    }
    return messages;
}

// The reader in its scroll view, as the main column places it, over a model in demo mode.
class LongConversationReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.makeModel();
        window.resize(1100, 760);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        field = new QLineEdit(&window);
        field->setFixedWidth(120);
        // It takes the focus only when a test gives it.
        field->setFocusPolicy(Qt::ClickFocus);
        row->addWidget(field);
        host = new QWidget(&window);
        hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        row->addWidget(host, 1);
    }

    DesktopAppModel &model() { return *harness.model; }

    // Opens a thread of `count` messages in a new reader.
    void openConversation(int count) {
        const SampleMailboxData &data = uiTestMailboxData();
        const QString accountID = data.linkedAccounts.first().id;
        ThreadSummary thread = data.threads.first();
        thread.id = QStringLiteral("long");
        thread.messageCount = count;
        messages = conversation(thread.id, accountID, count);
        thread.lastMessageAt = *messages.last().sentAt;
        model().applyMailboxData(data.linkedAccounts, data.drafts, {{thread.id, messages}},
                                 {thread});
        open(thread.id);
    }

    void open(const QString &threadID) {
        model().setSelectedThread(threadID);
        model().openSelectedThread();
        reader = new ThreadDetailView(model(), [this] { model().returnToInbox(); });
        scroll = new ReaderScroll(model(), reader, nullptr);
        hostLayout->addWidget(scroll);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitForWindowExposed(&window));
        ASSERT_TRUE(waitUntil([&] { return shown(0); }));
        // Nothing holds the focus, as after the list that had it went away.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
    }

    QScrollBar &bar() const { return *scroll->verticalScrollBar(); }
    QList<MessageBodySection *> sections() const {
        return window.findChildren<MessageBodySection *>();
    }

    // Whether message `index` is built and shows inside the visible area.
    bool shown(qsizetype index) const {
        MessageBodySection *section = reader->bodySection(messages.at(index).id);
        if (!section || !section->isVisible())
            return false;
        const QRect place(section->mapTo(scroll->viewport(), QPoint(0, 0)), section->size());
        return place.intersects(scroll->viewport()->rect());
    }
    // The row of a message (sender line, body and separator), where it starts in the visible
    // area, and the row that covers `y` there; null when no built row does.
    static QWidget *rowOf(MessageBodySection *section) { return section->parentWidget(); }
    int rowY(QWidget *row) const { return row->mapTo(scroll->viewport(), QPoint(0, 0)).y(); }
    QWidget *rowAt(int y) const {
        for (MessageBodySection *section : sections()) {
            QWidget *row = rowOf(section);
            if (section->isVisible() && rowY(row) <= y && y < rowY(row) + row->height())
                return row;
        }
        return nullptr;
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
    }

    AppModelHarness harness{HarnessMode::demo};
    QWidget window;
    QLineEdit *field = nullptr;
    QWidget *host = nullptr;
    QVBoxLayout *hostLayout = nullptr;
    ThreadDetailView *reader = nullptr;
    ReaderScroll *scroll = nullptr;
    QList<ThreadMessage> messages;
};

TEST_F(LongConversationReaderTest, FiveThousandMessagesBuildOnlyTheRowsNearTheScreen) {
    openConversation(5000);
    // The rows of the screen and of a margin below it come within a few turns.
    ASSERT_TRUE(waitUntil([&] { return shown(0) && reader->bodySection(messages.at(6).id); }));
    const qsizetype built = sections().size();
    EXPECT_GE(built, 3);
    EXPECT_LE(built, 40);
    // Every built row lies within a few screens of the visible area.
    const int screen = scroll->viewport()->height();
    for (MessageBodySection *section : sections()) {
        EXPECT_GT(rowY(rowOf(section)), -3 * screen);
        EXPECT_LT(rowY(rowOf(section)), 4 * screen);
    }
    // The scroll bar spans the whole conversation, not what was built.
    EXPECT_GT(bar().maximum(), 5000 * 60);

    // Far down the conversation, the rows of the top are released: hidden, a bounded few kept
    // to be filled again.
    bar().setValue(bar().maximum() / 2);
    EXPECT_TRUE(waitUntil([&] { return !reader->bodySection(messages.first().id); }));
    EXPECT_LE(reader->bodySections().size(), 40);
    const QList<MessageBodySection *> inUse = reader->bodySections();
    qsizetype spare = 0;
    for (MessageBodySection *section : sections()) {
        if (inUse.contains(section))
            continue;
        ++spare;
        EXPECT_FALSE(section->isVisibleTo(&window));
    }
    EXPECT_LE(spare, ReaderMessageList::spareRowLimit);
}

TEST_F(LongConversationReaderTest, ScrollingThroughMakesNoRowOnceAFewScreensOfRowsExist) {
    openConversation(1000);
    // Rows are the list's children: a row made is a child added.
    struct RowsMade final : QObject {
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::ChildAdded &&
                static_cast<QChildEvent *>(event)->child()->isWidgetType())
                ++count;
            return false;
        }
        int count = 0;
    } made;
    ReaderMessageList &list = *reader->messageList();
    list.installEventFilter(&made);
    const auto pageDown = [&] {
        const int before = bar().value();
        bar().triggerAction(QAbstractSlider::SliderPageStepAdd);
        return waitUntil([&] { return !list.isFillingMargin(); }) && bar().value() > before;
    };
    for (int page = 0; page < 10; ++page)
        ASSERT_TRUE(pageDown());
    const int warm = made.count;
    EXPECT_GT(warm, 0);
    for (int page = 0; page < 40; ++page)
        ASSERT_TRUE(pageDown());
    EXPECT_EQ(made.count, warm);

    // Jumps leave renderings of the messages a row showed before on their way; each row shows
    // its own message once everything has arrived.
    for (const int value : {bar().maximum() / 3, bar().maximum() / 5, bar().maximum() / 4})
        bar().setValue(value);
    ASSERT_TRUE(waitUntil([&] {
        const QList<MessageBodySection *> shown = reader->bodySections();
        return !list.isFillingMargin() && std::all_of(shown.cbegin(), shown.cend(), [](auto *b) {
            return b->hasFullRendering() && !b->isWritingText();
        });
    }));
    const QList<MessageBodySection *> shown = reader->bodySections();
    ASSERT_FALSE(shown.isEmpty());
    for (MessageBodySection *section : shown) {
        const QString id = section->message().id;
        SCOPED_TRACE(id.toStdString());
        const qsizetype index = list.messages().indexOf(section->message());
        ASSERT_GE(index, 0);
        EXPECT_EQ(reader->bodySection(id), section);
        EXPECT_EQ(section->authoredView()->objectName(), readerMessageAutomationID(id));
        EXPECT_TRUE(section->authoredView()->toPlainText().startsWith(
            QStringLiteral("Message number %1 of the plan.").arg(index)));
        const bool quoted = index % 5 == 4;
        EXPECT_EQ(section->quotedHistoryToggle()->isVisibleTo(section), quoted);
        EXPECT_EQ(section->quotedHistoryToggle()->objectName(),
                  readerQuotedHistoryToggleAutomationID(id));
        QStringList texts;
        for (AppText *text : rowOf(section)->findChildren<AppText *>())
            texts.append(text->text());
        EXPECT_TRUE(texts.contains(formatTimestamp(*messages.at(index).sentAt)));
    }
    saveRender(window.grab().toImage(), QStringLiteral("reader-rows-filled-again"));
    list.removeEventFilter(&made);
}

TEST_F(LongConversationReaderTest, AScreenReaderHearsTheRowsShownEachWithItsOwnMessage) {
    ScreenReaderProbe probe;
    openConversation(1000);
    ReaderMessageList &list = *reader->messageList();
    // Far enough that rows were released and filled again with other messages.
    for (int page = 0; page < 30; ++page) {
        bar().triggerAction(QAbstractSlider::SliderPageStepAdd);
        ASSERT_TRUE(waitUntil([&] { return !list.isFillingMargin(); }));
    }
    ASSERT_TRUE(waitUntil([&] {
        const QList<MessageBodySection *> shown = reader->bodySections();
        return std::all_of(shown.cbegin(), shown.cend(),
                           [](auto *section) { return section->hasFullRendering(); });
    }));

    // The bodies a screen reader finds under the list, as it walks what is not invisible.
    QMap<QString, QString> heard;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node || node->state().invisible)
            return;
        if (node->text(QAccessible::Name) == QStringLiteral("Message body") &&
            node->textInterface())
            heard.insert(node->object()->objectName(),
                         node->textInterface()->text(0, node->textInterface()->characterCount()));
        for (int child = 0; child < node->childCount(); ++child)
            walk(node->child(child));
    };
    walk(QAccessible::queryAccessibleInterface(&list));

    QMap<QString, QString> shown;
    for (MessageBodySection *section : reader->bodySections()) {
        const qsizetype index = list.messages().indexOf(section->message());
        shown.insert(readerMessageAutomationID(section->message().id),
                     QStringLiteral("Message number %1 of the plan.").arg(index));
    }
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_EQ(heard.keys(), shown.keys());
    for (auto body = heard.cbegin(); body != heard.cend(); ++body) {
        SCOPED_TRACE(body.key().toStdString());
        EXPECT_TRUE(body.value().startsWith(shown.value(body.key())));
    }
}

TEST_F(LongConversationReaderTest, AMessageComingBackIsShownByTheRowThatStillHoldsIt) {
    openConversation(1000);
    ReaderMessageList &list = *reader->messageList();
    for (const auto action :
         {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub}) {
        for (int page = 0; page < 3; ++page) {
            bar().triggerAction(action);
            ASSERT_TRUE(waitUntil([&] { return !list.isFillingMargin(); }));
        }
    }
    // A jump away and straight back, in one turn: the rows of the start are released, a few
    // show the middle for a moment, and the start comes back while the others still hold it.
    bar().setValue(bar().maximum() / 2);
    bar().setValue(0);
    ASSERT_TRUE(waitUntil([&] { return !list.isFillingMargin(); }));
    ASSERT_GT(list.spareRowCount(), 0);

    // Each name of a message is carried by one widget, of the row that shows it.
    QSet<QString> names;
    for (const ThreadMessage &message : messages)
        names +=
            {readerMessageAutomationID(message.id), readerQuotedHistoryAutomationID(message.id),
             readerQuotedHistoryToggleAutomationID(message.id)};
    QHash<QString, int> named;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (names.contains(widget->objectName()))
            ++named[widget->objectName()];
    }
    for (auto name = named.cbegin(); name != named.cend(); ++name)
        EXPECT_EQ(name.value(), 1) << name.key().toStdString();
    const QList<MessageBodySection *> shown = reader->bodySections();
    ASSERT_FALSE(shown.isEmpty());
    for (MessageBodySection *section : shown)
        EXPECT_EQ(named.value(readerMessageAutomationID(section->message().id)), 1);
}

TEST_F(LongConversationReaderTest, TheMessageReadStaysPutWhileMessagesAboveItArriveOrLeave) {
    openConversation(400);
    ReaderMessageList &list = *reader->messageList();
    for (int page = 0; page < 12; ++page) {
        bar().triggerAction(QAbstractSlider::SliderPageStepAdd);
        ASSERT_TRUE(waitUntil([&] { return !list.isFillingMargin(); }));
    }
    // The message whose row covers the screen's first line, and where.
    QWidget *row = rowAt(1);
    ASSERT_TRUE(row);
    const QString readID = row->findChild<MessageBodySection *>()->message().id;
    const int readY = rowY(row);
    const qsizetype readIndex = list.messages().indexOf(
        *std::find_if(messages.cbegin(), messages.cend(),
                      [&](const ThreadMessage &message) { return message.id == readID; }));
    ASSERT_GT(readIndex, 40);

    // Above it, an older message arrives, two leave and one more arrives; then one arrives just
    // before it.
    const auto place = [&](const QList<ThreadMessage> &changed) {
        model().setMessagesByThread({{QStringLiteral("long"), changed}});
        ASSERT_TRUE(waitUntil([&] { return !list.isFillingMargin(); }));
        QApplication::processEvents();
        MessageBodySection *section = reader->bodySection(readID);
        ASSERT_TRUE(section && section->isVisible());
        EXPECT_EQ(rowY(rowOf(section)), readY);
    };
    QList<ThreadMessage> changed = messages;
    ThreadMessage imported = messages.at(3);
    imported.id = QStringLiteral("imported");
    imported.htmlBody = QStringLiteral("<p>Imported.</p><p>Long enough to take two lines at the "
                                       "reader's measure, and a third one perhaps, with luck.</p>");
    changed.insert(4, imported);
    changed.removeAt(10);
    changed.removeAt(20);
    ThreadMessage another = imported;
    another.id = QStringLiteral("another");
    changed.insert(30, another);
    place(changed);
    ThreadMessage justBefore = imported;
    justBefore.id = QStringLiteral("just-before");
    changed.insert(changed.indexOf(*std::find_if(
                       changed.cbegin(), changed.cend(),
                       [&](const ThreadMessage &message) { return message.id == readID; })),
                   justBefore);
    place(changed);
    // Each message is shown once.
    QSet<QString> ids;
    for (const ThreadMessage &message : list.messages())
        ids.insert(message.id);
    EXPECT_EQ(ids.size(), list.messages().size());
}

TEST_F(LongConversationReaderTest, AQuotedHistoryOpenedStaysWithItsMessageNotWithItsRow) {
    openConversation(1000);
    const QString id = messages.at(4).id;
    MessageBodySection *section = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (section = reader->bodySection(id)) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return section->quotedHistoryToggle()->isVisible(); }));
    static_cast<QuotedHistoryToggle *>(section->quotedHistoryToggle())->click();
    ASSERT_TRUE(reader->expandedQuotedHistoryMessageIDs().contains(id));

    // Far away the row may show another message, whose history stays closed.
    bar().setValue(bar().maximum() / 2);
    ASSERT_TRUE(waitUntil([&] { return !reader->bodySection(id); }));
    ASSERT_TRUE(waitUntil([&] { return !reader->messageList()->isFillingMargin(); }));
    for (MessageBodySection *other : reader->bodySections()) {
        SCOPED_TRACE(other->message().id.toStdString());
        EXPECT_FALSE(other->isExpanded());
        EXPECT_FALSE(other->quotedHistoryBlock()->isVisibleTo(other));
    }

    press(Qt::Key_Home);
    ASSERT_TRUE(waitUntil([&] { return (section = reader->bodySection(id)) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return section->hasFullRendering(); }));
    EXPECT_TRUE(section->isExpanded());
    EXPECT_TRUE(section->quotedHistoryBlock()->isVisibleTo(section));
    EXPECT_TRUE(static_cast<QuotedHistoryToggle *>(section->quotedHistoryToggle())->isExpanded());
}

TEST_F(LongConversationReaderTest, EndReachesTheLastMessageAndHomeTheFirst) {
    openConversation(5000);
    press(Qt::Key_End);
    ASSERT_TRUE(waitUntil([&] { return shown(messages.size() - 1); }));
    // Measured rows replaced their estimates, and the end stayed the end.
    ASSERT_TRUE(waitUntil([&] {
        MessageBodySection *last = reader->bodySection(messages.last().id);
        return last && bar().value() == bar().maximum() &&
               rowY(rowOf(last)) + rowOf(last)->height() <= scroll->viewport()->height();
    }));

    press(Qt::Key_Home);
    ASSERT_TRUE(waitUntil([&] { return shown(0); }));
    EXPECT_EQ(bar().value(), 0);
}

TEST_F(LongConversationReaderTest, PageKeysMoveAScreenAtATimeThroughTheConversation) {
    openConversation(1000);
    bar().setValue(bar().maximum() / 2);
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int direction;
    };
    const Case cases[] = {
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, -1},
        {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier, -1},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // What lies a page away comes to the top, wherever measuring moves the rows.
        const int target = entry.direction * bar().pageStep() + 5;
        QWidget *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = rowAt(target)) != nullptr; }));
        const QPointer<QWidget> watched(row);
        const int into = target - rowY(row);
        const int before = bar().value();
        press(entry.key, entry.modifiers);
        ASSERT_NE(bar().value(), before);
        ASSERT_TRUE(watched);
        EXPECT_EQ(rowY(row) + into, 5);
    }
}

TEST_F(LongConversationReaderTest, AFocusedTextFieldKeepsTheReadingKeys) {
    openConversation(1000);
    bar().setValue(bar().pageStep() * 3);
    QWidget *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = rowAt(5)) != nullptr; }));
    const QPointer<QWidget> watched(row);
    const int before = rowY(row);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    field->setText(QStringLiteral("ab"));
    for (const int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp})
        press(key);
    press(Qt::Key_Space);
    ASSERT_TRUE(watched);
    EXPECT_EQ(rowY(row), before);
    EXPECT_EQ(field->text(), QStringLiteral("ab "));
}

TEST_F(LongConversationReaderTest, TheQuotedHistoryToggleIsATabStopThatReturnAndSpaceWork) {
    openConversation(5);
    // Message 4 has a quoted reply; its toggle is the only stop of the reader.
    const QString id = messages.at(4).id;
    MessageBodySection *section = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (section = reader->bodySection(id)) != nullptr; }));
    auto *toggle = static_cast<QuotedHistoryToggle *>(section->quotedHistoryToggle());
    ASSERT_TRUE(waitUntil([&] { return toggle->isVisible(); }));
    for (int tab = 0; tab < 6 && QApplication::focusWidget() != toggle; ++tab)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), toggle);
    // Reached by Tab, it came into view.
    const QRect place(toggle->mapTo(scroll->viewport(), QPoint(0, 0)), toggle->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(place));
    const int scrolled = bar().value();

    struct Step {
        int key;
        bool expanded;
    };
    for (const Step step : {Step{Qt::Key_Space, true}, Step{Qt::Key_Return, false},
                            Step{Qt::Key_Return, true}, Step{Qt::Key_Space, false}}) {
        const int before = bar().value();
        press(step.key);
        EXPECT_EQ(reader->expandedQuotedHistoryMessageIDs().contains(id), step.expanded);
        EXPECT_EQ(toggle->isExpanded(), step.expanded);
        EXPECT_EQ(section->quotedHistoryBlock()->isVisibleTo(section), step.expanded);
        // The keys opened the history and paged nothing: an opened history comes into view
        // under its toggle, which stays on screen; a closed one moves nothing.
        const QRect at(toggle->mapTo(scroll->viewport(), QPoint(0, 0)), toggle->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(at));
        if (step.expanded)
            EXPECT_GE(bar().value(), before);
        else
            EXPECT_EQ(bar().value(), before);
    }
    EXPECT_GE(bar().value(), scrolled);

    // The ring shows where the focus is.
    // Grabbed as shown, once the rows are laid out again (a render off screen would take the
    // window's focus away).
    ASSERT_TRUE(waitUntil([&] {
        const QRect shownAt(toggle->mapTo(scroll->viewport(), QPoint(0, 0)), toggle->size());
        return !toggle->visibleRegion().isEmpty() && scroll->viewport()->rect().contains(shownAt);
    }));
    const QImage image = window.grab().toImage();
    saveRender(image, QStringLiteral("reader-toggle-focus-ring"));
    const QRect ring(toggle->mapTo(&window, QPoint(0, 0)), toggle->size());
    EXPECT_TRUE(containsColor(image, ring, QColor(142, 167, 255), 40));
}

TEST_F(LongConversationReaderTest, TheHeaderTimeEndsWhereTheRuleUnderTheHeaderEnds) {
    openConversation(2);
    const QList<ColorRule *> rules = reader->findChildren<ColorRule *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rules.size(), 1);
    ColorRule *rule = rules.first();
    AppText *time = reader->timeText();
    const int ruleEnd = rule->mapTo(&window, QPoint(rule->width(), 0)).x();
    EXPECT_GT(rule->width(), ThreadDetailView::titleMaximumWidth + 200);
    // Where the time's text is drawn: the last column of its band that is not the background.
    const QImage image = window.grab().toImage();
    saveRender(image, QStringLiteral("reader-header-time"));
    const QRect band(time->mapTo(&window, QPoint(0, 0)), time->size());
    const QRgb background = image.pixel(band.left() - 1, band.center().y());
    int textEnd = -1;
    for (int x = band.left(); x < image.width(); ++x) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40)
                textEnd = x + 1;
        }
    }
    EXPECT_NEAR(textEnd, ruleEnd, 3);
    // The messages keep their own measure.
    ASSERT_FALSE(reader->bodySections().isEmpty());
    EXPECT_EQ(rowOf(reader->bodySections().first())->width(),
              ThreadDetailView::messageListMaximumWidth);
}

// Signed in: the messages come from the gateway a page at a time.
class PagedReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.seedMailbox();
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().messagesByThread().contains(QStringLiteral("t1")));
        window.resize(1000, 700);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    DesktopAppModel &model() { return *harness.model; }

    AppModelHarness harness;
    QWidget window;
    QVBoxLayout *layout = nullptr;
};

TEST_F(PagedReaderTest, AFailedPageSaysSoUnderWhatArrivedAndTryAgainReadsTheRest) {
    QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("gmail_messages"));
    const qsizetype seeded = rows.size();
    for (int number = 0; number < 150; ++number) {
        rows.append(messageRow(QStringLiteral("older-%1").arg(number, 3, 10, QLatin1Char('0')),
                               QStringLiteral("t1"), minutesBefore(100 + number)));
    }
    harness.gateway->setRows(QStringLiteral("gmail_messages"), rows);
    // The second page's connection is lost.
    harness.gateway->failReads(
        QStringLiteral("gmail_messages"),
        [](const FakeHttpRequest &request) { return request.rawQuery.contains("&or="); },
        FakeHttpReply::dropConnection(), 1);

    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    auto *reader = new ThreadDetailView(model(), [] {});
    auto *scroll = new ReaderScroll(model(), reader, nullptr);
    layout->addWidget(scroll);
    window.show();
    ASSERT_TRUE(waitForWindowExposed(&window));

    QWidget *line = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        line = reader->findChild<QWidget *>(QStringLiteral("inbox.reader.incomplete"));
        return line && line->isVisible();
    }));
    EXPECT_EQ(line->findChildren<AppText *>().value(0)->text(),
              QStringLiteral("Some messages could not be loaded."));
    EXPECT_TRUE(
        model().statusMessage().startsWith(QStringLiteral("Some messages could not be loaded.")));
    // The first page stays, the oldest hundred, and nothing after it: the mailbox's newest
    // message lies past the fifty not read.
    const QList<ThreadMessage> shown = model().openThreadMessages();
    ASSERT_EQ(shown.size(), 100);
    EXPECT_EQ(shown.first().id, QStringLiteral("older-149"));
    EXPECT_EQ(shown.last().id, QStringLiteral("older-050"));
    EXPECT_EQ(reader->bodySection(QStringLiteral("m1")), nullptr);

    auto *retry = line->findChild<PlainButton *>(QStringLiteral("inbox.reader.incomplete.retry"));
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(waitUntil([&] { return model().openThreadMessages().size() == seeded + 150; }));
    EXPECT_TRUE(waitUntil([&] { return !line->isVisible(); }));
    // The failed page went out once; the retry went on after the first page, then the keys
    // told nothing changed meanwhile.
    EXPECT_EQ(harness.gateway->requestsTo(QStringLiteral("gmail_messages")).size(), 1 + 1 + 1 + 1);
}

TEST_F(PagedReaderTest, APageOfALongConversationCostsThePageNotTheConversation) {
    // 5,000 older messages of t1 come in 50 pages under the one the mailbox showed.
    constexpr int older = 5000;
    constexpr qint64 page = DesktopAppModel::threadMessagesPageSize;
    QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("gmail_messages"));
    const qsizetype seeded = rows.size();
    for (int number = 0; number < older; ++number) {
        rows.append(messageRow(QStringLiteral("older-%1").arg(number, 4, 10, QLatin1Char('0')),
                               QStringLiteral("t1"), minutesBefore(100 + number)));
    }
    harness.gateway->setRows(QStringLiteral("gmail_messages"), rows);

    auto *reader = new ThreadDetailView(model(), [] {});
    auto *scroll = new ReaderScroll(model(), reader, nullptr);
    layout->addWidget(scroll);
    window.show();
    ASSERT_TRUE(waitForWindowExposed(&window));
    const ReaderMessageList &list = *reader->messageList();

    // Each page's work, in the model's merge and in the reader's rows, between one page and the
    // next.
    struct Work {
        qint64 merged = 0;
        qint64 derived = 0;
    };
    QList<Work> pages;
    Work last{model().messagesTouchedByPages(), list.rowsDerived()};
    QObject::connect(&model(), &DesktopAppModel::messagesByThreadChanged, &window, [&] {
        const Work now{model().messagesTouchedByPages(), list.rowsDerived()};
        pages.append({now.merged - last.merged, now.derived - last.derived});
        last = now;
    });
    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    ASSERT_TRUE(waitUntil(
        [&] {
            return list.messageCount() == seeded + older && !reader->incompleteLine()->isVisible();
        },
        std::chrono::seconds(60)));
    ASSERT_GE(pages.size(), older / page);

    // A page looks at itself and the messages no page has brought yet, never at the pages
    // before it; the reader derives the rows from the page's place on. The rows of the last
    // page come with the one before it at most.
    for (qsizetype index = 0; index < pages.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_LE(pages.at(index).merged, page + seeded);
        EXPECT_LE(pages.at(index).derived, 2 * (2 * page + seeded));
    }
    // The reader shows every message once, oldest first, from the model's own list: the
    // conversation is held once, not once more by the reader.
    ASSERT_EQ(model().openThreadMessages().size(), seeded + older);
    EXPECT_TRUE(list.messages().isSharedWith(model().openThreadMessages()));
    EXPECT_EQ(model().openThreadMessages().first().id, QStringLiteral("older-4999"));
    EXPECT_EQ(list.rowAt(list.rowTop(seeded + older - 1)), seeded + older - 1);
}

} // namespace long_conversation_reader_test
