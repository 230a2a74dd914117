/*
 * Checks the app model's shortcut catalog against a hand-written table. The table covers each of
 * the forty fixed commands' title, flags, keys, modes and zones, and what its availability reports
 * in every mode and zone it admits. That check runs twice: once with nothing loaded, and once with
 * a selected conversation, a draft, a pending undo and an expanded rail. Account switch rows
 * follow the fixed rows, one per account for at most nine accounts. Other tests show that titles
 * track the target conversation, that the list is reused until something changes, that a switch
 * row keeps the account it was built for, and that rows kept past the model's destruction do
 * nothing.
 */
#include "app_model/AppModelHarness.h"
#include "app_model/CatalogTestSupport.h"

#include <QSignalSpy>

namespace kestrevale::testing {
namespace command_catalog_test {

// The texts describe() returns. selectFirst is what the conversation commands report when there is
// no target conversation.
const QString available = QStringLiteral("available");
const QString hidden = QStringLiteral("hidden");
const QString selectFirst = QStringLiteral("Select a conversation first.");

// One row of catalogTable per fixed command. checkTable compares the row at index i with the
// command at index i of commands(), so the order matters as much as the fields.
struct CatalogExpectation {
    ShortcutCommandID id;
    const char *title;
    bool allowInEditable;
    bool includeInPalette;
    // Comma-separated raw values; "all" and "any" as the tables write them.
    const char *modes;
    // Focused-zone raw values, written the same way. "any" stands for every zone in the
    // availability loop, while the command itself stores it as an empty set.
    const char *zones;
    // The key texts as written, sequences separated by ";", strokes by " ".
    const char *keys;
    // With nothing loaded, open or pending; with a conversation of a labelled account selected
    // in the inbox, a draft open, an undo pending and the rail expanded.
    QString whenEmpty;
    QString whenFull;
};

using ID = ShortcutCommandID;
// What the composer's send commands report while no draft is open.
const QString noDraft = QStringLiteral("Open a draft first.");

// Forty rows in the catalog's own order. A command moved within commands() fails here by index
// even if its fields are unchanged. Account switch rows come after these and are not listed.
const std::vector<CatalogExpectation> catalogTable{
    {ID::openCommandPalette, "Open command palette", true, false, "all", "any", "mod+k", available,
     available},
    {ID::focusSearch, "Focus search", false, true, "all", "any", "/", available, available},
    {ID::moveSelectionDown, "Next conversation", false, false, "inbox,thread", "threadList,reader",
     "j;arrowdown", selectFirst, available},
    {ID::moveSelectionUp, "Previous conversation", false, false, "inbox,thread",
     "threadList,reader", "k;arrowup", selectFirst, available},
    {ID::openConversation, "Open conversation", true, true, "inbox,thread", "threadList,reader",
     "enter", selectFirst, available},
    {ID::replyAll, "Reply all", false, true, "inbox,thread", "threadList,reader", "a", selectFirst,
     available},
    {ID::reply, "Reply", false, true, "inbox,thread", "threadList,reader", "r", selectFirst,
     available},
    {ID::forward, "Forward", false, true, "inbox,thread", "threadList,reader", "f", selectFirst,
     available},
    {ID::compose, "Compose", false, true, "all", "any", "c",
     QStringLiteral("Connect a mailbox before composing."), available},
    {ID::sendDraft, "Send", true, true, "composer",
     "composerRecipients,composerSubject,composerBody", "mod+enter", noDraft, available},
    {ID::promptSendLater, "Send later", true, true, "composer",
     "composerRecipients,composerSubject,composerBody", "mod+shift+l", noDraft, available},
    {ID::archive, "Archive conversation", false, true, "inbox,thread", "threadList,reader", "e",
     selectFirst, available},
    {ID::unarchive, "Mark not done", false, true, "inbox,thread", "threadList,reader", "shift+e",
     selectFirst, QStringLiteral("Conversation is already in the inbox.")},
    // The full state's conversation has unread mail and no star.
    {ID::toggleRead, "Mark read", false, true, "inbox,thread", "threadList,reader", "u",
     selectFirst, available},
    {ID::toggleStar, "Star conversation", false, true, "inbox,thread", "threadList,reader", "s",
     selectFirst, available},
    {ID::promptSnooze, "Remind me", false, true, "inbox,thread", "threadList,reader", "h",
     selectFirst, available},
    {ID::trash, "Trash conversation", false, true, "inbox,thread", "threadList,reader", "#",
     selectFirst, available},
    {ID::markSpam, "Mark spam", false, true, "inbox,thread", "threadList,reader", "!", selectFirst,
     available},
    {ID::promptLabel, "Label conversation", false, true, "inbox,thread", "threadList,reader", "l",
     selectFirst, available},
    {ID::moveConversation, "Move to label", false, true, "inbox,thread", "threadList,reader", "v",
     selectFirst, available},
    {ID::undo, "Undo last action", true, true, "all", "any", "mod+z",
     QStringLiteral("Nothing to undo."), available},
    {ID::closeContext, "Back", false, false, "all", "any", "escape", available, available},
    {ID::openMailboxRail, "Show mailbox rail", false, false, "inbox,thread", "threadList,reader",
     "arrowright", available, hidden},
    {ID::returnToThreadList, "Hide mailbox rail", false, false, "inbox,thread",
     "mailboxRail,threadList,reader", "arrowleft", hidden, available},
    {ID::goToInbox, "Go to inbox", false, true, "all", "any", "g i", available, available},
    {ID::goToDone, "Go to done", false, true, "all", "any", "g e", available, available},
    {ID::goToDrafts, "Go to drafts", false, true, "all", "any", "g d", available, available},
    {ID::goToSent, "Go to sent", false, true, "all", "any", "g t", available, available},
    {ID::goToReminders, "Go to reminders", false, true, "all", "any", "g h", available, available},
    {ID::goToStarred, "Go to starred", false, true, "all", "any", "g s", available, available},
    {ID::goToAllMail, "Go to all mail", false, true, "all", "any", "g a", available, available},
    {ID::goToSpam, "Go to spam", false, true, "all", "any", "g !", available, available},
    {ID::goToTrash, "Go to trash", false, true, "all", "any", "g #", available, available},
    {ID::goToLabel, "Go to label", false, true, "all", "any", "g l",
     QStringLiteral("No labels available."), available},
    {ID::commandPaletteNext, "Next command", true, false, "command", "commandPalette", "arrowdown",
     available, available},
    {ID::commandPalettePrevious, "Previous command", true, false, "command", "commandPalette",
     "arrowup", available, available},
    {ID::commandPaletteConfirm, "Run selected command", true, false, "command", "commandPalette",
     "enter", available, available},
    {ID::actionPromptNext, "Next prompt option", true, false, "actionPrompt", "actionPrompt",
     "arrowdown", available, available},
    {ID::actionPromptPrevious, "Previous prompt option", true, false, "actionPrompt",
     "actionPrompt", "arrowup", available, available},
    {ID::actionPromptConfirm, "Confirm action prompt", true, false, "actionPrompt", "actionPrompt",
     "enter", available, available},
};

// Turns a comma list of raw enum names into a set; for example "inbox,thread" gives {inbox,
// thread}. The keyword passed as everything yields every case EnumCases lists. An unknown name
// fails the test through EXPECT_TRUE but is left out, so the remaining checks still run.
template <typename E> QSet<E> parsedSet(const char *text, const char *everything) {
    QSet<E> values;
    if (QLatin1String(text) == QLatin1String(everything)) {
        for (const auto &[value, name] : EnumCases<E>::values)
            values.insert(value);
        return values;
    }
    for (const QString &name : QString::fromLatin1(text).split(u',')) {
        const std::optional<E> value = fromRawValue<E>(name);
        EXPECT_TRUE(value) << name.toStdString();
        if (value)
            values.insert(*value);
    }
    return values;
}

// Splits a key text into sequences. "j;arrowdown" becomes two one-stroke sequences, j and
// arrowdown, while "g i" becomes one sequence of the two strokes g then i.
QList<KeySequence> writtenKeys(const char *keys) {
    QList<KeySequence> sequences;
    for (const QString &sequence : QString::fromLatin1(keys).split(u';'))
        sequences.append(KeySequence::fromTexts(sequence.split(u' ')));
    return sequences;
}

// Every zone other than the rail, the thread list and the reader counts as a text input here, so
// search, the palette, the prompt and the composer fields all do. Only the undo rule in checkTable
// uses this.
bool isEditable(FocusedZone zone) {
    return zone != FocusedZone::mailboxRail && zone != FocusedZone::threadList &&
           zone != FocusedZone::reader;
}

class CommandCatalogTest : public ::testing::Test {
protected:
    // Each test gets its own demo model and shapes its state through setters rather than by
    // loading data.
    void SetUp() override { harness.makeModel(); }

