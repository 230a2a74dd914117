/*
 * Tests how the desktop app model keeps the selection, the open reader, the composer and the
 * overlays consistent while the thread list changes under them, and how a signed-in model loads
 * messages and labels. thread() builds summaries whose minute sets their order, newest first, and
 * idsOf() reads a list back as ids. NavigationTest seeds four inbox threads in demo mode;
 * table-driven tests build a local harness per case so that no state leaks between cases.
 * LiveNavigationTest bootstraps against the fake gateway with a stored session and checks the
 * request counts, page filters and replies that must be dropped.
 */
#include "app_model/AppModelHarness.h"

#include "design/WindowFocusCoordinator.h"
#include "support/BackendRowFixtures.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QUrlQuery>

#include <functional>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_navigation_test {

// minute is zero-padded into a well-formed timestamp (4 gives 12:04:00Z) and must stay within 0 to
// 59; a larger minute is a newer message and lists higher. By default the thread is in INBOX and
// belongs to acc-1.
ThreadSummary thread(const char *id, int minute, QStringList labels = {QStringLiteral("INBOX")},
                     const QString &account = QStringLiteral("acc-1")) {
    ThreadSummary summary;
    summary.id = QString::fromLatin1(id);
    summary.linkedAccountID = account;
    summary.subject = QStringLiteral("Subject ") + summary.id;
    summary.lastMessageAt =
        QStringLiteral("2026-03-01T12:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
    summary.labels = std::move(labels);
    return summary;
}

// Order is kept, so comparing against a QStringList checks the shown order as well as membership.
QStringList idsOf(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &summary : threads)
        ids.append(summary.id);
    return ids;
}

// A user label of acc-1 with id L1, which the seeded threads carry when a test gives them that
// label.
const MailboxLabel receipts{QStringLiteral("L1"), QStringLiteral("acc-1"),
                            QStringLiteral("Receipts"), QStringLiteral("user")};

// A model over four inbox threads, newest first: a, b, c, d; selection on a.
class NavigationTest : public ::testing::TestWithParam<HarnessMode> {
protected:
    explicit NavigationTest(HarnessMode mode = HarnessMode::demo) : harness(mode) {}

    void SetUp() override {
        harness.makeModel();
        // Given oldest first, but the visible list orders them by time: a, b, c, d.
        model().setThreads({thread("d", 1), thread("c", 2), thread("b", 3), thread("a", 4)});
        // Nothing is selected yet, so reconciling picks the top of the list, a.
        model().reconcileSelection();
        ASSERT_EQ(model().selectedThreadID(), QStringLiteral("a"));
    }

    DesktopAppModel &model() { return *harness.model; }

    AppModelHarness harness;
};

TEST_F(NavigationTest, TheSelectionStaysValidWhenTheListChangesUnderIt) {
    model().setSelectedThread(QStringLiteral("c"));
    model().openSelectedThread();
    ASSERT_EQ(model().openThreadID(), QStringLiteral("c"));
    ASSERT_EQ(model().mode(), DesktopMode::thread);

    // The selected and open thread leaves: the top of the list takes over, the reader closes.
    model().setHiddenThreadIDs({QStringLiteral("c")});
    model().reconcileSelection();
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("a"));
    EXPECT_FALSE(model().openThreadID());
    EXPECT_EQ(model().mode(), DesktopMode::inbox);
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);

    // A selection that is still visible stays where it is.
    model().setSelectedThread(QStringLiteral("b"));
    // b is still listed, so it stays selected; the new thread at minute 9 sorts first whatever the
    // order it was given in.
    model().setThreads({thread("b", 3), thread("new", 9), thread("a", 4)});
    model().reconcileSelection();
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("b"));
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"new", "a", "b"}));

    // An empty list clears selection and reader and asks for no focus.
    model().setOpenThreadID(QStringLiteral("b"));
    model().setFocusedZone(FocusedZone::searchField);
    // The seeded threads carry only INBOX, so the trash view is empty; the selection and reader
    // clear, but focus stays in the search field.
    model().setSelectedMailboxView(MailboxView::trash());
    model().reconcileSelection();
    EXPECT_FALSE(model().selectedThreadID());
    EXPECT_FALSE(model().openThreadID());
    EXPECT_EQ(model().mode(), DesktopMode::inbox);
    EXPECT_EQ(model().focusedZone(), FocusedZone::searchField);
}

