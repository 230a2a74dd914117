#pragma once

#include <QByteArray>
#include <QString>

namespace kestrevale {

// Proof Key for Code Exchange (RFC 7636) with the S256 method.
struct Pkce {
    // 64 random bytes from the system's secure generator, base64url without padding (86 chars).
    static QString generateVerifier();
    // base64url(SHA-256(verifier)) without padding.
    static QString challenge(const QString &verifier);
    // The method name the auth service expects.
    static QString method() { return QStringLiteral("s256"); }
};

} // namespace kestrevale
