// The loopback fakes as one program of their own, for running the real application against a
// backend whose faults are switched from outside: the auth service, the REST gateway and
// realtime behind one address, the control plane's draft actions, and a small admin endpoint.
//
//   kestrevale_fake_backend            prints the settings to start the app with, then serves
//   kestrevale_fake_backend N          the same, with N older messages in the newest thread's
//                                      conversation (a long conversation read in pages)
//
//   KESTREVALE_SUPABASE_URL=<backend> KESTREVALE_SUPABASE_ANON_KEY=<key>
//   KESTREVALE_CONTROL_PLANE_URL=<control plane> BROWSER=<script that follows the authorize
//   redirect and hands the callback to the app> kestrevale
//
// Admin (POST unless said otherwise, on the printed admin URL):
//   /saves/answer   draft writes and reads are served (the default)
//   /saves/fail     draft writes and reads get 503, as a backend in an outage
//   /saves/hang     draft writes and reads are read and never answered
//   /saves/hold     {"ms": N}: each draft write takes effect and is answered N ms after it
//                   came, whether or not its client is still there; reads are served at once
//                   (0, or /saves/answer, serves writes at once again)
//   /saves/refuse   draft writes get 403 "the account is not linked" (not an outage); reads are
//                   served
//   /send/lose-connection-after   the next send goes out, then its connection closes
//   /send/hang      the next send goes out and is never answered
//   /send/answer    sends are answered again
//   /send/refuse    the next send is refused (the control plane answers with an error)
//   /send/hold      answers to sends wait (the mail goes out at once) until /send/release
//   /send/release   the held answers go, and sends are answered at once again
//   /send/linger    {"ms": N}: a sent draft's row stays N ms before the control plane removes
//                   it (0, the default, removes it at once)
//   /auth/user      {"id": "...", "email": "..."}: whoever signs in next is this user (the
//                   fake's own user when the body is empty); draft rows are not kept apart
//                   by user
//   /search/too-much  the next search is answered with more bytes than a reply may hold
//   /search/slow    {"ms": N}: every search is answered N ms late (0 answers at once again)
//   /search/fail    every search is answered 500 "search is down" (after its delay)
//   /search/answer  searches are answered again
//   /release/offer  {"version": "9.9.0", "ms": N}: the release check finds that version,
//                   answered N ms late (no version: none is found)
//   GET /state      the backend's drafts, the mails sent, the planned sends, each thread's
//                   labels and how many times the mailbox was read, as JSON
//   and the conversations' switches of ConversationAdmin.h (a message removed, an older one
//   imported, pages failed, a mailbox notice).

#include "support/BackendRowFixtures.h"
#include "support/FakeAuthServer.h"
#include "support/FakeBackendRouter.h"
#include "support/FakeControlPlane.h"
#include "support/FakeHttpServer.h"
#include "support/FakeRealtimeServer.h"
#include "support/FakeRestGateway.h"
#include "support/fake_backend/ConversationAdmin.h"

#include "model/Json.h"
#include "model/ThreadLabelMutationRequest.h"
#include "services/ReplySizeLimit.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace {

QJsonObject labelJson(const QString &id, const QString &name) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("type"), QStringLiteral("user")}};
}

// The thread as the control plane answers for it: its row in the REST gateway's names turned
// into the control plane's.
QJsonObject threadJson(const QJsonObject &row) {
    return QJsonObject{
        {QStringLiteral("id"), row[QStringLiteral("id")]},
        {QStringLiteral("linkedAccountId"), row[QStringLiteral("linked_account_id")]},
        {QStringLiteral("providerThreadId"), row[QStringLiteral("provider_thread_id")]},
        {QStringLiteral("subject"), row[QStringLiteral("subject")]},
        {QStringLiteral("snippet"), row[QStringLiteral("snippet")]},
        {QStringLiteral("participants"), row[QStringLiteral("participants")]},
        {QStringLiteral("unreadCount"), row[QStringLiteral("unread_count")]},
        {QStringLiteral("messageCount"), row[QStringLiteral("message_count")]},
        {QStringLiteral("lastMessageAt"), row[QStringLiteral("last_message_at")]},
        {QStringLiteral("labels"), row[QStringLiteral("label_ids")]},
        {QStringLiteral("triageStatus"),
         row[QStringLiteral("label_ids")].toArray().contains(QStringLiteral("INBOX"))
             ? QStringLiteral("pending")
             : QStringLiteral("done")},
        {QStringLiteral("pinned"), false},
    };
}

