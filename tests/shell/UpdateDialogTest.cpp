#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "keyboard/CommandPaletteView.h"
#include "keyboard/PaletteRowList.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "shell/UpdateDialogView.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/FocusRing.h"
#include "support/WidgetRender.h"
#include "workspace/list/ThreadTableView.h"
#include "workspace/rail/MailboxRail.h"
#include "workspace/rail/RailPlainButton.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/ThreadDetailView.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace update_dialog_test {

DesktopUpdateInfo release(std::optional<QString> date, std::optional<QString> body) {
    DesktopUpdateInfo update;
    update.version = QStringLiteral("1.4.0");
    update.currentVersion = QStringLiteral("1.0.0");
    update.date = std::move(date);
    update.body = std::move(body);
    return update;
}

// Opens the dialog for `update` the way an update check does.
UpdateDialogView *showDialog(KestrevaleMacApp &app, const DesktopUpdateInfo &update) {
    app.model().setAvailableUpdate(update);
    app.model().setUpdateDialogOpen(true);
    QCoreApplication::processEvents();
    return qobject_cast<UpdateDialogView *>(app.rootView().overlayWidget());
}

// Checks for updates as the user asks for it, from the list holding the keyboard (where it
// settles once the window shows); the dialog that the offered release brings up.
UpdateDialogView *checkAndShowDialog(KestrevaleMacApp &app) {
    EXPECT_TRUE(waitUntil(
        [&] { return app.model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
    awaitTask(app.model().checkForUpdates(true));
    QCoreApplication::processEvents();
    return qobject_cast<UpdateDialogView *>(app.rootView().overlayWidget());
}

void click(KestrevaleMacApp &app, QWidget *widget) {
    QTest::mouseClick(app.mainWindow().windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(&app.mainWindow(), widget->rect().center()));
    QCoreApplication::processEvents();
}

TEST(UpdateDialog, InstallStateDecidesTheButtonAndWhetherLaterCloses) {
    struct Case {
        UpdateInstallState state;
        QString title;
        bool enabled;
        bool laterCloses;
    };
    const Case cases[] = {
        {UpdateInstallState::idle, QStringLiteral("Install update"), true, true},
        {UpdateInstallState::prompting, QStringLiteral("Updater open"), false, false},
        {UpdateInstallState::restarting, QStringLiteral("Install update"), false, false},
    };
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    for (const Case &c : cases) {
        const std::string name = QString::number(int(c.state)).toStdString();
        app.model().setUpdateInstallState(c.state);
        UpdateDialogView *dialog = showDialog(app, release({}, {}));
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_EQ(dialog->installButton()->label().text, c.title) << name;
        EXPECT_EQ(dialog->installButton()->isEnabled(), c.enabled) << name;

        click(app, dialog->laterButton());
        EXPECT_EQ(app.rootView().overlayWidget() == nullptr, c.laterCloses) << name;
        // The backdrop outside the card does the same as "Later".
        if (!c.laterCloses) {
            QTest::mouseClick(app.mainWindow().windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
            QCoreApplication::processEvents();
            EXPECT_NE(app.rootView().overlayWidget(), nullptr) << name;
            app.model().setUpdateInstallState(UpdateInstallState::idle);
            QTest::mouseClick(app.mainWindow().windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
            QCoreApplication::processEvents();
            EXPECT_EQ(app.rootView().overlayWidget(), nullptr) << name;
        }
    }
}

TEST(UpdateDialog, ShowsTheDateAndNotesOnlyWhenTheReleaseHasThem) {
    struct Case {
        const char *name;
        std::optional<QString> date;
        std::optional<QString> body;
        std::optional<QString> dateLine;
        bool notes;
    };
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, std::nullopt, false},
        {"empty notes", std::nullopt, QString(), std::nullopt, false},
        {"blank notes still count", std::nullopt, QStringLiteral("   "), std::nullopt, true},
        {"a date that is not ISO-8601", QStringLiteral("next week"), std::nullopt,
         QStringLiteral("Published next week"), false},
    };
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    for (const Case &c : cases) {
        UpdateDialogView *dialog = showDialog(app, release(c.date, c.body));
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("Kestrevale 1.4.0 is ready"))
            << c.name;
        EXPECT_EQ(dialog->dateText() ? std::optional(dialog->dateText()->text()) : std::nullopt,
                  c.dateLine)
            << c.name;
        EXPECT_EQ(dialog->notesArea() != nullptr, c.notes) << c.name;
        app.model().dismissUpdateDialog();
        QCoreApplication::processEvents();
    }
}

TEST(UpdateDialog, LongNotesStopGrowingAndScroll) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    QStringList lines;
    for (int line = 1; line <= 60; ++line)
        lines.append(QStringLiteral("Line %1 of the release notes.").arg(line));
    UpdateDialogView *dialog = showDialog(app, release({}, lines.join(QLatin1Char('\n'))));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->notesArea(), nullptr);
    EXPECT_EQ(dialog->notesArea()->height(), UpdateDialogView::notesMaxHeight);
    EXPECT_GT(dialog->notesArea()->widget()->height(), UpdateDialogView::notesMaxHeight);
    EXPECT_GT(dialog->notesArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(dialog->notesArea()->focusPolicy() & Qt::TabFocus) << "scrolled by keys too";
}

TEST(UpdateDialog, InstallOpensTheReleasePageAndLaterClosesAgain) {
    ShellHarness harness(ShellMode::demo);
    harness.offerRelease(QStringLiteral("1.4.0"));
    KestrevaleMacApp &app = harness.startApp();
    UpdateDialogView *dialog = checkAndShowDialog(app);
    ASSERT_NE(dialog, nullptr);

    click(app, dialog->installButton());
    EXPECT_EQ(dialog->installButton()->label().text, QStringLiteral("Updater open"));
    ASSERT_TRUE(waitUntil([&] { return !harness.pagesOpened.isEmpty(); }));
    EXPECT_EQ(harness.pagesOpened.first(),
              QUrl(QStringLiteral("https://kestrevale.app/releases/1.4.0")));
    // The flow ends once the page is open: the dialog can be put away again.
    ASSERT_TRUE(
        waitUntil([&] { return app.model().updateInstallState() == UpdateInstallState::idle; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->installButton()->label().text, QStringLiteral("Install update"));
    EXPECT_TRUE(dialog->installButton()->isEnabled());
    click(app, dialog->laterButton());
    EXPECT_EQ(app.rootView().overlayWidget(), nullptr);
    EXPECT_FALSE(app.model().availableUpdate().has_value());
}

TEST(UpdateDialog, TabReachesBothButtonsAndReturnRunsTheFocusedOne) {
    ShellHarness harness(ShellMode::demo);
    harness.offerRelease(QStringLiteral("1.4.0"));
    KestrevaleMacApp &app = harness.startApp();
    UpdateDialogView *dialog = checkAndShowDialog(app);
    ASSERT_NE(dialog, nullptr);
    QWindow *window = app.mainWindow().windowHandle();
    ASSERT_TRUE(waitUntil([&] {
        QTest::keyClick(window, Qt::Key_Tab);
        return dialog->laterButton()->hasFocus();
    }));
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return dialog->installButton()->hasFocus(); }));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !harness.pagesOpened.isEmpty(); }));
}

