/*
 * Runs the PKCE OAuth sign-in and the sign-out. authorizationURL stores a fresh verifier under
 * codeVerifierKey and returns the /authorize URL carrying its challenge. After the browser
 * returns, sessionFromCallbackURL reads the callback, and exchangeCodeForSession trades its code
 * plus the stored verifier for a session and installs it; signInWithOAuth chains these around the
 * caller's launch step. The stored verifier is the only state linking the start of a sign-in to
 * its end, so an exchange pairs with the most recent authorizationURL. signOut clears the local
 * session before asking the service to revoke it.
 */
#include "services/auth/SupabaseAuth.h"

#include "services/auth/Pkce.h"
#include "services/auth/SupabaseAuthError.h"

#include <QUrl>

namespace kestrevale {

namespace {

// One name or value of the callback's query or fragment. The auth service writes both as a web
// form would, with "+" for a space ("Unverified+email+with+provider"); a "+" of the text itself
// arrives as "%2B".
QString formDecoded(QByteArray part) {
    // '+' is replaced before percent-decoding so that an encoded "%2B" still ends up as a literal
    // '+': "a+b%2Bc" gives "a b+c".
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// The callback's parameters from its query and its fragment; the query wins.
QHash<QString, QString> callbackParameters(const QString &callbackURL) {
    QHash<QString, QString> parameters;
    const QUrl url(callbackURL);
    // FullyEncoded keeps "%26" and "%3D" encoded, so the splits on '&' and '=' below see only real
    // separators. The query is read first.
    for (const QString &part : {url.query(QUrl::FullyEncoded), url.fragment(QUrl::FullyEncoded)}) {
        for (const QByteArray &item : part.toLatin1().split('&')) {
            if (item.isEmpty())
                continue;
            // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c"; an item with
            // no '=' is a name with an empty value.
            const qsizetype equals = item.indexOf('=');
            const QString name = formDecoded(equals < 0 ? item : item.left(equals));
            const QString value = equals < 0 ? QString() : formDecoded(item.mid(equals + 1));
            // The first occurrence wins: the query beats the fragment, and earlier items beat
            // later duplicates.
            if (!parameters.contains(name))
                parameters.insert(name, value);
        }
    }
    return parameters;
}

} // namespace

QCoro::Task<QUrl> SupabaseAuth::authorizationURL(QString provider,
                                                 std::optional<QString> redirectTo,
                                                 QString scopes) {
    const QString verifier = Pkce::generateVerifier();
    const Lifetime alive = lifetime();
    // Stored before the browser opens: the callback may arrive in a later run of the app.
    co_await store_->write(codeVerifierKey(), verifier.toLatin1());
    ensureAlive(alive);

    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("provider"), provider});
    // An empty scopes string is left out, and redirect_to is added only when given; the challenge
    // and its method always come last.
    if (!scopes.isEmpty())
        query.append({QStringLiteral("scopes"), scopes});
    if (redirectTo)
        query.append({QStringLiteral("redirect_to"), *redirectTo});
    query.append({QStringLiteral("code_challenge"), Pkce::challenge(verifier)});
    query.append({QStringLiteral("code_challenge_method"), Pkce::method()});

    co_return withQuery(endpoint(QStringLiteral("authorize")), query);
}

