#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kestrevale {

// Which colour of the current appearance a run is painted in; the colour itself is looked up at
// paint time so that a change of appearance needs no new text.
enum class StyledColourRole { body, link };

// Paragraph layout in logical pixels. Zero spacing and line heights mean "not set".
struct StyledParagraphStyle {
    // Horizontal alignment only.
    Qt::Alignment alignment = Qt::AlignLeft;
    qreal headIndent = 0;
    qreal firstLineHeadIndent = 0;
    qreal tailIndent = 0;
    bool wrapsAtWords = true;
    qreal lineSpacing = 0;
    qreal paragraphSpacing = 0;
    qreal paragraphSpacingBefore = 0;
    qreal lineHeightMultiple = 0;
    qreal minimumLineHeight = 0;
    qreal maximumLineHeight = 0;

    bool operator==(const StyledParagraphStyle &) const = default;
};

// An image shown in place of one U+FFFC character.
struct StyledImage {
    QImage image;

    bool operator==(const StyledImage &) const = default;
};

struct StyledAttributes {
    // Bold is drawn semibold in the house look.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QUrl> link;
    std::optional<StyledImage> image;
    StyledColourRole colour = StyledColourRole::body;
    StyledParagraphStyle paragraph;

    bool operator==(const StyledAttributes &) const = default;
};

// A stretch of text with one set of attributes. Offsets are UTF-16 code units.
struct StyledRun {
    qsizetype start = 0;
    qsizetype length = 0;
    StyledAttributes attributes;

    qsizetype end() const { return start + length; }
    bool operator==(const StyledRun &) const = default;
};

} // namespace kestrevale

// Lists of runs grow by moving their bytes: every member is a pointer to shared data or a value.
Q_DECLARE_TYPEINFO(kestrevale::StyledAttributes, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kestrevale::StyledRun, Q_RELOCATABLE_TYPE);

namespace kestrevale {

// Text plus attribute runs. The runs cover the text exactly, in order, without empty runs, and
// two neighbours never carry equal attributes.
class StyledText {
public:
    StyledText() = default;
    explicit StyledText(const QString &text, const StyledAttributes &attributes = {});

    const QString &text() const { return text_; }
    const QList<StyledRun> &runs() const { return runs_; }
    qsizetype length() const { return text_.size(); }
    bool isEmpty() const { return text_.isEmpty(); }

    // Room for this many runs and characters in all, so that a long text built piece by piece
    // does not move its runs as it grows.
    void reserve(qsizetype runs, qsizetype characters);
    void append(QStringView text, const StyledAttributes &attributes);
    void append(const StyledText &other);
    // Appends `other.mid(start, length)` without making that copy first.
    void append(const StyledText &other, qsizetype start, qsizetype length);

    // The styled substring; out-of-range bounds are clamped.
    StyledText mid(qsizetype start, qsizetype length = -1) const &;
    // The same, cutting the runs of a text no longer needed in place rather than copying them.
    StyledText mid(qsizetype start, qsizetype length = -1) &&;
    // Attributes of the character at `position`; default attributes outside the text.
    StyledAttributes attributesAt(qsizetype position) const;

    // Calls `change` once for every run inside [start, start + length), splitting the runs at the
    // range's ends first.
    void updateAttributes(qsizetype start, qsizetype length,
                          const std::function<void(StyledAttributes &)> &change);
    // Calls `change` once for every run of the whole text, in place: for a text no one else
    // holds, no run is copied.
    void updateEveryRun(const std::function<void(StyledAttributes &)> &change);
    // The same for many ranges, given as start and length, in order and not overlapping, in one
    // pass over the runs: `change` also learns the index of the range a run lies in.
    void updateAttributesInRanges(
        const QList<std::pair<qsizetype, qsizetype>> &ranges,
        const std::function<void(qsizetype range, StyledAttributes &)> &change);

    bool operator==(const StyledText &) const = default;

private:
    qsizetype runIndexAt(qsizetype position) const;

    QString text_;
    QList<StyledRun> runs_;
};

} // namespace kestrevale
