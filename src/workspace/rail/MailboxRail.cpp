/*
 * Builds the mailbox rail once, inside a frameless scroll area with no scroll bars. It holds the
 * account switcher, Compose, the fixed view rows, a collapsible labels section, system buttons and
 * a footer. The rail is then kept in step with DesktopAppModel: the model signals it follows all
 * lead through sync_ to sync(). sync() refreshes the account menu, the hover pills, the selected
 * rows, the labels, the Connect button and the footer. Clicks call the model, and the rail changes
 * only when the model's signals bring sync() around again. Destination rows stay paired with
 * destinations_ by index, and label rows with shownLabels_.
 */
#include "workspace/rail/MailboxRail.h"

#include "app_model/DesktopAppModel.h"
#include "design/Accessibility.h"
#include "design/AppAnimation.h"
#include "design/AppChromeDivider.h"
#include "design/AppChromeRail.h"
#include "design/AppClearEnclosingScrollView.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/TabOrder.h"
#include "model/AutomationIdentifiers.h"
#include "model/DisplayFormatting.h"
#include "workspace/common/CatalogShortcutHover.h"
#include "workspace/rail/AccountMenuButton.h"
#include "workspace/rail/RailLabelsToggle.h"
#include "workspace/rail/RailPlainButton.h"
#include "workspace/rail/RailRowButton.h"
#include "workspace/shell/DeferredSync.h"
#include "workspace/shell/WorkspaceTitles.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace kestrevale {

namespace {

// Each section stacks its rows flush with its box, 4 pixels apart.
QVBoxLayout *section(QWidget *box) {
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

// The hover pill for a button whose key is fixed here rather than taken from the catalog.
ShortcutHoverDescriptor fixedDescriptor(const QString &id, const QString &label,
                                        const QString &stroke) {
    return {id, label, KeySequence{stroke}, ShortcutHoverPlacement::bottomLeading};
}

} // namespace

MailboxRail::MailboxRail(DesktopAppModel &model, QList<MailboxDestination> destinations,
                         Catalog catalog, QWidget *parent)
    : QWidget(parent), model_(model), destinations_(std::move(destinations)),
      catalog_(std::move(catalog)), sync_(new DeferredSync([this] { sync(); }, this)) {
    setObjectName(QStringLiteral("inbox.mailboxRail"));
    setAccessibleName(QStringLiteral("Mailbox rail"));
    setFixedWidth(fixedWidth);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Clicks on blank space move the attention, never the keyboard focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // buildContent sets every member pointer that sync() reads, so it must run before the first
    // sync().
    scroll->setWidget(buildContent());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppChromeRail(scroll));

    // Any of these model changes leads to the same full sync() through sync_.
    sync_->follow(&model, &DesktopAppModel::selectedAccountIDChanged,
                  &DesktopAppModel::accountsChanged, &DesktopAppModel::selectedMailboxViewChanged,
                  &DesktopAppModel::mailboxLabelsChanged,
                  &DesktopAppModel::mailboxLabelsExpandedChanged, &DesktopAppModel::sessionChanged,
                  &DesktopAppModel::isConnectingMailboxChanged);
    // Run at once, not on a signal, so the rail matches the model from the start.
    sync();
}

