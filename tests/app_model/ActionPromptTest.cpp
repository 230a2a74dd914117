/*
 * Tests the model's action prompts. The snooze and send-later prompts offer stock phrases plus the
 * typed one, and the label prompts list account labels filtered by the query. The tests cover how
 * the highlight follows typing and moving, what submitting changes or reports, how a prompt and
 * the command palette replace each other, what the UI-test mode records, and what a signed-in
 * snooze sends to the control plane. The fixture builds a demo model through AppModelHarness, and
 * typeQuery pairs setting the query with resyncing the highlight, as every step here expects.
 */
#include "app_model/AppModelHarness.h"
#include "app_model/CatalogTestSupport.h"
#include "app_model/TriageServer.h"

#include "support/BackendRowFixtures.h"

namespace kestrevale::testing {
namespace action_prompt_test {

// Projects options to their ids, in order, so a whole list is compared in one expectation.
QStringList optionIDs(const QList<ActionPromptOption> &options) {
    QStringList ids;
    for (const ActionPromptOption &option : options)
        ids.append(option.id);
    return ids;
}

// The same projection for titles.
QStringList optionTitles(const QList<ActionPromptOption> &options) {
    QStringList titles;
    for (const ActionPromptOption &option : options)
        titles.append(option.title);
    return titles;
}

// A demo model with two accounts, "Zed" (acc-1) and one known by its address (acc-2), two
// labels each, and an inbox thread of each account; b (acc-2) is the newest and selected.
class ActionPromptTest : public ::testing::Test {
protected:
    // Demo mode by default; UITestPromptTest passes uiTest through this constructor.
    explicit ActionPromptTest(HarnessMode mode = HarnessMode::demo) : harness(mode) {}

    void SetUp() override {
        harness.makeModel();
        // acc-2 has an empty display name, so its address is what stands for it in label details
        // and in the account sort.
        model().setAccounts(
            {catalogAccount(QStringLiteral("acc-1"), QStringLiteral("zed@x.test"),
                            QStringLiteral("Zed")),
             catalogAccount(QStringLiteral("acc-2"), QStringLiteral("amy@x.test"), {}, 1)});
        // Thread "a" keeps catalogThread's defaults, while "b" is placed explicitly in acc-2's
        // inbox.
        model().setThreads({catalogThread(QStringLiteral("a"), 1),
                            catalogThread(QStringLiteral("b"), 2, {QStringLiteral("INBOX")},
                                          QStringLiteral("acc-2"))});
        // The labels come out of order, in mixed case, and with the id "L1" in both accounts. This
        // forces the sort and the "account:label" option ids that the label tests check.
        model().setMailboxLabels(
            {catalogLabel(QStringLiteral("L2"), QStringLiteral("acc-2"), QStringLiteral("gamma")),
             catalogLabel(QStringLiteral("L1"), QStringLiteral("acc-1"), QStringLiteral("beta")),
             catalogLabel(QStringLiteral("L1"), QStringLiteral("acc-2"), QStringLiteral("Delta")),
             catalogLabel(QStringLiteral("L3"), QStringLiteral("acc-1"), QStringLiteral("Alpha"))});
        // Every test starts from "b" selected, and the snooze target and the label prompts'
        // account depend on it.
        model().reconcileSelection();
        ASSERT_EQ(model().selectedThreadID(), QStringLiteral("b"));
    }

    DesktopAppModel &model() { return *harness.model; }

    // Sets the query and then resyncs the highlight to it.
    void typeQuery(const QString &text) {
        model().setActionPromptQuery(text);
        model().syncActiveActionPromptOption();
    }

