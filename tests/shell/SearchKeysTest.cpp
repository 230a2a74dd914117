// The user searches and acts at once, through the application's window: `/`, a query, Escape or
// Return, and a key of the list pressed right away. The key acts on what the query finds, never
// on the rows from before: leaving the field starts the search without the pause, and in the
// live workspace the key waits for the backend's answer, or does nothing once the answer fails
// or keeps it waiting, with the status line saying why.
#include "app_model/DesktopAppModel.h"
#include "app_model/TriageServer.h"
#include "keyboard/CommandPaletteView.h"
#include "keyboard/PaletteRowList.h"
#include "shell/ShellHarness.h"
#include "shell/UpdateDialogView.h"
#include "support/AsyncTestHelpers.h"
#include "support/BackendRowFixtures.h"
#include "workspace/common/PlainButton.h"
#include "workspace/list/ThreadTableView.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevale;
using namespace kestrevale::testing;

namespace search_keys_test {

// A pause before the search that no test outlasts: only leaving the field starts it.
DesktopAppModelDurations longPause(std::chrono::milliseconds keysWait = std::chrono::seconds(2)) {
    DesktopAppModelDurations durations;
    durations.searchDebounce = std::chrono::minutes(10);
    durations.searchKeysWait = keysWait;
    return durations;
}

struct SearchAndAct {
    const char *name;
    // Leaves the field: Escape or Return.
    Qt::Key leave;
    // Pressed at once on the list: e archives, j moves down.
    Qt::Key act;
    const char *query;
};

class DemoSearchKeysTest : public DemoWindowTest,
                           public ::testing::WithParamInterface<SearchAndAct> {
public:
    DemoSearchKeysTest() : DemoWindowTest(longPause()) {}

    // The demo conversation whose subject holds `words`.
    QString conversation(const char *words) {
        for (const ThreadSummary &thread : model().threads()) {
            if (thread.subject.contains(QLatin1String(words)))
                return thread.id;
        }
        ADD_FAILURE() << "no conversation about " << words;
        return {};
    }
};

TEST_P(DemoSearchKeysTest, TheKeyActsOnWhatTheQueryFinds) {
    const SearchAndAct &step = GetParam();
    const QString renewal = conversation("Q2 renewal");
    const QString webhook = conversation("Webhook");
    ASSERT_EQ(model().selectedThreadID(), renewal);

    press(Qt::Key_Slash);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::searchField); }));
    type(step.query);
    press(step.leave);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::threadList); }));
    press(step.act);

    if (step.act == Qt::Key_E) {
        // "relay" finds the webhook alert from Relaywire alone.
        ASSERT_TRUE(waitUntil([&] { return model().undoState().has_value(); }));
        EXPECT_EQ(model().undoState()->threadID, webhook);
        EXPECT_FALSE(model().hiddenThreadIDs().contains(renewal));
    } else {
        // "ee" finds the coffee invitation, then the webhook alert, and not the renewal.
        EXPECT_TRUE(waitUntil([&] { return model().selectedThreadID() == webhook; }))
            << model().selectedThreadID().value_or(QStringLiteral("none")).toStdString();
    }
    EXPECT_EQ(model().searchQuery(), QString::fromLatin1(step.query));
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOut, DemoSearchKeysTest,
    ::testing::Values(SearchAndAct{"EscapeThenArchive", Qt::Key_Escape, Qt::Key_E, "relay"},
                      SearchAndAct{"ReturnThenArchive", Qt::Key_Return, Qt::Key_E, "relay"},
                      SearchAndAct{"EscapeThenNext", Qt::Key_Escape, Qt::Key_J, "ee"},
                      SearchAndAct{"ReturnThenNext", Qt::Key_Return, Qt::Key_J, "ee"}),
    [](const ::testing::TestParamInfo<SearchAndAct> &info) { return info.param.name; });

enum class SearchAnswer { arrives, neverComes, fails };

struct LiveSearchAndAct {
    SearchAndAct keys;
    SearchAnswer answer;
};

const QString searchFunction = QStringLiteral("rpc/search_threads");

