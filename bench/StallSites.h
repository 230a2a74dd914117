#pragma once

// An application that tells where the window's thread spent a stall: with
// KESTREVALE_BENCH_STALL_SITES=<milliseconds> in the environment (fractions allowed), every
// delivery of an event on the main thread that takes longer than that is printed to standard error
// (receiver's class and name, the event's type, how deep in other deliveries it ran, its time and
// the processor time the thread spent in it, and the pages it touched first in it), innermost
// first. A stall then reads as the chain of deliveries that made it, and the two times tell work
// from waiting for a core on a loaded machine. Without the variable it is a plain QApplication.

#include "ThreadClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace kestrevale::bench {

// KESTREVALE_BENCH_STALL_SITES in milliseconds; 0 when it is not set.
inline double stallSitesThreshold() {
    static const double milliseconds =
        qEnvironmentVariable("KESTREVALE_BENCH_STALL_SITES").toDouble();
    return milliseconds;
}

// Prints a line among the stall sites, to tell which part of a run they fall in.
inline void markStallSites(const char *what) {
    if (stallSitesThreshold() > 0)
        std::fprintf(stderr, "[stall-site] --- %s\n", what);
}

class StallSiteApplication : public QApplication {
public:
    StallSiteApplication(int &argc, char **argv)
        : QApplication(argc, argv), thresholdNanoseconds_(qint64(stallSitesThreshold() * 1e6)) {}

    bool notify(QObject *receiver, QEvent *event) override {
        if (thresholdNanoseconds_ <= 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        // Named before the delivery: a receiver may delete itself while handling the event (a
        // single-shot timer does), and a dead one would be named as a bare QObject.
        const QByteArray className = classNameOf(receiver);
        const QByteArray objectName = receiver->objectName().toLocal8Bit();
        const QObject *owner = receiver->parent();
        const char *ownerClassName = owner ? owner->metaObject()->className() : "-";
        const QPointer<QObject> alive(receiver);
        QElapsedTimer clock;
        clock.start();
        const qint64 processorBefore = threadProcessorNanoseconds();
        const qint64 faultsBefore = threadMinorFaults();
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const qint64 spent = clock.nsecsElapsed();
        if (spent > thresholdNanoseconds_) {
            const double processor = double(threadProcessorNanoseconds() - processorBefore) / 1e6;
            const qint64 faults = threadMinorFaults() - faultsBefore;
            std::fprintf(stderr,
                         "[stall-site] %*s%.1f ms (cpu %.1f, %lld new pages)  %s '%s' in %s  "
                         "event %d%s\n",
                         depth_ * 2, "", double(spent) / 1e6, processor, faults,
                         className.constData(), objectName.constData(), ownerClassName, int(type),
                         alive ? "" : "  (deleted itself)");
        }
        return handled;
    }

private:
    // The meta-object's class name, or, for a class without a meta-object of its own (a Qt
    // internal one, such as the font cache's timer), the name of its C++ type.
    static QByteArray classNameOf(const QObject *object) {
        if (object->metaObject() != &QObject::staticMetaObject)
            return object->metaObject()->className();
        const char *mangled = typeid(*object).name();
        int status = 0;
        char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        const QByteArray readable(name ? name : mangled);
        std::free(name);
        return readable;
    }

    qint64 thresholdNanoseconds_;
    int depth_ = 0;
};

} // namespace kestrevale::bench
