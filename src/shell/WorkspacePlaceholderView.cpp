/*
 * Builds the workspace placeholder: a top band of three chrome buttons and a drag region, a
 * divider, then a body with the thread list pane beside a centred card that holds a title, a
 * summary line and a status line. The buttons pass their clicks straight to the
 * WindowChromeController. The summary and status texts are filled only by sync, which ViewSync
 * calls back when the model reports a status, thread or account change. The constructor runs sync
 * once at the end, so the texts are set before the first change arrives.
 */
#include "shell/WorkspacePlaceholderView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/AppChromeDivider.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/AppWindowDragRegion.h"
#include "design/CenterStage.h"
#include "design/WindowChromeController.h"
#include "shell/ViewSync.h"
#include "workspace/ThreadListPane.h"
#include "workspace/ThreadTableView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// Makes a text-only chrome button that never takes focus, so clicking close, minimize or zoom
// leaves keyboard focus where it was. The object name lets each button be found by name.
AppButton *windowButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new AppButton(AppButtonLabel{text, {}}, AppChromeButtonStyle{}, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

WorkspacePlaceholderView::WorkspacePlaceholderView(DesktopAppModel &model,
                                                   WindowChromeController &chrome, QWidget *parent)
    : QWidget(parent), model_(model), viewSync_(new ViewSync([this] { sync(); }, this)) {
    setObjectName(QStringLiteral("inbox.workspace"));
    setFocusPolicy(Qt::StrongFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *band = new QHBoxLayout;
    band->setContentsMargins(12, 6, 12, 6);
    band->setSpacing(4);
    auto *close =
        windowButton(QStringLiteral("\u00d7"), QStringLiteral("inbox.window.close"), this);
    auto *minimize =
        windowButton(QStringLiteral("\u2013"), QStringLiteral("inbox.window.minimize"), this);
    auto *zoom = windowButton(QStringLiteral("\u25a1"), QStringLiteral("inbox.window.zoom"), this);
    connect(close, &AppButton::clicked, &chrome, &WindowChromeController::performClose);
    connect(minimize, &AppButton::clicked, &chrome, &WindowChromeController::performMiniaturize);
    connect(zoom, &AppButton::clicked, &chrome, &WindowChromeController::performZoom);
    band->addWidget(close);
    band->addWidget(minimize);
    band->addWidget(zoom);
    auto *drag = new AppWindowDragRegion(this);
    drag->setMinimumHeight(28);
    // Stretch 1 gives the drag region all the width the three buttons leave, so the rest of the
    // band moves the window. Its 28-pixel minimum height sets the band's lowest height.
    band->addWidget(drag, 1);
    column->addLayout(band);

    column->addWidget(new AppChromeDivider(Qt::Horizontal));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    threadList_ = new ThreadListPane(model, this);
    // Stretch 3 here against the stage's 2 splits spare width roughly 3:2. For example, 500 spare
    // pixels go about 300 to the list and 200 to the card.
    body->addWidget(threadList_, 3);
    body->addWidget(new AppChromeDivider(Qt::Vertical));

    auto *card = new QWidget;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(10);
    cardColumn->addWidget(new AppSectionLabel(QStringLiteral("Workspace")));
    auto *title = new AppText(QStringLiteral("Kestrevale"),
                              systemFont(30, QFont::DemiBold, FontDesign::rounded),
                              AppPalette::primaryText());
    cardColumn->addWidget(title);
    summary_ = new AppText({}, systemFont(14, QFont::Medium), AppPalette::primaryText());
    summary_->setObjectName(QStringLiteral("inbox.workspace.summary"));
    cardColumn->addWidget(summary_);
    status_ = new AppText({}, systemFont(14), AppPalette::tertiaryText());
    status_->setObjectName(QStringLiteral("inbox.workspace.status"));
    // One line at any window width; the whole text stays the element's accessible name.
    status_->setElidesAtTail(true);
    cardColumn->addWidget(status_);
    auto *stage = new CenterStage(420, card);
    // Keeps focus from stopping on the card, so tabbing and clicks stay with the thread table.
    stage->setFocusPolicy(Qt::NoFocus);
    body->addWidget(stage, 2);
    // Stretch 1 gives the body all the height left after the band and the divider.
    column->addLayout(body, 1);

    // The window's first focus, and any focus given to the workspace, lands on the thread table.
    setFocusProxy(threadList_->table());
    viewSync_->follow(&model, &DesktopAppModel::statusMessageChanged,
                      &DesktopAppModel::threadsChanged, &DesktopAppModel::accountsChanged);
    // Fills the summary and status now, rather than leaving them empty until the model's first
    // change.
    sync();
}

// Rebuilds the summary from the current thread and account counts and copies the model's status
// message. Each text is set only when it differs, so repeated calls with unchanged data leave the
// widgets alone.
void WorkspacePlaceholderView::sync() {
    // Uses the singular only for exactly 1: a count of 1 gives "1 conversation", while 0 and 2
    // give "0 conversations" and "2 conversations".
    const auto counted = [](qsizetype count, const char *one, const char *many) {
        return QString::number(count) + QLatin1Char(' ') +
               QString::fromLatin1(count == 1 ? one : many);
    };
    // For example, 12 threads and 1 account give "12 conversations in 1 mailbox".
    const QString summary = counted(model_.threads().size(), "conversation", "conversations") +
                            QStringLiteral(" in ") +
                            counted(model_.accounts().size(), "mailbox", "mailboxes");
    if (summary_->text() != summary)
        summary_->setText(summary);
    if (status_->text() != model_.statusMessage())
        status_->setText(model_.statusMessage());
}

} // namespace kestrevale