// Whatever a read does to the lists, a composer holding a draft stays open and keeps the
// keyboard; a reply keeps its conversation in the reader, as last read, until it is closed.
TEST_F(NavigationTest, AComposerStaysOpenWhateverTheListsDo) {
    // Three ways a read can take the reply's conversation away: hide it, drop it from the threads,
    // or switch to a view that holds nothing.
    const auto hide = [](DesktopAppModel &model) {
        model.setHiddenThreadIDs({QStringLiteral("b")});
    };
    const auto drop = [](DesktopAppModel &model) {
        model.setThreads({thread("d", 1), thread("c", 2), thread("a", 4)});
    };
    const auto empty = [](DesktopAppModel &model) {
        model.setSelectedMailboxView(MailboxView::trash());
    };
    const struct {
        const char *name;
        DraftMode mode;
        std::function<void(DesktopAppModel &)> read;
    } cases[] = {
        {"a reply whose conversation is hidden", DraftMode::reply, hide},
        {"a reply whose conversation the read no longer holds", DraftMode::reply, drop},
        {"a reply in a view that empties", DraftMode::reply, empty},
        {"a new message in a view that empties", DraftMode::compose, empty},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        // A local harness per case, so the composer and hidden set of one case cannot leak into
        // the next.
        AppModelHarness local(HarnessMode::demo);
        DesktopAppModel &model = local.makeModel();
        model.setThreads({thread("d", 1), thread("c", 2), thread("b", 3), thread("a", 4)});
        model.setSelectedThread(QStringLiteral("b"));
        const bool reply = each.mode == DraftMode::reply;
        if (reply)
            model.openSelectedThread();
        // A reply names its conversation, b; a new message names none, so only replies keep a
        // reader open.
        const Draft draft{.id = QStringLiteral("d1"),
                          .threadID =
                              reply ? std::optional<QString>(QStringLiteral("b")) : std::nullopt,
                          .mode = each.mode,
                          .plainTextBody = QStringLiteral("Half a sent")};
        model.setComposerDraft(draft);
        model.requestFocus(DesktopFocusTarget::composerBody);

        each.read(model);
        model.reconcileSelection();

        EXPECT_EQ(model.composerDraft(), draft);
        EXPECT_EQ(model.focusedZone(), FocusedZone::composerBody);
        EXPECT_EQ(model.mode(), DesktopMode::composer);
        if (reply) {
            EXPECT_EQ(model.openThreadID(), QStringLiteral("b"));
            ASSERT_TRUE(model.openThread());
            EXPECT_EQ(model.openThread()->subject, QStringLiteral("Subject b"));
            // b is out of view yet still resolves, with its last-read subject, while the reply
            // holds it.
            EXPECT_TRUE(model.isOpenThreadOutOfView());
        }

        // Closed by the user, the reader follows the list again.
        model.closeComposer();
        EXPECT_FALSE(model.openThreadID());
        EXPECT_EQ(model.focusedZone(), FocusedZone::threadList);
    }
}

// A prompt or the palette acts on the conversation it was opened for, or on none: when a read
// takes that conversation away while it is open, Return does nothing and says why.
TEST_F(NavigationTest, APromptOrThePaletteWhoseConversationWentDoesNothing) {
    const struct {
        const char *name;
        std::function<void(DesktopAppModel &)> open;
        std::function<void(DesktopAppModel &)> submit;
    } cases[] = {
        {"snooze prompt",
         [](DesktopAppModel &model) { model.openActionPrompt(ActionPromptKind::snooze); },
         [](DesktopAppModel &model) { awaitTask(model.submitActionPrompt()); }},
        {"palette on Archive",
         [](DesktopAppModel &model) {
             model.openCommandPalette();
             model.setCommandQuery(QStringLiteral("archive"));
             // The palette runs whatever command is active, so the query must be synced to make
             // Archive active before submitting.
             model.syncActiveCommandToQuery();
             ASSERT_EQ(model.activeCommandID(), QStringLiteral("archive"));
         },
         [](DesktopAppModel &model) { model.runActiveCommand(); }},
    };
    // Each overlay is tried over the list and over the open reader, four runs in all.
    for (const bool inReader : {false, true}) {
        for (const auto &each : cases) {
            SCOPED_TRACE(std::string(each.name) + (inReader ? ", over the reader" : ""));
            AppModelHarness local(HarnessMode::demo);
            DesktopAppModel &model = local.makeModel();
            const QList<ThreadSummary> threads{thread("d", 1), thread("c", 2), thread("b", 3),
                                               thread("a", 4)};
            model.setThreads(threads);
            model.setSelectedThread(QStringLiteral("b"));
            if (inReader)
                model.openSelectedThread();
            each.open(model);

            // A read no longer holds "b"; "a", at the top, is selected in its place.
            model.setThreads({thread("d", 1), thread("c", 2), thread("a", 4)});
            model.reconcileSelection();
            ASSERT_EQ(model.selectedThreadID(), QStringLiteral("a"));
            each.submit(model);

            // Submitting must not act on a either: no thread is archived or snoozed, no undo is
            // offered, both overlays are closed and the status says why.
            EXPECT_EQ(idsOf(model.visibleThreads()), (QStringList{"a", "c", "d"}));
            for (const ThreadSummary &shown : model.visibleThreads())
                EXPECT_FALSE(shown.snoozedUntil) << shown.id.toStdString();
            EXPECT_FALSE(model.undoState());
            EXPECT_FALSE(model.commandPaletteOpen());
            EXPECT_FALSE(model.actionPromptKind());
            EXPECT_EQ(model.statusMessage(), DesktopAppModel::conversationGoneText());
            EXPECT_EQ(model.focusedZone(), FocusedZone::threadList);
        }
    }
}

// Opened over an empty view, the palette acts on no conversation that arrives meanwhile.
TEST_F(NavigationTest, ThePaletteOpenedOnNoConversationActsOnNone) {
    AppModelHarness local(HarnessMode::demo);
    DesktopAppModel &model = local.makeModel();
    // Empty list: the palette opens with no conversation to act on.
    model.setThreads({});
    model.reconcileSelection();
    model.openCommandPalette();
    model.setCommandQuery(QStringLiteral("archive"));

    // Threads arrive while the palette is open; the selection reconciles to c, but the palette's
    // target is still none.
    model.setThreads({thread("d", 1), thread("c", 2)});
    model.reconcileSelection();
    model.syncActiveCommandToQuery();
    ASSERT_EQ(model.activeCommandID(), QStringLiteral("archive"));
    model.runActiveCommand();

    EXPECT_EQ(idsOf(model.visibleThreads()), (QStringList{"c", "d"}));
    EXPECT_FALSE(model.undoState());
    EXPECT_EQ(model.statusMessage(),
              QStringLiteral(
                  "No conversation was selected when the palette opened, so nothing was done."));
}

// Over a new message, which leaves nothing selected, the palette takes the conversation at the
// top as its own: one arriving above it, which the read then selects, is not what its command
// acts on, whether the command acts at once or through a prompt.
TEST_F(NavigationTest, ThePaletteOverANewMessageActsOnTheConversationAtTheTopAsItOpened) {
    const struct {
        const char *query;
        const char *command;
        std::function<std::optional<QString>(DesktopAppModel &)> actedOn;
    } cases[] = {
        {"archive", "archive",
         [](DesktopAppModel &model) {
             // Archive acts at once and leaves an undo entry naming its thread; the remind command
             // only opens a prompt, which holds its own target.
             return model.undoState() ? std::optional(model.undoState()->threadID) : std::nullopt;
         }},
        {"remind", "promptSnooze",
         [](DesktopAppModel &model) { return model.actionPromptTargetThreadID(); }},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.query);
        AppModelHarness local(HarnessMode::demo);
        DesktopAppModel &model = local.makeModel();
        model.setThreads({thread("d", 1), thread("c", 2), thread("b", 3), thread("a", 4)});
        model.reconcileSelection();
        // As a new message opens: nothing selected.
        model.setSelectedThread(std::nullopt);
        model.setComposerDraft(Draft{.id = QStringLiteral("d1"), .mode = DraftMode::compose});
        model.openCommandPalette();
        model.setCommandQuery(QString::fromLatin1(each.query));
        model.syncActiveCommandToQuery();
        ASSERT_EQ(model.activeCommandID(), QString::fromLatin1(each.command));

        // e, at minute 5, arrives above a and becomes the top that reconcileSelection selects; the
        // command must still act on a.
        model.setThreads(
            {thread("d", 1), thread("c", 2), thread("b", 3), thread("a", 4), thread("e", 5)});
        model.reconcileSelection();
        model.runActiveCommand();

        EXPECT_EQ(each.actedOn(model), QStringLiteral("a"));
        EXPECT_TRUE(model.composerDraft());
    }
}

// A read that closes the reader under an open prompt or palette leaves the keyboard in its
// field; it goes back to the list, not to the reader, when the overlay closes.
TEST_F(NavigationTest, AReadClosingTheReaderLeavesTheKeyboardInTheOverlay) {
    for (const bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "palette" : "prompt");
        AppModelHarness local(HarnessMode::demo);
        DesktopAppModel &model = local.makeModel();
        model.setThreads({thread("d", 1), thread("c", 2), thread("b", 3), thread("a", 4)});
        model.setSelectedThread(QStringLiteral("b"));
        model.openSelectedThread();
        if (palette)
            model.openCommandPalette();
        else
            model.openActionPrompt(ActionPromptKind::move);
        // Each overlay owns its zone; the read must leave the keyboard there.
        const FocusedZone overlay =
            palette ? FocusedZone::commandPalette : FocusedZone::actionPrompt;
        ASSERT_EQ(model.focusedZone(), overlay);
        // Snapshot of the coordinator's request count, to prove that closing the reader asks for
        // no focus move.
        const quint64 requests = model.focusCoordinator().requestCount();

        model.setHiddenThreadIDs({QStringLiteral("b")});
        model.reconcileSelection();

        EXPECT_FALSE(model.openThreadID());
        EXPECT_EQ(model.focusedZone(), overlay);
        EXPECT_EQ(model.focusCoordinator().requestCount(), requests);
        // The reader is gone, so Escape hands focus to the list and not back to the reader.
        model.handleEscape();
        EXPECT_EQ(model.focusedZone(), FocusedZone::threadList);
    }
}

