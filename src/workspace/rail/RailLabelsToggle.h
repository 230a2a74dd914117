#pragma once

#include <QAbstractButton>

namespace kestrevale {

class AppSymbolView;

// The head of the rail's "Labels" section: the section name and a chevron that points down
// while the labels show and right while they are folded away.
class RailLabelsToggle final : public QAbstractButton {
    Q_OBJECT
public:
    explicit RailLabelsToggle(QWidget *parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QString chevron() const;

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    AppSymbolView *chevron_;
    bool expanded_ = false;
};

} // namespace kestrevale
