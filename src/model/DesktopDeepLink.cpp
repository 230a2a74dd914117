/*
 * Parses app-scheme links by hand from the raw text. split cuts the text into scheme, host, path
 * and query without decoding, and percentDecoded strictly decodes the path and each query name and
 * value. parse then picks one of two link kinds by exact host and path. An auth callback becomes a
 * code or an error, and a mailbox callback keeps its optional linkedAccountId; any failure gives
 * no link rather than a partial one.
 */
#include "model/DesktopDeepLink.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

namespace kestrevale {

namespace {

struct QueryItem {
    QString name;
    std::optional<QString> value; // absent when the item has no "="
};

// The pieces of a URL as written, before any decoding.
struct UrlParts {
    QStringView host;
    QStringView path;
    std::optional<QStringView> query;
};

// A scheme starts with a letter, followed by letters, digits, "+", "-" or ".".
bool isSchemeCharacter(QChar c, bool first) {
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (first)
        return letter;
    return letter || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

// -1 marks a character that is not a hex digit, which makes the escape invalid.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict: a "%" without two hex digits, or bytes that are not UTF-8, give nothing. A "+" is an
// ordinary character here, not a space.
std::optional<QString> percentDecoded(QStringView text) {
    // Text with no "%" is returned as is, skipping the byte round trip.
    if (!text.contains(u'%'))
        return text.toString();
    const QByteArray encoded = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // Two characters must follow the "%": in "a%4" the escape has only one, so the whole text
        // is rejected.
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = hexValue(encoded.at(i + 1));
        const int low = hexValue(encoded.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "%C3%A9" appends the bytes 0xC3 and 0xA9, which the UTF-8 decoder turns into
        // "é"; a lone "%FF" is not UTF-8, so decoding reports an error and nothing is returned.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // A fresh stateless decoder makes hasError reflect only these bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// scheme "://" authority path ["?" query] ["#" fragment]; nothing without a scheme or without
// an authority.
std::optional<UrlParts> split(QStringView url, QStringView &scheme) {
    const qsizetype colon = url.indexOf(u':');
    // A colon at index 0 means an empty scheme, which is rejected just like a link with no colon
    // at all.
    if (colon <= 0)
        return std::nullopt;
    scheme = url.first(colon);
    for (qsizetype i = 0; i < scheme.size(); ++i) {
        if (!isSchemeCharacter(scheme.at(i), i == 0))
            return std::nullopt;
    }

    QStringView rest = url.sliced(colon + 1);
    const qsizetype fragment = rest.indexOf(u'#');
    // The fragment is cut off first, so a "?" or "/" after "#" never counts as query or path.
    if (fragment >= 0)
        rest = rest.first(fragment);
    if (!rest.startsWith(u"//"))
        return std::nullopt;
    rest = rest.sliced(2);

    qsizetype authorityEnd = rest.size();
    // The authority ends at the first "/" or "?"; with neither, all of the rest is authority and
    // the path is empty.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == u'/' || rest.at(i) == u'?') {
            authorityEnd = i;
            break;
        }
    }
    QStringView host = rest.first(authorityEnd);
    rest = rest.sliced(authorityEnd);

    // User information up to the last "@" is dropped, a bracketed IPv6 host keeps its brackets,
    // and otherwise a trailing ":port" is removed. Example: "user@host:8080" gives "host".
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
        host = host.sliced(at + 1);
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = host.first(close + 1);
    } else if (const qsizetype port = host.lastIndexOf(u':'); port >= 0) {
        host = host.first(port);
    }

    UrlParts parts{host, rest, std::nullopt};
    // With no "?" the query stays absent; a "?" with nothing after it gives a query that is
    // present but empty.
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parts.path = rest.first(question);
        parts.query = rest.sliced(question + 1);
    }
    return parts;
}

// A query that cannot be decoded counts as having no items at all.
QList<QueryItem> queryItems(std::optional<QStringView> query) {
    QList<QueryItem> items;
    if (!query)
        return items;
    // One undecodable name or value throws away the whole list, so callers see the same thing as a
    // link with no query.
    for (const QStringView piece : query->tokenize(u'&')) {
        QueryItem item;
        const qsizetype equals = piece.indexOf(u'=');
        const auto name = percentDecoded(equals < 0 ? piece : piece.first(equals));
        if (!name)
            return {};
        item.name = *name;
        if (equals >= 0) {
            // "code=" has an empty value while a bare "code" has none; only the second counts as
            // missing in signInCallback.
            item.value = percentDecoded(piece.sliced(equals + 1));
            if (!item.value)
                return {};
        }
        items.append(std::move(item));
    }
    return items;
}

const QueryItem *firstNamed(const QList<QueryItem> &items,
                            std::initializer_list<QLatin1StringView> names) {
    // Items form the outer loop, so the earliest item in the link that matches any listed name
    // wins, whatever order the names are given in.
    for (const QueryItem &item : items) {
        for (const QLatin1StringView name : names) {
            if (item.name == name)
                return &item;
        }
    }
    return nullptr;
}

DesktopDeepLink signInCallback(const QList<QueryItem> &items) {
    // An error wins over a code in the same callback; of the two error names the first in the
    // link counts, and one without a value hands over to the code.
    const QueryItem *error =
        firstNamed(items, {QLatin1StringView("error_description"), QLatin1StringView("error")});
    if (error && error->value)
        return {DesktopDeepLink::AuthError{*error->value}};
    const QueryItem *code = firstNamed(items, {QLatin1StringView("code")});
    if (code && code->value)
        return {DesktopDeepLink::AuthCode{*code->value}};
    // With no usable error or code, the failure carries the fixed missingAuthCodeMessage text.
    return {DesktopDeepLink::AuthError{DesktopDeepLink::missingAuthCodeMessage()}};
}

} // namespace

QString DesktopDeepLink::missingAuthCodeMessage() {
    return QStringLiteral("Sign-in callback did not include an auth code.");
}

std::optional<DesktopDeepLink> DesktopDeepLink::parse(QStringView url, QStringView scheme) {
    QStringView linkScheme;
    const auto parts = split(url, linkScheme);
    // The scheme must match exactly; no case folding is done.
    if (!parts || linkScheme != scheme)
        return std::nullopt;
    // The path is decoded before it is compared, while the host is compared as written.
    const std::optional<QString> path = percentDecoded(parts->path);
    if (!path)
        return std::nullopt;

    if (parts->host == u"auth" && *path == u"/callback")
        return signInCallback(queryItems(parts->query));

    if (parts->host == u"mail" && *path == u"/account-connected") {
        const auto items = queryItems(parts->query);
        const QueryItem *account = firstNamed(items, {QLatin1StringView("linkedAccountId")});
        // A missing linkedAccountId, or one written without "=", still gives MailboxConnected,
        // just with no account.
        return DesktopDeepLink{MailboxConnected{account ? account->value : std::nullopt}};
    }

    // Any other host or path under the right scheme gives nothing.
    return std::nullopt;
}

} // namespace kestrevale