// Wherever the keyboard was as the dialog opened (by its menu key or a control), it is in the
// dialog while it shows: on the install button with its ring, Tab going round the two buttons,
// and no key reaching the list, the reader or the rail beneath. Escape or "Later" close it and
// the keyboard is back where it was.
TEST(UpdateDialog, HoldsTheKeyboardWhileItShowsAndGivesItBackAsItCloses) {
    struct Case {
        const char *name;
        // Puts the keyboard somewhere and opens the dialog from there.
        std::function<void(KestrevaleMacApp &)> openFrom;
        bool closeByEscape;
    };
    const auto window = [](KestrevaleMacApp &app) { return app.mainWindow().windowHandle(); };
    const auto byMenuKey = [window](KestrevaleMacApp &app) {
        QTest::keyClick(window(app), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    };
    const Case cases[] = {
        {"the thread list", byMenuKey, true},
        {"the reader",
         [&](KestrevaleMacApp &app) {
             QTest::keyClick(window(app), Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] {
                 auto *reader = app.mainWindow().findChild<ThreadDetailView *>();
                 return app.model().openThreadID() && reader && reader->hasFocus();
             }));
             byMenuKey(app);
         },
         false},
        {"the rail's button",
         [&](KestrevaleMacApp &app) {
             app.model().revealMailboxRail();
             RailPlainButton *updates = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 for (auto *button : app.mainWindow().findChildren<RailPlainButton *>()) {
                     if (button->isVisible() && button->accessibleName() == "Check for updates")
                         updates = button;
                 }
                 return updates != nullptr;
             }));
             for (int count = 0; count < 60 && !updates->hasFocus(); ++count)
                 QTest::keyClick(window(app), Qt::Key_Tab);
             ASSERT_TRUE(updates->hasFocus());
             QTest::keyClick(window(app), Qt::Key_Return);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShellHarness harness(ShellMode::demo);
        harness.offerRelease(QStringLiteral("1.4.0"));
        KestrevaleMacApp &app = harness.startApp();
        ASSERT_TRUE(waitForWindowActive(&app.mainWindow()));
        ASSERT_TRUE(waitUntil([&] {
            auto *list = app.mainWindow().findChild<ThreadTableView *>();
            return list && list->hasFocus();
        }));
        c.openFrom(app);
        QWidget *const before = QApplication::focusWidget();
        UpdateDialogView *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = qobject_cast<UpdateDialogView *>(app.rootView().overlayWidget());
            return dialog && dialog->installButton()->hasFocus();
        })) << describe(QApplication::focusWidget());
        EXPECT_TRUE(showsFocus(dialog->installButton()));

        const auto state = [&] {
            return std::tuple(app.model().selectedThreadID(), app.model().openThreadID(),
                              app.model().navRailExpanded(), app.model().mode(),
                              app.model().composerDraft().has_value(),
                              app.model().selectedMailboxView());
        };
        const auto shown = state();
        for (const Qt::Key key :
             {Qt::Key_J, Qt::Key_K, Qt::Key_E, Qt::Key_S, Qt::Key_C, Qt::Key_Slash, Qt::Key_G,
              Qt::Key_E, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right}) {
            QTest::keyClick(window(app), key);
            EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()))
                << int(key) << " " << describe(QApplication::focusWidget());
        }
        EXPECT_EQ(state(), shown);
        EXPECT_EQ(app.rootView().overlayWidget(), dialog);
        for (QWidget *stop : tabStops(app.mainWindow(), 4))
            EXPECT_TRUE(stop == dialog->laterButton() || stop == dialog->installButton())
                << describe(stop);

        if (c.closeByEscape) {
            QTest::keyClick(window(app), Qt::Key_Escape);
        } else {
            ASSERT_TRUE(waitUntil([&] {
                QTest::keyClick(window(app), Qt::Key_Tab);
                return dialog->laterButton()->hasFocus();
            }));
            QTest::keyClick(window(app), Qt::Key_Return);
        }
        ASSERT_TRUE(waitUntil([&] { return app.rootView().overlayWidget() == nullptr; }));
        EXPECT_EQ(QApplication::focusWidget(), before) << describe(QApplication::focusWidget());
        EXPECT_EQ(state(), shown);
    }
}

