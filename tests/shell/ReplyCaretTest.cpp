// A reply typed at the foot of the reader, in the demo application driven by keys through its
// window: however long the reply grows, wherever its caret is moved or its text edited at the
// caret, and whatever mail a read lays in above it, the caret stays in the reader's visible area,
// below the window's title band; and the window coming back to the front leaves the reader where
// the user scrolled it.
#include "app_model/DesktopAppModel.h"
#include "design/FocusableTextEditor.h"
#include "shell/MainWindow.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/reader/ReaderMessageList.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/ThreadDetailView.h"
#include "workspace/shell/CustomTitlebarChrome.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace reply_caret_test {

class ReplyCaretTest : public DemoWindowTest {
public:
    // Opens the selected conversation and a reply to it, with the keyboard in the reply's body.
    void openReply() {
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return model().openThreadID().has_value(); }));
        press(Qt::Key_R);
        ASSERT_TRUE(waitUntil([&] {
            scroll = window().findChild<ReaderScroll *>();
            auto *composer = scroll ? qobject_cast<ComposerView *>(scroll->composer()) : nullptr;
            body = composer ? composer->bodyEditor() : nullptr;
            return body && body->hasFocus() &&
                   scroll->scrollAnimation()->state() == QAbstractAnimation::Stopped;
        }));
    }

    // The body's caret in the reader's visible area.
    QRect caret() const {
        const QRect inBody = body->cursorRect();
        return {body->viewport()->mapTo(scroll->viewport(), inBody.topLeft()), inBody.size()};
    }
    bool caretInView() const { return scroll->viewport()->rect().contains(caret()); }
    // The caret and the band's bottom edge in the window.
    QRect caretInWindow() const {
        const QRect inBody = body->cursorRect();
        return {body->viewport()->mapTo(&app.mainWindow(), inBody.topLeft()), inBody.size()};
    }
    int bandBottom() const {
        auto *band = app.mainWindow().findChild<CustomTitlebarChrome *>();
        return band && band->isVisible()
                   ? band->mapTo(&app.mainWindow(), QPoint(0, band->height())).y()
                   : 0;
    }
    // Whole in the visible area and clear of the band.
    bool caretUncovered() const { return caretInView() && caretInWindow().top() >= bandBottom(); }
    // Types `count` lines, each ended by Return.
    void typeLines(int count) {
        for (int line = 1; line <= count; ++line) {
            type(QStringLiteral("Line %1").arg(line).toLatin1().constData());
            press(Qt::Key_Return);
        }
    }
    std::string where() const {
        const QRect at = caret();
        return "caret at y " + std::to_string(at.y()) + ".." + std::to_string(at.bottom()) +
               " of a visible height of " + std::to_string(scroll->viewport()->height()) +
               ", scrolled to " + std::to_string(scroll->verticalScrollBar()->value()) + " of " +
               std::to_string(scroll->verticalScrollBar()->maximum()) + "; in the window at y " +
               std::to_string(caretInWindow().y()) + ", the band ending at y " +
               std::to_string(bandBottom());
    }

    ReaderScroll *scroll = nullptr;
    FocusableTextEditor *body = nullptr;
};

TEST_F(ReplyCaretTest, TheCaretStaysInViewAsTheReplyGrowsAndAsItIsMoved) {
    ASSERT_NO_FATAL_FAILURE(openReply());
    for (int line = 1; line <= 40; ++line) {
        type(QStringLiteral("Line %1 of a long reply").arg(line).toLatin1().constData());
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return caretInView(); })) << "line " << line << ": " << where();
    }
    ASSERT_TRUE(model().composerDraft());
    EXPECT_TRUE(
        model().composerDraft()->plainTextBody.contains(QStringLiteral("Line 40 of a long reply")));
    saveRender(window().grab().toImage(), QStringLiteral("reply-caret-forty-lines"));

    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } moves[] = {
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
        {"Ctrl+Home again", Qt::Key_Home, Qt::ControlModifier},
        {"End", Qt::Key_End, Qt::NoModifier},
        {"Ctrl+End again", Qt::Key_End, Qt::ControlModifier},
    };
    for (const auto &move : moves) {
        SCOPED_TRACE(move.name);
        const int position = body->textCursor().position();
        press(move.key, move.modifiers);
        EXPECT_TRUE(waitUntil([&] { return caretInView(); })) << where();
        EXPECT_TRUE(body->hasFocus());
        if (move.key != Qt::Key_End || move.modifiers != Qt::NoModifier) {
            EXPECT_NE(body->textCursor().position(), position) << "the caret moved";
        }
    }
}

TEST_F(ReplyCaretTest, APastedTextBringsItsEndIntoView) {
    ASSERT_NO_FATAL_FAILURE(openReply());
    QStringList lines;
    for (int line = 1; line <= 60; ++line)
        lines.append(QStringLiteral("Pasted line %1").arg(line));
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] {
        return model().composerDraft() &&
               model().composerDraft()->plainTextBody.endsWith(QStringLiteral("Pasted line 60"));
    }));
    EXPECT_TRUE(waitUntil([&] { return caretInView(); })) << where();
}

TEST_F(ReplyCaretTest, MailLaidInAboveAnOpenReplyLeavesItsCaretWhereItStood) {
    ASSERT_NO_FATAL_FAILURE(openReply());
    for (int line = 1; line <= 12; ++line) {
        type("A line of the reply");
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return caretInView(); })) << where();
    const QRect before = caret();

    // A read after a notice: the conversation gains two long messages, laid in above the reply.
    const QString open = *model().openThreadID();
    QHash<QString, QList<ThreadMessage>> messages = model().messagesByThread();
    QList<ThreadMessage> &conversation = messages[open];
    ASSERT_FALSE(conversation.isEmpty());
    const qsizetype shownBefore = conversation.size();
    for (int added = 1; added <= 2; ++added) {
        ThreadMessage message = conversation.last();
        message.id = QStringLiteral("laid-in-%1").arg(added);
        QString paragraphs;
        for (int paragraph = 0; paragraph < 12; ++paragraph)
            paragraphs += QStringLiteral("<p>A new message laid into the conversation while a "
                                         "reply to it is being written, paragraph %1.</p>")
                              .arg(paragraph);
        message.htmlBody = paragraphs;
        message.plainTextBody.clear();
        conversation.append(message);
    }
    model().setMessagesByThread(messages);
    auto *reader = window().findChild<ThreadDetailView *>();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(waitUntil([&] { return reader->bodySection(QStringLiteral("laid-in-2")); }))
        << "the messages were laid in";
    ASSERT_TRUE(
        waitUntil([&] { return reader->messageList()->messageCount() == shownBefore + 2; }));

    EXPECT_TRUE(waitUntil([&] { return caret() == before; }))
        << where() << ", was at y " << before.y();
    EXPECT_TRUE(caretInView()) << where();
    EXPECT_TRUE(body->hasFocus());
    saveRender(window().grab().toImage(), QStringLiteral("reply-caret-mail-laid-in"));

    // Typing goes on where it stood.
    type("More");
    EXPECT_TRUE(waitUntil([&] { return caretInView(); })) << where();
    EXPECT_TRUE(model().composerDraft()->plainTextBody.endsWith(QStringLiteral("More")));
}

// A long reply's caret taken to its first line lies under the reader's top, where the title band
// covers the view: it is brought below the band, and what is typed there shows.
struct TopOfReply {
    const char *name;
    int typedLines;
    int pastedLines;
    bool byUpArrow;
};

class ReplyCaretAtTheTopTest : public ReplyCaretTest,
                               public ::testing::WithParamInterface<TopOfReply> {};

TEST_P(ReplyCaretAtTheTopTest, StaysBelowTheTitleBand) {
    const TopOfReply &reply = GetParam();
    ASSERT_NO_FATAL_FAILURE(openReply());
    ASSERT_GT(bandBottom(), 0) << "the window shows its own title band";
    typeLines(reply.typedLines);
    if (reply.pastedLines > 0) {
        QStringList lines;
        for (int line = 1; line <= reply.pastedLines; ++line)
            lines.append(QStringLiteral("Pasted line %1").arg(line));
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        press(Qt::Key_V, Qt::ControlModifier);
    }
    const int lastLine = reply.typedLines + reply.pastedLines;
    ASSERT_TRUE(waitUntil([&] { return body->document()->blockCount() >= lastLine; }));
    ASSERT_TRUE(waitUntil([&] { return caretUncovered(); })) << "at the foot: " << where();

    if (reply.byUpArrow) {
        while (body->textCursor().blockNumber() > 0) {
            const int before = body->textCursor().position();
            press(Qt::Key_Up);
            ASSERT_NE(body->textCursor().position(), before) << "the caret moved up";
        }
    } else {
        press(Qt::Key_Home, Qt::ControlModifier);
    }
    ASSERT_EQ(body->textCursor().position(), 0);
    EXPECT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();
    saveRender(window().grab().toImage(),
               QStringLiteral("reply-caret-at-the-top-%1").arg(QLatin1String(reply.name)));

    type("Top");
    EXPECT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();
    EXPECT_TRUE(model().composerDraft() &&
                model().composerDraft()->plainTextBody.startsWith(QStringLiteral("Top")));
}

INSTANTIATE_TEST_SUITE_P(LongReplies, ReplyCaretAtTheTopTest,
                         ::testing::Values(TopOfReply{"typedCtrlHome", 80, 0, false},
                                           TopOfReply{"typedAndPastedCtrlHome", 40, 60, false},
                                           TopOfReply{"typedUpArrow", 80, 0, true}),
                         [](const ::testing::TestParamInfo<TopOfReply> &info) {
                             return info.param.name;
                         });

