// The live application under random steps, seeded: the user opens conversations, replies, writes
// new messages, types into the composer, the search field, the palette and the prompts, and acts
// on conversations with the keys, while outside changes land between the keys: Gmail archives,
// trashes, moves or deletes the conversation on screen, a conversation arrives, the view empties,
// and the app reads the mailbox again (a realtime notice, Ctrl+R); held answers to actions,
// sends and AI rewrites are let through. The rules, after every step:
//   1. every letter typed lands in the field it was typed in, and stays there, except in a
//      composer whose send is out, which takes none;
//   2. a prompt, the palette or a key acts on the conversation it was opened or pressed for,
//      or on none;
//   3. a composer closes only by the user's hand, and an outside change leaves the surface the
//      user works in open, with the keyboard in the same field and the reply's conversation in
//      the reader.
// A few seeds run with the suite; KESTREVALE_SEEDS runs others (scripts/interleavings hands).
#include "app_model/AppModelHarness.h"
#include "app_model/ThreadTriageEdits.h"
#include "app_model/TriageServer.h"
#include "design/AppMenuButton.h"
#include "design/WindowFocusCoordinator.h"
#include "shell/KestrevaleMacApp.h"
#include "shell/MainWindow.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/BackendRowFixtures.h"
#include "support/FakeControlPlane.h"
#include "support/FocusRing.h"
#include "support/SeedRange.h"
#include "workspace/reader/ThreadDetailView.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace under_hands_walk_test {

const QString account = QStringLiteral("acc-1");
const QString aiPath = QStringLiteral("/api/actions/ai");
// The requests that act on one conversation, each naming it as "threadId".
const QStringList actionPaths{TriageServer::mutatePath(), TriageServer::labelPath(),
                              TriageServer::schedulePath(), TriageServer::cancelPath()};
const QList<DesktopFocusTarget> textTargets{
    DesktopFocusTarget::composerBody,        DesktopFocusTarget::composerRecipients,
    DesktopFocusTarget::composerSubject,     DesktopFocusTarget::searchField,
    DesktopFocusTarget::commandPaletteQuery, DesktopFocusTarget::actionPromptInput};

QJsonObject labelJson(const QString &id, const QString &name) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("linkedAccountId"), account},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("type"), QStringLiteral("user")}};
}

QWidget *focus() {
    return QApplication::focusWidget();
}