// Creates the widgets once. Later syncs change only their texts, selection, visibility and
// enablement, apart from the label rows, which rebuildLabelRows replaces.
QWidget *MailboxRail::buildContent() {
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("inbox.mailboxRail.content"));
    auto *stack = new QVBoxLayout(content_);
    stack->setContentsMargins(12, 58, 12, 12);
    stack->setSpacing(12);
    // Strips the scroll area around the content of its own background and frame.
    new AppClearEnclosingScrollView(content_);

    accountMenu_ = new AccountMenuButton;
    stack->addWidget(accountMenu_);

    compose_ = new RailPlainButton(QStringLiteral("square.and.pencil"), QStringLiteral("Compose"),
                                   RailPlainButton::composeLook());
    compose_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(compose_, &QAbstractButton::clicked, this, [this] { model_.newMessage(); });
    stack->addWidget(compose_);

    auto *views = new QWidget;
    setAccessibleRole(views, QAccessible::List);
    views->setAccessibleName(QStringLiteral("Views"));
    auto *viewsLayout = section(views);
    viewsLayout->addWidget(new AppSectionLabel(QStringLiteral("Views")));
    // Rows are appended in the order of destinations_, so destinationRows_[i] belongs to
    // destinations_[i]; sync() relies on this. Each click captures its own view by value.
    for (const MailboxDestination &destination : destinations_) {
        auto *row = new RailRowButton(destination.systemImage, destination.title, std::nullopt);
        row->setObjectName(destination.automationID());
        connect(row, &QAbstractButton::clicked, this,
                [this, view = destination.view] { model_.selectMailboxView(view); });
        destinationRows_.append(row);
        viewsLayout->addWidget(row);
    }
    stack->addWidget(views);

    // Starts empty. syncLabels shows the section only when the model has labels, and
    // rebuildLabelRows fills labelRowsBox_.
    labelsSection_ = new QWidget;
    auto *labelsLayout = section(labelsSection_);
    labelsToggle_ = new RailLabelsToggle;
    // The toggle only flips the model's flag; the rows open or close when
    // mailboxLabelsExpandedChanged brings sync() around.
    connect(labelsToggle_, &QAbstractButton::clicked, this,
            [this] { model_.setMailboxLabelsExpanded(!model_.mailboxLabelsExpanded()); });
    labelsLayout->addWidget(labelsToggle_);
    labelRowsBox_ = new QWidget;
    setAccessibleRole(labelRowsBox_, QAccessible::List);
    labelRowsBox_->setAccessibleName(QStringLiteral("Labels"));
    labelRowsLayout_ = section(labelRowsBox_);
    labelsLayout->addWidget(labelRowsBox_);
    stack->addWidget(labelsSection_);

    auto *system = new QWidget;
    auto *systemLayout = section(system);
    systemLayout->addWidget(new AppSectionLabel(QStringLiteral("System")));
    refresh_ = new RailPlainButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"),
                                   RailPlainButton::systemLook());
    setShortcutHover(refresh_,
                     fixedDescriptor(QStringLiteral("refreshMailbox"),
                                     QStringLiteral("Refresh mailbox"), QStringLiteral("mod+r")));
    // The task runs on by itself; its outcome shows in the model's state and status line.
    connect(refresh_, &QAbstractButton::clicked, this, [this] { model_.refreshMailbox(); });
    connect_ = new RailPlainButton(QStringLiteral("plus.circle"), QStringLiteral("Connect mailbox"),
                                   RailPlainButton::systemLook());
    // Connect mailbox, like Sign out, gets no hover pill.
    setShortcutHover(connect_, std::nullopt);
    connect(connect_, &QAbstractButton::clicked, this, [this] { model_.connectMailbox(); });
    updates_ = new RailPlainButton(QStringLiteral("sparkles"), QStringLiteral("Check for updates"),
                                   RailPlainButton::systemLook());
    setShortcutHover(updates_, fixedDescriptor(QStringLiteral("checkForUpdates"),
                                               QStringLiteral("Check for updates"),
                                               QStringLiteral("mod+shift+u")));
    connect(updates_, &QAbstractButton::clicked, this, [this] { model_.checkForUpdates(true); });
    signOut_ = new RailPlainButton(QStringLiteral("rectangle.portrait.and.arrow.right"),
                                   QStringLiteral("Sign out"), RailPlainButton::systemLook());
    setShortcutHover(signOut_, std::nullopt);
    connect(signOut_, &QAbstractButton::clicked, this, [this] { model_.signOut(); });
    for (RailPlainButton *button : {refresh_, connect_, updates_, signOut_})
        systemLayout->addWidget(button);
    stack->addWidget(system);

    stack->addSpacing(8);
    // The stretch pushes the divider and footer to the bottom when the sections are shorter than
    // the rail.
    stack->addStretch(1);
    stack->addWidget(new AppChromeDivider(Qt::Horizontal));
    footer_ = new AppText({}, systemFont(12), AppPalette::secondaryText());
    footer_->setObjectName(QStringLiteral("inbox.mailboxRail.footer"));
    footer_->setElidesAtTail(true);
    stack->addWidget(footer_);
    return content_;
}

