#pragma once

// Stands in for the platform's accessibility bridge (AT-SPI on Linux) while a test runs: Qt's
// accessibility is switched on, as a screen reader switches it on, and every event Qt would send
// to the bridge is kept with what its object said at that moment.

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

namespace kestrevale::testing {

// One event as a screen reader received it.
struct HeardEvent {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QPointer<QObject> object;
    int child = -1;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString value;
    QAccessible::State state;
    // The states a state change names.
    QAccessible::State changed;
    // What a bridge hands the screen reader to ask about the object later (its object path on
    // AT-SPI); 0 when the event named no object.
    QAccessible::Id id = 0;
};

class ScreenReaderProbe {
public:
    ScreenReaderProbe();
    ~ScreenReaderProbe();
    ScreenReaderProbe(const ScreenReaderProbe &) = delete;
    ScreenReaderProbe &operator=(const ScreenReaderProbe &) = delete;

    void clear() { heard.clear(); }

    // Waits until an event that `matches` arrives, or has arrived since the last clear.
    bool hears(const std::function<bool(const HeardEvent &)> &matches);
    // Waits for focus to be announced on an object of that name and role.
    bool hearsFocusOn(const QString &name, QAccessible::Role role);
    // The last focus event heard, which is where a screen reader's attention ends up.
    HeardEvent lastFocus() const;
    // Whether such an event has arrived since the last clear, without waiting.
    bool heardAlready(const std::function<bool(const HeardEvent &)> &matches) const;

    // Whether the object the event named can still be asked about, as a screen reader does after
    // the event: it still exists and still reads the name the event carried.
    static bool stillAnswers(const HeardEvent &event);

    // What was heard, one line per event, for failure messages.
    std::string transcript() const;

    QList<HeardEvent> heard;

private:
    static void record(QAccessibleEvent *event);

    QAccessible::UpdateHandler previous_ = nullptr;
};

} // namespace kestrevale::testing