TEST_F(NavigationTest, TheListIsDerivedOncePerChangeAndAnnouncedOnlyWhenItChanged) {
    QSignalSpy changed(&model(), &DesktopAppModel::visibleThreadsChanged);
    const quint64 revision = model().visibleThreadsRevision();

    // Selection, typing without results and drafts of no thread leave the list alone.
    model().moveSelection(1);
    model().updateSearchQuery(QStringLiteral("x"));
    model().updateSearchQuery(QString());
    model().setDrafts({Draft{.id = QStringLiteral("new message")}});
    EXPECT_EQ(changed.count(), 0);

    // Several inputs changed in one go are announced once.
    {
        // Announcements are held while the batch object lives and sent once when it goes out of
        // scope.
        const DesktopAppModel::ThreadListBatch batch(model());
        model().setHiddenThreadIDs({QStringLiteral("a")});
        // Overriding d with minute 59 makes it the newest, so with a hidden the list reads d, b,
        // c.
        model().setThreadOverrides({{QStringLiteral("d"), thread("d", 59)}});
        // Reading inside the batch already gives the new list; only the signal waits.
        EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"d", "b", "c"}));
        EXPECT_EQ(changed.count(), 0);
    }
    // One signal for both changes, and the revision rises by exactly one.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model().visibleThreadsRevision(), revision + 1);

    // A change that leaves the visible list as it was is not announced.
    model().setHiddenThreadIDs({QStringLiteral("a"), QStringLiteral("not-loaded")});
    EXPECT_EQ(changed.count(), 1);
    // acc-2 owns none of the seeded threads, so the list empties and that change is announced.
    model().setSelectedAccountID(QStringLiteral("acc-2"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(model().visibleThreads().isEmpty());
}

TEST_F(NavigationTest, AHideSelectsWhatRemainsAtTheHiddenThreadsPlace) {
    // The list is a, b, c, d; the hidden thread is selected, then it and `alsoHidden` are
    // hidden (the others hidden since the list was taken, as a wide hide leaves them).
    const struct {
        const char *name;
        const char *hidden;
        QStringList alsoHidden;
        std::optional<QString> selected;
    } rows[] = {
        {"the thread that followed", "b", {}, QStringLiteral("c")},
        {"past what else went below it", "b", {"c"}, QStringLiteral("d")},
        {"the place counts in what remains", "b", {"a"}, QStringLiteral("d")},
        {"at the end, the last that remains", "d", {}, QStringLiteral("c")},
        {"at the end after a wide hide", "c", {"d"}, QStringLiteral("b")},
        {"the top of the list", "a", {"b"}, QStringLiteral("c")},
        {"nothing remains", "b", {"a", "c", "d"}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        model().setHiddenThreadIDs({});
        model().setSelectedThread(QString::fromLatin1(row.hidden));
        // Captured before the hide, because once the thread is hidden it no longer has a place in
        // the list.
        const DesktopAppModel::ListNeighbours before =
            model().listNeighbours(QString::fromLatin1(row.hidden));
        QSet<QString> hidden{QString::fromLatin1(row.hidden)};
        for (const QString &id : row.alsoHidden)
            hidden.insert(id);
        model().setHiddenThreadIDs(hidden);
        // Every row fits one rule: take the hidden thread's former index in what remains, clamped
        // to its end. For example, hiding b (index 1) with a leaves c, d, and index 1 is d; hiding
        // c (index 2) with d leaves a, b, so it clamps to b.
        model().advanceSelection(before);
        EXPECT_EQ(model().selectedThreadID(), row.selected);
    }

    // A thread the list did not show leaves the selection to the list: its top.
    model().setHiddenThreadIDs({QStringLiteral("a")});
    model().setSelectedThread(QStringLiteral("c"));
    // a is already hidden, so these neighbours carry no place; after c is hidden the selection
    // goes to the top, b.
    const DesktopAppModel::ListNeighbours unlisted = model().listNeighbours(QStringLiteral("a"));
    model().setHiddenThreadIDs({QStringLiteral("a"), QStringLiteral("c")});
    model().advanceSelection(unlisted);
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("b"));
}

TEST_F(NavigationTest, MovingStopsAtBothEndsAndCountsAnInvisibleSelectionFromTheTop) {
    const struct {
        const char *name;
        const char *from;
        int delta;
        const char *to;
    } cases[] = {
        {"down", "a", 1, "b"},
        {"up", "c", -1, "b"},
        {"down at the end", "d", 1, "d"},
        {"up at the top", "a", -1, "a"},
        {"far past the end", "b", 9, "d"},
        {"hidden counts as the top", "hidden", 1, "b"},
        {"unknown falls back to the top", "gone", 1, "b"},
    };
    // hidden, at minute 5, would be the top but is hidden, so the visible list stays a, b, c, d.
    model().setThreads(
        {thread("d", 1), thread("c", 2), thread("b", 3), thread("a", 4), thread("hidden", 5)});
    model().setHiddenThreadIDs({QStringLiteral("hidden")});
    for (const auto &row : cases) {
        model().setSelectedThreadID(QString::fromLatin1(row.from));
        // Moves clamp at both ends, so 9 from b stops at d. A selection that is hidden or unknown
        // counts as the top a, so +1 gives b.
        model().moveSelection(row.delta);
        EXPECT_EQ(model().selectedThreadID(), QString::fromLatin1(row.to)) << row.name;
    }
}

TEST_F(NavigationTest, TheReaderFollowsTheSelectionUnlessADraftIsOpen) {
    model().openSelectedThread();
    // With the reader open and no draft, moving the selection also moves the reader, to b.
    model().moveSelection(1);
    EXPECT_EQ(model().openThreadID(), QStringLiteral("b"));

    // While a reply draft is open the selection moves freely, but the reader stays on b.
    model().setComposerDraft(Draft{.id = QStringLiteral("reply"), .mode = DraftMode::reply});
    model().moveSelection(1);
    model().setSelectedThread(QStringLiteral("d"));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("d"));
    EXPECT_EQ(model().openThreadID(), QStringLiteral("b"));

    model().setComposerDraft(std::nullopt);
    // With no draft, clearing the selection closes the reader and returns the mode to inbox.
    model().setSelectedThread(std::nullopt);
    EXPECT_FALSE(model().openThreadID());
    EXPECT_EQ(model().mode(), DesktopMode::inbox);
    // With nothing selected the selected thread is the top one.
    EXPECT_EQ(model().selectedThread()->id, QStringLiteral("a"));
}

