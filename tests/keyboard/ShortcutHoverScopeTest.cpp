// The hover scope over real widgets: the pointer's rest on a marked control shows its pill after
// the delay at the computed place, a pass shorter than the delay shows nothing, clicks go through
// the pill, a vanishing control takes its hint with it; renders of the pill.
#include "keyboard/ShortcutHoverOverlayScope.h"
#include "keyboard/ShortcutHoverPill.h"
#include "keyboard/ShortcutHoverPlacement.h"

#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "support/WidgetRender.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace shortcut_hover_scope_test {

using namespace std::chrono_literals;

KeySequence sequence(const QStringList &strokes) {
    KeySequence shortcut;
    for (const QString &stroke : strokes)
        shortcut.strokes.append(KeyStroke::fromText(stroke));
    return shortcut;
}

class ShortcutHoverScopeTest : public ::testing::Test {
protected:
    ShortcutHoverScopeTest() {
        auto *content = new QWidget;
        archive = new QPushButton(QStringLiteral("Archive"), content);
        archive->setGeometry(20, 100, 200, 32);
        setShortcutHover(archive, ShortcutHoverDescriptor{QStringLiteral("archive"),
                                                          QStringLiteral("Archive"),
                                                          sequence({QStringLiteral("e")}),
                                                          ShortcutHoverPlacement::bottomLeading});
        inbox = new QPushButton(QStringLiteral("Inbox"), content);
        inbox->setGeometry(240, 100, 120, 32);
        setShortcutHover(inbox, ShortcutHoverDescriptor{
                                    QStringLiteral("goToInbox"), QStringLiteral("Go to inbox"),
                                    sequence({QStringLiteral("g"), QStringLiteral("i")}),
                                    ShortcutHoverPlacement::bottomLeading});
        // Where the archive hint's pill is drawn: the clicks there must reach this button.
        below = new QPushButton(QStringLiteral("Below"), content);
        below->setGeometry(20, 136, 300, 40);
        plain = new QPushButton(QStringLiteral("Plain"), content);
        plain->setGeometry(400, 100, 120, 32);
        setShortcutHover(plain, std::nullopt);
        scope = new ShortcutHoverOverlayScope(content, nullptr,
                                              {.showDelay = 40ms,
                                               .appearDuration = 30ms,
                                               .disappearDuration = 20ms,
                                               .clearDelay = 20ms});
        window.setCentralWidget(scope);
        window.resize(800, 500);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The pointer stays where the last test left it: start from a bare spot, so the first
        // move onto a control is a move.
        QTest::mouseMove(window.windowHandle(), QPoint(790, 490));
        QObject::connect(scope, &ShortcutHoverOverlayScope::displayedChanged, scope, [this] {
            shown.append(scope->displayedDescriptor() ? scope->displayedDescriptor()->id
                                                      : QStringLiteral("-"));
        });
    }

    QPoint centre(QWidget *widget) const { return widget->mapTo(&window, widget->rect().center()); }
    void hover(QWidget *widget) { QTest::mouseMove(window.windowHandle(), centre(widget)); }

    // Before the window: the scope reports its hint going while the window is torn down.
    QStringList shown;
    QMainWindow window;
    QPushButton *archive;
    QPushButton *inbox;
    QPushButton *below;
    QPushButton *plain;
    ShortcutHoverOverlayScope *scope;
};

