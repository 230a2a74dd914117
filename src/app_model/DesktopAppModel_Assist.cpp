#include "app_model/DesktopAppModel.h"

#include "model/AIAssistRequest.h"
#include "model/CalendarProposalBuilder.h"
#include "model/DisplayFormatting.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"

namespace kestrevale {

namespace {

// The event's page comes from the server: only a web page over TLS is handed to the desktop,
// never a local file or a link that would start some other program.
std::optional<QUrl> eventPage(const std::optional<QString> &link) {
    if (!link)
        return std::nullopt;
    const QUrl url(*link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QCoro::Task<> DesktopAppModel::runAIAssist() {
    const QString missing =
        QStringLiteral("Open a reply draft and sign in before using AI assist.");
    std::optional<ThreadSummary> thread = triageTarget();
    if (!composerDraft_ || !thread) {
        setStatusMessage(missing);
        co_return;
    }
    const Draft draft = *composerDraft_;
    const Alive self(this);

    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self)
        co_return;
    if (!session) {
        setStatusMessage(missing);
        co_return;
    }
    const quint64 epoch = sessionEpoch_;

    const AIAssistRequest request{
        .action = AIAction::rewrite,
        .linkedAccountID = draft.linkedAccountID,
        .threadID = thread->id,
        .draftID = draft.id,
        .selectionText =
            composerSelectionText_.isEmpty() ? draft.plainTextBody : composerSelectionText_,
        .draftHTML = draft.htmlBody,
        .draftPlainText = draft.plainTextBody,
        .threadMessages = openThreadMessages(),
    };
    AIPatch patch;
    try {
        patch = co_await controlPlaneClient_->requestAIAssist(*session, request);
    } catch (const std::exception &error) {
        if (self && epoch == sessionEpoch_)
            setStatusMessage(describe(error));
        co_return;
    }
    if (!self || epoch != sessionEpoch_)
        co_return;

    // A rewrite is a suggestion for the draft on screen: once the user has closed it or moved
    // to another draft, it is dropped rather than written into a draft nobody is looking at.
    // Nor does it replace words typed while it was on its way: it rewrote the text it was given.
    if (composerDraft_ && composerDraft_->id == draft.id &&
        composerDraft_->plainTextBody != draft.plainTextBody) {
        setStatusMessage(QStringLiteral(
            "The draft changed while AI assist rewrote it, so the rewrite was not applied."));
        co_return;
    }
    if (composerDraft_ && composerDraft_->id == draft.id) {
        Draft rewritten = *composerDraft_;
        rewritten.plainTextBody = patch.replacementText;
        // The reply is text: markup in it shows as typed and never becomes part of the HTML.
        rewritten.htmlBody = QStringLiteral("<p>") +
                             DraftBuilder::htmlEscaped(patch.replacementText) +
                             QStringLiteral("</p>");
        // Being sent, the draft takes no rewrite; the status line says what became of it.
        if (!storeDraftVersion(rewritten))
            co_return;
    }
    setStatusMessage(plainName(patch.summary));
}

QCoro::Task<> DesktopAppModel::createCalendarEvent() {
    const QString missing =
        QStringLiteral("Sign in and select a thread before creating a calendar event.");
    std::optional<ThreadSummary> thread = triageTarget();
    if (!thread) {
        setStatusMessage(missing);
        co_return;
    }
    const Alive self(this);

    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self)
        co_return;
    if (!session) {
        setStatusMessage(missing);
        co_return;
    }
    const quint64 epoch = sessionEpoch_;

    const CalendarProposal proposal = makeCalendarProposal(*thread, now());
    CalendarEventResponse response;
    try {
        response = co_await controlPlaneClient_->createCalendarEvent(
            *session, thread->linkedAccountID, proposal);
    } catch (const std::exception &error) {
        if (self && epoch == sessionEpoch_)
            setStatusMessage(describe(error));
        co_return;
    }
    if (!self || epoch != sessionEpoch_)
        co_return;

    if (const std::optional<QUrl> page = eventPage(response.event.htmlLink))
        urlOpener_(*page);
    setStatusMessage(QStringLiteral("Calendar event created."));
}

} // namespace kestrevale
