#pragma once

// Rows of the backend's tables as the gateway stores and sends them (snake-case columns), with
// plausible values; tests change the columns they are about.

#include <QJsonObject>
#include <QString>

namespace kestrevale {

class FakeRestGateway;

namespace testing {

// "2026-03-01T12:00:00Z" minus `minutes`, in whole seconds with the letter Z.
QString minutesBefore(int minutes);

QJsonObject threadRow(const QString &id, const QString &lastMessageAt,
                      const QString &accountID = QStringLiteral("acc-1"));
QJsonObject messageRow(const QString &id, const QString &threadID, const QString &sentAt);
QJsonObject stateRow(const QString &threadID, const QString &triageStatus, bool pinned);
QJsonObject accountRow(const QString &id, qint64 order);
QJsonObject draftRow(const QString &id, const QString &updatedAt);

// `count` threads "invoice-00", "invoice-01", ... of the account "acc-1", whose subjects read
// "Invoice 0", "Invoice 1", ..., the first the newest, all older than a few hours.
void addInvoices(FakeRestGateway &gateway, int count);

// A mailbox of the size a busy user has: 3 accounts, 8 drafts, 120 threads (of which the
// snapshot reads 100) with a state row each, and 250 messages with HTML bodies (of which it
// reads 200), two or three per thread, the newest thread first.
void fillBusyMailbox(FakeRestGateway &gateway);

} // namespace testing
} // namespace kestrevale
