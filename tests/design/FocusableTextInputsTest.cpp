/*
 * Tests the focusable text field and editor against a window focus coordinator and a caller-owned
 * text binding. The fixture builds one FocusTestWindow, one coordinator and one BoundText;
 * addInput places an input in the window, hands it the coordinator and a focus target, and binds
 * it to BoundText, which logs every text written back. The tests check that typing writes through
 * the binding while refresh pulls the caller's value in without echoing it or losing the caret,
 * which command keys reach callbacks or pass on to the window, and how focus changes are reported
 * to the coordinator and to callbacks.
 */
#include "design/AppPalette.h"
#include "design/ColorScheme.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "design/WindowFocusCoordinator.h"

#include "FocusTestWindow.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrevale;
using kestrevale::testing::FocusTestWindow;

namespace focusable_text_inputs_test {

// The caller's side of the binding: the text it owns and every write it received.
struct BoundText {
    // The value the binding's getter returns; tests set it directly to mimic the owner changing
    // the text.
    QString value;
    // Each text passed to the setter, in order, so echoes and per-keystroke writes can be counted.
    QStringList writes;

    // Both lambdas capture this, so the BoundText must outlive every input holding its binding.
    TextBinding binding() {
        return {[this] { return value; },
                [this](const QString &text) {
                    value = text;
                    writes.append(text);
                }};
    }
};

class FocusableTextInputsTest : public ::testing::Test {
protected:
    // Every input added this way shares the fixture's single coordinator and binding.
    template <typename Input> Input *addInput(DesktopFocusTarget target) {
        auto *input = window->add<Input>();
        input->setFocusCoordinator(&coordinator);
        input->setFocusTarget(target);
        input->setTextBinding(bound.binding());
        return input;
    }

    BoundText bound;
    WindowFocusCoordinator coordinator;
    // Declared last, so it is destroyed first, taking its inputs with it while the coordinator and
    // binding they point at still exist.
    std::unique_ptr<FocusTestWindow> window = std::make_unique<FocusTestWindow>();
};

TEST_F(FocusableTextInputsTest, FieldTypingWritesTheBindingAndAnEqualUpdateKeepsTheCaret) {
    auto *field = addInput<FocusableTextField>(DesktopFocusTarget::searchField);
    ASSERT_TRUE(window->showActive());
    field->setFocus();

    QTest::keyClicks(field, "abc");
    EXPECT_EQ(bound.value, "abc");
    // Each keystroke writes the whole text so far, so three keys give three writes.
    EXPECT_EQ(bound.writes, QStringList({"a", "ab", "abc"}));

    // Selects one character from position 1, which is "b".
    field->setSelection(1, 1);
    field->refresh(); // the owner's state changed elsewhere; the text did not
    // An unchanged value must leave the selection and undo history as they were.
    EXPECT_EQ(field->selectionStart(), 1);
    EXPECT_EQ(field->selectedText(), "b");
    EXPECT_TRUE(field->isUndoAvailable());

    bound.value = "xyz";
    field->refresh();
    EXPECT_EQ(field->text(), "xyz");
    EXPECT_EQ(bound.writes.size(), 3); // an update from the binding is not echoed back
}

TEST_F(FocusableTextInputsTest, InputsWithoutABindingKeepTheirCallersText) {
    auto *field = window->add<FocusableTextField>();
    auto *editor = window->add<FocusableTextEditor>();
    field->setText("typed by the caller");
    editor->setPlainText("also the caller's");
    ASSERT_TRUE(window->showActive()); // showing refreshes both
    EXPECT_EQ(field->text(), "typed by the caller");
    EXPECT_EQ(editor->toPlainText(), "also the caller's");
}

TEST_F(FocusableTextInputsTest, TextIsDrawnInThePrimaryTextColourOfTheAppearance) {
    auto *field = window->add<FocusableTextField>();
    auto *editor = window->add<FocusableTextEditor>();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        setPreferredColorScheme(window.get(), scheme);
        window->grab();
        const QColor expected = AppPalette::primaryText().resolve(scheme);
        EXPECT_EQ(field->palette().color(QPalette::Text), expected);
        EXPECT_EQ(editor->palette().color(QPalette::Text), expected);
    }
}

