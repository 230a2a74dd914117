#include "LiveStory.h"

#include "app_model/UnsavedDraftFile.h"
#include "design/AppButton.h"
#include "design/AppText.h"
#include "keyboard/EventMonitor.h"
#include "shell/AuthView.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/BackendRowFixtures.h"
#include "workspace/common/PlainButton.h"
#include "workspace/list/ThreadListPane.h"
#include "workspace/rail/MailboxRail.h"
#include "workspace/rail/RailPlainButton.h"
#include "workspace/shell/WorkspaceStatusLine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace kestrevale::testing {

namespace {

const QString threadsTable = QStringLiteral("gmail_threads");
const QString messagesTable = QStringLiteral("gmail_messages");
const QString sendPath = QStringLiteral("/api/actions/send-now");
const QString signedIn = QStringLiteral("Signed in.");
const QString inboxUpdated = QStringLiteral("Inbox updated.");
const QString sent = QStringLiteral("Draft sent through the control plane.");
const QString archiveFailure = QStringLiteral("Gmail did not answer in time.");

QJsonObject labelJson(const QString &id, const QString &name) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("type"), QStringLiteral("user")}};
}

QJsonObject conversation(const QString &id, int minutesAgo, const QString &subject, bool unread,
                         bool starred = false) {
    QJsonObject row = threadRow(id, minutesBefore(minutesAgo));
    row[QStringLiteral("subject")] = subject;
    row[QStringLiteral("unread_count")] = unread ? 1 : 0;
    QJsonArray labels{QStringLiteral("INBOX")};
    if (unread)
        labels.append(QStringLiteral("UNREAD"));
    if (starred)
        labels.append(QStringLiteral("STARRED"));
    row[QStringLiteral("label_ids")] = labels;
    return row;
}

bool shows(const DesktopAppModel &model, const QString &id) {
    return model.visibleThreadIndex(id).has_value();
}

QString selectedID(const DesktopAppModel &model) {
    const std::optional<ThreadSummary> selected = model.selectedThread();
    return selected ? selected->id : QString();
}

// One conversation as compared: identifier, labels as a set, unread count, star, triage.
QString describeThread(const ThreadSummary &thread) {
    QStringList labels = thread.labels;
    labels.sort();
    labels.removeDuplicates();
    return QStringLiteral("%1 [%2] unread=%3 starred=%4 %5")
        .arg(thread.id, labels.join(QLatin1Char(',')))
        .arg(thread.unreadCount)
        .arg(thread.labels.contains(QStringLiteral("STARRED")) ? QStringLiteral("yes")
                                                               : QStringLiteral("no"))
        .arg(rawValue(thread.triageStatus));
}

} // namespace

QString LiveRequest::line() const {
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
}

