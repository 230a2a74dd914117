#pragma once

// The control plane's draft actions as the client sees them, on a FakeHttpServer, acting on the
// drafts of a FakeRestGateway as the real service does on the backend:
//
//   POST /api/actions/send-now         {"draftId"}  -> sends the backend's copy of the draft
//                                                      and removes it from "drafts"; 404 when
//                                                      the backend holds no such draft
//   POST /api/actions/schedule         {...}        -> plans a send of the draft and sets its
//                                                      row's "scheduled_for"
//   POST /api/actions/schedule/cancel  {...}        -> calls a planned send off and clears it
//
//   FakeControlPlane actions(harness.controlPlane, *harness.gateway);
//   actions.setSendFault(FakeControlPlane::SendFault::loseConnectionAfterSending, 1);
//   ... EXPECT_EQ(actions.sentMails().size(), 1);
//
// Faults strike the next sends (or all of them): the mail goes out and the connection closes
// before any reply byte, the mail goes out and no reply ever comes, the send is refused, or the
// connection closes before the mail goes out. A
// schedule's connection may close before any reply byte, after the send was planned or before.

#include "support/FakeHttpServer.h"
#include "support/FakeRestGateway.h"

#include <QJsonObject>
#include <QList>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrevale::testing {

class FakeControlPlane {
public:
    enum class SendFault {
        none,
        loseConnectionAfterSending,
        hangAfterSending,
        refuse,
        // The connection closes before anything is sent: the mail does not go.
        loseConnectionBeforeSending
    };
    enum class ScheduleFault {
        none,
        loseConnectionAfterScheduling,
        loseConnectionBeforeScheduling
    };

    static constexpr const char *executeAt = "2026-03-06T12:00:00Z";

    FakeControlPlane(FakeHttpServer &server, FakeRestGateway &gateway);

    // The next `count` sends meet `fault`; a negative count, every send from now on.
    void setSendFault(SendFault fault, int count = -1);
    SendFault sendFault() const { return sendFault_; }
    void setScheduleFault(ScheduleFault fault) { scheduleFault_ = fault; }
    // A sent draft's row stays on the backend this long before the control plane removes it.
    void setSentRowLinger(std::chrono::milliseconds linger) { sentRowLinger_ = linger; }
    // Sent drafts whose rows are still to be removed.
    int lingeringRows() const { return lingeringRows_; }
    // Answers to sends wait this long (the mail goes out at once).
    void setSendDelay(std::chrono::milliseconds delay) { sendDelay_ = delay; }
    // Every answer to a send waits for this gate to open (a mail goes out at once); none for no
    // hold.
    void holdSendAnswers(std::shared_ptr<FakeHttpGate> gate) { sendGate_ = std::move(gate); }
    // Runs right after each mail goes out, before any reply.
    void setAfterSend(std::function<void()> hook) { afterSend_ = std::move(hook); }

    // Every mail that went out: the backend's row of its draft when it was sent.
    const QList<QJsonObject> &sentMails() const { return sentMails_; }
    qsizetype mailsSentOf(const QString &draftID) const;
    // Drafts with a planned send.
    const QSet<QString> &scheduledDrafts() const { return scheduled_; }
    int cancellations() const { return cancellations_; }

    static QString sendPath() { return QStringLiteral("/api/actions/send-now"); }
    static QString schedulePath() { return QStringLiteral("/api/actions/schedule"); }
    static QString cancelPath() { return QStringLiteral("/api/actions/schedule/cancel"); }

private:
    FakeHttpReply send(const FakeHttpRequest &request);

    void removeDraftRow(const QString &id);
    void setScheduledFor(const QString &id, const QJsonValue &when);

    FakeHttpServer *server_;
    FakeRestGateway *gateway_;
    SendFault sendFault_ = SendFault::none;
    ScheduleFault scheduleFault_ = ScheduleFault::none;
    std::chrono::milliseconds sentRowLinger_{0};
    std::chrono::milliseconds sendDelay_{0};
    std::shared_ptr<FakeHttpGate> sendGate_;
    std::function<void()> afterSend_;
    int faultsLeft_ = 0;
    QList<QJsonObject> sentMails_;
    QSet<QString> scheduled_;
    int cancellations_ = 0;
    int lingeringRows_ = 0;
};

} // namespace kestrevale::testing
