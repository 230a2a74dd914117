/*
 * Builds the undo toast, a panel whose row holds an Undo heading, a message naming the operation,
 * and an Undo button that calls the given callback. The public constructor builds the parts first
 * and delegates, so the panel base receives the row while message_ and button_ come from the same
 * parts. The message is also the accessible name, and screen readers are alerted on show and on a
 * label change while visible.
 */
#include "shell/UndoToastView.h"

#include "design/Accessibility.h"
#include "design/AppButton.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/KeyboardOwner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevale {

UndoToastView::Parts UndoToastView::buildParts(const QString &operationLabel) {
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(14);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new AppSectionLabel(QStringLiteral("Undo")));
    auto *message = new AppText(UndoToastView::message(operationLabel),
                                systemFont(14, QFont::Medium), AppPalette::primaryText());
    message->setObjectName(QStringLiteral("shell.undoToast.message"));
    column->addWidget(message);
    rowLayout->addLayout(column);
    rowLayout->addStretch(1);

    auto *button = new AppButton(AppButtonLabel{QStringLiteral("Undo"), {}},
                                 AppPillButtonStyle{AppButtonTone::accent, true});
    button->setObjectName(QStringLiteral("shell.undoToast.undo"));
    rowLayout->addWidget(button, 0, Qt::AlignVCenter);
    return {row, message, button};
}

QString UndoToastView::message(const QString &operationLabel) {
    return QStringLiteral("Undo ") + operationLabel + QStringLiteral(" before it settles.");
}

UndoToastView::UndoToastView(const QString &operationLabel, std::function<void()> onUndo,
                             QWidget *parent)
    : UndoToastView(buildParts(operationLabel), std::move(onUndo), parent) {}

UndoToastView::UndoToastView(const Parts &parts, std::function<void()> onUndo, QWidget *parent)
    : AppPanel(AppSurfaceLevel::overlay, 14, parts.row, parent), message_(parts.message),
      button_(parts.button) {
    setObjectName(QStringLiteral("shell.undoToast"));
    KeyboardOwner::markTransient(*this);
    // An alert named by its message: screen readers read it out when it shows and when it changes.
    setAccessibleRole(this, QAccessible::AlertMessage);
    setAccessibleName(message_->text());
    // The callback is moved into the lambda; an empty std::function is allowed and the click then
    // does nothing.
    connect(button_, &AppButton::clicked, this, [onUndo = std::move(onUndo)] {
        if (onUndo)
            onUndo();
    });
}

void UndoToastView::setOperationLabel(const QString &operationLabel) {
    const QString text = message(operationLabel);
    // An unchanged text returns early, so the same label never raises a second alert.
    if (text == message_->text())
        return;
    message_->setText(text);
    setAccessibleName(text);
    // A hidden toast is not alerted here; showEvent sends the alert once it appears.
    if (isVisible())
        alertScreenReaders();
}

void UndoToastView::showEvent(QShowEvent *event) {
    AppPanel::showEvent(event);
    alertScreenReaders();
}

void UndoToastView::alertScreenReaders() {
    // No event is built while no accessibility client is active.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QRect UndoToastView::placement(const QSize &parentSize) const {
    // The parent width less both margins, floored at 0 and capped at maxWidth: a 1000-wide parent
    // gives min(360, 964) = 360, a 300-wide one 264.
    const int width = std::min(maxWidth, std::max(0, parentSize.width() - 2 * margin));
    // With height-for-width the height follows the chosen width, so wrapped message text is
    // measured at that width.
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    return {parentSize.width() - margin - width, parentSize.height() - margin - height, width,
            height};
}

} // namespace kestrevale
