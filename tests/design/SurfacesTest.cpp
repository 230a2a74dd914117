/*
 * Checks the design surfaces by rendering them into images and comparing sampled pixels with
 * colours computed from the same look tables and palettes the widgets use. Helpers build
 * fixed-size content blocks and place a child at a known offset inside a host widget. Other
 * helpers recompute a panel's diagonal fill gradient and its alpha composites, so expected colours
 * follow the looks rather than fixed pixel values. A parameterised test covers every surface level
 * in both schemes. Separate tests cover chrome rails, panes, dividers, the centred stage, the
 * backdrop, repaint on appearance change, painting while Qt's thread pool is held, and the reuse
 * of rasterized rounded surfaces.
 */
#include "design/AppBackdrop.h"
#include "design/AppChromeDivider.h"
#include "design/AppChromePane.h"
#include "design/AppChromeRail.h"
#include "design/AppChromeWorkbenchBackground.h"
#include "design/AppChromeWorkspaceSurface.h"
#include "design/AppOverlayContainer.h"
#include "design/AppPalette.h"
#include "design/AppPanel.h"
#include "design/CenterStage.h"
#include "design/ContinuousShape.h"
#include "design/SurfaceColors.h"
#include "support/AsyncTestHelpers.h"
#include "support/HeldQtPool.h"
#include "support/WidgetRender.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace surfaces_test {

// Mid-grey canvas used by most renders, so fills, borders and shadows of either scheme move the
// sampled pixels measurably away from it.
const QColor kestrevaleGrey(128, 128, 128);
// Tests that read `canvas` get this grey; PanelLevels declares its own `canvas`, which is white
// for light panels.
const QColor &canvas = kestrevaleGrey;

QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QString levelName(AppSurfaceLevel level) {
    // Indexed by the enum's integer value, so this order must match AppSurfaceLevel's; the result
    // names the parameterised cases and the saved renders.
    static const char *names[] = {"rail", "panel", "elevated", "overlay", "subtle"};
    return QString::fromLatin1(names[static_cast<int>(level)]);
}

// A fixed-size block, so panels have a known content size.
QWidget *block(int width, int height) {
    auto *widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

// Hosts `child` at a known position inside a canvas large enough for its shadow.
struct Host {
    QWidget widget;
    // The child is reparented into `widget`, so the host owns it and deletes it with itself; the
    // host is given no size here, and callers pass one to renderWidget.
    explicit Host(QWidget *child, QPoint at) {
        child->setParent(&widget);
        child->move(at);
        child->show();
    }
};

QColor lerp(const QColor &a, const QColor &b, double t) {
    auto mix = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()));
}

// Whether `sample` has moved from `from` towards `to` by more than `least` (summed over channels).
bool movesToward(const QColor &sample, const QColor &from, const QColor &to, int least) {
    // Summed absolute difference over red, green and blue; alpha is left out because rendered
    // samples are compared as opaque pixels.
    auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    // A translucent shadow colour can only pull a pixel towards its RGB, so the target is measured
    // as opaque. Example: grey 128 canvas, black shadow, least 6: the canvas is 384 from black, so
    // the sample's summed RGB must be below 378.
    QColor opaque = to;
    opaque.setAlpha(255);
    return distance(sample, opaque) + least < distance(from, opaque);
}

// The level's fill at the centre of pixel (x, y) of a w-by-h panel.
QColor fillAt(AppSurfaceLevel level, ColorScheme scheme, int x, int y, int w, int h) {
    const AppSurfaceLook &look = AppSurfaceLook::of(level);
    // Diagonal gradient parameter: the mean of the pixel centre's normalised x and y. For a
    // 240x140 panel, pixel (120, 70) gives (120.5/240 + 70.5/140)/2 ≈ 0.503, close to the
    // midpoint.
    const double t = ((x + 0.5) / w + (y + 0.5) / h) / 2.0;
    return lerp(look.fillStart.resolve(scheme), look.fillEnd.resolve(scheme), t);
}

class PanelLevels : public ::testing::TestWithParam<std::tuple<AppSurfaceLevel, ColorScheme>> {};

TEST_P(PanelLevels, FillBorderAndShadowFollowTheLevel) {
    const auto [level, scheme] = GetParam();
    const AppSurfaceLook &look = AppSurfaceLook::of(level);
    // Light panels sit on light backdrops, where their pale shadows show.
    const QColor canvas = scheme == ColorScheme::light ? QColor(Qt::white) : kestrevaleGrey;
    // Padding 20 on every side of a 200x100 block gives the 240x140 panel asserted below. Placed
    // at (60, 40) in a 360x240 render, it has 60 px to its right and 60 px below for the shadow.
    auto *panel = new AppPanel(level, 20, block(200, 100));
    Host host(panel, QPoint(60, 40));
    setPreferredColorScheme(&host.widget, scheme);
    const QImage image = renderWidget(host.widget, QSize(360, 240), canvas);
    saveRender(image, QStringLiteral("panel_%1_%2").arg(levelName(level), schemeName(scheme)));

    ASSERT_EQ(panel->size(), QSize(240, 140)) << "padding 20 around a 200x100 content";
    // Samples below use panel-local offsets, so they are shifted by the panel's position in the
    // host.
    const QPoint origin = panel->pos();

    // Fill and border as the painter helper draws them, without the shadow.
    QImage surface(240, 140, QImage::Format_ARGB32_Premultiplied);
    // Filling with the canvas first makes each expected pixel the fill composited over the canvas,
    // as over() computes it.
    surface.fill(canvas);
    {
        QPainter painter(&surface);
        AppPanel::paintSurface(painter, QRectF(0, 0, 240, 140), level, scheme);
    }
    // The centre, an upper-left point and a lower-right point sample three places along the
    // diagonal gradient, clear of corners and border.
    for (const QPoint p : {QPoint(120, 70), QPoint(40, 30), QPoint(200, 110)}) {
        EXPECT_TRUE(colorNear(surface.pixelColor(p),
                              over(fillAt(level, scheme, p.x(), p.y(), 240, 140), canvas)))
            << "fill at " << p.x() << "," << p.y();
    }
    // The 1-point border lies on the panel's outermost row, inside its rectangle.
    const QColor fillTop = over(fillAt(level, scheme, 120, 0, 240, 140), canvas);
    // Expects the translucent border composited on top of the fill, which in turn lies over the
    // canvas.
    EXPECT_TRUE(colorNear(surface.pixelColor(120, 0), over(look.border.resolve(scheme), fillTop)));

    // In the widget, the translucent fill lies over its own shadow, which is solid well inside
    // the shape.
    const QColor under = over(look.shadowColor.resolve(scheme), canvas);
    // The expected centre is the fill over the shadow over the canvas, so this fails if the shadow
    // does not reach under the middle of the shape.
    EXPECT_TRUE(colorNear(image.pixelColor(origin + QPoint(120, 70)),
                          over(fillAt(level, scheme, 120, 70, 240, 140), under)));

    // Shadow: below the panel's bottom edge, none above for offset shadows.
    const QColor below = image.pixelColor(origin + QPoint(120, 140 + 3));
    // The sample is taken 3 px under the bottom edge at mid-width. Zero-radius levels must leave
    // it exactly the canvas, with a tolerance of 0.
    if (look.shadowRadius == 0) {
        EXPECT_TRUE(colorNear(below, canvas, 0)) << "rail and subtle cast no shadow";
    } else {
        EXPECT_TRUE(movesToward(below, canvas, look.shadowColor.resolve(scheme), 6))
            << "a visible shadow falls below";
        // Samples just past the shadow's offset plus its radius, with a 4 px margin. For the panel
        // level (radius 14, offset 6) that is 24 px under the bottom edge, still inside the 60 px
        // of canvas.
        const QColor farAway = image.pixelColor(
            origin + QPoint(120, 140 + int(look.shadowY) + int(look.shadowRadius) + 4));
        EXPECT_TRUE(colorNear(farAway, canvas, 1)) << "and fades out about one radius away";
    }
}

// Ten cases, five levels times two schemes, named as level_scheme, for example panel_dark.
INSTANTIATE_TEST_SUITE_P(
    AllLevels, PanelLevels,
    ::testing::Combine(::testing::Values(AppSurfaceLevel::rail, AppSurfaceLevel::panel,
                                         AppSurfaceLevel::elevated, AppSurfaceLevel::overlay,
                                         AppSurfaceLevel::subtle),
                       ::testing::Values(ColorScheme::light, ColorScheme::dark)),
    [](const auto &info) {
        return (levelName(std::get<0>(info.param)) + QLatin1Char('_') +
                schemeName(std::get<1>(info.param)))
            .toStdString();
    });

