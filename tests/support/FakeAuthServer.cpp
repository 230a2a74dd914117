/*
 * Serves a fake version of the service's auth endpoints on three routes. authorize redirects with
 * a one-time code bound to a PKCE challenge, token exchanges that code or a refresh token for a
 * session, and logout revokes a session's refresh tokens. flowStates_ maps codes to challenges,
 * refreshTokens_ maps tokens to sessions with used and revoked flags, and accessTokens_ maps
 * access tokens to sessions. FakeBrowser plays the user's browser: it fetches the authorize URL
 * without following the redirect and passes the Location header to a callback.
 */
#include "support/FakeAuthServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUuid>

namespace kestrevale::testing {

namespace {

// A query value as the service's URL library writes it: everything but letters, digits and
// "-_.~" percent-encoded, and a space as "+".
QString formEncoded(const QString &value) {
    // toPercentEncoding writes a space as "%20", and the replace turns that into "+"; for example,
    // "access denied" becomes "access+denied". A literal "+" was already encoded as "%2B", so the
    // two cannot be confused.
    return QString::fromLatin1(QUrl::toPercentEncoding(value).replace("%20", "+"));
}

// The first item with that name wins. A missing name gives an empty string, which each caller's
// check then rejects.
QString queryValue(const FakeHttpRequest &request, const QString &name) {
    for (const auto &[key, value] : request.queryItems) {
        if (key == name)
            return value;
    }
    return QString();
}

QString base64Url(const QByteArray &bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isValidChallenge(const QString &challenge) {
    // Allows 43 to 128 unreserved characters. A base64url SHA-256 digest without padding is
    // exactly 43, so it passes; 42 characters fail.
    static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z._~0-9-]{43,128}$"));
    return allowed.match(challenge).hasMatch();
}

QString newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

FakeAuthServer::FakeAuthServer(QObject *parent)
    : QObject(parent), now_([] { return QDateTime::currentSecsSinceEpoch(); }) {
    http_.on("GET", QStringLiteral("/auth/v1/authorize"),
             [this](const FakeHttpRequest &request) { return authorize(request); });
    http_.on("POST", QStringLiteral("/auth/v1/token"),
             [this](const FakeHttpRequest &request) { return token(request); });
    http_.on("POST", QStringLiteral("/auth/v1/logout"),
             [this](const FakeHttpRequest &request) { return logout(request); });
}

FakeAuthServer::~FakeAuthServer() = default;

bool FakeAuthServer::listen() {
    return http_.listen();
}

QUrl FakeAuthServer::url() const {
    return http_.url();
}

// Only the next authorize fails; authorize clears this with std::exchange.
void FakeAuthServer::failNextAuthorize(QString error, QString errorCode, QString description) {
    authorizeFailure_ = Failure{std::move(error), std::move(errorCode), std::move(description)};
}

// Failures queue in order, and each token request that passes the API-key check consumes one.
void FakeAuthServer::failNextToken(FakeHttpReply reply) {
    tokenFailures_.enqueue(std::move(reply));
}

bool FakeAuthServer::isRefreshTokenActive(const QString &refreshToken) const {
    const auto found = refreshTokens_.constFind(refreshToken);
    // False for a token that is unknown, used or revoked.
    return found != refreshTokens_.constEnd() && !found->used && !found->revoked;
}

FakeHttpReply FakeAuthServer::errorReply(const FakeHttpRequest &request, int status,
                                         const QString &code, const QString &message) const {
    // The API version header selects the newer shape; without it the service answers in the
    // older one.
    if (request.header("x-supabase-api-version") == "2024-01-01") {
        // The newer shape puts the string code both in the body and in the x-sb-error-code header.
        return FakeHttpReply::json(status, QJsonObject{{QStringLiteral("code"), code},
                                                       {QStringLiteral("message"), message}})
            .withHeader("x-sb-error-code", code.toUtf8());
    }
    // The older shape puts the numeric status in "code", the string in "error_code", and a fresh
    // error_id in each reply.
    return FakeHttpReply::json(status, QJsonObject{{QStringLiteral("code"), status},
                                                   {QStringLiteral("error_code"), code},
                                                   {QStringLiteral("msg"), message},
                                                   {QStringLiteral("error_id"), newID()}});
}

FakeHttpReply FakeAuthServer::authorize(const FakeHttpRequest &request) {
    const QString provider = queryValue(request, QStringLiteral("provider"));
    if (provider != QStringLiteral("google")) {
        // A missing provider also fails here, leaving the name in the message empty.
        return errorReply(
            request, 400, QStringLiteral("validation_failed"),
            QStringLiteral("Unsupported provider: Provider %1 could not be found").arg(provider));
    }
    const QString challenge = queryValue(request, QStringLiteral("code_challenge"));
    // The method is compared in lowercase, so "S256" is accepted. A missing method fails with the
    // same length message as a bad challenge.
    const QString method = queryValue(request, QStringLiteral("code_challenge_method")).toLower();
    if (!isValidChallenge(challenge) ||
        (method != QStringLiteral("s256") && method != QStringLiteral("plain"))) {
        return errorReply(request, 400, QStringLiteral("validation_failed"),
                          QStringLiteral("code challenge has to be between 43 and 128 characters"));
    }
    // Recorded even when a queued failure then takes the error branch.
    lastCodeChallenge_ = challenge;

    const QString redirectTo = queryValue(request, QStringLiteral("redirect_to"));
    const QString separator =
        redirectTo.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    QString location;
    if (authorizeFailure_) {
        const Failure failure = *std::exchange(authorizeFailure_, std::nullopt);
        // As the service does: the error goes into the query (keys sorted, form-encoded with
        // "+" for a space) and again into the fragment.
        const QString items = QStringLiteral("error=%1&error_code=%2&error_description=%3")
                                  .arg(formEncoded(failure.error), formEncoded(failure.errorCode),
                                       formEncoded(failure.description));
        // No code is issued and no flow state stored, so a failed authorize leaves nothing for the
        // token step.
        location =
            redirectTo + separator + items + QStringLiteral("#") + items + QStringLiteral("&sb=");
    } else {
        const QString code = newID();
        // Remembers the challenge, the lowercased method and the creation time, for checking the
        // verifier and the expiry later.
        flowStates_.insert(code, FlowState{challenge, method, now()});
        location = redirectTo + separator + QStringLiteral("code=") + code;
    }
    return FakeHttpReply::status(302).withHeader("Location", location.toUtf8());
}

FakeHttpReply FakeAuthServer::token(const FakeHttpRequest &request) {
    FakeHttpReply reply = answerToken(request);
    // The configured delay applies to errors as well, but not to a reply that already carries its
    // own delay.
    if (tokenDelay_.count() > 0 && reply.delay.count() == 0)
        reply = reply.after(tokenDelay_);
    return reply;
}

FakeHttpReply FakeAuthServer::answerToken(const FakeHttpRequest &request) {
    // The key is checked before the queue, so a request with a wrong key does not consume a queued
    // failure.
    if (request.header("apikey") != publicKey().toUtf8())
        return FakeHttpReply::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});
    if (!tokenFailures_.isEmpty())
        return tokenFailures_.dequeue();

