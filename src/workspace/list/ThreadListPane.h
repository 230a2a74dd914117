#pragma once

#include "design/WindowFocusCoordinator.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevale {

class ActivityIndicator;
class AppChromeDivider;
class AppText;
class DesktopAppModel;
class InboxListHeaderView;
class PlainButton;
class ThreadListEmptyState;
class ThreadTableView;

// The left half of the list layout: the list header with the search field, a "Syncing your
// inbox" row while the mailbox loads, the conversations (or the empty state when there are none)
// and "Load more results" while the search has a further page. It keeps no state of its own:
// it follows the model's published state, bringing itself in step once per event-loop turn
// however many of it changed, and wires every control to one model operation.
class ThreadListPane final : public QWidget {
    Q_OBJECT

public:
    explicit ThreadListPane(DesktopAppModel &model, QWidget *parent = nullptr);
    ~ThreadListPane() override;

    // The two table requests the model has no operation for yet; the workspace sets them.
    void setOnReply(std::function<void()> callback);
    void setOnSnooze(std::function<void()> callback);

    // "<n> conversations across every connected inbox." or "<n> conversations in <scope>."; one
    // reads "1 conversation".
    static QString listSubtitle(qsizetype threadCount, const QString &selectedAccountID,
                                const QString &accountScopeTitle);

    // Brings the pane in step with the model now rather than at the end of the event-loop turn.
    void syncNow();

    InboxListHeaderView *header() const { return header_; }
    ThreadTableView *table() const { return table_; }
    ThreadListEmptyState *emptyState() const { return emptyState_; }
    QWidget *syncingRow() const { return syncingRow_; }
    QWidget *loadMoreRow() const { return loadMoreRow_; }
    PlainButton *loadMoreButton() const { return loadMore_; }

private:
    enum Change : unsigned {
        threadsChanged = 1u << 0,
        selectionChanged = 1u << 1,
        searchChanged = 1u << 2,
        titlesChanged = 1u << 3,
        focusChanged = 1u << 4,
        loadingChanged = 1u << 5,
        everything = ~0u,
    };

    void watchModel();
    void scheduleSync(unsigned changes);
    void sync();
    void showThreads(bool shown);
    void reportDiagnostic(const QString &event);

    DesktopAppModel &model_;
    InboxListHeaderView *header_;
    QWidget *syncingRow_;
    AppChromeDivider *syncingDivider_;
    ActivityIndicator *activity_;
    ThreadTableView *table_;
    ThreadListEmptyState *emptyState_;
    AppChromeDivider *loadMoreDivider_;
    QWidget *loadMoreRow_;
    PlainButton *loadMore_;
    unsigned pendingChanges_ = everything;
    bool syncScheduled_ = false;
    // The revision of the model's list the table shows, once it shows one.
    std::optional<quint64> shownRevision_;
    // Where the keyboard was as the list changed, until the pane shows the change.
    std::optional<WindowFocusCoordinator::KeyboardPlace> listChangedAt_;
};

} // namespace kestrevale
