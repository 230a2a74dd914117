/*
 * Lays out the thread list's header as a column: title, count line, search frame, and a
 * left-aligned "Clear search" button. The search field reads and writes through the TextBinding
 * held in binding_. Every edit calls refresh, which brings the field back in step and shows "Clear
 * search" only while the bound text is not blank after trimming. The clear button and the field's
 * Escape and Return keys run the callbacks the owner hands in.
 */
#include "workspace/list/InboxListHeaderView.h"

#include "design/AppFonts.h"
#include "design/AppHeaderSearchField.h"
#include "design/AppKeyboardHint.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "design/FocusableTextField.h"
#include "workspace/common/PlainButton.h"

#include <QVBoxLayout>

namespace kestrevale {

InboxListHeaderView::InboxListHeaderView(QWidget *parent)
    : QWidget(parent),
      title_(new AppText(QString(), systemFont(25, QFont::DemiBold), AppPalette::primaryText())),
      subtitle_(new AppText(QString(), systemFont(12, QFont::Normal), AppPalette::tertiaryText())),
      field_(new FocusableTextField),
      searchFrame_(new AppHeaderSearchField(QStringLiteral("magnifyingglass"), field_,
                                            new AppKeyboardHint(QStringLiteral("/")))),
      clear_(new PlainButton(QStringLiteral("Clear search"), systemFont(12, QFont::Medium),
                             AppPalette::secondaryText())) {
    title_->setElidesAtTail(true);
    subtitle_->setElidesAtTail(true);

    field_->setPlaceholder(QStringLiteral("Search people, threads, or phrases"));
    field_->setFont(systemFont(15, QFont::Normal));
    field_->setObjectName(QStringLiteral("inbox.searchField"));
    field_->setFocusTarget(DesktopFocusTarget::searchField);
    field_->setOnFocusChange([](bool) {});
    // The lambdas read binding_ each time they are called, so a binding swapped in later by
    // setSearchQuery is used without wiring the field again.
    field_->setTextBinding(TextBinding{[this] { return binding_.value(); },
                                       [this](const QString &text) {
                                           binding_.write(text);
                                           refresh();
                                       }});

    clear_->hide();
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        if (clearSearch_) {
            // Calls a copy, so the callback can replace clearSearch_ through setClearSearch
            // without destroying the function that is running.
            const std::function<void()> callback = clearSearch_;
            callback();
        }
    });

    // Passing this as the parent installs the column as the header's own layout.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 62, 18, 14);
    column->setSpacing(10);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addWidget(searchFrame_);
    column->addWidget(clear_, 0, Qt::AlignLeft);
}

void InboxListHeaderView::setMailboxTitle(const QString &title) {
    title_->setText(title);
}

void InboxListHeaderView::setSubtitle(const QString &subtitle) {
    subtitle_->setText(subtitle);
}

void InboxListHeaderView::setSearchFocused(bool focused) {
    searchFrame_->setIsFocused(focused);
}

void InboxListHeaderView::setSearchQuery(TextBinding binding) {
    binding_ = std::move(binding);
    refresh();
}

void InboxListHeaderView::setOnCancelSearch(std::function<void()> callback) {
    field_->setOnCancel(std::move(callback));
}

void InboxListHeaderView::setOnConfirmSearch(std::function<void()> callback) {
    field_->setOnConfirm(std::move(callback));
}

void InboxListHeaderView::setFocusCoordinator(WindowFocusCoordinator *coordinator) {
    field_->setFocusCoordinator(coordinator);
    // Refreshes so the field shows its state under the new coordinator at once, not only at the
    // next edit.
    field_->refresh();
}

void InboxListHeaderView::refresh() {
    field_->refresh();
    // Whitespace alone counts as empty, so a query of "  " hides the button.
    const bool clearable = !binding_.value().trimmed().isEmpty();
    // Compares against isVisibleTo(this) so that setVisible only runs on a real change; the test
    // still works while the header itself is hidden.
    if (clear_->isVisibleTo(this) != clearable)
        clear_->setVisible(clearable);
}

} // namespace kestrevale