bool isTextWidget(const QWidget *widget) {
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

QString textOf(const QWidget *widget) {
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    return {};
}

bool isComposerField(DesktopFocusTarget target) {
    return target == DesktopFocusTarget::composerBody ||
           target == DesktopFocusTarget::composerRecipients ||
           target == DesktopFocusTarget::composerSubject;
}

QString nameOf(DesktopFocusTarget target) {
    return rawValue(target);
}

// A surface the user opened, as the walk follows it: what it was opened for and what the user
// typed into each of its fields.
struct Surface {
    QString draftID;
    std::optional<ActionPromptKind> prompt;
    bool palette = false;
    std::optional<QString> target;
    std::map<DesktopFocusTarget, QString> typed;
    // The letters the user types into it next.
    QString word;
    qsizetype wordAt = 0;
    bool sent = false;
};

// A rewrite asked for: the body it was asked for and what it answers.
struct Rewrite {
    QString draftID;
    QString asked;
    QString replacement;
    std::shared_ptr<TaskOutcome<void>> task;
};

class UnderHandsWalkTest : public ::testing::TestWithParam<quint32> {
protected:
    using Run = bool (UnderHandsWalkTest::*)();
    struct Step {
        const char *name;
        Run run;
        // Changes from outside: the user's surface and keyboard must stay as they were.
        bool outside = false;
    };
    static const std::vector<Step> steps;

    UnderHandsWalkTest() {
        // Held answers wait as long as a walk may take, never given up on by the client.
        harness.makeClients(120s, 120s);
        harness.gateway->setRows(QStringLiteral("linked_accounts"), {accountRow(account, 0)});
        QList<QJsonObject> threads;
        QList<QJsonObject> messages;
        for (int index = 1; index <= 6; ++index)
            addRows(threads, messages, index, minutesBefore(10 * index));
        harness.gateway->setRows(QStringLiteral("gmail_threads"), threads);
        harness.gateway->setRows(QStringLiteral("gmail_messages"), messages);
        harness.controlPlane.on(
            "POST", AppModelHarness::labelsPath(),
            FakeHttpReply::json(
                200, QJsonObject{{QStringLiteral("ok"), true},
                                 {QStringLiteral("labels"),
                                  QJsonArray{labelJson(QStringLiteral("L1"), "Receipts"),
                                             labelJson(QStringLiteral("L2"), "Travel")}}}));
        harness.controlPlane.on("POST", aiPath, [this](const FakeHttpRequest &) {
            const FakeHttpReply answer = FakeHttpReply::json(
                200, QJsonObject{{QStringLiteral("action"), QStringLiteral("rewrite")},
                                 {QStringLiteral("replacementText"),
                                  QStringLiteral("Rewrite %1").arg(++rewriteCount)},
                                 {QStringLiteral("summary"), QStringLiteral("Rewrote it.")}});
            return aiGate ? answer.heldBy(aiGate) : answer;
        });
        holdActions();
        holdSends();
        holdRewrites();
        harness.storeSession();

        KestrevaleMacApp::Options options = appOptionsOver(harness);
        // Nothing the model times itself lands between the steps: a search goes out at once and
        // an undo stays offered for the whole walk.
        options.services.durations.searchDebounce = 0ms;
        options.services.durations.undoLifetime = 600s;
        app = std::make_unique<KestrevaleMacApp>(std::move(options));
        app->start();
        EXPECT_TRUE(waitUntil([&] { return app->launchFinished(); }));
        EXPECT_TRUE(waitForWindowActive(&app->mainWindow()));
        EXPECT_TRUE(waitUntil([&] {
            return model().visibleThreads().size() == 6 &&
                   harness.realtime.isJoined(harness.mailboxTopic()) &&
                   model().activeFocusTarget() == DesktopFocusTarget::threadList;
        }));
        model().focusCoordinator().setRetryInterval(5ms);
        settle();
    }

    ~UnderHandsWalkTest() override {
        releaseAll();
        awaitTask(model().shutDown());
        app.reset();
    }

    DesktopAppModel &model() { return app->model(); }
    QWindow *window() { return app->mainWindow().windowHandle(); }
    int pick(int bound) { return int(random.bounded(quint32(bound))); }

    void addRows(QList<QJsonObject> &threads, QList<QJsonObject> &messages, int index,
                 const QString &at) {
        const QString id = QStringLiteral("t%1").arg(index);
        threads.append(threadRow(id, at, account));
        messages.append(messageRow(QStringLiteral("m%1").arg(index), id, at));
        onBackend.append(id);
        known.append(id);
    }

    // --- Answers held until a step lets them through ---

    void holdActions() {
        server.gate = std::make_shared<FakeHttpGate>();
        actionsHeldFrom = harness.controlPlane.requestCount();
    }
    void holdSends() {
        sendGate = std::make_shared<FakeHttpGate>();
        drafts.holdSendAnswers(sendGate);
        sendsHeldFrom = harness.controlPlane.requestCount();
    }
    void holdRewrites() {
        aiGate = std::make_shared<FakeHttpGate>();
        rewritesHeldFrom = harness.controlPlane.requestCount();
    }

    qsizetype requestsSince(qsizetype from, const QStringList &paths) const {
        const QList<FakeHttpRequest> &all = harness.controlPlane.requests();
        return std::count_if(
            all.cbegin() + std::min(from, all.size()), all.cend(),
            [&](const FakeHttpRequest &request) { return paths.contains(request.path); });
    }
    qsizetype held() const {
        return (server.gate ? requestsSince(actionsHeldFrom, actionPaths) : 0) +
               (sendGate ? requestsSince(sendsHeldFrom, {FakeControlPlane::sendPath()}) : 0) +
               (aiGate ? requestsSince(rewritesHeldFrom, {aiPath}) : 0);
    }
    qsizetype pendingReplies() {
        qsizetype pending = 0;
        for (QNetworkAccessManager *network :
             {&harness.network, &harness.supabase->client()->network()}) {
            for (const QNetworkReply *reply : network->findChildren<QNetworkReply *>())
                pending += reply->isFinished() ? 0 : 1;
        }
        return pending;
    }

    // Until every request but the held ones has its answer, no read runs, and the keyboard and
    // the model's idea of it have stopped moving.
    bool settle() {
        WindowFocusCoordinator &coordinator = model().focusCoordinator();
        const auto servable = [&] {
            const std::optional<DesktopFocusTarget> pending = coordinator.pendingTarget();
            QWidget *input = pending ? coordinator.registeredInput(*pending) : nullptr;
            return input && input->isVisible();
        };
        QWidget *last = nullptr;
        int still = 0;
        const bool settled = waitUntil([&] {
            QWidget *now = focus();
            const bool quiet =
                pendingReplies() == held() && !model().isLoadingMailbox() && !servable();
            still = now == last && quiet ? still + 1 : 0;
            last = now;
            QTest::qWait(1);
            return still >= 5;
        });
        if (!settled) {
            QStringList waiting;
            for (QNetworkAccessManager *network :
                 {&harness.network, &harness.supabase->client()->network()}) {
                for (const QNetworkReply *reply : network->findChildren<QNetworkReply *>()) {
                    if (!reply->isFinished())
                        waiting.append(reply->url().path());
                }
            }
            violations.append(QStringLiteral("the application never settled: %1 held, waiting on "
                                             "%2, loading %3, focus request %4")
                                  .arg(held())
                                  .arg(waiting.join(u' '))
                                  .arg(model().isLoadingMailbox())
                                  .arg(servable()));
        }
        return settled;
    }

    // --- Where the user is ---

    // The text field holding the keyboard, if one does.
    std::optional<DesktopFocusTarget> fieldTarget() const {
        QWidget *now = focus();
        if (!isTextWidget(now))
            return std::nullopt;
        for (DesktopFocusTarget target : textTargets) {
            QWidget *input = app->model().focusCoordinator().registeredInput(target);
            if (input && (input == now || input->isAncestorOf(now)))
                return target;
        }
        return std::nullopt;
    }
    QWidget *field(DesktopFocusTarget target) const {
        QWidget *input = app->model().focusCoordinator().registeredInput(target);
        if (!input || isTextWidget(input))
            return input;
        if (auto *line = input->findChild<QLineEdit *>())
            return line;
        return input->findChild<QPlainTextEdit *>();
    }
    bool overlayOpen() { return model().commandPaletteOpen() || model().actionPromptKind(); }
    // The conversation a key or a surface opened now acts on.
    // What the keys act on now: the open conversation, else the selected one, else the top of
    // the list (nothing looks selected while a new message is open, yet the keys still act).
    std::optional<QString> target() {
        if (model().openThreadID())
            return model().openThreadID();
        if (const std::optional<ThreadSummary> selected = model().selectedThread())
            return selected->id;
        return std::nullopt;
    }
    std::optional<Surface> &surfaceOf(DesktopFocusTarget target) {
        if (isComposerField(target))
            return composer;
        if (target == DesktopFocusTarget::searchField)
            return search;
        return overlay;
    }

    QString where() const {
        return QString::fromStdString(describe(focus())) + QLatin1Char(' ') +
               (focus() ? focus()->accessibleName() : QString());
    }

    // --- User steps ---

    bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window(), key, modifiers);
        return true;
    }
    // A key of the list or the reader: pressed only where it does not type.
    bool listKey(Qt::Key pressed) {
        if (fieldTarget() || overlayOpen())
            return false;
        return key(pressed);
    }

    bool open() { return listKey(Qt::Key_Return); }
    bool down() { return listKey(Qt::Key_J); }
    bool up() { return listKey(Qt::Key_K); }
    bool reply() { return listKey(Qt::Key_R); }
    bool compose() { return listKey(Qt::Key_C); }
    bool searchKey() { return listKey(Qt::Key_Slash); }
    bool snoozeKey() { return listKey(Qt::Key_H); }
    bool labelKey() { return listKey(Qt::Key_L); }
    bool moveKey() { return listKey(Qt::Key_V); }
    bool escape() { return key(Qt::Key_Escape); }
    bool palette() { return !model().commandPaletteOpen() && key(Qt::Key_K, Qt::ControlModifier); }

    // Archive or star: acts on the conversation the key is pressed for.
    bool act(Qt::Key pressed) {
        if (fieldTarget() || overlayOpen())
            return false;
        const std::optional<QString> aimed = target();
        const Marks before = marks();
        key(pressed);
        settle();
        checkActedOn(before, aimed);
        return true;
    }
    bool archive() { return act(Qt::Key_E); }
    bool star() { return act(Qt::Key_S); }

    // Return in a prompt or the palette: acts on the conversation it was opened for.
    bool confirm() {
        const std::optional<DesktopFocusTarget> in = fieldTarget();
        if (!overlay || (in != DesktopFocusTarget::commandPaletteQuery &&
                         in != DesktopFocusTarget::actionPromptInput))
            return false;
        const Surface opened = *overlay;
        const std::optional<QString> command =
            opened.palette ? model().activeCommandID() : std::nullopt;
        const Marks before = marks();
        key(Qt::Key_Return);
        settle();
        if (command == QLatin1String("sendDraft") && composer) {
            composer->sent = true;
            sentDrafts.insert(composer->draftID);
        }
        // A command of the palette or a prompt that closes the composer is the user's own: one
        // that opens another, focuses the search, goes to a label, or acts on the conversation
        // the reply answers.
        userClosedComposer = command.has_value() || opened.prompt.has_value();
        if (opened.prompt != ActionPromptKind::sendLater)
            checkActedOn(before, opened.target);
        return true;
    }

    // One to three letters into the field that has the keyboard. A composer whose send is out
    // takes none of them: the draft goes as it stood at Send.
    bool type() {
        const std::optional<DesktopFocusTarget> in = fieldTarget();
        if (!in)
            return false;
        std::optional<Surface> &surface = surfaceOf(*in);
        if (!surface)
            return false;
        const bool takes = !(isComposerField(*in) && model().composerSending());
        for (int count = pick(3) + 1; count > 0; --count) {
            const QChar letter = surface->wordAt < surface->word.size()
                                     ? surface->word.at(surface->wordAt++)
                                     : QChar(u"aeinorst"[pick(8)]);
            QWidget *widget = focus();
            QString &typed = surface->typed[*in];
            // The letter replaces the selection, or goes in at the cursor.
            qsizetype start = typed.size();
            qsizetype end = start;
            if (const auto *line = qobject_cast<QLineEdit *>(widget)) {
                start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
                end = start + line->selectedText().size();
            } else if (const auto *edit = qobject_cast<QPlainTextEdit *>(widget)) {
                start = edit->textCursor().selectionStart();
                end = edit->textCursor().selectionEnd();
            }
            if (textOf(widget) != typed)
                start = end = typed.size();
            if (takes)
                typed = typed.left(start) + letter + typed.mid(end);
            QTest::keyClick(window(), letter.toLatin1());
            walked.last() += letter;
        }
        return true;
    }

    // Tab from a new message's addresses or subject on towards its body.
    bool tab() {
        const std::optional<DesktopFocusTarget> in = fieldTarget();
        if (in != DesktopFocusTarget::composerRecipients &&
            in != DesktopFocusTarget::composerSubject)
            return false;
        return key(Qt::Key_Tab);
    }

    // Ctrl+Return in the composer.
    bool send() {
        const std::optional<DesktopFocusTarget> in = fieldTarget();
        if (!composer || !in || !isComposerField(*in))
            return false;
        composer->sent = true;
        sentDrafts.insert(composer->draftID);
        return key(Qt::Key_Return, Qt::ControlModifier);
    }

    // The composer's AI rewrite (from its menu): the request leaves with the body as it is.
    bool rewrite() {
        if (!composer || composer->sent || !model().composerDraft())
            return false;
        const qsizetype before = harness.controlPlane.requestsTo(aiPath).size();
        const auto asked = [&] { return harness.controlPlane.requestsTo(aiPath).size() > before; };
        const std::shared_ptr<TaskOutcome<void>> task = startTask(model().runAIAssist());
        if (!waitUntil([&] { return task->finished || asked(); }))
            violations.append(QStringLiteral("the rewrite never ended"));
        if (asked()) {
            rewrites.append({composer->draftID,
                             harness.controlPlane.requestsTo(aiPath)
                                 .constLast()
                                 .jsonBody()[QStringLiteral("draftPlainText")]
                                 .toString(),
                             QStringLiteral("Rewrite %1").arg(rewriteCount), task});
        }
        return true;
    }

    // --- Outside steps ---

    // The app reads the mailbox again: after a realtime notice, or the user's Ctrl+R.
    bool read() {
        const int reads = harness.snapshotReads();
        if (pick(2) == 0) {
            harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
            walked.last() += QStringLiteral(", notice");
        } else {
            key(Qt::Key_R, Qt::ControlModifier);
            walked.last() += QStringLiteral(", Ctrl+R");
        }
        if (!waitUntil([&] { return harness.snapshotReads() > reads; }, 5s))
            violations.append(QStringLiteral("the mailbox was not read again"));
        return true;
    }
    // Gmail changes the conversation the user has on screen (or another), then the app reads.
    bool gmailActs() {
        std::optional<QString> id = target();
        if (!id || !onBackend.contains(*id)) {
            if (onBackend.isEmpty())
                return false;
            id = onBackend[pick(int(onBackend.size()))];
        }
        switch (pick(4)) {
        case 0:
            server.store(optimisticThread(server.thread(*id), ThreadMutationOperation::archive));
            walked.last() = QStringLiteral("Gmail archives ");
            break;
        case 1:
            server.store(optimisticThread(server.thread(*id), ThreadMutationOperation::trash));
            walked.last() = QStringLiteral("Gmail trashes ");
            break;
        case 2:
            server.store(optimisticThread(server.thread(*id), QStringLiteral("L1"),
                                          ThreadLabelMutationOperation::move));
            walked.last() = QStringLiteral("Gmail moves ");
            break;
        case 3:
            for (const QString &table :
                 {QStringLiteral("gmail_threads"), QStringLiteral("gmail_messages"),
                  QStringLiteral("thread_state")}) {
                const QString key = table == QLatin1String("gmail_threads")
                                        ? QStringLiteral("id")
                                        : QStringLiteral("thread_id");
                QList<QJsonObject> rows = harness.gateway->rows(table);
                rows.removeIf([&](const QJsonObject &row) { return row[key].toString() == *id; });
                harness.gateway->setRows(table, rows);
            }
            onBackend.removeAll(*id);
            walked.last() = QStringLiteral("Gmail deletes ");
            break;
        }
        walked.last() += *id;
        return read();
    }

    // A new conversation arrives at the top of the inbox.
    bool arrives() {
        QList<QJsonObject> threads = harness.gateway->rows(QStringLiteral("gmail_threads"));
        QList<QJsonObject> messages = harness.gateway->rows(QStringLiteral("gmail_messages"));
        addRows(threads, messages, int(known.size()) + 1, minutesBefore(-int(known.size())));
        harness.gateway->setRows(QStringLiteral("gmail_threads"), threads);
        harness.gateway->setRows(QStringLiteral("gmail_messages"), messages);
        walked.last() = known.constLast() + QStringLiteral(" arrives");
        return read();
    }

    // Every conversation leaves the inbox on another device.
    bool inboxEmpties() {
        for (const QString &id : std::as_const(onBackend)) {
            if (server.thread(id).labels.contains(QStringLiteral("INBOX")))
                server.store(optimisticThread(server.thread(id), ThreadMutationOperation::archive));
        }
        return read();
    }

    bool actionAnswers() {
        if (!server.gate || requestsSince(actionsHeldFrom, actionPaths) == 0)
            return false;
        const std::shared_ptr<FakeHttpGate> gate = std::exchange(server.gate, nullptr);
        gate->open();
        if (!waitUntil([&] {
                return std::none_of(known.cbegin(), known.cend(), [&](const QString &id) {
                    return model().threadActionLine(id);
                });
            }))
            violations.append(QStringLiteral("an action never ended"));
        settle();
        holdActions();
        return true;
    }

    bool sendAnswers() {
        if (requestsSince(sendsHeldFrom, {FakeControlPlane::sendPath()}) == 0)
            return false;
        const std::shared_ptr<FakeHttpGate> gate = std::exchange(sendGate, nullptr);
        drafts.holdSendAnswers(nullptr);
        gate->open();
        settle();
        holdSends();
        return true;
    }

    bool rewriteAnswers() {
        if (rewrites.isEmpty())
            return false;
        const std::shared_ptr<FakeHttpGate> gate = std::exchange(aiGate, nullptr);
        gate->open();
        for (const Rewrite &answered : std::as_const(rewrites)) {
            if (!waitUntil([&] { return answered.task->finished; }))
                violations.append(QStringLiteral("a rewrite never ended"));
        }
        settle();
        // Where nothing was typed since the request, the rewrite may take the body's place.
        for (const Rewrite &answered : std::as_const(rewrites)) {
            if (composer && composer->draftID == answered.draftID &&
                composer->typed[DesktopFocusTarget::composerBody] == answered.asked &&
                textOf(field(DesktopFocusTarget::composerBody)) == answered.replacement)
                composer->typed[DesktopFocusTarget::composerBody] = answered.replacement;
            const auto closed = closedDrafts.find(answered.draftID);
            if (closed != closedDrafts.end() && closed->contains(answered.asked))
                closed->append(answered.replacement);
        }
        rewrites.clear();
        holdRewrites();
        return true;
    }

    void releaseAll() {
        if (server.gate)
            server.gate->open();
        server.gate = nullptr;
        if (sendGate)
            sendGate->open();
        drafts.holdSendAnswers(nullptr);
        if (aiGate)
            aiGate->open();
        aiGate = nullptr;
    }

    // --- The rules ---

    struct Marks {
        quint64 serial = 0;
        qsizetype requests = 0;
    };
    // The newest action any conversation's line holds, and the control plane's requests so far.
    Marks marks() const {
        Marks marks{0, harness.controlPlane.requestCount()};
        for (const QString &id : known) {
            if (const ThreadActionLine *line = app->model().threadActionLine(id)) {
                QList<ThreadActionLine::Operation> operations = line->waiting();
                if (line->inFlight())
                    operations.append(*line->inFlight());
                for (const ThreadActionLine::Operation &operation : operations)
                    marks.serial = std::max(marks.serial, operation.serial);
            }
        }
        return marks;
    }

    // Rule 2: what was asked for since `before` acts on `aimed` alone.
    void checkActedOn(const Marks &before, const std::optional<QString> &aimed) {
        QSet<QString> acted;
        QSet<QString> undone;
        for (const QString &id : std::as_const(known)) {
            if (const ThreadActionLine *line = model().threadActionLine(id)) {
                QList<ThreadActionLine::Operation> operations = line->waiting();
                if (line->inFlight())
                    operations.append(*line->inFlight());
                // Undo takes back the last action, on whatever conversation that was.
                for (const ThreadActionLine::Operation &operation : operations) {
                    if (operation.serial <= before.serial)
                        continue;
                    if (operation.name.startsWith(QLatin1String("undo ")))
                        undone.insert(id);
                    else
                        acted.insert(id + QLatin1Char(':') + operation.name);
                }
            }
        }
        const QList<FakeHttpRequest> &requests = harness.controlPlane.requests();
        for (qsizetype index = before.requests; index < requests.size(); ++index) {
            const QString thread =
                requests[index].jsonBody()[QStringLiteral("threadId")].toString();
            if (actionPaths.contains(requests[index].path) && !undone.contains(thread))
                acted.insert(requests[index].jsonBody()[QStringLiteral("threadId")].toString() +
                             QLatin1Char(':') + requests[index].path);
        }
        acted.removeIf([&](const QString &each) {
            return aimed && each.startsWith(*aimed + QLatin1Char(':'));
        });
        if (!acted.isEmpty())
            violations.append(QStringLiteral("rule 2: opened for %1, acted on %2 (status \"%3\")")
                                  .arg(aimed.value_or(QStringLiteral("nothing")),
                                       QStringList(acted.values()).join(QLatin1Char(' ')),
                                       model().statusMessage()));
    }

    // What the user works in: the surfaces open and the field with the keyboard.
    struct Hands {
        std::optional<DesktopFocusTarget> in;
        std::optional<QString> draftID;
        std::optional<QString> reading;
        bool palette = false;
        std::optional<ActionPromptKind> prompt;
    };
    Hands hands() {
        return {fieldTarget(),
                model().composerDraft() ? std::optional(model().composerDraft()->id) : std::nullopt,
                model().openThreadID(), model().commandPaletteOpen(), model().actionPromptKind()};
    }

    // Rule 3 for an outside step: everything the user had in hand is still there.
    void checkHandsKept(const Hands &before) {
        const Hands after = hands();
        // A composer the user sent may close as its answer lands, the keyboard leaving with it.
        const bool sentAndClosed = composer && composer->sent && after.draftID != composer->draftID;
        if (before.in && after.in != before.in && !(sentAndClosed && isComposerField(*before.in)))
            violations.append(QStringLiteral("rule 3: the keyboard left %1 for %2")
                                  .arg(nameOf(*before.in), where()));
        if (before.palette && !after.palette)
            violations.append(QStringLiteral("rule 3: the palette closed"));
        if (before.prompt && after.prompt != before.prompt)
            violations.append(
                QStringLiteral("rule 3: the %1 prompt closed").arg(rawValue(*before.prompt)));
        if (before.draftID && after.draftID == before.draftID && model().composerDraft() &&
            model().composerDraft()->threadID &&
            before.reading == model().composerDraft()->threadID && after.reading != before.reading)
            violations.append(QStringLiteral("rule 3: the reply's conversation %1 left the reader")
                                  .arg(*before.reading));
    }

    // Follows the surfaces after a step: the ones that closed (rule 3 for a composer that held
    // text) and the ones that opened (with what their fields hold, which the opening key must
    // not have typed into).
    void follow(const QString &opening, bool byUser) {
        const std::optional<Draft> &draft = model().composerDraft();
        if (composer && (!draft || draft->id != composer->draftID)) {
            QStringList holding;
            for (const auto &[target, text] : composer->typed)
                holding.append(nameOf(target) + QStringLiteral(" \"") + text + QLatin1Char('"'));
            if (!byUser && !composer->sent)
                violations.append(QStringLiteral("rule 3: the composer of %1 closed, holding %2")
                                      .arg(composer->draftID.left(6), holding.join(u", ")));
            if (!composer->sent)
                closedDrafts[composer->draftID] = {
                    composer->typed[DesktopFocusTarget::composerBody]};
            composer.reset();
            walked.last() += QStringLiteral(" [composer closed]");
        }
        if (draft && !composer) {
            composer = Surface{.draftID = draft->id, .sent = sentDrafts.contains(draft->id)};
            walked.last() += QStringLiteral(" [composer %1 on %2]")
                                 .arg(draft->id.left(6), draft->threadID.value_or("nothing"));
            for (DesktopFocusTarget target :
                 {DesktopFocusTarget::composerBody, DesktopFocusTarget::composerRecipients,
                  DesktopFocusTarget::composerSubject}) {
                if (QWidget *widget = field(target); widget && widget->isVisible())
                    composer->typed[target] = textOf(widget);
            }
            composer->typed[DesktopFocusTarget::composerBody] = draft->plainTextBody;
            composer->word = QStringLiteral("the reply ");
            const auto closed = closedDrafts.constFind(draft->id);
            if (closed == closedDrafts.cend()) {
                checkNotTypedBy(opening, composer->typed);
            } else {
                if (!closed->contains(draft->plainTextBody))
                    violations.append(
                        QStringLiteral("rule 1: %1 reopened with \"%2\", typed \"%3\"")
                            .arg(draft->id.left(6), draft->plainTextBody, closed->constLast()));
                // Open again, the draft holds what is typed into its composer from now on; it
                // is left again with that.
                closedDrafts.erase(closed);
            }
        }

        const bool palette = model().commandPaletteOpen();
        const std::optional<ActionPromptKind> prompt = model().actionPromptKind();
        if (overlay && (overlay->palette != palette || overlay->prompt != prompt)) {
            overlay.reset();
            walked.last() += QStringLiteral(" [overlay closed]");
        }
        if ((palette || prompt) && !overlay) {
            overlay = Surface{.prompt = prompt, .palette = palette && !prompt, .target = target()};
            walked.last() += QStringLiteral(" [%1 on %2]")
                                 .arg(prompt ? rawValue(*prompt) : QStringLiteral("palette"),
                                      overlay->target.value_or("nothing"));
            const DesktopFocusTarget input = prompt ? DesktopFocusTarget::actionPromptInput
                                                    : DesktopFocusTarget::commandPaletteQuery;
            overlay->typed[input] = prompt ? model().actionPromptQuery() : model().commandQuery();
            const QStringList words = !prompt ? QStringList{"archive", "star", "trash", "remind",
                                                            "label",   "move", "spam",  "read"}
                                      : prompt == ActionPromptKind::snooze
                                          ? QStringList{"tomorrow", "next week"}
                                          : QStringList{"receipts", "travel"};
            overlay->word = words[pick(int(words.size()))];
            checkNotTypedBy(opening, overlay->typed);
        }

        const bool searching = fieldTarget() == DesktopFocusTarget::searchField;
        if (search && !searching)
            search.reset();
        if (searching && !search) {
            search = Surface{.word = QStringLiteral("subject")};
            walked.last() += QStringLiteral(" [search]");
            search->typed[DesktopFocusTarget::searchField] = model().searchQuery();
            checkNotTypedBy(opening, search->typed);
        }
    }

    // The key that opens a surface does not type into it.
    void checkNotTypedBy(const QString &opening,
                         const std::map<DesktopFocusTarget, QString> &typed) {
        if (opening.size() != 1)
            return;
        for (const auto &[target, text] : typed) {
            if (text.endsWith(opening))
                violations.append(
                    QStringLiteral("rule 1: \"%1\" opened %2 and typed into it: \"%3\"")
                        .arg(opening, nameOf(target), text));
        }
    }

    // Rule 1: the fields of the open surfaces hold what was typed into them.
    void checkTyped() {
        const auto compare = [&](const QString &what, const QString &shown, const QString &typed) {
            if (shown != typed)
                violations.append(QStringLiteral("rule 1: %1 shows \"%2\", typed \"%3\"")
                                      .arg(what, shown, typed));
        };
        // The model's copies first: the draft's body and the queries.
        if (composer && model().composerDraft())
            compare(QStringLiteral("the draft ") + composer->draftID.left(6),
                    model().composerDraft()->plainTextBody,
                    composer->typed[DesktopFocusTarget::composerBody]);
        if (overlay && overlay->palette)
            compare(QStringLiteral("the palette's query"), model().commandQuery(),
                    overlay->typed[DesktopFocusTarget::commandPaletteQuery]);
        if (overlay && overlay->prompt)
            compare(QStringLiteral("the prompt's query"), model().actionPromptQuery(),
                    overlay->typed[DesktopFocusTarget::actionPromptInput]);
        for (std::optional<Surface> *surface : {&composer, &overlay, &search}) {
            if (!*surface)
                continue;
            for (auto &[target, typed] : (*surface)->typed) {
                QWidget *widget = field(target);
                if (!widget || !widget->isVisible())
                    continue;
                compare(nameOf(target), textOf(widget), typed);
                // Told once: what the field shows is what the next letters are typed into.
                typed = textOf(widget);
            }
        }
    }

    // One step chosen at random among those that apply where the user is.
    bool answersLand() {
        actionAnswers();
        sendAnswers();
        rewriteAnswers();
        return true;
    }

    void step() {
        for (;;) {
            // Held answers are let through before they fill the client's connections.
            static const Step landing{"answers land", &UnderHandsWalkTest::answersLand, true};
            const Step &chosen = held() >= 4 ? landing : steps[pick(int(steps.size()))];
            walked.append(QString::fromLatin1(chosen.name));
            const Hands before = hands();
            const qsizetype found = violations.size();
            userClosedComposer = false;
            if (!(this->*chosen.run)()) {
                walked.removeLast();
                continue;
            }
            settle();
            const QString name = QString::fromLatin1(chosen.name);
            const bool byUser =
                userClosedComposer ||
                (name == QLatin1String("Escape") && !before.palette && !before.prompt) ||
                name == QLatin1String("r") || name == QLatin1String("c");
            if (chosen.outside)
                checkHandsKept(before);
            follow(name, byUser && !chosen.outside);
            checkTyped();
            markStep(found);
            return;
        }
    }

    // Let through everything held: a composer still open keeps what was typed, and every
    // draft the user left holds its text.
    void finish() {
        walked.append(QStringLiteral("all answers land"));
        const Hands before = hands();
        const qsizetype found = violations.size();
        answersLand();
        releaseAll();
        settle();
        checkHandsKept(before);
        follow(QString(), false);
        checkTyped();
        for (auto it = closedDrafts.cbegin(); it != closedDrafts.cend(); ++it) {
            // A draft left empty may go, and one sent goes.
            if (it->constFirst().isEmpty() || sentDrafts.contains(it.key()))
                continue;
            const auto kept =
                std::find_if(model().drafts().cbegin(), model().drafts().cend(),
                             [&](const Draft &draft) { return draft.id == it.key(); });
            if (kept == model().drafts().cend())
                violations.append(QStringLiteral("rule 1: the draft %1 holding \"%2\" is gone")
                                      .arg(it.key().left(6), it->constLast()));
            else if (!it->contains(kept->plainTextBody))
                violations.append(QStringLiteral("rule 1: the draft %1 holds \"%2\", typed \"%3\"")
                                      .arg(it.key().left(6), kept->plainTextBody, it->constLast()));
        }
        markStep(found);
    }

    // Names the step that broke the rules found since `found`.
    void markStep(qsizetype found) {
        for (qsizetype index = found; index < violations.size(); ++index)
            violations[index].prepend(QStringLiteral("step %1: ").arg(walked.size()));
    }

    QString numbered() const {
        QStringList lines;
        for (qsizetype index = 0; index < walked.size(); ++index)
            lines.append(QStringLiteral("%1 %2").arg(index + 1).arg(walked[index]));
        return lines.join(QStringLiteral("; "));
    }

    std::string report() const {
        return "seed " + std::to_string(GetParam()) +
               " (KESTREVALE_SEEDS=" + std::to_string(GetParam()) + ":1):\n  " +
               violations.join(QStringLiteral("\n  ")).toStdString() +
               "\nsteps: " + numbered().toStdString() + "\nkeyboard in " + where().toStdString();
    }

    AppModelHarness harness{HarnessMode::live};
    // Sends first: the conversations' server takes the schedule paths over for snoozes.
    FakeControlPlane drafts{harness.controlPlane, *harness.gateway};
    TriageServer server{harness};
    std::unique_ptr<KestrevaleMacApp> app;
    QRandomGenerator random;

    std::shared_ptr<FakeHttpGate> sendGate;
    std::shared_ptr<FakeHttpGate> aiGate;
    qsizetype actionsHeldFrom = 0;
    qsizetype sendsHeldFrom = 0;
    qsizetype rewritesHeldFrom = 0;
    QList<Rewrite> rewrites;
    int rewriteCount = 0;

    // Every conversation there has been, and those Gmail still holds.
    QStringList known;
    QStringList onBackend;
    std::optional<Surface> composer;
    std::optional<Surface> overlay;
    std::optional<Surface> search;
    // What each draft the user left may hold: the text typed, or a rewrite of it.
    QHash<QString, QStringList> closedDrafts;
    // Drafts the user sent: their composers may close as the answer lands, and the drafts go.
    QSet<QString> sentDrafts;
    bool userClosedComposer = false;
    QStringList walked;
    QStringList violations;
};

const std::vector<UnderHandsWalkTest::Step> UnderHandsWalkTest::steps{
    {"Return", &UnderHandsWalkTest::open},
    {"j", &UnderHandsWalkTest::down},
    {"k", &UnderHandsWalkTest::up},
    {"r", &UnderHandsWalkTest::reply},
    {"r", &UnderHandsWalkTest::reply},
    {"c", &UnderHandsWalkTest::compose},
    {"/", &UnderHandsWalkTest::searchKey},
    {"Ctrl+K", &UnderHandsWalkTest::palette},
    {"h", &UnderHandsWalkTest::snoozeKey},
    {"l", &UnderHandsWalkTest::labelKey},
    {"v", &UnderHandsWalkTest::moveKey},
    {"e", &UnderHandsWalkTest::archive},
    {"s", &UnderHandsWalkTest::star},
    {"Escape", &UnderHandsWalkTest::escape},
    {"type ", &UnderHandsWalkTest::type},
    {"type ", &UnderHandsWalkTest::type},
    {"type ", &UnderHandsWalkTest::type},
    {"type ", &UnderHandsWalkTest::type},
    {"Return here", &UnderHandsWalkTest::confirm},
    {"Return here", &UnderHandsWalkTest::confirm},
    {"Tab", &UnderHandsWalkTest::tab},
    {"Ctrl+Return", &UnderHandsWalkTest::send},
    {"AI rewrite", &UnderHandsWalkTest::rewrite},
    {"Gmail acts", &UnderHandsWalkTest::gmailActs, true},
    {"Gmail acts", &UnderHandsWalkTest::gmailActs, true},
    {"Gmail acts", &UnderHandsWalkTest::gmailActs, true},
    {"a conversation arrives", &UnderHandsWalkTest::arrives, true},
    {"the inbox empties", &UnderHandsWalkTest::inboxEmpties, true},
    {"read", &UnderHandsWalkTest::read, true},
    {"action answers land", &UnderHandsWalkTest::actionAnswers, true},
    {"send answers land", &UnderHandsWalkTest::sendAnswers, true},
    {"rewrite answers land", &UnderHandsWalkTest::rewriteAnswers, true},
};

