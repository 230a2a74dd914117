/*
 * Tests a coordinator that serves requests to focus a DesktopFocusTarget. It matches registered
 * inputs against the focused widget and runs focus attempts on later event-loop turns. Inputs join
 * in one of two ways: as FocusableTextField widgets wired to the coordinator inside a
 * FocusTestWindow, or directly through registerInput with a matcher and a maker callback. Each
 * test then requests focus, drains events and checks currentTarget, pendingTarget and the logged
 * change notifications. The fixture sets a zero retry interval and appends every focus-change
 * callback in order, so a test can assert the exact sequence of notifications, including nullopt
 * for no target.
 */
#include "design/WindowFocusCoordinator.h"
#include "design/FocusableTextField.h"

#include "FocusTestWindow.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace kestrevale;
using kestrevale::testing::FocusTestWindow;

namespace window_focus_coordinator_test {

using Target = std::optional<DesktopFocusTarget>;

// Shared fixture: one coordinator, one test window and a log of every target the coordinator
// reports, fresh for each test.
class WindowFocusCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a zero interval, retries do not wait on a timer delay, so the test that waits for
        // the whole run of attempts ends quickly.
        coordinator.setRetryInterval(std::chrono::milliseconds(0));
        // Appends each report in order, nullopt included, so a repeated or missing notification
        // shows up in the vector comparisons below.
        coordinator.setOnFocusChange([this](Target target) { changes.push_back(target); });
    }

    // The field is created inside the test window and wired to the coordinator, but the tests show
    // it registering only when it is shown or refreshed, so each caller decides when registration
    // happens.
    FocusableTextField *addField(DesktopFocusTarget target) {
        auto *field = window->add<FocusableTextField>();
        field->setFocusCoordinator(&coordinator);
        field->setFocusTarget(target);
        return field;
    }

    // An input that never takes focus: its matcher always refuses and its maker only counts.
    void registerRefusingInput(DesktopFocusTarget target, QWidget *owner) {
        coordinator.registerInput(
            target, owner, [](QWidget *, QWidget *, QWidget *) { return false; },
            [this](QWidget *, QWidget *) {
                // The count rises before the refusal, so refusedAttempts equals the number of
                // times the coordinator actually called the maker.
                ++refusedAttempts;
                return false;
            });
    }

    // Declared in this order so the window's inputs still find both while it is torn down.
    std::vector<Target> changes;
    // Counts calls to the refusing maker registered by registerRefusingInput.
    int refusedAttempts = 0;
    WindowFocusCoordinator coordinator;
    // Held through unique_ptr so that SynchronisingWithoutAWindowNotifiesOnce can destroy the
    // window in mid-test while the coordinator lives on.
    std::unique_ptr<FocusTestWindow> window = std::make_unique<FocusTestWindow>();
};

TEST_F(WindowFocusCoordinatorTest, RequestForInputThatAppearsLaterIsMetWhenItRegisters) {
    ASSERT_TRUE(window->showActive());
    coordinator.requestFocus(DesktopFocusTarget::commandPaletteQuery);
    // No input for the target exists yet, so draining the loop leaves the request pending, with no
    // focus change and no notification.
    kestrevale::testing::drainEvents();
    EXPECT_TRUE(changes.empty());

    auto *query = addField(DesktopFocusTarget::commandPaletteQuery);
    query->show(); // showing registers the field

    // Registering an input for the pending target serves the request and moves real Qt focus to
    // the field.
    QTRY_COMPARE(QApplication::focusWidget(), query);
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::commandPaletteQuery);
    EXPECT_EQ(coordinator.pendingTarget(), std::nullopt);
    // Exactly one report: the pending phase produced none, and being served produced one.
    EXPECT_EQ(changes, (std::vector<Target>{DesktopFocusTarget::commandPaletteQuery}));
}

TEST_F(WindowFocusCoordinatorTest, FirstAttemptWaitsForTheNextTurnAndRetriesStopAfter81) {
    QWidget host;
    QWidget owner(&host);
    registerRefusingInput(DesktopFocusTarget::searchField, &owner);
    coordinator.requestFocus(DesktopFocusTarget::searchField);
    // The first attempt is deferred to a later event-loop turn, so requestFocus itself never calls
    // the maker.
    EXPECT_EQ(refusedAttempts, 0);

    // The test waits for lastAttempt + 1 calls to the refusing maker; the check after draining
    // pins that total to 81.
    QTRY_COMPARE(refusedAttempts, WindowFocusCoordinator::lastAttempt + 1);
    // Draining again shows that no further attempt was scheduled, which means the retries stopped
    // rather than paused.
    kestrevale::testing::drainEvents();
    EXPECT_EQ(refusedAttempts, 81);
    // The request lies dormant rather than being dropped.
    EXPECT_EQ(coordinator.pendingTarget(), DesktopFocusTarget::searchField);

    // The input registers again, now able to take focus: the dormant request is served.
    auto *search = addField(DesktopFocusTarget::searchField);
    // Showing the window registers the new field for the same target, and that registration serves
    // the dormant request.
    ASSERT_TRUE(window->showActive());
    QTRY_COMPARE(QApplication::focusWidget(), search);
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    // Still 81: the refusing maker is not called again once the newer registration holds the
    // target.
    EXPECT_EQ(refusedAttempts, 81);
}

