#include "shell/settings/AppSettingsView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppBackdrop.h"
#include "design/AppFocusRing.h"
#include "design/AppPalette.h"
#include "design/AppPanel.h"
#include "design/AppScrollBarStyle.h"
#include "design/AppStatusPill.h"
#include "design/AppSurfaceLevel.h"
#include "design/AppText.h"
#include "design/AppearanceState.h"
#include "design/KeyboardOwner.h"
#include "shell/settings/AppSettingsAIPane.h"
#include "shell/settings/AppSettingsAccountsPane.h"
#include "shell/settings/AppSettingsAdvancedPane.h"
#include "shell/settings/AppSettingsAppearancePane.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsComposePane.h"
#include "shell/settings/AppSettingsMetadataStrip.h"
#include "shell/settings/AppSettingsReadingPane.h"
#include "shell/settings/AppSettingsShortcutsPane.h"
#include "shell/settings/AppSettingsSidebarItem.h"
#include "shell/settings/AppSettingsText.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

using Colors = AppSettingsColors;

// The part of the panel's rounded outline that falls within `rect` of a child that touches the
// panel's leading (or trailing) edge, so the child's own fill keeps the panel's corners.
QPainterPath panelCorners(const QRectF &rect, bool leading) {
    const qreal radius = AppSettingsView::panelRadius;
    QRectF outline = rect;
    if (leading)
        outline.setRight(rect.right() + 2 * radius);
    else
        outline.setLeft(rect.left() - 2 * radius);
    QPainterPath rounded;
    rounded.addRoundedRect(outline, radius, radius);
    QPainterPath clip;
    clip.addRect(rect);
    return rounded.intersected(clip);
}

class SidebarSurface : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = effectiveColorScheme(this);
        const QRectF bounds = QRectF(rect());
        const QPainterPath shape = panelCorners(bounds, true);
        QLinearGradient base(bounds.topLeft(), bounds.bottomRight());
        base.setColorAt(0, DynamicColor{AppPalette::srgb(0.991, 0.993, 0.998, 0.78),
                                        AppPalette::srgb(0.085, 0.095, 0.12)}
                               .resolve(scheme));
        base.setColorAt(1, Colors::sidebarBase().resolve(scheme));
        painter.fillPath(shape, base);
        QLinearGradient sheen(bounds.topLeft(), bounds.bottomRight());
        sheen.setColorAt(0, DynamicColor{AppPalette::srgb(1.0, 0.998, 0.996, 0.62),
                                         AppPalette::srgb(1, 1, 1, 0.03)}
                                .withOpacity(0.05)
                                .resolve(scheme));
        sheen.setColorAt(1, Qt::transparent);
        painter.fillPath(shape, sheen);
    }
};

class DetailSurface : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());
        QLinearGradient wash(bounds.topLeft(), bounds.bottomRight());
        wash.setColorAt(0, DynamicColor{AppPalette::srgb(1.0, 0.998, 0.997, 0.86),
                                        AppPalette::srgb(0.156, 0.17, 0.207, 0.98)}
                               .withOpacity(0.12)
                               .resolve(this));
        wash.setColorAt(1, Qt::transparent);
        painter.fillPath(panelCorners(bounds, false), wash);
    }
};

class Hairline : public QWidget {
public:
    Hairline() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), Colors::hairline().resolve(this));
    }
};

// A row of the pane list: the item inset as the list's rows are, on the sidebar base colour.
class PaneRow : public QWidget {
public:
    explicit PaneRow(AppSettingsSidebarItem *item) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 3, 14, 3);
        layout->addWidget(item);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), Colors::sidebarBase().resolve(this));
    }
};

void paintRadialGlow(QPainter &painter, const QRectF &rect, QPointF unitCenter, qreal startRadius,
                     qreal endRadius, const QColor &color) {
    const QPointF center(rect.left() + unitCenter.x() * rect.width(),
                         rect.top() + unitCenter.y() * rect.height());
    QRadialGradient glow(center, endRadius);
    const qreal start = startRadius / endRadius;
    glow.setColorAt(0, color);
    glow.setColorAt(start, color);
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(rect, glow);
}

} // namespace

AppSettingsView::AppSettingsView(DesktopAppModel &model, AppearanceState &appearance,
                                 CommandCatalog catalog, QString appVersion, QWidget *parent)
    : QWidget(parent), model_(model), appearance_(appearance), catalog_(std::move(catalog)),
      appVersion_(std::move(appVersion)) {
    setMinimumSize(minimumWindowSize);
    buildSidebar();
    buildDetail();

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detailScroll_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({sidebarIdealWidth, minimumWindowSize.width()});
    splitter_->setStyleSheet(QStringLiteral("QSplitter::handle { background: transparent; }"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(panelInset, panelInset, panelInset, panelInset);
    root->addWidget(new AppPanel(AppSurfaceLevel::panel, 0, splitter_));

    const auto follow = [this](auto signal) {
        connect(&model_, signal, this, &AppSettingsView::scheduleSync);
    };
    follow(&DesktopAppModel::accountsChanged);
    follow(&DesktopAppModel::draftsChanged);
    follow(&DesktopAppModel::mailboxLabelsChanged);
    follow(&DesktopAppModel::sessionChanged);
    follow(&DesktopAppModel::statusMessageChanged);
    follow(&DesktopAppModel::isLoadingMailboxChanged);
    follow(&DesktopAppModel::isCheckingUpdatesChanged);
    follow(&DesktopAppModel::availableUpdateChanged);
    follow(&DesktopAppModel::isConnectingMailboxChanged);
    follow(&DesktopAppModel::isSigningInChanged);
    // The catalog hides only the rail commands, by the rail's state.
    follow(&DesktopAppModel::navRailExpandedChanged);
    connect(&appearance_, &AppearanceState::modeChanged, this, &AppSettingsView::scheduleSync);
    syncNow();
}

void AppSettingsView::buildSidebar() {
    sidebar_ = new SidebarSurface;
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    sidebar_->setMaximumWidth(sidebarMaximumWidth);
    auto *column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 16);
    header->setSpacing(8);
    header->addWidget(
        settingsText(QStringLiteral("Settings"), 20, QFont::DemiBold, Colors::bodyText()));
    subtitle_ = settingsText({}, 12, QFont::Medium, Colors::mutedText(), TextWrap::elide);
    header->addWidget(subtitle_);
    header->addWidget(settingsText(
        QStringLiteral("Native ") + hostSystemName() + QStringLiteral(" client"), 11,
        QFont::DemiBold, Colors::secondaryText(), TextWrap::none, FontDesign::monospaced, 0.6));
    column->addLayout(header);
    column->addWidget(new Hairline);

    paneList_ = new QListWidget;
    paneList_->setFrameShape(QFrame::NoFrame);
    paneList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A short window scrolls the list with the house bar, as it does the pane beside it.
    AppScrollBarStyle::apply(paneList_);
    paneList_->setSelectionMode(QAbstractItemView::SingleSelection);
    paneList_->setAttribute(Qt::WA_MacShowFocusRect, false);
    paneList_->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none; outline: 0; }"
                       "QListWidget::item, QListWidget::item:selected, QListWidget::item:hover {"
                       " background: transparent; border: none; }"));
    paneList_->viewport()->setAutoFillBackground(false);
    paneList_->setAccessibleName(QStringLiteral("Settings"));
    for (AppSettingsPane pane : allCases<AppSettingsPane>()) {
        auto *item = new AppSettingsSidebarItem(pane);
        items_.append(item);
        auto *row = new PaneRow(item);
        // The list itself takes the clicks, as it takes the arrow keys.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *listItem = new QListWidgetItem(title(pane), paneList_);
        listItem->setData(Qt::UserRole, rawValue(pane));
        listItem->setForeground(Qt::transparent);
        // Rows take the list's width; only their height is their own.
        listItem->setSizeHint(QSize(0, row->sizeHint().height()));
        paneList_->setItemWidget(listItem, row);
    }
    connect(paneList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A list with no selection shows, and stores, Appearance.
        const QList<AppSettingsPane> panes = allCases<AppSettingsPane>();
        setSelectedPane(row >= 0 && row < panes.size() ? panes[row] : AppSettingsPane::appearance);
    });
    paneList_->viewport()->installEventFilter(this);
    // The list draws no focus frame of its own: its shown row carries the ring instead.
    paneList_->installEventFilter(this);
    column->addWidget(paneList_, 1);
    column->addWidget(new Hairline);

    auto *card = new QVBoxLayout;
    card->setContentsMargins(18, 18, 18, 18);
    card->setSpacing(12);
    statusPill_ = new AppStatusPill(QString(), DynamicColor{});
    card->addWidget(statusPill_, 0, Qt::AlignLeft);
    statusText_ = settingsText({}, 12, QFont::Medium, Colors::secondaryText(), TextWrap::wrap);
    card->addWidget(statusText_);
    column->addLayout(card);
}

void AppSettingsView::buildDetail() {
    detailScroll_ = new QScrollArea;
    detailScroll_->setFrameShape(QFrame::NoFrame);
    detailScroll_->setWidgetResizable(true);
    detailScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detailScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A Tab stop only while the pane is taller than the window, so that its content, controls
    // or not, can be scrolled by keys (arrows, Page Up and Page Down); its ring shows it then.
    // Tab into a pane's controls brings each of them into view.
    detailScroll_->setFocusPolicy(Qt::NoFocus);
    // Arrows walk the pane's buttons; only Tab leaves the pane for the list of panes.
    KeyboardOwner::keepArrowsWithin(*detailScroll_);
    AppFocusRing::attach(detailScroll_, AppSurfaceLook::of(AppSurfaceLevel::panel).cornerRadius);
    connect(detailScroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &AppSettingsView::syncDetailKeys);
    detailScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A long pane shows where it is; the bar keeps clear of the panel's rounded corners.
    AppScrollBarStyle::apply(detailScroll_,
                             AppSurfaceLook::of(AppSurfaceLevel::panel).cornerRadius);
    detailScroll_->viewport()->setAutoFillBackground(false);

    auto *surface = new DetailSurface;
    surface->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(surface);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(0);
    auto *block = new QWidget;
    block->setMaximumWidth(820);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);

    auto *header = new QVBoxLayout;
    header->setSpacing(10);
    eyebrow_ = settingsText({}, 11, QFont::DemiBold, Colors::secondaryText(), TextWrap::none,
                            FontDesign::monospaced, 0.9);
    title_ = settingsText({}, 28, QFont::DemiBold, Colors::bodyText());
    summary_ = settingsText({}, 14, QFont::Normal, Colors::mutedText(), TextWrap::wrap);
    summary_->setMaximumWidth(620);
    metadata_ = new AppSettingsMetadataStrip({});
    header->addWidget(eyebrow_);
    header->addWidget(title_);
    header->addWidget(summary_);
    header->addWidget(metadata_);
    column->addLayout(header);

    paneColumn_ = new QVBoxLayout;
    paneColumn_->setSpacing(24);
    column->addLayout(paneColumn_);
    column->addStretch(1);
    // At most 820 wide, held to the leading edge; the rest of a wide column stays empty.
    outer->addWidget(block, 1);
    outer->addStretch(0);
    detailScroll_->setWidget(surface);
    // The scroll area fills what it hosts; the panel and the wash must show through.
    surface->setAutoFillBackground(false);
}

AppSettingsPane AppSettingsView::selectedPane() const {
    return kestrevale::selectedPane(
        model_.userDefaults().value(QLatin1String(appSettingsSelectedPaneKey)).toString());
}

void AppSettingsView::setSelectedPane(AppSettingsPane pane) {
    const QString stored =
        model_.userDefaults().value(QLatin1String(appSettingsSelectedPaneKey)).toString();
    if (stored == rawValue(pane))
        return;
    model_.userDefaults().setValue(QLatin1String(appSettingsSelectedPaneKey), rawValue(pane));
    // The new pane shows at once: a key held down in the list moves through the panes visibly.
    syncNow();
}