    AppModelHarness harness;
};

TEST_F(ActionPromptTest, TheSnoozePromptOffersFourTimesAndAddsTheTypedOneLast) {
    // The list is focused first, so Escape can be checked to hand focus back there.
    model().handleFocusChange(DesktopFocusTarget::threadList);
    model().openActionPrompt(ActionPromptKind::snooze);
    EXPECT_EQ(model().actionPromptKind(), ActionPromptKind::snooze);
    EXPECT_EQ(model().actionPromptTargetThreadID(), QStringLiteral("b"));
    // The prompt opens with its query filled with the first stock phrase.
    EXPECT_EQ(model().actionPromptQuery(), QStringLiteral("In 1 hour"));
    EXPECT_EQ(model().mode(), DesktopMode::actionPrompt);
    EXPECT_EQ(model().focusedZone(), FocusedZone::actionPrompt);
    const QList<ActionPromptOption> stock = model().actionPromptOptions();
    EXPECT_EQ(optionTitles(stock),
              (QStringList{"In 1 hour", "Later today", "This evening", "Tomorrow 9am"}));
    // The id is the lowercased phrase, and the last field is the detail line naming what is acted
    // on.
    EXPECT_EQ(stock.first(), (ActionPromptOption{"in 1 hour", "In 1 hour", "In 1 hour",
                                                 "Snooze the selected conversation"}));
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("in 1 hour"));

    // The typed phrase comes last and, being what was typed, is what Return uses.
    typeQuery(QStringLiteral("  friday 5pm\n"));
    const QList<ActionPromptOption> typed = model().actionPromptOptions();
    ASSERT_EQ(typed.size(), 5);
    EXPECT_EQ(typed.last().title, QStringLiteral("friday 5pm"));
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("friday 5pm"));
    EXPECT_EQ(model().resolvedActionPromptInput(), QStringLiteral("friday 5pm"));
    // Four steps up from the fifth row (index 4) reach index 0.
    for (int step = 0; step < 4; ++step)
        model().moveActiveActionPromptOption(-1);
    EXPECT_EQ(model().resolvedActionPromptInput(), QStringLiteral("In 1 hour"));
    // A fifth step stays on the first row: moving does not wrap.
    model().moveActiveActionPromptOption(-1);
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("in 1 hour"));

    // Typing a stock phrase exactly adds nothing and highlights it.
    typeQuery(QStringLiteral("This evening"));
    EXPECT_EQ(model().actionPromptOptions().size(), 4);
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("this evening"));

    // Escape: closed and focus back on the list.
    model().handleEscape();
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);
    EXPECT_EQ(model().actionPromptQuery(), QString());
    EXPECT_EQ(model().activeActionPromptOptionID(), std::nullopt);
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    EXPECT_EQ(model().mode(), DesktopMode::inbox);
}

TEST_F(ActionPromptTest, TheSendLaterPromptStartsFromTheScheduleInput) {
    // A new message gives the prompt a draft to schedule; there is no thread target, hence nullopt
    // below.
    model().newMessage();
    model().openActionPrompt(ActionPromptKind::sendLater);
    EXPECT_EQ(model().actionPromptTargetThreadID(), std::nullopt);
    // The query starts from the model's schedule input, and the highlight starts from the row that
    // names it.
    EXPECT_EQ(model().actionPromptQuery(), QStringLiteral("Tomorrow 9am"));
    const QStringList stock{"Later today 6pm", "Tomorrow 9am", "Next weekday 9am",
                            "Next Monday 9am", "Custom"};
    EXPECT_EQ(optionTitles(model().actionPromptOptions()), stock);
    EXPECT_EQ(model().actionPromptOptions().first().detail,
              QStringLiteral("Schedule the current draft"));
    // The highlight starts on the row the field shows, not on the first row.
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("tomorrow 9am"));

    // Case matters for repeats, not for identities: the sixth row shares the second's id, and
    // moving from it counts from the second.
    typeQuery(QStringLiteral("tomorrow 9am"));
    const QList<ActionPromptOption> options = model().actionPromptOptions();
    ASSERT_EQ(options.size(), 6);
    EXPECT_EQ(options.at(5).id, options.at(1).id);
    model().setActiveActionPromptOptionID(options.at(5).id);
    model().moveActiveActionPromptOption(+1);
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("next weekday 9am"));

    // "Custom" is a phrase like the others.
    for (int step = 0; step < 2; ++step)
        model().moveActiveActionPromptOption(+1);
    ASSERT_EQ(model().activeActionPromptOptionID(), QStringLiteral("custom"));
    // Submitting stores the phrase as the schedule input, closes the prompt, leaves the composer
    // showing, and reports a local schedule.
    awaitTask(model().submitActionPrompt());
    EXPECT_EQ(model().scheduleInput(), QStringLiteral("Custom"));
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);
    EXPECT_EQ(model().mode(), DesktopMode::composer);
    EXPECT_TRUE(model().statusMessage().startsWith(QStringLiteral("Draft scheduled locally for")))
        << model().statusMessage().toStdString();
}

