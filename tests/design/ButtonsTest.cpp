/*
 * Checks the app's buttons by drawing them over a known opaque canvas and sampling pixels: pill
 * buttons in every tone and scheme, chrome buttons at rest and pressed, and menu buttons with the
 * placement of their popup. ButtonHost puts one AppButton at (10, 10) inside a parent widget and
 * renders it with a 20-pixel margin, so at() turns button-local points into image coordinates.
 * Expected colours come from the style's own colour accessors, resolved for the scheme and laid
 * over the canvas with over. Press animations are awaited by polling pressProgress until it
 * reaches exactly 0 or 1.
 */
#include "design/AppButton.h"
#include "design/AppMenuButton.h"
#include "design/AppPalette.h"
#include "design/SurfaceColors.h"
#include "support/WidgetRender.h"

#include "design/AppAnimation.h"
#include "support/AsyncTestHelpers.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace buttons_test {

// Gives the lower-case scheme name used in saved render names; any scheme other than dark maps to
// "light".
QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Opaque ground each render is drawn on; expected pixels are computed against the same colour so
// that translucent fills and borders can be checked.
QColor canvasFor(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(20, 22, 28) : QColor(244, 245, 248);
}

// A button inside a host of its own at a known place, drawn in one scheme.
struct ButtonHost {
    // The button is created as a child of this widget, so it is destroyed with the host, and the
    // scheme is set on this parent rather than on the button.
    QWidget widget;
    AppButton *button;
    ButtonHost(const AppButtonLabel &label, const AppButton::Style &style, ColorScheme scheme)
        : button(new AppButton(label, style, &widget)) {
        // The 10-pixel offset matches half of the 20-pixel margin added in render, leaving 10
        // pixels of canvas on each side of the button.
        button->move(10, 10);
        setPreferredColorScheme(&widget, scheme);
    }
    QImage render(ColorScheme scheme) {
        // The image is the button's size hint plus 20 in each direction; a hint of 120×34 gives a
        // 140×54 image with the button's origin at (10, 10).
        return renderWidget(widget, button->sizeHint() + QSize(20, 20), canvasFor(scheme));
    }
    // Adds the button's position in the host, so (0, 17) in the button becomes (10, 27) in the
    // image.
    QPoint at(int x, int y) const { return button->pos() + QPoint(x, y); }
};

// Compares with == because the press animation must settle on exactly the end value; false means
// waitUntil gave up before it got there.
bool waitForProgress(const AppButton &button, double target) {
    return waitUntil([&] { return button.pressProgress() == target; });
}

TEST(AppPillButtonStyle, CompactAndRegularSizes) {
    const AppButtonLabel label{QStringLiteral("Check for updates"), {}};
    for (const bool compact : {true, false}) {
        const AppPillButtonStyle style{AppButtonTone::quiet, compact};
        const QFontMetricsF metrics(style.font());
        // Compact pills use 12-pixel text and regular ones 13, both demi-bold.
        EXPECT_EQ(style.font().pixelSize(), compact ? 12 : 13);
        EXPECT_EQ(style.font().weight(), QFont::DemiBold);
        // Expected size is the text advance plus horizontal padding (22 compact, 28 regular) by
        // the line height plus vertical padding (14 or 20); a 100-pixel advance and a 16-pixel
        // line give 122×30 when compact.
        const QSizeF expected(metrics.horizontalAdvance(label.text) + (compact ? 22 : 28),
                              metrics.height() + (compact ? 14 : 20));
        EXPECT_NEAR(style.size(label).width(), expected.width(), 0.01);
        EXPECT_NEAR(style.size(label).height(), expected.height(), 0.01);
        AppButton button(label, style);
        // The widget's hint is in whole pixels, so its width may differ by up to one pixel, while
        // its height must be the exact height rounded up.
        EXPECT_NEAR(button.sizeHint().width(), expected.width(), 1.0);
        EXPECT_EQ(button.sizeHint().height(), qCeil(expected.height()));
    }
}

class PillTones : public ::testing::TestWithParam<std::tuple<AppButtonTone, ColorScheme>> {};

