/*
 * Serves a fake org.freedesktop.portal.Settings over FakeDBusPeer: each new server-side connection
 * gets the one FakePortalSettings object exported at the portal path, whose Read answers from the
 * FakeDesktopPortal's fields, and announceValue sends SettingChanged over every server-side
 * connection made so far.
 */
#include "support/FakeDesktopPortal.h"
#include "support/AsyncTestHelpers.h"

#include <QDBusError>

namespace kestrevale::testing {

namespace {

constexpr const char *portalPath = "/org/freedesktop/portal/desktop";
constexpr const char *settingsInterface = "org.freedesktop.portal.Settings";

} // namespace

FakePortalSettings::FakePortalSettings(FakeDesktopPortal &portal)
    : QObject(&portal), portal_(portal) {}

QDBusVariant FakePortalSettings::Read(const QString &nameSpace, const QString &key) {
    // Every call counts, held ones too.
    ++portal_.readCount_;
    if (!portal_.answering_) {
        // The reply is delayed and the call kept in heldCalls_, where it is left unanswered.
        setDelayedReply(true);
        portal_.heldCalls_.append(message());
        return {};
    }
    if (nameSpace == QLatin1StringView("org.freedesktop.appearance") &&
        key == QLatin1StringView("color-scheme") && portal_.colorScheme_)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*portal_.colorScheme_)));
    if (nameSpace == QLatin1StringView("org.gnome.desktop.interface") &&
        key == QLatin1StringView("enable-animations") && portal_.animationsEnabled_)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*portal_.animationsEnabled_)));
    // Also reached for a known setting whose value is unset.
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                   QStringLiteral("Requested setting not found"));
    return {};
}

FakeDesktopPortal::FakeDesktopPortal(QObject *parent)
    : QObject(parent),
      peer_(QStringLiteral("fake-portal-client"), [this](QDBusConnection &serverSide) {
          serverSide.registerObject(QLatin1StringView(portalPath), settings_,
                                    QDBusConnection::ExportAllSlots);
      }) {
    settings_ = new FakePortalSettings(*this);
}

void FakeDesktopPortal::announce(const QString &nameSpace, const QString &key, uint value) {
    announceValue(nameSpace, key, QVariant(value));
}

void FakeDesktopPortal::announceFlag(const QString &nameSpace, const QString &key, bool value) {
    announceValue(nameSpace, key, QVariant(value));
}

void FakeDesktopPortal::announceValue(const QString &nameSpace, const QString &key,
                                      const QVariant &value) {
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1StringView(portalPath),
                                                     QLatin1StringView(settingsInterface),
                                                     QStringLiteral("SettingChanged"));
    // announce passes a uint and announceFlag a bool, so the value goes out as a D-Bus u or b
    // inside the variant.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    for (QDBusConnection &connection : peer_.serverSide())
        connection.send(signal);
}

} // namespace kestrevale::testing
