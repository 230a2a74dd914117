#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

class QWidget;

namespace kestrevale {

// What a screen reader must hear that Qt 6.4's AT-SPI bridge does not pass on: it forwards state
// changes of a few states only (checked, focused, enabled...), not the expanded one, so a
// disclosure opening or closing would reach the reader as a bare name change. Such changes are sent
// here as the AT-SPI events themselves, on the bridge's own connection to the accessibility bus and
// from the object paths the bridge gives the widgets, so the reader takes them for the bridge's
// own.
namespace AccessibilityBus {

// Sends "object:state-changed:<state>" for the widget (a no-op while no screen reader listens,
// or when the platform has no AT-SPI bridge).
void sendStateChange(QWidget *widget, const QString &state, bool value);

// The object path the bridge gives the widget's accessible interface on the bus.
QString pathOf(QWidget *widget);

// Sends on `connection` instead of the bridge's, for as long as it is set; none goes back to the
// bridge's. A test's stand-in bus.
void setConnectionOverride(std::optional<QDBusConnection> connection);

} // namespace AccessibilityBus

} // namespace kestrevale
