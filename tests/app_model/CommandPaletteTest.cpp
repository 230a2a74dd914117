/*
 * Exercises the app model's command palette: opening and its first highlight, ranking of the
 * query, how the highlight moves and follows typing, and where focus goes on closing. It also
 * checks that each palette command and each key-only command changes the model as it should. Most
 * tests run on the demo model CommandPaletteTest builds. The palette runs use a fresh harness per
 * command, so one command's effects cannot mask another's. A last test signs in against the fakes
 * and checks that an archive from the palette reaches the control plane and the served thread.
 */
#include "app_model/AppModelHarness.h"
#include "app_model/CatalogTestSupport.h"
#include "app_model/TriageServer.h"

#include "support/BackendRowFixtures.h"

#include <functional>

namespace kestrevale::testing {
namespace command_palette_test {

using ID = ShortcutCommandID;

// The ids of the rows the palette shows for the current query, in its order.
QStringList paletteIDs(const DesktopAppModel &model) {
    return commandIDs(model.filteredCommands());
}

// A demo model over two inbox threads of acc-1 (b newest, selected) and one archived thread,
// two accounts, and a label for acc-1.
class CommandPaletteTest : public ::testing::Test {
protected:
    // The mode is a parameter so that UITestPaletteTest can reuse this fixture.
    explicit CommandPaletteTest(HarnessMode mode = HarnessMode::demo) : harness(mode) {}

    void SetUp() override {
        harness.makeModel();
        model().setAccounts(
            {catalogAccount(QStringLiteral("acc-1"), QStringLiteral("ann@x.test"),
                            QStringLiteral("Ann")),
             catalogAccount(QStringLiteral("acc-2"), QStringLiteral("bob@x.test"), {}, 1)});
        // b at minute 3 is the newest, and its unread message makes toggleRead read "Mark read".
        ThreadSummary b = catalogThread(QStringLiteral("b"), 3);
        b.unreadCount = 1;
        // "old" carries only Label_1 and so is out of the inbox, which lets later tests point
        // unarchive at it.
        model().setThreads({catalogThread(QStringLiteral("a"), 2), b,
                            catalogThread(QStringLiteral("old"), 1, {QStringLiteral("Label_1")})});
        model().setMailboxLabels({catalogLabel(QStringLiteral("Label_1"), QStringLiteral("acc-1"),
                                               QStringLiteral("Work"))});
        // b is the newest inbox thread; the tests below rely on it being selected.
        model().reconcileSelection();
        ASSERT_EQ(model().selectedThreadID(), QStringLiteral("b"));
    }

    DesktopAppModel &model() { return *harness.model; }

    // Setting the query alone does not move the highlight. syncActiveCommandToQuery reconciles the
    // highlight with the new filtered list.
    void typeQuery(const QString &text) {
        model().setCommandQuery(text);
        model().syncActiveCommandToQuery();
    }

    AppModelHarness harness;
};

// The same fixture in uiTest mode, where the model records automation events that the test reads
// back.
class UITestPaletteTest : public CommandPaletteTest {
protected:
    UITestPaletteTest() : CommandPaletteTest(HarnessMode::uiTest) {}
};

TEST_F(UITestPaletteTest, OpeningHighlightsTheFirstPaletteCommandAndRecordsIt) {
    model().openCommandPalette();
    EXPECT_TRUE(model().commandPaletteOpen());
    EXPECT_EQ(model().commandQuery(), QString());
    // openCommandPalette is not listed; focusSearch always is.
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("focusSearch"));
    EXPECT_EQ(model().mode(), DesktopMode::command);
    EXPECT_EQ(model().focusedZone(), FocusedZone::commandPalette);
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("model:openCommandPalette"));
    const QStringList events = model().automationRecentEventsBuffer();
    // The event right after the open names the command that got the highlight.
    const qsizetype opened = events.indexOf(QStringLiteral("model:openCommandPalette"));
    ASSERT_GE(opened, 0);
    EXPECT_EQ(events.value(opened + 1), QStringLiteral("model:activeCommand:focusSearch"));

    // A query with no match leaves no highlight, which is logged as "none".
    typeQuery(QStringLiteral("jump"));
    EXPECT_EQ(model().automationRecentEventsBuffer().last(),
              QStringLiteral("model:activeCommand:none"));
}

TEST_F(CommandPaletteTest, TheFilterMatchesTitlesThenSearchTextsOfAvailableCommands) {
    model().openCommandPalette();
    // Palette commands only: no row that hides in the palette, none that cannot run now.
    const QStringList all = paletteIDs(model());
    EXPECT_FALSE(all.contains(QStringLiteral("openCommandPalette")));
    EXPECT_FALSE(all.contains(QStringLiteral("moveSelectionDown")));
    EXPECT_FALSE(all.contains(QStringLiteral("sendDraft")));
    EXPECT_FALSE(all.contains(QStringLiteral("unarchive")));
    EXPECT_TRUE(all.contains(QStringLiteral("archive")));
    EXPECT_TRUE(all.contains(QStringLiteral("switchAccount2")));

    // Queries are trimmed and compared without case. For "Mark ", toggleRead and markSpam both
    // start with it and keep catalog order, then archive matches by search text only. For "arch",
    // archive starts with it, focusSearch has it inside "search", and goToDone matches by search
    // text.
    const struct {
        const char *query;
        QStringList ids;
    } cases[] = {
        {"spam", {"markSpam", "goToSpam"}},
        {"  SWITCH TO ann", {"switchAccount1"}},
        // The account's address is searched, not its display name in the search text.
        {"bob@x", {"switchAccount2"}},
        // A detail is never searched.
        {"jump", {}},
        // Best matches first: titles that start with the query, then titles with a word that
        // does, then other title matches, then search texts; catalog order within each.
        {"Mark ", {"toggleRead", "markSpam", "archive"}},
        {"arch", {"archive", "focusSearch", "goToDone"}},
    };
    for (const auto &testCase : cases) {
        typeQuery(QString::fromUtf8(testCase.query));
        EXPECT_EQ(paletteIDs(model()), testCase.ids) << testCase.query;
    }
    // After the loop the query is "arch", and the highlight sits on its first match.
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("archive"));
    // From no highlight, the best match is highlighted, ready for Return.
    typeQuery(QStringLiteral("jump"));
    // From no highlight, the new first row takes it.
    typeQuery(QStringLiteral("Mark "));
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("toggleRead"));

    // "  SHIFT E " finds unarchive once the target is out of the inbox.
    typeQuery(QStringLiteral("  SHIFT E \n"));
    // With b targeted, unarchive cannot run, so this query finds nothing.
    EXPECT_EQ(paletteIDs(model()), QStringList());
    // Targeting "old" in all mail, outside the inbox, lets unarchive run; the palette is then
    // reopened.
    model().selectMailboxView(MailboxView::allMail());
    model().setSelectedThread(QStringLiteral("old"));
    model().openCommandPalette();
    typeQuery(QStringLiteral("  SHIFT E "));
    EXPECT_EQ(paletteIDs(model()), QStringList{QStringLiteral("unarchive")});
}

TEST_F(CommandPaletteTest, WithoutAConversationSpamFindsOnlyTheSpamView) {
    model().setThreads({});
    model().openCommandPalette();
    typeQuery(QStringLiteral("spam"));
    EXPECT_EQ(paletteIDs(model()), QStringList{QStringLiteral("goToSpam")});
}

TEST_F(CommandPaletteTest, TheHighlightMovesWithinTheListAndFollowsTheQuery) {
    model().openCommandPalette();
    const QStringList list = paletteIDs(model());
    ASSERT_GE(list.size(), 3);
    // At the first row, moving up stays there.
    model().moveActiveCommand(-1);
    EXPECT_EQ(model().activeCommandID(), list.first());
    // An absent highlight counts as the first row.
    model().setActiveCommandID(std::nullopt);
    model().moveActiveCommand(+1);
    EXPECT_EQ(model().activeCommandID(), list.at(1));
    // Moves clamp at both ends rather than wrapping.
    model().moveActiveCommand(+1000);
    EXPECT_EQ(model().activeCommandID(), list.last());
    model().moveActiveCommand(+1);
    EXPECT_EQ(model().activeCommandID(), list.last());

    // Typing that keeps the highlighted command leaves it, even when it is no longer first.
    model().setActiveCommandID(QStringLiteral("goToSpam"));
    typeQuery(QStringLiteral("spam"));
    EXPECT_EQ(paletteIDs(model()).first(), QStringLiteral("markSpam"));
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("goToSpam"));
    // Typing that drops it moves the highlight to the new first command.
    typeQuery(QStringLiteral("reply"));
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("replyAll"));
    typeQuery(QStringLiteral("jump"));
    EXPECT_EQ(model().activeCommandID(), std::nullopt);
    // On an empty list both the move and the run do nothing: the palette stays open with no
    // highlight.
    model().moveActiveCommand(+1);
    model().runActiveCommand();
    EXPECT_TRUE(model().commandPaletteOpen());
    EXPECT_EQ(model().activeCommandID(), std::nullopt);

    // The highlight the palette opens with is no choice of the user's: the best match takes it,
    // and Return runs what was typed for.
    model().openCommandPalette();
    // focusSearch also matches "arch" (inside "search"). It still gives way to archive, because
    // the palette set it, not the user.
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("focusSearch"));
    typeQuery(QStringLiteral("arch"));
    EXPECT_EQ(paletteIDs(model()).first(), QStringLiteral("archive"));
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("archive"));
}

TEST_F(CommandPaletteTest, AChangeOfTheCatalogUnderTheOpenPaletteMovesTheHighlight) {
    model().openCommandPalette();
    model().setActiveCommandID(QStringLiteral("archive"));
    // The list empties: archive cannot run any more, and the highlight goes to the top.
    model().setThreads({});
    model().reconcileSelection();
    EXPECT_EQ(model().activeCommandID(), QStringLiteral("focusSearch"));
}

TEST_F(CommandPaletteTest, ACommandThatStoppedBeingAvailableDoesNotRun) {
    model().openCommandPalette();
    model().setActiveCommandID(QStringLiteral("goToLabel"));
    // Nothing reconciles here: the highlight still names a command that cannot run.
    model().setMailboxLabels({});
    // runActiveCommand checks availability itself. With the labels gone, goToLabel opens no prompt
    // and the palette stays open.
    model().runActiveCommand();
    EXPECT_TRUE(model().commandPaletteOpen());
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);
}

TEST_F(CommandPaletteTest, ClosingGivesFocusBackToWhereItWas) {
    model().handleFocusChange(DesktopFocusTarget::searchField);
    model().openCommandPalette();
    model().handleFocusChange(DesktopFocusTarget::commandPaletteQuery);
    // Closing restores the zone and mode from before the palette opened: here the search field, in
    // inbox mode.
    model().closeCommandPalette(true);
    EXPECT_EQ(model().focusedZone(), FocusedZone::searchField);
    EXPECT_EQ(model().mode(), DesktopMode::inbox);

    // Nothing known: the thread list, or the composer's body while a draft is open.
    model().handleFocusChange(std::nullopt);
    model().openCommandPalette();
    model().closeCommandPalette(true);
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    model().newMessage();
    model().handleFocusChange(std::nullopt);
    model().openCommandPalette();
    model().closeCommandPalette(true);
    EXPECT_EQ(model().focusedZone(), FocusedZone::composerBody);
    EXPECT_EQ(model().mode(), DesktopMode::composer);
}

// What running one command from the palette must do, seen in the model's state.
struct PaletteRun {
    // prepare brings the model to where the command should act, and done tells whether its effect
    // shows. done must be false after prepare, so that the run is what makes it true.
    ID id;
    std::function<void(DesktopAppModel &)> prepare;
    std::function<bool(const DesktopAppModel &)> done;
};

bool threadOverride(const DesktopAppModel &model, const QString &id,
                    const std::function<bool(const ThreadSummary &)> &test) {
    // True only when the thread has an override and that override passes test; a thread without
    // one fails.
    const auto found = model.threadOverrides().constFind(id);
    return found != model.threadOverrides().cend() && test(*found);
}