TEST_F(ActionPromptTest, LabelPromptsListLabelsGroupedByAccountAndFollowTheQuery) {
    // A label prompt opens with an empty query, so every label is listed.
    model().openActionPrompt(ActionPromptKind::goToLabel);
    EXPECT_EQ(model().actionPromptQuery(), QString());
    // "Zed" sorts before "amy@x.test" (plain text order); names without regard to case.
    const QList<ActionPromptOption> all = model().actionPromptOptions();
    EXPECT_EQ(optionIDs(all), (QStringList{"acc-1:L3", "acc-1:L1", "acc-2:L1", "acc-2:L2"}));
    EXPECT_EQ(optionTitles(all), (QStringList{"Alpha", "beta", "Delta", "gamma"}));
    // For a label option the second field is the label id, the third its name, and the detail the
    // account's display text.
    EXPECT_EQ(all.at(1), (ActionPromptOption{"acc-1:L1", "L1", "beta", "Zed"}));
    EXPECT_EQ(all.at(2).detail, QStringLiteral("amy@x.test"));
    // The highlight starts on the first row.
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("acc-1:L3"));

    // " TA " trims to "ta", which matches "beta" and "Delta" without case but not "Alpha" or
    // "gamma"; the highlight takes the first match.
    typeQuery(QStringLiteral(" TA "));
    EXPECT_EQ(optionTitles(model().actionPromptOptions()), (QStringList{"beta", "Delta"}));
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("acc-1:L1"));
    // One step down reaches "Delta", and submitting opens that label's view.
    model().moveActiveActionPromptOption(+1);
    awaitTask(model().submitActionPrompt());
    const MailboxLabel delta =
        catalogLabel(QStringLiteral("L1"), QStringLiteral("acc-2"), QStringLiteral("Delta"));
    EXPECT_EQ(model().selectedMailboxView(), MailboxView::label(delta));
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);

    // One account selected: only its labels.
    model().setSelectedAccountID(QStringLiteral("acc-1"));
    model().openActionPrompt(ActionPromptKind::goToLabel);
    EXPECT_EQ(optionTitles(model().actionPromptOptions()), (QStringList{"Alpha", "beta"}));

    // The label and move prompts offer the labels of the conversation's account.
    model().setSelectedAccountID(QStringLiteral("all"));
    model().selectMailboxView(MailboxView::inbox());
    ASSERT_EQ(model().selectedThreadID(), QStringLiteral("b"));
    for (const ActionPromptKind kind : {ActionPromptKind::label, ActionPromptKind::move}) {
        model().openActionPrompt(kind);
        EXPECT_EQ(optionTitles(model().actionPromptOptions()), (QStringList{"Delta", "gamma"}));
        EXPECT_EQ(model().actionPromptOptions().first().detail, QStringLiteral("amy@x.test"));
    }
}

