/*
 * A fake control plane for the model tests. The constructor registers handlers on the harness's
 * control plane for thread mutations, label edits, scheduling and cancelling. Mutation and label
 * handlers read the thread from the gateway's "gmail_threads" and "thread_state" rows, apply
 * `optimisticThread`, write the result back, and reply with the updated thread. Public settings
 * shape each reply: `delay`, `failure`, `fate`, `gate`, `scheduleFailure`, `scheduleDelay` and
 * `executeAt`. `decide` applies the fate, and `held` applies the gate. `listsAfterFullRefresh`
 * builds a separate model over the same services, to show what a full reload would list.
 */
#include "app_model/TriageServer.h"

#include "app_model/ThreadTriageEdits.h"
#include "services/rest/GmailThreadRow.h"
#include "services/rest/ThreadStateRow.h"
#include "support/BackendRowFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestrevale::testing {

// Gives a thread as one line of compact JSON, or "none", so a test can print or compare it
// readably.
std::string threadText(const std::optional<ThreadSummary> &thread) {
    if (!thread)
        return "none";
    return QJsonDocument(encodeJson(*thread).toObject())
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

namespace {

// A 200 reply with ok set and the encoded thread, the same shape for thread and label mutations.
FakeHttpReply threadReply(const ThreadSummary &thread) {
    return FakeHttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                                {QStringLiteral("thread"), encodeJson(thread)}});
}

} // namespace

TriageServer::TriageServer(AppModelHarness &harness) : harness_(harness) {
    serveMutationsAt(mutatePath());
    harness.controlPlane.on("POST", labelPath(), [this](const FakeHttpRequest &request) {
        // A set failure is answered, after `delay`, only while no fate is set. With a fate,
        // `decide` chooses the outcome instead.
        if (failure && !fate)
            return held(failure->after(delay));
        // The request is captured by value, since `act` may run inside `decide` after this
        // lambda's parameter is out of reach.
        return decide(request, [this, request] {
            const auto sent = decodeJson<ThreadLabelMutationRequest>(request.jsonBody());
            const std::optional<ThreadSummary> found = stored(sent.threadID);
            if (!found)
                return gone();
            const ThreadSummary updated = optimisticThread(*found, sent.labelID, sent.operation);
            store(updated);
            return threadReply(updated).after(delay);
        });
    });
    harness.controlPlane.on("POST", schedulePath(), [this](const FakeHttpRequest &request) {
        // The schedule failure goes out without `scheduleDelay`, held only by the gate.
        if (scheduleFailure && !fate)
            return held(*scheduleFailure);
        return decide(request, [this, request] {
            // Records the thread as scheduled. The cancel handler removes it again.
            scheduled.insert(request.jsonBody()[QStringLiteral("threadId")].toString());
            return FakeHttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                                        {QStringLiteral("executeAt"), executeAt},
                                                        {QStringLiteral("previewOnly"), false},
                                                        {QStringLiteral("scheduledActionId"),
                                                         QStringLiteral("sa-1")}})
                .after(scheduleDelay);
        });
    });
    harness.controlPlane.on("POST", cancelPath(), [this](const FakeHttpRequest &request) {
        return decide(request, [this, request] {
            scheduled.remove(request.jsonBody()[QStringLiteral("threadId")].toString());
            return FakeHttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
        });
    });
}

// When a gate is set, every reply waits on it. Otherwise the reply goes out as it is.
FakeHttpReply TriageServer::held(const FakeHttpReply &reply) const {
    return gate ? reply.heldBy(gate) : reply;
}

// Without a fate, `act` runs and its reply is gated. A refused request answers 503 without running
// `act`, so the stored thread is unchanged. A lost request runs `act`, so the store changes, but
// then drops the connection. An answered request returns the reply of `act`, delayed by the fate's
// delay.
FakeHttpReply TriageServer::decide(const FakeHttpRequest &request,
                                   const std::function<FakeHttpReply()> &act) {
    if (!fate)
        return held(act());
    const Fate chosen = fate(request);
    switch (chosen.outcome) {
    case Outcome::refused:
        return held(
            FakeHttpReply::status(503, "Gmail is unavailable.", "text/plain").after(chosen.delay));
    case Outcome::lost:
        act();
        return held(FakeHttpReply::dropConnection().after(chosen.delay));
    case Outcome::answered:
        break;
    }
    return held(act().after(chosen.delay));
}

// The thread id of every request recorded at the mutate path, in the order received, whatever the
// reply was.
QStringList TriageServer::mutatedThreads() const {
    QStringList ids;
    for (const FakeHttpRequest &request : harness_.controlPlane.requestsTo(mutatePath()))
        ids.append(request.jsonBody()[QStringLiteral("threadId")].toString());
    return ids;
}

// Registers the same handler as the label path, but decodes a thread mutation. The path parameter
// lets the handler serve other paths as well.
void TriageServer::serveMutationsAt(const QString &path) {
    harness_.controlPlane.on("POST", path, [this](const FakeHttpRequest &request) {
        if (failure && !fate)
            return held(failure->after(delay));
        return decide(request, [this, request] {
            const auto sent = decodeJson<ThreadMutationRequest>(request.jsonBody());
            const std::optional<ThreadSummary> found = stored(sent.threadID);
            if (!found)
                return gone();
            const ThreadSummary updated = optimisticThread(*found, sent.operation);
            store(updated);
            return threadReply(updated).after(delay);
        });
    });
}

// Fails the test, without stopping it, and returns an empty summary when the thread is not stored.
ThreadSummary TriageServer::thread(const QString &id) const {
    if (std::optional<ThreadSummary> found = stored(id))
        return *found;
    ADD_FAILURE() << "no thread " << id.toStdString();
    return {};
}

FakeHttpReply TriageServer::gone() {
    // Deleted in Gmail meanwhile, as the control plane answers for a thread it no longer has.
    return FakeHttpReply::status(404, "Conversation not found.", "text/plain");
}

// Later matching "thread_state" rows overwrite earlier ones, so the last one wins. The thread row
// is combined with that state, or with null when there is none.
std::optional<ThreadSummary> TriageServer::stored(const QString &id) const {
    std::optional<ThreadStateRow> state;
    for (const QJsonObject &row : harness_.gateway->rows(QStringLiteral("thread_state"))) {
        if (row[QStringLiteral("thread_id")].toString() == id)
            state =
                decodeJson<ThreadStateRow>(QJsonValue(row), JsonKeyDecoding::convertFromSnakeCase);
    }
    for (const QJsonObject &row : harness_.gateway->rows(QStringLiteral("gmail_threads"))) {
        if (row[QStringLiteral("id")].toString() == id)
            return decodeJson<GmailThreadRow>(QJsonValue(row),
                                              JsonKeyDecoding::convertFromSnakeCase)
                .threadSummary(state ? &*state : nullptr);
    }
    return std::nullopt;
}

// Writes the labels and unread count into the matching "gmail_threads" rows. It then replaces
// every "thread_state" row of the thread with a single new row built from status, pinned flag and
// snooze.
void TriageServer::store(const ThreadSummary &thread) {
    QList<QJsonObject> threads = harness_.gateway->rows(QStringLiteral("gmail_threads"));
    for (QJsonObject &row : threads) {
        if (row[QStringLiteral("id")].toString() != thread.id)
            continue;
        row[QStringLiteral("label_ids")] = QJsonArray::fromStringList(thread.labels);
        row[QStringLiteral("unread_count")] = thread.unreadCount;
    }
    harness_.gateway->setRows(QStringLiteral("gmail_threads"), std::move(threads));

    QList<QJsonObject> states;
    for (const QJsonObject &row : harness_.gateway->rows(QStringLiteral("thread_state"))) {
        if (row[QStringLiteral("thread_id")].toString() != thread.id)
            states.append(row);
    }
    QJsonObject state = stateRow(thread.id, rawValue(thread.triageStatus), thread.pinned);
    // "snoozed_until" is only written for a snoozed thread, so an unsnoozed thread gets a state
    // row without it.
    if (thread.snoozedUntil)
        state[QStringLiteral("snoozed_until")] = *thread.snoozedUntil;
    states.append(state);
    harness_.gateway->setRows(QStringLiteral("thread_state"), std::move(states));
}

// Convenience for one view. It returns the only list that `listsAfterFullRefresh` builds.
QList<ThreadSummary> TriageServer::listAfterFullRefresh(const MailboxView &view) {
    return listsAfterFullRefresh({view}).constFirst();
}

// The new model shares the harness's clients and settings but not its in-memory state. So each
// list reflects only what the services return now, after bootstrap and selecting that view.
QList<QList<ThreadSummary>> TriageServer::listsAfterFullRefresh(const QList<MailboxView> &views) {
    DesktopAppModel::Services services;
    services.supabaseClient = harness_.supabase.get();
    services.controlPlaneClient = harness_.controlPlaneClient.get();
    services.sparkleUpdater = harness_.updater.get();
    services.webAuthentication = harness_.webAuthentication.get();
    services.userDefaults = harness_.settings.get();
    services.processEnvironment = QProcessEnvironment();
    DesktopAppModel fresh(harness_.environment, std::move(services));
    awaitTask(fresh.bootstrap());
    QList<QList<ThreadSummary>> lists;
    for (const MailboxView &view : views) {
        fresh.selectMailboxView(view);
        lists.append(fresh.visibleThreads());
    }
    return lists;
}

} // namespace kestrevale::testing
