// Random runs of a user who types queries and presses the list's keys without waiting for the
// results, against a backend whose search answers come late, all at once when let through, or
// fail, with mailbox notices searching again, pauses long enough for a waiting key to be given
// up on, and the user moving on (another view, the palette, an undo, a click or a key of the
// window, typing on in the search field, Backspace in it, its clear control). The rules:
//   - a key acts on a conversation the query typed finds, never on the rows from before the
//     search, which stay when its search failed;
//   - a key that waited for the results acts only while the user has not moved on since;
//   - keys the user moved on from never go without the status line saying they did nothing:
//     a new query says so as it changes, and a key pressed after them as it is pressed;
//   - no key acts twice;
//   - once every answer has landed, nothing waits and a key acts at once.
//
// A few seeds run with the suite; KESTREVALE_SEEDS="first:count" runs others, e.g.
// scripts/interleavings search-keys 2000.

#include "app_model/AppModelHarness.h"
#include "app_model/CatalogTestSupport.h"
#include "app_model/TriageServer.h"

#include "support/BackendRowFixtures.h"
#include "support/SeedRange.h"

#include <algorithm>
#include <random>
#include <utility>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_search_keys_walk_test {

const QString account = QStringLiteral("acc-1");
const QString searchFunction = QStringLiteral("rpc/search_threads");
const QStringList subjects{"Alpha one", "Alpha two", "Alpha three", "Beta one",
                           "Beta two",  "Gamma one", "Gamma two"};
const QStringList queries{"alpha", "beta", "gamma", "one", "two", "alpha t", ""};
const QString didNothing = QStringLiteral("did nothing");
const QString movedOn = QStringLiteral("did nothing: you had moved on");

class SearchKeysWalkTest : public ::testing::TestWithParam<quint32> {
protected:
    SearchKeysWalkTest() : random_(GetParam()) {
        QList<QJsonObject> rows;
        for (qsizetype index = 0; index < subjects.size(); ++index) {
            QJsonObject row = threadRow(QStringLiteral("t%1").arg(index + 1),
                                        minutesBefore(int(index) + 1), account);
            row.insert(QStringLiteral("subject"), subjects[index]);
            rows.append(row);
        }
        harness_.gateway->setRows(QStringLiteral("linked_accounts"), {accountRow(account, 0)});
        harness_.gateway->setRows(QStringLiteral("gmail_threads"), rows);
        harness_.gateway->delayTable(searchFunction, [this](const FakeHttpRequest &) {
            return std::chrono::milliseconds(pick(0, 30));
        });
        answers_ = harness_.gateway->holdCalls(searchFunction);
        harness_.storeSession();
        harness_.durations.searchDebounce = 20ms;
        harness_.durations.searchKeysWait = 150ms;
        awaitTask(harness_.makeModel().bootstrap());
        started_ = waitUntil([&] { return harness_.realtime.isJoined(harness_.mailboxTopic()); });
        QObject::connect(&model(), &DesktopAppModel::undoStateChanged, &model(),
                         [this] { acted(); });
        QObject::connect(&model(), &DesktopAppModel::statusMessageChanged, &model(),
                         [this] { said(); });
    }

    ~SearchKeysWalkTest() override {
        answers_->open();
        awaitTask(model().shutDown());
    }

    DesktopAppModel &model() { return *harness_.model; }
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    void note(const QString &step) { log_.append(step); }

    // A key of the list, as the router takes it.
    void press(ShortcutCommandID id) {
        const bool waits = model().typedSearchPending();
        pressingNow_ = true;
        const bool ran = pressCommand(model(), id);
        pressingNow_ = false;
        if (!ran) {
            note(rawValue(id) + QStringLiteral(" (disabled)"));
            return;
        }
        note(rawValue(id) + (waits ? QStringLiteral(" (waits)") : QString()));
        // The keys waiting from before the user moved on end as this one comes, and say so.
        if (owed_ > 0)
            violations_.append(QStringLiteral("%1 keys the user moved on from still waited after "
                                              "the next key, or went without a word")
                                   .arg(owed_));
        if (waits)
            keysMayRun_ = true;
        if (id == ShortcutCommandID::archive || id == ShortcutCommandID::toggleStar)
            ++actingPresses_;
    }

    // The user moves on: whatever waited acts on nothing from here.
    void moveOn(const QString &how) {
        keysMayRun_ = false;
        owe();
        note(how);
    }

    // The keys waiting now are ones the user moved on from: each must end with the status line
    // saying it did nothing. A text that says so already is put aside, so the next one is seen
    // even when it has the same words.
    void owe() {
        owed_ = model().keysWaitingForSearch();
        if (owed_ > 0 && model().statusMessage().contains(didNothing))
            model().setStatusMessage(QStringLiteral("(moved on)"));
    }

    // The status line changed: a text saying keys did nothing accounts for all of them waiting.
    void said() {
        if (owed_ > 0 && model().statusMessage().contains(didNothing)) {
            note(QStringLiteral("said \"") + model().statusMessage() + QLatin1Char('"'));
            owed_ = 0;
        }
    }

    // One key typed into the search field, or its clear control: the field's text becomes
    // `text`. A query that changes is the user moving on, and the keys waiting end with it.
    void editQuery(const QString &text) {
        if (text == model().searchQuery()) {
            // The same query: nothing the user did changed what the keys wait for.
            model().updateSearchQuery(text);
            return;
        }
        const qsizetype waiting = model().keysWaitingForSearch();
        keysMayRun_ = false;
        owe();
        model().updateSearchQuery(text);
        if (waiting == 0)
            return;
        if (model().keysWaitingForSearch() != 0 || !model().statusMessage().contains(movedOn))
            violations_.append(QStringLiteral("%1 keys waiting as the query became \"%2\": %3 "
                                              "still wait, and the status line says \"%4\"")
                                   .arg(waiting)
                                   .arg(text)
                                   .arg(model().keysWaitingForSearch())
                                   .arg(model().statusMessage()));
    }

    // The user changes the query in the field: types a new one, types on, Backspaces (to empty
    // or not), or clears it with its control.
    void changeQuery(int how) {
        const QString before = model().searchQuery();
        switch (how) {
        case 0: {
            // A new query at once, as typed over a selection or pasted.
            const QString query = queries[pick(0, int(queries.size()) - 1)];
            editQuery(query);
            note(QStringLiteral("type \"") + query + QLatin1Char('"'));
            break;
        }
        case 1: {
            const QString letters = QStringLiteral(" aeotl");
            for (int count = pick(1, 3); count > 0; --count)
                editQuery(model().searchQuery() + letters[pick(0, int(letters.size()) - 1)]);
            note(QStringLiteral("type on to \"") + model().searchQuery() + QLatin1Char('"'));
            break;
        }
        case 2: {
            // To empty half the time.
            const int length = int(before.size());
            for (int count = pick(0, 1) == 0 ? length : pick(1, std::max(1, length));
                 count > 0 && !model().searchQuery().isEmpty(); --count)
                editQuery(model().searchQuery().chopped(1));
            note(QStringLiteral("backspace to \"") + model().searchQuery() + QLatin1Char('"'));
            break;
        }
        default:
            editQuery(QString());
            note(QStringLiteral("clear the search"));
            break;
        }
        if (model().searchQuery() == before && !before.isEmpty())
            note(QStringLiteral("(the same query)"));
        if (pick(0, 1) == 0) {
            // Escape or Return: the search goes out at once.
            model().searchTypedQueryNow();
            note(QStringLiteral("leave the field"));
        }
    }

    // A command that is not the list's: the user moves on when it runs (one that cannot run
    // does nothing, as with the router).
    void moveOnBy(ShortcutCommandID id) {
        if (pressCommand(model(), id))
            moveOn(rawValue(id));
        else
            note(rawValue(id) + QStringLiteral(" (disabled)"));
    }

    void step() {
        switch (pick(0, 15)) {
        case 0:
            changeQuery(0);
            break;
        case 1:
            changeQuery(pick(1, 3));
            break;
        case 2:
        case 3:
            press(ShortcutCommandID::archive);
            break;
        case 4:
            press(ShortcutCommandID::toggleStar);
            break;
        case 5:
        case 6:
            press(ShortcutCommandID::moveSelectionDown);
            break;
        case 7:
            press(ShortcutCommandID::moveSelectionUp);
            break;
        case 8:
        case 9:
            answersLand();
            break;
        case 10:
            harness_.gateway->failNext(
                searchFunction, gatewayError(500, QStringLiteral("XX000"), "search is down"));
            note(QStringLiteral("the next search fails"));
            break;
        case 11:
            spinFor(std::chrono::milliseconds(pick(0, 250)));
            note(QStringLiteral("pause"));
            break;
        case 12:
            harness_.realtime.broadcast(harness_.mailboxTopic(), QStringLiteral("invalidate"));
            note(QStringLiteral("notice"));
            break;
        case 13:
            moveOnBy(pick(0, 1) == 0 ? ShortcutCommandID::goToAllMail
                                     : ShortcutCommandID::goToInbox);
            break;
        case 14:
            moveOnBy(ShortcutCommandID::openCommandPalette);
            model().closeCommandPalette(true);
            break;
        case 15:
            if (pick(0, 1) == 0) {
                moveOnBy(ShortcutCommandID::undo);
            } else {
                // A click, or a key of the window the key router passes on.
                model().focusCoordinator().noteUserAct();
                moveOn(QStringLiteral("a click"));
            }
            break;
        }
        // Whatever is on its way has a moment to arrive.
        spinFor(std::chrono::milliseconds(pick(0, 15)));
        checkNothingWentUnsaid();
    }