// The stored conversation `id` changed by `change` (its labels), answered with the thread as it
// now stands.
FakeHttpReply
changeThread(FakeRestGateway &gateway, const QString &id,
             const std::function<void(QStringList &labels, QJsonObject &row)> &change) {
    QList<QJsonObject> threads = gateway.rows(QStringLiteral("gmail_threads"));
    for (QJsonObject &row : threads) {
        if (row[QStringLiteral("id")].toString() != id)
            continue;
        QStringList labels = row[QStringLiteral("label_ids")].toVariant().toStringList();
        change(labels, row);
        row[QStringLiteral("label_ids")] = QJsonArray::fromStringList(labels);
        const QJsonObject thread = threadJson(row);
        gateway.setRows(QStringLiteral("gmail_threads"), std::move(threads));
        return FakeHttpReply::json(
            200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("thread"), thread}});
    }
    return FakeHttpReply::status(404, "Conversation not found.", "text/plain");
}

// Gmail's side of a conversation action: the stored row takes the operation's labels.
FakeHttpReply mutateThread(FakeRestGateway &gateway, const QJsonObject &body) {
    const QString operation = body[QStringLiteral("operation")].toString();
    return changeThread(
        gateway, body[QStringLiteral("threadId")].toString(),
        [&operation](QStringList &labels, QJsonObject &row) {
            const auto add = [&labels](const QString &label) {
                if (!labels.contains(label))
                    labels.append(label);
            };
            if (operation == u"archive" || operation == u"trash" || operation == u"mark_spam")
                labels.removeAll(QStringLiteral("INBOX"));
            if (operation == u"unarchive" || operation == u"untrash" || operation == u"unspam")
                add(QStringLiteral("INBOX"));
            if (operation == u"trash")
                add(QStringLiteral("TRASH"));
            if (operation == u"untrash")
                labels.removeAll(QStringLiteral("TRASH"));
            if (operation == u"mark_spam")
                add(QStringLiteral("SPAM"));
            if (operation == u"unspam")
                labels.removeAll(QStringLiteral("SPAM"));
            if (operation == u"star")
                add(QStringLiteral("STARRED"));
            if (operation == u"unstar")
                labels.removeAll(QStringLiteral("STARRED"));
            if (operation == u"mark_read")
                row[QStringLiteral("unread_count")] = 0;
            if (operation == u"mark_unread")
                row[QStringLiteral("unread_count")] = 1;
        });
}

// Gmail's side of a label added, removed or moved to: the stored row takes the label (a move
// also leaves the inbox).
FakeHttpReply labelThread(FakeRestGateway &gateway, const ThreadLabelMutationRequest &request) {
    return changeThread(gateway, request.threadID, [&request](QStringList &labels, QJsonObject &) {
        labels.removeAll(request.labelID);
        if (request.operation == ThreadLabelMutationOperation::move)
            labels.removeAll(QStringLiteral("INBOX"));
        if (request.operation != ThreadLabelMutationOperation::remove)
            labels.append(request.labelID);
    });
}

