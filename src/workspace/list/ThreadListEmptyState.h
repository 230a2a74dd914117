#pragma once

#include <QWidget>

namespace kestrevale {

class AppSymbolView;
class AppText;

// What the list shows without conversations: a symbol on a disc, a title and one line of detail,
// quiet (nothing to do) or after a search that found nothing.
class ThreadListEmptyState final : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        QString systemImage;
        QString title;
        QString detail;
        bool operator==(const Texts &) const = default;
    };
    // The texts for a search text: quiet when it is blank.
    static Texts textsFor(const QString &searchQuery);

    explicit ThreadListEmptyState(QWidget *parent = nullptr);

    void setSearchQuery(const QString &searchQuery);

    QWidget *disc() const { return disc_; }
    AppSymbolView *symbol() const { return symbol_; }
    AppText *titleText() const { return title_; }
    AppText *detailText() const { return detail_; }

    static constexpr int discSide = 62;
    static constexpr int detailMaxWidth = 260;

private:
    QWidget *disc_;
    AppSymbolView *symbol_;
    AppText *title_;
    AppText *detail_;
};

} // namespace kestrevale