LiveStory::LiveStory(LiveFaultPlan plan) : faults(plan) {
    // The browser only records where it was sent: the test plays the user in it.
    services.browserCompletes = false;
    services.makeClients(controlPlaneTimeout, gatewayTimeout);
    seedServer();
    QObject::connect(&services.auth.http(), &FakeHttpServer::requestReceived,
                     [this](const FakeHttpRequest &request) {
                         requests.append({LiveRequest::Service::backend, request});
                     });
    QObject::connect(&services.controlPlane, &FakeHttpServer::requestReceived,
                     [this](const FakeHttpRequest &request) {
                         requests.append({LiveRequest::Service::controlPlane, request});
                     });

    // The first instance listens where a second start in the same runtime directory looks.
    EXPECT_TRUE(runtimeDir.isValid());
    EXPECT_TRUE(configDir.isValid());
    QFile::setPermissions(runtimeDir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    handoff = std::make_unique<SingleInstanceHandoff>(
        QDir(runtimeDir.path()).filePath(QStringLiteral("kestrevale-handoff")));
    EXPECT_TRUE(handoff->listen());
    makeApp();
}

void LiveStory::makeApp() {
    KestrevaleMacApp::Options options = appOptionsOver(services);
    options.services.urlOpener = [this](const QUrl &url) {
        services.pagesOpened.append(url);
        return true;
    };
    app = std::make_unique<KestrevaleMacApp>(std::move(options));
    QObject::connect(handoff.get(), &SingleInstanceHandoff::urlReceived, app.get(),
                     &KestrevaleMacApp::openURL);
}

LiveStory::~LiveStory() {
    app.reset();
    // The model cancels its waiting tasks as it goes; they end on the next turn of the loop.
    QCoreApplication::processEvents();
}

void LiveStory::seedServer() {
    FakeRestGateway &gateway = *services.gateway;
    gateway.setRows(QStringLiteral("linked_accounts"), {accountRow(QStringLiteral("acc-1"), 0)});
    // 27 invoices among 30 conversations, ten minutes apart, each with a message; some unread,
    // some starred.
    QList<QJsonObject> threads;
    QList<QJsonObject> messages;
    for (int index = 1; index <= 30; ++index) {
        const QString id = QStringLiteral("t%1").arg(index, 2, 10, QLatin1Char('0'));
        const QString subject = index <= matchingThreads
                                    ? QStringLiteral("Invoice %1 from Northwind").arg(index)
                                    : QStringLiteral("Team offsite, part %1").arg(index);
        threads.append(conversation(id, index * 10, subject, index % 3 != 0, index % 4 == 0));
        messages.append(messageRow(QStringLiteral("m-") + id, id, minutesBefore(index * 10)));
    }
    gateway.setRows(threadsTable, std::move(threads));
    gateway.setRows(messagesTable, std::move(messages));
    gateway.setRows(QStringLiteral("drafts"), {});
    gateway.setRows(QStringLiteral("thread_state"), {});

    services.controlPlane.on(
        "POST", AppModelHarness::labelsPath(),
        FakeHttpReply::json(
            200,
            QJsonObject{{QStringLiteral("ok"), true},
                        {QStringLiteral("labels"),
                         QJsonArray{labelJson(QStringLiteral("L1"), QStringLiteral("Receipts")),
                                    labelJson(QString::fromLatin1(moveLabelID),
                                              QString::fromLatin1(moveLabelName))}}}));
    // The send delivers the draft the backend holds and files the sent message in its thread.
    services.controlPlane.on("POST", sendPath, [this](const FakeHttpRequest &request) {
        const qsizetype sends = services.controlPlane.requestsTo(sendPath).size();
        if (faults.stallSend && sends == 1)
            return FakeHttpReply::never();
        const QString id = request.jsonBody()[QStringLiteral("draftId")].toString();
        QString threadID;
        // Sent, the draft leaves the backend's drafts.
        QList<QJsonObject> drafts = services.gateway->rows(QStringLiteral("drafts"));
        for (const QJsonObject &row : std::as_const(drafts)) {
            if (row[QStringLiteral("id")].toString() == id) {
                threadID = row[QStringLiteral("thread_id")].toString();
                sentDrafts.append(row);
            }
        }
        drafts.removeIf([&](const QJsonObject &row) { return row[QStringLiteral("id")] == id; });
        services.gateway->setRows(QStringLiteral("drafts"), drafts);
        const QString sentID = QStringLiteral("sent-") + id;
        const QList<QJsonObject> messages = services.gateway->rows(messagesTable);
        if (std::none_of(messages.begin(), messages.end(), [&](const QJsonObject &row) {
                return row[QStringLiteral("id")].toString() == sentID;
            })) {
            services.gateway->addRow(
                messagesTable,
                messageRow(sentID, threadID, QStringLiteral("2026-03-01T12:00:00Z")));
        }
        if (faults.closeAfterSend && sends == (faults.stallSend ? 2 : 1))
            return FakeHttpReply::dropConnection();
        return FakeHttpReply::json(
            200, QJsonObject{{QStringLiteral("ok"), true},
                             {QStringLiteral("result"),
                              QJsonObject{{QStringLiteral("id"), QStringLiteral("sent-") + id},
                                          {QStringLiteral("threadId"), threadID}}}});
    });
}

QWindow *LiveStory::window() const {
    return app->mainWindow().windowHandle();
}

QString LiveStory::shownStatus() const {
    const auto *line =
        app->mainWindow().findChild<WorkspaceStatusLine *>(QStringLiteral("inbox.statusLine"));
    if (line && line->isVisible())
        return line->messageText()->shownText();
    const auto *signInScreen = app->mainWindow().findChild<AuthView *>();
    if (signInScreen && signInScreen->isVisible())
        return signInScreen->statusText()->text();
    return QStringLiteral("(no status line shown)");
}

void LiveStory::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window(), key, modifiers);
    lastKeyAt = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
}

