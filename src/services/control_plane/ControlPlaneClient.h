#pragma once

#include "model/AIAssistRequest.h"
#include "model/CancelScheduledActionRequest.h"
#include "model/DesktopEnvironment.h"
#include "model/DesktopUpdateInfo.h"
#include "model/ListMailboxLabelsRequest.h"
#include "model/ScheduleActionRequest.h"
#include "model/SupabaseSession.h"
#include "model/ThreadLabelMutationRequest.h"
#include "model/ThreadMutationRequest.h"
#include "services/HttpExchange.h"
#include "services/control_plane/CalendarEventResponse.h"
#include "services/control_plane/CancelScheduledActionResponse.h"
#include "services/control_plane/FetchedMessageAttachment.h"
#include "services/control_plane/SendNowResponse.h"

#include <QCoroTask>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kestrevale {

class NativeWebAuthenticationSession;

// The one road to the control plane: mail actions, AI assist, calendar events, inline
// attachments, label lists and the release feed.
//
// Every operation is one request, sent once: nothing is retried, cached or re-authorised. A
// reply that is not HTTP fails with DesktopError::invalidResponse, a status outside 200-299
// with DesktopError::requestFailed carrying the body's text, a body that does not decode with
// the decoder's JsonDecodingError, and a failure of the network itself with
// NetworkTransportError. Replies are decoded after converting their keys from snake case, so
// the server may answer in either spelling.
//
// The client holds no mutable state; any number of operations may run at once. It does not own
// the network manager, which must outlive every operation in flight.
class ControlPlaneClient {
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(60);

    // `timeout` is how long a request may go without any bytes moving before it fails.
    ControlPlaneClient(DesktopEnvironment environment, QNetworkAccessManager &network,
                       std::chrono::milliseconds timeout = defaultTimeout);

    const DesktopEnvironment &environment() const { return environment_; }
    // How long a request may go without any bytes moving before it fails.
    std::chrono::milliseconds timeout() const { return timeout_; }

    // Resolves `path` against the configured base as a relative reference: "/api/x" replaces
    // the base's whole path, "api/x" only its last segment; the base's query and fragment are
    // dropped. None when that gives no URL with a scheme and a host.
    std::optional<QUrl> requestURL(const QString &path) const;

    // Mail actions, each a POST with the session's bearer token.
    QCoro::Task<ThreadMutationResponse> mutateThread(SupabaseSession session,
                                                     ThreadMutationRequest request) const;
    QCoro::Task<ThreadLabelMutationResponse>
    mutateThreadLabel(SupabaseSession session, ThreadLabelMutationRequest request) const;
    QCoro::Task<ScheduleActionResponse> scheduleAction(SupabaseSession session,
                                                       ScheduleActionRequest request) const;
    QCoro::Task<CancelScheduledActionResponse>
    cancelScheduledAction(SupabaseSession session, CancelScheduledActionRequest request) const;
    QCoro::Task<SendNowResponse> sendNow(SupabaseSession session, QString draftID) const;
    QCoro::Task<ListMailboxLabelsResponse>
    listMailboxLabels(SupabaseSession session, ListMailboxLabelsRequest request) const;
    QCoro::Task<AIPatch> requestAIAssist(SupabaseSession session, AIAssistRequest request) const;
    QCoro::Task<CalendarEventResponse> createCalendarEvent(SupabaseSession session,
                                                           QString linkedAccountID,
                                                           CalendarProposal proposal) const;

    // The raw bytes of one attachment, as the server sent them.
    QCoro::Task<FetchedMessageAttachment> fetchMessageAttachment(SupabaseSession session,
                                                                 QString linkedAccountID,
                                                                 QString messageID,
                                                                 QString attachmentID) const;

    // The published release when it is newer than `currentVersion`, with its currentVersion set
    // to ours; none when it is not newer or when nothing is published (404). Needs no session.
    QCoro::Task<std::optional<DesktopUpdateInfo>>
    fetchLatestDesktopRelease(QString currentVersion) const;

    // Links another Gmail mailbox: opens the control plane's Google connection page in the
    // browser with the session's access token and our return address, and reads the callback.
    // Returns the linked account the callback names, or none when it names none. Fails with
    // DesktopError::requestFailed for a callback that carries an error or is not a mailbox
    // connection; the browser flow's own failures (cancellation included) pass on unchanged.
    QCoro::Task<std::optional<QString>>
    connectGoogleMailbox(SupabaseSession session,
                         NativeWebAuthenticationSession &webAuthentication) const;

    // Compares dotted version numbers position by position, a missing position counting as 0;
    // pieces that are not plain (optionally signed) 64-bit integers are left out.
    static bool isVersion(const QString &candidate, const QString &newerThan);

private:
    // The URL for `path`, or DesktopError::invalidResponse.
    QUrl resolveOrThrow(const QString &path) const;
    // A request carrying the bearer token: refused for plain HTTP to a host outside the
    // loopback range, and allowed to follow redirects to its own origin only.
    QNetworkRequest authorizedRequest(const QUrl &url, const SupabaseSession &session) const;

    QCoro::Task<HttpReply> postJSON(QString path, SupabaseSession session, QByteArray body) const;
    // The shared exchange (HttpExchange.h) over this client's network manager.
    QCoro::Task<HttpReply> send(QNetworkRequest request, QByteArray method, QByteArray body) const;

    template <typename Response> static Response decodeReply(const HttpReply &reply);

    DesktopEnvironment environment_;
    QNetworkAccessManager *network_;
    std::chrono::milliseconds timeout_;
};

template <typename Response> Response ControlPlaneClient::decodeReply(const HttpReply &reply) {
    requireHttpSuccess(reply, QStringLiteral("Request failed."));
    return decodeJson<Response>(reply.body, JsonKeyDecoding::convertFromSnakeCase);
}

} // namespace kestrevale
