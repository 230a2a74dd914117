#pragma once

#include <QWidget>

namespace kestrevale {

// The rule between the rows of a settings group: one point in the hairline colour.
class AppSettingsDivider : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsDivider(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevale
