/*
 * Fakes the control plane's send, schedule and cancel actions by handling POSTs on a
 * FakeHttpServer and editing the "drafts" rows of a FakeRestGateway. A send copies the draft's row
 * into sentMails_ and removes it from the gateway, at once or after the linger delay; schedule and
 * cancel keep scheduled_ and the row's scheduled_for in step. Fault settings decide whether a mail
 * is recorded and how its reply fails.
 */
#include "support/FakeControlPlane.h"

#include <QTimer>

namespace kestrevale::testing {

namespace {

const QString draftsTable = QStringLiteral("drafts");

QString draftIDOf(const FakeHttpRequest &request) {
    return request.jsonBody()[QStringLiteral("draftId")].toString();
}

} // namespace

FakeControlPlane::FakeControlPlane(FakeHttpServer &server, FakeRestGateway &gateway)
    : server_(&server), gateway_(&gateway) {
    server.on("POST", sendPath(), [this](const FakeHttpRequest &request) {
        const FakeHttpReply reply = send(request);
        // With a gate set, send() has already recorded the mail; only its reply waits for the
        // gate.
        return sendGate_ ? reply.heldBy(sendGate_) : reply;
    });
    server.on("POST", schedulePath(), [this](const FakeHttpRequest &request) {
        // Dropped before anything is recorded, so neither scheduled_ nor the row changes.
        if (scheduleFault_ == ScheduleFault::loseConnectionBeforeScheduling)
            return FakeHttpReply::dropConnection();
        scheduled_.insert(draftIDOf(request));
        setScheduledFor(draftIDOf(request), QString::fromLatin1(executeAt));
        // The schedule is already recorded here, so the client sees a lost connection for a send
        // that is planned.
        if (scheduleFault_ == ScheduleFault::loseConnectionAfterScheduling)
            return FakeHttpReply::dropConnection();
        return FakeHttpReply::json(200, QJsonObject{
                                            {QStringLiteral("ok"), true},
                                            {QStringLiteral("executeAt"), executeAt},
                                            {QStringLiteral("previewOnly"), false},
                                            {QStringLiteral("scheduledActionId"),
                                             QStringLiteral("sa-") + draftIDOf(request)},
                                        });
    });
    server.on("POST", cancelPath(), [this](const FakeHttpRequest &request) {
        ++cancellations_;
        scheduled_.remove(draftIDOf(request));
        // A null scheduled_for clears the plan on the row; the count rises on every cancel,
        // whether or not the draft was scheduled.
        setScheduledFor(draftIDOf(request), QJsonValue::Null);
        return FakeHttpReply::json(200, R"({"ok":true})");
    });
}

void FakeControlPlane::setSendFault(SendFault fault, int count) {
    sendFault_ = fault;
    faultsLeft_ = count;
}

qsizetype FakeControlPlane::mailsSentOf(const QString &draftID) const {
    // Counts matching rows, so a draft sent twice counts 2.
    return std::count_if(sentMails_.cbegin(), sentMails_.cend(), [&](const QJsonObject &row) {
        return row[QStringLiteral("id")].toString() == draftID;
    });
}

FakeHttpReply FakeControlPlane::send(const FakeHttpRequest &request) {
    SendFault fault = sendFault_;
    // faultsLeft_ counts down only while positive: with count 2 the first two sends meet the
    // fault, the second also resets sendFault_, and the third sees none. A negative count never
    // reaches zero, so every send meets the fault.
    if (faultsLeft_ == 0)
        fault = SendFault::none;
    else if (faultsLeft_ > 0 && --faultsLeft_ == 0)
        sendFault_ = SendFault::none;
    // Refused and dropped-before sends return before the mail is recorded or the row touched.
    if (fault == SendFault::refuse)
        return FakeHttpReply::status(500, "Gmail refused the message.", "text/plain");
    if (fault == SendFault::loseConnectionBeforeSending)
        return FakeHttpReply::dropConnection();

    const QString id = draftIDOf(request);
    QList<QJsonObject> rows = gateway_->rows(draftsTable);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const QJsonObject &candidate) {
        return candidate[QStringLiteral("id")].toString() == id;
    });
    if (row == rows.end())
        return FakeHttpReply::json(404, R"({"error":"Draft not found."})");
    sentMails_.append(*row);
    scheduled_.remove(id);
    // The timer uses server_ as context, so the removal is skipped if the server is destroyed
    // first; lingeringRows_ tells the test how many removals are pending.
    if (sentRowLinger_.count() > 0) {
        ++lingeringRows_;
        QTimer::singleShot(sentRowLinger_, server_, [this, id] {
            --lingeringRows_;
            removeDraftRow(id);
        });
    } else
        removeDraftRow(id);
    // The hook sees the mail recorded and the row removed or pending, before any reply or fault.
    if (afterSend_)
        afterSend_();

    switch (fault) {
    case SendFault::loseConnectionAfterSending:
        return FakeHttpReply::dropConnection();
    case SendFault::hangAfterSending:
        return FakeHttpReply::never();
    default:
        break;
    }
    // threadId comes from the row's thread_id as it was when the mail was sent.
    const QString threadID = sentMails_.last()[QStringLiteral("thread_id")].toString();
    return FakeHttpReply::json(
               200, QJsonObject{{QStringLiteral("ok"), true},
                                {QStringLiteral("result"),
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("sent-") + id},
                                             {QStringLiteral("threadId"), threadID}}}})
        .after(sendDelay_);
}

void FakeControlPlane::removeDraftRow(const QString &id) {
    QList<QJsonObject> rows = gateway_->rows(draftsTable);
    rows.removeIf(
        [&](const QJsonObject &row) { return row[QStringLiteral("id")].toString() == id; });
    // Writes the whole table back, without the draft's rows.
    gateway_->setRows(draftsTable, rows);
}

void FakeControlPlane::setScheduledFor(const QString &id, const QJsonValue &when) {
    QList<QJsonObject> rows = gateway_->rows(draftsTable);
    bool changed = false;
    for (QJsonObject &row : rows) {
        if (row[QStringLiteral("id")].toString() == id) {
            row[QStringLiteral("scheduled_for")] = when;
            changed = true;
        }
    }
    // Only writes when a row matched, so an unknown draft leaves the table as it was.
    if (changed)
        gateway_->setRows(draftsTable, rows);
}

} // namespace kestrevale::testing