TEST_F(ReplyCaretTest, TheWindowComingBackLeavesTheReaderWhereTheUserScrolledIt) {
    ASSERT_NO_FATAL_FAILURE(openReply());
    typeLines(12);
    ASSERT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();

    // The user drags the bar to the top, away from the caret.
    QScrollBar *const bar = scroll->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_EQ(bar->value(), 0);
    ASSERT_FALSE(caretInView()) << "the reply runs below the screen: " << where();

    // Another window comes to the front, then this one again.
    QWidget other;
    other.resize(320, 240);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&other));
    ASSERT_TRUE(waitUntil([&] { return !body->hasFocus(); }));
    window().activateWindow();
    ASSERT_TRUE(waitForWindowActive(&window()));
    ASSERT_TRUE(waitUntil([&] { return body->hasFocus(); }));
    // Whatever the keyboard's return brings has been heard.
    spinFor(std::chrono::milliseconds(200));
    EXPECT_EQ(bar->value(), 0) << where();

    // Typing brings the caret back.
    type("More");
    EXPECT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();

    // So does the keyboard coming back to the body from another control of the window.
    press(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return !body->hasFocus(); }));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_FALSE(caretInView()) << where();
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return body->hasFocus(); }));
    EXPECT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();
}

// The user scrolls the reader away from the caret of a long reply and edits at the caret by a
// key, the clipboard or an input method: the caret is shown, as a letter typed there shows it,
// also where the edit leaves the caret where it stood (Delete takes the text after it).
struct EditAtTheCaret {
    const char *name;
    // Run with the caret at the start of the reply's last typed line, before the user scrolls
    // away.
    void (*prepare)(ReplyCaretTest &);
    void (*edit)(ReplyCaretTest &);
};

class ReplyCaretEditTest : public ReplyCaretTest,
                           public ::testing::WithParamInterface<EditAtTheCaret> {};

TEST_P(ReplyCaretEditTest, ShowsTheCaretTheReaderWasScrolledAwayFrom) {
    ASSERT_NO_FATAL_FAILURE(openReply());
    typeLines(30);
    press(Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();
    ASSERT_NO_FATAL_FAILURE(GetParam().prepare(*this));
    ASSERT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();
    const QString before = body->toPlainText();

    QScrollBar *const bar = scroll->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_EQ(bar->value(), 0);
    ASSERT_FALSE(caretInView()) << "the reply runs below the screen: " << where();

    ASSERT_NO_FATAL_FAILURE(GetParam().edit(*this));
    ASSERT_NE(body->toPlainText(), before) << "the edit changed the text";
    EXPECT_TRUE(waitUntil([&] { return caretUncovered(); })) << where();
    EXPECT_TRUE(body->hasFocus());
    EXPECT_TRUE(waitUntil([&] {
        return model().composerDraft() &&
               model().composerDraft()->plainTextBody == body->toPlainText();
    })) << "the edit reached the draft";
}

void nothing(ReplyCaretTest &) {}

// The last line selected from its end, so that the caret stands at its start.
void selectLineBackwards(ReplyCaretTest &test) {
    test.press(Qt::Key_End);
    test.press(Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_TRUE(test.body->textCursor().hasSelection());
}

void deleteAfterTheCaret(ReplyCaretTest &test) {
    test.press(Qt::Key_Delete);
}

// A letter typed with the caret put back before it, where taking the letter back leaves it.
void typeBeforeTheCaret(ReplyCaretTest &test) {
    test.type("X");
    test.press(Qt::Key_Left);
}

// An input method taking back the character after the caret as it commits nothing in its place.
void commitDeletingAfterTheCaret(ReplyCaretTest &test) {
    // Where the platform's input context sends it.
    ASSERT_EQ(QGuiApplication::focusObject(), test.body);
    QInputMethodEvent commit;
    commit.setCommitString(QString(), 0, 1);
    QApplication::sendEvent(QGuiApplication::focusObject(), &commit);
}

INSTANTIATE_TEST_SUITE_P(
    EachEdit, ReplyCaretEditTest,
    ::testing::Values(
        EditAtTheCaret{"Delete", &nothing, &deleteAfterTheCaret},
        EditAtTheCaret{
            "CtrlDelete", &nothing,
            [](ReplyCaretTest &test) { test.press(Qt::Key_Delete, Qt::ControlModifier); }},
        EditAtTheCaret{"Cut", &selectLineBackwards,
                       [](ReplyCaretTest &test) { test.press(Qt::Key_X, Qt::ControlModifier); }},
        EditAtTheCaret{"Paste",
                       [](ReplyCaretTest &test) {
                           QGuiApplication::clipboard()->setText(QStringLiteral("Pasted "));
                           selectLineBackwards(test);
                       },
                       [](ReplyCaretTest &test) { test.press(Qt::Key_V, Qt::ControlModifier); }},
        EditAtTheCaret{"Undo", &typeBeforeTheCaret,
                       [](ReplyCaretTest &test) { test.press(Qt::Key_Z, Qt::ControlModifier); }},
        EditAtTheCaret{"Redo",
                       [](ReplyCaretTest &test) {
                           deleteAfterTheCaret(test);
                           test.press(Qt::Key_Z, Qt::ControlModifier);
                           test.press(Qt::Key_Home);
                       },
                       [](ReplyCaretTest &test) {
                           test.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                       }},
        EditAtTheCaret{"InputMethodCommit", &nothing, &commitDeletingAfterTheCaret}),
    [](const ::testing::TestParamInfo<EditAtTheCaret> &info) { return info.param.name; });

} // namespace reply_caret_test
