/*
 * Rewrites the image tags of a message's HTML body so that the rendered body holds only images
 * carried inline. Each tag that ImageTagScanner finds is classified by its src. Data URLs stay;
 * "cid:" sources become data URLs of the matching image attachment, fetched through the loader;
 * http(s) sources are downloaded as data URLs when remote images are allowed. Every tag left
 * unresolved is cut out whole. The decisions are gathered as TagEdits and applied in one forward
 * pass, while the loader, network manager and timeout sit in a Shared block that a running render
 * keeps alive, its closed flag stopping further loads; placeholderRender makes the same edits
 * without loading anything.
 */
#include "rendering/MessageBodyRenderService.h"

#include "rendering/BodyWhitespace.h"
#include "rendering/ImageTagScanner.h"
#include "rendering/MessageBodyWorker.h"
#include "rendering/MimeType.h"
#include "services/ReplyInFlight.h"
#include "services/control_plane/ControlPlaneClient.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

namespace kestrevale {

struct MessageBodyRenderService::Shared {
    AttachmentLoader attachmentLoader;
    std::unique_ptr<QNetworkAccessManager> remoteImageSession;
    // Serves both as the transfer timeout of each remote request and as the deadline for its whole
    // exchange.
    std::chrono::milliseconds remoteTimeout;
    // The service is gone, and what its loader reaches (the client it was made over) may be gone
    // with its owner: a render still running loads nothing more.
    bool closed = false;
};

namespace {

// classify tests data first, then cid, then http(s); everything else is other.
enum class SourceKind { data, contentID, remote, other };

struct ImageSource {
    SourceKind kind = SourceKind::other;
    // The content id of a "cid:" source.
    QString contentID;
};

// What happens to one tag; applied in a single forward pass once every tag is decided, so a
// body with thousands of images is not copied once per image.
struct TagEdit {
    ImageTagMatch tag;
    // Absent removes the whole tag; present replaces the src value.
    std::optional<QString> source;
};

// Percent-decoding that refuses malformed escapes and bytes that are not UTF-8.
std::optional<QString> strictlyPercentDecoded(const QString &text) {
    // Without a '%' the text comes back unchanged, so such a source never fails to decode.
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    // Works on UTF-8 bytes so that escaped multi-byte sequences are joined before decoding:
    // "%C3%A9" becomes "é".
    for (qsizetype index = 0; index < utf8.size(); ++index) {
        if (utf8.at(index) != '%') {
            bytes.append(utf8.at(index));
            continue;
        }
        // A '%' needs two hex digits after it: "%4" at the end or "%zz" rejects the whole input
        // rather than keeping it literally.
        if (index + 2 >= utf8.size() || !isxdigit(uchar(utf8.at(index + 1))) ||
            !isxdigit(uchar(utf8.at(index + 2))))
            return std::nullopt;
        bytes.append(char(utf8.mid(index + 1, 2).toInt(nullptr, 16)));
        index += 2;
    }
    // Stateless decoding plus hasError rejects bytes that do not form UTF-8, such as a lone "%E9".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<QString> contentID(const QString &source) {
    const QString trimmed = BodyWhitespace::trimmed(source);
    if (!trimmed.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive))
        return std::nullopt;
    const QString encoded = trimmed.mid(4);
    // A source with malformed escapes is matched by its raw text instead of being dropped.
    const QString decoded = strictlyPercentDecoded(encoded).value_or(encoded);
    qsizetype begin = 0;
    qsizetype end = decoded.size();
    const auto isBracket = [](QChar c) { return c == QLatin1Char('<') || c == QLatin1Char('>'); };
    // Every angle bracket at either end is removed: "cid:%3Cpart1%40x%3E" decodes to "<part1@x>"
    // and yields "part1@x", while "cid:<>" leaves nothing and is no content id.
    while (begin < end && isBracket(decoded.at(begin)))
        ++begin;
    while (end > begin && isBracket(decoded.at(end - 1)))
        --end;
    if (begin == end)
        return std::nullopt;
    return decoded.mid(begin, end - begin);
}

ImageSource classify(const QString &source) {
    // The lowered, trimmed copy serves only the prefix tests; a content id keeps the case of the
    // source.
    const QString test = BodyWhitespace::trimmed(source).toLower();
    if (test.startsWith(QLatin1String("data:")))
        return {SourceKind::data, {}};
    // A "cid:" source with no id left falls through to the http test and ends as other.
    if (const auto id = contentID(source))
        return {SourceKind::contentID, *id};
    if (test.startsWith(QLatin1String("http://")) || test.startsWith(QLatin1String("https://")))
        return {SourceKind::remote, {}};
    return {SourceKind::other, {}};
}

std::optional<MessageAttachment>
inlineImageAttachment(const QString &contentID, const QList<MessageAttachment> &attachments) {
    // Content ids compare case-insensitively; the first attachment with an image type and a
    // matching id wins.
    const QString wanted = contentID.toLower();
    for (const MessageAttachment &attachment : attachments) {
        if (attachment.mimeType.toLower().startsWith(QLatin1String("image/")) &&
            attachment.contentID && attachment.contentID->toLower() == wanted)
            return attachment;
    }
    return std::nullopt;
}

QString dataURL(const QString &mimeType, const QByteArray &bytes) {
    return QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

// Edits must be in document order and must not overlap, since the cursor only moves forwards. Text
// between tags is copied; a tag without a source is skipped entirely; a tag with one is copied
// with only its src value replaced, so its quotes stay. Example: in "a<img src=x>b" the tag starts
// at 1 with length 11 and the value at 10 with length 1; source "y" gives "a<img src=y>b".
QString applied(const QString &html, const QList<TagEdit> &editsInDocumentOrder) {
    if (editsInDocumentOrder.isEmpty())
        return html;
    QString result;
    result.reserve(html.size());
    qsizetype cursor = 0;
    for (const TagEdit &edit : editsInDocumentOrder) {
        result.append(QStringView(html).mid(cursor, edit.tag.start - cursor));
        if (edit.source) {
            result.append(
                QStringView(html).mid(edit.tag.start, edit.tag.sourceStart - edit.tag.start));
            result.append(*edit.source);
            const qsizetype sourceEnd = edit.tag.sourceStart + edit.tag.sourceLength;
            result.append(
                QStringView(html).mid(sourceEnd, edit.tag.start + edit.tag.length - sourceEnd));
        }
        cursor = edit.tag.start + edit.tag.length;
    }
    result.append(QStringView(html).mid(cursor));
    return result;
}

// Remote images are fetched without cookies in either direction, so an image cannot be used to
// follow the reader from message to message.
class RefusingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    // Both directions refuse: no cookie is ever sent, and none from a response is stored.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Whether a Content-Length header announces more than the cap. A value that is not a decimal
// integer says nothing.
bool announcesTooMuch(const QNetworkReply &reply) {
    const QByteArray header = reply.rawHeader("Content-Length");
    if (header.isEmpty())
        return false;
    bool ok = false;
    // Parsed in base 10; a non-numeric value makes no claim, and a negative one never exceeds the
    // cap.
    const qlonglong length = header.toLongLong(&ok, 10);
    return ok && length > MessageBodyRenderService::maximumImageBytes;
}

QCoro::Task<std::optional<QString>> fetchRemoteImage(QNetworkAccessManager &session,
                                                     std::chrono::milliseconds timeout,
                                                     QString source) {
    const QUrl url(source, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return std::nullopt;

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    // The cache is neither read nor written, and cookies and credentials are set to manual rather
    // than reused.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // The transfer timeout covers stalls; the single shot below caps the whole exchange at the
    // same length.
    request.setTransferTimeout(int(timeout.count()));

    const ReplyInFlight inFlight(session.get(request));
    QNetworkReply *raw = inFlight.get();
    // The whole exchange has one deadline; a body past the cap is not read any further.
    QTimer::singleShot(timeout, raw, [raw] { stopRequest(*raw); });
    // metaDataChanged stops an announced oversized body before it arrives; downloadProgress
    // catches bodies whose Content-Length is missing or understated.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw] {
        if (announcesTooMuch(*raw))
            stopRequest(*raw);
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64) {
        if (received > MessageBodyRenderService::maximumImageBytes)
            stopRequest(*raw);
    });

    // Deleted unfinished: the service's network manager went first.
    if (!co_await inFlight.finished())
        co_return std::nullopt;

    // A network error or a status outside 2xx yields nothing, and the tag is then removed.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    // The cap is checked again on the finished reply, whether or not the handlers above fired.
    if (announcesTooMuch(*raw))
        co_return std::nullopt;
    const QByteArray body = raw->readAll();
    if (body.size() > MessageBodyRenderService::maximumImageBytes)
        co_return std::nullopt;
    // The type of the data URL comes from the server's Content-Type, not from the source URL, and
    // must name an image.
    const QString mimeType =
        MimeType::fromContentType(raw->header(QNetworkRequest::ContentTypeHeader).toString());
    if (!MimeType::isImage(mimeType))
        co_return std::nullopt;
    co_return dataURL(mimeType, body);
}

QCoro::Task<std::optional<QString>>
embeddedAttachment(const MessageBodyRenderService::AttachmentLoader &loader,
                   const ThreadMessage &message, const SupabaseSession &session,
                   const MessageAttachment &attachment) {
    FetchedMessageAttachment fetched;
    // Any exception from the loader means no image for this tag rather than a failed render.
    try {
        fetched =
            co_await loader(session, message.linkedAccountID, message.id, *attachment.attachmentID);
    } catch (...) {
        co_return std::nullopt;
    }
    // The fetched type is preferred; the attachment's own type is used when the fetch reports
    // none.
    const QString mimeType = fetched.mimeType.isEmpty() ? attachment.mimeType : fetched.mimeType;
    if (!MimeType::isImage(mimeType) ||
        fetched.data.size() > MessageBodyRenderService::maximumImageBytes)
        co_return std::nullopt;
    co_return dataURL(mimeType, fetched.data);
}

} // namespace