// The live application over the seeded mailbox (t1 and t2, t1 selected), with three invoices on
// the server for "invoice" to find, Gmail carrying out the actions and the search's answers
// held until the test lets them through.
class LiveSearchKeysTest : public LiveWindowTest,
                           public ::testing::WithParamInterface<LiveSearchAndAct> {
protected:
    LiveSearchKeysTest()
        : LiveWindowTest(longPause(
              GetParam().answer == SearchAnswer::neverComes ? 100ms : scaledDeadline(20s))) {
        addInvoices(*harness.gateway, 3);
        if (GetParam().answer == SearchAnswer::fails)
            harness.gateway->failTable(
                searchFunction, gatewayError(500, QStringLiteral("XX000"), "search is down"));
    }
    ~LiveSearchKeysTest() override {
        answer->open();
        stopApp();
    }

    TriageServer server{harness};
    std::shared_ptr<FakeHttpGate> answer = harness.gateway->holdCalls(searchFunction);
};

TEST_P(LiveSearchKeysTest, TheKeyWaitsForTheAnswerOrDoesNothingAndSaysWhy) {
    const SearchAndAct &step = GetParam().keys;
    ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t1"));

    press(Qt::Key_Slash);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
    type(step.query);
    press(step.leave);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
    press(step.act);
    const bool archives = step.act == Qt::Key_E;

    if (GetParam().answer == SearchAnswer::arrives) {
        // The search went out as the field was left, and its answer waits: so does the key.
        ASSERT_TRUE(
            waitUntil([&] { return !harness.gateway->requestsTo(searchFunction).isEmpty(); }));
        EXPECT_EQ(server.mutatedThreads(), QStringList());
        EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
        answer->open();
        if (archives) {
            ASSERT_TRUE(waitUntil([&] { return !server.mutatedThreads().isEmpty(); }));
            EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("invoice-00")});
        } else {
            EXPECT_TRUE(waitUntil(
                [&] { return model().selectedThreadID() == QStringLiteral("invoice-01"); }));
        }
        return;
    }

    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage().contains(QStringLiteral("did nothing"));
    })) << model().statusMessage().toStdString();
    EXPECT_TRUE(model().statusMessage().contains(GetParam().answer == SearchAnswer::fails
                                                     ? QStringLiteral("search is down")
                                                     : QStringLiteral("in time")))
        << model().statusMessage().toStdString();
    EXPECT_EQ(server.mutatedThreads(), QStringList());
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, LiveSearchKeysTest,
    ::testing::Values(
        LiveSearchAndAct{{"EscapeThenArchiveAnswered", Qt::Key_Escape, Qt::Key_E, "invoice"},
                         SearchAnswer::arrives},
        LiveSearchAndAct{{"ReturnThenNextAnswered", Qt::Key_Return, Qt::Key_J, "invoice"},
                         SearchAnswer::arrives},
        LiveSearchAndAct{{"EscapeThenArchiveUnanswered", Qt::Key_Escape, Qt::Key_E, "invoice"},
                         SearchAnswer::neverComes},
        LiveSearchAndAct{{"ReturnThenNextSearchFails", Qt::Key_Return, Qt::Key_J, "invoice"},
                         SearchAnswer::fails}),
    [](const ::testing::TestParamInfo<LiveSearchAndAct> &info) { return info.param.keys.name; });

// The live application with the search's answers held, a release on offer and the inbox
// selected on t1: the user searches for "invoice" and leaves the field.
class LiveSearchHeldTest : public LiveWindowTest {
public:
    using LiveWindowTest::model;
    using LiveWindowTest::press;
    using LiveWindowTest::type;

    LiveSearchHeldTest() : LiveWindowTest(longPause(scaledDeadline(20s))) {
        addInvoices(*harness.gateway, 3);
        offerRelease(harness.controlPlane, QStringLiteral("9.9.0"));
    }
    ~LiveSearchHeldTest() override {
        answer->open();
        stopApp();
    }

    void searchAndLeave() {
        ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
        press(Qt::Key_Slash);
        ASSERT_TRUE(waitUntil(
            [&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
        type("invoice");
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] {
            return model().activeFocusTarget() == DesktopFocusTarget::threadList &&
                   !harness.gateway->requestsTo(searchFunction).isEmpty();
        }));
    }
    // The answer lands and the list shows the invoices.
    void letTheAnswerIn() {
        answer->open();
        ASSERT_TRUE(waitUntil(
            [&] { return !model().typedSearchPending() && model().searchResults().has_value(); }));
        QCoreApplication::processEvents();
    }
    void clickAt(QWidget *widget, QPoint point) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, widget->mapTo(&app->mainWindow(), point));
    }
    template <typename Widget> Widget *shown() {
        for (Widget *each : app->mainWindow().findChildren<Widget *>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }
    // The shown button titled `title`.
    PlainButton *button(const QString &title) {
        for (PlainButton *each : app->mainWindow().findChildren<PlainButton *>()) {
            if (each->isVisible() && each->accessibleName() == title)
                return each;
        }
        return nullptr;
    }

    TriageServer server{harness};
    std::shared_ptr<FakeHttpGate> answer = harness.gateway->holdCalls(searchFunction);
};