// Only the literal scope "all" reads as all connected mail; any account ID reads as the current
// mailbox.
QString MailboxRail::accountScopeDetail(const QString &selectedAccountID) {
    return selectedAccountID == QLatin1String("all") ? QStringLiteral("All connected mail")
                                                     : QStringLiteral("Current mailbox");
}

// The session user's email when there is a session and it has one; otherwise the preview text, for
// example when signed out.
QString MailboxRail::footerTextFor(const DesktopAppModel &model) {
    if (model.session() && model.session()->user.email)
        return *model.session()->user.email;
    return QStringLiteral("Desktop demo preview");
}

// Hands the work to sync_, so a pending sync happens now instead of later.
void MailboxRail::syncNow() {
    sync_->syncNow();
}

// Hides the whole rail from screen readers and takes every descendant out of the Tab order.
void MailboxRail::setLeaving() {
    leaving_ = true;
    setAccessibilityHidden(this);
    // Still shown while it slides away, it is no Tab stop any more: the keyboard would be lost
    // with it at the end of the slide.
    for (QWidget *control : findChildren<QWidget *>())
        control->setFocusPolicy(Qt::NoFocus);
}

// A left click on blank rail space moves the model's focused zone to the rail. Every press is
// accepted, so none passes on to the parent.
void MailboxRail::mousePressEvent(QMouseEvent *event) {
    // Only clicks that no control took arrive here.
    if (event->button() == Qt::LeftButton)
        model_.setFocusedZone(FocusedZone::mailboxRail);
    event->accept();
}

void MailboxRail::sync() {
    syncAccountMenu();

    // Without a catalog function, every pill is looked up in an empty list.
    const QList<ShortcutCommand> catalog = catalog_ ? catalog_() : QList<ShortcutCommand>{};
    setShortcutHover(compose_, catalogShortcutHoverDescriptor(catalog, ShortcutCommandID::compose,
                                                              QStringLiteral("compose")));
    // Walks both lists by one index, which the pairing made in buildContent keeps valid.
    for (qsizetype index = 0; index < destinations_.size(); ++index) {
        const MailboxDestination &destination = destinations_[index];
        RailRowButton *row = destinationRows_[index];
        row->setSelected(model_.selectedMailboxView() == destination.view);
        setShortcutHover(row,
                         catalogShortcutHoverDescriptor(catalog, destination.shortcutCommandID,
                                                        rawValue(destination.shortcutCommandID)));
    }

    syncLabels();

    // While a connection is under way the title shows progress. The button is disabled then, and
    // also without a session, so a second press cannot start another connection.
    connect_->setTitle(model_.isConnectingMailbox() ? QStringLiteral("Connecting mailbox...")
                                                    : QStringLiteral("Connect mailbox"));
    connect_->setEnabled(model_.session().has_value() && !model_.isConnectingMailbox());

    const QString footer = footerTextFor(model_);
    if (footer_->text() != footer)
        footer_->setText(footer);
}

