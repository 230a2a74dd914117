/*
 * Tests AppearanceProbe, which reports whether the desktop is dark. Without a portal it infers
 * this from the application palette and follows palette changes. When a portal connection reports
 * color-scheme 1 or 2, the portal decides and palette changes no longer count. Announcements of
 * that setting move the answer, other settings are ignored, and 0 hands the decision back to the
 * palette. An absent setting, a silent portal or no session bus leave the palette in charge;
 * PaletteGuard restores the application palette after each test.
 */
#include "design/AppearanceProbe.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeDesktopPortal.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;
using kestrevale::testing::FakeDesktopPortal;

namespace appearance_probe_test {

// Only Window and WindowText are set; the tests pair a light window with dark text and the
// reverse.
QPalette paletteWith(const QColor &window, const QColor &text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// Restores the application palette a test changed.
class PaletteGuard {
public:
    // The palette is copied on construction, and the destructor puts it back even when an ASSERT
    // ends the test early.
    PaletteGuard() : saved_(QGuiApplication::palette()) {}
    ~PaletteGuard() { QGuiApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// A portal from the fake's client connection, with an empty second field.
AppearanceProbe::Portal portalOf(FakeDesktopPortal &fake) {
    return {fake.connectClient(), QString()};
}

TEST(AppearanceProbe, InfersFromPaletteAndFollowsItsChanges) {
    PaletteGuard guard;
    QGuiApplication::setPalette(paletteWith(Qt::white, Qt::black));
    // No portal, so the palette alone decides: light here.
    AppearanceProbe probe(std::nullopt);
    EXPECT_FALSE(probe.systemIsDark());

    QSignalSpy changes(&probe, &AppearanceProbe::systemIsDarkChanged);
    QGuiApplication::setPalette(paletteWith(QColor(30, 30, 34), QColor(235, 235, 240)));
    // Processing events delivers the palette change to the probe.
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.systemIsDark());
    // Exactly one notification, carrying true for dark.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
}

TEST(AppearanceProbe, PortalPreferenceWinsOverPalette) {
    PaletteGuard guard;
    QGuiApplication::setPalette(paletteWith(Qt::white, Qt::black));
    FakeDesktopPortal fake;
    // Scheme 1 reads as dark, against a light palette.
    fake.setColorScheme(1);
    AppearanceProbe probe(portalOf(fake));
    QSignalSpy changes(&probe, &AppearanceProbe::systemIsDarkChanged);
    ASSERT_TRUE(waitUntil([&] { return probe.portalDecides(); }));
    EXPECT_TRUE(probe.systemIsDark());
    // One change, from the palette's light to the portal's dark once it answers, after a single
    // read.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(fake.readCount(), 1);

    // A palette change does not override an explicit portal preference.
    QGuiApplication::setPalette(paletteWith(Qt::white, QColor(20, 20, 20)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.systemIsDark());
}

TEST(AppearanceProbe, FollowsPortalAnnouncements) {
    PaletteGuard guard;
    QGuiApplication::setPalette(paletteWith(QColor(30, 30, 34), QColor(235, 235, 240)));
    FakeDesktopPortal fake;
    fake.setColorScheme(2);
    AppearanceProbe probe(portalOf(fake));
    ASSERT_TRUE(waitUntil([&] { return probe.portalDecides(); }));
    EXPECT_FALSE(probe.systemIsDark());

    QSignalSpy changes(&probe, &AppearanceProbe::systemIsDarkChanged);
    // An announced 1 makes the probe dark, with one new notification.
    fake.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
    ASSERT_TRUE(waitForSignal(changes));
    EXPECT_TRUE(probe.systemIsDark());

    // Other settings are not the appearance.
    fake.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
    // Another appearance key and another namespace; the count of one checked at the end shows
    // neither moved the probe.
    fake.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
    // "No preference" hands the decision back to the palette, which is dark here.
    fake.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
    // After 0 the palette decides again; it is dark here, so the answer stays dark and no
    // notification is sent.
    ASSERT_TRUE(waitUntil([&] { return !probe.portalDecides(); }));
    EXPECT_TRUE(probe.systemIsDark());
    EXPECT_EQ(changes.size(), 1);
}

TEST(AppearanceProbe, MissingSettingOrSilentPortalLeavesPaletteInCharge) {
    PaletteGuard guard;
    QGuiApplication::setPalette(paletteWith(QColor(30, 30, 34), QColor(235, 235, 240)));
    {
        FakeDesktopPortal fake;
        // The portal answers but has no color-scheme value.
        fake.setColorScheme(std::nullopt);
        AppearanceProbe probe(portalOf(fake));
        ASSERT_TRUE(waitUntil([&] { return fake.readCount() == 1; }));
        // A short wait gives a late decision time to show before checking none came.
        QTest::qWait(20);
        EXPECT_FALSE(probe.portalDecides());
        EXPECT_TRUE(probe.systemIsDark());
    }
    {
        // A portal that never answers: the probe is usable at once and stays on the palette.
        FakeDesktopPortal fake;
        fake.setAnswering(false);
        AppearanceProbe probe(portalOf(fake));
        // The answer comes from the palette at once, before the portal is read.
        EXPECT_TRUE(probe.systemIsDark());
        ASSERT_TRUE(waitUntil([&] { return fake.readCount() == 1; }));
        EXPECT_FALSE(probe.portalDecides());
        EXPECT_TRUE(probe.systemIsDark());
    }
}

TEST(AppearanceProbe, NoSessionBusMeansNoPortal) {
    // The bus address is saved and unset, then restored afterwards only when it had been set.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_FALSE(AppearanceProbe::sessionPortal().has_value());
    AppearanceProbe probe; // must neither hang nor autolaunch a bus
    EXPECT_FALSE(probe.portalDecides());
    if (!saved.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

} // namespace appearance_probe_test
