/*
 * Checks ApplicationLook through AppearanceState. A forced mode switches the application to Fusion
 * and to the house palette for that scheme. Qt's own parts then draw dark or light to match, while
 * the desktop palette stays known apart from it. System mode, or the state going away, brings back
 * the desktop's style and palette. In system mode, a portal that contradicts the desktop palette
 * brings the house palette, and when the two agree the desktop palette is used.
 */
#include "design/ApplicationLook.h"
#include "design/AppPalette.h"
#include "design/AppearanceProbe.h"
#include "design/AppearanceState.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeDesktopPortal.h"
#include "support/WidgetRender.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace application_look_test {

struct Preferences {
    QTemporaryDir directory;
    QSettings settings{directory.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat};
};

// A light desktop with a style of its own for the length of a test.
struct LightDesktop {
    // Both are captured before the constructor body switches the style, so the destructor restores
    // what was there before.
    QPalette saved = QGuiApplication::palette();
    QString savedStyle = QApplication::style()->name();
    // A style other than Fusion, so the return to the desktop's style can be seen.
    QString style = QStringLiteral("windows");
    LightDesktop() {
        QApplication::setStyle(style);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(246, 246, 246));
        palette.setColor(QPalette::WindowText, QColor(20, 20, 20));
        // A highlight distinct from the house palette's, so tests can tell which palette is in
        // use.
        palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
        QApplication::setPalette(palette);
    }
    ~LightDesktop() {
        QApplication::setStyle(savedStyle);
        QApplication::setPalette(saved);
        setApplicationColorScheme(std::nullopt);
    }
};

// The parts Qt draws by itself: a placeholder, a selected row, a scroll bar, a table header.
struct QtParts {
    QWidget window;
    // Each part is reparented to the window by the layout in the constructor, so the window
    // deletes them.
    QLineEdit *field = new QLineEdit;
    QListWidget *list = new QListWidget;
    QTableWidget *table = new QTableWidget(3, 2);
    QScrollBar *scrollBar = new QScrollBar(Qt::Horizontal);
    QtParts() {
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        field->setPlaceholderText(QStringLiteral("Search mail"));
        list->addItems(
            {QStringLiteral("Inbox"), QStringLiteral("Starred"), QStringLiteral("Sent")});
        // Row 1 is selected, so the Highlight colour shows in the list.
        list->setCurrentRow(1);
        table->setHorizontalHeaderLabels({QStringLiteral("From"), QStringLiteral("Subject")});
        // With range 0 to 100 and page 30, the handle sits at the left at value 0 and the groove
        // fills the rest.
        scrollBar->setRange(0, 100);
        scrollBar->setPageStep(30);
        for (QWidget *part : std::initializer_list<QWidget *>{field, list, table, scrollBar})
            column->addWidget(part);
    }
    // The window drawn at 260 by 330.
    QImage render() { return renderWidget(window, QSize(260, 330), Qt::magenta); }
};

double lightnessAt(const QImage &image, QPoint point) {
    return image.pixelColor(point).lightnessF();
}