// Rebuilds the menu only when the set of accounts changes; otherwise it renames the existing
// entries in place.
void MailboxRail::syncAccountMenu() {
    accountMenu_->setTexts(accountScopeTitle(model_),
                           accountScopeDetail(model_.selectedAccountID()));
    QList<QString> ids;
    for (const LinkedAccount &account : model_.accounts())
        ids.append(account.id);
    QMenu *menu = accountMenu_->menu();
    // The fast path needs a built menu, the same IDs in the same order, and one action per account
    // plus "All mailboxes". For example, two accounts need three actions.
    if (menuBuilt_ && ids == menuAccountIDs_ && menu->actions().size() == ids.size() + 1) {
        // Same accounts: only names may have changed.
        for (qsizetype index = 0; index < ids.size(); ++index) {
            const LinkedAccount &account = model_.accounts()[index];
            // Index plus one skips the leading "All mailboxes" action; the actions and their
            // connections stay as they are.
            menu->actions()[index + 1]->setText(
                plainName(account.displayName.value_or(account.emailAddress)));
        }
        return;
    }
    // Clearing drops the old actions, and with them the connections they held, before new ones are
    // added.
    menu->clear();
    menuAccountIDs_ = ids;
    menuBuilt_ = true;
    QAction *all = menu->addAction(QStringLiteral("All mailboxes"));
    all->setObjectName(QStringLiteral("inbox.accountMenu.all"));
    connect(all, &QAction::triggered, this,
            [this] { model_.selectAccount(QStringLiteral("all")); });
    for (const LinkedAccount &account : model_.accounts()) {
        QAction *entry =
            menu->addAction(plainName(account.displayName.value_or(account.emailAddress)));
        entry->setObjectName(QStringLiteral("inbox.accountMenu.") + account.id);
        connect(entry, &QAction::triggered, this,
                [this, id = account.id] { model_.selectAccount(id); });
    }
}

void MailboxRail::syncLabels() {
    const QList<MailboxLabel> &labels = model_.mailboxLabels();
    // With no labels the whole section hides, toggle included.
    labelsSection_->setVisible(!labels.isEmpty());
    labelsToggle_->setExpanded(model_.mailboxLabelsExpanded());
    const bool show = !labels.isEmpty() && model_.mailboxLabelsExpanded();
    // Rows are rebuilt before any animation when the labels or the account scope changed, or when
    // there are no rows. A collapse empties the rows, so the next expand always rebuilds.
    if (show && (labels != shownLabels_ || model_.selectedAccountID() != shownLabelsScope_ ||
                 labelRows_.isEmpty()))
        rebuildLabelRows();
    const MailboxLabel *selected = model_.selectedMailboxView().labelValue();
    // Bounded by both lists. labelValue() is null when the selected view is not a label, and then
    // no label row is selected.
    for (qsizetype index = 0; index < labelRows_.size() && index < shownLabels_.size(); ++index)
        labelRows_[index]->setSelected(selected && *selected == shownLabels_[index]);
    // labelsShown_ holds the last state applied, so only a real change animates or snaps.
    if (show != labelsShown_) {
        labelsShown_ = show;
        // A change of labels alone (a refresh, another scope) shows or hides them at once; only
        // the toggle animates.
        if (!labels.isEmpty() && isVisible())
            animateLabelRows(show);
        else {
            // QWIDGETSIZE_MAX lifts the height cap; 0 closes the box, and a collapse then clears
            // its rows.
            labelRowsBox_->setMaximumHeight(show ? QWIDGETSIZE_MAX : 0);
            if (!show)
                rebuildLabelRows();
        }
    }
}