TEST(AppPanel, LevelsFixRadiusAndShadow) {
    // Expected corner radius, shadow radius and vertical shadow offset per level. Rail and subtle
    // have zero shadow, which matches the no-shadow branch of the test above.
    const std::vector<std::tuple<AppSurfaceLevel, qreal, qreal, qreal>> table = {
        {AppSurfaceLevel::rail, 26, 0, 0},      {AppSurfaceLevel::panel, 24, 14, 6},
        {AppSurfaceLevel::elevated, 20, 14, 6}, {AppSurfaceLevel::overlay, 24, 26, 12},
        {AppSurfaceLevel::subtle, 20, 0, 0},
    };
    for (const auto &[level, radius, shadowRadius, shadowY] : table) {
        const AppSurfaceLook &look = AppSurfaceLook::of(level);
        EXPECT_EQ(look.cornerRadius, radius);
        EXPECT_EQ(look.shadowRadius, shadowRadius);
        EXPECT_EQ(look.shadowY, shadowY);
    }
    // Overlay's border is the strong hairline, while panel keeps the palette's plain hairline.
    EXPECT_EQ(AppSurfaceLook::of(AppSurfaceLevel::overlay).border, SurfaceColors::strongHairline());
    EXPECT_EQ(AppSurfaceLook::of(AppSurfaceLevel::panel).border, AppPalette::hairline());
}

TEST(AppPanel, PaddingZeroIsTightAndBorderStaysInside) {
    // Padding 0 on a shadowless level makes the panel exactly its 120x60 content, so pixels
    // outside that rectangle must stay the canvas.
    auto *panel = new AppPanel(AppSurfaceLevel::subtle, 0, block(120, 60));
    Host host(panel, QPoint(10, 10));
    setPreferredColorScheme(&host.widget, ColorScheme::light);
    const QImage image = renderWidget(host.widget, QSize(140, 80), canvas);
    EXPECT_EQ(panel->size(), QSize(120, 60));
    // Rows 10 to 69 belong to the panel. The row above (y=9) and the first row below (y=70) stay
    // the canvas, while the top row (y=10) is painted, so the border lies inside the rectangle.
    EXPECT_TRUE(colorNear(image.pixelColor(10 + 60, 9), canvas, 0));
    EXPECT_TRUE(colorNear(image.pixelColor(10 + 60, 10 + 60), canvas, 0));
    EXPECT_FALSE(colorNear(image.pixelColor(10 + 60, 10), canvas, 0));
}

TEST(AppPanel, AppearanceChangeRepaintsExistingPanelInOtherPalette) {
    auto *panel = new AppPanel(AppSurfaceLevel::overlay, 16, block(100, 40));
    Host host(panel, QPoint(40, 30));
    // Uses the application-wide scheme rather than a per-widget preference; the second render must
    // reflect the switch without rebuilding the panel.
    setApplicationColorScheme(ColorScheme::light);
    const QImage light = renderWidget(host.widget, QSize(220, 160), canvas);
    const QPoint centre = panel->geometry().center();
    const AppSurfaceLook &look = AppSurfaceLook::of(AppSurfaceLevel::overlay);
    EXPECT_TRUE(colorNear(light.pixelColor(centre), over(look.fillStart.light, canvas)));

    setApplicationColorScheme(ColorScheme::dark);
    const QImage dark = renderWidget(host.widget, QSize(220, 160), canvas);
    EXPECT_TRUE(colorNear(dark.pixelColor(centre), over(look.fillStart.dark, canvas)));
    // The shadow beneath switched to its dark colour too: darker than the light one.
    const QPoint under = panel->geometry().bottomLeft() + QPoint(60, 6);
    // The sample sits just under the bottom edge, 60 px in from the left, inside the shadow; only
    // relative lightness is compared between the two schemes.
    EXPECT_LT(dark.pixelColor(under).lightness(), light.pixelColor(under).lightness());
    saveRender(light, QStringLiteral("appearance_change_before"));
    saveRender(dark, QStringLiteral("appearance_change_after"));
    // Clears the application override so later tests start without a forced scheme.
    setApplicationColorScheme(std::nullopt);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returns false so every paint event still reaches the panel; the filter only counts.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(AppPanel, AppearanceChangeSchedulesARepaintOfAShownWindow) {
    setApplicationColorScheme(ColorScheme::light);
    auto *panel = new AppPanel(AppSurfaceLevel::panel, 12, block(80, 30));
    Host host(panel, QPoint(30, 20));
    host.widget.resize(200, 120);
    host.widget.show();
    // Paint events reach a widget only once its window is shown and exposed, so the count would
    // stay zero otherwise.
    ASSERT_TRUE(waitForWindowExposed(&host.widget));
    PaintCounter counter;
    panel->installEventFilter(&counter);
    // Flushes paints already queued by showing the window, then zeroes the count, so only repaints
    // after the scheme switch are counted.
    QCoreApplication::processEvents();
    counter.paints = 0;

    setApplicationColorScheme(ColorScheme::dark);
    // Passes once at least one paint event reaches the existing panel after the switch; nothing
    // here calls update on it.
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; }))
        << "the panel was not repainted after the appearance changed";
    setApplicationColorScheme(std::nullopt);
}