    DesktopAppModel &model() { return *harness.model; }

    // Builds the state the table's whenFull column describes. It has one account acc-1, and thread
    // t1 with two unread messages, selected by reconcileSelection. It also has a label on acc-1,
    // an open draft, a pending undo and the rail expanded. Because t1 keeps its INBOX label,
    // unarchive reports it already in the inbox; because the rail is expanded, openMailboxRail is
    // hidden.
    void fillModel() {
        model().setAccounts({catalogAccount(QStringLiteral("acc-1"), QStringLiteral("a@x.test"))});
        ThreadSummary thread = catalogThread(QStringLiteral("t1"), 1);
        thread.unreadCount = 2;
        model().setThreads({thread});
        model().reconcileSelection();
        model().setMailboxLabels(
            {catalogLabel(QStringLiteral("L1"), QStringLiteral("acc-1"), QStringLiteral("Work"))});
        Draft draft;
        draft.id = QStringLiteral("d1");
        draft.linkedAccountID = QStringLiteral("acc-1");
        model().setComposerDraft(draft);
        model().setUndoState(UndoState{.threadID = QStringLiteral("t1"),
                                       .operationLabel = QStringLiteral("archive")});
        model().setNavRailExpanded(true);
    }

    // Every command in every mode and zone it admits: its fields as transcribed, and what its
    // availability says there.
    void checkTable(bool full) {
        const QList<ShortcutCommand> &commands = model().commands();
        // Fixed rows first, then one switch row per account. That is 40 rows with no accounts, and
        // 41 with fillModel's single account.
        ASSERT_EQ(commands.size(), qsizetype(catalogTable.size()) + model().accounts().size());
        for (qsizetype index = 0; index < qsizetype(catalogTable.size()); ++index) {
            const CatalogExpectation &expected = catalogTable.at(std::size_t(index));
            const ShortcutCommand &command = commands.at(index);
            SCOPED_TRACE(rawValue(expected.id).toStdString());
            EXPECT_EQ(command.id, expected.id);
            // Without a target conversation there is nothing unread to mark read.
            EXPECT_EQ(command.title, !full && expected.id == ID::toggleRead
                                         ? QStringLiteral("Mark unread")
                                         : QString::fromUtf8(expected.title));
            EXPECT_EQ(command.allowInEditable, expected.allowInEditable);
            EXPECT_EQ(command.includeInPalette, expected.includeInPalette);
            EXPECT_TRUE(command.routesThroughEventMonitor);
            EXPECT_EQ(command.shortcuts, writtenKeys(expected.keys));
            EXPECT_FALSE(command.detail.isEmpty());
            // Search texts are stored lower-cased, so the palette can match a query of any case
            // against them.
            EXPECT_EQ(command.searchableText, command.searchableText.toLower());
            const QSet<DesktopMode> modes = parsedSet<DesktopMode>(expected.modes, "all");
            EXPECT_EQ(command.modes, modes);
            const QSet<FocusedZone> zones = parsedSet<FocusedZone>(expected.zones, "any");
            const bool anyZone = QLatin1String(expected.zones) == QLatin1String("any");
            // A command open in any zone keeps an empty focusedZones set, yet the loop below still
            // tries it in every zone.
            EXPECT_EQ(command.focusedZones, anyZone ? QSet<FocusedZone>() : zones);
            // Availability depends on the live mode and zone, so each admitted pair is set before
            // asking. A command with "all" and "any" is checked in every mode-zone combination.
            for (const DesktopMode mode : modes) {
                for (const FocusedZone zone : zones) {
                    model().setMode(mode);
                    model().setFocusedZone(zone);
                    QString want = full ? expected.whenFull : expected.whenEmpty;
                    // With nothing to undo, mod+z in a text input is the input's own.
                    if (expected.id == ID::undo && !full && isEditable(zone))
                        want = hidden;
                    EXPECT_EQ(describe(command.availability()), want)
                        << rawValue(mode).toStdString() << " " << rawValue(zone).toStdString();
                }
            }
        }
    }

