#pragma once

#include "services/rest/MailboxSnapshot.h"
#include "services/rest/ThreadStateRow.h"

namespace kestrevale {

// Turns the five replies of a snapshot load into a MailboxSnapshot. The replies are taken one
// at a time in the order of the member functions below (states first, since the threads need
// them); each decodes its rows with the gateway's key conversion and fails the same way.
class MailboxSnapshotBuilder {
public:
    void takeStates(const QJsonValue &reply);
    void takeMessages(const QJsonValue &reply);
    void takeAccounts(const QJsonValue &reply);
    void takeDrafts(const QJsonValue &reply);
    void takeThreads(const QJsonValue &reply);

    MailboxSnapshot take() { return std::move(snapshot_); }

private:
    // One row per thread is expected; should the backend send two, the later one wins.
    QHash<QString, ThreadStateRow> states_;
    MailboxSnapshot snapshot_;
};

} // namespace kestrevale