TEST_P(PillTones, FillBorderAndLabelFollowTheTone) {
    const auto [tone, scheme] = GetParam();
    ButtonHost host({QStringLiteral("Continue"), {}}, AppPillButtonStyle{tone, false}, scheme);
    const QImage image = host.render(scheme);
    // Indexed by int(tone), so the names must stay in the enum's declared order.
    static const char *names[] = {"quiet", "secondary", "accent", "destructive"};
    saveRender(
        image,
        QStringLiteral("pill_%1_%2").arg(QLatin1StringView(names[int(tone)]), schemeName(scheme)));

    const QColor canvas = canvasFor(scheme);
    // The tone's fill may be translucent, so the expected pixel is that fill laid over the canvas.
    const QColor fill = over(AppPillButtonStyle::fill(tone).resolve(scheme), canvas);
    const int w = host.button->width();
    // Four pixels below the top edge at mid-width lies inside the pill but below its border.
    EXPECT_TRUE(colorNear(image.pixelColor(host.at(w / 2, 4)), fill)) << "fill";
    // Row 0 at mid-width is the border, expected as the border colour laid over the fill.
    EXPECT_TRUE(colorNear(image.pixelColor(host.at(w / 2, 0)),
                          over(AppPillButtonStyle::border(tone).resolve(scheme), fill)))
        << "border";
    // The label colour must appear somewhere in a band 14 pixels in from each side and 10 down,
    // with tolerance 40 for antialiased glyph edges.
    EXPECT_TRUE(containsColor(image, QRect(host.at(14, 10), QSize(w - 28, 14)),
                              AppPillButtonStyle::foreground(tone).resolve(scheme), 40))
        << "label";
}

// Four tones in two schemes give eight cases.
INSTANTIATE_TEST_SUITE_P(
    AllTones, PillTones,
    ::testing::Combine(::testing::Values(AppButtonTone::quiet, AppButtonTone::secondary,
                                         AppButtonTone::accent, AppButtonTone::destructive),
                       ::testing::Values(ColorScheme::light, ColorScheme::dark)));

TEST(AppPillButtonStyle, ToneColours) {
    EXPECT_EQ(AppPillButtonStyle::foreground(AppButtonTone::accent).dark, AppPalette::ink());
    EXPECT_EQ(AppPillButtonStyle::foreground(AppButtonTone::quiet), AppPalette::primaryText());
    EXPECT_EQ(AppPillButtonStyle::fill(AppButtonTone::quiet), SurfaceColors::subtleFill());
    EXPECT_EQ(AppPillButtonStyle::border(AppButtonTone::secondary),
              SurfaceColors::strongHairline());
    // The accent border is fully transparent in the light scheme.
    EXPECT_EQ(AppPillButtonStyle::border(AppButtonTone::accent).light.alpha(), 0);
    EXPECT_NEAR(AppPillButtonStyle::fill(AppButtonTone::destructive).light.alphaF(), 0.78, 0.005);
    EXPECT_NEAR(AppPillButtonStyle::border(AppButtonTone::destructive).dark.alphaF(), 0.28, 0.005);
}

TEST(AppButton, PressDimsTheFillAndShrinksThePillThenReleaseRestores) {
    const ColorScheme scheme = ColorScheme::light;
    // Wide enough that 98.5 % moves each end by more than a pixel.
    ButtonHost host({QStringLiteral("Undo the archive of this conversation"), {}},
                    AppPillButtonStyle{AppButtonTone::accent, false}, scheme);
    QSignalSpy clicks(host.button, &QAbstractButton::clicked);
    // Captured before the press so the released state can be compared pixel for pixel afterwards.
    const QImage rest = host.render(scheme);
    const QColor canvas = canvasFor(scheme);
    const int w = host.button->width();

    QTest::mousePress(host.button, Qt::LeftButton);
    // Waits for the press animation to finish so the render shows the fully pressed look.
    ASSERT_TRUE(waitForProgress(*host.button, 1.0));
    const QImage pressed = host.render(scheme);
    saveRender(pressed, QStringLiteral("pill_accent_pressed"));
    QColor dimmed = AppPalette::accent();
    // Fully pressed, the accent fill is drawn at 86 % opacity over the canvas.
    dimmed.setAlphaF(0.86f);
    EXPECT_TRUE(colorNear(pressed.pixelColor(host.at(w / 2, 4)), over(dimmed, canvas)));
    // Shrunk to 98.5 % about the centre: the capsule's leftmost column is now canvas.
    ASSERT_GT(w, 200);
    const QPoint leftEnd = host.at(0, host.button->height() / 2);
    // At rest that column is part of the pill and lies well away from the canvas colour.
    EXPECT_FALSE(colorNear(rest.pixelColor(leftEnd), canvas, 8));
    EXPECT_TRUE(colorNear(pressed.pixelColor(leftEnd), canvas, 2));

    QTest::mouseRelease(host.button, Qt::LeftButton);
    ASSERT_TRUE(waitForProgress(*host.button, 0.0));
    // After release the render must match the rest image exactly, so the animation leaves nothing
    // behind.
    EXPECT_EQ(host.render(scheme), rest);
    // One press and release makes exactly one click.
    EXPECT_EQ(clicks.size(), 1);
}

