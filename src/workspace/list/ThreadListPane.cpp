#include "workspace/list/ThreadListPane.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppChromeDivider.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "model/DisplayFormatting.h"
#include "workspace/common/PlainButton.h"
#include "workspace/list/ActivityIndicator.h"
#include "workspace/list/InboxListHeaderView.h"
#include "workspace/list/ThreadListEmptyState.h"
#include "workspace/list/ThreadTableModel.h"
#include "workspace/list/ThreadTableView.h"
#include "workspace/shell/WorkspaceTitles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace kestrevale {

ThreadListPane::ThreadListPane(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), header_(new InboxListHeaderView), syncingRow_(new QWidget),
      syncingDivider_(new AppChromeDivider(Qt::Horizontal)), activity_(new ActivityIndicator),
      table_(new ThreadTableView), emptyState_(new ThreadListEmptyState),
      loadMoreDivider_(new AppChromeDivider(Qt::Horizontal)), loadMoreRow_(new QWidget),
      loadMore_(new PlainButton(QStringLiteral("Load more results"),
                                systemFont(13, QFont::DemiBold), AppPalette::tertiaryText())) {
    setAccessibleName(QStringLiteral("Thread list pane"));

    header_->setSearchQuery(
        TextBinding{[this] { return model_.searchQuery(); },
                    [this](const QString &text) { model_.updateSearchQuery(text); }});
    header_->setClearSearch([this] { model_.updateSearchQuery(QString()); });
    // Escape and Return both leave the field for the list, whose keys then act on what the
    // query finds: the search starts as the field loses the keyboard.
    const auto leaveSearch = [this] {
        model_.requestFocus(DesktopFocusTarget::threadList);
        // Either key leaves the field at once: in an empty view the empty state, which stands
        // for the list, takes the keyboard before the next key.
        if (table_->isHidden())
            emptyState_->setFocus(Qt::OtherFocusReason);
    };
    header_->setOnCancelSearch(leaveSearch);
    header_->setOnConfirmSearch(leaveSearch);
    header_->setFocusCoordinator(&model_.focusCoordinator());

    auto *syncing = new QHBoxLayout(syncingRow_);
    syncing->setContentsMargins(18, 10, 18, 10);
    syncing->setSpacing(10);
    syncing->addWidget(activity_, 0, Qt::AlignVCenter);
    syncing->addWidget(new AppText(QStringLiteral("Syncing your inbox"),
                                   systemFont(13, QFont::Medium), AppPalette::tertiaryText()),
                       0, Qt::AlignVCenter);
    syncing->addStretch(1);

    table_->setFocusCoordinator(&model_.focusCoordinator());
    emptyState_->setFocusCoordinator(&model_.focusCoordinator());
    // The model indexes its list already; the table asks it rather than indexing each list again.
    table_->threadModel()->setRowLookup(ThreadTableModel::RowLookup{
        [this] { return shownRevision_ == model_.visibleThreadsRevision(); },
        [this](const QString &id) { return model_.visibleThreadIndex(id); }});
    table_->setCallbacks(ThreadTableView::Callbacks{
        .onSelect = [this](std::optional<QString> id) { model_.setSelectedThread(std::move(id)); },
        .onOpen = [this] { model_.openSelectedThread(); },
        .onMoveSelection = [this](int step) { model_.moveSelection(step); },
        .onShowMailboxRail = [this] { model_.revealMailboxRail(); },
        .onHideMailboxRail = [this] { model_.hideMailboxRail(); },
        .onReply = {},
        .onEscape = [this] { model_.handleEscape(); },
        .onSnooze = {},
        .onDiagnosticEvent = [this](const QString &event) { reportDiagnostic(event); },
    });

    auto *loadMore = new QHBoxLayout(loadMoreRow_);
    loadMore->setContentsMargins(0, 16, 0, 16);
    loadMore->addStretch(1);
    loadMore->addWidget(loadMore_);
    loadMore->addStretch(1);
    // The model reports the outcome in its own state; the button does not wait for it.
    connect(loadMore_, &QAbstractButton::clicked, this, [this] { model_.loadMoreSearchResults(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(new AppChromeDivider(Qt::Horizontal));
    column->addWidget(syncingRow_);
    column->addWidget(syncingDivider_);
    column->addWidget(table_, 1);
    column->addWidget(emptyState_, 1);
    column->addWidget(loadMoreDivider_);
    column->addWidget(loadMoreRow_);

    watchModel();
    sync();
}

ThreadListPane::~ThreadListPane() {
    // The children about to go (the table gives up its focus registration) make the model
    // publish; none of that may reach a pane that is already half gone.
    disconnect(&model_, nullptr, this, nullptr);
}

void ThreadListPane::setOnReply(std::function<void()> callback) {
    ThreadTableView::Callbacks callbacks = table_->callbacks();
    callbacks.onReply = std::move(callback);
    table_->setCallbacks(std::move(callbacks));
}

void ThreadListPane::setOnSnooze(std::function<void()> callback) {
    ThreadTableView::Callbacks callbacks = table_->callbacks();
    callbacks.onSnooze = std::move(callback);
    table_->setCallbacks(std::move(callbacks));
}

QString ThreadListPane::listSubtitle(qsizetype threadCount, const QString &selectedAccountID,
                                     const QString &accountScopeTitle) {
    const QString count =
        QString::number(threadCount) +
        (threadCount == 1 ? QStringLiteral(" conversation") : QStringLiteral(" conversations"));
    if (selectedAccountID == QLatin1String("all"))
        return count + QStringLiteral(" across every connected inbox.");
    return count + QStringLiteral(" in ") + isolatedName(accountScopeTitle) + u'.';
}

void ThreadListPane::watchModel() {
    const auto on = [this](auto signal, unsigned changes) {
        connect(&model_, signal, this, [this, changes] { scheduleSync(changes); });
    };
    on(&DesktopAppModel::visibleThreadsChanged, threadsChanged);
    on(&DesktopAppModel::selectedThreadIDChanged, selectionChanged);
    on(&DesktopAppModel::searchQueryChanged, searchChanged);
    on(&DesktopAppModel::selectedAccountIDChanged, titlesChanged);
    on(&DesktopAppModel::accountsChanged, titlesChanged);
    on(&DesktopAppModel::selectedMailboxViewChanged, titlesChanged);
    on(&DesktopAppModel::activeFocusTargetChanged, focusChanged);
    on(&DesktopAppModel::isLoadingMailboxChanged, loadingChanged);
    on(&DesktopAppModel::isLoadingMoreSearchResultsChanged, loadingChanged);
    on(&DesktopAppModel::searchNextCursorChanged, loadingChanged);
}

void ThreadListPane::scheduleSync(unsigned changes) {
    if ((changes & threadsChanged) && !listChangedAt_)
        listChangedAt_ = model_.focusCoordinator().keyboardPlace();
    pendingChanges_ |= changes;
    if (syncScheduled_)
        return;
    syncScheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { sync(); }, Qt::QueuedConnection);
}

void ThreadListPane::syncNow() {
    sync();
}

void ThreadListPane::sync() {
    syncScheduled_ = false;
    const unsigned changes = std::exchange(pendingChanges_, 0u);
    if (changes == 0)
        return;

    if (changes & (threadsChanged | titlesChanged)) {
        header_->setMailboxTitle(mailboxTitle(model_.selectedMailboxView()));
        header_->setSubtitle(listSubtitle(model_.visibleThreadRows()->size(),
                                          model_.selectedAccountID(), accountScopeTitle(model_)));
    }
    if (changes & threadsChanged) {
        const SharedThreadRows &threads = model_.visibleThreadRows();
        showThreads(!threads->isEmpty());
        const ThreadListEdit *edit =
            shownRevision_ ? model_.visibleThreadsEditSince(*shownRevision_) : nullptr;
        // Before the table takes the list, so that its row lookup answers for it.
        shownRevision_ = model_.visibleThreadsRevision();
        table_->setContents(threads, model_.selectedThreadID(), edit);
    } else if (changes & selectionChanged) {
        table_->setSelectedThreadID(model_.selectedThreadID());
    }
    if (changes & searchChanged) {
        header_->refresh();
        emptyState_->setSearchQuery(model_.searchQuery());
    }
    if (changes & focusChanged)
        header_->setSearchFocused(model_.activeFocusTarget() == DesktopFocusTarget::searchField);
    if (changes & loadingChanged) {
        const bool loading = model_.isLoadingMailbox();
        syncingRow_->setVisible(loading);
        syncingDivider_->setVisible(loading);
        const bool more = model_.searchNextCursor().has_value();
        loadMoreDivider_->setVisible(more);
        loadMoreRow_->setVisible(more);
        const bool loadingMore = model_.isLoadingMoreSearchResults();
        loadMore_->setTitle(loadingMore ? QStringLiteral("Loading…")
                                        : QStringLiteral("Load more results"));
        loadMore_->setEnabled(!loadingMore);
    }
}

void ThreadListPane::showThreads(bool shown) {
    // The list's one focus stop is the table while it has rows and the empty state otherwise:
    // whichever shows is registered as the list, so every way the keyboard is sent to the list
    // (a request, the window's home, a surface closing over an empty view) reaches a control
    // that rings it and is read out, never the bare window. Set on every sync, a pane built
    // for an empty view included.
    QWidget *const leaving = shown ? static_cast<QWidget *>(emptyState_) : table_;
    QWidget *const coming = shown ? static_cast<QWidget *>(table_) : emptyState_;
    coming->show();
    // Hiding the focused stop would hand focus to the window on the way to the stop that comes,
    // and a screen reader would announce the window first. The stop that comes takes it before,
    // while it is still where it was as the list changed, or while no input but the list itself
    // has been asked for since (a view changed by a key asks for the list as it changes the
    // rows; one the palette went to from a button has been given it already): a key that opened
    // a surface since (`c` before the pane caught up with a read) keeps it for that surface,
    // whose input takes it as it comes.
    const std::optional<WindowFocusCoordinator::KeyboardPlace> changedAt =
        std::exchange(listChangedAt_, std::nullopt);
    const WindowFocusCoordinator &keyboard = model_.focusCoordinator();
    const std::optional<DesktopFocusTarget> asked = keyboard.pendingTarget();
    if (leaving->hasFocus() && (!changedAt || keyboard.keyboardStillAt(*changedAt) || !asked ||
                                *asked == DesktopFocusTarget::threadList))
        coming->setFocus(Qt::OtherFocusReason);
    leaving->hide();
    // Also when already shown: a request for the list made meanwhile is served now.
    if (shown) {
        emptyState_->unregisterForFocus();
        table_->registerForFocus();
    } else {
        table_->unregisterForFocus();
        emptyState_->registerForFocus();
    }
}

void ThreadListPane::reportDiagnostic(const QString &event) {
    // Recorded only in UI-test mode; the model checks.
    model_.recordAutomationRoute(event);
}

} // namespace kestrevale
