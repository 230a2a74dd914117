/*
 * Checks the composer's text helpers against tables of inputs. composerHtmlBody turns plain body
 * text into HTML paragraphs. composerRecipients splits a typed recipient line into a list, and
 * composerRecipientsText joins a list back into one line.
 */
#include "workspace/composer/ComposerHtmlBody.h"
#include "workspace/composer/ComposerRecipients.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace composer_text_test {

// Each line-feed-separated line becomes a paragraph, and an empty line becomes a paragraph holding
// one br, so a trailing newline adds an empty paragraph. &, < and > are escaped; quotes and
// apostrophes pass through as typed.
TEST(ComposerHtmlBody, ParagraphsAndEscapes) {
    struct Case {
        const char *plain;
        const char *html;
    };
    const Case cases[] = {
        {"", "<p></p>"},
        {"\n", "<p><br></p><p><br></p>"},
        {"Hello", "<p>Hello</p>"},
        {"Hello\n", "<p>Hello</p><p><br></p>"},
        {"First\n\nSecond", "<p>First</p><p><br></p><p>Second</p>"},
        {"\n\nx", "<p><br></p><p><br></p><p>x</p>"},
        {"a & b < c > d", "<p>a &amp; b &lt; c &gt; d</p>"},
        // An entity the user typed is text: its ampersand is escaped once more.
        {"&amp; &lt;", "<p>&amp;amp; &amp;lt;</p>"},
        {"<script>alert('x')</script>", "<p>&lt;script&gt;alert('x')&lt;/script&gt;</p>"},
        {"\"quoted\" it's", "<p>\"quoted\" it's</p>"},
        // A carriage return and line feed is one character and does not end the line; neither
        // does a lone carriage return.
        {"one\r\ntwo", "<p>one\r\ntwo</p>"},
        {"one\rtwo", "<p>one\rtwo</p>"},
        {"one\r\r\ntwo\nthree", "<p>one\r\r\ntwo</p><p>three</p>"},
        {"one\n\r\n", "<p>one</p><p>\r\n</p>"},
        {"Grüße 👋\nπ", "<p>Grüße 👋</p><p>π</p>"},
    };
    for (const Case &c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        EXPECT_EQ(composerHtmlBody(plain), QString::fromUtf8(c.html)) << c.plain;
    }
}

TEST(ComposerHtmlBody, LongBodiesKeepEveryLine) {
    QString plain;
    QString html;
    for (int line = 0; line < 500; ++line) {
        // Iterations 0, 3, 6 and so on give empty lines. Iteration 1, for instance, gives line <1>
        // in the plain text and line &lt;1&gt; in the HTML.
        const QString text = line % 3 == 0 ? QString() : QStringLiteral("line <%1>").arg(line);
        plain += text + QLatin1Char('\n');
        html += text.isEmpty() ? QStringLiteral("<p><br></p>")
                               : QStringLiteral("<p>line &lt;%1&gt;</p>").arg(line);
    }
    // Every plain line ends in a newline, so the empty text after the last one adds a final empty
    // paragraph.
    html += QStringLiteral("<p><br></p>");
    EXPECT_EQ(composerHtmlBody(plain), html);
}

// Pieces are split on commas only and trimmed of spaces, tabs and newlines. Empty pieces are
// dropped, and everything else in a piece stays as typed.
TEST(ComposerRecipients, Parsing) {
    struct Case {
        const char *text;
        QStringList recipients;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {",,, ,", {}},
        {"ada@example.com", {"ada@example.com"}},
        {", ,  ada@example.com,, \t ,bob ,", {"ada@example.com", "bob"}},
        {"ada,bob", {"ada", "bob"}},
        {" ada \n, \nbob\t", {"ada", "bob"}},
        // Duplicates stay, and nothing checks that a piece is an address.
        {"ada, ada, not an address", {"ada", "ada", "not an address"}},
        {"Ada Lovelace <ada@example.com>, bob", {"Ada Lovelace <ada@example.com>", "bob"}},
        {"ada;bob", {"ada;bob"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composerRecipients(QString::fromUtf8(c.text)), c.recipients) << c.text;
}

TEST(ComposerRecipients, ShownJoined) {
    EXPECT_EQ(composerRecipientsText({}), QString());
    EXPECT_EQ(composerRecipientsText({QStringLiteral("ada")}), QStringLiteral("ada"));
    EXPECT_EQ(composerRecipientsText({QStringLiteral("ada"), QStringLiteral("bob")}),
              QStringLiteral("ada, bob"));
    // The joined form reads back as the same list.
    const QStringList list{QStringLiteral("ada"), QStringLiteral("b c"), QStringLiteral("d")};
    // A space inside an entry survives the round trip, because only the outer whitespace of each
    // piece is trimmed.
    EXPECT_EQ(composerRecipients(composerRecipientsText(list)), list);
}

} // namespace composer_text_test
