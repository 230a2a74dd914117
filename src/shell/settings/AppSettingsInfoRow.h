#pragma once

#include <QWidget>

namespace kestrevale {

class AppText;

// A settings row: what it is about and why on the leading side, the current value at the
// trailing edge.
class AppSettingsInfoRow : public QWidget {
    Q_OBJECT
public:
    AppSettingsInfoRow(const QString &title, const QString &detail, const QString &value,
                       QWidget *parent = nullptr);

    AppText *titleText() const { return title_; }
    AppText *detailText() const { return detail_; }
    AppText *valueText() const { return value_; }

    static constexpr int verticalInset = 14;
    static constexpr int minimumGap = 20;

private:
    AppText *title_;
    AppText *detail_;
    AppText *value_;
};

} // namespace kestrevale
