#pragma once

#include <QWidget>

namespace kestrevale {

// The composer's frame: a rounded (14) workspace-surface card with a hairline border, exactly as
// large as its content.
class AppChromePane : public QWidget {
    Q_OBJECT
public:
    explicit AppChromePane(QWidget *content, QWidget *parent = nullptr);

    static constexpr qreal cornerRadius = 14.0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevale
