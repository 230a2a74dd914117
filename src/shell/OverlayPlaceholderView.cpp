/*
 * Builds the placeholder overlay as a padded column holding only the title label, wrapped in the
 * overlay container that takes the dismiss callback and fills this widget edge to edge.
 */
#include "shell/OverlayPlaceholderView.h"

#include "design/AppOverlayContainer.h"
#include "design/AppSectionLabel.h"

#include <QVBoxLayout>

namespace kestrevale {

OverlayPlaceholderView::OverlayPlaceholderView(const QString &title, const QString &identifier,
                                               std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent) {
    // The identifier is the object name, so lookups by name find this overlay.
    setObjectName(identifier);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->addWidget(new AppSectionLabel(title));
    container_ = new AppOverlayContainer(std::move(onDismiss), 560, content, this);
    auto *layout = new QVBoxLayout(this);
    // No margins, so the container covers the whole widget.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);
}

} // namespace kestrevale