// Table-driven: each key is sent once with callbacks set and once with them cleared.
TEST_F(FocusableTextInputsTest, FieldSendsItsCommandKeysToCallbacksOnlyWhenSet) {
    enum Callback { none, moveUp, moveDown, confirm, cancel };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Callback expected;
    };
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, moveUp},
        {Qt::Key_Down, Qt::NoModifier, moveDown},
        {Qt::Key_Return, Qt::NoModifier, confirm},
        {Qt::Key_Enter, Qt::KeypadModifier, confirm},
        {Qt::Key_Escape, Qt::NoModifier, cancel},
        {Qt::Key_Return, Qt::ControlModifier, none}, // mod+enter belongs to the app's shortcuts
        {Qt::Key_Up, Qt::ShiftModifier, none},       // extends the selection
    };
    auto *field = addInput<FocusableTextField>(DesktopFocusTarget::commandPaletteQuery);
    ASSERT_TRUE(window->showActive());
    field->setFocus();

    // The second pass installs empty std::function values, which count as unset, so every key must
    // then behave as in a plain field.
    for (const bool withCallbacks : {true, false}) {
        Callback called = none;
        const auto record = [&](Callback which) -> std::function<void()> {
            if (!withCallbacks)
                return {};
            // Captures called by reference; the lambda is replaced on the next pass while called
            // is still alive.
            return [&called, which] { called = which; };
        };
        field->setOnMoveUp(record(moveUp));
        field->setOnMoveDown(record(moveDown));
        field->setOnConfirm(record(confirm));
        field->setOnCancel(record(cancel));

        for (const Case &row : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "key " << row.key << " modifiers " << row.modifiers.toInt()
                         << " with callbacks " << withCallbacks);
            called = none;
            window->unhandledKeys.clear();
            // A fresh spy per row, so each count covers one key press.
            QSignalSpy returnPressed(field, &QLineEdit::returnPressed);

            QTest::keyClick(field, row.key, row.modifiers);

            const Callback expected = withCallbacks ? row.expected : none;
            EXPECT_EQ(called, expected);
            // A key that reached a callback is swallowed: it never gets to the window and does not
            // fire returnPressed.
            const bool swallowed = expected != none;
            // A plain field lets these keys go on to its window (Return after announcing itself).
            EXPECT_EQ(window->unhandledKeys.empty(), swallowed);
            // returnPressed fires once only for a Return or Enter no callback took, Ctrl+Return
            // included; Up, Down and Escape never fire it.
            EXPECT_EQ(returnPressed.count(), row.key != Qt::Key_Up && row.key != Qt::Key_Down &&
                                                     row.key != Qt::Key_Escape && !swallowed
                                                 ? 1
                                                 : 0);
        }
    }
}

TEST_F(FocusableTextInputsTest, FieldReportsFocusAndItsPlaceholderNamesIt) {
    auto *field = addInput<FocusableTextField>(DesktopFocusTarget::actionPromptInput);
    field->setPlaceholder("Snooze until…");
    field->setObjectName("inbox.actionPrompt.input");
    auto *button = window->add<QPushButton>();
    QList<bool> reports;
    field->setOnFocusChange([&reports](bool focused) { reports.append(focused); });
    ASSERT_TRUE(window->showActive());
    // Focus starts on the button and the reports are cleared, so only the click and the move back
    // are recorded.
    button->setFocus();
    reports.clear();

    // The click makes the field's target current; moving focus to the button clears it to none.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::actionPromptInput);
    button->setFocus();
    EXPECT_EQ(coordinator.currentTarget(), std::nullopt);
    EXPECT_EQ(reports, QList<bool>({true, false}));

    EXPECT_EQ(field->placeholderText(), "Snooze until…");
    // With no name set, the placeholder becomes the accessible name.
    EXPECT_EQ(field->accessibleName(), "Snooze until…");
}

