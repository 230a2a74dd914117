#pragma once

#include "design/FocusableInput.h"

#include <QWidget>

namespace kestrevale {

class AppSymbolView;
class AppText;
class WindowFocusCoordinator;

// What the list shows without conversations: a symbol on a disc, a title and one line of detail,
// quiet (nothing to do) or after a search that found nothing.
//
// While it shows it is the thread list to the keyboard: registered under the list's target, it
// takes the keyboard wherever the list would (a request for the list, the window's home), rings
// it and reads out what it says.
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
    ~ThreadListEmptyState() override;

    void setSearchQuery(const QString &searchQuery);

    void setFocusCoordinator(WindowFocusCoordinator *coordinator);
    // Stands in for the list with the coordinator, replacing the table's registration; a request
    // for the list made meanwhile is served by it.
    void registerForFocus();
    void unregisterForFocus();

    QWidget *disc() const { return disc_; }
    AppSymbolView *symbol() const { return symbol_; }
    AppText *titleText() const { return title_; }
    AppText *detailText() const { return detail_; }

    static constexpr int discSide = 62;
    static constexpr int detailMaxWidth = 260;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QWidget *disc_;
    AppSymbolView *symbol_;
    AppText *title_;
    AppText *detail_;
    FocusableInput input_{DesktopFocusTarget::threadList};
};

} // namespace kestrevale
