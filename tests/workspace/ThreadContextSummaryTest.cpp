/*
 * Checks how ThreadContextSummary turns a thread, its loaded messages and an optional linked
 * account into display text: a sender domain, title, subtitle and detail lines, a mailbox line,
 * recent-activity items, and the links and domains found in the messages. The helpers build
 * minimal fixtures: every message has the same named sender and a fixed send time, so each test
 * changes only the fields it is about. Expected times are built with formatTimeOfDay rather than
 * written out, so the tests do not depend on the machine's locale or time zone.
 */
#include "workspace/context/ThreadContextSummary.h"
#include "model/DisplayFormatting.h"
#include "model/SampleMailboxData.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace thread_context_summary_test {

// The name defaults to nullopt, giving a participant with no display name at all. This is not the
// same as an engaged but empty name.
MessageParticipant person(const QString &email, std::optional<QString> name = std::nullopt) {
    return {.name = std::move(name), .email = email};
}

// Only id, subject, snippet and the two bodies vary. The sender and send time are always the same.
// The html argument matters only when the plain-text body is blank.
ThreadMessage message(const QString &id, const QString &plainText, const QString &html = {},
                      const QString &subject = QStringLiteral("Subject"),
                      const QString &snippet = QString()) {
    return ThreadMessage{.id = id,
                         .subject = subject,
                         .snippet = snippet,
                         .from = person(QStringLiteral("ada@example.com"), QStringLiteral("Ada")),
                         .sentAt = QStringLiteral("2026-03-24T14:18:00Z"),
                         .plainTextBody = plainText,
                         .htmlBody = html};
}

// The display name decides what the mailbox line shows: the name when it is given, otherwise the
// email address.
LinkedAccount account(std::optional<QString> displayName = std::nullopt) {
    return LinkedAccount{.id = QStringLiteral("acc"),
                         .emailAddress = QStringLiteral("me@northwind.com"),
                         .displayName = std::move(displayName)};
}

// Converts the links to strings, so a failed EXPECT_EQ prints readable text instead of QUrl
// objects.
QStringList urls(const QList<QUrl> &links) {
    QStringList texts;
    for (const QUrl &link : links)
        texts.append(link.toString());
    return texts;
}

// The expected results pin down the rules. Adjacent @ signs still yield a domain, but two separate
// @ signs yield none. So does an empty local part, an empty domain, or no @ at all. The address is
// neither trimmed nor case-folded, so the last case keeps its capitals and its trailing space.
TEST(ThreadContextSummary, SenderDomain) {
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("ada@example.com"), QStringLiteral("example.com")},
        {QStringLiteral("ada@@example.com"), QStringLiteral("example.com")},
        {QStringLiteral("a@b@example.com"), std::nullopt},
        {QStringLiteral("ada@"), std::nullopt},
        {QStringLiteral("@example.com"), std::nullopt},
        {QStringLiteral("No sender available"), std::nullopt},
        {QStringLiteral(" Ada@Example.COM "), QStringLiteral("Example.COM ")},
    };
    // Streams the address into the failure message, so a failing case can be identified.
    for (const auto &[address, domain] : cases)
        EXPECT_EQ(ThreadContextSummary::senderDomain(address), domain) << address.toStdString();
}

// Walks the fallback chain for who the thread is "from". First comes the last message's sender,
// then the first participant, then the account's own address, and finally a placeholder. The
// detail line joins the message count (singular only for 1), "Unread" when unreadCount is above
// zero, and the sender's domain. Parts that are absent are dropped.
TEST(ThreadContextSummary, SenderCascadeAndDetailLine) {
    struct Case {
        const char *what;
        QList<MessageParticipant> participants;
        QList<ThreadMessage> messages;
        std::optional<LinkedAccount> account;
        qint64 messageCount;
        qint64 unreadCount;
        QString title;
        QString subtitle;
        QString detail;
    };
    // The name is engaged but empty. The expected title in the first case is therefore empty
    // rather than the address: an empty name is used as it stands.
    ThreadMessage unnamed = message(QStringLiteral("m2"), QString());
    unnamed.from = person(QStringLiteral("bo@lumen.vc"), QString());
    const QList<Case> cases{
        {"last message's sender",
         {person(QStringLiteral("first@x.org"))},
         {message(QStringLiteral("m1"), QString()), unnamed},
         account(),
         3,
         2,
         QString(),
         QStringLiteral("bo@lumen.vc"),
         QStringLiteral("3 messages · Unread · lumen.vc")},
        {"first participant without messages",
         {person(QStringLiteral("first@x.org"), QStringLiteral("First")),
          person(QStringLiteral("second@y.org"))},
         {},
         std::nullopt,
         1,
         0,
         QStringLiteral("First"),
         QStringLiteral("first@x.org"),
         QStringLiteral("1 message · x.org")},
        {"account address without anyone",
         {},
         {},
         account(),
         0,
         0,
         QStringLiteral("me@northwind.com"),
         QStringLiteral("me@northwind.com"),
         QStringLiteral("0 messages · northwind.com")},
        {"nothing at all",
         {},
         {},
         std::nullopt,
         2,
         0,
         QStringLiteral("No sender available"),
         QStringLiteral("No sender available"),
         QStringLiteral("2 messages")},
    };
    // Every case runs through make and checks the same five properties.
    for (const Case &c : cases) {
        const ThreadSummary thread{.id = QStringLiteral("t"),
                                   .participants = c.participants,
                                   .unreadCount = c.unreadCount,
                                   .messageCount = c.messageCount,
                                   .lastMessageAt = QStringLiteral("2026-03-24T14:18:00Z")};
        const ThreadContextSummary summary =
            ThreadContextSummary::make(thread, c.messages, c.account);
        EXPECT_EQ(summary.title, c.title) << c.what;
        EXPECT_EQ(summary.subtitle, c.subtitle) << c.what;
        EXPECT_EQ(summary.detailLine, c.detail) << c.what;
        // A mailbox line exists exactly when an account was passed, whoever the sender turned out
        // to be.
        EXPECT_EQ(summary.mailboxLine.has_value(), c.account.has_value()) << c.what;
        // When the placeholder has no domain, the separator must not be left dangling at the end.
        EXPECT_FALSE(summary.detailLine.endsWith(QStringLiteral(" · "))) << c.what;
    }
}

// The mailbox line is the account's name, or else its address, wrapped in Unicode isolate marks,
// then " · " and the thread's last time. Activity lists the newest three messages, newest first.
// Each item's detail is the snippet if there is one. Otherwise it is the formatted send time, or
// the raw time text when that text cannot be parsed.
TEST(ThreadContextSummary, MailboxLineAndActivity) {
    const ThreadSummary thread{.id = QStringLiteral("t"),
                               .messageCount = 5,
                               .lastMessageAt = QStringLiteral("2026-03-24T14:18:00Z")};
    QList<ThreadMessage> messages;
    for (int i = 1; i <= 5; ++i)
        messages.append(message(QStringLiteral("m%1").arg(i), QString(), QString(),
                                QStringLiteral("S%1").arg(i), QStringLiteral("snippet %1").arg(i)));
    // Index 3 is m4: with no snippet, its detail becomes the formatted send time.
    messages[3].snippet.clear();
    // Index 2 is m3: no snippet and an unparseable time, so the raw time text is expected as the
    // detail.
    messages[2].snippet.clear();
    messages[2].sentAt = QStringLiteral("yesterday-ish");

    const ThreadContextSummary named = ThreadContextSummary::make(thread, messages, account("Ops"));
    EXPECT_EQ(named.mailboxLine,
              QStringLiteral("\u2068Ops\u2069 · ") + formatTimeOfDay(thread.lastMessageAt));
    EXPECT_EQ(ThreadContextSummary::make(thread, messages, account()).mailboxLine,
              QStringLiteral("\u2068me@northwind.com\u2069 · ") +
                  formatTimeOfDay(thread.lastMessageAt));

    const QList<ThreadContextSummary::ActivityItem> expected{
        {QStringLiteral("m5"), QStringLiteral("S5"), QStringLiteral("snippet 5")},
        {QStringLiteral("m4"), QStringLiteral("S4"), formatTimeOfDay(*messages[3].sentAt)},
        {QStringLiteral("m3"), QStringLiteral("S3"), QStringLiteral("yesterday-ish")},
    };
    // The equality also proves that m1 and m2 are left out once three items are taken.
    EXPECT_EQ(named.activityItems, expected);

    // A message without a time and without a snippet has no detail to show.
    messages[4].snippet.clear();
    // Both fallbacks are now gone for m5, the newest message.
    messages[4].sentAt = std::nullopt;
    EXPECT_EQ(ThreadContextSummary::make(thread, messages, account("Ops")).activityItems.first(),
              (ThreadContextSummary::ActivityItem{QStringLiteral("m5"), QStringLiteral("S5"),
                                                  QString()}));
}

