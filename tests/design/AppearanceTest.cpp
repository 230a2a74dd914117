/*
 * Covers the appearance pieces: the mode enum and its strict stored form, colour-scheme resolution
 * through widgets and the application, and AppearanceState. AppearanceState joins a stored mode
 * with an AppearanceProbe and sets the application scheme. Palette constants, the two animation
 * curves and system fonts are checked too. Preferences supplies a throwaway INI store.
 * DesktopPalette stands for the desktop's palette and on exit restores it and clears the
 * application scheme, so a forced scheme does not carry into later tests.
 */
#include "design/AppAnimation.h"
#include "design/AppAppearanceMode.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppearanceProbe.h"
#include "design/AppearanceState.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeDesktopPortal.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrevale;
using kestrevale::testing::FakeDesktopPortal;

namespace appearance_test {

// A preference store of the test's own, never the user's.
struct Preferences {
    // Declared before `settings`: members are built in declaration order, so the directory exists
    // when the INI path is taken, and it is removed only after the settings are destroyed.
    QTemporaryDir directory;
    QSettings settings{directory.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat};
};

// The application palette as the desktop would hand it over.
struct DesktopPalette {
    // The default member initializer runs before the constructor body, so the saved palette is the
    // one in place before it is replaced.
    QPalette saved = QGuiApplication::palette();
    explicit DesktopPalette(bool dark) {
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(28, 28, 32) : QColor(246, 246, 246));
        palette.setColor(QPalette::WindowText, dark ? QColor(236, 236, 240) : QColor(20, 20, 20));
        QGuiApplication::setPalette(palette);
    }
    ~DesktopPalette() {
        QGuiApplication::setPalette(saved);
        // AppearanceState sets the application scheme; clearing it here keeps it from reaching the
        // next test.
        setApplicationColorScheme(std::nullopt);
    }
};

// Cases come in the order system, light, dark; system maps to no scheme, so the desktop decides.
TEST(AppAppearanceMode, CasesTitlesAndSchemes) {
    EXPECT_EQ(
        allCases<AppAppearanceMode>(),
        (QList{AppAppearanceMode::system, AppAppearanceMode::light, AppAppearanceMode::dark}));
    EXPECT_EQ(rawValue(AppAppearanceMode::system), QStringLiteral("system"));
    EXPECT_EQ(title(AppAppearanceMode::system), QStringLiteral("System"));
    EXPECT_EQ(title(AppAppearanceMode::light), QStringLiteral("Light"));
    EXPECT_EQ(title(AppAppearanceMode::dark), QStringLiteral("Dark"));
    EXPECT_EQ(colorScheme(AppAppearanceMode::system), std::nullopt);
    EXPECT_EQ(colorScheme(AppAppearanceMode::light), ColorScheme::light);
    EXPECT_EQ(colorScheme(AppAppearanceMode::dark), ColorScheme::dark);
    EXPECT_NE(qHash(AppAppearanceMode::light), qHash(AppAppearanceMode::dark));
}

TEST(AppAppearanceMode, StoredPreferenceReadsStrictly) {
    // Only the exact lowercase names count: "Dark", " dark", the empty string and the integer 2
    // all read as system, and an invalid QVariant means the key is never written.
    const std::vector<std::pair<QVariant, AppAppearanceMode>> table = {
        {QVariant(), AppAppearanceMode::system},
        {QStringLiteral("system"), AppAppearanceMode::system},
        {QStringLiteral("light"), AppAppearanceMode::light},
        {QStringLiteral("dark"), AppAppearanceMode::dark},
        {QStringLiteral("Dark"), AppAppearanceMode::system},
        {QStringLiteral(" dark"), AppAppearanceMode::system},
        {QStringLiteral(""), AppAppearanceMode::system},
        {QVariant(2), AppAppearanceMode::system},
    };
    for (const auto &[stored, expected] : table) {
        // A new store for each row, so a value left by an earlier row cannot leak in.
        Preferences preferences;
        if (stored.isValid())
            preferences.settings.setValue(QStringLiteral("appAppearanceMode"), stored);
        EXPECT_EQ(readAppearanceMode(preferences.settings), expected)
            << stored.toString().toStdString();
    }
    Preferences preferences;
    // Writing stores the raw lowercase name as a string.
    writeAppearanceMode(preferences.settings, AppAppearanceMode::dark);
    EXPECT_EQ(preferences.settings.value(QStringLiteral("appAppearanceMode")),
              QVariant(QStringLiteral("dark")));
}