void LiveStory::type(const QString &text) {
    for (const QChar character : text) {
        QTest::keyClick(window(), character.toLatin1());
        lastKeyAt = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
    }
}

void LiveStory::pauseAfterTyping() {
    // Letters typed on without a pause after a composer closed under the typing are no commands.
    ASSERT_TRUE(waitUntil([&] {
        return std::chrono::steady_clock::now() - lastKeyAt > EventMonitor::defaultTypingPause;
    }));
}

void LiveStory::click(QWidget *widget) {
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
}

int LiveStory::runSecondInstance(const QString &link) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("KESTREVALE_")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(KESTREVALE_EXECUTABLE), {link});
    if (!second.waitForStarted(10000))
        return -1;
    // The link reaches the listener through this process's event loop: keep it turning.
    if (!waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30s)) {
        second.kill();
        second.waitForFinished(5000);
        return -1;
    }
    const QByteArray output = second.readAll();
    if (!output.isEmpty())
        std::fprintf(stderr, "second instance: %s\n", output.constData());
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

bool LiveStory::waitForRefresh(const std::function<void()> &start) {
    // The label list is a refresh's last request.
    const int labelReads = services.labelReads();
    start();
    return waitUntil(
        [&] { return services.labelReads() > labelReads && !model().isLoadingMailbox(); });
}

void LiveStory::openReply() {
    press(Qt::Key_R);
    ASSERT_TRUE(waitUntil([&] {
        return model().composerDraft() && model().focusedZone() == FocusedZone::composerBody;
    }));
}

QList<FakeHttpRequest> LiveStory::requestsStartingWith(const QString &prefix,
                                                       qsizetype first) const {
    QList<FakeHttpRequest> found;
    for (qsizetype index = first; index < requests.size(); ++index) {
        if (requests[index].line().startsWith(prefix))
            found.append(requests[index].request);
    }
    return found;
}

void LiveStory::signIn() {
    app->start();
    ASSERT_TRUE(waitUntil([&] { return app->launchFinished(); }));
    ASSERT_TRUE(waitForWindowExposed(&app->mainWindow()));
    ASSERT_EQ(app->rootView().page(), RootPage::signIn);
    auto *signInPage = qobject_cast<AuthView *>(app->rootView().pageWidget());
    ASSERT_NE(signInPage, nullptr);

    // The sign-in screen's one action has no key.
    click(signInPage->signInButton());
    ASSERT_TRUE(waitUntil([&] { return !services.openedURLs.isEmpty(); }));
    EXPECT_TRUE(model().isSigningIn());

    // In the browser the user agrees; the service sends the browser to the app's link, which
    // the desktop opens by starting the program again.
    FakeBrowser browser([&](const QString &location) { callbackLink = location; });
    ASSERT_TRUE(browser.open(services.openedURLs.first()));
    ASSERT_TRUE(waitUntil([&] { return !callbackLink.isEmpty(); }));
    secondInstanceExit = runSecondInstance(callbackLink);
    ASSERT_EQ(secondInstanceExit, 0);

    // The second program starts, hands the link over and ends; under the sanitizers on a busy
    // machine that alone can take longer than the usual wait.
    ASSERT_TRUE(waitUntil([&] { return model().session() && !model().isSigningIn(); }, 60s));
    accessToken = model().session()->accessToken;
    ASSERT_TRUE(waitUntil([&] {
        return model().visibleThreads().size() == 30 && model().mailboxLabels().size() == 2 &&
               services.realtime.isJoined(services.mailboxTopic()) &&
               services.realtime.isJoined(services.draftsTopic());
    }));
    EXPECT_EQ(shownStatus(), signedIn);
    EXPECT_EQ(app->rootView().page(), RootPage::workspace);
    // The workspace hands the keyboard to the conversations.
    ASSERT_TRUE(waitUntil([&] { return model().focusedZone() == FocusedZone::threadList; }));
}