TEST_P(UnderHandsWalkTest, OutsideChangesNeverTakeWhatTheUserHoldsFromUnderTheirHands) {
    random.seed(GetParam());
    // On after a broken rule, so that one run shows every way it breaks them; not after the
    // application stopped settling, which would make each step wait its whole bound.
    const auto stuck = [&] {
        return std::any_of(violations.cbegin(), violations.cend(), [](const QString &found) {
            return found.contains(QLatin1String("never settled"));
        });
    };
    for (int count = 0; count < 40 && !stuck(); ++count)
        step();
    if (!stuck())
        finish();
    EXPECT_TRUE(violations.isEmpty()) << report();
}

INSTANTIATE_TEST_SUITE_P(Seeds, UnderHandsWalkTest, ::testing::ValuesIn(seedRange(3).seeds()));

// An outside change closes a surface after Tab took the keyboard out of it to a control the
// model has no input for: the keyboard stays on that control, and Return presses it.
class ControlTabbedToTest : public UnderHandsWalkTest {
public:
    struct Case {
        const char *name;
        // Opens the surface and tabs out of it; gives the control reached.
        QWidget *(ControlTabbedToTest::*reach)();
        // The outside change that closes the surface.
        void (ControlTabbedToTest::*close)();
        // Whether Return pressed the control.
        bool (ControlTabbedToTest::*pressed)();
    };
    static const Case cases[3];