TEST_F(FocusableTextInputsTest, SwitchingWindowsIsNoFocusChange) {
    auto *field = addInput<FocusableTextField>(DesktopFocusTarget::searchField);
    QList<bool> reports;
    field->setOnFocusChange([&reports](bool focused) { reports.append(focused); });
    ASSERT_TRUE(window->showActive());
    field->setFocus();
    ASSERT_EQ(reports, QList<bool>({true}));

    FocusTestWindow other;
    ASSERT_TRUE(other.showActive());
    // Activating another window does not clear the current target or report a focus loss.
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    coordinator.requestFocus(DesktopFocusTarget::composerBody); // stays pending while away
    ASSERT_TRUE(window->showActive());

    // Back in the first window, nothing new is reported, and the request made while away is still
    // pending rather than applied.
    EXPECT_EQ(reports, QList<bool>({true}));
    EXPECT_EQ(coordinator.pendingTarget(), DesktopFocusTarget::composerBody);
}

TEST_F(FocusableTextInputsTest, EditorEscapeCancelsAndReturnStartsANewLine) {
    auto *editor = addInput<FocusableTextEditor>(DesktopFocusTarget::composerBody);
    int cancels = 0;
    editor->setOnCancel([&cancels] { ++cancels; });
    ASSERT_TRUE(window->showActive());
    editor->setFocus();

    QTest::keyClicks(editor, "Hi");
    // Return inserts a newline into the editor instead of acting as a command.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "there");
    QTest::keyClick(editor, Qt::Key_Escape);

    // Escape went to the cancel callback once, changed no text, and did not reach the window.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(bound.value, "Hi\nthere");
    EXPECT_TRUE(window->unhandledKeys.empty());

    // With the callback cleared, Escape is no longer swallowed and goes on to the window.
    editor->setOnCancel(nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(window->unhandledKeys, std::vector<int>{Qt::Key_Escape});
    EXPECT_EQ(bound.value, "Hi\nthere");
}

TEST_F(FocusableTextInputsTest, EditorKeepsTheCaretAndItsAccessibleValueFollowsTheText) {
    auto *editor = addInput<FocusableTextEditor>(DesktopFocusTarget::composerBody);
    ASSERT_TRUE(window->showActive());
    editor->setFocus();
    const auto accessibleValue = [editor] {
        // Reads the Value text of the editor's accessible interface.
        return QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Value);
    };

    QTest::keyClicks(editor, "Dear team");
    EXPECT_EQ(accessibleValue(), "Dear team");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(4);
    editor->setTextCursor(cursor);

    editor->refresh();
    // Refreshing with an unchanged value keeps the caret at position 4.
    EXPECT_EQ(editor->textCursor().position(), 4);

    bound.value = "Dear all";
    editor->refresh();
    EXPECT_EQ(editor->toPlainText(), "Dear all");
    EXPECT_EQ(accessibleValue(), "Dear all");
    // Only the nine keystrokes wrote back; the refresh to "Dear all" was not echoed.
    EXPECT_EQ(bound.writes, QStringList({"D", "De", "Dea", "Dear", "Dear ", "Dear t", "Dear te",
                                         "Dear tea", "Dear team"}));
}

TEST_F(FocusableTextInputsTest, EditorRegistersAndReportsFocusLikeTheField) {
    auto *editor = addInput<FocusableTextEditor>(DesktopFocusTarget::composerBody);
    auto *subject = addInput<FocusableTextField>(DesktopFocusTarget::composerSubject);
    ASSERT_TRUE(window->showActive());
    subject->setFocus();

    // The request moves application focus from the subject field to the editor, and the
    // coordinator records the body as current.
    coordinator.requestFocus(DesktopFocusTarget::composerBody);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::composerBody);

    // Deleting the editor must unregister its target, so the coordinator can no longer report it
    // as current.
    delete editor;
    EXPECT_FALSE(coordinator.isRegistered(DesktopFocusTarget::composerBody));
    EXPECT_NE(coordinator.currentTarget(), DesktopFocusTarget::composerBody);
}

} // namespace focusable_text_inputs_test
