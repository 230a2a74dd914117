#pragma once

#include "model/DesktopEnvironment.h"
#include "model/Draft.h"
#include "model/SupabaseSession.h"
#include "model/ThreadMessage.h"
#include "services/SupabaseBackend.h"
#include "services/auth/AuthStateStream.h"
#include "services/realtime/RealtimeInvalidationSubscription.h"
#include "services/rest/MailboxSnapshot.h"
#include "services/rest/MessageKey.h"
#include "services/rest/ThreadSearchPage.h"
#include "services/rest/ThreadStateWriteRow.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kestrevale {

class NativeWebAuthenticationSession;
class SecretStore;

// What the backend's row of a draft says of its planned send.
struct HeldDraft {
    // When the control plane will send it; absent when no send of it is planned.
    std::optional<QString> scheduledFor;
};

// The backend data layer: every call to the hosted backend goes through it. Its client exists
// only when the backend is configured (URL and a non-empty public key); without it every
// operation fails with DesktopError::missingConfiguration "Supabase is not configured.", except
// signOut(), which does nothing, and authStateStream(), which ends at once.
//
// Failures of the backend client (the auth service's errors, the network's, decoding) and of the
// browser flow reach the caller unchanged.
class SupabaseClient final {
public:
    static constexpr const char *defaultStorageKey = "com.kestrevale.macos.supabase";

    // `webAuthentication` and `secretStore` must outlive the client. `gatewayTimeout` is how
    // long a read or write of the backend's data may go without any bytes moving before it
    // fails.
    SupabaseClient(DesktopEnvironment environment,
                   NativeWebAuthenticationSession &webAuthentication, SecretStore &secretStore,
                   QString storageKey = QString::fromLatin1(defaultStorageKey),
                   RealtimeTimings realtimeTimings = {},
                   std::chrono::milliseconds gatewayTimeout = PostgrestClient::defaultTimeout);
    ~SupabaseClient();
    SupabaseClient(const SupabaseClient &) = delete;
    SupabaseClient &operator=(const SupabaseClient &) = delete;

    const DesktopEnvironment &environment() const { return environment_; }
    // The backend client; null when the backend is not configured.
    SupabaseBackend *client() const { return client_.get(); }

    // The scheme followed by "://auth/callback"; none when that does not form a URL.
    std::optional<QString> redirectURL() const;

    // The stored session, renewed when it has expired; none when none is stored (no request).
    QCoro::Task<std::optional<SupabaseSession>> restoreSession() const;
    QCoro::Task<std::optional<SupabaseSession>> currentSession() const;
    // Exchanges the authorisation code of a callback that arrived by deep link.
    QCoro::Task<SupabaseSession> session(QString authCode) const;
    // Google sign-in in the browser, through to the stored session.
    QCoro::Task<SupabaseSession> signInWithGoogle() const;
    // Starts the local sign-out and returns at once; its failure is ignored, and the stored
    // session is gone whatever the network says.
    void signOut() const;
    // One value for the session as it stands, then one per change.
    std::unique_ptr<AuthStateStream> authStateStream() const;

    // The five reads of the mailbox, started together; nothing partial is returned. When reads
    // fail, the error of the first failing one in the order states, messages, accounts,
    // drafts, threads is thrown, once all five have ended.
    QCoro::Task<MailboxSnapshot> loadMailboxSnapshot() const;
    // One page of the backend's thread search. `accountID` is one linked account's identifier,
    // or exactly "all" for every account; `cursor` is the previous page's nextCursor.
    QCoro::Task<ThreadSearchPage> searchThreads(QString query, QString accountID,
                                                std::optional<QString> cursor) const;
    // Every message of one thread, oldest first, messages without a time last: read in pages
    // by key (see fetchMessagesPage), so that however the conversation changes meanwhile no
    // message that stays in it is skipped or read twice.
    QCoro::Task<QList<ThreadMessage>> fetchMessages(QString threadID) const;
    // The messages of one thread that follow `after` (from the first when none) in reading
    // order (MessageKey), at most `limit` of them. A page shorter than `limit` is the last. Each
    // page is one read under the usual reply cap that reaches the gateway at most once: a page
    // lost with its connection fails rather than being sent again by the HTTP stack.
    QCoro::Task<QList<ThreadMessage>>
    fetchMessagesPage(QString threadID, std::optional<MessageKey> after, qint64 limit) const;
    // Only the keys of the messages that follow `after`, at most `limit` of them, in reading
    // order: what tells which messages a conversation holds, at a small part of their cost.
    QCoro::Task<QList<MessageKey>>
    fetchMessageKeys(QString threadID, std::optional<MessageKey> after, qint64 limit) const;
    // The messages of one thread among `ids` that it still holds, in reading order.
    QCoro::Task<QList<ThreadMessage>> fetchMessagesWithIDs(QString threadID, QStringList ids) const;

    // Stores the draft under the session's user (not the draft's own owner); the selection
    // range stays local. Each call is one request, sent at once: the order of a draft's writes
    // is its line's to keep (the app model's DraftLine), which never has two of them out.
    QCoro::Task<> saveDraft(SupabaseSession session, Draft draft) const;
    // Deletes the draft's row. An identifier that matches no row completes like any other.
    QCoro::Task<> deleteDraft(QString id) const;
    // The backend's row of that draft now, if it holds one: what tells whether a send or a
    // planned send of it was made.
    QCoro::Task<std::optional<HeldDraft>> heldDraft(QString id) const;

    // Upserts the user's state of one thread (one row per thread and user). A snooze time the
    // row does not carry is cleared on the backend, not kept from an earlier write.
    QCoro::Task<> writeThreadState(ThreadStateWriteRow row) const;

    // Runs `onMailbox` for every "invalidate" notice on the channel "mailbox:<userID>" and
    // `onDrafts` for those on "drafts:<userID>", each channel's calls one after another. Fails
    // with the join's error (after removing both channels) when either channel cannot be joined.
    QCoro::Task<RealtimeInvalidationSubscription>
    subscribeToInvalidations(QString userID, InvalidationHandler onMailbox,
                             InvalidationHandler onDrafts) const;

    // How long a gateway request may go without bytes moving before it fails.
    std::chrono::milliseconds gatewayTimeout() const { return gatewayTimeout_; }

private:
    SupabaseBackend &requireClient() const;

    DesktopEnvironment environment_;
    NativeWebAuthenticationSession *webAuthentication_;
    std::unique_ptr<SupabaseBackend> client_;
    std::chrono::milliseconds gatewayTimeout_;
};

} // namespace kestrevale
