// A key that opens a text surface and the letters typed right after it, handed to the window as a
// screen reader's bridge hands them when its registry answers late: the copies of all of them
// posted at once, ahead of the turn in which the surface's input takes the keyboard. Every letter
// lands in that input, in the order typed; none reaches the list. And the keys delivered with a
// field's own key that sends the keyboard back to the list act there.
#include "app_model/DesktopAppModel.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/BridgeKeyCopies.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace keys_ahead_test {

struct OpenAndType {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *text;
    DesktopFocusTarget input;
};

void PrintTo(const OpenAndType &step, std::ostream *out) {
    *out << step.name;
}

class KeysAheadTest : public DemoWindowTest, public ::testing::WithParamInterface<OpenAndType> {};

TEST_P(KeysAheadTest, EveryLetterReachesTheInputItsKeyOpened) {
    const OpenAndType &step = GetParam();
    const int selected = model().visibleThreads().size();
    ASSERT_GT(selected, 0);
    const QString before = model().selectedThreadID().value_or(QString());

    postAsTheBridge(handle(), struck(step.key, step.modifiers) + typed(step.text));

    const QString expected = QString::fromLatin1(step.text);
    const auto inputText = [] {
        const auto *field = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
        return field ? field->text() : QStringLiteral("<no field has the keyboard>");
    };
    EXPECT_TRUE(waitUntil([&] { return focusedOn(step.input) && inputText() == expected; }))
        << "the input reads \"" << inputText().toStdString() << "\"";
    // Nothing of it went to the list as its own keys.
    EXPECT_EQ(model().visibleThreads().size(), selected);
    if (step.input != DesktopFocusTarget::composerRecipients) {
        EXPECT_EQ(model().selectedThreadID().value_or(QString()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachOpeningKey, KeysAheadTest,
    ::testing::Values(OpenAndType{"Search", Qt::Key_Slash, Qt::NoModifier, "relay",
                                  DesktopFocusTarget::searchField},
                      OpenAndType{"NewMessage", Qt::Key_C, Qt::NoModifier, "pat@example.com",
                                  DesktopFocusTarget::composerRecipients},
                      OpenAndType{"Palette", Qt::Key_K, Qt::ControlModifier, "reply all",
                                  DesktopFocusTarget::commandPaletteQuery}),
    [](const ::testing::TestParamInfo<OpenAndType> &info) { return std::string(info.param.name); });

struct LeaveAndAct {
    const char *name;
    Qt::Key leave;
};

void PrintTo(const LeaveAndAct &step, std::ostream *out) {
    *out << step.name;
}

class LeavesTheSearchTest : public DemoWindowTest,
                            public ::testing::WithParamInterface<LeaveAndAct> {};

// Escape or Return in the search field (the field's own keys, no command of the catalog) with a
// list key delivered in the same batch: the key waits for the keyboard to reach the list, and
// archives what the query found; the query keeps what was typed.
TEST_P(LeavesTheSearchTest, AListKeyDeliveredWithTheFieldsOwnKeyActsOnWhatTheQueryFound) {
    press(Qt::Key_Slash);
    type("relay");
    ASSERT_TRUE(waitUntil([&] {
        return model().searchQuery() == QStringLiteral("relay") &&
               model().visibleThreads().size() == 1;
    })) << model().visibleThreads().size()
        << " threads listed";
    const QString found = model().visibleThreads().first().id;

    postAsTheBridge(handle(), struck(GetParam().leave) + typed("e"));
    EXPECT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::threadList); }));
    EXPECT_TRUE(waitUntil([&] { return model().visibleThreads().isEmpty(); }))
        << model().visibleThreads().size() << " threads listed";
    const std::optional<ThreadSummary> thread = model().threadByID(found);
    ASSERT_TRUE(thread.has_value());
    EXPECT_FALSE(thread->labels.contains(QStringLiteral("INBOX")));
    EXPECT_EQ(model().searchQuery().toStdString(), "relay");
}

INSTANTIATE_TEST_SUITE_P(EachWayOut, LeavesTheSearchTest,
                         ::testing::Values(LeaveAndAct{"Escape", Qt::Key_Escape},
                                           LeaveAndAct{"Return", Qt::Key_Return}),
                         [](const ::testing::TestParamInfo<LeaveAndAct> &info) {
                             return std::string(info.param.name);
                         });

struct CloseAndMove {
    const char *name;
    Qt::Key open;
    Qt::KeyboardModifiers modifiers;
    DesktopFocusTarget input;
};

void PrintTo(const CloseAndMove &step, std::ostream *out) {
    *out << step.name;
}

class EscapeOutOfTest : public DemoWindowTest,
                        public ::testing::WithParamInterface<CloseAndMove> {};

// Escape out of a surface with a list key delivered in the same batch: the key moves the
// selection on the list the keyboard went back to, rather than going into the surface as it
// closes.
TEST_P(EscapeOutOfTest, AListKeyDeliveredWithItActsOnTheList) {
    const CloseAndMove &step = GetParam();
    ASSERT_GE(model().visibleThreads().size(), 3);
    const auto selectedRow = [&] {
        const QString selected = model().selectedThreadID().value_or(QString());
        const QList<ThreadSummary> &rows = model().visibleThreads();
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (rows[row].id == selected)
                return row;
        }
        return qsizetype(-1);
    };
    // Where Escape alone leaves the selection.
    press(step.open, step.modifiers);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(step.input); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::threadList); }));
    const qsizetype left = selectedRow();
    ASSERT_GE(left, 0);

    press(step.open, step.modifiers);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(step.input); }));
    postAsTheBridge(handle(), struck(Qt::Key_Escape) + typed("j"));
    EXPECT_TRUE(waitUntil([&] {
        return focusedOn(DesktopFocusTarget::threadList) && selectedRow() == left + 1;
    })) << "row "
        << selectedRow() << " selected, Escape alone left row " << left;
}

INSTANTIATE_TEST_SUITE_P(EachSurface, EscapeOutOfTest,
                         ::testing::Values(CloseAndMove{"Palette", Qt::Key_K, Qt::ControlModifier,
                                                        DesktopFocusTarget::commandPaletteQuery},
                                           CloseAndMove{"SnoozePrompt", Qt::Key_H, Qt::NoModifier,
                                                        DesktopFocusTarget::actionPromptInput},
                                           CloseAndMove{"NewMessage", Qt::Key_C, Qt::NoModifier,
                                                        DesktopFocusTarget::composerRecipients}),
                         [](const ::testing::TestParamInfo<CloseAndMove> &info) {
                             return std::string(info.param.name);
                         });

} // namespace keys_ahead_test