// Resolution takes the nearest widget with a preferred scheme, then the application scheme, then
// light.
TEST(ColorScheme, ResolutionPrefersNearestScheme) {
    setApplicationColorScheme(std::nullopt);
    QWidget window;
    QWidget *child = new QWidget(&window);
    QWidget *grandchild = new QWidget(child);
    // Nothing says dark or light: the light variants.
    EXPECT_EQ(effectiveColorScheme(grandchild), ColorScheme::light);
    // Without a widget, resolution falls through to light.
    EXPECT_EQ(effectiveColorScheme(nullptr), ColorScheme::light);
    // A dynamic colour resolved for a widget uses that widget's effective scheme.
    EXPECT_EQ(AppPalette::primaryText().resolve(grandchild), AppPalette::srgb(0.1, 0.117, 0.157));

    setApplicationColorScheme(ColorScheme::dark);
    EXPECT_EQ(effectiveColorScheme(grandchild), ColorScheme::dark);
    // The window's light overrides the application's dark for its descendants.
    setPreferredColorScheme(&window, ColorScheme::light);
    EXPECT_EQ(effectiveColorScheme(grandchild), ColorScheme::light);
    // The child is nearer than the window, so its dark wins.
    setPreferredColorScheme(child, ColorScheme::dark);
    EXPECT_EQ(effectiveColorScheme(grandchild), ColorScheme::dark);
    setPreferredColorScheme(child, std::nullopt);
    setPreferredColorScheme(&window, std::nullopt);
    // With both preferences cleared, the application's dark applies again.
    EXPECT_EQ(effectiveColorScheme(grandchild), ColorScheme::dark);
    // Reset so the forced scheme does not reach other tests.
    setApplicationColorScheme(std::nullopt);
}

// A stored mode forces its scheme on a light desktop; setMode writes the new mode back and signals
// once for the scheme and once for the mode.
TEST(AppearanceState, StoredModeForcesSchemeWhateverTheSystem) {
    DesktopPalette desktop(false);
    Preferences preferences;
    preferences.settings.setValue(QStringLiteral("appAppearanceMode"), QStringLiteral("dark"));
    AppearanceProbe probe(std::nullopt);
    AppearanceState state(preferences.settings, probe);
    EXPECT_EQ(state.mode(), AppAppearanceMode::dark);
    EXPECT_TRUE(state.isDark());
    EXPECT_EQ(applicationColorScheme(), ColorScheme::dark);

    QSignalSpy schemes(&state, &AppearanceState::colorSchemeChanged);
    QSignalSpy modes(&state, &AppearanceState::modeChanged);
    state.setMode(AppAppearanceMode::light);
    EXPECT_EQ(state.colorScheme(), ColorScheme::light);
    EXPECT_EQ(applicationColorScheme(), ColorScheme::light);
    EXPECT_EQ(preferences.settings.value(QStringLiteral("appAppearanceMode")).toString(),
              QStringLiteral("light"));
    EXPECT_EQ(schemes.size(), 1);
    EXPECT_EQ(modes.size(), 1);

    // The palette the forced mode brings is not taken for the desktop's.
    EXPECT_FALSE(probe.systemIsDark());
}

// The portal starts light and announces dark, yet a stored light mode keeps the scheme and the
// workbench palette light and sends no scheme change.
TEST(AppearanceState, ForcedModeIgnoresTheDesktopTurningDark) {
    DesktopPalette desktop(false);
    Preferences preferences;
    writeAppearanceMode(preferences.settings, AppAppearanceMode::light);
    FakeDesktopPortal portal;
    portal.setColorScheme(2);
    AppearanceProbe probe(AppearanceProbe::Portal{portal.connectClient(), QString()});
    AppearanceState state(preferences.settings, probe);
    ASSERT_TRUE(waitUntil([&] { return probe.portalDecides(); }));

    QSignalSpy schemes(&state, &AppearanceState::colorSchemeChanged);
    QSignalSpy desktopChanges(&probe, &AppearanceProbe::systemIsDarkChanged);
    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                    1);
    ASSERT_TRUE(waitForSignal(desktopChanges));
    EXPECT_TRUE(probe.systemIsDark());
    EXPECT_EQ(state.colorScheme(), ColorScheme::light);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window),
              AppPalette::workbench().resolve(ColorScheme::light));
    EXPECT_TRUE(schemes.isEmpty());
}

// A stored "Dark" names no mode, so the state follows the dark desktop palette, and one change to
// light follows the palette turning light.
TEST(AppearanceState, SystemModeFollowsTheDesktop) {
    DesktopPalette desktop(true);
    Preferences preferences;
    // A stored text that names no mode follows the system.
    preferences.settings.setValue(QStringLiteral("appAppearanceMode"), QStringLiteral("Dark"));
    AppearanceProbe probe(std::nullopt);
    AppearanceState state(preferences.settings, probe);
    EXPECT_EQ(state.mode(), AppAppearanceMode::system);
    EXPECT_TRUE(state.isDark());

    QSignalSpy schemes(&state, &AppearanceState::colorSchemeChanged);
    QPalette light;
    light.setColor(QPalette::Window, QColor(246, 246, 246));
    light.setColor(QPalette::WindowText, QColor(20, 20, 20));
    QGuiApplication::setPalette(light);
    QCoreApplication::processEvents();
    ASSERT_EQ(schemes.size(), 1);
    // The signal carries the new scheme as a ColorScheme in a QVariant.
    EXPECT_EQ(schemes.at(0).at(0).value<ColorScheme>(), ColorScheme::light);
    EXPECT_EQ(applicationColorScheme(), ColorScheme::light);
}

TEST(AppPalette, StaticColoursAndPairs) {
    EXPECT_EQ(AppPalette::accent(), QColor::fromRgbF(0.5569f, 0.6549f, 1.0f));
    // accent() is returned by reference, and two calls give the same address.
    EXPECT_EQ(&AppPalette::accent(), &AppPalette::accent()) << "made once and shared";
    EXPECT_EQ(AppPalette::ink(), QColor::fromRgbF(0.086f, 0.105f, 0.149f));
    EXPECT_EQ(AppPalette::success(), QColor::fromRgbF(0.45f, 0.78f, 0.56f));
    EXPECT_EQ(AppPalette::destructive(), QColor::fromRgbF(0.86f, 0.45f, 0.43f));

    // Each row holds the dynamic colour, its light value and its dark value.
    const std::vector<std::tuple<DynamicColor, QColor, QColor>> pairs = {
        {AppPalette::primaryText(), AppPalette::srgb(0.1, 0.117, 0.157),
         AppPalette::srgb(0.94, 0.95, 0.97)},
        {AppPalette::secondaryText(), AppPalette::srgb(0.486, 0.537, 0.62),
         AppPalette::srgb(0.53, 0.57, 0.64)},
        {AppPalette::tertiaryText(), AppPalette::srgb(0.302, 0.349, 0.431),
         AppPalette::srgb(0.72, 0.75, 0.8)},
        {AppPalette::hairline(), AppPalette::srgb(0.118, 0.157, 0.247, 0.1),
         AppPalette::srgb(1, 1, 1, 0.055)},
        {AppPalette::workbench(), AppPalette::srgb(0.966, 0.972, 0.985),
         AppPalette::srgb(0.078, 0.085, 0.105)},
        {AppPalette::link(), AppPalette::srgb(0.255, 0.341, 0.557),
         AppPalette::srgb(0.678, 0.744, 0.91)},
    };
    for (const auto &[color, light, dark] : pairs) {
        EXPECT_EQ(color.resolve(ColorScheme::light), light);
        EXPECT_EQ(color.resolve(ColorScheme::dark), dark);
    }
}

TEST(AppAnimation, TwoEaseOutCurves) {
    EXPECT_EQ(AppAnimation::quick().duration, std::chrono::milliseconds(140));
    EXPECT_EQ(AppAnimation::standard().duration, std::chrono::milliseconds(200));
    for (const AppAnimation *animation : {&AppAnimation::quick(), &AppAnimation::standard()}) {
        const QEasingCurve &curve = animation->curve;
        EXPECT_NEAR(curve.valueForProgress(0.0), 0.0, 1e-6);
        EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
        // Ease-out: fast at first, slow at the end.
        EXPECT_GT(curve.valueForProgress(0.25), 0.35);
        // The gain over the ninth tenth is smaller than over the second, so the curve slows
        // towards the end.
        EXPECT_LT(curve.valueForProgress(0.9) - curve.valueForProgress(0.8),
                  curve.valueForProgress(0.2) - curve.valueForProgress(0.1));
    }
}

// Sizes are pixel sizes, not points, and a requested weight is kept whatever the design.
TEST(SystemFont, SizesAreLogicalPixelsAndUnofferedDesignsFallBack) {
    const QFont plain = systemFont(13, QFont::DemiBold);
    EXPECT_EQ(plain.pixelSize(), 13);
    EXPECT_EQ(plain.weight(), QFont::DemiBold);

    // No rounded face exists: the plain system font of that size and weight.
    const QFont rounded = systemFont(30, QFont::DemiBold, FontDesign::rounded);
    EXPECT_EQ(rounded.family(), plain.family());
    EXPECT_EQ(rounded.pixelSize(), 30);
    EXPECT_EQ(rounded.weight(), QFont::DemiBold);

    const QFont mono = systemFont(11, QFont::DemiBold, FontDesign::monospaced);
    EXPECT_EQ(mono.pixelSize(), 11);
    EXPECT_EQ(mono.weight(), QFont::DemiBold);
    // Fixed pitch is checked only when a distinct monospaced family was found; otherwise the plain
    // family comes back.
    if (mono.family() != plain.family()) {
        EXPECT_TRUE(QFontInfo(mono).fixedPitch());
    }
}

} // namespace appearance_test
