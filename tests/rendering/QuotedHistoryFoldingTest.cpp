// The quoted history is cut from the one reading of a body: what is folded away must be what the
// markup from the quote marker on reads as, and the body must be read once however many markers
// it holds.
#include "model/SampleMailboxData.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/HtmlReader.h"
#include "rendering/QuotedHistoryDetector.h"

#include "RenderingTestPrinters.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace kestrevale;
using Confidence = QuotedHistoryDetector::Confidence;

// Qt's own table of hooks into object creation, which object inspectors use: it lets a test count
// the text documents and their frames a piece of work creates without a hook of ours.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace quoted_history_folding_test {

// The demo mailbox's longest HTML body: a layout table above a Gmail quote.
QString demoReply() {
    QString longest;
    for (const QList<ThreadMessage> &messages : demoMailboxData().messagesByThread) {
        for (const ThreadMessage &message : messages) {
            if (message.htmlBody.size() > longest.size())
                longest = message.htmlBody;
        }
    }
    return longest;
}

// Messages each quoting the whole chain below it, in Gmail's markup.
QString gmailChain(int messages) {
    QString quoted = QStringLiteral("<div dir='ltr'>The first message.</div>");
    for (int reply = messages - 1; reply >= 1; --reply) {
        quoted = QStringLiteral("<div dir='ltr'>Reply %1, <b>with</b> a "
                                "<a href='https://example.com/%1'>link</a>.</div><br>"
                                "<div class='gmail_quote'><div dir='ltr' class='gmail_attr'>On "
                                "Mon, 2 Mar 2026 at 10:0%1, Person %1 &lt;p%1@example.com&gt; "
                                "wrote:<br></div><blockquote class='gmail_quote' "
                                "style='margin:0 0 0 .8ex;border-left:1px #ccc solid'>%2"
                                "</blockquote></div>")
                     .arg(reply)
                     .arg(quoted);
    }
    return QStringLiteral("<div dir='ltr'>Final answer.</div>\n<br>\n"
                          "<div class='gmail_quote'>") +
           quoted + QStringLiteral("</div>");
}

struct FoldCase {
    const char *name;
    QString html;
    // Where in the markup the quoted history starts; empty when the body is not split.
    QString quoteMarkup;
    QString authored;
    QString quoted;
    Confidence confidence;
};

void PrintTo(const FoldCase &value, std::ostream *out) {
    *out << value.name;
}

class FoldedHistory : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldedHistory, IsWhatTheMarkupFromItsMarkerReadsAs) {
    const FoldCase &row = GetParam();
    const auto detection = QuotedHistoryDetector::detect(row.html, QString());
    EXPECT_EQ(detection.authored.plainText, row.authored);
    EXPECT_EQ(detection.confidence, row.confidence);
    if (row.quoteMarkup.isEmpty()) {
        EXPECT_FALSE(detection.quotedHistory.has_value());
        return;
    }
    ASSERT_TRUE(detection.quotedHistory.has_value());
    EXPECT_EQ(detection.quotedHistory->plainText.left(row.quoted.size()), row.quoted);

    // The tail from the marker read on its own: its text, links, weights and slants are what the
    // reader folds away, character for character.
    const auto tail = CleanMessageBodyRenderer::attributedString(
        *CleanMessageBodyRenderer::importHTML(row.html.mid(row.html.indexOf(row.quoteMarkup))));
    ASSERT_TRUE(tail.has_value());
    const StyledText &folded = detection.quotedHistory->attributedText;
    ASSERT_EQ(folded.text(), tail->text());
    EXPECT_EQ(detection.quotedHistory->plainText,
              CleanMessageBodyRenderer::normalizedPlainText(tail->text()));
    for (qsizetype at = 0; at < folded.length(); ++at) {
        const StyledAttributes mine = folded.attributesAt(at);
        const StyledAttributes alone = tail->attributesAt(at);
        ASSERT_EQ(mine.link, alone.link) << at;
        ASSERT_EQ(mine.bold, alone.bold) << at;
        ASSERT_EQ(mine.italic, alone.italic) << at;
        ASSERT_EQ(mine.image.has_value(), alone.image.has_value()) << at;
    }
}