TEST(UpdateDialog, RendersOverTheDemoWorkspaceInBothAppearances) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    showDialog(app, release(QStringLiteral("2026-03-01T10:00:00Z"),
                            QStringLiteral("Faster search.\nThe undo toast stays put.")));
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setPreferredColorScheme(&app.mainWindow(), scheme);
        const QImage image = renderWidget(app.mainWindow(), QSize(1440, 900), Qt::black);
        saveRender(image, scheme == ColorScheme::dark
                              ? QStringLiteral("shell-update-dialog-dark")
                              : QStringLiteral("shell-update-dialog-light"));
        EXPECT_TRUE(containsColor(image, QRect(440, 250, 560, 400),
                                  AppPalette::primaryText().resolve(scheme), 24));
    }
}

// The release check answers late, held by the control plane until the test lets it go, while
// the user goes on working. The dialog takes the keyboard only from where the key that asked for
// it left it; from anywhere else the status line names the release and its key, and that key
// shows it at once.
class LateUpdateAnswerTest : public DemoWindowTest {
public:
    static inline const QString version = QStringLiteral("9.9.0");
    static inline const QString releasePath = QStringLiteral("/api/desktop/native/releases/latest");

    LateUpdateAnswerTest() { harness.offerRelease(version, answer); }

    UpdateDialogView *dialog() {
        return qobject_cast<UpdateDialogView *>(app.rootView().overlayWidget());
    }
    // Asks by the key and waits until the control plane holds the question.
    void askByKey() {
        const qsizetype before = harness.controlPlane.requestsTo(releasePath).size();
        press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil(
            [&] { return harness.controlPlane.requestsTo(releasePath).size() > before; }));
    }
    void letTheAnswerIn() {
        answer->open();
        ASSERT_TRUE(waitUntil(
            [&] { return !model().isCheckingUpdates() && model().availableUpdate().has_value(); }));
        QCoreApplication::processEvents();
    }
    bool dialogHoldsTheKeyboard() {
        UpdateDialogView *const shown = dialog();
        return shown && shown->isVisible() && shown->installButton()->hasFocus();
    }
    // Asks by the key with the keyboard where it is; the answer brings up the dialog there.
    void askAndSeeTheDialog() {
        askByKey();
        ASSERT_FALSE(HasFatalFailure());
        letTheAnswerIn();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return dialogHoldsTheKeyboard(); }))
            << describe(QApplication::focusWidget());
    }
    void openThePalette() {
        press(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::commandPaletteQuery); }))
            << describe(QApplication::focusWidget());
    }
    static QString key() {
        return DesktopAppModel::checkForUpdatesKey().toString(QKeySequence::NativeText);
    }
    // The status line names the release kept and the key that shows it.
    bool statusInvitesTheKey() {
        return model().statusMessage().contains(version) && model().statusMessage().contains(key());
    }
    // The key shows the release kept, at once and without asking the feed again; Escape puts it
    // away, the keyboard is back on `field`, and the status line invites the key no more.
    void showTheKeptReleaseAndPutItAway(DesktopFocusTarget field) {
        const qsizetype asked = harness.controlPlane.requestsTo(releasePath).size();
        press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return dialogHoldsTheKeyboard(); }))
            << describe(QApplication::focusWidget());
        EXPECT_EQ(dialog()->titleText()->text(),
                  UpdateDialogView::title(*model().availableUpdate()));
        EXPECT_EQ(harness.controlPlane.requestsTo(releasePath).size(), asked);
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr && focusedOn(field); }))
            << describe(QApplication::focusWidget());
        EXPECT_FALSE(model().statusMessage().contains(key()))
            << model().statusMessage().toStdString();
    }

    std::shared_ptr<FakeHttpGate> answer = std::make_shared<FakeHttpGate>();
};