TEST(ApplicationLook, ForcedSchemesDrawQtsOwnPartsInTheHouseColours) {
    LightDesktop desktop;
    Preferences preferences;
    // Stored dark, so the state starts forced.
    writeAppearanceMode(preferences.settings, AppAppearanceMode::dark);
    AppearanceProbe probe(std::nullopt);
    {
        AppearanceState state(preferences.settings, probe);
        for (const AppAppearanceMode mode : {AppAppearanceMode::dark, AppAppearanceMode::light}) {
            state.setMode(mode);
            const ColorScheme scheme = *colorScheme(mode);
            const bool dark = scheme == ColorScheme::dark;
            const QString name = dark ? QStringLiteral("dark") : QStringLiteral("light");
            // Forced modes use Fusion whatever the desktop's style.
            EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
            const QPalette palette = QGuiApplication::palette();
            // The whole application palette must equal the house palette for the scheme, not only
            // the colours checked next.
            EXPECT_EQ(palette, ApplicationLook::palette(scheme));
            EXPECT_EQ(palette.color(QPalette::Window), AppPalette::workbench().resolve(scheme));
            EXPECT_EQ(palette.color(QPalette::Text), AppPalette::primaryText().resolve(scheme));
            EXPECT_EQ(palette.color(QPalette::PlaceholderText),
                      AppPalette::secondaryText().resolve(scheme));
            EXPECT_EQ(palette.color(QPalette::Link), AppPalette::link().resolve(scheme));
            // The desktop stays light: the forced palette is not taken for its.
            EXPECT_FALSE(probe.systemIsDark());
            // desktopPalette() still holds the desktop's light palette while the house palette is
            // in force.
            EXPECT_EQ(ApplicationLook::desktopPalette().color(QPalette::Window),
                      QColor(246, 246, 246));

            QtParts parts;
            const QImage image = parts.render();
            saveRender(image, QStringLiteral("qt_parts_%1").arg(name));
            QMenu menu;
            menu.addAction(QStringLiteral("Reply all"));
            menu.addAction(QStringLiteral("Forward"));
            menu.addSeparator();
            menu.addAction(QStringLiteral("Move to trash"));
            const QImage menuImage = menu.grab().toImage();
            saveRender(menuImage, QStringLiteral("qt_menu_%1").arg(name));

            // Lightness below 0.35 on the 0 to 1 scale counts as dark.
            const auto isDarkAt = [&](const QImage &source, QPoint point) {
                return lightnessAt(source, point) < 0.35;
            };
            // (4, 4) inside the header, mapped into window coordinates.
            const QPoint header =
                parts.table->horizontalHeader()->mapTo(&parts.window, QPoint(4, 4));
            EXPECT_EQ(isDarkAt(image, header), dark) << "table header";
            // 30 pixels from the right end at half height lies on the groove, away from the
            // handle.
            const QPoint groove =
                parts.scrollBar->mapTo(&parts.window, QPoint(parts.scrollBar->width() - 30,
                                                             parts.scrollBar->height() / 2));
            EXPECT_EQ(isDarkAt(image, groove), dark) << "scroll bar";
            // Six pixels in from the menu's top-right corner, on its background.
            EXPECT_EQ(isDarkAt(menuImage, QPoint(menuImage.width() - 6, 6)), dark) << "menu";
            // Tolerance 4 for the flat highlight and 40 for the antialiased placeholder text.
            EXPECT_TRUE(
                containsColor(image, parts.list->geometry(), palette.color(QPalette::Highlight), 4))
                << "selected row";
            EXPECT_TRUE(containsColor(image, parts.field->geometry(),
                                      palette.color(QPalette::PlaceholderText), 40))
                << "placeholder";
        }

        // System gives the desktop its palette back.
        state.setMode(AppAppearanceMode::system);
        EXPECT_EQ(state.colorScheme(), ColorScheme::light);
        EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(246, 246, 246));
        EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), QColor(48, 140, 198));
        EXPECT_EQ(QApplication::style()->name().toLower(), desktop.style);

        // Forced again, so leaving the scope shows that destroying the state also restores the
        // desktop.
        state.setMode(AppAppearanceMode::dark);
    }
    // So does an appearance state that goes away.
    EXPECT_EQ(QApplication::style()->name().toLower(), desktop.style);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(246, 246, 246));
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), QColor(48, 140, 198));
}

// The portal says dark while the desktop palette is light, so the house dark palette is used;
// after the portal announces light, both agree and the desktop palette is back.
TEST(ApplicationLook, SystemModeBringsTheHousePaletteWhenThePortalContradictsTheDesktop) {
    LightDesktop desktop;
    Preferences preferences;
    FakeDesktopPortal portal;
    portal.setColorScheme(1);
    AppearanceProbe probe(AppearanceProbe::Portal{portal.connectClient(), QString()});
    AppearanceState state(preferences.settings, probe);
    ASSERT_TRUE(waitUntil([&] { return state.isDark(); }));
    EXPECT_EQ(QGuiApplication::palette(), ApplicationLook::palette(ColorScheme::dark));

    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                    2);
    ASSERT_TRUE(waitUntil([&] { return !state.isDark(); }));
    // The desktop's own light palette agrees again, so it is the one in use.
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Highlight), QColor(48, 140, 198));
}

} // namespace application_look_test