MessageBodyRenderService::MessageBodyRenderService(AttachmentLoader attachmentLoader,
                                                   std::chrono::milliseconds remoteTimeout)
    : shared_(std::make_shared<Shared>(
          Shared{std::move(attachmentLoader), makeRemoteImageSession(), remoteTimeout})) {}

MessageBodyRenderService::~MessageBodyRenderService() {
    // A render still running holds its own reference to Shared and checks this flag before each
    // further load.
    shared_->closed = true;
}

MessageBodyRenderService::AttachmentLoader
MessageBodyRenderService::controlPlaneLoader(const ControlPlaneClient &client) {
    // The client is captured by reference, so the loader must not be called once that client is
    // destroyed; render consults the closed flag before calling it.
    return [&client](SupabaseSession session, QString linkedAccountID, QString messageID,
                     QString attachmentID) {
        return client.fetchMessageAttachment(std::move(session), std::move(linkedAccountID),
                                             std::move(messageID), std::move(attachmentID));
    };
}

std::unique_ptr<QNetworkAccessManager> MessageBodyRenderService::makeRemoteImageSession() {
    auto session = std::make_unique<QNetworkAccessManager>();
    // The jar is parented to the manager and is destroyed with it.
    session->setCookieJar(new RefusingCookieJar(session.get()));
    session->setCache(nullptr);
    session->setStrictTransportSecurityEnabled(false);
    return session;
}

