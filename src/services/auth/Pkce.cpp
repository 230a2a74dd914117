/*
 * Produces the PKCE pair for a sign-in: a random verifier and its SHA-256 challenge, both as
 * unpadded base64url so they can go into a URL query or a JSON body as they are.
 */
#include "services/auth/Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace kestrevale {

namespace {

QString base64Url(const QByteArray &bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString Pkce::generateVerifier() {
    std::array<quint32, 16> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return base64Url(QByteArray(reinterpret_cast<const char *>(words.data()),
                                qsizetype(words.size() * sizeof(quint32))));
}

QString Pkce::challenge(const QString &verifier) {
    // toLatin1 loses nothing here because a verifier from generateVerifier holds only base64url
    // characters (A-Z, a-z, 0-9, '-' and '_').
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

} // namespace kestrevale