    AppModelHarness harness{HarnessMode::demo};
};

TEST_F(CommandCatalogTest, EveryFixedCommandAsTranscribedWithNothingLoaded) {
    checkTable(false);
}

TEST_F(CommandCatalogTest, EveryFixedCommandAsTranscribedWithATargetADraftAndAnUndo) {
    fillModel();
    checkTable(true);
}

// No accounts gives only the forty fixed rows. Each account adds a switch row after them.
TEST_F(CommandCatalogTest, OneSwitchForEachOfTheFirstNineAccounts) {
    EXPECT_EQ(model().commands().size(), 40);

    // acc-3's display name is an empty string rather than absent, to show that an empty name is
    // still used in the title.
    model().setAccounts(
        {catalogAccount(QStringLiteral("acc-1"), QStringLiteral("ann@x.test"),
                        QStringLiteral("Ann")),
         catalogAccount(QStringLiteral("acc-2"), QStringLiteral("bob@x.test")),
         catalogAccount(QStringLiteral("acc-3"), QStringLiteral("cy@x.test"), QString())});
    const QList<ShortcutCommand> &three = model().commands();
    ASSERT_EQ(three.size(), 43);
    EXPECT_EQ(commandIDs(three).mid(40),
              (QStringList{"switchAccount1", "switchAccount2", "switchAccount3"}));
    // A display name is shown, even an empty one; the address is what the palette searches.
    EXPECT_EQ(three.at(40).title, QStringLiteral("Switch to Ann"));
    // The search text is "switch mailbox" plus the address. The display name "Ann" does not appear
    // in it.
    EXPECT_EQ(three.at(40).searchableText, QStringLiteral("switch mailbox ann@x.test"));
    // The detail numbers the mailbox by its row: the first account is "Mailbox 1".
    EXPECT_EQ(three.at(40).detail, QStringLiteral("Mailbox 1"));
    EXPECT_EQ(three.at(41).title, QStringLiteral("Switch to bob@x.test"));
    EXPECT_EQ(three.at(42).title, QStringLiteral("Switch to "));
    for (qsizetype index = 40; index < 43; ++index) {
        const ShortcutCommand &command = three.at(index);
        // Row 40 gets mod+1 and row 42 gets mod+3: the key digit is the index minus 39.
        EXPECT_EQ(command.shortcuts,
                  QList<KeySequence>{KeySequence{QStringLiteral("mod+%1").arg(index - 39)}});
        EXPECT_FALSE(command.allowInEditable);
        EXPECT_TRUE(command.includeInPalette);
        EXPECT_EQ(command.modes.size(), 5);
        EXPECT_TRUE(command.focusedZones.isEmpty());
        EXPECT_TRUE(command.availability().isAvailable());
    }

    // Twelve accounts still give 49 rows: 40 fixed plus switches for the first nine only, the last
    // being switchAccount9 for u9.
    QList<LinkedAccount> twelve;
    for (int index = 1; index <= 12; ++index) {
        twelve.append(catalogAccount(QStringLiteral("acc-%1").arg(index),
                                     QStringLiteral("u%1@x.test").arg(index)));
    }
    model().setAccounts(twelve);
    const QList<ShortcutCommand> &all = model().commands();
    ASSERT_EQ(all.size(), 49);
    EXPECT_EQ(rawValue(all.last().id), QStringLiteral("switchAccount9"));
    EXPECT_EQ(all.last().searchableText, QStringLiteral("switch mailbox u9@x.test"));
    // The event monitor sees the same rows in the same order.
    EXPECT_EQ(model().eventMonitorCommands().size(), 49);
    EXPECT_EQ(commandIDs(model().eventMonitorCommands()), commandIDs(all));
}

TEST_F(CommandCatalogTest, AnAccountRowSwitchesToTheAccountItWasBuiltFor) {
    model().setAccounts({catalogAccount(QStringLiteral("acc-1"), QStringLiteral("a@x.test")),
                         catalogAccount(QStringLiteral("acc-2"), QStringLiteral("b@x.test"))});
    // A copy of the list, so it outlives the rebuild that the next setAccounts causes.
    const QList<ShortcutCommand> kept = model().commands();
    // The accounts change; the row kept from before still names its own account.
    model().setAccounts({catalogAccount(QStringLiteral("acc-9"), QStringLiteral("z@x.test"))});
    // The handler is called directly, with no availability check. It still selects acc-2 although
    // acc-2 is no longer among the accounts.
    findCommand(kept, ID::switchAccount2)->handler();
    EXPECT_EQ(model().selectedAccountID(), QStringLiteral("acc-2"));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Mailbox switched."));
}

TEST_F(CommandCatalogTest, TitlesFollowTheTargetAndTheListIsBuiltOncePerChange) {
    // t1 at minute 2 is newer than t2 at minute 1; the assert below confirms reconcileSelection
    // picks t1. Its two unread messages give the title "Mark read".
    ThreadSummary unread = catalogThread(QStringLiteral("t1"), 2);
    unread.unreadCount = 2;
    ThreadSummary starred = catalogThread(QStringLiteral("t2"), 1,
                                          {QStringLiteral("INBOX"), QStringLiteral("STARRED")});
    model().setThreads({unread, starred});
    model().reconcileSelection();
    ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t1"));

    const ShortcutCommand *read = findCommand(model().commands(), ID::toggleRead);
    EXPECT_EQ(read->title, QStringLiteral("Mark read"));
    EXPECT_EQ(findCommand(model().commands(), ID::toggleStar)->title,
              QStringLiteral("Star conversation"));
    // Asked again without a change, the same list comes back: nothing was rebuilt.
    const ShortcutCommand *first = model().commands().constData();
    EXPECT_EQ(model().commands().constData(), first);
    EXPECT_EQ(model().eventMonitorCommands().constData(), first);

    // t2 has no unread count set and carries STARRED, so both titles flip.
    model().setSelectedThread(QStringLiteral("t2"));
    EXPECT_EQ(findCommand(model().commands(), ID::toggleRead)->title,
              QStringLiteral("Mark unread"));
    EXPECT_EQ(findCommand(model().commands(), ID::toggleStar)->title,
              QStringLiteral("Unstar conversation"));

    // A change of the conversation itself (an override laid over it) also renames.
    ThreadSummary readNow = starred;
    readNow.unreadCount = 1;
    // An override laid over t2 with one unread message renames toggleRead back without any
    // setThreads.
    model().setThreadOverrides({{readNow.id, readNow}});
    EXPECT_EQ(findCommand(model().commands(), ID::toggleRead)->title, QStringLiteral("Mark read"));
}

TEST_F(CommandCatalogTest, LabelRulesLookAtTheTargetsAccount) {
    // t1 belongs to the default account acc-1 and has no INBOX label.
    model().setThreads({catalogThread(QStringLiteral("t1"), 1, {QStringLiteral("Label_9")})});
    // All mail shows a thread without INBOX, so t1 can be the target.
    model().selectMailboxView(MailboxView::allMail());
    // The only label belongs to acc-2, not to the target's account.
    model().setMailboxLabels(
        {catalogLabel(QStringLiteral("L1"), QStringLiteral("acc-2"), QStringLiteral("Work"))});
    const QList<ShortcutCommand> &commands = model().commands();
    const QString noLabels = QStringLiteral("No labels available for this mailbox.");
    EXPECT_EQ(describe(findCommand(commands, ID::promptLabel)->availability()), noLabels);
    EXPECT_EQ(describe(findCommand(commands, ID::moveConversation)->availability()), noLabels);
    // goToLabel needs only some label to exist, whatever its account.
    EXPECT_EQ(describe(findCommand(commands, ID::goToLabel)->availability()), available);
    // Out of the inbox: unarchive can bring it back.
    EXPECT_EQ(describe(findCommand(commands, ID::unarchive)->availability()), available);
}

TEST_F(CommandCatalogTest, CommandsKeptAfterTheModelIsGoneDoNothingAndSayNo) {
    fillModel();
    // The rail is collapsed before the copy, so openMailboxRail was runnable. Once the model is
    // gone it reports hidden, unlike the "available" in the table's empty column.
    model().setNavRailExpanded(false);
    const QList<ShortcutCommand> kept = model().commands();
    harness.destroyModel();
    // Each kept handler runs once with no model behind it. None may crash, and availability falls
    // back to the nothing-loaded answers.
    for (const ShortcutCommand &command : kept)
        command.handler();
    EXPECT_EQ(describe(findCommand(kept, ID::focusSearch)->availability()), available);
    EXPECT_EQ(describe(findCommand(kept, ID::archive)->availability()), selectFirst);
    EXPECT_EQ(describe(findCommand(kept, ID::promptLabel)->availability()), selectFirst);
    EXPECT_EQ(describe(findCommand(kept, ID::undo)->availability()),
              QStringLiteral("Nothing to undo."));
    EXPECT_EQ(describe(findCommand(kept, ID::openMailboxRail)->availability()), hidden);
    EXPECT_EQ(describe(findCommand(kept, ID::returnToThreadList)->availability()), hidden);
    EXPECT_EQ(describe(findCommand(kept, ID::switchAccount1)->availability()), available);
}

} // namespace command_catalog_test
} // namespace kestrevale::testing