TEST_F(NavigationTest, OpeningShowsTheThreadAndSaysSo) {
    model().setSelectedThreadID(std::nullopt);
    model().setCommandPaletteOpen(true);
    model().setActionPromptKind(ActionPromptKind::snooze);
    model().setActiveFocusTarget(DesktopFocusTarget::threadList);
    // With nothing selected, opening takes the top thread, a. It also closes the palette and the
    // prompt, clears the reported focus, and moves the zone to the reader.
    model().openSelectedThread();
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("a"));
    EXPECT_EQ(model().openThreadID(), QStringLiteral("a"));
    EXPECT_EQ(model().openThread()->id, QStringLiteral("a"));
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_FALSE(model().actionPromptKind());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Opened Subject a."));
    EXPECT_FALSE(model().activeFocusTarget());
    EXPECT_EQ(model().focusedZone(), FocusedZone::reader);
    EXPECT_EQ(model().mode(), DesktopMode::thread);

    ThreadSummary untitled = thread("a", 4);
    untitled.subject.clear();
    // An empty subject is not replaced by anything, so the status line reads Opened followed by a
    // bare period.
    model().setThreadOverrides({{QStringLiteral("a"), untitled}});
    model().openSelectedThread();
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Opened ."));

    model().setComposerDraft(Draft{.id = QStringLiteral("reply"), .mode = DraftMode::reply});
    model().setSchedulePanelOpen(true);
    // returnToInbox closes the reader, the composer and the send-later panel, but keeps the
    // selection on a.
    model().returnToInbox();
    EXPECT_FALSE(model().openThreadID());
    EXPECT_FALSE(model().composerDraft());
    EXPECT_FALSE(model().schedulePanelOpen());
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("a"));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Returned to inbox."));
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    EXPECT_EQ(model().mode(), DesktopMode::inbox);

    // The open thread resolves only while it is in the base list; the messages then fall back
    // to the selected thread's.
    model().setMessagesByThread(
        {{QStringLiteral("b"), {ThreadMessage{.id = QStringLiteral("m")}}}});
    // gone is not in the base list, so openThread is empty and the reader's messages come from the
    // selected b.
    model().setOpenThreadID(QStringLiteral("gone"));
    model().setSelectedThreadID(QStringLiteral("b"));
    EXPECT_FALSE(model().openThread());
    ASSERT_EQ(model().openThreadMessages().size(), 1);
}

TEST_F(NavigationTest, ViewSwitchesCloseTheReaderAndSayWhatIsShown) {
    const struct {
        MailboxView view;
        const char *status;
    } cases[] = {
        {MailboxView::inbox(), "Showing inbox."},
        {MailboxView::done(), "Showing done."},
        {MailboxView::drafts(), "Showing drafts."},
        {MailboxView::sent(), "Showing sent."},
        {MailboxView::reminders(), "Showing reminders."},
        {MailboxView::allMail(), "Showing all mail."},
        {MailboxView::starred(), "Showing starred."},
        {MailboxView::spam(), "Showing spam."},
        {MailboxView::trash(), "Showing trash."},
        {MailboxView::label(receipts), "Showing Receipts."},
    };
    for (const auto &row : cases) {
        // Each row starts again from the inbox with a thread open, a draft, a label prompt with a
        // query, and the send-later panel open.
        model().setSelectedMailboxView(MailboxView::inbox());
        model().reconcileSelection();
        model().openSelectedThread();
        model().setComposerDraft(Draft{.id = QStringLiteral("d")});
        model().setActionPromptKind(ActionPromptKind::label);
        model().setActionPromptQuery(QStringLiteral("rec"));
        model().setSchedulePanelOpen(true);
        // The status is cleared so that only the view switch can set it.
        model().setStatusMessage({});

        model().selectMailboxView(row.view);

        EXPECT_EQ(model().statusMessage(), QString::fromLatin1(row.status));
        // The static text matches what the switch showed, so the UI can build the same message
        // without a model.
        EXPECT_EQ(DesktopAppModel::mailboxViewStatusMessage(row.view),
                  QString::fromLatin1(row.status));
        EXPECT_EQ(model().selectedMailboxView(), row.view);
        EXPECT_FALSE(model().openThreadID());
        EXPECT_FALSE(model().composerDraft());
        EXPECT_FALSE(model().actionPromptKind());
        EXPECT_TRUE(model().actionPromptQuery().isEmpty());
        // The send-later panel is left as it was.
        EXPECT_TRUE(model().schedulePanelOpen());
        EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    }
    // The loop ends on a label view, which leaves the labels section expanded.
    EXPECT_TRUE(model().mailboxLabelsExpanded());
}