AppSettingsFacts AppSettingsView::facts() const {
    return settingsFacts(model_, catalog_ ? catalog_() : QList<ShortcutCommand>{},
                         appearance_.mode(), appVersion_);
}

AppSettingsSidebarItem *AppSettingsView::sidebarItem(AppSettingsPane pane) const {
    return items_.value(allCases<AppSettingsPane>().indexOf(pane));
}

void AppSettingsView::scheduleSync() {
    // A closed settings window catches up when it shows again instead of following every change.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    if (syncScheduled_)
        return;
    syncScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (syncScheduled_)
            sync();
    });
}

void AppSettingsView::syncNow() {
    sync();
}

QWidget *AppSettingsView::makePane(AppSettingsPane pane, const AppSettingsFacts &facts) {
    switch (pane) {
    case AppSettingsPane::accounts:
        return new AppSettingsAccountsPane(model_);
    case AppSettingsPane::appearance: {
        auto *view = new AppSettingsAppearancePane(facts.appearanceMode);
        connect(view, &AppSettingsAppearancePane::modePicked, &appearance_,
                &AppearanceState::setMode);
        return view;
    }
    case AppSettingsPane::reading:
        return new AppSettingsReadingPane;
    case AppSettingsPane::compose:
        return new AppSettingsComposePane(facts.accounts, model_.drafts());
    case AppSettingsPane::shortcuts:
        return new AppSettingsShortcutsPane(facts.visibleCommands);
    case AppSettingsPane::ai:
        return new AppSettingsAIPane(facts.accounts.size(), model_.environment().controlPlaneURL);
    case AppSettingsPane::advanced:
        return new AppSettingsAdvancedPane(model_);
    }
    return new QWidget;
}

void AppSettingsView::showEvent(QShowEvent *event) {
    if (stale_)
        sync();
    QWidget::showEvent(event);
}

void AppSettingsView::sync() {
    syncScheduled_ = false;
    stale_ = false;
    const AppSettingsFacts current = facts();
    const AppSettingsPane pane = selectedPane();

    const int row = int(allCases<AppSettingsPane>().indexOf(pane));
    if (paneList_->currentRow() != row) {
        const QSignalBlocker blocker(paneList_);
        paneList_->setCurrentRow(row);
    }
    for (AppSettingsSidebarItem *item : std::as_const(items_)) {
        item->setIsSelected(item->pane() == pane);
        item->setShowsFocus(item->pane() == pane && paneList_->hasFocus());
    }

    subtitle_->setText(workspaceSubtitle(current.session, current.backendConfigured));
    const AppSettingsStatus status = statusCard(current);
    statusPill_->setTitle(status.title);
    statusPill_->setTint(status.tint);
    statusText_->setText(model_.statusMessage());

    eyebrow_->setText(title(pane).toUpper());
    title_->setText(title(pane));
    summary_->setText(summary(pane));
    metadata_->setItems(metadataItems(pane, current));

    // The pane is built again from the state now; the old one goes once its events are done,
    // since a click on one of its buttons may be what brought this change. The keyboard stays
    // where it was: the control that had it (the theme picker a Right just moved) is the one
    // at the same place in the new pane, so the next key reaches it too.
    const bool samePane = paneContent_ && shownPane_ == pane;
    if (samePane && pane == AppSettingsPane::appearance) {
        // The theme is the one thing this pane shows of the state. Built again, its picker would
        // be destroyed right after announcing the new theme, and a screen reader asking about
        // that announcement would find nothing.
        static_cast<AppSettingsAppearancePane *>(paneContent_)->setMode(current.appearanceMode);
        return;
    }
    QWidget *const before = paneContent_;
    paneContent_ = makePane(pane, current);
    shownPane_ = pane;
    paneColumn_->addWidget(paneContent_);
    paneContent_->show();
    if (before) {
        // The new pane shows before the old one goes, so the keyboard passes straight from one
        // control to its twin, and Qt never hands it to the pane list meanwhile.
        if (samePane)
            keepKeyboardAcross(*before, *paneContent_);
        else
            awaitedControl_ = nullptr;
        before->hide();
        paneColumn_->removeWidget(before);
        before->deleteLater();
        // Showing the new pane laid the column out with the old one still in it; the column is
        // laid out again now, as showing it would have, so the pane is where it shows before
        // the next event reaches it.
        for (QWidget *widget = paneContent_->parentWidget(); widget && widget->layout();
             widget = widget->parentWidget()) {
            widget->layout()->activate();
            if (widget == this)
                break;
        }
    }
}