void seed(FakeRestGateway &gateway, FakeHttpServer &controlPlane, int olderMessages) {
    gateway.setRows(QStringLiteral("linked_accounts"), {accountRow(QStringLiteral("acc-1"), 0)});
    QList<QJsonObject> threads;
    QList<QJsonObject> messages;
    for (int i = 1; i <= 12; ++i) {
        const QString thread = QStringLiteral("t%1").arg(i);
        QJsonObject row = threadRow(thread, minutesBefore(5 * i));
        if (i == 1)
            row.insert(QStringLiteral("message_count"), olderMessages + 1);
        threads.append(row);
        messages.append(messageRow(QStringLiteral("m%1").arg(i), thread, minutesBefore(5 * i)));
    }
    for (int number = 0; number < olderMessages; ++number) {
        QJsonObject row = messageRow(QStringLiteral("t1-older-%1").arg(number),
                                     QStringLiteral("t1"), minutesBefore(100 + number));
        row.insert(QStringLiteral("html_body"),
                   QStringLiteral("<p>Message %1 of the long conversation, counted from the "
                                  "oldest.</p>")
                       .arg(olderMessages - number));
        messages.append(row);
    }
    gateway.setRows(QStringLiteral("gmail_threads"), threads);
    gateway.setRows(QStringLiteral("gmail_messages"), messages);
    gateway.setRows(QStringLiteral("drafts"), {});
    controlPlane.on(
        "POST", QStringLiteral("/api/actions/mailbox-labels"),
        FakeHttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                             {QStringLiteral("labels"),
                                              QJsonArray{labelJson(QStringLiteral("L1"),
                                                                   QStringLiteral("Receipts"))}}}));
    controlPlane.on("POST", QStringLiteral("/api/actions/thread-mutate"),
                    [&gateway](const FakeHttpRequest &request) {
                        return mutateThread(gateway, request.jsonBody().toObject());
                    });
    controlPlane.on("POST", QStringLiteral("/api/actions/thread-label"),
                    [&gateway](const FakeHttpRequest &request) {
                        return labelThread(
                            gateway, decodeJson<ThreadLabelMutationRequest>(request.jsonBody()));
                    });
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);

    FakeAuthServer auth;
    FakeRealtimeServer realtime;
    FakeHttpServer controlPlane;
    FakeHttpServer admin;
    if (!auth.listen() || !realtime.listen() || !controlPlane.listen() || !admin.listen()) {
        std::fprintf(stderr, "could not listen on loopback\n");
        return 1;
    }
    FakeBackendRouter router(auth.http().port(), realtime.port());
    if (!router.listen()) {
        std::fprintf(stderr, "could not listen on loopback\n");
        return 1;
    }
    // Every token the auth service issued is accepted, as the hosted project does.
    FakeRestGateway gateway(auth.http(), auth.publicKey());
    gateway.setAccessTokenCheck([](const QString &token) { return !token.isEmpty(); });
    FakeControlPlane actions(controlPlane, gateway);
    const QStringList arguments = app.arguments();
    seed(gateway, controlPlane, arguments.size() > 1 ? arguments.at(1).toInt() : 0);

    const QString drafts = QStringLiteral("drafts");
    const auto done = [] { return FakeHttpReply::json(200, R"({"ok":true})"); };
    const QString draftWrites = QStringLiteral("/rest/v1/drafts");
    admin.on("POST", QStringLiteral("/saves/answer"), [&](const FakeHttpRequest &) {
        gateway.clearFailure(drafts);
        gateway.server().clearFailNext("POST", draftWrites);
        gateway.delayTable(drafts, std::chrono::milliseconds(0));
        return done();
    });
    admin.on("POST", QStringLiteral("/saves/hold"), [&](const FakeHttpRequest &request) {
        const auto hold =
            std::chrono::milliseconds(request.jsonBody()[QStringLiteral("ms")].toInteger());
        gateway.delayTable(drafts, [hold](const FakeHttpRequest &each) {
            return each.method == "POST" ? hold : std::chrono::milliseconds(0);
        });
        return done();
    });
    admin.on("POST", QStringLiteral("/saves/refuse"), [&](const FakeHttpRequest &) {
        gateway.server().clearFailNext("POST", draftWrites);
        gateway.server().failNext(
            "POST", draftWrites,
            gatewayError(403, QStringLiteral("42501"), QStringLiteral("the account is not linked")),
            std::numeric_limits<int>::max());
        return done();
    });
    admin.on("POST", QStringLiteral("/saves/fail"), [&](const FakeHttpRequest &) {
        gateway.failTable(drafts, gatewayError(503, QStringLiteral("XX000"),
                                               QStringLiteral("database unavailable")));
        return done();
    });
    admin.on("POST", QStringLiteral("/saves/hang"), [&](const FakeHttpRequest &) {
        gateway.failTable(drafts, FakeHttpReply::never());
        return done();
    });
    admin.on("POST", QStringLiteral("/send/lose-connection-after"), [&](const FakeHttpRequest &) {
        actions.setSendFault(FakeControlPlane::SendFault::loseConnectionAfterSending, 1);
        return done();
    });
    admin.on("POST", QStringLiteral("/send/hang"), [&](const FakeHttpRequest &) {
        actions.setSendFault(FakeControlPlane::SendFault::hangAfterSending, 1);
        return done();
    });
    admin.on("POST", QStringLiteral("/send/refuse"), [&](const FakeHttpRequest &) {
        actions.setSendFault(FakeControlPlane::SendFault::refuse, 1);
        return done();
    });
    std::shared_ptr<FakeHttpGate> sendGate;
    admin.on("POST", QStringLiteral("/send/hold"), [&](const FakeHttpRequest &) {
        if (!sendGate) {
            sendGate = std::make_shared<FakeHttpGate>();
            actions.holdSendAnswers(sendGate);
        }
        return done();
    });
    admin.on("POST", QStringLiteral("/send/release"), [&](const FakeHttpRequest &) {
        actions.holdSendAnswers(nullptr);
        if (const std::shared_ptr<FakeHttpGate> held = std::exchange(sendGate, nullptr))
            held->open();
        return done();
    });
    admin.on("POST", QStringLiteral("/send/linger"), [&](const FakeHttpRequest &request) {
        actions.setSentRowLinger(
            std::chrono::milliseconds(request.jsonBody()[QStringLiteral("ms")].toInteger()));
        return done();
    });
    admin.on("POST", QStringLiteral("/auth/user"), [&](const FakeHttpRequest &request) {
        const QJsonObject body = request.jsonBody().toObject();
        FakeAuthServer::User user;
        if (body[QStringLiteral("id")].isString())
            user = {.id = body[QStringLiteral("id")].toString(),
                    .email = body[QStringLiteral("email")].toString()};
        auth.setUser(user);
        return done();
    });
    admin.on("POST", QStringLiteral("/send/answer"), [&](const FakeHttpRequest &) {
        actions.setSendFault(FakeControlPlane::SendFault::none);
        return done();
    });
    admin.on("POST", QStringLiteral("/search/too-much"), [&](const FakeHttpRequest &) {
        gateway.failNext(
            QStringLiteral("rpc/search_threads"),
            FakeHttpReply::sized(200, QByteArray("[{\"id\":\""), ReplySizeLimit::defaultBytes + 1));
        return done();
    });
    admin.on("POST", QStringLiteral("/search/fail"), [&](const FakeHttpRequest &) {
        gateway.failTable(QStringLiteral("rpc/search_threads"),
                          gatewayError(500, QStringLiteral("XX000"), "search is down"));
        return done();
    });
    admin.on("POST", QStringLiteral("/search/answer"), [&](const FakeHttpRequest &) {
        gateway.clearFailure(QStringLiteral("rpc/search_threads"));
        return done();
    });
    admin.on("POST", QStringLiteral("/search/slow"), [&](const FakeHttpRequest &request) {
        gateway.delayTable(
            QStringLiteral("rpc/search_threads"),
            std::chrono::milliseconds(request.jsonBody()[QStringLiteral("ms")].toInteger()));
        return done();
    });
    admin.on("POST", QStringLiteral("/release/offer"), [&](const FakeHttpRequest &request) {
        const QJsonObject body = request.jsonBody().toObject();
        const QString version = body[QStringLiteral("version")].toString();
        const auto wait = std::chrono::milliseconds(body[QStringLiteral("ms")].toInteger());
        FakeHttpReply release =
            version.isEmpty()
                ? FakeHttpReply::status(404)
                : FakeHttpReply::json(
                      200,
                      QJsonObject{{QStringLiteral("version"), version},
                                  {QStringLiteral("currentVersion"), QStringLiteral("1.0.0")},
                                  {QStringLiteral("date"), QStringLiteral("2026-03-01T10:00:00Z")},
                                  {QStringLiteral("body"), QStringLiteral("Faster search.")}});
        controlPlane.on("GET", QStringLiteral("/api/desktop/native/releases/latest"),
                        release.after(wait));
        return done();
    });
    admin.on("GET", QStringLiteral("/state"), [&](const FakeHttpRequest &) {
        QJsonArray stored;
        for (const QJsonObject &row : gateway.rows(drafts))
            stored.append(row);
        QJsonArray sent;
        for (const QJsonObject &row : actions.sentMails())
            sent.append(row);
        QJsonObject threadLabels;
        for (const QJsonObject &row : gateway.rows(QStringLiteral("gmail_threads")))
            threadLabels.insert(row[QStringLiteral("id")].toString(),
                                row[QStringLiteral("label_ids")]);
        QJsonArray scheduled;
        for (const QString &id : actions.scheduledDrafts())
            scheduled.append(id);
        return FakeHttpReply::json(
            200, QJsonObject{
                     {QStringLiteral("drafts"), stored},
                     {QStringLiteral("sent"), sent},
                     {QStringLiteral("scheduled"), scheduled},
                     {QStringLiteral("threadLabels"), threadLabels},
                     {QStringLiteral("cancellations"), actions.cancellations()},
                     {QStringLiteral("mailboxReads"),
                      int(gateway.requestsTo(QStringLiteral("gmail_threads")).size())},
                 });
    });

    addConversationAdmin(admin, gateway, realtime);

    QTextStream out(stdout);
    out << "KESTREVALE_SUPABASE_URL=" << router.url().toString() << '\n'
        << "KESTREVALE_SUPABASE_ANON_KEY=" << auth.publicKey() << '\n'
        << "KESTREVALE_CONTROL_PLANE_URL=" << controlPlane.url().toString() << '\n'
        << "ADMIN_URL=" << admin.url().toString() << '\n';
    out.flush();
    return app.exec();
}