QCoro::Task<SupabaseSession> SupabaseAuth::exchangeCodeForSession(QString authCode) {
    const Lifetime alive = lifetime();
    // When no verifier is stored, an empty code_verifier is sent and the service's reply decides
    // the outcome.
    const std::optional<QByteArray> verifier = co_await store_->read(codeVerifierKey());
    ensureAlive(alive);

    std::exception_ptr failure;
    std::optional<SupabaseSession> session;
    try {
        QJsonObject body;
        body.insert(QStringLiteral("auth_code"), authCode);
        body.insert(QStringLiteral("code_verifier"),
                    QString::fromLatin1(verifier.value_or(QByteArray())));
        QList<std::pair<QString, QString>> query;
        query.append({QStringLiteral("grant_type"), QStringLiteral("pkce")});
        const HttpReply reply = co_await send(QByteArrayLiteral("POST"), QStringLiteral("token"),
                                              query, serializeJson(body), std::nullopt);
        ensureAlive(alive);
        requireSuccess(reply);
        session = decodeSession(reply.body);
    } catch (...) {
        failure = std::current_exception();
    }

    // A verifier serves one exchange, whatever its outcome.
    if (!alive.expired())
        co_await store_->remove(codeVerifierKey());
    if (failure)
        std::rethrow_exception(failure);
    // Checked again because the removal suspended, and the object may have died meanwhile.
    ensureAlive(alive);

    // setSession bumps the generation, so any renewal already in flight drops its late result
    // instead of overwriting this sign-in.
    co_await setSession(session, AuthChangeEvent::signedIn);
    // session holds a value here because a decoding failure would have been rethrown above.
    co_return *session;
}

QCoro::Task<SupabaseSession> SupabaseAuth::sessionFromCallbackURL(QString callbackURL) {
    const QHash<QString, QString> parameters = callbackParameters(callbackURL);
    const auto value = [&parameters](const char *name) {
        return parameters.value(QLatin1StringView(name));
    };
    // Any of the three names marks a failure, even with an empty value. The message prefers
    // error_description over error, the code prefers error_code over error, and status 0 marks it
    // as coming from a callback.
    const bool hasError = parameters.contains(QStringLiteral("error")) ||
                          parameters.contains(QStringLiteral("error_description")) ||
                          parameters.contains(QStringLiteral("error_code"));
    if (hasError) {
        QString message = value("error_description");
        if (message.isEmpty())
            message = value("error");
        if (message.isEmpty())
            message = QStringLiteral("Sign-in failed.");
        QString code = value("error_code");
        if (code.isEmpty())
            code = value("error");
        throw SupabaseAuthError(0, code, message);
    }
    const QString code = value("code");
    if (code.isEmpty()) {
        throw SupabaseAuthError(0, QString(),
                                QStringLiteral("Sign-in callback did not include an auth code."));
    }
    co_return co_await exchangeCodeForSession(code);
}

QCoro::Task<SupabaseSession> SupabaseAuth::signInWithOAuth(QString provider,
                                                           std::optional<QString> redirectTo,
                                                           QString scopes, LaunchFlow launch) {
    const Lifetime alive = lifetime();
    // The verifier is stored before launch runs, so the callback can be exchanged even if it
    // arrives much later.
    const QUrl url = co_await authorizationURL(provider, redirectTo, scopes);
    const QString callback = co_await launch(url);
    ensureAlive(alive);
    co_return co_await sessionFromCallbackURL(callback);
}

QCoro::Task<> SupabaseAuth::signOut(SignOutScope scope) {
    const Lifetime alive = lifetime();
    const std::optional<SupabaseSession> current = co_await storedSession();
    ensureAlive(alive);
    if (!current)
        co_return;
    // The others scope keeps the local session and notifies nothing; the other scopes clear it
    // first, so it is gone locally even when the request below fails.
    if (scope != SignOutScope::others)
        co_await setSession(std::nullopt, AuthChangeEvent::signedOut);

    QString scopeName;
    switch (scope) {
    case SignOutScope::local:
        scopeName = QStringLiteral("local");
        break;
    case SignOutScope::global:
        scopeName = QStringLiteral("global");
        break;
    case SignOutScope::others:
        scopeName = QStringLiteral("others");
        break;
    }
    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("scope"), scopeName});
    // The access token comes from the session read at the start, which is still valid on the
    // service's side although it is already gone locally.
    const HttpReply reply = co_await send(QByteArrayLiteral("POST"), QStringLiteral("logout"),
                                          query, std::nullopt, current->accessToken);
    // The session is already gone here, or was never valid on the service's side.
    if (reply.status == 401 || reply.status == 403 || reply.status == 404)
        co_return;
    // Any other status outside 200-299 throws, after the local sign-out has already taken effect.
    requireSuccess(reply);
}

} // namespace kestrevale
