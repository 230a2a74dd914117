#pragma once

#include "design/AppInputFrame.h"

#include <QPointer>

namespace kestrevale {

class AppShadowCaster;

// The large input row of the command palette and the action prompts. Focused, it turns its symbol
// accent, fills with the accent-wash gradient, takes a 42 % accent border and casts an accent
// shadow 8 points down; at rest it shows the subtle fill and a hairline border without shadow.
class AppHeroField : public AppInputFrame {
    Q_OBJECT
public:
    AppHeroField(const QString &systemImage, QWidget *content, QWidget *accessory,
                 QWidget *parent = nullptr);
    ~AppHeroField() override;

    static constexpr qreal cornerRadius = 18.0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusChanged() override;

private:
    QPointer<AppShadowCaster> shadow_;
};

} // namespace kestrevale
