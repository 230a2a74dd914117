// A read of the mailbox changes what the lists hold while the user is typing somewhere: the demo
// application driven by keys through its window, with the model's threads replaced as a read
// replaces them. The surface being typed in stays, keeps the keyboard and gets every letter.
#include "app_model/DesktopAppModel.h"
#include "design/FocusableTextEditor.h"
#include "shell/MainWindow.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/FocusRing.h"
#include "support/WidgetRender.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/list/ThreadListEmptyState.h"
#include "workspace/list/ThreadTableView.h"
#include "workspace/reader/ThreadDetailView.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace outside_changes_test {

class OutsideChangesTest : public DemoWindowTest {
public:
    // What a read of the mailbox does once the backend no longer lists the thread.
    void readWithout(const QString &threadID) {
        QList<ThreadSummary> threads = model().threads();
        threads.removeIf([&](const ThreadSummary &each) { return each.id == threadID; });
        model().setThreads(std::move(threads));
        model().reconcileSelection();
    }
    // A read that brings the same threads again.
    void readAgain() {
        model().setThreads(QList<ThreadSummary>(model().threads()));
        model().reconcileSelection();
    }
};

TEST_F(OutsideChangesTest, AReplyBeingTypedStaysWhenItsConversationLeavesTheList) {
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model().openThreadID() && shown<ThreadDetailView>(); }));
    const QString open = *model().openThreadID();
    press(Qt::Key_R);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::composerBody); }));
    type("Hel");

    readWithout(open);
    type("lo e");

    ASSERT_TRUE(model().composerDraft());
    EXPECT_TRUE(model().composerDraft()->plainTextBody.startsWith(QStringLiteral("Hello e")))
        << model().composerDraft()->plainTextBody.toStdString();
    EXPECT_TRUE(focusedOn(DesktopFocusTarget::composerBody));
    EXPECT_EQ(model().openThreadID(), open);
    ThreadDetailView *reader = shown<ThreadDetailView>();
    ASSERT_TRUE(reader);
    // No archive ran on the conversation now at the top of the list.
    EXPECT_FALSE(model().undoState());
    saveRender(window().grab().toImage(), QStringLiteral("outside-changes-reply-out-of-view"));

    // Closed by the user, the reader follows the list and the list has the keyboard.
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] {
        return !model().openThreadID() && focusedOn(DesktopFocusTarget::threadList);
    })) << describe(QApplication::focusWidget())
        << " open " << model().openThreadID().has_value() << " composer "
        << model().composerDraft().has_value() << " target "
        << (model().activeFocusTarget() ? rawValue(*model().activeFocusTarget()).toStdString()
                                        : "none");
}

TEST_F(OutsideChangesTest, ANewMessageInAnEmptyViewStaysThroughARead) {
    // `g #` goes to the trash, which the demo keeps empty.
    press(Qt::Key_G);
    press(Qt::Key_NumberSign, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return model().visibleThreads().isEmpty(); }));
    press(Qt::Key_C);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::composerRecipients); }));
    type("ann@example.c");

    readAgain();
    type("om");

    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->to, QStringList{QStringLiteral("ann@example.com")});
    EXPECT_TRUE(focusedOn(DesktopFocusTarget::composerRecipients));
    EXPECT_EQ(window().findChildren<ComposerView *>().size(), 1);
}

// A read empties the view shown, and the user starts a new message: once the empty state (which
// stands for the list) has the keyboard, or at once, before the list has caught up with the
// read. The keyboard goes to the new message's To field and the address typed next is the
// field's, never keys of the empty list.
struct NewMessageInEmptiedView {
    const char *name;
    void (*open)(OutsideChangesTest &);
    bool afterTheListShowsTheRead;
};

class NewMessageInEmptiedViewTest : public OutsideChangesTest,
                                    public ::testing::WithParamInterface<NewMessageInEmptiedView> {
};

TEST_P(NewMessageInEmptiedViewTest, TheAddressLandsInTheToField) {
    ASSERT_FALSE(model().visibleThreads().isEmpty());
    model().setThreads({});
    model().reconcileSelection();
    if (GetParam().afterTheListShowsTheRead) {
        ASSERT_TRUE(waitUntil([&] {
            auto *empty = shown<ThreadListEmptyState>();
            return empty && empty->hasFocus();
        })) << describe(QApplication::focusWidget());
    }

    GetParam().open(*this);
    ASSERT_FALSE(HasFatalFailure());
    type("ann@example.com");

    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->to, QStringList{QStringLiteral("ann@example.com")});
    EXPECT_TRUE(focusedOn(DesktopFocusTarget::composerRecipients))
        << describe(QApplication::focusWidget());
    // Nothing of the address ran as a key of the list.
    EXPECT_EQ(model().selectedMailboxView(), MailboxView::inbox());
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_FALSE(model().actionPromptKind());
    EXPECT_EQ(window().findChildren<ComposerView *>().size(), 1);
}

void pressCompose(OutsideChangesTest &test) {
    test.press(Qt::Key_C);
}

void composeFromThePalette(OutsideChangesTest &test) {
    test.press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return test.focusedOn(DesktopFocusTarget::commandPaletteQuery); }));
    test.type("compose");
    test.press(Qt::Key_Return);
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, NewMessageInEmptiedViewTest,
    ::testing::Values(NewMessageInEmptiedView{"KeyAsTheReadLands", pressCompose, false},
                      NewMessageInEmptiedView{"KeyOnTheEmptyList", pressCompose, true},
                      NewMessageInEmptiedView{"PaletteOnTheEmptyList", composeFromThePalette,
                                              true}),
    [](const ::testing::TestParamInfo<NewMessageInEmptiedView> &info) {
        return std::string(info.param.name);
    });

TEST_F(OutsideChangesTest, TypingInAnOverlayOverTheReaderGoesOnWhenTheReaderCloses) {
    const struct {
        const char *name;
        std::function<void(OutsideChangesTest &)> open;
        DesktopFocusTarget field;
        std::function<QString(DesktopAppModel &)> typed;
    } cases[] = {
        {"palette", [](OutsideChangesTest &test) { test.press(Qt::Key_K, Qt::ControlModifier); },
         DesktopFocusTarget::commandPaletteQuery,
         [](DesktopAppModel &model) { return model.commandQuery(); }},
        {"snooze prompt", [](OutsideChangesTest &test) { test.press(Qt::Key_H); },
         DesktopFocusTarget::actionPromptInput,
         [](DesktopAppModel &model) { return model.actionPromptQuery(); }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return model().openThreadID() && shown<ThreadDetailView>(); }));
        each.open(*this);
        ASSERT_TRUE(waitUntil([&] { return focusedOn(each.field); }));
        // Typed over whatever the field opened with.
        press(Qt::Key_A, Qt::ControlModifier);
        type("ar");

        readWithout(*model().openThreadID());
        ASSERT_FALSE(model().openThreadID());
        QCoreApplication::processEvents();
        type("ch");

        EXPECT_EQ(each.typed(model()), QStringLiteral("arch"));
        EXPECT_TRUE(focusedOn(each.field));
        press(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::threadList); }));
    }
}

} // namespace outside_changes_test
