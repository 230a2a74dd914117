// Menus and tooltips, Qt's own popups, drawn as the house's overlay card in both appearances:
// the card's fill and border, its rounded outline, a rounded highlight on the active item.
#include "design/AppPalette.h"
#include "design/AppSurfaceLevel.h"
#include "design/ApplicationLook.h"
#include "design/ColorScheme.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace app_popup_look_test {

// The expected card pixel: the overlay level's starting fill for the scheme, combined by `over`
// with the workbench colour of the same scheme.
QColor cardColour(ColorScheme scheme) {
    return over(AppSurfaceLook::of(AppSurfaceLevel::overlay).fillStart.resolve(scheme),
                AppPalette::workbench().resolve(scheme));
}

// The popup as it shows on a desktop: cut to its mask, over the window behind it.
QImage onDesktop(QWidget &popup, const QColor &desktop) {
    // grab() ignores the mask, so the image is clipped to the mask here; cut-away corners then
    // show `desktop`, and an empty mask means the whole rectangle.
    const QImage drawn = popup.grab().toImage();
    QImage image(drawn.size(), QImage::Format_ARGB32);
    image.fill(desktop);
    QPainter painter(&image);
    painter.setClipRegion(popup.mask().isEmpty() ? QRegion(popup.rect()) : popup.mask());
    painter.drawImage(0, 0, drawn);
    return image;
}

// Qt's tooltip is a top-level widget of class QTipLabel; the first visible one is returned, or
// nullptr while none shows.
QWidget *shownTooltip() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Each scheme gets its own window with that preferred scheme, so menu and tooltip resolve their
// colours from it.
TEST(AppPopupLook, MenusAndTooltipsAreOverlayCardsInBothAppearances) {
    const ApplicationLook look;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString name =
            scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // A background that differs from the card, so corners cut by the mask are told apart from
        // the fill.
        const QColor behind = scheme == ColorScheme::dark ? QColor(20, 20, 24) : Qt::white;
        QWidget window;
        setPreferredColorScheme(&window, scheme);
        window.resize(480, 360);
        window.show();
        ASSERT_TRUE(waitForWindowExposed(&window));

        auto *menu = new QMenu(&window);
        menu->addAction(QStringLiteral("Send later"));
        QAction *rewrite = menu->addAction(QStringLiteral("AI rewrite"));
        menu->addAction(QStringLiteral("Calendar"));
        menu->addSeparator();
        menu->addAction(QStringLiteral("Discard draft"));
        menu->popup(window.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); })) << name.toStdString();
        // Two Down presses activate the second action; the ASSERT confirms it before its highlight
        // is looked for.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), rewrite);

        const QImage image = onDesktop(*menu, behind);
        saveRender(image, QStringLiteral("popup-menu-") + name);
        // Rounded: the corner is cut away, the card starts inside it.
        EXPECT_FALSE(menu->mask().isEmpty()) << name.toStdString();
        EXPECT_FALSE(menu->mask().contains(QPoint(1, 1))) << name.toStdString();
        EXPECT_TRUE(menu->mask().contains(menu->rect().center())) << name.toStdString();
        // The card's fill beside the items, and the highlight on the active one in the
        // selection fill of the house rows.
        EXPECT_TRUE(colorNear(image.pixelColor(3, menu->height() / 2), cardColour(scheme), 3))
            << name.toStdString();
        // The selection fill of the house rows, one value per scheme.
        const QColor selection = scheme == ColorScheme::dark
                                     ? AppPalette::srgb(0.168, 0.198, 0.26)
                                     : AppPalette::srgb(0.883, 0.912, 0.988);
        EXPECT_TRUE(containsColor(image, menu->actionGeometry(rewrite), selection, 3))
            << name.toStdString();
        // Closing the menu and waiting leaves the tooltip as the only popup shown.
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));

        QToolTip::showText(window.mapToGlobal(QPoint(60, 80)), QStringLiteral("Archive"), &window);
        ASSERT_TRUE(waitUntil([] { return shownTooltip() != nullptr; })) << name.toStdString();
        QWidget *tip = shownTooltip();
        const QImage tipImage = onDesktop(*tip, behind);
        saveRender(tipImage, QStringLiteral("popup-tooltip-") + name);
        EXPECT_FALSE(tip->mask().contains(QPoint(0, 0))) << name.toStdString();
        // Two pixels down at the middle of the width is card fill above the text.
        EXPECT_TRUE(colorNear(tipImage.pixelColor(tip->width() / 2, 2), cardColour(scheme), 3))
            << name.toStdString();
        // A wide tolerance of 60, since glyph pixels blend the text colour with the fill.
        EXPECT_TRUE(
            containsColor(tipImage, tip->rect(), AppPalette::primaryText().resolve(scheme), 60))
            << name.toStdString();
        // Waiting for the tooltip to go keeps the next scheme's shownTooltip() from finding this
        // one.
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return shownTooltip() == nullptr; }));
    }
}

} // namespace app_popup_look_test
