// Send, with its answer held: the live application driven by keys through its window. From
// Ctrl+Return until the answer, the composer says it is sending and takes nothing typed into any
// of its fields (no letter lands, and no letter runs a command), with the keyboard left where it
// was; the mail holds the draft as it stood at the press. A refused send hands the composer back
// as it was, the keyboard in the same field, and typing lands again. A Send behind a save the
// backend refused ends too: it asks for the save again, and the composer is handed back at once
// when that is refused again.
#include "app_model/AppModelHarness.h"
#include "design/AppButton.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "keyboard/EventMonitor.h"
#include "shell/KestrevaleMacApp.h"
#include "shell/MainWindow.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeControlPlane.h"
#include "support/HeldKey.h"
#include "support/WidgetRender.h"
#include "workspace/composer/ComposerFieldRow.h"
#include "workspace/composer/ComposerHeaderView.h"
#include "workspace/composer/ComposerView.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace composer_sending_test {

struct Field {
    const char *name;
    DesktopFocusTarget target;
    QWidget *(*input)(ComposerView &);
    QString (*text)(const Draft &);
};

const Field fields[] = {
    {"body", DesktopFocusTarget::composerBody,
     [](ComposerView &composer) -> QWidget * { return composer.bodyEditor(); },
     [](const Draft &draft) { return draft.plainTextBody; }},
    {"subject", DesktopFocusTarget::composerSubject,
     [](ComposerView &composer) -> QWidget * { return composer.subjectRow()->textField(); },
     [](const Draft &draft) { return draft.subject; }},
    {"recipients", DesktopFocusTarget::composerRecipients,
     [](ComposerView &composer) -> QWidget * { return composer.recipientsRow()->textField(); },
     [](const Draft &draft) { return draft.to.join(QStringLiteral(", ")); }},
};

// The live application, its control plane serving the drafts' actions.
class LiveComposerTest : public LiveWindowTest {
protected:
    ~LiveComposerTest() override {
        gate->open();
        stopApp();
    }

    ComposerView *composer() { return app->mainWindow().findChild<ComposerView *>(); }
    std::optional<QString> selectedID() {
        const std::optional<ThreadSummary> selected = model().selectedThread();
        return selected ? std::optional(selected->id) : std::nullopt;
    }

    // Opens the highlighted conversation and a reply to it by keys, the keyboard in its body.
    void openReplyByKeys() {
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return model().openThreadID().has_value(); }));
        press(Qt::Key_R);
        ASSERT_TRUE(waitUntil([&] {
            return composer() && model().activeFocusTarget() == DesktopFocusTarget::composerBody;
        }));
    }

    FakeControlPlane drafts{harness.controlPlane, *harness.gateway};
    std::shared_ptr<FakeHttpGate> gate = std::make_shared<FakeHttpGate>();
};

class ComposerSendingTest : public LiveComposerTest,
                            public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    const Field &field() const { return fields[std::get<0>(GetParam())]; }
    bool refused() const { return std::get<1>(GetParam()); }
};

TEST_P(ComposerSendingTest, TypingWhileTheSendIsOutIsRefusedAndTheKeyboardStays) {
    // A reply, opened by keys, with something typed into the field.
    ASSERT_NO_FATAL_FAILURE(openReplyByKeys());
    const QString open = *model().openThreadID();
    QWidget *input = field().input(*composer());
    model().requestFocus(field().target);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == input; }));
    type("ann@example.com");

    drafts.holdSendAnswers(gate);
    if (refused())
        drafts.setSendFault(FakeControlPlane::SendFault::refuse, 1);
    const Draft pressed = *model().composerDraft();
    ASSERT_TRUE(field().text(pressed).contains(QStringLiteral("ann@example.com")));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return !harness.controlPlane.requestsTo(FakeControlPlane::sendPath()).isEmpty(); }));

    // Sending: said on Send, to the eye and to a screen reader; nothing typed lands anywhere.
    AppButton *send = composer()->header()->sendButton();
    EXPECT_EQ(send->text(), QStringLiteral("Sending\u2026"));
    EXPECT_EQ(send->accessibleName(), QStringLiteral("Sending\u2026"));
    type(" PS e#");
    press(Qt::Key_Backspace);
    press(Qt::Key_Return);
    saveRender(app->mainWindow().grab().toImage(),
               QStringLiteral("composer-sending-") + QString::fromLatin1(field().name));
    EXPECT_EQ(model().composerDraft(), pressed);
    EXPECT_EQ(QApplication::focusWidget(), input);
    EXPECT_EQ(model().activeFocusTarget(), field().target);
    EXPECT_EQ(model().openThreadID(), open);
    // Neither `e` (archive) nor `#` (trash) acted on the conversation.
    EXPECT_FALSE(model().undoState());
    EXPECT_TRUE(
        harness.controlPlane.requestsTo(QStringLiteral("/api/actions/thread-mutate")).isEmpty());

    gate->open();
    if (!refused()) {
        ASSERT_TRUE(waitUntil([&] { return !model().composerDraft(); }));
        ASSERT_EQ(drafts.sentMails().size(), 1);
        EXPECT_EQ(drafts.sentMails().first()[QStringLiteral("plain_text_body")].toString(),
                  pressed.plainTextBody);
        return;
    }
    // Handed back as it was, the keyboard in the same field: typing lands again.
    ASSERT_TRUE(waitUntil([&] { return !model().composerSending(); }));
    EXPECT_EQ(model().composerDraft(), pressed);
    EXPECT_EQ(send->accessibleName(), QStringLiteral("Send"));
    EXPECT_EQ(QApplication::focusWidget(), input);
    type("x");
    EXPECT_TRUE(field().text(*model().composerDraft()).contains(QStringLiteral("ann@example.comx")))
        << field().text(*model().composerDraft()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachFieldSentOrRefused, ComposerSendingTest,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(fields[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "Refused" : "Sent");
                         });

// The user sends and types on, as fast as they type, while the answer comes and closes the
// composer: none of the sentence runs a command on the list it lands on (no star, no archive of
// the conversation replied to or of the one that moved up, no snooze prompt, no move of the
// selection), whether the answer waits or comes at once. Part of the sentence goes into the
// composer before the answer lands (a new line typed into the body is no way out of it), the rest
// after, a Backspace among it.
struct Sentence {
    const char *name;
    const char *beforeTheAnswer;
    const char *afterIt;
};

const Sentence sentences[] = {
    {"Letters", " PS: s", "ee these notes"},
    {"NewLine", "!\n", "ps see these notes"},
    {"Backspace", " PS: x", "\bsee these notes"},
};

void PrintTo(const Sentence &sentence, std::ostream *out) {
    *out << sentence.name;
}

class TypingThroughTheAnswerTest
    : public LiveComposerTest,
      public ::testing::WithParamInterface<std::tuple<Sentence, bool>> {
protected:
    const Sentence &sentence() const { return std::get<0>(GetParam()); }
    bool held() const { return std::get<1>(GetParam()); }
};

TEST_P(TypingThroughTheAnswerTest, TheRestOfTheSentenceRunsNoCommand) {
    ASSERT_NO_FATAL_FAILURE(openReplyByKeys());
    type("Thanks");
    const QList<ThreadSummary> listed = model().visibleThreads();
    const std::optional<QString> selected = selectedID();
    if (held())
        drafts.holdSendAnswers(gate);
    press(Qt::Key_Return, Qt::ControlModifier);
    const auto closed = [&] {
        return !model().composerDraft() && !EventMonitor::isEditableTextFocused();
    };
    // Answered at once, the composer is gone before the next letter.
    if (!held()) {
        ASSERT_TRUE(waitUntil(closed));
    }
    type(sentence().beforeTheAnswer);
    if (held()) {
        ASSERT_TRUE(waitUntil([&] {
            return !harness.controlPlane.requestsTo(FakeControlPlane::sendPath()).isEmpty();
        }));
        EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("being sent")))
            << model().statusMessage().toStdString();
        gate->open();
    }
    // The answer lands between two keys: the composer closes and the list has the keyboard.
    ASSERT_TRUE(waitUntil(closed));
    type(sentence().afterIt);

    ASSERT_EQ(drafts.sentMails().size(), 1);
    EXPECT_EQ(drafts.sentMails().first()[QStringLiteral("plain_text_body")].toString(),
              QStringLiteral("Thanks"));
    EXPECT_TRUE(
        harness.controlPlane.requestsTo(QStringLiteral("/api/actions/thread-mutate")).isEmpty());
    EXPECT_FALSE(model().undoState());
    EXPECT_FALSE(model().actionPromptKind());
    EXPECT_EQ(model().visibleThreads(), listed);
    EXPECT_EQ(selectedID(), selected);
    // After a pause the keys are commands again.
    const auto typedLast = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] {
        return std::chrono::steady_clock::now() - typedLast > EventMonitor::defaultTypingPause;
    }));
    press(Qt::Key_J);
    press(Qt::Key_K);
    EXPECT_FALSE(model().actionPromptKind());
    press(Qt::Key_H);
    EXPECT_TRUE(waitUntil([&] { return model().actionPromptKind().has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(HeldOrAnsweredAtOnce, TypingThroughTheAnswerTest,
                         ::testing::Combine(::testing::ValuesIn(sentences), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Held" : "AtOnce");
                         });

// Down held in the body while the send's answer closes the composer: its repeats move nothing on
// the list the keyboard lands on, however long it is held. Let go and pressed again after a
// pause, Down moves the selection.
TEST_F(LiveComposerTest, ADownHeldAsTheAnswerClosesTheComposerMovesNothing) {
    ASSERT_NO_FATAL_FAILURE(openReplyByKeys());
    type("Thanks");
    drafts.holdSendAnswers(gate);
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return !harness.controlPlane.requestsTo(FakeControlPlane::sendPath()).isEmpty(); }));
    const std::optional<QString> selected = selectedID();
    ASSERT_TRUE(selected);
    {
        HeldKey held(*window(), Qt::Key_Down);
        held.repeat(RepeatShape::marked, 3);
        gate->open();
        ASSERT_TRUE(waitUntil(
            [&] { return !model().composerDraft() && !EventMonitor::isEditableTextFocused(); }));
        held.repeat(RepeatShape::marked, 3);
        const auto closedAt = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil([&] {
            return std::chrono::steady_clock::now() - closedAt > EventMonitor::defaultTypingPause;
        }));
        held.repeat(RepeatShape::marked, 3);
        EXPECT_EQ(selectedID(), selected);
    }
    EXPECT_EQ(selectedID(), selected);
    press(Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return selectedID() != selected; }));
}

// Send pressed behind a save the backend refused asks for that save again. Refused again, the
// composer is handed back at once as it was, Send reads "Send" again, the status line says why,
// and typing lands; pressed again, it asks again. Saved this time, the reply goes as pressed.
class RefusedSaveSendTest : public LiveComposerTest, public ::testing::WithParamInterface<bool> {
protected:
    bool savedOnRetry() const { return GetParam(); }
};

TEST_P(RefusedSaveSendTest, SendBehindARefusedSaveConcludes) {
    const QString table = QStringLiteral("drafts");
    const QString reason = QStringLiteral("the account is not linked");
    harness.gateway->failTable(table, gatewayError(403, QStringLiteral("42501"), reason));
    ASSERT_NO_FATAL_FAILURE(openReplyByKeys());
    QWidget *body = composer()->bodyEditor();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == body; }));
    type("Hello");
    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage().startsWith(QStringLiteral("The draft could not be saved: "));
    })) << model().statusMessage().toStdString();
    if (savedOnRetry())
        harness.gateway->clearFailure(table);
    const Draft pressed = *model().composerDraft();
    ASSERT_TRUE(pressed.plainTextBody.contains(QStringLiteral("Hello")));
    AppButton *send = composer()->header()->sendButton();

    press(Qt::Key_Return, Qt::ControlModifier);
    if (savedOnRetry()) {
        ASSERT_TRUE(waitUntil([&] { return !model().composerDraft(); }));
        ASSERT_EQ(drafts.sentMails().size(), 1);
        EXPECT_EQ(drafts.sentMails().first()[QStringLiteral("plain_text_body")].toString(),
                  pressed.plainTextBody);
        return;
    }
    const QString notSent = QStringLiteral("The draft could not be saved, so it was not sent: ");
    const auto handedBack = [&] {
        return model().statusMessage().startsWith(notSent) && !model().composerSending();
    };
    ASSERT_TRUE(waitUntil(handedBack)) << model().statusMessage().toStdString();
    EXPECT_TRUE(model().statusMessage().contains(reason));
    // Send is the plain button again, and the fields take changes.
    EXPECT_EQ(send->accessibleName(), QStringLiteral("Send"));
    EXPECT_TRUE(send->text().isEmpty()) << send->text().toStdString();
    EXPECT_FALSE(composer()->bodyEditor()->isLocked());
    EXPECT_FALSE(composer()->subjectRow()->textField()->isLocked());
    EXPECT_EQ(model().composerDraft(), pressed);
    EXPECT_EQ(QApplication::focusWidget(), body);
    EXPECT_TRUE(drafts.sentMails().isEmpty());
    type("x");
    EXPECT_TRUE(model().composerDraft()->plainTextBody.contains(QStringLiteral("Hellox")))
        << model().composerDraft()->plainTextBody.toStdString();

    // Pressed again: the save is asked for again and the press ends the same way.
    const qsizetype saves = harness.gateway->requestsTo(table).size();
    model().setStatusMessage(QStringLiteral("before"));
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(handedBack)) << model().statusMessage().toStdString();
    EXPECT_GT(harness.gateway->requestsTo(table).size(), saves);
    EXPECT_EQ(send->accessibleName(), QStringLiteral("Send"));
    EXPECT_FALSE(composer()->bodyEditor()->isLocked());
    EXPECT_TRUE(drafts.sentMails().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(RefusedAgainOrSaved, RefusedSaveSendTest, ::testing::Bool(),
                         [](const auto &info) {
                             return std::string(info.param ? "SavedOnRetry" : "RefusedAgain");
                         });

} // namespace composer_sending_test
} // namespace kestrevale::testing
