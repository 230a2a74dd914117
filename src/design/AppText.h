#pragma once

#include "design/DynamicColor.h"

#include <QFont>
#include <QFontMetricsF>
#include <QWidget>

#include <array>

namespace kestrevale {

// Plain text in one font and one light/dark colour, resolved when painted. Never interprets markup,
// so outside text (names, subjects, server messages) shows exactly as given. Its accessible name is
// the text it shows.
class AppText : public QWidget {
    Q_OBJECT
public:
    AppText(const QString &text, const QFont &font, const DynamicColor &color,
            QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    // The text as drawn (subclasses may transform it).
    virtual QString displayText() const { return text_; }

    DynamicColor color() const { return color_; }
    void setColor(const DynamicColor &color);

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

    // Wrapped text breaks between words to fit the width it is given, and is never given less
    // height than its lines take at that width. Clears eliding.
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);

    // One line cut at the tail with an ellipsis when it is wider than the room it is given. Its
    // minimum width is that of the ellipsis, so a long subject or name never widens the layout
    // around it; line breaks in the text show as spaces. Clears word wrapping.
    bool elidesAtTail() const { return elidesAtTail_; }
    void setElidesAtTail(bool elides);
    // The text as painted at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void refreshText();

private:
    static int lineHeight(const QFontMetricsF &metrics);
    void keepWrappedHeight();
    int textFlags() const;
    // The shown text with line breaks as spaces when it elides.
    QString oneLineText() const;
    // Forgets the measures below: the text, its font or how it wraps changed.
    void forgetMeasures();

    QString text_;
    DynamicColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap_ = false;
    bool elidesAtTail_ = false;
    // Measuring shapes the whole text, and layouts ask for the same measures many times over: a
    // list of rows asks each row at every show, at its natural width and at the width it gets.
    // The last answers are kept.
    struct Measure {
        int width = -1;
        int height = 0;
    };
    mutable int naturalWidth_ = -1;
    mutable std::array<Measure, 2> heightAtWidth_;
    // Eliding shapes the whole text too: a label named with kilobytes of text would be shaped
    // again at every paint. The cut text is kept for the width it was cut at.
    struct Elided {
        int width = -1;
        QString text;
    };
    mutable Elided elided_;
};

} // namespace kestrevale