void LiveStory::receiveNewThread() {
    noticeStart = requests.size();
    FakeRealtimeServer &realtime = services.realtime;
    if (faults.dropRealtime) {
        // The socket dies without a close handshake; the client opens a new one and joins both
        // channels again.
        // Whatever was broadcast meanwhile is lost, so each channel joined again reloads the
        // mailbox once, as a notice would.
        const int accepted = realtime.acceptedConnectionCount();
        const int labelReads = services.labelReads();
        realtime.dropConnections();
        ASSERT_TRUE(waitUntil([&] {
            return realtime.acceptedConnectionCount() > accepted &&
                   realtime.isJoined(services.mailboxTopic()) &&
                   realtime.isJoined(services.draftsTopic()) &&
                   services.labelReads() >= labelReads + 2 && !model().isLoadingMailbox();
        }));
        EXPECT_EQ(model().statusMessage(), inboxUpdated);
        noticeStart = requests.size();
    }

    // The server-side sync files a new conversation, then tells the app.
    services.gateway->addRow(
        threadsTable,
        conversation(QStringLiteral("t00"), 1, QStringLiteral("Gate change for flight 204"), true));
    services.gateway->addRow(messagesTable, messageRow(QStringLiteral("m-t00"),
                                                       QStringLiteral("t00"), minutesBefore(1)));
    if (faults.dropSnapshotRead)
        services.gateway->failTable(threadsTable, FakeHttpReply::dropConnection());
    const qsizetype reads = services.gateway->requestsTo(threadsTable).size();
    realtime.broadcast(services.mailboxTopic(), QStringLiteral("invalidate"));

    if (faults.dropSnapshotRead) {
        // The refresh fails, says so, and leaves the list as it was.
        ASSERT_TRUE(waitUntil([&] {
            return services.gateway->requestsTo(threadsTable).size() > reads &&
                   !model().isLoadingMailbox() && shownStatus() != inboxUpdated;
        }));
        EXPECT_EQ(shownStatus(), QStringLiteral("The network connection was lost."));
        EXPECT_FALSE(shows(model(), QStringLiteral("t00")));
        EXPECT_EQ(model().visibleThreads().size(), 30);
        services.gateway->clearFailure(threadsTable);
        // The user refreshes by hand.
        ASSERT_TRUE(waitForRefresh([&] { press(Qt::Key_R, Qt::ControlModifier); }));
    }
    ASSERT_TRUE(waitUntil([&] { return shows(model(), QStringLiteral("t00")); }));
    EXPECT_EQ(model().visibleThreads().first().id, QStringLiteral("t00"));
    if (!faults.dropSnapshotRead) {
        EXPECT_EQ(shownStatus(), inboxUpdated);
    }
}