std::function<bool(const DesktopAppModel &)> showing(MailboxView view) {
    return [view](const DesktopAppModel &model) { return model.selectedMailboxView() == view; };
}

std::function<bool(const DesktopAppModel &)> prompting(ActionPromptKind kind) {
    return [kind](const DesktopAppModel &model) {
        // A prompt counts only when the model is also in actionPrompt mode.
        return model.actionPromptKind() == kind && model.mode() == DesktopMode::actionPrompt;
    };
}

std::function<bool(const DesktopAppModel &)> composing(DraftMode mode) {
    return [mode](const DesktopAppModel &model) {
        return model.composerDraft() && model.composerDraft()->mode == mode;
    };
}

// Archive, trash and spam show up as the thread being hidden from the list.
std::function<bool(const DesktopAppModel &)> hid(const char *id) {
    return [id](const DesktopAppModel &model) {
        return model.hiddenThreadIDs().contains(QString::fromLatin1(id));
    };
}

// nothing suits commands that act on the fixture state as it is. openDraft suits the send
// commands, which need an open draft.
const auto nothing = [](DesktopAppModel &) {};
const auto openDraft = [](DesktopAppModel &model) { model.newMessage(); };

TEST_F(CommandPaletteTest, EveryPaletteCommandRunsItsOperation) {
    const MailboxLabel work =
        catalogLabel(QStringLiteral("Label_1"), QStringLiteral("acc-1"), QStringLiteral("Work"));
    const std::vector<PaletteRun> runs{
        {ID::focusSearch, nothing,
         [](const DesktopAppModel &model) {
             return model.focusedZone() == FocusedZone::searchField;
         }},
        {ID::openConversation, nothing,
         [](const DesktopAppModel &model) {
             return model.openThreadID() == QStringLiteral("b") &&
                    model.mode() == DesktopMode::thread;
         }},
        // In the reader it opens the selected conversation there, and never a composer.
        {ID::openConversation,
         [](DesktopAppModel &model) {
             model.openSelectedThread();
             // The status is cleared, so an "Opened" status afterwards must come from the command
             // itself.
             model.setStatusMessage({});
         },
         [](const DesktopAppModel &model) {
             return model.openThreadID() == QStringLiteral("b") &&
                    model.mode() == DesktopMode::thread && !model.composerDraft() &&
                    model.statusMessage().startsWith(QStringLiteral("Opened "));
         }},
        {ID::replyAll, nothing,
         [](const DesktopAppModel &model) {
             return model.composerDraft() && model.composerDraft()->mode == DraftMode::reply &&
                    model.composerDraft()->threadID == QStringLiteral("b");
         }},
        {ID::reply, nothing, composing(DraftMode::reply)},
        {ID::forward, nothing, composing(DraftMode::forward)},
        {ID::compose, nothing, composing(DraftMode::compose)},
        {ID::sendDraft, openDraft,
         [](const DesktopAppModel &model) {
             // In demo mode, sending saves the draft locally and closes the composer.
             return !model.composerDraft() &&
                    model.statusMessage().startsWith(QStringLiteral("Saved draft locally."));
         }},
        {ID::promptSendLater, openDraft, prompting(ActionPromptKind::sendLater)},
        {ID::archive, nothing, hid("b")},
        {ID::unarchive,
         [](DesktopAppModel &model) {
             // All mail with "old" selected gives unarchive a target outside the inbox.
             model.selectMailboxView(MailboxView::allMail());
             model.setSelectedThread(QStringLiteral("old"));
         },
         [](const DesktopAppModel &model) {
             return threadOverride(model, QStringLiteral("old"), [](const ThreadSummary &thread) {
                 return thread.labels.contains(QStringLiteral("INBOX"));
             });
         }},
        {ID::toggleRead, nothing,
         [](const DesktopAppModel &model) {
             return threadOverride(model, QStringLiteral("b"), [](const ThreadSummary &thread) {
                 return thread.unreadCount == 0;
             });
         }},
        {ID::toggleStar, nothing,
         [](const DesktopAppModel &model) {
             return threadOverride(model, QStringLiteral("b"), [](const ThreadSummary &thread) {
                 return thread.labels.contains(QStringLiteral("STARRED"));
             });
         }},
        {ID::promptSnooze, nothing, prompting(ActionPromptKind::snooze)},
        {ID::trash, nothing, hid("b")},
        {ID::markSpam, nothing, hid("b")},
        {ID::promptLabel, nothing, prompting(ActionPromptKind::label)},
        {ID::moveConversation, nothing, prompting(ActionPromptKind::move)},
        {ID::undo,
         [](DesktopAppModel &model) {
             // An archive first, so that there is something to undo.
             model.mutateThread(ThreadMutationOperation::archive);
             EXPECT_TRUE(model.hiddenThreadIDs().contains(QStringLiteral("b")));
         },
         [](const DesktopAppModel &model) {
             return !model.hiddenThreadIDs().contains(QStringLiteral("b")) &&
                    model.statusMessage().startsWith(QStringLiteral("Undid "));
         }},
        {ID::goToInbox,
         [](DesktopAppModel &model) { model.selectMailboxView(MailboxView::spam()); },
         showing(MailboxView::inbox())},
        {ID::goToDone, nothing, showing(MailboxView::done())},
        {ID::goToDrafts, nothing, showing(MailboxView::drafts())},
        {ID::goToSent, nothing, showing(MailboxView::sent())},
        {ID::goToReminders, nothing, showing(MailboxView::reminders())},
        {ID::goToStarred, nothing, showing(MailboxView::starred())},
        {ID::goToAllMail, nothing, showing(MailboxView::allMail())},
        {ID::goToSpam, nothing, showing(MailboxView::spam())},
        {ID::goToTrash, nothing, showing(MailboxView::trash())},
        {ID::goToLabel, nothing, prompting(ActionPromptKind::goToLabel)},
        {ID::switchAccount1, nothing,
         [](const DesktopAppModel &model) {
             return model.selectedAccountID() == QStringLiteral("acc-1");
         }},
        {ID::switchAccount2, nothing,
         [](const DesktopAppModel &model) {
             return model.selectedAccountID() == QStringLiteral("acc-2");
         }},
    };

    QSet<ID> covered;
    for (const PaletteRun &run : runs) {
        SCOPED_TRACE(rawValue(run.id).toStdString());
        covered.insert(run.id);
        // A fresh demo harness per run, filled with the fixture model's accounts, threads and
        // labels. It already shows the inbox, which is why goToInbox's prepare first switches to
        // spam.
        AppModelHarness fresh{HarnessMode::demo};
        DesktopAppModel &model = fresh.makeModel();
        model.setAccounts(harness.model->accounts());
        model.setThreads(harness.model->threads());
        model.setMailboxLabels(harness.model->mailboxLabels());
        model.reconcileSelection();
        run.prepare(model);
        ASSERT_FALSE(run.done(model));

        model.openCommandPalette();
        // The command is highlighted by its raw id rather than typed for, so every palette command
        // is reached whatever the ranking.
        model.setActiveCommandID(rawValue(run.id));
        model.runActiveCommand();
        // waitUntil polls, so operations that complete later are also seen.
        EXPECT_TRUE(waitUntil([&] { return run.done(model); }));
        // The palette is gone unless the command opened a prompt in its place.
        EXPECT_FALSE(model.commandPaletteOpen());
    }
    // Every palette command of this catalog is covered.
    for (const ShortcutCommand &command : model().commands()) {
        // The fixture's catalog, with two accounts, decides which commands need a run. Any palette
        // row without one fails here.
        if (command.includeInPalette) {
            EXPECT_TRUE(covered.contains(command.id)) << rawValue(command.id).toStdString();
        }
    }
}