TEST_F(NavigationTest, AccountSwitchesLeaveLabelViewsAndEmptyTheDemoLabels) {
    model().setThreads({thread("mine", 1, {QStringLiteral("INBOX"), QStringLiteral("L1")}),
                        thread("theirs", 2, {QStringLiteral("INBOX"), QStringLiteral("L1")},
                               QStringLiteral("acc-2"))});
    model().setMailboxLabels({receipts});
    model().selectMailboxView(MailboxView::label(receipts));
    // theirs carries L1 too, but belongs to acc-2, so the acc-1 label shows only mine.
    EXPECT_EQ(idsOf(model().visibleThreads()), QStringList{"mine"});

    model().setCommandPaletteOpen(true);
    // Switching accounts leaves the label view for the inbox, empties the demo labels, closes the
    // palette and selects the new account's top thread.
    model().selectAccount(QStringLiteral("acc-2"));
    EXPECT_EQ(model().selectedMailboxView(), MailboxView::inbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Mailbox switched."));
    EXPECT_TRUE(model().mailboxLabels().isEmpty());
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_EQ(idsOf(model().visibleThreads()), QStringList{"theirs"});
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("theirs"));

    // A label of acc-1 while acc-2 is shown: nothing.
    model().selectMailboxView(MailboxView::label(receipts));
    EXPECT_TRUE(model().visibleThreads().isEmpty());

    // all shows both accounts' threads and reports it as all mail.
    model().selectAccount(QStringLiteral("all"));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Showing all mail."));
    EXPECT_EQ(model().visibleThreads().size(), 2);
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
}

TEST_F(NavigationTest, TheRailPreferenceFollowsHideAndReveal) {
    const QString key = QString::fromLatin1(DesktopAppModel::navRailExpandedKey);
    // Revealing and hiding the rail both write the preference to settings under this key.
    model().revealMailboxRail();
    EXPECT_TRUE(model().navRailExpanded());
    EXPECT_EQ(harness.settings->value(key), QVariant(true));
    model().setFocusedZone(FocusedZone::searchField);
    // Hiding the rail also takes the keyboard from the search field back to the list.
    model().hideMailboxRail();
    EXPECT_FALSE(model().navRailExpanded());
    EXPECT_EQ(harness.settings->value(key), QVariant(false));
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);

    // focusSearch moves the zone at once and leaves the real focus pending in the coordinator.
    model().focusSearch();
    EXPECT_EQ(model().focusedZone(), FocusedZone::searchField);
    EXPECT_EQ(model().focusCoordinator().pendingTarget(), DesktopFocusTarget::searchField);
}

class UITestNavigationTest : public NavigationTest {
protected:
    UITestNavigationTest() : NavigationTest(HarnessMode::uiTest) {}
};

TEST_F(UITestNavigationTest, SelectionMovesAreRecordedAsRoutes) {
    model().moveSelection(1);
    // A move records its route with the thread it landed on; -5 from b clamps at the top, a.
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("model:moveSelection:b"));
    model().moveSelection(-5);
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("model:moveSelection:a"));
    model().setSelectedThread(std::nullopt);
    EXPECT_EQ(model().automationLastKeyRouteState(),
              QStringLiteral("model:setSelectedThread:none"));
    model().revealMailboxRail();
    model().hideMailboxRail();
    // The final entry is the focus request that hiding the rail makes for the thread list.
    EXPECT_EQ(model().automationRecentEventsBuffer(),
              (QStringList{"model:moveSelection:b", "model:moveSelection:a",
                           "model:setSelectedThread:none", "model:revealMailboxRail",
                           "model:hideMailboxRail", "model:requestFocus:threadList"}));
}

// Signed in: messages come from the gateway the first time a thread is shown.
class LiveNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A seeded mailbox and a stored session, so bootstrap signs in against the fake gateway.
        harness.seedMailbox();
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
        // The snapshot brings t1's newest messages but nothing for t2, so t2's first showing must
        // fetch.
        ASSERT_TRUE(model().messagesByThread().contains(QStringLiteral("t1")));
        ASSERT_FALSE(model().messagesByThread().contains(QStringLiteral("t2")));
        // m2 is added only after bootstrap, so only a later fetch for t2 can return it.
        harness.gateway->addRow(
            QStringLiteral("gmail_messages"),
            messageRow(QStringLiteral("m2"), QStringLiteral("t2"), minutesBefore(10)));
    }

    DesktopAppModel &model() { return *harness.model; }
    int messageReads() const {
        // Every read of the messages table, paged or not, counts here.
        return int(harness.gateway->requestsTo(QStringLiteral("gmail_messages")).size());
    }

    AppModelHarness harness;
};

