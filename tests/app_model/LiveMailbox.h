#pragma once

// A signed-in model over four inbox threads of one account, with a control plane and a gateway
// that act on them as Gmail and the backend do.

#include "app_model/AppModelHarness.h"
#include "app_model/TriageServer.h"

#include "support/BackendRowFixtures.h"

namespace kestrevale::testing {

inline QStringList idsOf(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &thread : threads)
        ids.append(thread.id);
    return ids;
}

// A signed-in model over four inbox threads of one account, newest first: a, b, c, d; the
// selection on b. The control plane and the gateway act as the server does.
struct LiveMailbox {
    LiveMailbox() {
        harness.gateway->setRows(QStringLiteral("linked_accounts"),
                                 {accountRow(QStringLiteral("acc-1"), 0)});
        harness.gateway->setRows(QStringLiteral("gmail_threads"),
                                 {threadRow(QStringLiteral("a"), minutesBefore(1)),
                                  threadRow(QStringLiteral("b"), minutesBefore(2)),
                                  threadRow(QStringLiteral("c"), minutesBefore(3)),
                                  threadRow(QStringLiteral("d"), minutesBefore(4))});
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"a", "b", "c", "d"}));
        model().setSelectedThread(QStringLiteral("b"));
        harness.controlPlane.clearRequests();
    }

    DesktopAppModel &model() { return *harness.model; }
    QList<FakeHttpRequest> sent(const QString &path) const {
        return harness.controlPlane.requestsTo(path);
    }
    QJsonObject lastBody(const QString &path) const {
        const QList<FakeHttpRequest> requests = sent(path);
        return requests.isEmpty() ? QJsonObject() : requests.last().jsonBody().toObject();
    }
    QList<QJsonObject> stateWrites() const {
        QList<QJsonObject> bodies;
        for (const FakeHttpRequest &request :
             harness.gateway->requestsTo(QStringLiteral("thread_state"))) {
            if (request.method == "POST")
                bodies.append(request.jsonBody().toObject());
        }
        return bodies;
    }

    AppModelHarness harness{HarnessMode::live};
    TriageServer server{harness};
};

} // namespace kestrevale::testing
