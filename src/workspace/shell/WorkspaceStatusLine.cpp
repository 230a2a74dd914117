#include "workspace/shell/WorkspaceStatusLine.h"

#include "app_model/DesktopAppModel.h"
#include "design/Accessibility.h"
#include "design/AppChromeDivider.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppText.h"

#include <QTextDocument>

#include <algorithm>

namespace kestrevale {

WorkspaceStatusLine::WorkspaceStatusLine(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), divider_(new AppChromeDivider(Qt::Horizontal, this)),
      message_(new AppText(QString(), systemFont(12, QFont::Medium), AppPalette::secondaryText(),
                           this)) {
    setObjectName(QStringLiteral("inbox.statusLine"));
    // A status bar whose name is the message: screen readers hear each new one. The text inside
    // would only say it twice.
    setAccessibleRole(this, QAccessible::StatusBar);
    setAccessibleName(QStringLiteral("Status"));
    setAccessibilityHidden(message_);
    setFocusPolicy(Qt::NoFocus);
    message_->setElidesAtTail(true);
    // Placed by hand, not by a layout: a new message repaints one line and asks nothing of the
    // layouts above.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());

    connect(&model_, &DesktopAppModel::statusMessageChanged, this, &WorkspaceStatusLine::sync);
    sync();
}

QSize WorkspaceStatusLine::sizeHint() const {
    // The text's height holds for any text, the empty one included. The hairline and the text
    // sit level with those of the rail's footer beside it.
    return {0, 1 + verticalInset + message_->sizeHint().height() + verticalInset};
}

QSize WorkspaceStatusLine::minimumSizeHint() const {
    return sizeHint();
}

void WorkspaceStatusLine::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    divider_->setGeometry(0, 0, width(), 1);
    message_->setGeometry(horizontalInset, 1 + verticalInset,
                          std::max(0, width() - 2 * horizontalInset),
                          message_->sizeHint().height());
}

void WorkspaceStatusLine::sync() {
    const QString &text = model_.statusMessage();
    if (message_->text() == text)
        return;
    message_->setText(text);
    // A tooltip that looks like markup would be drawn as markup; this one shows the text.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    setAccessibleName(text.isEmpty() ? QStringLiteral("Status") : text);
}

} // namespace kestrevale