void MailboxRail::rebuildLabelRows() {
    // The old rows go once the new ones stand: a row that has the keyboard hands it to the row
    // of the same label, or to the labels toggle when its label is gone, and none is destroyed
    // holding it.
    const QList<RailRowButton *> old = std::exchange(labelRows_, {});
    const auto retireOld = [&] {
        // The hand-off happens only when the window's focus widget is one of the old rows. The new
        // row is matched by object name, which comes from the label's name.
        QWidget *const focus = window()->focusWidget();
        if (const auto held = std::find(old.cbegin(), old.cend(), focus); held != old.cend()) {
            const auto twin = std::find_if(labelRows_.cbegin(), labelRows_.cend(), [&](auto *row) {
                return row->objectName() == (*held)->objectName();
            });
            QWidget *const next =
                twin != labelRows_.cend() ? static_cast<QWidget *>(*twin) : labelsToggle_;
            // Only a visible widget is given the focus.
            if (next->isVisible())
                next->setFocus(Qt::OtherFocusReason);
        }
        for (RailRowButton *row : old) {
            row->hide();
            delete row;
        }
    };
    // The labels and scope are recorded even on a collapse. The emptied shownLabels_ then differs
    // from any non-empty label list, which forces a rebuild on the next expand.
    shownLabels_.clear();
    shownLabelsScope_ = model_.selectedAccountID();
    // Collapsed: the old rows go and no new rows are built.
    if (!model_.mailboxLabelsExpanded()) {
        retireOld();
        return;
    }
    // Across all accounts, each label row's subtitle names the account it belongs to.
    const bool allAccounts = shownLabelsScope_ == QLatin1String("all");
    for (const MailboxLabel &label : model_.mailboxLabels()) {
        std::optional<QString> subtitle;
        if (allAccounts)
            subtitle = plainName(model_.accountDisplayName(label.linkedAccountID));
        auto *row =
            new RailRowButton(QStringLiteral("tag"), labelDisplayName(label.name), subtitle);
        row->setObjectName(mailboxDestinationAutomationID(label.name));
        setShortcutHover(row, std::nullopt);
        connect(row, &QAbstractButton::clicked, this,
                [this, label] { model_.selectMailboxView(MailboxView::label(label)); });
        labelRowsLayout_->addWidget(row);
        // Shown now rather than on the next turn, so that it can take the keyboard at once.
        row->show();
        labelRows_.append(row);
        shownLabels_.append(label);
    }
    retireOld();
    followShownOrder(*content_);
}

// The animation and its fade are made on first use and then reused. Progress runs from 0 to 1 and
// drives both the opacity and the height cap as a fraction of the rows' size hint.
void MailboxRail::animateLabelRows(bool expanding) {
    if (!labelsAnimation_) {
        labelsAnimation_ = new QVariantAnimation(this);
        AppAnimation::quick().configure(*labelsAnimation_);
        auto *fade = new QGraphicsOpacityEffect(labelRowsBox_);
        labelRowsBox_->setGraphicsEffect(fade);
        connect(labelsAnimation_, &QVariantAnimation::valueChanged, this,
                [this, fade](const QVariant &value) {
                    const double progress = value.toDouble();
                    fade->setOpacity(progress);
                    // For example, progress 0.5 with a 200-pixel size hint caps the box at 100
                    // pixels.
                    labelRowsBox_->setMaximumHeight(
                        qRound(progress * labelRowsLayout_->sizeHint().height()));
                });
        // The end state is read from labelsShown_ rather than from the direction captured at
        // start, so the latest toggle wins. Opacity returns to 1, and a collapse then removes the
        // rows.
        connect(labelsAnimation_, &QVariantAnimation::finished, this, [this, fade] {
            fade->setOpacity(1.0);
            labelRowsBox_->setMaximumHeight(labelsShown_ ? QWIDGETSIZE_MAX : 0);
            if (!labelsShown_)
                rebuildLabelRows();
        });
    }
    // A reversal mid-run starts from the current value, so nothing jumps. Collapsing at 0.3 into
    // an expand runs from 0.3 down to 0.
    const double from = labelsAnimation_->state() == QAbstractAnimation::Running
                            ? labelsAnimation_->currentValue().toDouble()
                            : (expanding ? 0.0 : 1.0);
    labelsAnimation_->stop();
    labelsAnimation_->setStartValue(from);
    labelsAnimation_->setEndValue(expanding ? 1.0 : 0.0);
    labelsAnimation_->start();
}

} // namespace kestrevale