// How far a colour lies from another, channel by channel.
int distance(const QColor &a, const QColor &b) {
    // Sums the absolute red, green and blue differences and ignores alpha; (10, 20, 30) and (13,
    // 18, 30) lie 5 apart.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

TEST(AppButton, DisabledButtonDrawsFadedAtRestAndIgnoresPresses) {
    // Every tone, in both appearances: a button that cannot be pressed never looks like one that
    // can, the accent pill least of all.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const AppButtonTone tone : {AppButtonTone::accent, AppButtonTone::secondary,
                                         AppButtonTone::destructive, AppButtonTone::quiet}) {
            ButtonHost host({QStringLiteral("Connect"), {}}, AppPillButtonStyle{tone, true},
                            scheme);
            const QImage enabled = host.render(scheme);
            // The enabled image is taken first, so both images share the same host and size.
            host.button->setEnabled(false);
            QSignalSpy clicks(host.button, &QAbstractButton::clicked);
            QTest::mousePress(host.button, Qt::LeftButton);
            // Waits half of the quick animation's duration, then requires pressProgress to still
            // be zero.
            QTest::qWait(AppAnimation::quick().duration.count() / 2);
            EXPECT_EQ(host.button->pressProgress(), 0.0);
            QTest::mouseRelease(host.button, Qt::LeftButton);
            const QImage disabled = host.render(scheme);
            // Only the accent and secondary disabled renders are saved.
            if (tone == AppButtonTone::accent || tone == AppButtonTone::secondary) {
                saveRender(disabled, QStringLiteral("pill_%1_compact_disabled_%2")
                                         .arg(tone == AppButtonTone::accent
                                                  ? QStringLiteral("accent")
                                                  : QStringLiteral("secondary"),
                                              schemeName(scheme)));
            }
            // A disabled button must not render the same as an enabled one.
            EXPECT_NE(disabled, enabled);
            EXPECT_EQ(clicks.size(), 0);
            // The fill, beside the label, moves towards the ground it lies on.
            const QPoint fill = host.at(6, host.button->height() / 2);
            const QColor canvas = canvasFor(scheme);
            // Six pixels in from the left at mid-height lies on the fill beside the label; the
            // disabled pixel must be strictly closer to the canvas than the enabled one.
            EXPECT_LT(distance(disabled.pixelColor(fill), canvas),
                      distance(enabled.pixelColor(fill), canvas))
                << int(tone) << " " << schemeName(scheme).toStdString();
        }
    }
}

// Hovering must leave the render identical; no hover look is drawn.
TEST(AppButton, PointerOverTheButtonChangesNothing) {
    ButtonHost host({QStringLiteral("Quiet"), {}}, AppPillButtonStyle{AppButtonTone::quiet, false},
                    ColorScheme::light);
    const QImage before = host.render(ColorScheme::light);
    QTest::mouseMove(host.button, host.button->rect().center());
    EXPECT_EQ(host.render(ColorScheme::light), before);
}

// The label text is the accessible name, and setLabel updates both the accessible name and text().
TEST(AppButton, LabelIsTheAccessibleName) {
    AppButton button({QStringLiteral("Sign in with Google"), {}},
                     AppPillButtonStyle{AppButtonTone::accent, false});
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Sign in with Google"));
    button.setLabel({QStringLiteral("Signing in…"), {}});
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Signing in…"));
    EXPECT_EQ(button.text(), QStringLiteral("Signing in…"));
}

