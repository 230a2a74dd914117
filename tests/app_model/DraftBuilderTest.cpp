/*
 * Checks the static helpers of DraftBuilder that turn a thread and its messages into a new draft:
 * text escaping and quoting, subject prefixes, choice of the latest message, reply recipients,
 * sender alias, and whole reply, forward and compose drafts. Small factories build participants,
 * messages, a thread "t1" on account "acc-1" and that account, so each table row names only what
 * differs. Most tests loop over a table of cases and stream the row's name into each failure, so
 * one failing row does not hide the others.
 */
#include "app_model/DraftBuilder.h"

#include <gtest/gtest.h>

namespace kestrevale {
namespace draft_builder_test {

// The name stays unset unless given, so the draft tests can show what the quote uses when a
// participant has no name.
MessageParticipant person(const QString &email, std::optional<QString> name = std::nullopt) {
    return MessageParticipant{.name = std::move(name), .email = email};
}

// Every message sits in thread "t1" and has the body "Body of " plus its id, which the forward
// case expects to see quoted back.
ThreadMessage message(const QString &id, const QString &sentAt, MessageParticipant from,
                      QList<MessageParticipant> to = {}, QList<MessageParticipant> cc = {}) {
    return ThreadMessage{.id = id,
                         .threadID = QStringLiteral("t1"),
                         .from = std::move(from),
                         .to = std::move(to),
                         .cc = std::move(cc),
                         .sentAt = sentAt,
                         .plainTextBody = QStringLiteral("Body of ") + id};
}

// The snippet holds markup characters, so the drafts built without messages, which quote the
// snippet, also show escaping: a < b & c becomes a &lt; b &amp; c.
ThreadSummary thread(QList<MessageParticipant> participants = {}) {
    return ThreadSummary{.id = QStringLiteral("t1"),
                         .linkedAccountID = QStringLiteral("acc-1"),
                         .subject = QStringLiteral("Plans"),
                         .snippet = QStringLiteral("a < b & c"),
                         .participants = std::move(participants)};
}

// The email is the address the recipient tests treat as our own. The user id is what a compose
// draft takes as its owner when no session user is given.
LinkedAccount account(QList<LinkedAccountAlias> aliases = {}) {
    return LinkedAccount{.id = QStringLiteral("acc-1"),
                         .userID = QStringLiteral("owner-of-account"),
                         .emailAddress = QStringLiteral("me@example.com"),
                         .sendAsAliases = std::move(aliases)};
}

// An unset isDefault is a separate case from false, and the alias test covers both.
LinkedAccountAlias alias(const QString &email, std::optional<bool> isDefault = std::nullopt) {
    return LinkedAccountAlias{.isDefault = isDefault, .sendAsEmail = email};
}

// Only <, > and & are replaced. Quotes and apostrophes pass through unchanged. An entity that is
// already escaped is escaped again (&amp; becomes &amp;amp;), so callers must pass raw text.
TEST(DraftBuilder, EscapesOnlyTheThreeMarkupCharacters) {
    EXPECT_EQ(DraftBuilder::htmlEscaped(QStringLiteral("<b>\"Tom\" & 'Jerry'</b>")),
              QStringLiteral("&lt;b&gt;\"Tom\" &amp; 'Jerry'&lt;/b&gt;"));
    EXPECT_EQ(DraftBuilder::htmlEscaped(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    // quotedBody puts the escaped text after an empty paragraph and a blank line, and every reply
    // and forward body below starts with this layout.
    EXPECT_EQ(DraftBuilder::quotedBody(QStringLiteral("x<y")),
              QStringLiteral("<p></p><p><br></p><blockquote>x&lt;y</blockquote>"));
}

// A prefix is recognised regardless of case and needs no space after the colon, but only at
// position zero. A leading space does not count, and neither does the shorter Fw:. An empty
// subject still gets the prefix with its trailing space.
TEST(DraftBuilder, SubjectsGetTheirPrefixOnce) {
    const struct {
        QString subject, reply, forward;
    } cases[] = {
        {"Plans", "Re: Plans", "Fwd: Plans"},
        {"RE: Plans", "RE: Plans", "Fwd: RE: Plans"},
        {"re:Plans", "re:Plans", "Fwd: re:Plans"},
        {"FWD: Plans", "Re: FWD: Plans", "FWD: Plans"},
        // Only the full forward prefix counts, and only at the very start.
        {"Fw: Plans", "Re: Fw: Plans", "Fwd: Fw: Plans"},
        {" Re: Plans", "Re:  Re: Plans", "Fwd:  Re: Plans"},
        {"", "Re: ", "Fwd: "},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(DraftBuilder::replySubject(row.subject), row.reply) << row.subject.toStdString();
        EXPECT_EQ(DraftBuilder::forwardSubject(row.subject), row.forward)
            << row.subject.toStdString();
    }
}

// The choice goes by parsed send time, not by list position, so a list ordered newest first and
// one ordered oldest first give the same answer. For example, 12:30+02:00 is 10:30Z, which is
// earlier than 11:00:00.250Z, so m2 wins. A time that cannot be parsed ranks below any readable
// one, and on a tie the later list entry wins.
TEST(DraftBuilder, TheLatestMessageIsTheOneSentLast) {
    const struct {
        const char *name;
        QList<ThreadMessage> messages;
        QString latest;
    } cases[] = {
        {"newest first, as the snapshot lists them",
         {message("m3", "2026-03-01T12:00:00Z", person("c@x")),
          message("m2", "2026-03-01T11:00:00Z", person("b@x")),
          message("m1", "2026-03-01T10:00:00Z", person("a@x"))},
         "m3"},
        {"oldest first, as a thread fetch lists them",
         {message("m1", "2026-03-01T10:00:00Z", person("a@x")),
          message("m2", "2026-03-01T11:00:00Z", person("b@x"))},
         "m2"},
        {"offsets and fractions compared as instants",
         {message("m1", "2026-03-01T12:30:00+02:00", person("a@x")),
          message("m2", "2026-03-01T11:00:00.250Z", person("b@x"))},
         "m2"},
        {"an unreadable time loses",
         {message("m1", "2026-03-01T10:00:00Z", person("a@x")),
          message("m2", "yesterday", person("b@x"))},
         "m1"},
        {"equal times: the later entry",
         {message("m1", "2026-03-01T10:00:00Z", person("a@x")),
          message("m2", "2026-03-01T10:00:00Z", person("b@x"))},
         "m2"},
    };
    for (const auto &row : cases) {
        const std::optional<ThreadMessage> latest = DraftBuilder::latestMessage(row.messages);
        ASSERT_TRUE(latest) << row.name;
        EXPECT_EQ(latest->id, row.latest) << row.name;
    }
    // An empty list yields no message rather than a default-built one.
    EXPECT_FALSE(DraftBuilder::latestMessage({}));
}

// own lists every address counted as ours. The participants include a duplicate ada@x, an empty
// email, a whitespace-only email and our own address. The fallback rows show that blanks and our
// address are dropped while the duplicate is kept.
TEST(DraftBuilder, ReplyRecipients) {
    const QStringList own{QStringLiteral("me@example.com"), QStringLiteral("alias@example.com")};
    const ThreadSummary participants = thread(
        {person("ada@x"), person(""), person("me@example.com"), person("ada@x"), person("  ")});
    // The sender Grace@x is also copied as grace@X, so reply-all has to collapse the two without
    // regard to case and keep the sender's spelling. It also drops both of our addresses and the
    // blank recipient.
    const ThreadMessage received =
        message("m1", "2026-03-01T10:00:00Z", person("Grace@x"),
                {person("me@example.com"), person("bob@x"), person("")},
                {person("grace@X"), person("carol@x"), person("alias@example.com")});
    // This message comes from our alias, so it counts as ours. Reply then turns to the thread
    // participants, while reply-all keeps the message's own recipients.
    const ThreadMessage sentByMe =
        message("m2", "2026-03-01T11:00:00Z", person("alias@example.com"), {person("bob@x")});
    const ThreadMessage fromCaseVariant =
        message("m3", "2026-03-01T11:00:00Z", person("ME@example.com"), {person("bob@x")});

    const struct {
        const char *name;
        std::optional<ThreadMessage> latest;
        bool replyAll;
        QStringList expected;
    } cases[] = {
        {"reply answers the sender", received, false, {"Grace@x"}},
        {"reply-all: everyone but us, first spelling wins, blanks dropped",
         received,
         true,
         {"Grace@x", "bob@x", "carol@x"}},
        {"reply to our own message falls back to the participants",
         sentByMe,
         false,
         {"ada@x", "ada@x"}},
        {"reply-all to our own message keeps its recipients", sentByMe, true, {"bob@x"}},
        {"own addresses compare exactly", fromCaseVariant, false, {"ME@example.com"}},
        {"no messages: participants for reply", std::nullopt, false, {"ada@x", "ada@x"}},
        {"no messages: participants for reply-all", std::nullopt, true, {"ada@x", "ada@x"}},
    };
    // With no latest message, reply and reply-all both fall back to the thread participants.
    for (const auto &row : cases) {
        EXPECT_EQ(DraftBuilder::replyRecipients(participants, row.latest, own, row.replyAll),
                  row.expected)
            << row.name;
    }
}

// senderAlias returns nothing when there is no account or no aliases. Otherwise it returns the
// alias flagged true. If no alias is flagged true, it returns the first one listed, whether that
// one's flag is unset or false.
TEST(DraftBuilder, SenderAliasPrefersTheDefault) {
    const struct {
        const char *name;
        std::optional<LinkedAccount> account;
        std::optional<QString> expected;
    } cases[] = {
        {"no account", std::nullopt, std::nullopt},
        {"no aliases", account(), std::nullopt},
        {"none marked default: the first", account({alias("one@x"), alias("two@x", false)}),
         QStringLiteral("one@x")},
        {"the default one", account({alias("one@x"), alias("two@x", true)}),
         QStringLiteral("two@x")},
    };
    for (const auto &row : cases)
        EXPECT_EQ(DraftBuilder::senderAlias(row.account), row.expected) << row.name;
}

// Each case compares whole Draft values, so a field filled that the row does not expect also fails
// it.
TEST(DraftBuilder, BuiltDrafts) {
    // The conversation's only participant is ada@x, which becomes the reply target when no
    // messages are passed.
    const ThreadSummary conversation = thread({person("ada@x")});
    // m2 is the latest by time. Its sender's name has surrounding spaces and angle brackets, and
    // its first recipient has no name. The reply quote therefore reads the trimmed, escaped name
    // and then the part of the address before @: Grace &lt;Hopper&gt;, bob.
    const QList<ThreadMessage> messages{
        message("m2", "2026-03-01T11:00:00Z", person("grace@x", "  Grace <Hopper>  "),
                {person("bob@example.com"), person("carol@x", "Carol")}),
        message("m1", "2026-03-01T10:00:00Z", person("old@x", "Old"), {person("me@example.com")}),
    };
    // signedIn supplies an account whose alias is marked default, a session user and the id the
    // draft takes.
    DraftBuilder::Context signedIn{.account = account({alias("me@example.com", true)}),
                                   .sessionUserID = QStringLiteral("session-user"),
                                   .newID = QStringLiteral("new-id")};
    // bare has only an id. Without a session or an account, the draft's userID falls back to that
    // same new id and fromAlias stays unset.
    const DraftBuilder::Context bare{.newID = QStringLiteral("fresh-id")};

    // Forward drafts get no recipients. A compose draft gets no thread or subject, only an empty
    // paragraph as body, the account owner's id as userID and the first alias.
    const struct {
        const char *name;
        Draft built, expected;
    } cases[] = {
        {"reply quotes the names of the latest message's sender and first recipient",
         DraftBuilder::reply(conversation, messages, false, signedIn),
         Draft{.id = "new-id",
               .userID = "session-user",
               .linkedAccountID = "acc-1",
               .threadID = QStringLiteral("t1"),
               .mode = DraftMode::reply,
               .to = {"grace@x"},
               .subject = "Re: Plans",
               .htmlBody = "<p></p><p><br></p><blockquote>Grace &lt;Hopper&gt;, bob</blockquote>",
               .fromAlias = QStringLiteral("me@example.com")}},
        {"reply-all", DraftBuilder::reply(conversation, messages, true, signedIn),
         Draft{.id = "new-id",
               .userID = "session-user",
               .linkedAccountID = "acc-1",
               .threadID = QStringLiteral("t1"),
               .mode = DraftMode::reply,
               .to = {"grace@x", "bob@example.com", "carol@x"},
               .subject = "Re: Plans",
               .htmlBody = "<p></p><p><br></p><blockquote>Grace &lt;Hopper&gt;, bob</blockquote>",
               .fromAlias = QStringLiteral("me@example.com")}},
        {"forward quotes the latest message's text",
         DraftBuilder::forward(conversation, messages, signedIn),
         Draft{.id = "new-id",
               .userID = "session-user",
               .linkedAccountID = "acc-1",
               .threadID = QStringLiteral("t1"),
               .mode = DraftMode::forward,
               .subject = "Fwd: Plans",
               .htmlBody = "<p></p><p><br></p><blockquote>Body of m2</blockquote>",
               .fromAlias = QStringLiteral("me@example.com")}},
        {"without messages, account or session: the snippet, a fresh owner",
         DraftBuilder::reply(conversation, {}, false, bare),
         Draft{.id = "fresh-id",
               .userID = "fresh-id",
               .linkedAccountID = "acc-1",
               .threadID = QStringLiteral("t1"),
               .mode = DraftMode::reply,
               .to = {"ada@x"},
               .subject = "Re: Plans",
               .htmlBody = "<p></p><p><br></p><blockquote>a &lt; b &amp; c</blockquote>"}},
        {"forward without messages", DraftBuilder::forward(conversation, {}, bare),
         Draft{.id = "fresh-id",
               .userID = "fresh-id",
               .linkedAccountID = "acc-1",
               .threadID = QStringLiteral("t1"),
               .mode = DraftMode::forward,
               .subject = "Fwd: Plans",
               .htmlBody = "<p></p><p><br></p><blockquote>a &lt; b &amp; c</blockquote>"}},
        {"new message: the account's owner without a session",
         DraftBuilder::compose(QStringLiteral("acc-1"),
                               DraftBuilder::Context{.account = account({alias("a@x")}),
                                                     .newID = QStringLiteral("n")}),
         Draft{.id = "n",
               .userID = "owner-of-account",
               .linkedAccountID = "acc-1",
               .mode = DraftMode::compose,
               .htmlBody = "<p></p>",
               .fromAlias = QStringLiteral("a@x")}},
    };
    for (const auto &row : cases)
        EXPECT_EQ(row.built, row.expected) << row.name;
}

// The new id has 36 characters and no upper-case letters, and a second call gives a different
// value.
TEST(DraftBuilder, NewIdentifiersAreLowerCaseUuids) {
    const QString first = DraftBuilder::newIdentifier();
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toLower());
    EXPECT_NE(first, DraftBuilder::newIdentifier());
}

} // namespace draft_builder_test
} // namespace kestrevale