    ThreadDetailView *reader() const {
        for (ThreadDetailView *each : app->mainWindow().findChildren<ThreadDetailView *>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }
    bool tabTo(const QWidget *control, Qt::KeyboardModifiers direction) {
        for (int count = 0; count < 60 && focus() != control; ++count)
            key(Qt::Key_Tab, direction);
        return focus() == control;
    }
    bool openConversation() {
        key(Qt::Key_Return);
        return waitUntil([&] { return model().openThreadID() && reader(); }) && settle();
    }

    QWidget *sidebarButton() {
        if (!openConversation())
            return nullptr;
        auto *button =
            app->mainWindow().findChild<QWidget *>(QStringLiteral("inbox.mailboxRail.toggle"));
        return button && tabTo(button, Qt::NoModifier) ? button : nullptr;
    }
    // Gmail archives the open conversation, and a notice has the app read the mailbox.
    void readDropsTheOpenConversation() {
        server.store(optimisticThread(server.thread(*model().openThreadID()),
                                      ThreadMutationOperation::archive));
        const int reads = harness.snapshotReads();
        harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
        ASSERT_TRUE(
            waitUntil([&] { return harness.snapshotReads() > reads && !model().openThreadID(); }));
        settle();
    }
    bool sidebarShown() { return model().navRailExpanded() && !model().openThreadID(); }

    QWidget *sidebarButtonUnderThePalette() {
        QWidget *button = sidebarButton();
        if (!button)
            return nullptr;
        key(Qt::Key_K, Qt::ControlModifier);
        return waitUntil([&] {
            return model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery;
        })
                   ? button
                   : nullptr;
    }
    // The read lands while the palette is open; Escape leaves the palette.
    void readUnderThePalette() {
        readDropsTheOpenConversation();
        ASSERT_FALSE(HasFatalFailure());
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !model().commandPaletteOpen(); }));
        settle();
    }

    QWidget *readerMoreWhileSending() {
        if (!openConversation())
            return nullptr;
        key(Qt::Key_R);
        if (!waitUntil(
                [&] { return model().activeFocusTarget() == DesktopFocusTarget::composerBody; }))
            return nullptr;
        QTest::keyClicks(focus(), QStringLiteral("Thanks"));
        key(Qt::Key_Return, Qt::ControlModifier);
        if (!waitUntil(
                [&] { return requestsSince(sendsHeldFrom, {FakeControlPlane::sendPath()}) > 0; }))
            return nullptr;
        AppMenuButton *more = nullptr;
        for (AppMenuButton *each : reader()->findChildren<AppMenuButton *>()) {
            if (each->isVisible() && each->accessibleName() == QLatin1String("More"))
                more = each;
        }
        return more && tabTo(more, Qt::ShiftModifier) ? more : nullptr;
    }
    void sendIsAnswered() {
        const std::shared_ptr<FakeHttpGate> gate = std::exchange(sendGate, nullptr);
        drafts.holdSendAnswers(nullptr);
        gate->open();
        ASSERT_TRUE(waitUntil([&] { return !model().composerDraft(); }));
        settle();
    }
    bool moreMenuShown() {
        auto *more = qobject_cast<AppMenuButton *>(control.data());
        const bool shown = more && more->menu()->isVisible();
        if (shown)
            more->menu()->close();
        return shown;
    }

    QPointer<QWidget> control;
};