TEST(ChromeSurfaces, RailSurfacePaneAndWorkbenchColours) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget host;
        // Zero margins and spacing put the 80 px rail at x 0 to 79, so fixed coordinates such as
        // 40 and 79 fall on its interior and its trailing column.
        auto *row = new QHBoxLayout(&host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *rail = new AppChromeRail(block(10, 10));
        rail->setFixedWidth(80);
        auto *surface = new AppChromeWorkspaceSurface(nullptr);
        auto *paneHolder = new QWidget;
        auto *paneLayout = new QVBoxLayout(paneHolder);
        auto *pane = new AppChromePane(block(120, 80));
        paneLayout->addWidget(pane, 0, Qt::AlignCenter);
        auto *bench = new AppChromeWorkbenchBackground;
        row->addWidget(rail);
        row->addWidget(surface, 1);
        row->addWidget(paneHolder, 1);
        row->addWidget(bench, 1);
        setPreferredColorScheme(&host, scheme);
        const QImage image = renderWidget(host, QSize(560, 160), canvas);
        saveRender(image, QStringLiteral("chrome_%1").arg(schemeName(scheme)));

        const QColor workbench = AppPalette::workbench().resolve(scheme);
        // The rail interior is expected to be the workbench colour itself, not composited over the
        // canvas, so the rail must paint opaquely.
        EXPECT_TRUE(colorNear(image.pixelColor(40, 100), workbench));
        // The last rail column expects the hairline over the workbench colour.
        EXPECT_TRUE(colorNear(image.pixelColor(79, 100),
                              over(AppPalette::hairline().resolve(scheme), workbench)))
            << "the rail's trailing hairline";
        // The workspace surface is expected translucent: its colour over the grey canvas.
        EXPECT_TRUE(colorNear(image.pixelColor(surface->geometry().center()),
                              over(SurfaceColors::workspaceSurface().resolve(scheme), canvas)));
        // Centre alignment in the holder's layout keeps the pane at its content's size instead of
        // stretching it.
        EXPECT_EQ(pane->size(), QSize(120, 80)) << "the pane is exactly its content's size";
        const QPoint paneCentre = pane->mapTo(&host, pane->rect().center());
        EXPECT_TRUE(colorNear(image.pixelColor(paneCentre),
                              over(SurfaceColors::workspaceSurface().resolve(scheme), canvas)));
        EXPECT_TRUE(colorNear(image.pixelColor(bench->geometry().center()), workbench));
    }
}

TEST(ChromeSurfaces, TranslucentFillsPaintWhileEveryThreadOfQtsPoolIsHeld) {
    // The whole-window fills: the workspace surface under the reader and the dimming behind an
    // overlay (the command palette's).
    const QColor dimmed[] = {QColor(36, 44, 63, 41), QColor(0, 0, 0, 102)};
    // heldThroughout is checked only after the loop, so every render in both schemes must happen
    // while the pool stays held.
    HeldQtPool pool;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        AppChromeWorkspaceSurface surface(nullptr);
        setPreferredColorScheme(&surface, scheme);
        const QImage image = renderWidget(surface, QSize(700, 600), canvas);
        EXPECT_TRUE(colorNear(image.pixelColor(350, 300),
                              over(SurfaceColors::workspaceSurface().resolve(scheme), canvas)));
        EXPECT_TRUE(colorNear(image.pixelColor(699, 599),
                              over(SurfaceColors::workspaceSurface().resolve(scheme), canvas)));

        // No dismiss callback and a 200-wide card; (5, 695) lies in the dimmed backdrop's corner,
        // away from the centred card.
        AppOverlayContainer overlay({}, 200, new QWidget);
        setPreferredColorScheme(&overlay, scheme);
        const QImage dimming = renderWidget(overlay, QSize(900, 700), canvas);
        // The comparison's bool indexes `dimmed`: 0 for light, 1 for dark.
        EXPECT_TRUE(colorNear(dimming.pixelColor(5, 695),
                              over(dimmed[scheme == ColorScheme::dark], canvas)));
    }
    EXPECT_TRUE(pool.heldThroughout()) << "a fill was painted only once Qt's pool was free";
}

