#pragma once

#include "design/ColorScheme.h"
#include "design/DynamicColor.h"
#include "rendering/StyledText.h"
#include "rendering/StyledTextDocument.h"

#include <QRegularExpression>

#include <optional>

namespace kestrevale {

// One HTML body, read by `HtmlReader` at most once however many of the functions below look at
// it, and restyled and reduced to plain text at most once as well. Reading a long newsletter is
// the expensive step of body processing. A body beyond `HtmlReadingBounds` is never read: it
// counts as unreadable.
class HtmlBody {
public:
    explicit HtmlBody(const QString &html) : html_(html) {}

    const QString &html() const { return html_; }
    bool isReadable() const;
    // UTF-16 offsets of the HTML, ascending, each at a "<", that the one reading follows into its
    // text (see `placesInImported`). Only before the body is read.
    void followPlaces(QList<qsizetype> places) { places_ = std::move(places); }
    // What `CleanMessageBodyRenderer::importHTML` and `plainTextFromHTML` give for this body.
    const std::optional<StyledText> &imported() const;
    // Where each place given to the body landed in the text of `imported`, clamped to it; nothing
    // when the reading could not follow them (the body is then read without them) or the body
    // gives no text.
    const std::optional<QList<qsizetype>> &placesInImported() const;
    const QString &plainText() const;
    // `plainText` as `CleanMessageBodyRenderer::normalizedPlainText` gives it.
    const QString &normalizedPlainText() const;

private:
    // Reads a readable body, following the places when it can.
    StyledText reading() const;

    QString html_;
    QList<qsizetype> places_;
    mutable std::optional<bool> readable_;
    // The text of the reading behind `imported`, before trimming.
    mutable std::optional<QString> readText_;
    mutable std::optional<QList<qsizetype>> placesInRead_;
    mutable std::optional<QList<qsizetype>> placesInImported_;
    mutable std::optional<std::optional<StyledText>> imported_;
    mutable std::optional<QString> plainText_;
    mutable std::optional<QString> normalizedPlainText_;
};

// Turns message bodies into styled text in the one house look of the reader: one body font (15
// logical pixels, semibold for bold, italic kept), the body text colour, fixed line and paragraph
// spacing, links in the link colour with a single underline. Whatever colours, fonts, sizes and
// backgrounds the sender chose are dropped. All offsets are UTF-16.
namespace CleanMessageBodyRenderer {

inline constexpr qreal bodyFontPixelSize = 15;

DynamicColor bodyTextColor();
DynamicColor linkTextColor();
// The system font at the body size, regular weight.
QFont bodyFont();
// Font and colours to draw body text with in one appearance.
StyledTextLook houseLook(ColorScheme scheme);

// The HTML body when it gives text, else the plain-text body with its links detected, else the
// text read from the HTML; an empty styled text when none of them has any.
StyledText render(const QString &htmlBody, const QString &plainTextBody);
StyledText render(const HtmlBody &htmlBody, const QString &plainTextBody);
// The same for a plain-text body that `normalizedPlainText` has already normalised, so a caller
// that needs that text as well does not normalise a long body twice.
StyledText renderNormalized(const HtmlBody &htmlBody, const QString &normalizedPlainTextBody);

// The HTML restyled and trimmed of blank edges; nothing when the HTML itself is blank or cannot be
// read.
std::optional<StyledText> importHTML(const QString &html);
std::optional<StyledText> importHTML(const HtmlBody &html);

// The text trimmed of blank edges; nothing when no text is left.
std::optional<StyledText> attributedString(const StyledText &text);

// Plain text that `normalizedPlainText` has normalised, in body attributes with its links
// detected; nothing when it is blank.
std::optional<StyledText> attributedNormalizedText(const QString &normalized);

// The text read from the HTML; for HTML that cannot be read, the HTML with every "<...>" stretch
// removed (entities stay as they are).
QString plainTextFromHTML(const QString &html);
QString plainTextFromHTML(const HtmlBody &html);

// Line breaks unified, no-break spaces as spaces, object replacement characters removed, and
// paragraphs (pieces between blank lines) trimmed and separated by exactly one blank line.
QString normalizedPlainText(const QString &text);

// Adds link, link colour and underline over every link found in [start, start + length).
void addLinks(StyledText &text, qsizetype start, qsizetype length);

StyledAttributes baseAttributes();
StyledParagraphStyle bodyParagraphStyle(const std::optional<StyledParagraphStyle> &from);
// Replaces a run's attributes by the house look, keeping only bold, italic, link, image and the
// paragraph's own layout.
void restyleRun(StyledAttributes &attributes);

// The substring from the first to the last character that is not blank.
StyledText edgeTrimmed(const StyledText &text);
StyledText edgeTrimmed(StyledText &&text);

// "\n\s*\n+": a blank line, however many follow.
const QRegularExpression &blankLineExpression();

} // namespace CleanMessageBodyRenderer

} // namespace kestrevale
