/*
 * Checks how StyledTextDocument turns a rendered StyledText into a LockedTextDocument and then
 * recolours it. Each test renders HTML through CleanMessageBodyRenderer, writes it with a
 * StyledTextLook, and compares the document's blocks, fragments and image resources. The recolour
 * test writes once and then recolours in place, so the text and every format other than colour
 * must survive. The StyledTextWriter tests write the same text in pieces through writeSome and
 * compare the result with one whole write, including how long runs are split into blocks of
 * bounded length.
 */
#include "rendering/StyledTextDocument.h"
#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/LockedTextDocument.h"

#include "RenderingTestPrinters.h"
#include "support/TestImages.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kestrevale;

TEST(StyledTextDocument, WritesTextRunsParagraphsAndImages) {
    const StyledText text = CleanMessageBodyRenderer::render(
        QStringLiteral("<p><b>Bold</b> <i>it</i> <a href='https://example.com/a'>link</a></p>"
                       "<p align=right>img <img src='%1'></p>")
            .arg(TestImages::pngDataUrl(4, 3)),
        QString());
    QFont font;
    font.setPixelSize(15);
    const StyledTextLook look{font, QColor(Qt::black), QColor(Qt::blue)};
    LockedTextDocument document;
    StyledTextDocument::write(text, document, look);

    ASSERT_EQ(document.blockCount(), 2);
    // The image is stored as one object replacement character (U+FFFC), and the two paragraphs
    // become two blocks joined by a newline.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Bold it link\nimg \uFFFC"));

    const QTextBlock first = document.firstBlock();
    EXPECT_EQ(first.blockFormat().bottomMargin(), 14);
    EXPECT_EQ(first.blockFormat().lineHeight(), 6);
    // Offsets here count from the block start while fragment positions are document positions, so
    // each fragment's range is shifted by block.position() before the offset is tested; an offset
    // in no fragment gives a default format.
    const auto formatAt = [&](const QTextBlock &block, int offset) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.position() - block.position() <= offset &&
                offset < piece.position() - block.position() + piece.length())
                return piece.charFormat();
        }
        return QTextCharFormat();
    };
    // In "Bold it link", offset 0 is in "Bold", 5 in "it" and 8 in "link"; bold is expected as
    // DemiBold weight, not Bold.
    EXPECT_EQ(formatAt(first, 0).fontWeight(), QFont::DemiBold);
    EXPECT_EQ(formatAt(first, 0).font().pixelSize(), 15);
    EXPECT_EQ(formatAt(first, 0).foreground().color(), QColor(Qt::black));
    EXPECT_TRUE(formatAt(first, 5).fontItalic());
    EXPECT_EQ(formatAt(first, 8).anchorHref(), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(formatAt(first, 8).foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(formatAt(first, 8).fontUnderline());

    const QTextBlock second = first.next();
    EXPECT_TRUE(second.blockFormat().alignment().testFlag(Qt::AlignRight));
    // In "img " the image follows four characters, so offset 4 is its replacement character.
    const QTextCharFormat image = formatAt(second, 4);
    ASSERT_TRUE(image.isImageFormat());
    // The image format names a resource held by the document; looking it up by that name must give
    // back the 4 by 3 PNG from the data URL.
    const QVariant resource =
        document.resource(QTextDocument::ImageResource, QUrl(image.toImageFormat().name()));
    EXPECT_EQ(resource.value<QImage>().size(), QSize(4, 3));
}

TEST(StyledTextDocument, HouseLookFollowsTheAppearance) {
    const StyledTextLook light = CleanMessageBodyRenderer::houseLook(ColorScheme::light);
    const StyledTextLook dark = CleanMessageBodyRenderer::houseLook(ColorScheme::dark);
    EXPECT_EQ(light.bodyFont.pixelSize(), 15);
    EXPECT_EQ(light.bodyFont.weight(), QFont::Normal);
    EXPECT_EQ(light.bodyColour, QColor::fromRgbF(0.1f, 0.117f, 0.157f));
    EXPECT_EQ(dark.bodyColour, QColor::fromRgbF(0.94f, 0.95f, 0.97f));
    EXPECT_EQ(light.linkColour, QColor::fromRgbF(0.255f, 0.341f, 0.557f));
    EXPECT_EQ(dark.linkColour, QColor::fromRgbF(0.678f, 0.744f, 0.91f));
}

TEST(StyledTextDocument, WritesEmptyText) {
    LockedTextDocument document;
    // Existing content must be cleared even when both the StyledText and the look are empty.
    document.setPlainText(QStringLiteral("old"));
    StyledTextDocument::write(StyledText(), document, {});
    EXPECT_TRUE(document.isEmpty());
}

TEST(StyledTextDocument, RecolourPaintsEachRoleInTheNewLookAndKeepsEverythingElse) {
    const StyledText text = CleanMessageBodyRenderer::render(
        QStringLiteral("<p><b>Hello</b> <a href='https://example.com/a'>link</a> there</p>"
                       "<p>Second <img src='%1'></p>")
            .arg(TestImages::pngDataUrl(4, 3)),
        QString());
    const StyledTextLook light = CleanMessageBodyRenderer::houseLook(ColorScheme::light);
    const StyledTextLook dark = CleanMessageBodyRenderer::houseLook(ColorScheme::dark);
    LockedTextDocument document;
    StyledTextDocument::write(text, document, light);
    const QString lightHtml = document.toHtml();
    const QString plain = document.toPlainText();

    StyledTextDocument::recolour(document, dark);
    EXPECT_EQ(document.toPlainText(), plain);
    // QTextCursor::charFormat reports the character before the cursor, so the cursor is placed one
    // past the offset to read the character at it.
    const auto formatAt = [&](int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    // In "Hello link there", 0 is in "Hello", 7 in "link" and 12 in "there", so the checks cover
    // body, link, then body again.
    EXPECT_EQ(formatAt(0).foreground().color(), dark.bodyColour);
    EXPECT_EQ(formatAt(0).fontWeight(), QFont::DemiBold);
    EXPECT_EQ(formatAt(7).foreground().color(), dark.linkColour);
    EXPECT_EQ(formatAt(7).anchorHref(), QStringLiteral("https://example.com/a"));
    EXPECT_TRUE(formatAt(7).fontUnderline());
    EXPECT_EQ(formatAt(12).foreground().color(), dark.bodyColour);
    EXPECT_EQ(formatAt(plain.indexOf(QStringLiteral("Second"))).foreground().color(),
              dark.bodyColour);

    // Recolouring in the colours it already has is no edit at all.
    const int revision = document.revision();
    StyledTextDocument::recolour(document, dark);
    EXPECT_EQ(document.revision(), revision);

    // Back in the first look, the document is the one first written.
    StyledTextDocument::recolour(document, light);
    EXPECT_EQ(document.toHtml(), lightHtml);
}

namespace styled_text_document_test {

QFont pixelFont() {
    QFont font;
    font.setPixelSize(15);
    return font;
}

// The texts of the document's paragraphs, the blocks a long paragraph was written in joined.
QStringList paragraphs(const QTextDocument &document) {
    QStringList texts;
    bool continues = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (continues)
            texts.last() += block.text();
        else
            texts.append(block.text());
        // A block runs on into the next when it has no bottom margin, the next has no first-line
        // indent and its line height is set; a block with the 14 pixel paragraph margin ends the
        // join.
        continues = block.blockFormat().bottomMargin() == 0 && block.next().isValid() &&
                    block.next().blockFormat().textIndent() == 0 &&
                    block.blockFormat().lineHeight() > 0;
    }
    return texts;
}

TEST(StyledTextWriter, WritingInPiecesGivesWhatWritingAtOnceGives) {
    // "A word or two. " is 15 characters, so this paragraph is 10,500 characters and needs several
    // blocks at a limit of 4096.
    const QString longParagraph = QStringLiteral("A word or two. ").repeated(700);
    const StyledText text = CleanMessageBodyRenderer::render(
        QStringLiteral("<p>First <a href='https://example.com/a'>link</a></p><p>%1</p>"
                       "<p>img <img src='%2'> after</p><p>Last</p>")
            .arg(longParagraph, TestImages::pngDataUrl(4, 3)),
        QString());
    const StyledTextLook look{pixelFont(), QColor(Qt::black), QColor(Qt::blue)};
    LockedTextDocument whole;
    StyledTextDocument::write(text, whole, look);

    LockedTextDocument pieces;
    constexpr qsizetype longestBlock = 4096;
    StyledTextWriter writer(text, pieces, look, longestBlock);
    int count = 0;
    // writeSome returns true once everything is written; each false return is a pause between
    // pieces, checked here before the next call.
    while (!writer.writeSome(100)) {
        ++count;
        // A piece ends before anything is written into a new block.
        EXPECT_TRUE(pieces.lastBlock().text().isEmpty());
        EXPECT_LT(pieces.characterCount(), whole.characterCount() + 1);
    }
    // At least three pauses show the text was written over several calls rather than in one.
    EXPECT_GE(count, 3);
    EXPECT_EQ(writer.written(), text.length());

    // The long paragraph is in blocks of at most the longest, each but the last cut after a space;
    // the blocks join without a gap and read as the one paragraph.
    EXPECT_EQ(paragraphs(pieces), paragraphs(whole));
    EXPECT_GT(pieces.blockCount(), whole.blockCount());
    // The first paragraph is written alike both ways, so the second paragraph's start position in
    // the whole document finds the long paragraph's first block in the pieced one.
    QTextBlock block = pieces.findBlock(whole.findBlockByNumber(1).position());
    for (; block.isValid() && block.blockFormat().bottomMargin() == 0; block = block.next()) {
        EXPECT_LE(block.length() - 1, longestBlock);
        // Each cut block holds more than 3584 characters (the limit less an eighth), so a cut
        // falls at a space near the limit rather than early.
        EXPECT_GT(block.length() - 1, longestBlock - longestBlock / 8);
        EXPECT_TRUE(block.text().endsWith(QLatin1Char(' ')));
        EXPECT_EQ(block.next().blockFormat().topMargin(), 0);
        EXPECT_EQ(block.next().blockFormat().textIndent(), 0);
    }
    // The loop stops at the paragraph's last block, the first with a bottom margin, which must
    // carry the usual 14 pixel paragraph spacing.
    EXPECT_EQ(block.blockFormat().bottomMargin(), 14);

    // Links and images are written as at once.
    QTextCursor link(&pieces);
    // Position 8 reads the character at 7, the "i" of "link" in "First link".
    link.setPosition(8);
    EXPECT_EQ(link.charFormat().anchorHref(), QStringLiteral("https://example.com/a"));
    const QTextBlock imageBlock = pieces.lastBlock().previous();
    ASSERT_TRUE(imageBlock.text().contains(QChar::ObjectReplacementCharacter));
    QTextCursor image(&pieces);
    // The image sits at offset 4 after "img ", read from the cursor one past it.
    image.setPosition(imageBlock.position() + 5);
    ASSERT_TRUE(image.charFormat().isImageFormat());
    EXPECT_EQ(
        pieces
            .resource(QTextDocument::ImageResource, QUrl(image.charFormat().toImageFormat().name()))
            .value<QImage>()
            .size(),
        QSize(4, 3));
}

TEST(StyledTextWriter, AnUnbrokenRunIsCutAtTheLimitButNeverInsideASurrogatePair) {
    struct Case {
        QString run;
        qsizetype longestBlock;
        QList<int> blockLengths;
    };
    // 10,000 unbroken characters at a limit of 4096 give 4096 + 4096 + 1808. 3000 emoji are 6000
    // UTF-16 units; cutting at 4095 would split a pair, so the first block takes 4094 and the rest
    // 1906.
    const QList<Case> cases{
        {QString(10'000, QLatin1Char('>')), 4096, {4096, 4096, 1808}},
        // Pairs of UTF-16 units: an odd limit leaves the last unit of a piece for the next.
        {QStringLiteral("\U0001F600").repeated(3000), 4095, {4094, 1906}},
    };
    for (const Case &c : cases) {
        LockedTextDocument document;
        StyledTextWriter writer(StyledText(c.run), document, {pixelFont(), Qt::black, Qt::blue},
                                c.longestBlock);
        // Writes to completion; only the final split into blocks is checked.
        while (!writer.writeSome(1000)) {
        }
        QList<int> lengths;
        QString joined;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // A block's length counts its separator, so one is subtracted to get the characters of
            // the run.
            lengths.append(block.length() - 1);
            joined += block.text();
        }
        EXPECT_EQ(lengths, c.blockLengths);
        EXPECT_EQ(joined, c.run);
    }
}

} // namespace styled_text_document_test