// Where the user went while the check was out, the field they typed into there, and the text
// it holds; or the field they asked from and typed on in, the keyboard never leaving it, by keys
// or by an input method (whose keys never reach the window: it hands the field its text).
struct WhileTheCheckIsOut {
    const char *name;
    void (*goOn)(LateUpdateAnswerTest &);
    DesktopFocusTarget field;
    QString (*typed)(DesktopAppModel &);
    bool askedInTheField = false;
    bool byInputMethod = false;
};

void PrintTo(const WhileTheCheckIsOut &value, std::ostream *out) {
    *out << value.name;
}

class LateUpdateAnswerElsewhereTest : public LateUpdateAnswerTest,
                                      public ::testing::WithParamInterface<WhileTheCheckIsOut> {
public:
    void write(const char *text) {
        if (!GetParam().byInputMethod) {
            type(text);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(text));
        ASSERT_TRUE(QGuiApplication::focusObject());
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
        QCoreApplication::processEvents();
    }
};

TEST_P(LateUpdateAnswerElsewhereTest, LeavesTheKeyboardInTheFieldAndTheKeyShowsTheRelease) {
    if (!GetParam().askedInTheField) {
        askByKey();
        ASSERT_FALSE(HasFatalFailure());
    }
    GetParam().goOn(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return focusedOn(GetParam().field); }))
        << describe(QApplication::focusWidget());
    if (GetParam().askedInTheField) {
        askByKey();
        ASSERT_FALSE(HasFatalFailure());
    }
    write("Hi");

    letTheAnswerIn();
    ASSERT_FALSE(HasFatalFailure());
    // The space that would have pressed "Install update" and the rest are the field's.
    write(" there");

    EXPECT_EQ(GetParam().typed(model()), QStringLiteral("Hi there"));
    EXPECT_TRUE(focusedOn(GetParam().field)) << describe(QApplication::focusWidget());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(harness.pagesOpened.isEmpty());
    EXPECT_EQ(model().updateInstallState(), UpdateInstallState::idle);
    EXPECT_EQ(key(), QStringLiteral("Ctrl+Shift+U"));
    EXPECT_TRUE(statusInvitesTheKey()) << model().statusMessage().toStdString();

    showTheKeptReleaseAndPutItAway(GetParam().field);
    ASSERT_FALSE(HasFatalFailure());
    write("!");
    EXPECT_EQ(GetParam().typed(model()), QStringLiteral("Hi there!"));

    // Seen once, the release is no longer waiting: the key asks the feed again.
    const qsizetype asked = harness.controlPlane.requestsTo(releasePath).size();
    press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil(
        [&] { return harness.controlPlane.requestsTo(releasePath).size() == asked + 1; }));
    EXPECT_TRUE(waitUntil([&] { return !model().isCheckingUpdates(); }));
}

