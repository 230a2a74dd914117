// The model's own catalog through the resolver: the strokes the catalog writes resolve to its
// commands in the modes and zones it names, and mod+z in a text input is the input's own undo
// unless the app has something to undo.
#include "app_model/AppModelHarness.h"
#include "keyboard/ShortcutResolver.h"

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace catalog_routing_test {

class CatalogRoutingTest : public ::testing::Test {
protected:
    CatalogRoutingTest() : model(harness.makeModel()) {
        LinkedAccount account;
        account.id = QStringLiteral("acc-1");
        account.emailAddress = QStringLiteral("a@x.test");
        model.setAccounts({account});
        ThreadSummary thread;
        thread.id = QStringLiteral("t1");
        thread.linkedAccountID = account.id;
        thread.lastMessageAt = QStringLiteral("2026-03-01T12:00:00Z");
        thread.labels = {QStringLiteral("INBOX")};
        model.setThreads({thread});
        model.reconcileSelection();
    }

    // What the resolver makes of one stroke typed after `pending`.
    QString resolve(const QString &stroke, FocusedZone zone, bool editable,
                    const QStringList &pending = {}) {
        // The root view hands the router the model's own zone.
        model.setFocusedZone(zone);
        const ShortcutMatch match = resolveShortcut(
            model.eventMonitorCommands(), ShortcutContext{zone, model.mode()}, pending,
            KeyStroke::fromText(stroke).combo, [editable] { return editable; });
        QString text = rawValue(match.resolution);
        if (match.command)
            text += QLatin1Char(':') + rawValue(match.command->id);
        return text;
    }

    AppModelHarness harness{HarnessMode::demo};
    DesktopAppModel &model;
};

TEST_F(CatalogRoutingTest, TheCatalogsStrokesReachItsCommands) {
    EXPECT_EQ(resolve("e", FocusedZone::threadList, false), "handled:archive");
    EXPECT_EQ(resolve("shift+e", FocusedZone::threadList, false), "disabled");
    EXPECT_EQ(resolve("g", FocusedZone::threadList, false), "pending");
    EXPECT_EQ(resolve("i", FocusedZone::threadList, false, {"g"}), "handled:goToInbox");
    EXPECT_EQ(resolve("mod+1", FocusedZone::threadList, false), "handled:switchAccount1");
    EXPECT_EQ(resolve("mod+k", FocusedZone::composerBody, true), "handled:openCommandPalette");
    // Rail hidden: the arrow key goes on to the list.
    EXPECT_EQ(resolve("arrowleft", FocusedZone::threadList, false), "ignored");
    EXPECT_EQ(resolve("arrowright", FocusedZone::threadList, false), "handled:openMailboxRail");
    // Typing letters into the search field stays typing.
    EXPECT_EQ(resolve("e", FocusedZone::searchField, true), "ignored");
}

TEST_F(CatalogRoutingTest, ModZInATextInputUndoesTheAppOnlyWithSomethingToUndo) {
    EXPECT_EQ(resolve("mod+z", FocusedZone::threadList, false), "disabled");
    EXPECT_EQ(resolve("mod+z", FocusedZone::composerBody, true), "ignored");
    EXPECT_EQ(resolve("mod+z", FocusedZone::searchField, true), "ignored");

    model.setUndoState(
        UndoState{.threadID = QStringLiteral("t1"), .operationLabel = QStringLiteral("archive")});
    EXPECT_EQ(resolve("mod+z", FocusedZone::composerBody, true), "handled:undo");
    EXPECT_EQ(resolve("mod+z", FocusedZone::threadList, false), "handled:undo");
}

} // namespace catalog_routing_test
