#pragma once

// The server side of triage for app model tests: the control plane's thread, label and schedule
// actions applied to the REST gateway's rows, so that a fresh snapshot reads what the actions
// left, as with the hosted services.

#include "app_model/AppModelHarness.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrevale::testing {

// The thread as one line of JSON, for a failure's message; "none" without one.
std::string threadText(const std::optional<ThreadSummary> &thread);

class TriageServer {
public:
    explicit TriageServer(AppModelHarness &harness);

    // The thread as a fresh snapshot reads it.
    ThreadSummary thread(const QString &id) const;
    // The same, none once Gmail deleted it.
    std::optional<ThreadSummary> stored(const QString &id) const;
    static FakeHttpReply gone();
    // Writes the thread's labels, unread count and own state back into the rows.
    void store(const ThreadSummary &thread);

    // Carries out thread mutations posted to `path` as well, as a control plane that moved its
    // action does.
    void serveMutationsAt(const QString &path);

    // The conversations the thread mutations asked for so far were about, in the order asked.
    QStringList mutatedThreads() const;

    // The visible list of a second model that signs in and loads the mailbox afresh.
    QList<ThreadSummary> listAfterFullRefresh(const MailboxView &view = MailboxView::inbox());
    // The same for several views, read by one such model.
    QList<QList<ThreadSummary>> listsAfterFullRefresh(const QList<MailboxView> &views);

    static QString mutatePath() { return QStringLiteral("/api/actions/thread-mutate"); }
    static QString labelPath() { return QStringLiteral("/api/actions/thread-label"); }
    static QString schedulePath() { return QStringLiteral("/api/actions/schedule"); }
    static QString cancelPath() { return QStringLiteral("/api/actions/schedule/cancel"); }

    // How one action request fares: answered, refused before Gmail acts (and so changing
    // nothing), or carried out with its answer lost on the way back; after a delay.
    enum class Outcome { answered, refused, lost };
    struct Fate {
        Outcome outcome = Outcome::answered;
        std::chrono::milliseconds delay{0};
    };
    // When set, decides the fate of every thread, label, schedule and cancel request, in place
    // of `failure`, `scheduleFailure` and the delays below.
    std::function<Fate(const FakeHttpRequest &)> fate;

    // When set, the answer to every thread, label, schedule and cancel request waits for it to
    // open; what the request does to Gmail is done as it arrives.
    std::shared_ptr<FakeHttpGate> gate;

    // When set, the thread and label actions answer with this and change nothing.
    std::optional<FakeHttpReply> failure;
    // When set, the schedule action answers with this and schedules nothing.
    std::optional<FakeHttpReply> scheduleFailure;
    // How long the thread and label actions take to answer.
    std::chrono::milliseconds delay{0};
    // How long the schedule action takes to answer.
    std::chrono::milliseconds scheduleDelay{0};
    // The time the schedule action names, whatever the phrase.
    QString executeAt = QStringLiteral("2026-03-02T08:00:00Z");
    // Scheduled unsnoozes by thread, taken away by a cancellation.
    QSet<QString> scheduled;

private:
    // The reply to an action that `act` carries out, as its fate (if any) decides.
    FakeHttpReply decide(const FakeHttpRequest &request, const std::function<FakeHttpReply()> &act);
    // The reply, held by the gate when there is one.
    FakeHttpReply held(const FakeHttpReply &reply) const;

    AppModelHarness &harness_;
};

} // namespace kestrevale::testing