void replyToTheFirstConversation(LateUpdateAnswerTest &test) {
    test.press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return test.model().openThreadID().has_value(); }));
    test.press(Qt::Key_R);
}

void searchTheList(LateUpdateAnswerTest &test) {
    test.press(Qt::Key_Slash);
}

QString replyBody(DesktopAppModel &model) {
    return model.composerDraft() ? model.composerDraft()->plainTextBody : QString();
}

QString searchQuery(DesktopAppModel &model) {
    return model.searchQuery();
}

INSTANTIATE_TEST_SUITE_P(
    EachPlace, LateUpdateAnswerElsewhereTest,
    ::testing::Values(WhileTheCheckIsOut{"Reply", replyToTheFirstConversation,
                                         DesktopFocusTarget::composerBody, replyBody},
                      WhileTheCheckIsOut{"Search", searchTheList, DesktopFocusTarget::searchField,
                                         searchQuery},
                      WhileTheCheckIsOut{"TypingOnInTheReply", replyToTheFirstConversation,
                                         DesktopFocusTarget::composerBody, replyBody, true},
                      WhileTheCheckIsOut{"TypingOnInTheSearch", searchTheList,
                                         DesktopFocusTarget::searchField, searchQuery, true},
                      WhileTheCheckIsOut{"InputMethodInTheReply", replyToTheFirstConversation,
                                         DesktopFocusTarget::composerBody, replyBody, true, true},
                      WhileTheCheckIsOut{"InputMethodInTheSearch", searchTheList,
                                         DesktopFocusTarget::searchField, searchQuery, true, true}),
    [](const ::testing::TestParamInfo<WhileTheCheckIsOut> &info) {
        return std::string(info.param.name);
    });

TEST_F(LateUpdateAnswerTest, OpensOverTheListWhereTheKeyLeftTheKeyboard) {
    askByKey();
    ASSERT_FALSE(HasFatalFailure());
    // Moving along the list keeps the keyboard where it was.
    press(Qt::Key_J);
    letTheAnswerIn();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return dialogHoldsTheKeyboard(); }))
        << describe(QApplication::focusWidget());
    EXPECT_TRUE(model().updateDialogOpen());
}

// While the dialog shows, the keys that read a conversation move nothing behind it; the
// palette's key still opens the palette over it.
TEST_F(LateUpdateAnswerTest, NoKeyReachesTheConversationBehindTheDialog) {
    window().resize(1000, 520);
    press(Qt::Key_Return);
    ReaderScroll *scroll = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        scroll = shown<ReaderScroll>();
        return scroll && scroll->verticalScrollBar()->maximum() > 0 &&
               QApplication::focusWidget() && scroll->isAncestorOf(QApplication::focusWidget());
    })) << describe(QApplication::focusWidget());
    // Somewhere in the middle, so that every key has room to move it.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    askAndSeeTheDialog();
    ASSERT_FALSE(HasFatalFailure());

    const int scrolled = scroll->verticalScrollBar()->value();
    const auto state = [&] {
        return std::tuple(model().selectedThreadID(), model().openThreadID(),
                          model().composerDraft().has_value(), model().selectedMailboxView());
    };
    const auto before = state();
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End,
                              Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right}) {
        press(key);
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << int(key);
        EXPECT_TRUE(dialog() && dialog()->isAncestorOf(QApplication::focusWidget()))
            << int(key) << " " << describe(QApplication::focusWidget());
    }
    EXPECT_EQ(state(), before);

    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] {
        return model().commandPaletteOpen() && focusedOn(DesktopFocusTarget::commandPaletteQuery);
    })) << describe(QApplication::focusWidget());
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return dialogHoldsTheKeyboard(); }))
        << describe(QApplication::focusWidget());
}