void LiveStory::archiveAndUndo() {
    const QString first = selectedID(model());
    press(Qt::Key_J);
    ASSERT_TRUE(waitUntil([&] { return selectedID(model()) != first; }));
    archivedID = selectedID(model());

    if (faults.failArchive) {
        triage.failure = FakeHttpReply::status(500, archiveFailure.toUtf8());
        press(Qt::Key_E);
        // Rolled back: the conversation is in the list again and there is nothing to undo.
        ASSERT_TRUE(waitUntil([&] { return shownStatus() == archiveFailure; }));
        EXPECT_TRUE(shows(model(), archivedID));
        EXPECT_FALSE(model().hiddenThreadIDs().contains(archivedID));
        EXPECT_FALSE(model().undoState().has_value());
        triage.failure.reset();
        // The selection had moved on; back to the conversation and archive it again.
        press(Qt::Key_K);
        ASSERT_TRUE(waitUntil([&] { return selectedID(model()) == archivedID; }));
    }

    press(Qt::Key_E);
    EXPECT_FALSE(shows(model(), archivedID));
    ASSERT_TRUE(
        waitUntil([&] { return shownStatus() == QLatin1String("archive synced to Gmail."); }));
    ASSERT_TRUE(model().undoState().has_value());
    EXPECT_FALSE(triage.thread(archivedID).labels.contains(QStringLiteral("INBOX")));

    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shownStatus() == QLatin1String("Undid archive."); }));
    EXPECT_TRUE(shows(model(), archivedID));
    EXPECT_TRUE(triage.thread(archivedID).labels.contains(QStringLiteral("INBOX")));
}

void LiveStory::moveToLabel() {
    movedID = selectedID(model());
    ASSERT_FALSE(movedID.isEmpty());
    press(Qt::Key_V);
    ASSERT_TRUE(waitUntil([&] {
        return model().actionPromptKind() == std::optional(ActionPromptKind::move) &&
               model().focusedZone() == FocusedZone::actionPrompt;
    }));
    type(QString::fromLatin1(moveLabelName));
    ASSERT_TRUE(waitUntil([&] {
        return model().activeActionPromptOptionID() ==
               std::optional(QStringLiteral("acc-1:") + QString::fromLatin1(moveLabelID));
    }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return shownStatus() ==
               QStringLiteral("Moved to ") + QString::fromLatin1(moveLabelName) + '.';
    }));
    EXPECT_FALSE(model().actionPromptKind().has_value());
    EXPECT_FALSE(shows(model(), movedID));
    const ThreadSummary onServer = triage.thread(movedID);
    EXPECT_TRUE(onServer.labels.contains(QString::fromLatin1(moveLabelID)));
    EXPECT_FALSE(onServer.labels.contains(QStringLiteral("INBOX")));
}

void LiveStory::replyAndSend() {
    replyStart = requests.size();
    repliedID = selectedID(model());
    ASSERT_FALSE(repliedID.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openReply());
    draftID = model().composerDraft()->id;
    typedReply = QStringLiteral("Paid in full, thanks. See you Tuesday");
    type(typedReply);
    ASSERT_TRUE(model().composerDraft());
    ASSERT_TRUE(model().composerDraft()->plainTextBody.contains(typedReply));

    if (faults.stallSend) {
        press(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(
            waitUntil([&] { return services.controlPlane.requestsTo(sendPath).size() == 1; }));
        // While the send waits the user tries to go on writing: the draft goes as it stood
        // at the press, and the composer takes nothing until the answer.
        const QString more = QStringLiteral(" at ten");
        type(more);
        EXPECT_FALSE(model().composerDraft()->plainTextBody.contains(more));
        // No answer: the client gives up, and the backend, which still holds the draft, says
        // it was not sent; the composer comes back with the draft as it was sent.
        ASSERT_TRUE(
            waitUntil([&] { return !model().isSending(draftID); }, controlPlaneTimeout + 20s));
        EXPECT_EQ(shownStatus(), QStringLiteral("The reply was not sent."));
        ASSERT_TRUE(model().composerDraft());
        EXPECT_EQ(model().composerDraft()->id, draftID);
        EXPECT_TRUE(model().composerDraft()->plainTextBody.contains(typedReply));
        EXPECT_FALSE(model().composerDraft()->plainTextBody.contains(more));
        // Writing goes on once the composer is handed back.
        type(more);
        typedReply += more;
        EXPECT_TRUE(model().composerDraft()->plainTextBody.contains(typedReply));
        EXPECT_EQ(model().focusedZone(), FocusedZone::composerBody);
    }

    if (faults.closeAfterSend) {
        const qsizetype before = services.controlPlane.requestsTo(sendPath).size();
        // The mail went out, but no answer said so: the backend's drafts, which no longer hold
        // the draft, say it was sent, and nothing sends it a second time.
        ASSERT_TRUE(waitForRefresh([&] { press(Qt::Key_Return, Qt::ControlModifier); }));
        ASSERT_TRUE(waitUntil([&] { return shownStatus() == sent; }, 20s))
            << shownStatus().toStdString();
        EXPECT_FALSE(model().isSending(draftID));
        spinFor(200ms);
        EXPECT_EQ(services.controlPlane.requestsTo(sendPath).size(), before + 1);
    } else {
        ASSERT_TRUE(waitForRefresh([&] { press(Qt::Key_Return, Qt::ControlModifier); }));
        EXPECT_EQ(shownStatus(), sent);
    }
    EXPECT_FALSE(model().composerDraft().has_value());
    // The copy the control plane sent, the backend's, held every word.
    EXPECT_TRUE(std::any_of(sentDrafts.begin(), sentDrafts.end(), [&](const QJsonObject &row) {
        return row[QStringLiteral("id")].toString() == draftID &&
               row[QStringLiteral("plain_text_body")].toString().contains(typedReply);
    }));
    // The refresh after the send brought the sent message into its conversation.
    const QList<ThreadMessage> messages = model().messagesByThread().value(repliedID);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const ThreadMessage &message) {
        return message.id == QStringLiteral("sent-") + draftID;
    }));
}

void LiveStory::searchAndLoadMore() {
    searchStart = requests.size();
    pauseAfterTyping();
    QTest::keyClick(window(), '/');
    ASSERT_TRUE(waitUntil([&] { return model().focusedZone() == FocusedZone::searchField; }));
    type(QString::fromLatin1(searchTerm));
    ASSERT_TRUE(waitUntil(
        [&] { return model().searchResults() && model().searchResults()->size() == 25; }));
    ASSERT_TRUE(model().searchNextCursor().has_value());

    // "Load more results" is a button of the list with no key of its own.
    auto *pane = app->mainWindow().findChild<ThreadListPane *>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane->loadMoreButton()->isVisible(); }));
    click(pane->loadMoreButton());
    ASSERT_TRUE(waitUntil([&] {
        return model().searchResults()->size() == matchingThreads &&
               !model().isLoadingMoreSearchResults();
    }));
    EXPECT_FALSE(model().searchNextCursor().has_value());
    // The pane follows the model once per turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return !pane->loadMoreButton()->isVisible(); }));
    for (const ThreadSummary &thread : model().visibleThreads()) {
        EXPECT_TRUE(thread.subject.startsWith(QStringLiteral("Invoice")))
            << thread.id.toStdString();
    }

    // Clear the field and go back to the list.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return !model().searchResults().has_value(); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return model().focusedZone() == FocusedZone::threadList; }));
}

void LiveStory::refreshAndCompareWithServer() {
    ASSERT_TRUE(waitForRefresh([&] { press(Qt::Key_R, Qt::ControlModifier); }));

    // What the server holds, read as a fresh snapshot reads it, in the inbox's order.
    QList<ThreadSummary> onServer;
    for (const QJsonObject &row : services.gateway->rows(threadsTable)) {
        const ThreadSummary thread = triage.thread(row[QStringLiteral("id")].toString());
        if (model().isThreadInView(thread, MailboxView::inbox()))
            onServer.append(thread);
    }
    std::stable_sort(onServer.begin(), onServer.end(),
                     [](const ThreadSummary &a, const ThreadSummary &b) {
                         return a.lastMessageAt > b.lastMessageAt;
                     });
    QStringList expected;
    for (const ThreadSummary &thread : onServer)
        expected.append(describeThread(thread));
    QStringList shown;
    for (const ThreadSummary &thread : model().visibleThreads())
        shown.append(describeThread(thread));
    EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(shown.size(), 30); // 31 conversations, one moved out of the inbox
}

