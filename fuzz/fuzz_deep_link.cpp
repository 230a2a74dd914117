// The deep-link parser over raw link text. A parsed link, written back in its plain form,
// must parse to the same value; parsing never throws.
#include "FuzzSupport.h"

#include "model/DesktopDeepLink.h"

#include <QUrl>

using namespace kestrevale;

namespace {

const QString scheme = QStringLiteral("kestrevale");

QString encoded(const QString &text)
{
    // Encodes all but unreserved characters, so &, = or # in a value cannot split the query.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Rebuilds a parsed link's plain form. An AuthError holding missingAuthCodeMessage becomes a bare
// callback, so the second check expects parse to report that message when no code is given.
QString canonicalLink(const DesktopDeepLink &link)
{
    const QString base = scheme + QStringLiteral("://");
    if (const auto *code = std::get_if<DesktopDeepLink::AuthCode>(&link.value))
        return base + QStringLiteral("auth/callback?code=") + encoded(code->code);
    if (const auto *error = std::get_if<DesktopDeepLink::AuthError>(&link.value)) {
        if (error->message == DesktopDeepLink::missingAuthCodeMessage())
            return base + QStringLiteral("auth/callback");
        return base + QStringLiteral("auth/callback?error=") + encoded(error->message);
    }
    // Reached when neither auth alternative matched; std::get throws bad_variant_access for any
    // other alternative.
    const auto &connected = std::get<DesktopDeepLink::MailboxConnected>(link.value);
    QString text = base + QStringLiteral("mail/account-connected");
    if (connected.linkedAccountID)
        text += QStringLiteral("?linkedAccountId=") + encoded(*connected.linkedAccountID);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(fuzz::bytes(data, size));
    const auto link = DesktopDeepLink::parse(url, scheme);
    // Parsing the same text twice must agree.
    FUZZ_CHECK(DesktopDeepLink::parse(url, scheme) == link);
    if (link)
        FUZZ_CHECK(DesktopDeepLink::parse(canonicalLink(*link), scheme) == link);
    return 0;
}