TEST_F(CommandPaletteTest, TheKeyOnlyCommandsRunTheirOperations) {
    // A copy taken once. Handlers are called directly, so these run whether or not the palette
    // would list them.
    const QList<ShortcutCommand> commands = model().commands();
    const auto run = [&commands](ID id) { findCommand(commands, id)->handler(); };

    // b is the newest, so moving down goes to a and moving up goes back to b.
    run(ID::moveSelectionDown);
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("a"));
    run(ID::moveSelectionUp);
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("b"));
    run(ID::openMailboxRail);
    EXPECT_TRUE(model().navRailExpanded());
    run(ID::returnToThreadList);
    EXPECT_FALSE(model().navRailExpanded());

    run(ID::openCommandPalette);
    EXPECT_TRUE(model().commandPaletteOpen());
    const QStringList list = paletteIDs(model());
    run(ID::commandPaletteNext);
    EXPECT_EQ(model().activeCommandID(), list.at(1));
    run(ID::commandPalettePrevious);
    EXPECT_EQ(model().activeCommandID(), list.at(0));
    // Confirm runs the highlighted first row, focusSearch, which closes the palette and focuses
    // search.
    run(ID::commandPaletteConfirm);
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_EQ(model().focusedZone(), FocusedZone::searchField);

    // The snooze options start at "in 1 hour", with "later today" next.
    model().openActionPrompt(ActionPromptKind::snooze);
    run(ID::actionPromptNext);
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("later today"));
    run(ID::actionPromptPrevious);
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("in 1 hour"));
    run(ID::closeContext);
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);

    model().openActionPrompt(ActionPromptKind::snooze);
    // Confirming the reopened prompt snoozes b: a demo status, an override carrying snoozedUntil,
    // and the prompt closed.
    run(ID::actionPromptConfirm);
    EXPECT_TRUE(waitUntil([this] {
        return model().statusMessage().startsWith(QStringLiteral("Local demo: snoozed until"));
    }));
    EXPECT_TRUE(model().threadOverrides().value(QStringLiteral("b")).snoozedUntil);
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);
}