TEST_F(ActionPromptTest, WithoutAMatchingLabelSubmitSaysWhatIsMissing) {
    // Each prompt kind that needs a label, with the status text its empty submission gives.
    const struct {
        ActionPromptKind kind;
        const char *text;
    } cases[] = {
        {ActionPromptKind::label, "Choose a label first."},
        {ActionPromptKind::move, "Choose a destination label."},
        {ActionPromptKind::goToLabel, "Choose a label to open."},
    };
    for (const auto &testCase : cases) {
        model().openActionPrompt(testCase.kind);
        // No label contains this text, so the list is empty and nothing is highlighted.
        typeQuery(QStringLiteral("nothing like it"));
        EXPECT_TRUE(model().actionPromptOptions().isEmpty());
        EXPECT_EQ(model().activeActionPromptOptionID(), std::nullopt);
        awaitTask(model().submitActionPrompt());
        EXPECT_EQ(model().statusMessage(), QString::fromLatin1(testCase.text));
        // The prompt stays as it was.
        EXPECT_EQ(model().actionPromptKind(), testCase.kind);
        EXPECT_EQ(model().actionPromptQuery(), QStringLiteral("nothing like it"));
    }
    // No conversation: the label prompts have nothing to offer.
    model().closeActionPrompt(true);
    model().setThreads({});
    model().reconcileSelection();
    model().openActionPrompt(ActionPromptKind::label);
    EXPECT_TRUE(model().labelPromptOptions().isEmpty());
}

TEST_F(ActionPromptTest, TheLabelAndMovePromptsChangeTheirConversation) {
    // On "b" the first row is acc-2's "Delta" (id L1); submitting adds L1 to b's override labels
    // and closes the prompt.
    model().openActionPrompt(ActionPromptKind::label);
    ASSERT_EQ(model().activeActionPromptOptionID(), QStringLiteral("acc-2:L1"));
    awaitTask(model().submitActionPrompt());
    EXPECT_TRUE(
        model().threadOverrides().value(QStringLiteral("b")).labels.contains(QStringLiteral("L1")));
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);

    model().setSelectedThread(QStringLiteral("b"));
    model().openActionPrompt(ActionPromptKind::move);
    // "gam" keeps only "gamma" (L2); the move adds L2 and takes INBOX off the conversation.
    typeQuery(QStringLiteral("gam"));
    awaitTask(model().submitActionPrompt());
    const ThreadSummary moved = model().threadOverrides().value(QStringLiteral("b"));
    EXPECT_TRUE(moved.labels.contains(QStringLiteral("L2")));
    EXPECT_FALSE(moved.labels.contains(QStringLiteral("INBOX")));
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);
}

TEST_F(ActionPromptTest, LabelAndMovePromptsActOnTheirOwnConversationWhateverIsSelected) {
    // "b" is copied before the loop because each pass replaces the threads; "c" is a second acc-2
    // inbox thread.
    const ThreadSummary b = model().threads().at(1);
    const ThreadSummary c =
        catalogThread(QStringLiteral("c"), 3, {QStringLiteral("INBOX")}, QStringLiteral("acc-2"));
    for (const ActionPromptKind kind : {ActionPromptKind::label, ActionPromptKind::move}) {
        SCOPED_TRACE(rawValue(kind).toStdString());
        // Overrides and hidden ids are cleared on each pass, so the second kind starts from the
        // same state as the first.
        model().setThreadOverrides({});
        model().setHiddenThreadIDs({});
        model().setThreads({model().threads().at(0), b, c});
        model().setSelectedThread(QStringLiteral("b"));
        model().openActionPrompt(kind);
        ASSERT_EQ(model().actionPromptTargetThreadID(), QStringLiteral("b"));
        ASSERT_EQ(model().activeActionPromptOptionID(), QStringLiteral("acc-2:L1"));

        // A refresh moves the selection to another conversation of the same mailbox.
        model().setSelectedThread(QStringLiteral("c"));
        awaitTask(model().submitActionPrompt());
        EXPECT_TRUE(model()
                        .threadOverrides()
                        .value(QStringLiteral("b"))
                        .labels.contains(QStringLiteral("L1")));
        EXPECT_FALSE(model().threadOverrides().contains(QStringLiteral("c")));
        EXPECT_EQ(model().actionPromptKind(), std::nullopt);

        // The prompt's conversation left the list: nothing else takes its place.
        model().setThreadOverrides({});
        model().setHiddenThreadIDs({});
        model().setSelectedThread(QStringLiteral("b"));
        model().openActionPrompt(kind);
        // "b" leaves the list while its prompt is open; after the reconcile and resync, submitting
        // changes no thread and hides none.
        model().setThreads({model().threads().at(0), c});
        model().reconcileSelection();
        model().syncActiveActionPromptOption();
        awaitTask(model().submitActionPrompt());
        EXPECT_TRUE(model().threadOverrides().isEmpty());
        EXPECT_TRUE(model().hiddenThreadIDs().isEmpty());
        // Closed by hand, so the next kind opens from scratch.
        model().closeActionPrompt(false);
    }
}

TEST_F(ActionPromptTest, APromptTakesThePalettesPlaceWithoutHandingFocusBack) {
    // The search field holds focus and the palette is open with a query; opening a prompt clears
    // all palette state and keeps focus in the prompt.
    model().handleFocusChange(DesktopFocusTarget::searchField);
    model().openCommandPalette();
    model().setCommandQuery(QStringLiteral("label"));
    model().openActionPrompt(ActionPromptKind::label);
    EXPECT_FALSE(model().commandPaletteOpen());
    EXPECT_EQ(model().commandQuery(), QString());
    EXPECT_EQ(model().activeCommandID(), std::nullopt);
    EXPECT_EQ(model().mode(), DesktopMode::actionPrompt);
    EXPECT_EQ(model().focusedZone(), FocusedZone::actionPrompt);

    // Opening the palette closes an open prompt the same way.
    model().openCommandPalette();
    EXPECT_EQ(model().actionPromptKind(), std::nullopt);
    EXPECT_EQ(model().mode(), DesktopMode::command);
}

class UITestPromptTest : public ActionPromptTest {
protected:
    // The uiTest harness mode turns on the automation record read below.
    UITestPromptTest() : ActionPromptTest(HarnessMode::uiTest) {}
};

TEST_F(UITestPromptTest, OpeningIsRecordedAsTheKeyRoute) {
    model().openActionPrompt(ActionPromptKind::move);
    // The route is recorded as "model:" plus the method name plus the kind's raw value.
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("model:openActionPrompt:move"));
    EXPECT_TRUE(model().automationRecentEventsBuffer().contains(
        QStringLiteral("model:openActionPrompt:move")));
}