TEST_F(ShortcutHoverScopeTest, RestingShowsThePillBesideTheControlAfterTheDelay) {
    hover(archive);
    EXPECT_EQ(scope->displayedDescriptor(), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(scope->pill() != nullptr, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(scope->presentation(), 1.0, 5000);

    ShortcutHoverPill *pill = scope->pill();
    EXPECT_EQ(pill->objectName(), QStringLiteral("hover.shortcutPill"));
    EXPECT_EQ(pill->label()->objectName(), QStringLiteral("hover.shortcutPill.label"));
    EXPECT_EQ(pill->label()->text(), QStringLiteral("Archive"));
    EXPECT_EQ(pill->badge()->objectName(), QStringLiteral("hover.shortcutPill.shortcut"));
    EXPECT_EQ(pill->height(), 34);
    const QRectF anchor(archive->mapTo(scope, QPoint(0, 0)), QSizeF(archive->size()));
    const QPointF expected = placeShortcutHoverPill(*scope->displayedDescriptor(), anchor,
                                                    QSizeF(scope->size()), QSizeF(pill->size()));
    EXPECT_EQ(pill->mapTo(scope, QPoint(0, 0)), expected.toPoint());
    EXPECT_EQ(expected, QPointF(20, 140));

    // The pill never takes the pointer: a click where it is drawn reaches the button beneath.
    QSignalSpy clicks(below, &QPushButton::clicked);
    const QPoint onPill = pill->mapTo(&window, pill->rect().center());
    ASSERT_EQ(window.childAt(onPill), below);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onPill);
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(ShortcutHoverScopeTest, PassingOverAControlShowsNothingAndTheNextRestShowsOnlyItsOwn) {
    hover(archive);
    hover(plain);
    hover(inbox);
    QTRY_VERIFY_WITH_TIMEOUT(scope->pill() != nullptr, 5000);
    // The archive hint was never drawn, not even for one frame; the unmarked control has none.
    EXPECT_EQ(shown, QStringList{QStringLiteral("goToInbox")});

    // Two strokes: two key-cap groups, read out joined by " then ".
    EXPECT_TRUE(scope->pill()->badge()->accessibleName().contains(QStringLiteral(" then ")));
}

TEST_F(ShortcutHoverScopeTest, LeavingFadesAndClearsAndComingBackInTimeShowsAtOnce) {
    hover(archive);
    QTRY_COMPARE_WITH_TIMEOUT(scope->presentation(), 1.0, 5000);
    hover(plain);
    EXPECT_FALSE(scope->isPresented());
    QTRY_COMPARE_WITH_TIMEOUT(scope->displayedDescriptor(), std::nullopt, 5000);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("archive"), QStringLiteral("-")}));

    // A hide interrupted by a return: presented again without a new delay or a second drawing.
    hover(archive);
    QTRY_COMPARE_WITH_TIMEOUT(scope->presentation(), 1.0, 5000);
    shown.clear();
    hover(plain);
    hover(archive);
    EXPECT_TRUE(scope->isPresented());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ShortcutHoverScopeTest, AControlThatGoesAwayTakesItsHintAtOnce) {
    hover(archive);
    QTRY_VERIFY_WITH_TIMEOUT(scope->pill() != nullptr, 5000);
    archive->hide();
    EXPECT_EQ(scope->displayedDescriptor(), std::nullopt);

    archive->show();
    hover(plain);
    hover(archive);
    QTRY_VERIFY_WITH_TIMEOUT(scope->pill() != nullptr, 5000);
    setShortcutHover(archive, std::nullopt);
    EXPECT_EQ(scope->displayedDescriptor(), std::nullopt);
}

TEST_F(ShortcutHoverScopeTest, PillLooksTheSameInBothAppearances) {
    const ShortcutHoverDescriptor descriptor{QStringLiteral("goToInbox"),
                                             QStringLiteral("Go to inbox"),
                                             sequence({QStringLiteral("g"), QStringLiteral("i")}),
                                             ShortcutHoverPlacement::bottomLeading};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ShortcutHoverPill pill(descriptor);
        setPreferredColorScheme(&pill, scheme);
        const QColor canvas =
            scheme == ColorScheme::dark ? QColor(30, 32, 36) : QColor(246, 247, 249);
        const QSize size(pill.sizeHint().width(), ShortcutHoverPill::fixedHeight);
        const QImage image = renderWidget(pill, size, canvas);
        saveRender(image, scheme == ColorScheme::dark ? QStringLiteral("hover-pill-dark")
                                                      : QStringLiteral("hover-pill-light"));
        // Inside the capsule's leading end, before the label: black at about 0.84.
        QColor fill(Qt::black);
        fill.setAlphaF(0.84f);
        EXPECT_TRUE(colorNear(image.pixelColor(8, size.height() / 2), over(fill, canvas), 6));
    }

    // The whole scope with its pill presented, for a look at the placement.
    hover(archive);
    QTRY_COMPARE_WITH_TIMEOUT(scope->presentation(), 1.0, 5000);
    saveRender(window.grab().toImage(), QStringLiteral("hover-scope"));
}

} // namespace shortcut_hover_scope_test
