/*
 * Runs browser sign-in flows, each one a Flow kept in flows_ in the order it began. start()
 * registers a flow, opens the URL, arms its deadline and awaits the flow's latch. A callback from
 * deliverCallback(), the deadline timer and cancel() all end a flow through finish(). finish()
 * removes the flow from flows_, records the result and opens the latch.
 */
#include "services/auth/NativeWebAuthenticationSession.h"

#include "services/AsyncLatch.h"
#include "services/DesktopError.h"
#include "services/auth/WebAuthenticationSessionError.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace kestrevale {

class NativeWebAuthenticationSession::Flow {
public:
    QString scheme;
    AsyncLatch done;
    QTimer deadline;
    QString callback;
    // Set for a failed flow; when null, callback holds the result.
    std::exception_ptr error;
};

namespace {

// The scheme of a raw URL text, or nothing when the text has none.
QString schemeOf(const QString &url) {
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return QString();
    const QString scheme = url.left(colon);
    for (const QChar character : scheme) {
        const bool allowed = character.isLetterOrNumber() || character == QLatin1Char('+') ||
                             character == QLatin1Char('-') || character == QLatin1Char('.');
        // isLetterOrNumber also accepts letters beyond ASCII, so those are rejected here as well.
        if (!allowed || character.unicode() > 0x7f)
            return QString();
    }
    return scheme;
}

} // namespace

NativeWebAuthenticationSession::NativeWebAuthenticationSession(QObject *parent)
    : NativeWebAuthenticationSession([](const QUrl &url) { return QDesktopServices::openUrl(url); },
                                     defaultTimeout, parent) {}

NativeWebAuthenticationSession::NativeWebAuthenticationSession(UrlOpener opener,
                                                               std::chrono::milliseconds timeout,
                                                               QObject *parent)
    : QObject(parent), opener_(std::move(opener)), timeout_(timeout) {}

NativeWebAuthenticationSession::~NativeWebAuthenticationSession() {
    // Ends every waiting flow with the cancellation error, so no awaiting start() is left
    // suspended.
    cancel();
}

QCoro::Task<QString> NativeWebAuthenticationSession::start(QUrl url, QString callbackURLScheme) {
    debugLog(QStringLiteral("Starting ASWebAuthenticationSession for ") +
             withoutSecrets(url.toString(QUrl::FullyEncoded)));

    // Shared, so the coroutine keeps the flow alive after finish() has removed it from flows_.
    auto flow = std::make_shared<Flow>();
    flow->scheme = callbackURLScheme;
    // Registered before the browser opens, so that even an instant callback finds it.
    flows_.append(flow);
    // Only the first waiting flow signals; finish() signals false when the last one ends.
    if (flows_.size() == 1)
        emit waitingChanged(true);

    if (!opener_(url)) {
        debugLog(QStringLiteral("ASWebAuthenticationSession failed to start."));
        finish(flow,
               std::make_exception_ptr(DesktopError::requestFailed(
                   QStringLiteral("Unable to start the secure authentication session."))),
               QString(), false);
    } else if (flows_.contains(flow)) {
        // Reached only when the opener did not already end the flow, for instance by delivering
        // its callback synchronously; such a flow gets no deadline.
        debugLog(QStringLiteral("ASWebAuthenticationSession started."));
        flow->deadline.setSingleShot(true);
        // A weak reference, so the timer's connection does not keep an ended flow alive; the timer
        // belongs to the flow and goes with it.
        std::weak_ptr<Flow> weakFlow = flow;
        connect(&flow->deadline, &QTimer::timeout, this, [this, weakFlow] {
            if (const auto expired = weakFlow.lock()) {
                finish(expired,
                       std::make_exception_ptr(WebAuthenticationSessionError(
                           WebAuthenticationSessionError::Code::timedOut)),
                       QString());
            }
        });
        flow->deadline.start(timeout_);
    }

    co_await flow->done.wait();
    if (flow->error)
        std::rethrow_exception(flow->error);
    co_return flow->callback;
}

void NativeWebAuthenticationSession::finish(const std::shared_ptr<Flow> &flow,
                                            std::exception_ptr error, QString callback,
                                            bool logCompletion) {
    // A flow that has already ended is not ended twice, so a late timeout or a second callback is
    // ignored.
    if (!flows_.removeOne(flow))
        return;
    flow->deadline.stop();
    if (logCompletion && error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("ASWebAuthenticationSession completed with error: ") +
                     describe(failure));
        }
    } else if (logCompletion) {
        debugLog(QStringLiteral("ASWebAuthenticationSession received callback URL: ") +
                 withoutSecrets(callback));
    }
    flow->error = std::move(error);
    flow->callback = std::move(callback);
    if (flows_.isEmpty())
        emit waitingChanged(false);
    // Opened last, after the result is stored, so the resumed start() reads the error or the
    // callback.
    flow->done.open();
}

bool NativeWebAuthenticationSession::deliverCallback(const QString &url) {
    const QString scheme = schemeOf(url);
    if (scheme.isEmpty())
        return false;
    for (const std::shared_ptr<Flow> &flow : flows_) {
        // URL schemes compare without regard to letter case.
        if (flow->scheme.compare(scheme, Qt::CaseInsensitive) == 0) {
            // Copied because finish() removes the list element this reference points to; the loop
            // stops right after, since the list has changed.
            finish(std::shared_ptr<Flow>(flow), nullptr, url);
            return true;
        }
    }
    return false;
}

void NativeWebAuthenticationSession::cancel() {
    // Iterates a copy because finish() removes each flow from flows_.
    const QList<std::shared_ptr<Flow>> waiting = flows_;
    for (const std::shared_ptr<Flow> &flow : waiting) {
        finish(flow,
               std::make_exception_ptr(WebAuthenticationSessionError(
                   WebAuthenticationSessionError::Code::canceledLogin)),
               QString());
    }
}

QString NativeWebAuthenticationSession::userFacingMessage(const std::exception &error,
                                                          const QString &cancelledMessage) {
    if (const auto *session = dynamic_cast<const WebAuthenticationSessionError *>(&error)) {
        // A timeout is not a cancellation and reads as its own description.
        if (session->code() == WebAuthenticationSessionError::Code::canceledLogin)
            return cancelledMessage;
    }
    return describe(error);
}

QString NativeWebAuthenticationSession::userFacingMessage(const std::exception_ptr &error,
                                                          const QString &cancelledMessage) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return userFacingMessage(failure, cancelledMessage);
    } catch (...) {
        // An exception not derived from std::exception has no description to show.
        return QStringLiteral("Request failed.");
    }
}

void NativeWebAuthenticationSession::debugLog(const QString &message) {
    // Any value other than exactly "1" leaves logging off.
    if (!qEnvironmentVariableIsSet("KESTREVALE_VERBOSE_AUTH") ||
        qgetenv("KESTREVALE_VERBOSE_AUTH") != "1") {
        return;
    }
    const QByteArray line = QByteArrayLiteral("[native-auth] ") + message.toUtf8() + '\n';
    // Written and flushed straight to standard output, so each line appears at once.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QString NativeWebAuthenticationSession::withoutSecrets(const QString &url) {
    QString text = url;
    const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        text.truncate(cut);
    const QUrl parsed(text);
    if (parsed.isValid() && !parsed.userInfo().isEmpty())
        return parsed.adjusted(QUrl::RemoveUserInfo).toString();
    return text;
}

} // namespace kestrevale
