// What the model keeps of replies once they are sent: 500 replies on one conversation, each
// typed (a body of about 4 KB) and sent through the loopback fakes of the gateway and the control
// plane, each send followed by the refresh it starts. Then the counters say how many drafts'
// lines the model still holds and the bytes of text they carry.
// A sent reply's line is let go once no read begun before its send can still answer, so the
// lines and their bytes should stay near zero however many replies were sent. Numbers are
// tracked, not asserted.
#include "BenchSupport.h"
#include "SignedInSession.h"

#include "app_model/DesktopAppModel.h"
#include "platform/MemorySecretStore.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/rest/SupabaseClient.h"
#include "support/AwaitTask.h"
#include "support/BackendRowFixtures.h"
#include "support/FakeControlPlane.h"
#include "support/FakeHttpServer.h"
#include "support/FakeRestGateway.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace kestrevale;

namespace {

constexpr int replies = 500;

bool waitFor(const std::function<bool()> &condition) {
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A signed-in model over the gateway and control-plane fakes, on one seeded conversation.
class SendingModel {
public:
    SendingModel() {
        if (!gateway_.listen() || !controlPlane_.listen())
            qFatal("the fakes could not listen");
        gateway_.setRows(QStringLiteral("linked_accounts"),
                         {testing::accountRow(QStringLiteral("acc-1"), 0)});
        gateway_.setRows(QStringLiteral("gmail_threads"),
                         {testing::threadRow(QStringLiteral("t1"), testing::minutesBefore(5))});
        gateway_.setRows(QStringLiteral("gmail_messages"),
                         {testing::messageRow(QStringLiteral("m1"), QStringLiteral("t1"),
                                              testing::minutesBefore(5))});
        controlPlane_.on("POST", QStringLiteral("/api/actions/mailbox-labels"),
                         FakeHttpReply::json(200, R"({"ok":true,"labels":[]})"));
        bench::storeSignedInSession(gateway_, store_);

        DesktopEnvironment environment;
        environment.supabaseURL = gateway_.url();
        environment.supabaseAnonKey = gateway_.publicKey();
        environment.controlPlaneURL = controlPlane_.url();
        supabase_ = std::make_unique<SupabaseClient>(
            environment, webAuthentication_, store_,
            QString::fromLatin1(SupabaseClient::defaultStorageKey));
        controlPlaneClient_ = std::make_unique<ControlPlaneClient>(environment, network_);
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("settings.ini")),
                                                QSettings::IniFormat);
        DesktopAppModel::Services services;
        services.supabaseClient = supabase_.get();
        services.controlPlaneClient = controlPlaneClient_.get();
        services.webAuthentication = &webAuthentication_;
        services.userDefaults = settings_.get();
        services.dataDirectory = dir_.filePath(QStringLiteral("data"));
        services.urlOpener = [](const QUrl &) { return true; };
        model_ = std::make_unique<DesktopAppModel>(environment, std::move(services));
        awaitTask(model_->bootstrap());
        if (!model_->session())
            qFatal("the model did not sign in");
    }

    // Opens a reply on the conversation, types its body and sends it; returns its id once the
    // send and the refresh it started have ended.
    QString sendReply(int number) {
        model_->setSelectedThreadID(QStringLiteral("t1"));
        model_->setOpenThreadID(QStringLiteral("t1"));
        model_->openReply();
        Draft draft = *model_->composerDraft();
        const QString paragraph =
            QStringLiteral("Reply %1: thanks for the notes, the numbers look right to me. ")
                .arg(number)
                .repeated(32);
        draft.htmlBody = QStringLiteral("<p>") + paragraph + QStringLiteral("</p>");
        draft.plainTextBody = paragraph;
        model_->editComposerDraft(draft);
        awaitTask(model_->sendNow());
        if (!waitFor([&] { return !model_->isLoadingMailbox() && !model_->composerDraft(); }))
            qFatal("reply %d was not sent", number);
        return draft.id;
    }

    DesktopAppModel &model() { return *model_; }
    const testing::FakeControlPlane &actions() const { return actions_; }

private:
    QTemporaryDir dir_;
    FakeRestGateway gateway_;
    FakeHttpServer controlPlane_;
    testing::FakeControlPlane actions_{controlPlane_, gateway_};
    MemorySecretStore store_;
    NativeWebAuthenticationSession webAuthentication_;
    QNetworkAccessManager network_;
    std::unique_ptr<SupabaseClient> supabase_;
    std::unique_ptr<ControlPlaneClient> controlPlaneClient_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<DesktopAppModel> model_;
};

void MemoryHeldAfterRepliesSent(benchmark::State &state) {
    for (auto _ : state) {
        SendingModel sending;
        QStringList sent;
        for (int number = 0; number < replies; ++number)
            sent.append(sending.sendReply(number));
        if (sending.actions().sentMails().size() != replies)
            qFatal("%lld mails went out", qlonglong(sending.actions().sentMails().size()));
        qint64 lines = 0;
        qint64 bytes = 0;
        for (const QString &id : std::as_const(sent)) {
            if (const DraftLine *line = sending.model().draftLine(id)) {
                ++lines;
                bytes += (line->newest().htmlBody.size() + line->newest().plainTextBody.size() +
                          line->savingDraft().htmlBody.size() +
                          line->savingDraft().plainTextBody.size()) *
                         qint64(sizeof(QChar));
            }
        }
        state.counters["replies"] = replies;
        state.counters["lines_held"] = double(lines);
        state.counters["text_KiB_held"] = double(bytes) / 1024.0;
    }
}

BENCHMARK(MemoryHeldAfterRepliesSent)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return bench::runBenchmarks<QApplication>(argc, argv);
}
