// A key that opens a text surface and the letters typed right after it, handed to the window as a
// screen reader's bridge hands them when its registry answers late: the copies of all of them
// posted at once, ahead of the turn in which the surface's input takes the keyboard. Every letter
// lands in that input, in the order typed; none reaches the list.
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

} // namespace keys_ahead_test