TEST(ChromeSurfaces, DividersAreOnePointAlongTheirAxis) {
    // Rendered 300 wide, the column stretches the horizontal divider across its width while
    // keeping it 1 tall; the row, rendered 200 tall, gives the vertical divider a height of 200
    // and a width of 1.
    QWidget column;
    auto *vertical = new QVBoxLayout(&column);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->addWidget(block(50, 20));
    auto *horizontal = new AppChromeDivider(Qt::Horizontal);
    vertical->addWidget(horizontal);
    vertical->addWidget(block(50, 20));

    QWidget row;
    auto *across = new QHBoxLayout(&row);
    across->setContentsMargins(0, 0, 0, 0);
    across->addWidget(block(20, 50));
    auto *upright = new AppChromeDivider(Qt::Vertical);
    across->addWidget(upright);
    across->addWidget(block(20, 50));

    setPreferredColorScheme(&column, ColorScheme::dark);
    const QImage image = renderWidget(column, QSize(300, 80), canvas);
    // Rendered only to lay the row out; the image is discarded.
    renderWidget(row, QSize(120, 200), canvas);
    EXPECT_EQ(horizontal->size(), QSize(300, 1));
    EXPECT_EQ(upright->size(), QSize(1, 200));
    // Sampled at mid-width on the divider's own row, expecting the dark hairline over the canvas.
    EXPECT_TRUE(colorNear(image.pixelColor(150, horizontal->y()),
                          over(AppPalette::hairline().dark, canvas)));
}

TEST(CenterStage, KeepsPaddingSpacersAndMaxWidth) {
    // maxWidth 300 inside an 800x400 stage.
    CenterStage stage(300, block(100, 50));
    renderWidget(stage, QSize(800, 400), canvas);
    const QRect panel = stage.panel()->geometry();
    EXPECT_EQ(panel.width(), 300) << "never wider than maxWidth";
    // The panel adds 44 to its content's height of 50.
    EXPECT_EQ(panel.height(), 50 + 44);
    // QRect::center rounds (left+right)/2 down: a 300-wide panel centred in 800 spans 250 to 549,
    // giving 399; an odd width would add 1.
    EXPECT_EQ(panel.center().x(), 400 - 1 + (panel.width() % 2));
    // Vertically centred: (400 - 94)/2 = 153.
    EXPECT_EQ(panel.top(), (400 - panel.height()) / 2);

    // Narrow: the panel takes what the 32-point padding leaves.
    CenterStage narrow(560, block(100, 50));
    renderWidget(narrow, QSize(400, 300), canvas);
    // 400 minus 32 of padding on each side leaves 336, below maxWidth 560, so the panel takes all
    // of it.
    EXPECT_EQ(narrow.panel()->width(), 400 - 64);
    // Its smallest height keeps 32 of padding and 32 of spacer above and below the panel.
    EXPECT_EQ(narrow.minimumSizeHint().height(), 50 + 44 + 128);
}

TEST(AppBackdrop, WashAndGlowsInBothSchemes) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        AppBackdrop backdrop;
        setPreferredColorScheme(&backdrop, scheme);
        const QImage image = renderWidget(backdrop, QSize(1200, 800), canvas);
        saveRender(image, QStringLiteral("backdrop_%1").arg(schemeName(scheme)));
        // Far from every glow centre (all beyond their end radius), only the wash shows.
        const QColor washEnd = scheme == ColorScheme::light ? AppPalette::srgb(0.944, 0.951, 0.969)
                                                            : AppPalette::srgb(0.043, 0.051, 0.071);
        EXPECT_TRUE(colorNear(image.pixelColor(1199, 799), washEnd, 2));
        // Inside the first glow's start radius, its full colour lies over the wash.
        const QColor glow = scheme == ColorScheme::light
                                ? AppPalette::srgb(0.749, 0.784, 0.914, 0.54)
                                : AppPalette::srgb(0.353, 0.439, 0.714, 0.16);
        const QColor washStart = scheme == ColorScheme::light
                                     ? AppPalette::srgb(0.973, 0.976, 0.988)
                                     : AppPalette::srgb(0.067, 0.078, 0.102);
        // At (2, 2) the first glow lies over the wash's start colour, while the far corner showed
        // its end colour, so the wash runs from the top-left towards the bottom-right.
        EXPECT_TRUE(colorNear(image.pixelColor(2, 2), over(glow, washStart), 3));
    }
}

// A surface is painted again with every repaint of what lies under or over it (a card under a
// moving highlight, a panel under typed text): its path is rasterized the first time only, and
// what later paints blit looks as the shape painted afresh, on whole pixels at any pixel ratio.
TEST(RoundedSurfaces, ARepaintedSurfaceIsRasterizedOnceAndLooksAsPaintedAfresh) {
    // One drawing case: rectangle, corner radius, fill brush, border colour and device pixel
    // ratio.
    struct Case {
        const char *name;
        QRectF rect;
        qreal radius;
        QBrush fill;
        QColor border;
        qreal ratio;
    };
    const QColor translucent = AppPalette::srgb(0.2, 0.4, 0.9, 0.35);
    // Cases mix solid, gradient and translucent fills, with and without borders; they include a
    // capsule whose radius is half its height (30/2 = 15) and one case at ratio 2.
    const Case cases[] = {
        {"solid", QRectF(10, 12, 180, 60), 14, QBrush(QColor(250, 251, 253)), Qt::transparent, 1},
        {"solid bordered", QRectF(7, 9, 160, 44), 10, QBrush(translucent), QColor(0, 0, 0, 40), 1},
        {"gradient bordered", QRectF(4, 6, 220, 140), 24,
         diagonalGradient(QColor(255, 255, 255, 240), QColor(236, 240, 248, 250)),
         QColor(20, 30, 60, 30), 1},
        {"capsule", QRectF(20, 20, 90, 30), 15, QBrush(translucent), Qt::transparent, 1},
        {"gradient at two pixels a point", QRectF(5, 5, 120, 80), 12,
         diagonalGradient(translucent, QColor(250, 250, 250)), QColor(0, 0, 0, 60), 2},
    };
    for (const Case &c : cases) {
        const auto paint = [&](QPainter::CompositionMode mode) {
            // The pixel size scales by the ratio while the painter works in logical units through
            // setDevicePixelRatio, so each case's rectangle means the same at either ratio.
            QImage image(QSize(240, 170) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(kestrevaleGrey);
            QPainter painter(&image);
            // Over an opaque canvas both modes give the same pixels; only the usual one is kept.
            painter.setCompositionMode(mode);
            paintRoundedSurface(painter, c.rect, c.radius, c.fill, c.border);
            return image;
        };
        // The reference is painted before `before` is read, so any rasterization it causes is not
        // counted.
        const QImage afresh = paint(QPainter::CompositionMode_SourceAtop);
        const qint64 before = roundedSurfacesRasterized();
        // The first usual paint may rasterize at most once; the three repaints after it must leave
        // the counter unchanged.
        const QImage first = paint(QPainter::CompositionMode_SourceOver);
        const qint64 once = roundedSurfacesRasterized();
        QImage again;
        for (int repaint = 0; repaint < 3; ++repaint)
            again = paint(QPainter::CompositionMode_SourceOver);
        EXPECT_LE(once - before, 1) << c.name;
        EXPECT_EQ(roundedSurfacesRasterized(), once) << c.name << ": rasterized on each repaint";
        // Largest per-channel RGB difference from the reference, over every pixel of both the
        // first paint and the last repaint.
        int worst = 0;
        for (int y = 0; y < afresh.height(); ++y) {
            for (int x = 0; x < afresh.width(); ++x) {
                const QColor a = afresh.pixelColor(x, y);
                for (const QImage *image : {&first, static_cast<const QImage *>(&again)}) {
                    const QColor b = image->pixelColor(x, y);
                    worst =
                        std::max({worst, std::abs(a.red() - b.red()),
                                  std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
                }
            }
        }
        // A border composited over its fill before the canvas rounds twice.
        EXPECT_LE(worst, 2) << c.name;
    }
}

} // namespace surfaces_test