TEST_F(LiveNavigationTest, AThreadsMessagesAreLoadedOnceWhenItIsFirstShown) {
    // An older message of t1 that the mailbox's snapshot did not bring.
    harness.gateway->addRow(
        QStringLiteral("gmail_messages"),
        messageRow(QStringLiteral("m0"), QStringLiteral("t1"), minutesBefore(60)));
    const int before = messageReads();
    // A burst of moves that ends on t2 fetches it once.
    model().moveSelection(1);
    model().moveSelection(-1);
    model().moveSelection(1);
    ASSERT_TRUE(waitUntil([&] { return model().messagesByThread().contains("t2"); }));
    EXPECT_EQ(model().messagesByThread().value("t2").size(), 1);
    EXPECT_EQ(model().openThreadMessages().size(), 1);

    // Shown again: nothing more is asked. t1 came with the mailbox's newest messages only, so
    // its first opening fetches the whole conversation, older messages included, once. The
    // showings that find its fetch under way join it rather than wait for it: the count is read
    // once that fetch has landed.
    awaitTask(model().loadThreadMessagesIfNeeded());
    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    awaitTask(model().loadThreadMessagesIfNeeded());
    ASSERT_TRUE(waitUntil([&] { return model().messagesByThread().value("t1").size() == 2; }));
    awaitTask(model().loadThreadMessagesIfNeeded());
    // Exactly two more reads than before the burst; any repeated fetch of t2 or t1 would raise the
    // count.
    EXPECT_EQ(messageReads(), before + 2);
}

TEST_F(LiveNavigationTest, AFailedFetchSaysWhyAndTheNextShowingTriesAgain) {
    // Every read of the messages table fails until the failure is cleared.
    harness.gateway->failTable(QStringLiteral("gmail_messages"),
                               gatewayError(500, QStringLiteral("XX000"), "messages are down"));
    model().setSelectedThreadID(QStringLiteral("t2"));
    awaitTask(model().loadThreadMessagesIfNeeded());
    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("messages are down")));
    // A failed fetch stores nothing for t2, which is what lets the next showing try again.
    EXPECT_FALSE(model().messagesByThread().contains("t2"));

    harness.gateway->clearFailure(QStringLiteral("gmail_messages"));
    awaitTask(model().loadThreadMessagesIfNeeded());
    EXPECT_TRUE(model().messagesByThread().contains("t2"));
}

TEST_F(LiveNavigationTest, AConversationIsReadInPagesEachUnderTheReplyCap) {
    // 250 messages of 40 KB: 10 MB in one reply would pass the cap; pages of 100 do not.
    for (int number = 0; number < 250; ++number) {
        // 250 messages of 40 KB each make about 10 MB; pages of 100 keep each reply near 4 MB.
        QJsonObject row = messageRow(QStringLiteral("big-%1").arg(number, 3, 10, QLatin1Char('0')),
                                     QStringLiteral("t2"), minutesBefore(20 + number));
        row.insert(QStringLiteral("html_body"),
                   QStringLiteral("<p>%1</p>").arg(QString(40 * 1024, QLatin1Char('x'))));
        harness.gateway->addRow(QStringLiteral("gmail_messages"), row);
    }
    const int before = messageReads();
    model().setSelectedThread(QStringLiteral("t2"));
    // 251 is the 250 added plus m2.
    ASSERT_TRUE(waitUntil([&] { return model().messagesByThread().value("t2").size() == 251; }));
    const QList<ThreadMessage> shown = model().messagesByThread().value("t2");
    // Oldest first: big-249, at 269 minutes before, leads and m2, at 10 minutes before, ends the
    // list.
    EXPECT_EQ(shown.first().id, QStringLiteral("big-249"));
    EXPECT_EQ(shown.last().id, QStringLiteral("m2"));
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t2"); }));
    // Three pages, each after the last message of the one before, then the keys that tell the
    // conversation did not change meanwhile.
    const QList<FakeHttpRequest> reads = harness.gateway->requestsTo("gmail_messages").mid(before);
    // Pages of 100, 100 and 51, then one keys read, make four reads.
    ASSERT_EQ(reads.size(), 4);
    // The first page ends at big-150 (249 down to 150 is 100 messages) and the second at big-050;
    // each later page is asked for after that message, through the or filter and without any
    // offset.
    const QString after[] = {QString(), QStringLiteral("big-150"), QStringLiteral("big-050")};
    for (qsizetype page = 0; page < 3; ++page) {
        const QUrlQuery query(QString::fromLatin1(reads[page].rawQuery));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded),
                  QStringLiteral("*"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        EXPECT_FALSE(query.hasQueryItem(QStringLiteral("offset")));
        const QString filter = query.queryItemValue(QStringLiteral("or"), QUrl::FullyDecoded);
        EXPECT_EQ(filter.isEmpty(), after[page].isEmpty()) << filter.toStdString();
        if (!after[page].isEmpty()) {
            EXPECT_TRUE(filter.contains(QStringLiteral("id.gt.\"") + after[page] + u'"'))
                << filter.toStdString();
        }
    }
    // The last read fetches only ids and send times, enough to tell whether the conversation
    // changed between pages.
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(reads[3].rawQuery))
                  .queryItemValue(QStringLiteral("select"), QUrl::FullyDecoded),
              QStringLiteral("id,sent_at"));
}