const ControlTabbedToTest::Case ControlTabbedToTest::cases[3]{
    {"SidebarButtonAsAReadClosesTheReader", &ControlTabbedToTest::sidebarButton,
     &ControlTabbedToTest::readDropsTheOpenConversation, &ControlTabbedToTest::sidebarShown},
    {"SidebarButtonUnderThePaletteAsAReadClosesTheReader",
     &ControlTabbedToTest::sidebarButtonUnderThePalette, &ControlTabbedToTest::readUnderThePalette,
     &ControlTabbedToTest::sidebarShown},
    {"ReaderButtonAsTheSendsAnswerClosesTheReply", &ControlTabbedToTest::readerMoreWhileSending,
     &ControlTabbedToTest::sendIsAnswered, &ControlTabbedToTest::moreMenuShown},
};

TEST_P(ControlTabbedToTest, KeepsTheKeyboardAsAnOutsideChangeClosesTheSurfaceItLeft) {
    const Case &each = cases[GetParam()];
    control = (this->*each.reach)();
    ASSERT_TRUE(control) << where().toStdString();
    (this->*each.close)();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(focus(), control.data()) << where().toStdString();
    // Nor is the keyboard asked for elsewhere, to be taken from the control once that shows.
    EXPECT_EQ(model().focusCoordinator().pendingTarget(), std::nullopt);
    key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return (this->*each.pressed)(); })) << where().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachControl, ControlTabbedToTest, ::testing::Values(0u, 1u, 2u),
                         [](const ::testing::TestParamInfo<quint32> &info) {
                             return std::string(ControlTabbedToTest::cases[info.param].name);
                         });

} // namespace under_hands_walk_test
} // namespace kestrevale::testing
