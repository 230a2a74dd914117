#pragma once

#include <QCoroTask>
#include <QObject>

namespace kestrevale {

// A one-way gate that any number of coroutines can wait on; once opened it stays open. Waiters
// keep the latch alive themselves (hold it in a shared_ptr), so it may outlive its producer.
class AsyncLatch final : public QObject {
    Q_OBJECT

public:
    bool isOpen() const { return open_; }
    void open();
    QCoro::Task<> wait();

signals:
    void opened();

private:
    bool open_ = false;
};

} // namespace kestrevale
