#pragma once

#include "design/AppText.h"

namespace kestrevale {

// Wrapped text that stops after a number of lines, the last one cut with an ellipsis when more
// text follows.
class LineLimitedText final : public AppText {
    Q_OBJECT

public:
    LineLimitedText(const QString &text, const QFont &font, const DynamicColor &color,
                    int maximumLines, QWidget *parent = nullptr);

    // The lines as painted at `width`.
    QStringList shownLines(int width) const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int maximumLines_;
};

} // namespace kestrevale