const QString onePixelPng = QStringLiteral(
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
    "DwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

INSTANTIATE_TEST_SUITE_P(
    Shapes, FoldedHistory,
    testing::Values(
        FoldCase{"DemoReply", demoReply(), QStringLiteral("<div class=\"gmail_quote\""),
                 QStringLiteral("Hi Maya, thanks for the walkthrough this morning. Here are the "
                                "notes your team wanted.\nThe rollout timeline and both pricing "
                                "options are in the shared brief. Jordan Blake"),
                 QStringLiteral("On Mon, Mar 23, 2026 at 9:02 AM, Maya Chen "
                                "<maya.chen@harbourline.io> wrote:"),
                 Confidence::strong},
        FoldCase{"GmailChainOfTwo", gmailChain(2), QStringLiteral("<div class='gmail_quote'>"),
                 QStringLiteral("Final answer."), QStringLiteral("Reply 1, with a link."),
                 Confidence::strong},
        FoldCase{"GmailChainOfSix", gmailChain(6), QStringLiteral("<div class='gmail_quote'>"),
                 QStringLiteral("Final answer."),
                 QStringLiteral("Reply 1, with a link.\n\nOn Mon, 2 Mar 2026 at 10:01, Person 1"),
                 Confidence::strong},
        FoldCase{"OutlookReplyWrapper",
                 QStringLiteral("<div>Sounds good.</div><hr><div id=\"divRplyFwdMsg\" dir=\"ltr\">"
                                "<b>From:</b> Ada<br><b>Sent:</b> Monday<br><b>Subject:</b> "
                                "Plan</div><div>Shall we meet?</div>"),
                 QStringLiteral("<div id="), QStringLiteral("Sounds good."),
                 QStringLiteral("From: Ada\nSent: Monday"), Confidence::strong},
        FoldCase{"AppleMailCite",
                 QStringLiteral("<div>Yes.<br><br><div>On 2 Mar 2026, at 10:00, Ada wrote:</div>"
                                "<br><blockquote type=\"cite\"><div><i>Can you come?</i></div>"
                                "</blockquote></div>"),
                 QStringLiteral("<blockquote"),
                 QStringLiteral("Yes.\n\nOn 2 Mar 2026, at 10:00, Ada wrote:"),
                 QStringLiteral("Can you come?"), Confidence::strong},
        FoldCase{"ThunderbirdCitePrefix",
                 QStringLiteral("<p>Done.</p><div class=\"moz-cite-prefix\">On 02/03/2026 Ada "
                                "wrote:<br></div><blockquote type=\"cite\">Is it done?"
                                "</blockquote>"),
                 QStringLiteral("<div class=\"moz"), QStringLiteral("Done."),
                 QStringLiteral("On 02/03/2026 Ada wrote:"), Confidence::strong},
        FoldCase{"PlainBlockquoteAfterALeadIn",
                 QStringLiteral("Agreed.<br>Ada wrote:\n  <blockquote>  Deal?  </blockquote>"),
                 QStringLiteral("<blockquote"), QStringLiteral("Agreed.\nAda wrote:"),
                 QStringLiteral("Deal?"), Confidence::heuristic},
        FoldCase{"QuoteInsideInlineMarkup",
                 QStringLiteral("<div>Answer <b>here</b></div><font color=red><span>"
                                "<div class='gmail_quote'>Old <a href='https://a.example/'>words"
                                "</a></div></span></font>"),
                 QStringLiteral("<div class='gmail_quote'>"), QStringLiteral("Answer here"),
                 QStringLiteral("Old words"), Confidence::strong},
        FoldCase{"QuoteStartingWithAnImage",
                 QStringLiteral("<p>See the picture.</p><div class='gmail_quote'><img src='") +
                     onePixelPng + QStringLiteral("'> the chart</div>"),
                 QStringLiteral("<div class='gmail_quote'>"), QStringLiteral("See the picture."),
                 QStringLiteral("the chart"), Confidence::strong},
        FoldCase{"YahooAndProtonWrappersInOrder",
                 QStringLiteral("<p>First.</p><div class='yahoo_quoted'>Yahoo part</div>"
                                "<div class='protonmail_quote'>Proton part</div>"),
                 QStringLiteral("<div class='yahoo"), QStringLiteral("First."),
                 QStringLiteral("Yahoo part\nProton part"), Confidence::strong},
        // A marker the reading cannot follow, inside an attribute, before the real one.
        FoldCase{"MarkerInsideAnAttributeBeforeTheRealOne",
                 QStringLiteral("<p title='<blockquote>'>Mine <a href='https://x.example/'>here"
                                "</a></p><div class='gmail_quote'>Theirs</div>"),
                 QStringLiteral("<div class='gmail_quote'>"), QStringLiteral("Mine here"),
                 QStringLiteral("Theirs"), Confidence::strong},
        // A quote opening a list item is read as the item itself: no split, and the item keeps
        // its number.
        FoldCase{"QuoteOpeningAListItem",
                 QStringLiteral("<p>Notes:</p><ol><li>one</li><li><blockquote type=cite>two"
                                "</blockquote></li></ol>"),
                 QString(), QStringLiteral("Notes:\n1. one\n2. two"), QString(), Confidence::none}),
    [](const testing::TestParamInfo<FoldCase> &info) { return std::string(info.param.name); });

// Counts the objects without a parent created on this thread while it lives: the text document
// of each reading is one (its frames, lists and tables have it as their parent).
class CreatedObjects {
public:
    CreatedObjects() {
        previous_ = qtHookData[addObjectHook];
        counting_ = this;
        qtHookData[addObjectHook] = reinterpret_cast<quintptr>(&added);
    }
    ~CreatedObjects() {
        qtHookData[addObjectHook] = previous_;
        counting_ = nullptr;
    }
    CreatedObjects(const CreatedObjects &) = delete;
    CreatedObjects &operator=(const CreatedObjects &) = delete;

    int count() const { return count_; }

private:
    // The index of the object-creation callback in Qt's hook table.
    static constexpr int addObjectHook = 3;

    static void added(QObject *object) {
        if (counting_ && QThread::currentThread() == counting_->thread_ && !object->parent())
            ++counting_->count_;
        if (const quintptr previous = counting_ ? counting_->previous_ : 0)
            reinterpret_cast<void (*)(QObject *)>(previous)(object);
    }

    static inline CreatedObjects *counting_ = nullptr;
    QThread *thread_ = QThread::currentThread();
    quintptr previous_ = 0;
    int count_ = 0;
};

TEST(QuotedHistoryFolding, ABodyWithQuotedHistoryIsReadOnce) {
    const QList<std::pair<const char *, QString>> bodies{
        {"demo reply", demoReply()},
        {"Gmail chain", gmailChain(6)},
        {"several markers",
         QStringLiteral("<p>Top</p><ul><li>a</li></ul><div class='moz-cite-prefix'>Ada wrote:"
                        "</div><blockquote type='cite'>q<blockquote>qq</blockquote></blockquote>"
                        "<div class='gmail_quote'>g</div>")},
    };
    for (const auto &[name, html] : bodies) {
        // Whatever Qt creates once for the first document of a kind is made before counting.
        HtmlReader::read(html);
        int oneReading = 0;
        {
            const CreatedObjects created;
            HtmlReader::read(html);
            oneReading = created.count();
        }
        ASSERT_GT(oneReading, 0) << name;
        const CreatedObjects created;
        const auto detection = QuotedHistoryDetector::detect(html, QString());
        EXPECT_TRUE(detection.quotedHistory.has_value()) << name;
        EXPECT_EQ(created.count(), oneReading) << name;
    }
}

} // namespace quoted_history_folding_test
