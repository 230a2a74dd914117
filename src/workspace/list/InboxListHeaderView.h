#pragma once

#include "design/TextBinding.h"

#include <QWidget>

#include <functional>

namespace kestrevale {

class AppHeaderSearchField;
class AppText;
class FocusableTextField;
class PlainButton;
class WindowFocusCoordinator;

// The top of the thread list: the list's title, its count line and the search field, with
// "Clear search" under the field while there is something to clear. It holds no model: the texts,
// the search text's binding and the callbacks are handed to it.
class InboxListHeaderView final : public QWidget {
    Q_OBJECT

public:
    explicit InboxListHeaderView(QWidget *parent = nullptr);

    void setMailboxTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Drives the field's focused look; the field's own focus does not.
    void setSearchFocused(bool focused);
    // Every edit is written through at once; the shown text follows the binding on refresh().
    void setSearchQuery(TextBinding binding);
    void setClearSearch(std::function<void()> callback) { clearSearch_ = std::move(callback); }
    // Escape and Return in the field.
    void setOnCancelSearch(std::function<void()> callback);
    void setOnConfirmSearch(std::function<void()> callback);
    void setFocusCoordinator(WindowFocusCoordinator *coordinator);

    // Brings the field and the "Clear search" button in step with the bound text.
    void refresh();

    AppText *titleText() const { return title_; }
    AppText *subtitleText() const { return subtitle_; }
    AppHeaderSearchField *searchFrame() const { return searchFrame_; }
    FocusableTextField *searchField() const { return field_; }
    PlainButton *clearButton() const { return clear_; }

private:
    AppText *title_;
    AppText *subtitle_;
    FocusableTextField *field_;
    AppHeaderSearchField *searchFrame_;
    PlainButton *clear_;
    TextBinding binding_;
    std::function<void()> clearSearch_;
};

} // namespace kestrevale