// The release is found while the palette is open over the list: the key pressed in the palette
// leaves the palette in front, and once it closes the dialog holds the keyboard, with its ring,
// until Escape gives it back to the list.
TEST_F(LateUpdateAnswerTest, ShownFromThePaletteItHoldsTheKeyboardOnceThePaletteCloses) {
    askByKey();
    ASSERT_FALSE(HasFatalFailure());
    openThePalette();
    ASSERT_FALSE(HasFatalFailure());
    type("arch");
    letTheAnswerIn();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(statusInvitesTheKey()) << model().statusMessage().toStdString();

    const qsizetype asked = harness.controlPlane.requestsTo(releasePath).size();
    press(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model().commandPaletteOpen());
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        return dialogHoldsTheKeyboard() && !model().focusCoordinator().pendingTarget();
    })) << describe(QApplication::focusWidget());
    EXPECT_TRUE(showsFocus(dialog()->installButton()));
    EXPECT_EQ(harness.controlPlane.requestsTo(releasePath).size(), asked);
    for (const Qt::Key pressed : {Qt::Key_J, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Tab}) {
        press(pressed);
        EXPECT_TRUE(dialog() && dialog()->isAncestorOf(QApplication::focusWidget()))
            << int(pressed) << " " << describe(QApplication::focusWidget());
    }

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        return dialog() == nullptr && focusedOn(DesktopFocusTarget::threadList);
    })) << describe(QApplication::focusWidget());
    EXPECT_FALSE(model().statusMessage().contains(key())) << model().statusMessage().toStdString();
    EXPECT_TRUE(harness.pagesOpened.isEmpty());
}

// A command run from the palette over the dialog, typed into its query and chosen by Return or
// by a click on its row, and the input the keyboard goes to with it.
struct OverTheDialog {
    const char *name;
    const char *query;
    DesktopFocusTarget lands;
    bool clicked = false;
};

void PrintTo(const OverTheDialog &value, std::ostream *out) {
    *out << value.name;
}

class PaletteCommandOverTheDialogTest : public LateUpdateAnswerTest,
                                        public ::testing::WithParamInterface<OverTheDialog> {};

// The command puts the dialog away as a late answer is kept: nothing lies beneath it where keys
// would go unseen, and the key shows it again over the surface the command opened.
TEST_P(PaletteCommandOverTheDialogTest, PutsTheDialogAwayAndTheKeyboardLandsWhereTheCommandSent) {
    askAndSeeTheDialog();
    ASSERT_FALSE(HasFatalFailure());

    openThePalette();
    ASSERT_FALSE(HasFatalFailure());
    type(GetParam().query);
    if (GetParam().clicked) {
        CommandPaletteView *const palette = shown<CommandPaletteView>();
        ASSERT_TRUE(palette && palette->rowList()->count() > 0);
        click(app, palette->rowList()->row(0));
    } else {
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] {
        return focusedOn(GetParam().lands) && !model().focusCoordinator().pendingTarget();
    })) << describe(QApplication::focusWidget());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(model().updateDialogOpen());
    EXPECT_TRUE(statusInvitesTheKey()) << model().statusMessage().toStdString();
    // What comes next is typed where the command sent the keyboard, no Space pressing a button
    // of a dialog hidden or shown.
    type("Hi there");
    EXPECT_TRUE(focusedOn(GetParam().lands)) << describe(QApplication::focusWidget());
    EXPECT_TRUE(harness.pagesOpened.isEmpty());

    showTheKeptReleaseAndPutItAway(GetParam().lands);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(harness.pagesOpened.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, PaletteCommandOverTheDialogTest,
    ::testing::Values(
        OverTheDialog{"ReplyAll", "reply all", DesktopFocusTarget::composerBody},
        OverTheDialog{"Compose", "compose", DesktopFocusTarget::composerRecipients},
        OverTheDialog{"FocusSearch", "focus search", DesktopFocusTarget::searchField},
        OverTheDialog{"GoToStarred", "go to starred", DesktopFocusTarget::threadList},
        OverTheDialog{"ReplyAllClicked", "reply all", DesktopFocusTarget::composerBody, true},
        OverTheDialog{"ComposeClicked", "compose", DesktopFocusTarget::composerRecipients, true}),
    [](const ::testing::TestParamInfo<OverTheDialog> &info) {
        return std::string(info.param.name);
    });

} // namespace update_dialog_test
