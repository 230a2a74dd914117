// The hover scope over real widgets: the pointer's rest on a marked control shows its pill after
// the delay at the computed place, a pass shorter than the delay shows nothing, clicks go through
// the pill, a vanishing control takes its hint with it; renders of the pill.
#include "keyboard/ShortcutHoverOverlayScope.h"
#include "keyboard/ShortcutHoverPill.h"
#include "keyboard/ShortcutHoverPlacement.h"

#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "design/MotionProbe.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeDesktopPortal.h"
#include "support/WidgetRender.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;
using kestrevale::testing::FakeDesktopPortal;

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
        // The hint stays drawn a while after the pointer leaves, long enough on a busy machine
        // for the pointer to come back before it goes.
        scope = new ShortcutHoverOverlayScope(content, nullptr,
                                              {.showDelay = 40ms,
                                               .appearDuration = 30ms,
                                               .disappearDuration = 20ms,
                                               .clearDelay = scaledDeadline(400ms)});
        window.setCentralWidget(scope);
        window.resize(800, 500);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(waitForWindowExposed(&window));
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

// How a hint starts out, caught as it is drawn: its slide, its scale and its place.
struct HoverEntrance {
    qreal slide = -1;
    qreal scale = -1;
    QPoint place;
};

class ReducedMotionScopeTest : public ShortcutHoverScopeTest {
protected:
    ReducedMotionScopeTest() {
        QObject::connect(scope, &ShortcutHoverOverlayScope::displayedChanged, scope, [this] {
            if (scope->displayedDescriptor() && scope->pill())
                entrances.append({scope->pillSlide(), scope->pillScale(), scope->pill()->pos()});
        });
    }

    // Rests on `control` until its pill is fully shown; the entrance it made.
    HoverEntrance restOn(QPushButton *control) {
        const qsizetype before = entrances.size();
        hover(control);
        EXPECT_TRUE(
            waitUntil([&] { return entrances.size() > before && scope->presentation() == 1.0; }));
        return entrances.value(before);
    }
    void leave() {
        QTest::mouseMove(window.windowHandle(), QPoint(790, 490));
        EXPECT_TRUE(waitUntil([&] { return !scope->displayedDescriptor(); }));
    }

    QList<HoverEntrance> entrances;
};

// Lets a test give the application a style without animation time, and gives the old one back.
class StyleGuard {
public:
    StyleGuard() : saved_(QApplication::style()->name()) {}
    ~StyleGuard() { QApplication::setStyle(QStyleFactory::create(saved_)); }

private:
    QString saved_;
};

class NoAnimationStyle final : public QProxyStyle {
public:
    NoAnimationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        if (hint == SH_Widget_Animation_Duration)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

TEST_F(ReducedMotionScopeTest, ThePortalsAnimationSwitchDecidesWhetherThePillSlidesAndScales) {
    // Animations on (the test platform's style animates): the pill rises into place and grows.
    ASSERT_FALSE(applicationReducesMotion());
    const HoverEntrance animated = restOn(archive);
    EXPECT_EQ(animated.slide, ShortcutHoverLayout::hiddenOffset);
    EXPECT_EQ(animated.scale, ShortcutHoverLayout::hiddenScale);
    // Measured once shown, the pill may settle a point away from where the estimate put it.
    const int rise = animated.place.y() - scope->pill()->pos().y();
    EXPECT_GE(rise, 3);
    EXPECT_LE(rise, 5);
    leave();

    // The desktop turns animations off: the next pill only fades, in place and at full size.
    FakeDesktopPortal portal;
    portal.setAnimationsEnabled(false);
    {
        MotionProbe probe(DesktopPortal{portal.connectClient(), QString()});
        ASSERT_TRUE(waitUntil([&] { return probe.portalEnablesAnimations().has_value(); }));
        EXPECT_TRUE(applicationReducesMotion());
        const HoverEntrance still = restOn(archive);
        EXPECT_EQ(still.slide, 0.0);
        EXPECT_EQ(still.scale, 1.0);
        EXPECT_LE(std::abs(still.place.y() - scope->pill()->pos().y()), 1);
        leave();

        // Turned back on while the app runs: the change is heard and the slide returns.
        QSignalSpy changes(&probe, &MotionProbe::reducesMotionChanged);
        portal.announceFlag(QStringLiteral("org.gnome.desktop.interface"),
                            QStringLiteral("enable-animations"), true);
        ASSERT_TRUE(waitForSignal(changes));
        EXPECT_FALSE(applicationReducesMotion());
        EXPECT_EQ(restOn(inbox).slide, ShortcutHoverLayout::hiddenOffset);
        leave();
    }

    // Without a portal's word the style's animation hint decides.
    StyleGuard guard;
    QApplication::setStyle(new NoAnimationStyle);
    EXPECT_TRUE(applicationReducesMotion());
    const HoverEntrance hinted = restOn(archive);
    EXPECT_EQ(hinted.slide, 0.0);
    EXPECT_EQ(hinted.scale, 1.0);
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

TEST_F(ShortcutHoverScopeTest, AControlDeletedUnderThePointerTakesItsHintWithoutACrash) {
    // A toolbar whose button shows its hint, then goes with its whole view while the pointer
    // still rests on it (a keyboard command closes the view).
    auto *toolbar = new QWidget(scope->content());
    toolbar->setGeometry(20, 300, 300, 60);
    auto *reply = new QPushButton(QStringLiteral("Reply"), toolbar);
    reply->setGeometry(0, 0, 100, 32);
    auto *archiveToo = new QPushButton(QStringLiteral("Archive"), toolbar);
    archiveToo->setGeometry(110, 0, 100, 32);
    setShortcutHover(reply,
                     ShortcutHoverDescriptor{QStringLiteral("reply"), QStringLiteral("Reply"),
                                             sequence({QStringLiteral("r")}),
                                             ShortcutHoverPlacement::bottomLeading});
    toolbar->show();
    hover(reply);
    QTRY_VERIFY_WITH_TIMEOUT(scope->pill() != nullptr, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(scope->presentation(), 1.0, 5000);
    delete toolbar;
    QTRY_COMPARE_WITH_TIMEOUT(scope->displayedDescriptor(), std::nullopt, 5000);
}

TEST_F(ShortcutHoverScopeTest, AControlWithAPillShowsNoTooltipWhileOneWithoutStillDoes) {
    archive->setToolTip(QStringLiteral("Archive"));
    plain->setToolTip(QStringLiteral("Plain"));
    struct Case {
        QPushButton *control;
        bool tooltip;
    };
    for (const Case c : {Case{archive, false}, Case{plain, true}}) {
        QToolTip::hideText();
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 5000);
        hover(c.control);
        if (!c.tooltip)
            QTRY_VERIFY_WITH_TIMEOUT(scope->pill() != nullptr, 5000);
        // Once the pointer rests, the application asks the control for its tooltip with this
        // event, through its own delivery.
        const QPoint at = c.control->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, c.control->mapToGlobal(at));
        QApplication::sendEvent(c.control, &help);
        EXPECT_EQ(QToolTip::isVisible(), c.tooltip) << c.control->text().toStdString();
        if (c.tooltip) {
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Plain"));
        }
    }
    QToolTip::hideText();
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
