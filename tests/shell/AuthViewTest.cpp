/*
 * Drives the sign-in screen against a live-mode model and checks that the view follows it. The
 * sign-in button, the Cancel button and the status line track the model's signing-in flag and
 * status message, and a repeat press never opens a second browser page. The stage stays centred
 * within its width limit, with its three cards laid out in a row. Return, Tab and Space reach the
 * buttons through the main window's real key path. Two tests save light and dark renders, setting
 * the model's flags directly and letting events run before each grab.
 */
#include "SettingsViewHarness.h"

#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "shell/AuthView.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"

#include <QTest>
#include <QVBoxLayout>

namespace kestrevale::testing {
namespace auth_view_test {

TEST(AuthViewTest, TheButtonFollowsAWaitingSignInAndCancelEndsIt) {
    SettingsViewHarness harness(HarnessMode::live);
    // The browser opens but the user never comes back from it.
    harness.models.browserCompletes = false;
    DesktopAppModel &model = harness.models.makeModel();
    // Bootstrap has to finish before the view is built, so with no session stored the view starts
    // on its idle sign-in state.
    awaitTask(model.bootstrap());
    ASSERT_FALSE(model.session());

    AuthView view(model);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(waitForWindowExposed(&view));
    EXPECT_EQ(view.signInButton()->label().text, "Continue with Google");
    EXPECT_TRUE(view.signInButton()->isEnabled());
    EXPECT_FALSE(view.cancelButton()->isVisible());
    EXPECT_EQ(view.statusText()->text(), model.statusMessage());

    click(view.signInButton());
    EXPECT_TRUE(model.isSigningIn());
    EXPECT_EQ(view.signInButton()->label().text, "Signing in...");
    EXPECT_FALSE(view.signInButton()->isEnabled());
    EXPECT_TRUE(view.cancelButton()->isVisible());
    EXPECT_EQ(view.statusText()->text(), model.statusMessage());
    // Waiting for the first opened URL proves the sign-in reached the browser. The count of one
    // after the second press then shows that the press was ignored, not just still queued.
    ASSERT_TRUE(waitUntil([&] { return !harness.models.openedURLs.isEmpty(); }));
    // A second press cannot start another sign-in.
    click(view.signInButton());
    EXPECT_EQ(harness.models.openedURLs.size(), 1);

    // The model clears its signing-in flag after the cancel runs, hence the wait. Only then does
    // the view restore the idle label, re-enable the button and hide Cancel.
    click(view.cancelButton());
    ASSERT_TRUE(waitUntil([&] { return !model.isSigningIn(); }));
    EXPECT_EQ(view.signInButton()->label().text, "Continue with Google");
    EXPECT_TRUE(view.signInButton()->isEnabled());
    EXPECT_FALSE(view.cancelButton()->isVisible());
    EXPECT_EQ(model.statusMessage(), "Sign-in cancelled.");
    EXPECT_EQ(view.statusText()->text(), "Sign-in cancelled.");
}

TEST(AuthViewTest, TheStageStaysCentredAndNoWiderThanItsLimit) {
    SettingsViewHarness harness(HarnessMode::live);
    DesktopAppModel &model = harness.models.makeModel();
    awaitTask(model.bootstrap());
    AuthView view(model);
    // Wider than the stage limit, so the clamp to stageMaxWidth really applies. At 1800 the
    // content's centre must fall within 2 px of x = 900.
    view.resize(1800, 900);
    view.show();
    ASSERT_TRUE(waitForWindowExposed(&view));
    // The origin is mapped into view coordinates so the rectangle can be compared with the view's
    // own width.
    const QRect content(view.stageContent()->mapTo(&view, QPoint(0, 0)),
                        view.stageContent()->size());
    EXPECT_LE(content.width(), AuthView::stageMaxWidth);
    EXPECT_NEAR(content.center().x(), view.width() / 2, 2);
    const QList<QWidget *> cards = view.principleCards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_LT(cards[0]->x(), cards[1]->x());
    EXPECT_LT(cards[1]->x(), cards[2]->x());
    // Only the outer two cards are compared, within 1 px; the middle card's width is left free.
    EXPECT_NEAR(cards[0]->width(), cards[2]->width(), 1);
    // Every wrapped line of a card's detail fits inside the card.
    for (QWidget *card : cards) {
        for (const AppText *text : card->findChildren<AppText *>()) {
            // heightForWidth at the label's current width is the height its wrapped text needs, so
            // a shorter label would clip its last line.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                << text->text().toStdString();
            // The label's bottom edge, mapped into the card, must not pass the card's bottom.
            EXPECT_LE(text->mapTo(card, QPoint(0, text->height())).y(), card->height());
        }
    }
    EXPECT_TRUE(findText(view, "Quiet mail. Fast decisions."));
    EXPECT_TRUE(findText(view, "Low chrome"));

    for (const auto &[scheme, name] :
         {std::pair{ColorScheme::light, "light"}, std::pair{ColorScheme::dark, "dark"}}) {
        setPreferredColorScheme(&view, scheme);
        saveRender(renderWidget(view, QSize(1280, 800), Qt::black),
                   QStringLiteral("sign-in-%1").arg(QString::fromLatin1(name)));
        // The waiting state is set on the model with no browser involved. processEvents lets the
        // view restyle before the grab, and resetting the flag afterwards makes the next scheme's
        // first render idle again.
        model.setIsSigningIn(true);
        model.setStatusMessage(QStringLiteral("Opening secure Google sign-in..."));
        QCoreApplication::processEvents();
        saveRender(renderWidget(view, QSize(1280, 800), Qt::black),
                   QStringLiteral("sign-in-waiting-%1").arg(QString::fromLatin1(name)));
        model.setIsSigningIn(false);
    }
}

TEST(AuthViewTest, ReturnStartsSignInAndTabWalksTheButtonsWithAFocusRing) {
    // The whole application, so the keys take the main window's real path through its router.
    ShellHarness harness(ShellMode::live);
    // In live mode with no session the app opens on the sign-in page, which the assertion pins
    // before any key is sent.
    KestrevaleMacApp &app = harness.startApp();
    ASSERT_EQ(app.rootView().page(), RootPage::signIn);
    QWidget &window = app.mainWindow();
    ASSERT_TRUE(waitForWindowActive(&window));
    auto *view = window.findChild<AuthView *>();
    ASSERT_TRUE(view);
    // Nothing is focused by the mouse: Return is the default button's.
    EXPECT_FALSE(view->signInButton()->hasFocus());
    // Grabbed while unfocused, so the later grab can show that a keyboard focus ring changes the
    // button's pixels.
    const QImage rest = view->signInButton()->grab().toImage();

    // Keys go to the window handle, not the view, so they pass through the main window's router as
    // real presses would.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return app.model().isSigningIn(); }));
    ASSERT_TRUE(waitUntil([&] { return !harness.browserOpened.isEmpty(); }));

    // While the browser is waited for, Tab reaches Cancel (the disabled sign-in button is
    // skipped) and Return there cancels.
    ASSERT_TRUE(waitUntil([&] { return view->cancelButton()->isVisible(); }));
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return view->cancelButton()->hasFocus(); }));
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !app.model().isSigningIn(); }));
    EXPECT_EQ(app.model().statusMessage(), QStringLiteral("Sign-in cancelled."));

    // Tab comes round to the sign-in button, which then shows its ring; Space presses it.
    ASSERT_TRUE(waitUntil([&] {
        // Each poll presses Tab once more, so the loop walks the focus chain until it lands on the
        // sign-in button, however many stops lie between.
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        return view->signInButton()->hasFocus();
    }));
    EXPECT_NE(view->signInButton()->grab().toImage(), rest);
    // Counted before Space, so a new sign-in shows as growth and not as the page opened earlier.
    const qsizetype opened = harness.browserOpened.size();
    QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return harness.browserOpened.size() > opened; }));
}

TEST(AuthViewTest, RendersOfTheScreenWithTheKeyboardOnItsButton) {
    SettingsViewHarness harness(HarnessMode::live);
    DesktopAppModel &model = harness.models.makeModel();
    awaitTask(model.bootstrap());
    QWidget window;
    // The view sits in a plain window through a zero-margin layout, filling it. One Tab then gives
    // its first button keyboard focus, so both renders show the ring.
    auto *view = new AuthView(model, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(1280, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&window));
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    for (const auto &[scheme, name] :
         {std::pair{ColorScheme::light, "light"}, std::pair{ColorScheme::dark, "dark"}}) {
        setPreferredColorScheme(&window, scheme);
        saveRender(window.grab().toImage(),
                   QStringLiteral("sign-in-focus-%1").arg(QString::fromLatin1(name)));
    }
}

} // namespace auth_view_test
} // namespace kestrevale::testing