void LiveStory::writeThroughOutageAndRestart() {
    if (!faults.draftOutage)
        return;
    const QString draftsTable = QStringLiteral("drafts");
    const QString userID = model().session()->user.id;
    const UnsavedDraftFile kept(services.dataDirectory());
    const auto storedText = [&] {
        for (const QJsonObject &row : services.gateway->rows(draftsTable)) {
            if (row[QStringLiteral("id")].toString() == outageDraftID)
                return row[QStringLiteral("plain_text_body")].toString();
        }
        return QString();
    };

    // The backend goes down under a reply being typed.
    services.gateway->failTable(draftsTable, FakeHttpReply::dropConnection());
    ASSERT_NO_FATAL_FAILURE(openReply());
    outageDraftID = model().composerDraft()->id;
    typedDuringOutage = QStringLiteral("Landing at nine, gate B12");
    type(typedDuringOutage);
    // Kept on this computer once the newest text failed to land.
    ASSERT_TRUE(waitUntil([&] {
        const QList<Draft> drafts = kept.read(userID).drafts;
        return std::any_of(drafts.begin(), drafts.end(), [&](const Draft &draft) {
            return draft.id == outageDraftID && draft.plainTextBody.contains(typedDuringOutage);
        });
    }));
    EXPECT_FALSE(storedText().contains(typedDuringOutage));

    // The user quits; the program's backend client ends with it, the backend still down.
    app.reset();
    QCoreApplication::processEvents();
    services.makeSupabaseClient(gatewayTimeout);

    // The backend comes back, and the user starts the program again.
    services.gateway->clearFailure(draftsTable);
    makeApp();
    app->start();
    ASSERT_TRUE(waitUntil([&] { return app->launchFinished(); }));
    ASSERT_TRUE(waitForWindowExposed(&app->mainWindow()));
    ASSERT_TRUE(waitUntil([&] {
        return model().session() && app->rootView().page() == RootPage::workspace &&
               services.realtime.isJoined(services.mailboxTopic()) &&
               services.realtime.isJoined(services.draftsTopic());
    }));
    ASSERT_TRUE(waitUntil([&] { return storedText().contains(typedDuringOutage); }))
        << storedText().toStdString();
    const QList<Draft> drafts = model().drafts();
    EXPECT_TRUE(std::any_of(drafts.begin(), drafts.end(), [&](const Draft &draft) {
        return draft.id == outageDraftID && draft.plainTextBody.contains(typedDuringOutage);
    }));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.path(userID)); }));
    ASSERT_TRUE(waitUntil([&] { return model().focusedZone() == FocusedZone::threadList; }));
}

void LiveStory::signOut() {
    signOutStart = requests.size();
    const QString storageKey = QString::fromLatin1(SupabaseClient::defaultStorageKey);
    ASSERT_TRUE(services.store.contains(storageKey));

    // Sign-out is a button of the mailbox rail; the rail comes out with a key.
    press(Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return model().navRailExpanded(); }));
    MailboxRail *rail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        rail = app->mainWindow().findChild<MailboxRail *>();
        return rail && rail->signOutButton()->isVisible() &&
               rail->mapTo(&app->mainWindow(), QPoint(0, 0)).x() >= 0;
    }));
    click(rail->signOutButton());

    ASSERT_TRUE(waitUntil([&] { return app->rootView().page() == RootPage::signIn; }));
    EXPECT_EQ(shownStatus(), QStringLiteral("Signed out."));
    EXPECT_TRUE(model().visibleThreads().isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return services.auth.logouts() == 1 && !services.store.contains(storageKey) &&
               !services.realtime.isJoined(services.mailboxTopic()) &&
               !services.realtime.isJoined(services.draftsTopic());
    }));
}

} // namespace kestrevale::testing