TEST(AppChromeButtonStyle, AtLeast28By28AndGrowsWithItsLabel) {
    const AppChromeButtonStyle style{AppChromeButtonTone::standard};
    // An icon-only label with empty text gets exactly the 28×28 minimum.
    AppButton small({{}, QStringLiteral("sidebar.left")}, style);
    EXPECT_EQ(small.sizeHint(), QSize(28, 28));
    // A text label makes the button wider while its height stays at 28.
    AppButton wide({QStringLiteral("A label wider than the minimum"), {}}, style);
    EXPECT_GT(wide.sizeHint().width(), 28);
    EXPECT_EQ(wide.sizeHint().height(), 28);
}

class ChromeTones : public ::testing::TestWithParam<std::tuple<AppChromeButtonTone, ColorScheme>> {
};

TEST_P(ChromeTones, RestIsOnlyTheLabelAndPressShowsTheRoundedBackground) {
    const auto [tone, scheme] = GetParam();
    const AppChromeButtonStyle style{tone};
    const QColor canvas = canvasFor(scheme);
    const AppButtonLabel label{{}, QStringLiteral("archivebox")};
    const QString name = QStringLiteral("chrome_%1_%2")
                             .arg(tone == AppChromeButtonTone::accent ? QStringLiteral("accent")
                                                                      : QStringLiteral("standard"),
                                  schemeName(scheme));
    // Draws the style straight onto a 28×28 image, once at rest (progress 0, not down) and once
    // fully pressed (progress 1, down).
    for (const double progress : {0.0, 1.0}) {
        QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(canvas);
        {
            // The painter lives in its own scope, so it has finished with the image before the
            // image is scaled and sampled.
            QPainter painter(&image);
            style.paint(painter, QRectF(0, 0, 28, 28), {label, progress > 0, progress}, scheme);
        }
        // Scaled four times only for the saved render; all sampling uses the 28×28 original.
        saveRender(image.scaled(112, 112),
                   name + (progress > 0 ? QStringLiteral("_pressed") : QStringLiteral("_rest")));
        // (4, 14) is on the left side at mid-height, outside the 16×16 centre where the icon is
        // looked for but inside the rounded background.
        const QColor corner = image.pixelColor(4, 14);
        const QColor foreground = style.foreground(progress > 0).resolve(scheme);
        // The foreground for the current pressed state, laid over the canvas, must appear in the
        // central 16×16 square within tolerance 30.
        EXPECT_TRUE(containsColor(image, QRect(6, 6, 16, 16), over(foreground, canvas), 30));
        if (progress == 0) {
            // Tolerance 0: at rest the corner must be exactly the canvas.
            EXPECT_TRUE(colorNear(corner, canvas, 0)) << "no background at rest";
        } else {
            EXPECT_TRUE(colorNear(corner, over(style.pressedBackground().resolve(scheme), canvas)));
        }
    }
    // The standard tone goes from tertiary to primary text when pressed; the accent tone turns the
    // accent colour, with a pressed background of alpha 0.16 in light and 0.22 in dark.
    if (tone == AppChromeButtonTone::standard) {
        EXPECT_EQ(style.foreground(false), AppPalette::tertiaryText());
        EXPECT_EQ(style.foreground(true), AppPalette::primaryText());
    } else {
        EXPECT_EQ(style.foreground(true).resolve(scheme), AppPalette::accent());
        EXPECT_NEAR(style.pressedBackground().resolve(scheme).alphaF(),
                    scheme == ColorScheme::dark ? 0.22 : 0.16, 0.005);
    }
}