    // grant_type comes from the query; the rest comes from the JSON body.
    const QString grant = queryValue(request, QStringLiteral("grant_type"));
    const QJsonObject body = request.jsonBody().toObject();
    if (grant == QStringLiteral("pkce")) {
        // Counted before validation, so rejected exchanges count too.
        ++pkceGrants_;
        const QString code = body.value(QStringLiteral("auth_code")).toString();
        const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
        if (code.isEmpty() || verifier.isEmpty()) {
            return errorReply(request, 400, QStringLiteral("validation_failed"),
                              QStringLiteral("invalid request: both auth code and code verifier "
                                             "should be non-empty"));
        }
        const auto flow = flowStates_.constFind(code);
        if (flow == flowStates_.constEnd()) {
            return errorReply(request, 404, QStringLiteral("flow_state_not_found"),
                              QStringLiteral("invalid flow state, no valid flow state found"));
        }
        // An age equal to the lifetime still passes. An expired flow is removed, so a retry gets
        // 404.
        if (now() - flow->createdAt > flowStateLifetime_) {
            flowStates_.remove(code);
            return errorReply(request, 422, QStringLiteral("flow_state_expired"),
                              QStringLiteral("invalid flow state, flow state has expired"));
        }
        // For S256 the expected challenge is base64url(SHA-256(verifier)); for plain it is the
        // verifier itself.
        const QString expected = flow->method == QStringLiteral("plain")
                                     ? verifier
                                     : base64Url(QCryptographicHash::hash(
                                           verifier.toUtf8(), QCryptographicHash::Sha256));
        if (expected != flow->challenge) {
            // A mismatch keeps the flow state, so a later request with the right verifier can
            // still succeed.
            return errorReply(request, 400, QStringLiteral("bad_code_verifier"),
                              QStringLiteral("code challenge does not match previously saved code "
                                             "verifier"));
        }
        // The code works only once.
        flowStates_.remove(code);
        return issueSession(newID());
    }
    if (grant == QStringLiteral("refresh_token")) {
        ++refreshGrants_;
        const QString presented = body.value(QStringLiteral("refresh_token")).toString();
        const auto found = refreshTokens_.find(presented);
        if (presented.isEmpty() || found == refreshTokens_.end()) {
            return errorReply(request, 400, QStringLiteral("refresh_token_not_found"),
                              QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        }
        if (found->used || found->revoked) {
            return errorReply(request, 400, QStringLiteral("refresh_token_already_used"),
                              QStringLiteral("Invalid Refresh Token: Already Used"));
        }
        // Rotation: the presented token becomes unusable and a new one is issued for the same
        // session id. Logout can therefore reach every token in the chain.
        found->used = true;
        return issueSession(found->sessionID);
    }
    return errorReply(request, 400, QStringLiteral("unsupported_grant_type"),
                      QStringLiteral("unsupported_grant_type"));
}

QString FakeAuthServer::accessTokenFor(const QString &sessionID, qint64 expiresAt) {
    // Shaped like the service's JWTs, with the claims other services look at.
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    // "n" grows with each token, so two tokens issued in the same second for one session still
    // differ as keys of accessTokens_.
    const QJsonObject claims{{QStringLiteral("sub"), user_.id.toLower()},
                             {QStringLiteral("role"), QStringLiteral("authenticated")},
                             {QStringLiteral("aud"), QStringLiteral("authenticated")},
                             {QStringLiteral("exp"), expiresAt},
                             {QStringLiteral("session_id"), sessionID},
                             {QStringLiteral("n"), ++issued_}};
    // Header, claims and a third segment of fixed text, joined by dots like a JWT.
    return base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + QLatin1Char('.') +
           base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) +
           QStringLiteral(".fake-signature");
}

