#pragma once

// The whole application in live mode over the loopback fakes, driven by keys as a user drives
// it: sign-in in the browser with the callback handed over by a second start of the real
// program, the mailbox, a realtime notice that brings a new thread, archive and undo, a move to
// a label, a reply typed and sent, a search with a second page, a refresh and sign-out. A fault
// plan makes the services fail along the way; each step then checks that the app recovers.

#include "app_model/AppModelHarness.h"
#include "app_model/TriageServer.h"
#include "platform/SingleInstanceHandoff.h"
#include "shell/KestrevaleMacApp.h"

#include <QTemporaryDir>

#include <memory>

namespace kestrevale::testing {

// What goes wrong during a run; nothing by default.
struct LiveFaultPlan {
    // The realtime socket goes down without a close handshake before the notice arrives.
    bool dropRealtime = false;
    // The snapshot read that the notice starts loses its connection.
    bool dropSnapshotRead = false;
    // The first archive is answered with a server error.
    bool failArchive = false;
    // The first send is never answered.
    bool stallSend = false;
    // The backend refuses draft saves while a reply is typed; the user quits and starts again
    // once it is back.
    bool draftOutage = false;
    // The next send is carried out, then its connection closes before any reply byte.
    bool closeAfterSend = false;

    static LiveFaultPlan everything() { return {true, true, true, true, true, true}; }
};

// One request to the backend (auth and data) or the control plane, in arrival order across
// both.
struct LiveRequest {
    enum class Service { backend, controlPlane };

    Service service;
    FakeHttpRequest request;

    // "GET /rest/v1/gmail_threads", "POST /api/actions/thread-mutate".
    QString line() const;
};

class LiveStory {
public:
    // The client's time-outs in this run, as long as the machine needs to answer in time; the
    // stalled send waits for the control plane's.
    inline static const std::chrono::milliseconds controlPlaneTimeout =
        scaledDeadline(std::chrono::milliseconds(3000));
    inline static const std::chrono::milliseconds gatewayTimeout =
        scaledDeadline(std::chrono::milliseconds(5000));
    // The label the move picks, and what the search looks for (27 threads match).
    static constexpr const char *moveLabelID = "L2";
    static constexpr const char *moveLabelName = "Travel";
    static constexpr const char *searchTerm = "invoice";
    static constexpr int matchingThreads = 27;

    explicit LiveStory(LiveFaultPlan faults = {});
    ~LiveStory();

    // The steps, in order; each starts where the one before left the app.
    void signIn();
    void receiveNewThread();
    void archiveAndUndo();
    void moveToLabel();
    void replyAndSend();
    void searchAndLoadMore();
    void refreshAndCompareWithServer();
    // Only with a draft outage planned: a reply typed while saves fail, a quit, and a start.
    void writeThroughOutageAndRestart();
    void signOut();

    DesktopAppModel &model() const { return app->model(); }
    // What the status line on screen tells the user: the workspace's, or the sign-in screen's.
    QString shownStatus() const;
    // The requests from `first` on whose line starts with `prefix`.
    QList<FakeHttpRequest> requestsStartingWith(const QString &prefix, qsizetype first = 0) const;

    const LiveFaultPlan faults;
    AppModelHarness services{HarnessMode::live};
    TriageServer triage{services};
    QTemporaryDir runtimeDir;
    QTemporaryDir configDir;
    std::unique_ptr<SingleInstanceHandoff> handoff;
    std::unique_ptr<KestrevaleMacApp> app;
    QList<LiveRequest> requests;

    // What the steps did, for the comparison afterwards.
    QString callbackLink;
    int secondInstanceExit = -1;
    QString accessToken;
    QString archivedID;
    QString movedID;
    QString repliedID;
    QString draftID;
    QString typedReply;
    // The backend's rows of the drafts the control plane sent, as it sent them.
    QList<QJsonObject> sentDrafts;
    QString outageDraftID;
    QString typedDuringOutage;
    // Where in `requests` each step began.
    qsizetype noticeStart = 0;
    qsizetype replyStart = 0;
    qsizetype searchStart = 0;
    qsizetype signOutStart = 0;

private:
    std::chrono::steady_clock::time_point lastKeyAt;
    void seedServer();
    // The application over the services, as a start of the program makes it.
    void makeApp();
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString &text);
    // The user stops typing for a moment, as before a new command.
    void pauseAfterTyping();
    void click(QWidget *widget);
    // Opens a reply on the selected conversation with the keyboard in its body.
    void openReply();
    int runSecondInstance(const QString &link);
    // Waits for a refresh started now to end; false when none ended in time.
    bool waitForRefresh(const std::function<void()> &start);
    QWindow *window() const;
};

} // namespace kestrevale::testing