// A command chosen in the palette runs as it does by Return, whether typed and Return or a row
// clicked: at once, on the conversation the palette was opened for, never waiting for the search
// to act on one of its results.
class PaletteOverTheSearchTest : public LiveSearchHeldTest,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(PaletteOverTheSearchTest, ArchivesTheConversationThePaletteWasOpenedFor) {
    searchAndLeave();
    ASSERT_FALSE(HasFatalFailure());
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery; }));
    type("archive");
    if (GetParam()) {
        CommandPaletteView *const palette = shown<CommandPaletteView>();
        ASSERT_TRUE(palette && palette->rowList()->count() > 0);
        PaletteRow *const row = palette->rowList()->row(0);
        ASSERT_EQ(row->item().id, rawValue(ShortcutCommandID::archive));
        clickAt(row, row->rect().center());
    } else {
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return !server.mutatedThreads().isEmpty(); }));
    EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("t1")});

    letTheAnswerIn();
    ASSERT_FALSE(HasFatalFailure());
    spinFor(50ms);
    EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("t1")});
}

INSTANTIATE_TEST_SUITE_P(ReturnOrClick, PaletteOverTheSearchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Clicked" : "Return";
                         });

// Ways the user moves on after a key that waits for the results: a key of the window, a click.
struct MoveOn {
    const char *name;
    void (*move)(LiveSearchHeldTest &);
};

void PrintTo(const MoveOn &value, std::ostream *out) {
    *out << value.name;
}

class MovingOnTest : public LiveSearchHeldTest, public ::testing::WithParamInterface<MoveOn> {};

// The key does nothing once the results land, and the keyboard stays where the user went: no
// reply opens beneath what they moved to and takes the keyboard from it.
TEST_P(MovingOnTest, TheKeyWaitingDoesNothingAndTheStatusLineSaysSo) {
    searchAndLeave();
    ASSERT_FALSE(HasFatalFailure());
    press(Qt::Key_R);
    ASSERT_FALSE(model().composerDraft());
    GetParam().move(*this);
    ASSERT_FALSE(HasFatalFailure());
    QCoreApplication::processEvents();
    QWidget *const holder = QApplication::focusWidget();

    letTheAnswerIn();
    ASSERT_FALSE(HasFatalFailure());
    spinFor(50ms);
    EXPECT_FALSE(model().composerDraft());
    EXPECT_EQ(QApplication::focusWidget(), holder);
    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("did nothing")))
        << model().statusMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, MovingOnTest,
    ::testing::Values(MoveOn{"ChecksForUpdates",
                             [](LiveSearchHeldTest &self) {
                                 self.press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
                                 ASSERT_TRUE(waitUntil([&] {
                                     return self.model().updateDialogOpen() &&
                                            QApplication::focusWidget() &&
                                            self.shown<UpdateDialogView>() &&
                                            self.shown<UpdateDialogView>()->isAncestorOf(
                                                QApplication::focusWidget());
                                 }));
                             }},
                      MoveOn{"ClicksAnotherRow",
                             [](LiveSearchHeldTest &self) {
                                 ThreadTableView *const list = self.shown<ThreadTableView>();
                                 ASSERT_TRUE(list);
                                 const QRect row = list->visualRect(list->model()->index(1, 0));
                                 self.clickAt(list->viewport(), row.center());
                                 ASSERT_TRUE(waitUntil([&] {
                                     return self.model().selectedThreadID() == QStringLiteral("t2");
                                 }));
                             }}),
    [](const ::testing::TestParamInfo<MoveOn> &info) { return info.param.name; });

// A new query is moving on too: the user types on in the field, takes the query back to nothing
// with Backspace, or clicks "Clear search". The key waiting does nothing, neither on the rows
// from before nor on what the new query finds, and the status line says so as the query changes,
// in the words every other way of moving on gives.
struct NewQuery {
    const char *name;
    void (*change)(LiveSearchHeldTest &);
};