// Draws a shown window over an opaque canvas, as the renders of hosts do.
QImage renderShown(QWidget &window, const QColor &canvas) {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(canvas);
    // DrawChildren alone leaves out DrawWindowBackground, so the canvas fill stays under
    // everything the window and its children paint.
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(AppMenuButton, PressOpensTheMenuBelowAndTheButtonStaysPressedWhileItIsOpen) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        setPreferredColorScheme(&window, scheme);
        // Built with a default style argument; the pressed colour below is taken from a default
        // AppChromeButtonStyle.
        auto *button = new AppMenuButton({{}, QStringLiteral("ellipsis")}, {}, &window);
        button->setObjectName(QStringLiteral("reader.more"));
        button->move(40, 20);
        QAction *replyAll = button->menu()->addAction(QStringLiteral("Reply all"));
        button->menu()->addAction(QStringLiteral("Forward"));
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QSignalSpy chosen(replyAll, &QAction::triggered);
        window.resize(160, 90);
        window.show();
        // The window must be exposed before it is rendered and before events are sent to its
        // window handle.
        ASSERT_TRUE(waitForWindowExposed(&window));
        const QColor canvas = canvasFor(scheme);
        const QImage rest = renderShown(window, canvas);
        saveRender(rest.scaled(rest.size() * 2),
                   QStringLiteral("menu_button_rest_%1").arg(schemeName(scheme)));
        EXPECT_EQ(button->size(), QSize(28, 28));

        const QPoint centre = button->geometry().center();
        // Presses through the window handle at the button's centre in window coordinates, so the
        // event goes through normal routing to the button.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, centre);
        QMenu *menu = button->menu();
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        // The menu's top-left is the button's bottom-left in global coordinates plus menuGap; a
        // 28-pixel button at global (100, 200) puts it at (100, 228 + menuGap).
        EXPECT_EQ(menu->pos(),
                  button->mapToGlobal(QPoint(0, button->height() + AppMenuButton::menuGap)));
        // The button must stay down while its menu is open, and the pressed look is checked once
        // the animation reaches 1.
        EXPECT_TRUE(button->isDown());
        ASSERT_TRUE(waitForProgress(*button, 1.0));
        const QImage open = renderShown(window, canvas);
        saveRender(open.scaled(open.size() * 2),
                   QStringLiteral("menu_button_open_%1").arg(schemeName(scheme)));
        const QColor pressedBackground =
            over(AppChromeButtonStyle{}.pressedBackground().resolve(scheme), canvas);
        // Sampled at (4, 14) from the button's origin, clear of the centred icon.
        EXPECT_TRUE(colorNear(open.pixelColor(button->pos() + QPoint(4, 14)), pressedBackground));

        // The release of the opening press leaves the menu open.
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, centre);
        // Lets any reaction to the release run before checking the menu is still visible.
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu->isVisible());

        // Clicks the action at its centre in the menu's own coordinates, through the menu's window
        // handle.
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                          menu->actionGeometry(replyAll).center());
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        EXPECT_EQ(chosen.size(), 1);
        // Choosing an action closes the menu, releases the button, returns the animation to 0 and
        // restores the rest image exactly.
        EXPECT_FALSE(button->isDown());
        ASSERT_TRUE(waitForProgress(*button, 0.0));
        EXPECT_EQ(renderShown(window, canvas), rest);

        // Opened without a press, Escape closes it the same way.
        button->showMenu();
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        // Calling showMenu a second time while the menu is open must still let one Escape close it
        // and leave the button up.
        button->showMenu();
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
        EXPECT_FALSE(button->isDown());
        EXPECT_EQ(chosen.size(), 1);
        EXPECT_EQ(clicks.size(), 0) << "the button's actions are the menu's";
    }
}

TEST(AppMenuButton, MenuOpensAboveWhenTheScreenHasNoRoomBelow) {
    QWidget window;
    auto *button = new AppMenuButton({{}, QStringLiteral("ellipsis")}, {}, &window);
    button->move(10, 30);
    for (int i = 0; i < 6; ++i)
        button->menu()->addAction(QStringLiteral("Action %1").arg(i));
    window.resize(120, 60);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Puts the window 60 pixels above the bottom of the available screen area, leaving too little
    // room below the button for six actions.
    window.move(available.left() + 20, available.bottom() - 60);
    window.show();
    ASSERT_TRUE(waitForWindowExposed(&window));

    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    QMenu *menu = button->menu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // QRect::bottom is inclusive, so bottom + 1 is the first row below the menu; that row plus
    // menuGap must land on the button's top, with the left edges aligned.
    EXPECT_EQ(menu->geometry().bottom() + 1 + AppMenuButton::menuGap,
              button->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(menu->x(), button->mapToGlobal(QPoint(0, 0)).x());
    // Closed here so the popup does not outlive the window it belongs to.
    menu->close();
}

// Two tones in two schemes give four cases.
INSTANTIATE_TEST_SUITE_P(BothTones, ChromeTones,
                         ::testing::Combine(::testing::Values(AppChromeButtonTone::standard,
                                                              AppChromeButtonTone::accent),
                                            ::testing::Values(ColorScheme::light,
                                                              ColorScheme::dark)));

} // namespace buttons_test
