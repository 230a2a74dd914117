#pragma once

#include <QAbstractButton>

class QMenu;

namespace kestrevale {

class AppText;

// The rail's account switcher: the person symbol, the scope's name over a one-line explanation,
// and an up-down chevron; a press opens the menu of mailboxes below it.
class AccountMenuButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccountMenuButton(QWidget *parent = nullptr);

    void setTexts(const QString &scopeTitle, const QString &scopeDetail);
    AppText *titleText() const { return title_; }
    AppText *detailText() const { return detail_; }
    QMenu *menu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    AppText *title_;
    AppText *detail_;
    QMenu *menu_;
};

} // namespace kestrevale
