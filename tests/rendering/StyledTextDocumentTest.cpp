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
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Bold it link\nimg \uFFFC"));

    const QTextBlock first = document.firstBlock();
    EXPECT_EQ(first.blockFormat().bottomMargin(), 14);
    EXPECT_EQ(first.blockFormat().lineHeight(), 6);
    const auto formatAt = [&](const QTextBlock &block, int offset) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.position() - block.position() <= offset &&
                offset < piece.position() - block.position() + piece.length())
                return piece.charFormat();
        }
        return QTextCharFormat();
    };
    EXPECT_EQ(formatAt(first, 0).fontWeight(), QFont::DemiBold);
    EXPECT_EQ(formatAt(first, 0).font().pixelSize(), 15);
    EXPECT_EQ(formatAt(first, 0).foreground().color(), QColor(Qt::black));
    EXPECT_TRUE(formatAt(first, 5).fontItalic());
    EXPECT_EQ(formatAt(first, 8).anchorHref(), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(formatAt(first, 8).foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(formatAt(first, 8).fontUnderline());

    const QTextBlock second = first.next();
    EXPECT_TRUE(second.blockFormat().alignment().testFlag(Qt::AlignRight));
    const QTextCharFormat image = formatAt(second, 4);
    ASSERT_TRUE(image.isImageFormat());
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
    const auto formatAt = [&](int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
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