void PrintTo(const NewQuery &value, std::ostream *out) {
    *out << value.name;
}

// Back into the field by its key, the caret after the query.
void backIntoTheField(LiveSearchHeldTest &self) {
    self.press(Qt::Key_Slash);
    ASSERT_TRUE(waitUntil(
        [&] { return self.model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
    self.press(Qt::Key_End);
}

class NewQueryTest : public LiveSearchHeldTest, public ::testing::WithParamInterface<NewQuery> {};

TEST_P(NewQueryTest, TheKeyWaitingDoesNothingAndTheStatusLineSaysSo) {
    const QString movedOn = QStringLiteral(
        "\u201cReply\u201d did nothing: you had moved on before the search showed its results.");
    searchAndLeave();
    ASSERT_FALSE(HasFatalFailure());
    press(Qt::Key_R);
    ASSERT_EQ(model().keysWaitingForSearch(), 1);
    GetParam().change(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(model().keysWaitingForSearch(), 0);
    EXPECT_EQ(model().statusMessage().toStdString(), movedOn.toStdString());

    // Out of the field (Escape searches at once) and every answer let through: the new query's
    // results show, or the mailbox's rows, and the key acts on none of them.
    if (model().activeFocusTarget() == DesktopFocusTarget::searchField)
        press(Qt::Key_Escape);
    answer->open();
    ASSERT_TRUE(waitUntil([&] { return !model().typedSearchPending(); }));
    spinFor(50ms);
    EXPECT_FALSE(model().composerDraft());
    EXPECT_EQ(model().statusMessage().toStdString(), movedOn.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, NewQueryTest,
    ::testing::Values(NewQuery{"TypesOnInTheField",
                               [](LiveSearchHeldTest &self) {
                                   backIntoTheField(self);
                                   ASSERT_FALSE(::testing::Test::HasFatalFailure());
                                   self.type(" 1");
                                   ASSERT_EQ(self.model().searchQuery(),
                                             QStringLiteral("invoice 1"));
                               }},
                      NewQuery{"BackspacesToEmpty",
                               [](LiveSearchHeldTest &self) {
                                   backIntoTheField(self);
                                   ASSERT_FALSE(::testing::Test::HasFatalFailure());
                                   self.type("\b\b\b\b\b\b\b");
                                   ASSERT_EQ(self.model().searchQuery(), QString());
                               }},
                      NewQuery{"ClicksClearSearch",
                               [](LiveSearchHeldTest &self) {
                                   PlainButton *const clear =
                                       self.button(QStringLiteral("Clear search"));
                                   ASSERT_TRUE(clear);
                                   self.clickAt(clear, clear->rect().center());
                                   ASSERT_EQ(self.model().searchQuery(), QString());
                               }}),
    [](const ::testing::TestParamInfo<NewQuery> &info) { return info.param.name; });

// A typed search that failed leaves its query over rows that are not its results: the keys of
// the list act on none of them, however long after the failure, until the user searches again.
TEST_F(LiveSearchHeldTest, AfterTheSearchFailedTheKeysOfTheListDoNothingUntilItIsSearchedAgain) {
    harness.gateway->failTable(searchFunction,
                               gatewayError(500, QStringLiteral("XX000"), "search is down"));
    searchAndLeave();
    ASSERT_FALSE(HasFatalFailure());
    answer->open();
    ASSERT_TRUE(waitUntil(
        [&] { return model().statusMessage().contains(QStringLiteral("search is down")); }));

    for (const Qt::Key key : {Qt::Key_E, Qt::Key_J, Qt::Key_E}) {
        model().setStatusMessage({});
        press(key);
        EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("search is down")))
            << model().statusMessage().toStdString();
    }
    spinFor(50ms);
    EXPECT_EQ(server.mutatedThreads(), QStringList());
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));

    // Searched again (into the field and out), the results come and the key acts on them.
    harness.gateway->clearFailure(searchFunction);
    press(Qt::Key_Slash);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
    press(Qt::Key_Escape);
    press(Qt::Key_E);
    ASSERT_TRUE(waitUntil([&] { return !server.mutatedThreads().isEmpty(); }));
    EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("invoice-00")});
}

} // namespace search_keys_test
