#pragma once

#include "design/DynamicColor.h"

#include <QFont>
#include <QWidget>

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

    // Wrapped text breaks between words to fit the width it is given.
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void refreshText();

private:
    int textFlags() const;

    QString text_;
    DynamicColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap_ = false;
};

} // namespace kestrevale