namespace {

// One image tag and what its source is.
struct ClassifiedTag {
    ImageTagMatch tag;
    QString source;
    ImageSource kind;
};

QList<ClassifiedTag> classifiedTags(const QString &html) {
    QList<ClassifiedTag> classified;
    for (const ImageTagMatch &tag : ImageTagScanner::matches(html)) {
        QString source = html.mid(tag.sourceStart, tag.sourceLength);
        ImageSource kind = classify(source);
        classified.append({tag, std::move(source), std::move(kind)});
    }
    return classified;
}

} // namespace

QCoro::Task<MessageBodyRenderService::RewrittenHtml>
MessageBodyRenderService::render(ThreadMessage message, std::optional<SupabaseSession> session,
                                 bool allowRemoteImages) const {
    // A render in flight keeps the loader and the network manager alive even when the service
    // itself goes away meanwhile; it loads nothing more from then on.
    const std::shared_ptr<Shared> shared = shared_;
    const QString html = message.htmlBody;
    // A long body is read and rewritten on the worker pool: only the loads run here, on the
    // thread of the network manager. (Tasks are named: g++ 12 destroys a temporary awaited in
    // a coroutine twice.)
    const bool offThread = html.size() > MessageBodyWorker::largeBodyLength;
    QList<ClassifiedTag> tags;
    if (offThread) {
        QCoro::Task<QList<ClassifiedTag>> scan =
            MessageBodyWorker::run([html] { return classifiedTags(html); });
        tags = co_await std::move(scan);
    } else {
        tags = classifiedTags(html);
    }

    // edits is sized up front and filled by index, so although tags are visited from last to first
    // the list stays in document order, as applied requires.
    QList<TagEdit> edits(tags.size());
    int blocked = 0;
    // Loads are awaited one at a time, so a body with five remote images makes five requests in
    // sequence.
    for (qsizetype index = tags.size() - 1; index >= 0; --index) {
        const ClassifiedTag &tag = tags.at(index);
        TagEdit &edit = edits[index];
        edit.tag = tag.tag;
        switch (tag.kind.kind) {
        case SourceKind::data:
            edit.source = tag.source;
            break;
        case SourceKind::contentID: {
            // Without a session no attachment can be fetched, and the cid tag is removed.
            if (!session || shared->closed)
                break;
            const auto attachment = inlineImageAttachment(tag.kind.contentID, message.attachments);
            // A matching attachment without an attachmentID cannot be fetched either; the tag is
            // removed.
            if (!attachment || !attachment->attachmentID)
                break;
            edit.source = co_await embeddedAttachment(shared->attachmentLoader, message, *session,
                                                      *attachment);
            break;
        }
        case SourceKind::remote:
            // blocked counts only remote tags refused by the setting; failed fetches and tags
            // skipped after closing are not counted.
            if (!allowRemoteImages)
                ++blocked;
            else if (!shared->closed)
                edit.source = co_await fetchRemoteImage(*shared->remoteImageSession,
                                                        shared->remoteTimeout, tag.source);
            break;
        // Other sources, such as relative paths or "file:" URLs, are removed.
        case SourceKind::other:
            break;
        }
    }
    // Short bodies are rewritten here on the current thread.
    if (!offThread)
        co_return RewrittenHtml{applied(html, edits), blocked};
    QCoro::Task<QString> rewrite =
        MessageBodyWorker::run([html, edits = std::move(edits)] { return applied(html, edits); });
    QString rewritten = co_await std::move(rewrite);
    co_return RewrittenHtml{std::move(rewritten), blocked};
}

MessageBodyRenderService::RewrittenHtml
MessageBodyRenderService::placeholderRender(const ThreadMessage &message, bool allowRemoteImages) {
    // Loads nothing: data images keep their source, every other tag is removed, and remote tags
    // count as blocked when not allowed. Example: one data image, one cid image and two http
    // images with remote images off keep one tag and report 2 blocked.
    const QString &html = message.htmlBody;
    QList<TagEdit> edits;
    int blocked = 0;
    const QList<ImageTagMatch> tags = ImageTagScanner::matches(html);
    for (const ImageTagMatch &tag : tags) {
        const QString source = html.mid(tag.sourceStart, tag.sourceLength);
        const SourceKind kind = classify(source).kind;
        if (kind == SourceKind::data) {
            edits.append({tag, source});
            continue;
        }
        if (kind == SourceKind::remote && !allowRemoteImages)
            ++blocked;
        edits.append({tag, std::nullopt});
    }
    return {applied(html, edits), blocked};
}

} // namespace kestrevale