void AppSettingsView::keepKeyboardAcross(QWidget &before, QWidget &after) {
    // The window's own focus widget, also while the main window is the active one (a change
    // made there rebuilt this pane): the keyboard is found where it was when the user comes back.
    QWidget *const window = this->window();
    QWidget *const focus = window->focusWidget();
    const bool inside = focus && before.isAncestorOf(focus);
    const bool waiting = awaitedControl_ && before.isAncestorOf(awaitedControl_) &&
                         (!focus || focus == detailScroll_);
    if (!inside && !waiting)
        return;
    QWidget *const twin =
        KeyboardOwner::twinOf(inside ? *focus : *awaitedControl_.data(), before, after);
    if (KeyboardOwner::canTake(twin, window)) {
        awaitedControl_ = nullptr;
        twin->setFocus(Qt::OtherFocusReason);
        return;
    }
    awaitedControl_ = twin;
    if (inside)
        detailScroll_->setFocus(Qt::OtherFocusReason);
}

void AppSettingsView::syncDetailKeys() {
    const bool overflows = detailScroll_->verticalScrollBar()->maximum() > 0;
    detailScroll_->setFocusPolicy(overflows ? Qt::TabFocus : Qt::NoFocus);
}

bool AppSettingsView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == paneList_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const AppSettingsPane shown = selectedPane();
        for (AppSettingsSidebarItem *item : std::as_const(items_))
            item->setShowsFocus(item->pane() == shown && event->type() == QEvent::FocusIn);
    }
    // A row spans the list's width exactly, so its capsule is never cut off at the trailing edge.
    if (watched == paneList_->viewport() && event->type() == QEvent::Resize) {
        const int width = paneList_->viewport()->width();
        for (int row = 0; row < paneList_->count(); ++row) {
            if (QWidget *widget = paneList_->itemWidget(paneList_->item(row)))
                widget->setFixedWidth(width);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppSettingsView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = effectiveColorScheme(this);
    const QRectF bounds = QRectF(rect());
    AppBackdrop::paint(painter, bounds, scheme);

    const QColor shade =
        DynamicColor{AppPalette::srgb(0.141, 0.173, 0.247, 0.16), AppPalette::srgb(0, 0, 0, 0.4)}
            .resolve(scheme);
    QLinearGradient veil(bounds.topLeft(), bounds.bottomLeft());
    QColor top = shade;
    top.setAlphaF(shade.alphaF() * 0.07);
    QColor bottom = shade;
    bottom.setAlphaF(shade.alphaF() * 0.04);
    veil.setColorAt(0, top);
    veil.setColorAt(0.5, Qt::transparent);
    veil.setColorAt(1, bottom);
    painter.fillRect(bounds, veil);

    QColor accentGlow = AppPalette::accent();
    accentGlow.setAlphaF((scheme == ColorScheme::dark ? 0.22 : 0.16) * 0.46);
    paintRadialGlow(painter, bounds, {0.16, 0.1}, 18, 280, accentGlow);
    QColor softGlow = scheme == ColorScheme::dark ? AppPalette::srgb(0.5569, 0.6549, 1.0, 0.12)
                                                  : AppPalette::srgb(1, 1, 1, 0.82);
    softGlow.setAlphaF(softGlow.alphaF() * 0.38);
    paintRadialGlow(painter, bounds, {0.84, 0.84}, 12, 240, softGlow);
}

} // namespace kestrevale