// Only text the sender wrote is scanned. The reply header line and the quoted ">" lines after it
// contribute nothing. An anchor's href target is not listed; only the URL in its visible text is.
// A link seen in two messages appears once, in first-seen order. Subjects and snippets are scanned
// too. A bare www host gains an https scheme, and an email address becomes a mailto link.
TEST(ThreadContextSummary, LinksComeFromAuthoredTextOnly) {
    const QList<ThreadMessage> messages{
        message(QStringLiteral("m1"),
                QStringLiteral("See https://docs.example.com/a and https://lumen.vc/deck\n\n"
                               "On Mon, Mar 23, 2026 at 9:02 AM, Bo <bo@lumen.vc> wrote:\n"
                               "> https://quoted.example.org/old\n")),
        // A body of white space only: the HTML is read instead.
        message(QStringLiteral("m2"), QStringLiteral("  \n "),
                QStringLiteral("<p>Again https://docs.example.com/a and "
                               "<a href=\"https://x.org\">https://example.com/b</a></p>")),
        message(QStringLiteral("m3"), QStringLiteral("no links here"), QString(),
                QStringLiteral("Subject www.subject.io"),
                QStringLiteral("snippet ada@example.com")),
    };
    const ThreadSummary thread{.id = QStringLiteral("t"), .messageCount = 3};
    // With no account, the domains still start from the last message's sender.
    const ThreadContextSummary summary = ThreadContextSummary::make(thread, messages, std::nullopt);

    EXPECT_EQ(
        urls(ThreadContextSummary::detectedLinks(messages)),
        (QStringList{"https://docs.example.com/a", "https://lumen.vc/deck", "https://example.com/b",
                     "https://www.subject.io", "mailto:ada@example.com"}));
    // The sender's domain first, then each link host once; a mail address has no host.
    EXPECT_EQ(summary.domainItems,
              (QStringList{"example.com", "docs.example.com", "lumen.vc", "www.subject.io"}));
    // The five items match the five detected links one for one. Item 0 shows the id, the host as
    // title, the full URL as detail, and the parsed URL.
    ASSERT_EQ(summary.linkItems.size(), 5);
    EXPECT_EQ(summary.linkItems[0],
              (ThreadContextSummary::LinkItem{QStringLiteral("https://docs.example.com/a"),
                                              QStringLiteral("docs.example.com"),
                                              QStringLiteral("https://docs.example.com/a"),
                                              QUrl(QStringLiteral("https://docs.example.com/a"))}));
    // A mailto link has no host, so both its title and its detail fall back to the full link text.
    EXPECT_EQ(summary.linkItems[4].title, QStringLiteral("mailto:ada@example.com"));
    EXPECT_EQ(summary.linkItems[4].detail, QStringLiteral("mailto:ada@example.com"));
}

// The first thread of both the demo data and the UI-test data must yield exactly one link. A
// domain that appears only outside the authored text must not reach the domain list.
TEST(ThreadContextSummary, DemoThreadListsOnlyItsAuthoredLink) {
    const SampleMailboxData &demo = demoMailboxData();
    // The same check runs over both fixture sets, so neither one can drift.
    for (const SampleMailboxData *data : {&demo, &uiTestMailboxData()}) {
        const ThreadSummary &thread = data->threads.first();
        const ThreadContextSummary summary = ThreadContextSummary::make(
            thread, data->messagesByThread.value(thread.id), data->linkedAccounts.first());
        QStringList links;
        for (const ThreadContextSummary::LinkItem &item : summary.linkItems)
            links.append(item.id);
        EXPECT_EQ(links, QStringList{"https://docs.northwindfreight.com/briefs/q2-renewal"});
        EXPECT_FALSE(summary.domainItems.contains(QStringLiteral("harbourline.io")));
    }
}
} // namespace thread_context_summary_test
