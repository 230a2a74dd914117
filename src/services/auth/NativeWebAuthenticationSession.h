#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace kestrevale {

// Runs interactive browser flows (Google sign-in, mailbox connection): opens a URL in the user's
// browser and completes when the desktop hands the app a callback URL of the flow's scheme.
//
// The application routes every URL it is given (command line, single-instance hand-off) through
// deliverCallback() first; only the URLs no waiting flow takes go on to the deep-link handler.
// Flows may run side by side; a callback goes to the oldest waiting flow of its scheme. A flow
// ends with the first such callback, with cancel(), or when its time limit passes.
class NativeWebAuthenticationSession final : public QObject {
    Q_OBJECT

public:
    // Opens the URL outside the app; false when nothing could open it.
    using UrlOpener = std::function<bool(const QUrl &)>;

    // The auth service forgets a sign-in's state after five minutes; waiting longer is pointless.
    static constexpr std::chrono::milliseconds defaultTimeout{std::chrono::minutes(5)};

    // Opens URLs with the desktop's default browser.
    explicit NativeWebAuthenticationSession(QObject *parent = nullptr);
    NativeWebAuthenticationSession(UrlOpener opener, std::chrono::milliseconds timeout,
                                   QObject *parent = nullptr);
    ~NativeWebAuthenticationSession() override;

    // Opens `url` and waits for a callback URL whose scheme is `callbackURLScheme` (the scheme
    // alone, such as "kestrevale"); returns that callback as the raw text it arrived as. Fails
    // with DesktopError::requestFailed when the URL cannot be opened, and with
    // WebAuthenticationSessionError when cancelled or timed out.
    QCoro::Task<QString> start(QUrl url, QString callbackURLScheme);

    // Hands a URL the app received to the oldest waiting flow of its scheme; false when no flow
    // took it.
    bool deliverCallback(const QString &url);
    // Ends every waiting flow with the cancellation error.
    void cancel();
    bool isWaiting() const { return !flows_.isEmpty(); }

    // The text for a failed flow: `cancelledMessage` for a cancellation, the error's own
    // description otherwise.
    static QString userFacingMessage(const std::exception &error, const QString &cancelledMessage);
    static QString userFacingMessage(const std::exception_ptr &error,
                                     const QString &cancelledMessage);

    // Writes "[native-auth] <message>" to standard output when KESTREVALE_VERBOSE_AUTH is "1".
    // Callers never pass a token or a code; URLs go through withoutSecrets() first.
    static void debugLog(const QString &message);
    // The URL without user info, query and fragment, where tokens and codes travel.
    static QString withoutSecrets(const QString &url);

signals:
    void waitingChanged(bool waiting);

private:
    class Flow;

    void finish(const std::shared_ptr<Flow> &flow, std::exception_ptr error, QString callback,
                bool logCompletion = true);

    UrlOpener opener_;
    std::chrono::milliseconds timeout_;
    QList<std::shared_ptr<Flow>> flows_;
};

} // namespace kestrevale
