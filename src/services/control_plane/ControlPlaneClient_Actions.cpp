/*
 * Implements the control plane's mail actions and the attachment download. Each action encodes its
 * argument as JSON, posts it through postJSON under the session's bearer token, then decodes the
 * reply with decodeReply, which checks the status first. The attachment fetch instead builds a GET
 * with a query string and returns the raw body with its media type. Sessions and requests are
 * taken by value, so each coroutine holds its own copies across the await.
 */
#include "services/control_plane/ControlPlaneClient.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevale {

// The path starts with "/", so it replaces the base URL's whole path; the session is moved because
// nothing here uses it afterwards.
QCoro::Task<ThreadMutationResponse>
ControlPlaneClient::mutateThread(SupabaseSession session, ThreadMutationRequest request) const {
    const HttpReply reply = co_await postJSON(QStringLiteral("/api/actions/thread-mutate"),
                                              std::move(session), encodeJsonBytes(request));
    co_return decodeReply<ThreadMutationResponse>(reply);
}

QCoro::Task<ThreadLabelMutationResponse>
ControlPlaneClient::mutateThreadLabel(SupabaseSession session,
                                      ThreadLabelMutationRequest request) const {
    const HttpReply reply = co_await postJSON(QStringLiteral("/api/actions/thread-label"),
                                              std::move(session), encodeJsonBytes(request));
    co_return decodeReply<ThreadLabelMutationResponse>(reply);
}

QCoro::Task<ScheduleActionResponse>
ControlPlaneClient::scheduleAction(SupabaseSession session, ScheduleActionRequest request) const {
    const HttpReply reply = co_await postJSON(QStringLiteral("/api/actions/schedule"),
                                              std::move(session), encodeJsonBytes(request));
    co_return decodeReply<ScheduleActionResponse>(reply);
}

QCoro::Task<CancelScheduledActionResponse>
ControlPlaneClient::cancelScheduledAction(SupabaseSession session,
                                          CancelScheduledActionRequest request) const {
    const HttpReply reply = co_await postJSON(QStringLiteral("/api/actions/schedule/cancel"),
                                              std::move(session), encodeJsonBytes(request));
    co_return decodeReply<CancelScheduledActionResponse>(reply);
}

// The body is built by hand as a compact {"draftId": ...} object rather than through a request
// type's codec.
QCoro::Task<SendNowResponse> ControlPlaneClient::sendNow(SupabaseSession session,
                                                         QString draftID) const {
    const QJsonObject body{{QStringLiteral("draftId"), draftID}};
    const HttpReply reply =
        co_await postJSON(QStringLiteral("/api/actions/send-now"), std::move(session),
                          QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return decodeReply<SendNowResponse>(reply);
}

QCoro::Task<ListMailboxLabelsResponse>
ControlPlaneClient::listMailboxLabels(SupabaseSession session,
                                      ListMailboxLabelsRequest request) const {
    const HttpReply reply = co_await postJSON(QStringLiteral("/api/actions/mailbox-labels"),
                                              std::move(session), encodeJsonBytes(request));
    co_return decodeReply<ListMailboxLabelsResponse>(reply);
}

// The reply decodes straight into an AIPatch, with no wrapper type.
QCoro::Task<AIPatch> ControlPlaneClient::requestAIAssist(SupabaseSession session,
                                                         AIAssistRequest request) const {
    const HttpReply reply = co_await postJSON(QStringLiteral("/api/actions/ai"), std::move(session),
                                              encodeJsonBytes(request));
    co_return decodeReply<AIPatch>(reply);
}

// The two arguments are wrapped into a CalendarEventRequest here, so callers never build one.
QCoro::Task<CalendarEventResponse>
ControlPlaneClient::createCalendarEvent(SupabaseSession session, QString linkedAccountID,
                                        CalendarProposal proposal) const {
    const CalendarEventRequest request{.linkedAccountID = std::move(linkedAccountID),
                                       .proposal = std::move(proposal)};
    const HttpReply reply = co_await postJSON(QStringLiteral("/api/actions/calendar-event"),
                                              std::move(session), encodeJsonBytes(request));
    co_return decodeReply<CalendarEventResponse>(reply);
}

QCoro::Task<FetchedMessageAttachment>
ControlPlaneClient::fetchMessageAttachment(SupabaseSession session, QString linkedAccountID,
                                           QString messageID, QString attachmentID) const {
    // An unusable base URL throws DesktopError::invalidResponse here, before any request is made.
    QUrl url = resolveOrThrow(QStringLiteral("/api/actions/message-attachment"));
    // Every byte outside the unreserved set is escaped, "+" included: servers read a bare "+"
    // in a query as a space.
    const auto item = [](const char *name, const QString &value) {
        // For example, the messageId "a+b c" becomes messageId=a%2Bb%20c.
        return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    };
    const QByteArray query = item("linkedAccountId", linkedAccountID) + '&' +
                             item("messageId", messageID) + '&' +
                             item("attachmentId", attachmentID);
    // Every byte is already unreserved or percent-encoded, so StrictMode parsing takes the query
    // exactly as written.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

    // This GET goes through send directly, not postJSON, so it is not marked sent-once. It still
    // carries the bearer token and the same-origin redirect rule.
    const HttpReply reply = co_await send(authorizedRequest(url, session), "GET", QByteArray());
    // Only the status is checked, because the body is not JSON and is returned unchanged.
    requireHttpSuccess(reply, QStringLiteral("Request failed."));
    // An empty media type falls back to application/octet-stream, so mimeType is never empty.
    co_return FetchedMessageAttachment{
        .data = reply.body,
        .mimeType = reply.mediaType.isEmpty() ? QStringLiteral("application/octet-stream")
                                              : reply.mediaType,
    };
}

} // namespace kestrevale