TEST_F(CommandPaletteTest, InADraftOpenConversationDoesNothing) {
    model().newMessage();
    model().openCommandPalette();
    model().setActiveCommandID(QStringLiteral("openConversation"));
    // With a draft open, openConversation opens nothing: the composer stays and no thread opens.
    model().runActiveCommand();
    EXPECT_EQ(model().mode(), DesktopMode::composer);
    EXPECT_EQ(model().openThreadID(), std::nullopt);
}

// Signed in, the commands reach the control plane.
TEST(LivePaletteTest, ArchiveFromThePaletteReachesTheServer) {
    AppModelHarness harness{HarnessMode::live};
    // TriageServer serves thread mutations on the control plane, and its thread() shows their
    // effect.
    TriageServer server{harness};
    harness.gateway->setRows(QStringLiteral("linked_accounts"),
                             {accountRow(QStringLiteral("acc-1"), 0)});
    // a is one minute old and b two, so a is the newest and becomes the selection.
    harness.gateway->setRows(QStringLiteral("gmail_threads"),
                             {threadRow(QStringLiteral("a"), minutesBefore(1)),
                              threadRow(QStringLiteral("b"), minutesBefore(2))});
    // A stored session lets bootstrap restore the sign-in without the browser.
    harness.storeSession();
    DesktopAppModel &model = harness.makeModel();
    awaitTask(model.bootstrap());
    ASSERT_EQ(model.selectedThreadID(), QStringLiteral("a"));

    model.openCommandPalette();
    model.setCommandQuery(QStringLiteral("archive"));
    model.syncActiveCommandToQuery();
    ASSERT_EQ(model.activeCommandID(), QStringLiteral("archive"));
    model.runActiveCommand();
    // Waits for both the mutate request and the model's status saying the change synced.
    ASSERT_TRUE(waitUntil([&] {
        return !harness.controlPlane.requestsTo(TriageServer::mutatePath()).isEmpty() &&
               model.statusMessage().endsWith(QStringLiteral("synced to Gmail."));
    }));
    const QJsonObject body =
        harness.controlPlane.requestsTo(TriageServer::mutatePath()).last().jsonBody().toObject();
    // The request names the selected thread a, and the served thread has lost INBOX.
    EXPECT_EQ(body.value(QStringLiteral("threadId")).toString(), QStringLiteral("a"));
    EXPECT_FALSE(server.thread(QStringLiteral("a")).labels.contains(QStringLiteral("INBOX")));
}

} // namespace command_palette_test
} // namespace kestrevale::testing