// Signed in: the chosen time is what the control plane is asked to schedule.
TEST_F(ActionPromptTest, TheHighlightFollowsWhatWasTyped) {
    struct Case {
        ActionPromptKind kind;
        const char *query;
        const char *highlighted;
    };
    // Each row gives a prompt kind, the text typed into it, and the option id expected to be
    // highlighted.
    const Case cases[] = {
        // A stock phrase the query begins, whatever its case: the first such phrase.
        {ActionPromptKind::snooze, "tomorrow 9am", "tomorrow 9am"},
        {ActionPromptKind::snooze, "TOM", "tomorrow 9am"},
        {ActionPromptKind::snooze, "  l", "later today"},
        {ActionPromptKind::snooze, "in", "in 1 hour"},
        {ActionPromptKind::sendLater, "next", "next weekday 9am"},
        {ActionPromptKind::sendLater, "next m", "next monday 9am"},
        {ActionPromptKind::sendLater, "c", "custom"},
        // No stock phrase begins so: the typed phrase's own row.
        {ActionPromptKind::snooze, "friday at noon", "friday at noon"},
        {ActionPromptKind::snooze, "hour", "hour"},
        {ActionPromptKind::sendLater, "Monday 8am", "monday 8am"},
        // Blank, or back at the opening text: the highlight stays where it opened, on the row
        // the opening text names.
        {ActionPromptKind::snooze, "   ", "in 1 hour"},
        {ActionPromptKind::snooze, "In 1 hour", "in 1 hour"},
        {ActionPromptKind::sendLater, "Tomorrow 9am", "tomorrow 9am"},
    };
    // Each case opens a fresh prompt and closes it afterwards. "TOM" matches "tomorrow 9am" as a
    // case-insensitive prefix, "  l" trims to "l" and matches "later today", and "hour" begins no
    // phrase, so its own row "hour" is highlighted.
    for (const Case &c : cases) {
        model().openActionPrompt(c.kind);
        typeQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(model().activeActionPromptOptionID(), QString::fromUtf8(c.highlighted))
            << c.query;
        model().closeActionPrompt(false);
    }

    // The label prompts keep their own rule: the highlight stays while its label is listed.
    model().openActionPrompt(ActionPromptKind::snooze);
    // "this" highlights "this evening"; one step down moves to "tomorrow 9am".
    typeQuery(QStringLiteral("this"));
    model().moveActiveActionPromptOption(+1);
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("tomorrow 9am"));
    // Moving is the user's choice; only the next change of the query takes it again.
    typeQuery(QStringLiteral("this "));
    EXPECT_EQ(model().activeActionPromptOptionID(), QStringLiteral("this evening"));
}

TEST(LiveActionPromptTest, TheSnoozePromptSchedulesTheHighlightedPhrase) {
    // Live mode, with the fake triage server answering the control plane, and one account and two
    // threads seeded before sign-in.
    AppModelHarness harness{HarnessMode::live};
    TriageServer server{harness};
    harness.gateway->setRows(QStringLiteral("linked_accounts"),
                             {accountRow(QStringLiteral("acc-1"), 0)});
    harness.gateway->setRows(QStringLiteral("gmail_threads"),
                             {threadRow(QStringLiteral("a"), minutesBefore(1)),
                              threadRow(QStringLiteral("b"), minutesBefore(2))});
    harness.storeSession();
    DesktopAppModel &model = harness.makeModel();
    awaitTask(model.bootstrap());
    // Collects the scheduleInput of each request to the schedule path, in the order the requests
    // were sent.
    const auto scheduled = [&harness] {
        QStringList phrases;
        for (const FakeHttpRequest &request :
             harness.controlPlane.requestsTo(TriageServer::schedulePath())) {
            phrases.append(
                request.jsonBody().toObject().value(QStringLiteral("scheduleInput")).toString());
        }
        return phrases;
    };

    model.openActionPrompt(ActionPromptKind::snooze);
    model.setActionPromptQuery(QStringLiteral("friday 5pm"));
    model.syncActiveActionPromptOption();
    // The typed phrase is what is sent.
    awaitTask(model.submitActionPrompt());
    ASSERT_TRUE(waitUntil([&] { return scheduled().size() == 1; }));
    EXPECT_EQ(scheduled(), QStringList{QStringLiteral("friday 5pm")});

    model.openActionPrompt(ActionPromptKind::snooze);
    ASSERT_EQ(model.actionPromptTargetThreadID(), QStringLiteral("b"));
    model.setActionPromptQuery(QStringLiteral("friday 5pm"));
    model.syncActiveActionPromptOption();
    // Four steps up from the typed fifth row reach the first stock phrase, which is sent with its
    // title's casing.
    for (int step = 0; step < 4; ++step)
        model.moveActiveActionPromptOption(-1);
    awaitTask(model.submitActionPrompt());
    ASSERT_TRUE(waitUntil([&] { return scheduled().size() == 2; }));
    EXPECT_EQ(scheduled().last(), QStringLiteral("In 1 hour"));
    // The server recorded the snooze against "b", the second prompt's target.
    EXPECT_TRUE(server.scheduled.contains(QStringLiteral("b")));
}

} // namespace action_prompt_test
} // namespace kestrevale::testing