    // Keys the user moved on from that no longer wait went with the status line saying so.
    void checkNothingWentUnsaid() {
        if (owed_ > 0 && model().keysWaitingForSearch() == 0) {
            violations_.append(QStringLiteral("%1 keys the user moved on from went without a "
                                              "word (status \"%2\")")
                                   .arg(owed_)
                                   .arg(model().statusMessage()));
            owed_ = 0;
        }
    }

    void answersLand() {
        const std::shared_ptr<FakeHttpGate> held = std::exchange(answers_, nullptr);
        held->open();
        answers_ = harness_.gateway->holdCalls(searchFunction);
        note(QStringLiteral("answers land"));
    }

    // The rules, at the moment a key acts on a conversation.
    void acted() {
        const std::optional<UndoState> &undo = model().undoState();
        if (!undo)
            return;
        ++actions_;
        const QString query = model().searchQuery().trimmed();
        const QString where = QStringLiteral(" (%1 on %2, query \"%3\")")
                                  .arg(undo->operationLabel, undo->threadID, query);
        // What the backend's search finds: the query in the subject or the snippet.
        if (!undo->originalThread.subject.contains(query, Qt::CaseInsensitive) &&
            !undo->originalThread.snippet.contains(query, Qt::CaseInsensitive))
            violations_.append(QStringLiteral("acted on what the query does not find") + where);
        // Not the key being pressed: one that waited for the results.
        if (!pressingNow_ && !keysMayRun_)
            violations_.append(QStringLiteral("a key acted after the user moved on") + where);
    }

    void run() {
        for (int count = 0; count < 40; ++count) {
            step();
            if (!violations_.isEmpty())
                break;
        }
        // Every answer lands, and the user searches again after a search that failed: nothing
        // is left waiting, and a key acts at once.
        harness_.gateway->clearFailNext(searchFunction);
        answers_->open();
        note(QStringLiteral("all answers land"));
        // A failure already on its way still lands; the user then searches again.
        waitUntil([&] { return !model().typedSearchPending(); });
        if (model().typedSearchFailure()) {
            model().searchTypedQueryNow();
            note(QStringLiteral("search again"));
        }
        if (!waitUntil(
                [&] { return !model().typedSearchPending() && !model().typedSearchFailure(); }))
            violations_.append(QStringLiteral("the typed search never showed its results"));
        spinFor(200ms);
        checkNothingWentUnsaid();
        if (model().keysWaitingForSearch() != 0)
            violations_.append(QStringLiteral("%1 keys still wait once every answer landed")
                                   .arg(model().keysWaitingForSearch()));
        const qsizetype before = actions_;
        if (model().selectedThread()) {
            press(ShortcutCommandID::toggleStar);
            if (actions_ != before + 1)
                violations_.append(QStringLiteral("a key did not act at once once all landed"));
        }
        if (actions_ > actingPresses_)
            violations_.append(QStringLiteral("%1 actions for %2 keys that act")
                                   .arg(actions_)
                                   .arg(actingPresses_));
    }

    std::mt19937 random_;
    AppModelHarness harness_{HarnessMode::live};
    TriageServer server_{harness_};
    std::shared_ptr<FakeHttpGate> answers_;
    bool started_ = false;
    // A key that waited for the results may still act: none pressed since the user moved on.
    bool keysMayRun_ = false;
    // A key is being pressed: what acts now is that key, or nothing.
    bool pressingNow_ = false;
    // Keys waiting that the user moved on from, until the status line says they did nothing.
    qsizetype owed_ = 0;
    qsizetype actingPresses_ = 0;
    qsizetype actions_ = 0;
    QStringList log_;
    QStringList violations_;
};

TEST_P(SearchKeysWalkTest, KeysActOnlyOnWhatTheTypedQueryShows) {
    ASSERT_TRUE(started_);
    run();
    EXPECT_TRUE(violations_.isEmpty())
        << "seed " << GetParam() << " (KESTREVALE_SEEDS=" << GetParam() << ":1):\n  "
        << violations_.join(QStringLiteral("\n  ")).toStdString()
        << "\nsteps: " << log_.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, SearchKeysWalkTest, ::testing::ValuesIn(seedRange(4).seeds()));

} // namespace desktop_app_model_search_keys_walk_test
} // namespace kestrevale::testing