TEST_F(LiveNavigationTest, APageLostWithItsConnectionIsNotSentAgainAndNoneOfTheRestShows) {
    const QList<ThreadMessage> snapshot = model().messagesByThread().value("t1");
    ASSERT_FALSE(snapshot.isEmpty());
    for (int number = 0; number < 120; ++number) {
        harness.gateway->addRow(
            QStringLiteral("gmail_messages"),
            messageRow(QStringLiteral("old-%1").arg(number, 3, 10, QLatin1Char('0')),
                       QStringLiteral("t1"), minutesBefore(500 + number)));
    }
    // The first page's connection is dropped, so that read is lost with no reply.
    harness.gateway->failNext(QStringLiteral("gmail_messages"), FakeHttpReply::dropConnection());
    const int before = messageReads();
    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    const QString lost =
        QStringLiteral("Some messages could not be loaded. The network connection was lost.");
    ASSERT_TRUE(waitUntil([&] { return model().statusMessage() == lost; }));
    // One read only: the lost page is not sent again on its own.
    EXPECT_EQ(messageReads(), before + 1);
    // No page arrived: the snapshot's newest message alone, with the 120 before it unread, is
    // not what the conversation holds.
    EXPECT_TRUE(model().messagesByThread().value("t1").isEmpty());

    // Asked again by the user, the read goes on.
    awaitTask(model().loadThreadMessagesIfNeeded());
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete("t1"); }));
    // 121 is the 120 old messages plus the snapshot's own message.
    EXPECT_EQ(model().messagesByThread().value("t1").size(), 121);
    // The two pages, then the keys that tell nothing changed between them.
    EXPECT_EQ(messageReads(), before + 1 + 2 + 1);
}

TEST_F(LiveNavigationTest, MessagesOfASessionThatEndedAreDropped) {
    // Slows every reply so that sign-out can land while the fetch is still out.
    harness.gateway->delayTable(QStringLiteral("gmail_messages"), 200ms);
    model().setSelectedThreadID(QStringLiteral("t2"));
    const auto load = startTask(model().loadThreadMessagesIfNeeded());
    // More than one request means this fetch has reached the gateway, so the sign-out falls
    // mid-fetch.
    ASSERT_TRUE(waitUntil(
        [&] { return harness.gateway->requestsTo(QStringLiteral("gmail_messages")).size() > 1; }));
    model().signOut();
    ASSERT_TRUE(waitUntil([&] { return load->finished; }));
    EXPECT_FALSE(model().messagesByThread().contains("t2"));
}

// One label object in the shape the labels endpoint returns it.
QJsonObject labelJson(const QString &id, const QString &account, const QString &name) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("linkedAccountId"), account},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("type"), QStringLiteral("user")}};
}

TEST_F(LiveNavigationTest, TheLatestAccountSwitchDecidesTheLabels) {
    // The first switch's labels come back last.
    harness.controlPlane.on(
        "POST", AppModelHarness::labelsPath(), [](const FakeHttpRequest &request) {
            const QString account =
                request.jsonBody().toObject().value(QStringLiteral("linkedAccountId")).toString();
            const QJsonObject body{
                {QStringLiteral("ok"), true},
                {QStringLiteral("labels"),
                 QJsonArray{labelJson("L-" + account, account, "Label of " + account)}}};
            // acc-1's reply is held for 300 ms, so it arrives after acc-2's even though it was
            // asked for first.
            return FakeHttpReply::json(200, body).after(account == u"acc-1" ? 300ms : 0ms);
        });
    const int before = harness.labelReads();
    model().selectAccount(QStringLiteral("acc-1"));
    model().selectAccount(QStringLiteral("acc-2"));
    ASSERT_TRUE(waitUntil([&] { return harness.labelReads() == before + 2; }));
    ASSERT_TRUE(waitUntil([&] { return model().mailboxLabels().size() == 1; }));
    EXPECT_EQ(model().mailboxLabels().first().id, QStringLiteral("L-acc-2"));

    // Past the first reply's arrival: it was dropped.
    spinFor(600ms);
    EXPECT_EQ(model().mailboxLabels().first().id, QStringLiteral("L-acc-2"));

    // A failed load after a switch shows no labels, and says nothing.
    harness.controlPlane.on("POST", AppModelHarness::labelsPath(), FakeHttpReply::status(502));
    model().setStatusMessage(QStringLiteral("before"));
    model().selectAccount(QStringLiteral("all"));
    ASSERT_TRUE(waitUntil([&] { return model().mailboxLabels().isEmpty(); }));
    // The failed load leaves the labels empty and no error text; the status is the switch's own
    // message.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Showing all mail."));
}

} // namespace desktop_app_model_navigation_test
} // namespace kestrevale::testing
