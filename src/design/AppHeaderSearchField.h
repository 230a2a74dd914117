#pragma once

#include "design/AppInputFrame.h"

namespace kestrevale {

// The compact search field of the list header: no visible border until focused. Screen readers
// see only its input; the symbol and the accessory are hidden from them.
class AppHeaderSearchField : public AppInputFrame {
    Q_OBJECT
public:
    AppHeaderSearchField(const QString &systemImage, QWidget *content, QWidget *accessory,
                         QWidget *parent = nullptr);

    static constexpr qreal cornerRadius = 10.0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevale
