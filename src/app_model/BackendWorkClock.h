#pragma once

#include <QtGlobal>

namespace kestrevale {

// Numbers the model's backend work in the order it happens, so that a read can tell whether it
// began before a write was acknowledged: such a read may have been answered from the state before
// that write, and must not replace what the write's answer confirmed.
//
//   const quint64 began = clock.tick();          // as the read goes out
//   ...
//   object.acknowledged = clock.tick();          // as a write's answer arrives
//   ...
//   if (BackendWorkClock::readSees(began, object.acknowledged)) replace(object, readValue);
class BackendWorkClock {
public:
    // A number greater than every one handed out before.
    quint64 tick() { return ++last_; }
    quint64 last() const { return last_; }

    // Whether a read that began at `readBegan` was sent after the write acknowledged at
    // `writeAcknowledged` (zero: no write acknowledged), and so reflects it.
    static bool readSees(quint64 readBegan, quint64 writeAcknowledged) {
        return writeAcknowledged < readBegan;
    }

private:
    quint64 last_ = 0;
};

} // namespace kestrevale
