#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace kestrevale {

// A link of the app's own scheme that the browser hands back: the end of a Google sign-in or of
// a mailbox connection.
struct DesktopDeepLink {
    // The sign-in's authorisation code, to be exchanged for a session.
    struct AuthCode {
        QString code;
        bool operator==(const AuthCode &) const = default;
    };
    // A sign-in that failed: the provider's error text, or missingAuthCodeMessage().
    struct AuthError {
        QString message;
        bool operator==(const AuthError &) const = default;
    };
    // A mailbox was linked; the new account's identifier when the callback names one.
    struct MailboxConnected {
        std::optional<QString> linkedAccountID;
        bool operator==(const MailboxConnected &) const = default;
    };

    std::variant<AuthCode, AuthError, MailboxConnected> value;

    // Reads the raw link text, because scheme and host compare case-sensitively and a parsed
    // QUrl would already have lower-cased them. Anything that is not one of our two links gives
    // nothing; malformed text never throws.
    static std::optional<DesktopDeepLink> parse(QStringView url, QStringView scheme);

    static QString missingAuthCodeMessage();

    bool operator==(const DesktopDeepLink &) const = default;
};

} // namespace kestrevale