TEST_F(WindowFocusCoordinatorTest, TwoQuickRequestsEndOnTheSecondTarget) {
    auto *search = addField(DesktopFocusTarget::searchField);
    auto *subject = addField(DesktopFocusTarget::composerSubject);
    ASSERT_TRUE(window->showActive());
    // The window itself takes focus, so neither field is current and the cleared log records only
    // what the requests cause.
    window->setFocus(); // neither field holds focus to begin with
    changes.clear();

    coordinator.requestFocus(DesktopFocusTarget::searchField);
    // The second request arrives before any attempt for the first has run, so it replaces the
    // first rather than queueing after it.
    coordinator.requestFocus(DesktopFocusTarget::composerSubject);

    QTRY_COMPARE(coordinator.currentTarget(), DesktopFocusTarget::composerSubject);
    kestrevale::testing::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), subject);
    EXPECT_FALSE(search->hasFocus());
    // Only composerSubject is reported: searchField never became current, not even briefly.
    EXPECT_EQ(changes, (std::vector<Target>{DesktopFocusTarget::composerSubject}));
}

TEST_F(WindowFocusCoordinatorTest, InputAlreadyFocusedIsMetWithoutAskingAndNotifiesOnlyOnChange) {
    QWidget host;
    QWidget owner(&host);
    int makerCalls = 0;
    // The matcher always reports the input as focused, and the maker counts its calls and always
    // succeeds, so any use of the maker would show in makerCalls.
    coordinator.registerInput(
        DesktopFocusTarget::threadList, &owner,
        [](QWidget *, QWidget *, QWidget *) { return true; },
        [&](QWidget *, QWidget *) { return ++makerCalls > 0; });
    // Registering already synchronised: the input holds focus.
    EXPECT_EQ(changes, (std::vector<Target>{DesktopFocusTarget::threadList}));

    coordinator.requestFocus(DesktopFocusTarget::threadList);
    QTRY_COMPARE(coordinator.pendingTarget(), std::nullopt);
    // The matcher alone meets the request, so the maker is never asked.
    EXPECT_EQ(makerCalls, 0);
    // Still one report: confirming the target that is already current is no change.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(WindowFocusCoordinatorTest, ClickingAnotherInputCancelsThePendingRequest) {
    auto *search = addField(DesktopFocusTarget::searchField);
    ASSERT_TRUE(window->showActive());
    window->setFocus();
    coordinator.requestFocus(DesktopFocusTarget::composerBody); // not on screen yet

    // A real click moves focus to another registered input, which ends the pending request for
    // composerBody.
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(coordinator.pendingTarget(), std::nullopt);
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);

    // The body appearing now must not steal focus for the cancelled request.
    auto *body = addField(DesktopFocusTarget::composerBody);
    body->show();
    kestrevale::testing::drainEvents();
    // The body registers after the cancellation, so focus stays on the clicked search field.
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(changes.back(), DesktopFocusTarget::searchField);
}

// A button (a dialog's, brought up by an answer) takes the keyboard by itself: the request made
// before it for an input still to come lapses, and that input takes nothing as it comes.
TEST_F(WindowFocusCoordinatorTest, ASurfaceTakingTheKeyboardEndsThePendingRequest) {
    auto *button = window->add<QPushButton>();
    ASSERT_TRUE(window->showActive());
    window->setFocus();
    coordinator.requestFocus(DesktopFocusTarget::threadList); // not on screen yet

    button->setFocus();
    // Focus is on the unregistered button and the coordinator is told the keyboard was taken,
    // which clears the request before the list ever registers.
    coordinator.noteKeyboardTaken();
    EXPECT_EQ(coordinator.pendingTarget(), std::nullopt);

    auto *list = addField(DesktopFocusTarget::threadList);
    list->show();
    kestrevale::testing::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), button);
    // The button is not a registered input, so no target is current even though a widget holds
    // focus.
    EXPECT_EQ(coordinator.currentTarget(), std::nullopt);
}

// What happens after the keyboard's place was read, and whether it is still there.
struct SinceRead {
    // Used both as the printed parameter name and as the instantiated test's name suffix.
    const char *name;
    // Runs after the keyboard place is read, with the coordinator and a second focusable control
    // to move to.
    void (*happen)(WindowFocusCoordinator &, QWidget &other);
    // What keyboardStillAt must return after happen has run.
    bool stillThere;
};

