#include "workspace/shell/InboxShellView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppAnimation.h"
#include "design/AppChromeDivider.h"
#include "design/AppChromeWorkspaceSurface.h"
#include "design/AppPalette.h"
#include "keyboard/ShortcutHoverOverlayScope.h"
#include "workspace/rail/MailboxRail.h"
#include "workspace/shell/CustomTitlebarChrome.h"
#include "workspace/shell/MainColumn.h"
#include "workspace/shell/WorkspaceTitles.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVariantAnimation>

namespace kestrevale {

InboxShellView::InboxShellView(DesktopAppModel &model, WindowChromeController &chrome,
                               QList<MailboxDestination> primaryDestinations,
                               WorkspaceViewFactories views, Catalog catalog,
                               ShortcutHoverTiming hoverTiming, QWidget *parent)
    : QWidget(parent), model_(model), destinations_(std::move(primaryDestinations)),
      catalog_(std::move(catalog)), content_(new QWidget),
      hoverScope_(new ShortcutHoverOverlayScope(content_, this, hoverTiming)),
      mainColumn_(new MainColumn(
          model, std::move(views),
          [this](const std::optional<ThreadSummary> &thread) { return contextSummary(thread); })),
      railAnimation_(new QVariantAnimation(this)) {
    if (!catalog_)
        catalog_ = [&model] { return model.commands(); };
    setObjectName(QStringLiteral("inbox.shell"));
    setAccessibleName(QStringLiteral("Inbox workspace"));
    // One hover scope over the whole workspace, so at most one pill shows at a time, wherever its
    // control is.
    surface_ = new AppChromeWorkspaceSurface(mainColumn_, content_);
    railDivider_ = new AppChromeDivider(Qt::Vertical, content_);
    titlebar_ = new CustomTitlebarChrome(model, chrome, content_);
    titlebar_->setCoveredContent(surface_);
    mainColumn_->setTopCover(titlebar_);

    AppAnimation::standard().configure(*railAnimation_);
    connect(railAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setRailProgress(value.toDouble()); });
    connect(railAnimation_, &QVariantAnimation::finished, this, [this] {
        if (!railExpanded_ && rail_) {
            dropRail();
            placeChildren();
        }
    });
    connect(&model, &DesktopAppModel::navRailExpandedChanged, this,
            &InboxShellView::railExpandedChanged);

    railExpanded_ = model.navRailExpanded();
    if (railExpanded_)
        ensureRail();
    setRailProgress(railExpanded_ ? 1.0 : 0.0);
}

InboxShellView::~InboxShellView() = default;

InboxLayoutMode InboxShellView::layoutMode() const {
    return inboxLayoutMode(model_.openThreadID(), model_.composerDraft());
}

QString InboxShellView::mailboxTitle() const {
    return kestrevale::mailboxTitle(model_.selectedMailboxView());
}

QString InboxShellView::accountScopeTitle() const {
    return kestrevale::accountScopeTitle(model_);
}

std::optional<ThreadContextInputs>
InboxShellView::contextSummary(const std::optional<ThreadSummary> &thread) const {
    if (!thread)
        return std::nullopt;
    ThreadContextInputs inputs{*thread, std::nullopt, {}};
    for (const LinkedAccount &account : model_.accounts()) {
        if (account.id == thread->linkedAccountID) {
            inputs.account = account;
            break;
        }
    }
    inputs.messages = model_.messagesByThread().value(thread->id);
    return inputs;
}

int InboxShellView::shownRailWidth() const {
    return qRound(railProgress_ * railWidth);
}

void InboxShellView::railExpandedChanged() {
    const bool expanded = model_.navRailExpanded();
    if (expanded == railExpanded_)
        return;
    railExpanded_ = expanded;
    const QString event = QLatin1String(navRailEventPrefix) +
                          (expanded ? QStringLiteral("true") : QStringLiteral("false"));
    if (model_.environment().uiTestMode)
        model_.recordAutomationEvent(event);
    if (expanded) {
        // One still sliding away is neither read nor walked any more: a fresh one comes back.
        if (rail_ && rail_->isLeaving())
            dropRail();
        ensureRail();
        // Where the slide has got to, from the first frame.
        setRailProgress(railProgress_);
    } else {
        if (rail_)
            rail_->setLeaving();
        if (model_.focusedZone() == FocusedZone::mailboxRail)
            model_.setFocusedZone(FocusedZone::threadList);
    }
    // The rail, the main column's edge, the divider and the title band's cluster move together.
    railAnimation_->stop();
    railAnimation_->setStartValue(railProgress_);
    railAnimation_->setEndValue(expanded ? 1.0 : 0.0);
    railAnimation_->start();
}

void InboxShellView::dropRail() {
    // Hidden first: a control of it that still has the keyboard hands it on (to the list the
    // model asked for) rather than dying with it.
    rail_->hide();
    delete rail_;
    rail_ = nullptr;
    railFade_ = nullptr;
}

void InboxShellView::ensureRail() {
    if (rail_)
        return;
    rail_ = new MailboxRail(model_, destinations_, catalog_, content_);
    railFade_ = new QGraphicsOpacityEffect(rail_);
    rail_->setGraphicsEffect(railFade_);
    // Under the title band, which must stay on top.
    rail_->stackUnder(titlebar_);
    rail_->show();
}

void InboxShellView::setRailProgress(double progress) {
    railProgress_ = progress;
    if (railFade_)
        railFade_->setOpacity(progress);
    placeChildren();
}

void InboxShellView::placeChildren() {
    // The scope gives its content its own size, the shell's.
    hoverScope_->setGeometry(rect());
    const int shown = rail_ ? shownRailWidth() : 0;
    if (rail_)
        rail_->setGeometry(shown - railWidth, 0, railWidth, height());
    surface_->setGeometry(shown, 0, std::max(0, width() - shown), height());
    railDivider_->setVisible(rail_ != nullptr);
    railDivider_->setGeometry(shown, 0, 1, height());
    titlebar_->setGeometry(0, 0, width(), CustomTitlebarChrome::bandHeight);
    titlebar_->setRailWidth(shown);
    railDivider_->raise();
    titlebar_->raise();
}

void InboxShellView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::workbench().resolve(this));
}

void InboxShellView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void InboxShellView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Hold the window's first focus until the check below, so the window does not hand it to
    // whichever input comes first (the search field) when it activates.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
    // Read on the next turn, when whatever came on screen with the workspace has taken focus.
    QTimer::singleShot(0, this, [this] {
        if (!model_.activeFocusTarget())
            model_.requestFocus(DesktopFocusTarget::threadList);
    });
}

} // namespace kestrevale
