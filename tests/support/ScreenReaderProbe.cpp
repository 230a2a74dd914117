/*
 * Installs a static update handler that turns each accessibility event into a HeardEvent, reading
 * the object's role, name, value and state at that moment. The entry is appended to the probe held
 * in the file-wide pointer. The constructor switches the platform's accessibility on, and the
 * destructor switches it off and restores the previous handler. As a result, only the most
 * recently built probe hears anything, and destroying any probe stops recording. The query methods
 * read the heard list, and hears keeps processing events through waitUntil until a match shows up.
 */
#include "support/ScreenReaderProbe.h"

#include "support/AsyncTestHelpers.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace kestrevale::testing {

namespace {

// The probe the static handler writes to. Once it is null, events are dropped.
ScreenReaderProbe *listening = nullptr;

// Qt's accessibility is on only while the platform says an assistive technology listens; the
// offscreen platform has no bridge to say so, so the probe says it.
void setPlatformAccessibility(bool active) {
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(active);
    }
}

} // namespace

ScreenReaderProbe::ScreenReaderProbe() {
    listening = this;
    // Kept so the destructor can put back whatever handler was installed before.
    previous_ = QAccessible::installUpdateHandler(&record);
    setPlatformAccessibility(true);
}

ScreenReaderProbe::~ScreenReaderProbe() {
    setPlatformAccessibility(false);
    QAccessible::installUpdateHandler(previous_);
    listening = nullptr;
}

void ScreenReaderProbe::record(QAccessibleEvent *event) {
    if (!listening)
        return;
    HeardEvent entry;
    entry.type = event->type();
    entry.object = event->object();
    entry.child = event->child();
    // Events without an interface leave role, name, value, state and id at their defaults.
    if (QAccessibleInterface *interface = event->accessibleInterface()) {
        entry.role = interface->role();
        entry.name = interface->text(QAccessible::Name);
        entry.value = interface->text(QAccessible::Value);
        entry.state = interface->state();
        entry.id = QAccessible::uniqueId(interface);
    }
    // Only state changes carry the changed set, and the cast relies on this event type.
    if (event->type() == QAccessible::StateChanged)
        entry.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    listening->heard.append(entry);
}

bool ScreenReaderProbe::heardAlready(const std::function<bool(const HeardEvent &)> &matches) const {
    return std::any_of(heard.cbegin(), heard.cend(), matches);
}

bool ScreenReaderProbe::hears(const std::function<bool(const HeardEvent &)> &matches) {
    // Also checks what was heard before the wait began, so an event that arrived before the call
    // still counts.
    return waitUntil([&] { return heardAlready(matches); });
}

bool ScreenReaderProbe::hearsFocusOn(const QString &name, QAccessible::Role role) {
    return hears([&](const HeardEvent &event) {
        return event.type == QAccessible::Focus && event.name == name && event.role == role;
    });
}

bool ScreenReaderProbe::stillAnswers(const HeardEvent &event) {
    QAccessibleInterface *interface =
        event.id ? QAccessible::accessibleInterface(event.id) : nullptr;
    return interface && interface->isValid() && interface->text(QAccessible::Name) == event.name;
}

HeardEvent ScreenReaderProbe::lastFocus() const {
    for (auto event = heard.crbegin(); event != heard.crend(); ++event) {
        if (event->type == QAccessible::Focus)
            return *event;
    }
    // When no focus was heard, the result is a default event of type InvalidEvent with an empty
    // name.
    return {};
}

std::string ScreenReaderProbe::transcript() const {
    QStringList lines;
    for (const HeardEvent &event : heard)
        lines.append(QStringLiteral("event 0x%1 role 0x%2 child %3 name \"%4\"")
                         .arg(int(event.type), 0, 16)
                         .arg(int(event.role), 0, 16)
                         .arg(event.child)
                         .arg(event.name));
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace kestrevale::testing
