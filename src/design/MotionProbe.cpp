#include "design/MotionProbe.h"

#include "design/PortalValue.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyle>

namespace kestrevale {

namespace {

// Dynamic properties keep the answer with the application object: no registry outlives it.
constexpr const char *animationsProperty = "kestrevaleDesktopAnimations";

} // namespace

bool applicationReducesMotion() {
    if (!qApp)
        return false;
    const QVariant portal = qApp->property(animationsProperty);
    if (portal.isValid())
        return !portal.toBool();
    const QStyle *style = QApplication::style();
    return style && style->styleHint(QStyle::SH_Widget_Animation_Duration) <= 0;
}

MotionProbe::MotionProbe(QObject *parent) : MotionProbe(AppearanceProbe::sessionPortal(), parent) {}

MotionProbe::MotionProbe(std::optional<AppearanceProbe::Portal> portal, QObject *parent)
    : QObject(parent), portal_(std::move(portal)) {
    if (portal_ && portal_->connection.isConnected()) {
        // The bus matches slots by parameter type names, which need registering first.
        qRegisterMetaType<QDBusVariant>();
        portal_->connection.connect(
            portal_->service, QLatin1StringView(AppearanceProbe::portalPath),
            QLatin1StringView(AppearanceProbe::settingsInterface), QStringLiteral("SettingChanged"),
            this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        askPortal();
    }
}

MotionProbe::~MotionProbe() {
    if (qApp && enablesAnimations_)
        qApp->setProperty(animationsProperty, QVariant());
}

void MotionProbe::askPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        portal_->service, QLatin1StringView(AppearanceProbe::portalPath),
        QLatin1StringView(AppearanceProbe::settingsInterface), QStringLiteral("Read"));
    call << QLatin1StringView(interfaceNamespace) << QLatin1StringView(animationsKey);
    auto *watcher = new QDBusPendingCallWatcher(
        portal_->connection.asyncCall(call, AppearanceProbe::portalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &MotionProbe::portalAnswered);
}

void MotionProbe::portalAnswered(QDBusPendingCallWatcher *watcher) {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    // No portal, no such setting or no answer in time: the style hint keeps deciding.
    if (reply.isError())
        return;
    apply(QVariant::fromValue(reply.value()));
}

void MotionProbe::portalSettingChanged(const QString &nameSpace, const QString &key,
                                       const QDBusVariant &value) {
    if (nameSpace != QLatin1StringView(interfaceNamespace) ||
        key != QLatin1StringView(animationsKey))
        return;
    apply(QVariant::fromValue(value));
}

void MotionProbe::apply(const QVariant &raw) {
    const QVariant value = unwrapPortalValue(raw);
    const bool before = applicationReducesMotion();
    enablesAnimations_ = value.metaType() == QMetaType::fromType<bool>()
                             ? std::optional<bool>(value.toBool())
                             : std::nullopt;
    if (qApp)
        qApp->setProperty(animationsProperty,
                          enablesAnimations_ ? QVariant(*enablesAnimations_) : QVariant());
    const bool after = applicationReducesMotion();
    if (after != before)
        emit reducesMotionChanged(after);
}

} // namespace kestrevale
