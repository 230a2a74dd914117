/*
 * Table-driven tests for DesktopDeepLink::parse, which turns a URL and an expected scheme into an
 * optional link: an auth code, an auth error, a mailbox-connected notice, or nothing for a URL it
 * does not own. Each Case pairs a URL with the expected result and a scheme that defaults to
 * kestrevale. One parameterized test compares parse against each row, and three suites supply the
 * rows.
 */
#include "model/DesktopDeepLink.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kestrevale {

// Lives in the library namespace so gtest finds it by argument-dependent lookup when printing a
// mismatched link; otherwise failures would show a byte dump.
void PrintTo(const DesktopDeepLink &link, std::ostream *out) {
    // Tries each listed alternative of the variant in turn; an alternative not listed here prints
    // nothing.
    if (const auto *code = std::get_if<DesktopDeepLink::AuthCode>(&link.value))
        *out << "authCode(" << code->code.toStdString() << ")";
    else if (const auto *error = std::get_if<DesktopDeepLink::AuthError>(&link.value))
        *out << "authError(" << error->message.toStdString() << ")";
    else if (const auto *mailbox = std::get_if<DesktopDeepLink::MailboxConnected>(&link.value))
        *out << "mailboxConnected("
             << (mailbox->linkedAccountID ? mailbox->linkedAccountID->toStdString() : "<none>")
             << ")";
}

} // namespace kestrevale

using namespace kestrevale;

