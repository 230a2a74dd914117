#pragma once

#include "app_model/ThreadListEdit.h"
#include "app_model/ThreadRows.h"
#include "design/WindowFocusCoordinator.h"
#include "model/ThreadSummary.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>

namespace kestrevale {

class ThreadRowDelegate;
class ThreadTableModel;

// The list of conversations: shows the threads it is given in their order, mirrors the selected
// thread it is given, and reports what the user asks for through its callbacks. It never changes
// the application's selection by itself: a row the user picks reaches `onSelect`, and the
// selection shown changes when the new selection comes back. Rows are never selected by typing
// their first letters.
//
// Keys that reach it (those the application's key router leaves alone): up and down move the
// selection, left and right hide and show the mailbox rail, Return and keypad Enter open, Escape
// escapes and "h" snoozes. Each key press, and each cursor movement Qt asks of the view, is also
// reported as a diagnostic event.
class ThreadTableView final : public QTableView {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(std::optional<QString>)> onSelect;
        std::function<void()> onOpen;
        std::function<void(int)> onMoveSelection;
        std::function<void()> onShowMailboxRail;
        std::function<void()> onHideMailboxRail;
        // Held for the workspace; no key calls it.
        std::function<void()> onReply;
        std::function<void()> onEscape;
        std::function<void()> onSnooze;
        std::function<void(const QString &)> onDiagnosticEvent;
    };

    static constexpr const char *verboseShortcutsKey = "KESTREVALE_VERBOSE_SHORTCUTS";

    explicit ThreadTableView(QWidget *parent = nullptr);
    ~ThreadTableView() override;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    const Callbacks &callbacks() const { return callbacks_; }

    // Held weakly; focus changes of the table are reported to it.
    void setFocusCoordinator(WindowFocusCoordinator *coordinator);
    WindowFocusCoordinator *focusCoordinator() const { return focusCoordinator_; }

    // Shows these threads (only the rows that differ change) and re-applies the selection; `edit`,
    // when given, says how they differ from the rows shown (see ThreadTableModel::setThreads).
    void setThreads(const QList<ThreadSummary> &threads, const ThreadListEdit *edit = nullptr);
    // Both at once, with one re-application of the selection.
    void setContents(const QList<ThreadSummary> &threads,
                     const std::optional<QString> &selectedThreadID,
                     const ThreadListEdit *edit = nullptr);
    // The same for rows the table then holds on to rather than copying.
    void setContents(const SharedThreadRows &rows, const std::optional<QString> &selectedThreadID,
                     const ThreadListEdit *edit = nullptr);
    // The selected thread; the first row is selected in the view when none of the rows is it.
    void setSelectedThreadID(const std::optional<QString> &id);
    // Registers the table as the thread list's focus target, so focus requests reach it.
    void registerForFocus();
    // Gives up the focus registration (the table leaves the screen).
    void unregisterForFocus();

    ThreadTableModel *threadModel() const { return model_; }
    ThreadRowDelegate *rowDelegate() const { return delegate_; }

    // Whether key routing is written to the log: the verbose-shortcut switch, read from the
    // process environment once, at the first key that reaches any thread table.
    static bool verboseShortcutLogging();
    // The switch is on only for exactly "1".
    static bool isSwitchOn(const QString &value) { return value == QLatin1String("1"); }
    // Tests turn the log on or off for one table.
    void setVerboseLogging(std::optional<bool> verbose) { verboseOverride_ = verbose; }

    void keyboardSearch(const QString &search) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    // Points screen readers at the current row (see ThreadListAccessible).
    void announceCurrentRow();
    // Tells screen readers what new rows changed of the current row: the row now current, or
    // the same row read again when only what it says changed.
    void announceAfterRows(const QString &threadBefore, const QString &nameBefore);
    // Only the selected row shows whether the list has the keyboard.
    QRect selectedRowRect() const;
    void repaintFocusLook();
    void setRows(const SharedThreadRows &rows, const ThreadListEdit *edit);
    void applySelection();
    void userSelectionChanged();
    void openClickedRow(const QModelIndex &index);
    void report(const QString &event) const;
    bool verbose() const;
    void log(const QString &line) const;

    ThreadTableModel *model_;
    ThreadRowDelegate *delegate_;
    QPointer<WindowFocusCoordinator> focusCoordinator_;
    Callbacks callbacks_;
    // True only while the table itself changes the view's selection.
    bool isApplyingSelection_ = false;
    // True while new rows are applied: the view's selection passes over other rows on the way
    // (a row removed and put back moves it to its neighbour), which screen readers never hear.
    bool applyingRows_ = false;
    std::optional<bool> verboseOverride_;
};

} // namespace kestrevale