// Lets gtest print a parameter by its name in failure messages instead of as raw bytes.
void PrintTo(const SinceRead &value, std::ostream *out) {
    *out << value.name;
}

class KeyboardStillAtTest : public WindowFocusCoordinatorTest,
                            public ::testing::WithParamInterface<SinceRead> {};

TEST_P(KeyboardStillAtTest, OnlyWhileNothingMovedItOrWasTypedThere) {
    auto *search = addField(DesktopFocusTarget::searchField);
    auto *other = window->add<QPushButton>();
    ASSERT_TRUE(window->showActive());
    search->setFocus();
    ASSERT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    // A snapshot taken while searchField is current; keyboardStillAt later compares the
    // coordinator's state with it.
    const WindowFocusCoordinator::KeyboardPlace place = coordinator.keyboardPlace();

    GetParam().happen(coordinator, *other);
    EXPECT_EQ(coordinator.keyboardStillAt(place), GetParam().stillThere);
}

INSTANTIATE_TEST_SUITE_P(
    EachChange, KeyboardStillAtTest,
    ::testing::Values(
        SinceRead{"Nothing", [](WindowFocusCoordinator &, QWidget &) {}, true},
        SinceRead{"Typed",
                  [](WindowFocusCoordinator &coordinator, QWidget &) { coordinator.noteTyped(); },
                  false},
        SinceRead{"AnotherInputAskedFor",
                  [](WindowFocusCoordinator &coordinator, QWidget &) {
                      // A request for another target counts as a move even though nothing has
                      // served it yet.
                      coordinator.requestFocus(DesktopFocusTarget::composerBody);
                  },
                  false},
        SinceRead{"MovedToAnotherControl",
                  [](WindowFocusCoordinator &, QWidget &other) { other.setFocus(); }, false}),
    [](const ::testing::TestParamInfo<SinceRead> &info) { return std::string(info.param.name); });

TEST_F(WindowFocusCoordinatorTest, UnregisterRemovesOnlyTheRegisteredOwnersEntry) {
    auto *search = addField(DesktopFocusTarget::searchField);
    ASSERT_TRUE(window->showActive());
    search->setFocus();
    ASSERT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    changes.clear();

    QWidget stranger;
    // An owner that never registered: unregistering with it must leave the field's entry, and the
    // current target, untouched.
    coordinator.unregister(DesktopFocusTarget::searchField, &stranger);
    EXPECT_TRUE(coordinator.isRegistered(DesktopFocusTarget::searchField));
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);

    // The real owner removes the entry; because it held focus, a single nullopt report follows.
    coordinator.unregister(DesktopFocusTarget::searchField, search);
    EXPECT_FALSE(coordinator.isRegistered(DesktopFocusTarget::searchField));
    EXPECT_EQ(changes, (std::vector<Target>{std::nullopt}));

    // Whatever refresh registers, unregistering with a null owner must still leave the target
    // unregistered.
    search->refresh();
    coordinator.unregister(DesktopFocusTarget::searchField, nullptr);
    EXPECT_FALSE(coordinator.isRegistered(DesktopFocusTarget::searchField));
}

TEST_F(WindowFocusCoordinatorTest, DestroyedInputLeavesTheNewerRegistrationOfItsTarget) {
    auto *older = addField(DesktopFocusTarget::composerRecipients);
    auto *newer = addField(DesktopFocusTarget::composerRecipients);
    ASSERT_TRUE(window->showActive()); // both register on show; the later one wins
    // Refreshing makes the newer field's registration the latest one for the shared target.
    newer->refresh();

    // Destroying the older field must not take away the entry now held by the newer one.
    delete older;
    ASSERT_TRUE(coordinator.isRegistered(DesktopFocusTarget::composerRecipients));
    coordinator.requestFocus(DesktopFocusTarget::composerRecipients);
    QTRY_COMPARE(QApplication::focusWidget(), newer);
}