FakeHttpReply FakeAuthServer::issueSession(const QString &sessionID) {
    // accessTokenLifetime_ is in seconds; expires_in reports it unchanged.
    const qint64 expiresAt = now() + qint64(accessTokenLifetime_);
    const QString accessToken = accessTokenFor(sessionID, expiresAt);
    // The first 12 hex digits of a UUID with its dashes removed.
    const QString refreshToken = newID().remove(QLatin1Char('-')).left(12);
    refreshTokens_.insert(refreshToken, RefreshToken{sessionID});
    accessTokens_.insert(accessToken, sessionID);

    QJsonObject user{{QStringLiteral("id"), user_.id},
                     {QStringLiteral("aud"), QStringLiteral("authenticated")},
                     {QStringLiteral("role"), QStringLiteral("authenticated")},
                     {QStringLiteral("app_metadata"),
                      QJsonObject{{QStringLiteral("provider"), QStringLiteral("google")}}}};
    if (user_.email)
        user.insert(QStringLiteral("email"), *user_.email);
    QJsonObject session{{QStringLiteral("access_token"), accessToken},
                        {QStringLiteral("token_type"), QStringLiteral("bearer")},
                        {QStringLiteral("expires_in"), accessTokenLifetime_},
                        {QStringLiteral("refresh_token"), refreshToken},
                        {QStringLiteral("user"), user},
                        {QStringLiteral("provider_token"), QStringLiteral("google-token")}};
    // With omitExpiresAt_ set, the session carries only expires_in.
    if (!omitExpiresAt_)
        session.insert(QStringLiteral("expires_at"), expiresAt);
    return FakeHttpReply::json(200, session);
}

FakeHttpReply FakeAuthServer::logout(const FakeHttpRequest &request) {
    if (request.header("apikey") != publicKey().toUtf8())
        return FakeHttpReply::json(
            401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")}});
    const QString scope = queryValue(request, QStringLiteral("scope"));
    // An empty scope is accepted. Every accepted scope revokes the same set below.
    if (!scope.isEmpty() && scope != QStringLiteral("local") && scope != QStringLiteral("global") &&
        scope != QStringLiteral("others")) {
        return errorReply(request, 400, QStringLiteral("validation_failed"),
                          QStringLiteral("Unsupported logout scope \"%1\"").arg(scope));
    }
    const QByteArray authorization = request.header("authorization");
    // mid(7) drops the seven characters of "Bearer ". A token is accepted only with that prefix
    // and only if this server issued it.
    const QString accessToken = QString::fromUtf8(authorization.mid(7));
    if (!authorization.startsWith("Bearer ") || !accessTokens_.contains(accessToken)) {
        return errorReply(request, 403, QStringLiteral("bad_jwt"),
                          QStringLiteral("invalid JWT: unable to parse or verify signature"));
    }
    ++logouts_;
    const QString sessionID = accessTokens_.value(accessToken);
    // Marks every refresh token of the session as revoked, used ones included. The access token
    // stays in accessTokens_, so it can log out again.
    for (RefreshToken &token : refreshTokens_) {
        if (token.sessionID == sessionID)
            token.revoked = true;
    }
    return FakeHttpReply::status(204);
}

FakeBrowser::FakeBrowser(std::function<void(const QString &)> deliver, QObject *parent)
    : QObject(parent), deliver_(std::move(deliver)) {}

bool FakeBrowser::open(const QUrl &url) {
    opened_.append(url);
    // Each call has its own manager, freed together with its reply once the request finishes.
    auto *network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Manual redirects leave the 302 unfollowed, so its Location header can be read.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, network] {
        const QByteArray location = reply->rawHeader("Location");
        reply->deleteLater();
        network->deleteLater();
        // Only a reply carrying a Location header reaches deliver_; one without it delivers
        // nothing, though open has already returned true.
        if (!location.isEmpty())
            deliver_(QString::fromUtf8(location));
    });
    return true;
}

} // namespace kestrevale::testing