namespace desktop_deep_link_test {

using Link = std::optional<DesktopDeepLink>;

// Builds the expected code from UTF-8, so rows can spell non-ASCII codes as raw UTF-8 bytes.
Link code(const char *text) {
    return DesktopDeepLink{DesktopDeepLink::AuthCode{QString::fromUtf8(text)}};
}
Link error(const QString &text) {
    return DesktopDeepLink{DesktopDeepLink::AuthError{text}};
}
Link error(const char *text) {
    return error(QString::fromUtf8(text));
}
// std::nullopt means the link carried no usable linkedAccountId, which differs from an empty id.
Link connected(std::optional<QString> account) {
    return DesktopDeepLink{DesktopDeepLink::MailboxConnected{std::move(account)}};
}
// The error parse is expected to produce when a callback has no usable code item.
const Link missingCode = error(DesktopDeepLink::missingAuthCodeMessage());
const Link nothing = std::nullopt;

struct Case {
    const char *url;
    Link expected;
    // The scheme passed to parse; Foreign rows override it to show that it is matched exactly.
    const char *scheme = "kestrevale";
};

void PrintTo(const Case &value, std::ostream *out) {
    *out << value.url;
}

class DesktopDeepLinkParse : public ::testing::TestWithParam<Case> {};

TEST_P(DesktopDeepLinkParse, Parses) {
    const Case &c = GetParam();
    // Comparing optionals means both an unexpected nullopt and a wrong variant alternative fail
    // here.
    EXPECT_EQ(DesktopDeepLink::parse(QString::fromUtf8(c.url), QString::fromUtf8(c.scheme)),
              c.expected);
}

// The rows require these rules. An error item outranks a code item. The first item named error or
// error_description gives the message. A bare error key means no error, even with a later
// error_description, while error= gives an empty message. Only the first code item counts. Values
// split at the first '=', '+' stays literal, and percent escapes decode as UTF-8 in keys and path.
// Keys are case-sensitive. Fragment, port and empty items are ignored.
INSTANTIATE_TEST_SUITE_P(
    SignIn, DesktopDeepLinkParse,
    ::testing::Values(
        Case{"kestrevale://auth/callback?code=abc", code("abc")},
        Case{"kestrevale://auth/callback?code=abc&error=denied", error("denied")},
        Case{"kestrevale://auth/callback?error=x&error_description=Long%20text", error("x")},
        Case{"kestrevale://auth/callback?error_description=Long%20text&error=x",
             error("Long text")},
        Case{"kestrevale://auth/callback?error&code=abc", code("abc")},
        Case{"kestrevale://auth/callback?error&error_description=later&code=abc", code("abc")},
        Case{"kestrevale://auth/callback?error=&code=abc", error("")},
        Case{"kestrevale://auth/callback?code=", code("")},
        Case{"kestrevale://auth/callback", missingCode},
        Case{"kestrevale://auth/callback?", missingCode},
        Case{"kestrevale://auth/callback?code", missingCode},
        Case{"kestrevale://auth/callback?code&code=second", missingCode},
        Case{"kestrevale://auth/callback?state=s&code=abc&code=second", code("abc")},
        Case{"kestrevale://auth/callback?code=a+b%2Bc%3D%26d", code("a+b+c=&d")},
        Case{"kestrevale://auth/callback?code=x=y", code("x=y")},
        Case{"kestrevale://auth/callback?%63ode=abc", code("abc")},
        Case{"kestrevale://auth/callback?Code=abc", missingCode},
        Case{"kestrevale://auth/callback?code=%C3%A9t%C3%A9", code("\xC3\xA9t\xC3\xA9")},
        Case{"kestrevale://auth/callback?code=abc#code=fragment", code("abc")},
        Case{"kestrevale://auth/call%62ack?code=abc", code("abc")},
        Case{"kestrevale://auth:443/callback?code=abc", code("abc")},
        Case{"kestrevale://auth/callback?&&code=abc", code("abc")},
        // A query that cannot be decoded has no items.
        Case{"kestrevale://auth/callback?code=ab%zz", missingCode},
        Case{"kestrevale://auth/callback?code=abc&x=%", missingCode},
        Case{"kestrevale://auth/callback?code=%FF", missingCode},
        Case{"kestrevale://auth/callback?error=%C3&code=abc", missingCode}),
    [](const auto &info) { return std::to_string(info.index); });

// A bare, absent or undecodable linkedAccountId yields no id, but an explicit empty value yields
// an empty id.
INSTANTIATE_TEST_SUITE_P(
    Mailbox, DesktopDeepLinkParse,
    ::testing::Values(
        Case{"kestrevale://mail/account-connected?linkedAccountId=42", connected(u"42"_qs)},
        Case{"kestrevale://mail/account-connected", connected(std::nullopt)},
        Case{"kestrevale://mail/account-connected?other=1", connected(std::nullopt)},
        Case{"kestrevale://mail/account-connected?linkedAccountId", connected(std::nullopt)},
        Case{"kestrevale://mail/account-connected?linkedAccountId=", connected(u""_qs)},
        Case{"kestrevale://mail/account-connected?linkedAccountId=a%2Fb+c", connected(u"a/b+c"_qs)},
        Case{"kestrevale://mail/account-connected?linkedAccountId=%G1", connected(std::nullopt)}),
    [](const auto &info) { return std::to_string(info.index); });

// Scheme, host and path must match exactly and case-sensitively. The URL needs the // form with
// nothing before the scheme, and an undecodable path rejects it. The scheme argument is compared
// as given, so an empty one matches nothing, even a URL with an empty scheme.
INSTANTIATE_TEST_SUITE_P(
    Foreign, DesktopDeepLinkParse,
    ::testing::Values(Case{"kestrevale://auth/other", nothing},
                      Case{"kestrevale://mail/callback", nothing},
                      Case{"kestrevale://other/callback", nothing},
                      Case{"otherscheme://auth/callback?code=abc", nothing},
                      Case{"Kestrevale://auth/callback?code=abc", nothing},
                      Case{"KESTREVALE://auth/callback?code=abc", nothing},
                      Case{"kestrevale://Auth/callback?code=abc", nothing},
                      Case{"kestrevale://MAIL/account-connected", nothing},
                      Case{"kestrevale://auth/Callback?code=abc", nothing},
                      Case{"kestrevale://auth/callback/?code=abc", nothing},
                      Case{"kestrevale://auth?code=abc", nothing},
                      Case{"kestrevale:auth/callback", nothing},
                      Case{"kestrevale:///callback?code=abc", nothing},
                      Case{"kestrevale://auth/call%zzback?code=abc", nothing},
                      Case{"//auth/callback?code=abc", nothing},
                      Case{"auth/callback?code=abc", nothing}, Case{"", nothing},
                      Case{":", nothing}, Case{" kestrevale://auth/callback?code=abc", nothing},
                      Case{"kestrevale://auth/callback?code=abc", code("abc"), "kestrevale"},
                      Case{"kestrevale://auth/callback?code=abc", nothing, "Kestrevale"},
                      Case{"kestrevale://auth/callback?code=abc", nothing, ""},
                      Case{"://auth/callback?code=abc", nothing, ""},
                      Case{"my.app-1+x://auth/callback?code=abc", code("abc"), "my.app-1+x"}),
    [](const auto &info) { return std::to_string(info.index); });

// A code of 1 << 20 (1,048,576) characters must come back whole, and 100,000 decodable x=%41 items
// must not stop parse from reaching the trailing code item.
TEST(DesktopDeepLink, VeryLongLinksParse) {
    const QString longCode(1 << 20, u'a');
    EXPECT_EQ(
        DesktopDeepLink::parse(u"kestrevale://auth/callback?code="_qs + longCode, u"kestrevale"),
        (DesktopDeepLink{DesktopDeepLink::AuthCode{longCode}}));

    QString manyItems = u"kestrevale://auth/callback?"_qs;
    for (int i = 0; i < 100000; ++i)
        manyItems += u"x=%41&"_qs;
    EXPECT_EQ(DesktopDeepLink::parse(manyItems + u"code=c"_qs, u"kestrevale"), code("c"));
    // One stray % after 100,000 items makes the whole query undecodable, so it has no items.
    EXPECT_EQ(DesktopDeepLink::parse(manyItems + u"%"_qs, u"kestrevale"), missingCode);
    // A megabyte of % signs has no scheme, so parse must return nothing.
    EXPECT_EQ(DesktopDeepLink::parse(QString(1 << 20, u'%'), u"kestrevale"), nothing);
}

} // namespace desktop_deep_link_test
