#pragma once

#include "model/SupabaseSession.h"
#include "model/ThreadMessage.h"
#include "services/control_plane/FetchedMessageAttachment.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kestrevale {

class ControlPlaneClient;

// Prepares a message's HTML for the reader by rewriting its image tags and nothing else, so the
// reader itself never needs to load anything:
// - "data:" images stay;
// - "cid:" images are fetched through the attachment loader and embedded as data URLs;
// - "http(s):" images are removed and counted as blocked, or, when the user allowed remote
//   images for the message, fetched through a session without cookies, cache or credentials and
//   embedded;
// - every other image is removed, and so is any image whose fetch fails in any way.
//
// The service keeps no state between calls. Its network manager belongs to the thread that
// creates the service, so `render` runs there too.
class MessageBodyRenderService {
public:
    // Loads the bytes of one attachment: (session, linked account id, message id, attachment id).
    using AttachmentLoader = std::function<QCoro::Task<FetchedMessageAttachment>(
        SupabaseSession, QString, QString, QString)>;

    // The rewritten HTML and how many remote images it left out because they were not allowed.
    struct RewrittenHtml {
        QString html;
        int blockedRemoteImageCount = 0;

        bool operator==(const RewrittenHtml &) const = default;
    };

    // Largest image embedded, from an attachment or from a remote server; exactly this size is
    // still embedded.
    static constexpr qsizetype maximumImageBytes = 10'485'760;
    // How long a remote image may take, from the request to its last byte.
    static constexpr std::chrono::milliseconds remoteImageTimeout = std::chrono::seconds(5);

    explicit MessageBodyRenderService(AttachmentLoader attachmentLoader,
                                      std::chrono::milliseconds remoteTimeout = remoteImageTimeout);
    ~MessageBodyRenderService();
    MessageBodyRenderService(const MessageBodyRenderService &) = delete;
    MessageBodyRenderService &operator=(const MessageBodyRenderService &) = delete;

    // A loader that fetches attachments from the control plane; the client must outlive every
    // render that uses it.
    static AttachmentLoader controlPlaneLoader(const ControlPlaneClient &client);

    // Never fails: every image that cannot be resolved is left out. Images are resolved one at a
    // time, from the last tag of the document to the first.
    QCoro::Task<RewrittenHtml> render(ThreadMessage message, std::optional<SupabaseSession> session,
                                      bool allowRemoteImages) const;

    // What can be shown at once, without any network: only "data:" images stay.
    static RewrittenHtml placeholderRender(const ThreadMessage &message, bool allowRemoteImages);

    // A network manager that stores no cookies, caches nothing and has no credentials to offer.
    static std::unique_ptr<QNetworkAccessManager> makeRemoteImageSession();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace kestrevale