TEST_F(WindowFocusCoordinatorTest, InputOutsideAnyWindowNeitherReplacesTheWindowNorTakesFocus) {
    auto *search = addField(DesktopFocusTarget::searchField);
    ASSERT_TRUE(window->showActive());
    search->setFocus();
    ASSERT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    changes.clear();

    // A composer field built before it is placed registers while it has no parent.
    auto subject = std::make_unique<FocusableTextField>();
    // Wired and refreshed with no parent, so it registers while belonging to no window.
    subject->setFocusCoordinator(&coordinator);
    subject->setFocusTarget(DesktopFocusTarget::composerSubject);
    subject->refresh();
    // The coordinator keeps watching the test window instead of switching to the loose field's.
    EXPECT_EQ(coordinator.window(), window.get());
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    EXPECT_TRUE(changes.empty());

    // Asked for while still loose, it is sought in the watched window and not found there.
    coordinator.requestFocus(DesktopFocusTarget::composerSubject);
    // The field is looked for only in the watched window, is not found there, and the request
    // stays pending instead of lapsing.
    kestrevale::testing::drainEvents();
    EXPECT_EQ(coordinator.window(), window.get());
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    EXPECT_EQ(coordinator.pendingTarget(), DesktopFocusTarget::composerSubject);
    EXPECT_TRUE(changes.empty());

    // Placed in the window, it serves the request.
    FocusableTextField *placed = subject.get();
    // Adding the field to the window's layout gives the window ownership, so the unique_ptr
    // releases it first to avoid a second delete.
    window->layout()->addWidget(subject.release());
    placed->show();
    QTRY_COMPARE(QApplication::focusWidget(), placed);
    EXPECT_EQ(coordinator.currentTarget(), DesktopFocusTarget::composerSubject);
    EXPECT_EQ(changes, (std::vector<Target>{DesktopFocusTarget::composerSubject}));
}

TEST_F(WindowFocusCoordinatorTest, FocusLeavingEveryInputMakesNoTargetCurrent) {
    auto *search = addField(DesktopFocusTarget::searchField);
    auto *button = window->add<QPushButton>();
    ASSERT_TRUE(window->showActive());
    search->setFocus();
    ASSERT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);

    button->setFocus();
    // Focus on a widget that is not registered clears the current target and reports nullopt.
    EXPECT_EQ(coordinator.currentTarget(), std::nullopt);
    EXPECT_EQ(changes.back(), std::nullopt);
}

TEST_F(WindowFocusCoordinatorTest, NothingFocusedMatchesNoInput) {
    auto *search = addField(DesktopFocusTarget::searchField);
    // The window is not shown yet, so nothing in it holds focus.
    ASSERT_EQ(window->focusWidget(), nullptr);

    search->refresh();
    // A null focused widget must not match the registered field, so no target becomes current and
    // nothing is reported.
    EXPECT_EQ(coordinator.currentTarget(), std::nullopt);
    EXPECT_TRUE(changes.empty());

    // Asked for, the field really takes focus once its window is up.
    coordinator.requestFocus(DesktopFocusTarget::searchField);
    // The request is made before the window is up, and it is served once the window is shown and
    // active.
    ASSERT_TRUE(window->showActive());
    QTRY_COMPARE(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    EXPECT_EQ(window->focusWidget(), search);
}

TEST_F(WindowFocusCoordinatorTest, SynchronisingWithoutAWindowNotifiesOnce) {
    auto *search = addField(DesktopFocusTarget::searchField);
    ASSERT_TRUE(window->showActive());
    search->setFocus();
    ASSERT_EQ(coordinator.currentTarget(), DesktopFocusTarget::searchField);
    // The window goes away without its input reporting anything.
    search->setFocusCoordinator(nullptr);
    // The field was detached first, so destroying the window with it reports nothing to the
    // coordinator.
    window.reset();
    changes.clear();

    coordinator.syncCurrentTargetWithFirstResponder();
    // The first sync finds no window and reports nullopt once; the second finds the same state and
    // stays silent.
    coordinator.syncCurrentTargetWithFirstResponder();
    EXPECT_EQ(changes, (std::vector<Target>{std::nullopt}));
}

TEST_F(WindowFocusCoordinatorTest, NoteFocusBeganNotifiesOnlyOnChange) {
    // Reporting the same target twice is no change, so only the first report notifies.
    coordinator.noteFocusBegan(DesktopFocusTarget::actionPromptInput);
    coordinator.noteFocusBegan(DesktopFocusTarget::actionPromptInput);
    EXPECT_EQ(changes, (std::vector<Target>{DesktopFocusTarget::actionPromptInput}));
}

TEST_F(WindowFocusCoordinatorTest, PendingAttemptsDieWithTheCoordinator) {
    // Heap-allocated so it can be destroyed while its first attempt is still waiting for a later
    // turn.
    auto coordinatorOnHeap = std::make_unique<WindowFocusCoordinator>();
    QWidget host;
    QWidget owner(&host);
    int makerCalls = 0;
    coordinatorOnHeap->registerInput(
        DesktopFocusTarget::searchField, &owner,
        [](QWidget *, QWidget *, QWidget *) { return false; },
        [&](QWidget *, QWidget *) { return ++makerCalls > 0; });
    coordinatorOnHeap->requestFocus(DesktopFocusTarget::searchField);
    // Destroyed before the event loop runs, so the scheduled attempt must be cancelled rather than
    // call the maker on a dead coordinator.
    coordinatorOnHeap.reset();
    kestrevale::testing::drainEvents();
    EXPECT_EQ(makerCalls, 0);
}

} // namespace window_focus_coordinator_test
