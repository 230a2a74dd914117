#include "design/AppearanceProbe.h"

#include "design/ApplicationLook.h"
#include "design/PortalValue.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace kestrevale {

namespace {

// The portal's color-scheme values: 0 no preference, 1 prefer dark, 2 prefer light.
std::optional<bool> prefersDark(const QVariant &raw) {
    const QVariant value = unwrapPortalValue(raw);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

} // namespace

std::optional<AppearanceProbe::Portal> AppearanceProbe::sessionPortal() {
    // Without an address the bus library would try to autolaunch a daemon; a desktop session
    // always exports the address, so its absence means there is no portal to ask.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return Portal{bus, QStringLiteral("org.freedesktop.portal.Desktop")};
}

AppearanceProbe::AppearanceProbe(QObject *parent) : AppearanceProbe(sessionPortal(), parent) {}

AppearanceProbe::AppearanceProbe(std::optional<Portal> portal, QObject *parent)
    : QObject(parent), portal_(std::move(portal)) {
    dark_ = paletteLooksDark(ApplicationLook::desktopPalette());
    if (qApp)
        qApp->installEventFilter(this);
    if (portal_ && portal_->connection.isConnected()) {
        // The bus matches slots by parameter type names, which need registering first.
        qRegisterMetaType<QDBusVariant>();
        portal_->connection.connect(portal_->service, QLatin1StringView(portalPath),
                                    QLatin1StringView(settingsInterface),
                                    QStringLiteral("SettingChanged"), this,
                                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        askPortal();
    }
}

bool AppearanceProbe::paletteLooksDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

bool AppearanceProbe::eventFilter(QObject *watched, QEvent *event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        reevaluate();
    return QObject::eventFilter(watched, event);
}

void AppearanceProbe::askPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal_->service, QLatin1StringView(portalPath), QLatin1StringView(settingsInterface),
        QStringLiteral("Read"));
    call << QLatin1StringView(appearanceNamespace) << QLatin1StringView(colorSchemeKey);
    auto *watcher =
        new QDBusPendingCallWatcher(portal_->connection.asyncCall(call, portalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &AppearanceProbe::portalAnswered);
}

void AppearanceProbe::portalAnswered(QDBusPendingCallWatcher *watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    // No portal, no such setting or no answer in time: the palette keeps deciding.
    if (reply.isError())
        return;
    applyPortalValue(QVariant::fromValue(reply.value()));
}

void AppearanceProbe::portalSettingChanged(const QString &nameSpace, const QString &key,
                                           const QDBusVariant &value) {
    if (nameSpace != QLatin1StringView(appearanceNamespace) ||
        key != QLatin1StringView(colorSchemeKey))
        return;
    applyPortalValue(QVariant::fromValue(value));
}

void AppearanceProbe::applyPortalValue(const QVariant &value) {
    portalPrefersDark_ = prefersDark(value);
    reevaluate();
}

void AppearanceProbe::reevaluate() {
    const bool dark =
        portalPrefersDark_.value_or(paletteLooksDark(ApplicationLook::desktopPalette()));
    if (dark == dark_)
        return;
    dark_ = dark;
    emit systemIsDarkChanged(dark);
}

} // namespace kestrevale
