/*
 * Builds and runs the reader pane for the model's open conversation: a header (back button,
 * subject, participants, meta line, time), a toolbar of Reply, Archive and a More menu, a
 * hairline, the message list, and a hidden "could not be loaded" line with a retry button. Every
 * action goes straight to a DesktopAppModel call. Eight model signals feed scheduleSync, which
 * folds any number of them in one event-loop turn into a single sync. sync reads the open thread,
 * refreshes the header, hands the messages to the list and shows or hides the retry line. The set
 * of expanded quoted histories lives here and is shared by reference with the list.
 */
#include "workspace/reader/ThreadDetailView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/AppFonts.h"
#include "design/AppMenuButton.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "design/WindowFocusCoordinator.h"
#include "keyboard/ShortcutHoverDescriptor.h"
#include "model/AutomationIdentifiers.h"
#include "model/DisplayFormatting.h"
#include "workspace/common/CatalogShortcutHover.h"
#include "workspace/common/ColorRule.h"
#include "workspace/common/PlainButton.h"
#include "workspace/common/SymbolIcon.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/ReaderMessageList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// The symbol name is kept as a property so syncHeader can tell whether the pin icon needs tinting
// again, instead of rebuilding it on every sync.
QAction *addMenuAction(QMenu *menu, const QString &symbol, const QString &title) {
    QAction *action = menu->addAction(title);
    action->setProperty("symbol", symbol);
    action->setIcon(symbolIcon(symbol, menu->palette().color(QPalette::Text)));
    return action;
}

// Every header text is built through here, so each one takes its font from systemFont with the
// given size, weight and design.
AppText *makeText(const QString &text, qreal size, QFont::Weight weight, const DynamicColor &color,
                  QWidget *parent, FontDesign design = FontDesign::standard) {
    return new AppText(text, systemFont(size, weight, design), color, parent);
}

} // namespace

// Members are initialised in declaration order, and openLink_ and expanded_ come before
// messageList_ in the class. So both exist when the list is given them, and reordering those
// fields would hand the list unconstructed objects. In the same way incomplete_ must be declared
// before retry_, which is parented to it.
ThreadDetailView::ThreadDetailView(DesktopAppModel &model, std::function<void()> onBack,
                                   MessageLinkOpener openLink, QWidget *parent)
    : QWidget(parent), model_(model), onBack_(std::move(onBack)), openLink_(std::move(openLink)),
      back_(new AppButton({.symbol = QStringLiteral("arrow.left")}, AppChromeButtonStyle{}, this)),
      subject_(makeText(QString(), 27, QFont::DemiBold, AppPalette::primaryText(), this,
                        FontDesign::rounded)),
      participants_(makeText(QString(), 12, QFont::Medium, AppPalette::tertiaryText(), this)),
      meta_(makeText(QString(), 12, QFont::DemiBold, AppPalette::secondaryText(), this)),
      time_(makeText(QString(), 12, QFont::DemiBold, AppPalette::tertiaryText(), this)),
      messageList_(new ReaderMessageList(model, expanded_, openLink_, this)),
      incomplete_(new QWidget(this)),
      retry_(new PlainButton(QStringLiteral("Try again"), systemFont(12, QFont::DemiBold),
                             {AppPalette::accent(), AppPalette::accent()}, incomplete_)) {
    setObjectName(QStringLiteral("inbox.reader"));
    setAccessibleName(QStringLiteral("Reader pane"));
    // The keyboard lands here when a conversation opens, and Tab walks on from here through the
    // buttons, toggles and links; the reader itself is no Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    // Its buttons and links are the reader's too: a read that closes it takes the keyboard
    // from them, and an answer that closes something else leaves it on them.
    WindowFocusCoordinator::markZone(*this, FocusedZone::reader);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 14);
    header->setSpacing(12);
    root->addLayout(header);

    auto *firstRow = new QHBoxLayout;
    firstRow->setSpacing(16);
    header->addLayout(firstRow);
    back_->setAccessibleName(QStringLiteral("Back to inbox"));
    // onBack_ may be an empty std::function, so it is checked before each call.
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (onBack_)
            onBack_();
    });
    firstRow->addWidget(back_, 0, Qt::AlignTop);

    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(12);
    subject_->setWordWrap(true);
    subject_->setMaximumWidth(titleMaximumWidth);
    participants_->setWordWrap(true);
    meta_->setWordWrap(true);
    for (AppText *text : {subject_, participants_, meta_}) {
        text->setMaximumWidth(titleMaximumWidth);
        titleColumn->addWidget(text);
    }
    firstRow->addLayout(titleColumn);
    // The time keeps to the row's trailing edge, where the rule under the header ends.
    firstRow->addStretch(1);
    firstRow->addWidget(time_, 0, Qt::AlignTop);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(2);
    header->addLayout(toolbar);
    // This fills reply_, archive_, more_ and pin_, which stay null until now. It must run before
    // sync() below, because syncHeader writes to pin_ and reads more_'s menu.
    buildToolbar(this, toolbar);
    toolbar->addStretch(1);

    // A full-width hairline at half opacity separates the header from the messages.
    root->addWidget(
        new ColorRule(Qt::Horizontal, 1, AppPalette::hairline().withOpacity(0.5), this));

    messageList_->setMaximumWidth(messageListMaximumWidth);
    connect(messageList_, &ReaderMessageList::toggleRequested, this,
            &ThreadDetailView::toggleQuotedHistory);
    // Without an alignment the list takes the full width up to its maximum, from the leading edge.
    root->addWidget(messageList_);

    incomplete_->setObjectName(QStringLiteral("inbox.reader.incomplete"));
    incomplete_->setMaximumWidth(messageListMaximumWidth);
    auto *incompleteRow = new QHBoxLayout(incomplete_);
    incompleteRow->setContentsMargins(0, 30, 0, 0);
    incompleteRow->setSpacing(10);
    incompleteRow->addWidget(makeText(QStringLiteral("Some messages could not be loaded."), 13,
                                      QFont::Medium, AppPalette::secondaryText(), incomplete_));
    retry_->setObjectName(QStringLiteral("inbox.reader.incomplete.retry"));
    connect(retry_, &QAbstractButton::clicked, this, [this] { model_.retryThreadMessages(); });
    incompleteRow->addWidget(retry_);
    incompleteRow->addStretch(1);
    // It starts hidden; sync shows it only while the open thread's id is in the model's incomplete
    // set.
    incomplete_->hide();
    root->addWidget(incomplete_);
    root->addStretch(1);

    // Each of these signals only schedules a sync, so a burst of model changes costs one refresh
    // per turn.
    for (auto signal :
         {&DesktopAppModel::openThreadIDChanged, &DesktopAppModel::selectedThreadIDChanged,
          &DesktopAppModel::threadsChanged, &DesktopAppModel::searchResultsChanged,
          &DesktopAppModel::threadOverridesChanged, &DesktopAppModel::messagesByThreadChanged,
          &DesktopAppModel::incompleteMessageThreadIDsChanged,
          &DesktopAppModel::visibleThreadsChanged})
        connect(&model_, signal, this, &ThreadDetailView::scheduleSync);
    // This runs at once rather than scheduled, so the first frame already shows the open thread.
    sync();
}

ThreadDetailView::~ThreadDetailView() {
    // The rows' bodies stop following the model before the model's signals could reach them.
    disconnect(&model_, nullptr, this, nullptr);
}

void ThreadDetailView::buildToolbar(QWidget *parent, QLayout *layout) {
    reply_ = new AppButton({.symbol = QStringLiteral("arrowshape.turn.up.left")},
                           AppChromeButtonStyle{.tone = AppChromeButtonTone::accent}, parent);
    reply_->setObjectName(QStringLiteral("inbox.reader.reply"));
    reply_->setAccessibleName(QStringLiteral("Reply"));
    reply_->setToolTip(QStringLiteral("Reply"));
    connect(reply_, &QAbstractButton::clicked, this, [this] { model_.openReply(); });
    layout->addWidget(reply_);
    // A single catalog lookup serves both buttons' shortcut hover descriptors.
    const QList<ShortcutCommand> &catalog = model_.commands();
    setShortcutHover(reply_, catalogShortcutHoverDescriptor(catalog, ShortcutCommandID::reply,
                                                            rawValue(ShortcutCommandID::reply)));

    archive_ =
        new AppButton({.symbol = QStringLiteral("archivebox")}, AppChromeButtonStyle{}, parent);
    archive_->setAccessibleName(QStringLiteral("Archive"));
    archive_->setToolTip(QStringLiteral("Archive"));
    connect(archive_, &QAbstractButton::clicked, this,
            [this] { model_.mutateThread(ThreadMutationOperation::archive); });
    layout->addWidget(archive_);
    setShortcutHover(archive_,
                     catalogShortcutHoverDescriptor(catalog, ShortcutCommandID::archive,
                                                    rawValue(ShortcutCommandID::archive)));

    more_ =
        new AppMenuButton({.symbol = QStringLiteral("ellipsis")}, AppChromeButtonStyle{}, parent);
    more_->setAccessibleName(QStringLiteral("More"));
    more_->setToolTip(QStringLiteral("More"));
    QMenu *menu = more_->menu();
    connect(
        addMenuAction(menu, QStringLiteral("arrowshape.turn.up.right"), QStringLiteral("Forward")),
        &QAction::triggered, this, [this] { model_.openForward(); });
    pin_ = addMenuAction(menu, QStringLiteral("pin"), QStringLiteral("Pin"));
    connect(pin_, &QAction::triggered, this, [this] { model_.togglePin(); });
    connect(addMenuAction(menu, QStringLiteral("clock"), QStringLiteral("Remind me")),
            &QAction::triggered, this,
            [this] { model_.openActionPrompt(ActionPromptKind::snooze); });
    connect(
        addMenuAction(menu, QStringLiteral("calendar"), QStringLiteral("Create calendar event")),
        &QAction::triggered, this, [this] { model_.createCalendarEvent(); });
    menu->addSeparator();
    QAction *trash = addMenuAction(menu, QStringLiteral("trash"), QStringLiteral("Trash"));
    trash->setProperty("destructive", true);
    connect(trash, &QAction::triggered, this,
            [this] { model_.mutateThread(ThreadMutationOperation::trash); });
    layout->addWidget(more_);
}

// Each part is added only when it applies, then all are joined with a middle dot. For example,
// messageCount 1, unreadCount 3, pinned true and no snooze gives "1 message · Unread · Pinned". A
// count of 0 reads "0 messages".
QString ThreadDetailView::metaLine(const ThreadSummary &thread) {
    QStringList parts{QString::number(thread.messageCount) + (thread.messageCount == 1
                                                                  ? QStringLiteral(" message")
                                                                  : QStringLiteral(" messages"))};
    if (thread.unreadCount > 0)
        parts.append(QStringLiteral("Unread"));
    if (thread.pinned)
        parts.append(QStringLiteral("Pinned"));
    if (thread.snoozedUntil)
        parts.append(QStringLiteral("Snoozed until ") + formatTimestamp(*thread.snoozedUntil));
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Clearing the flag first means a single-shot still pending from scheduleSync finds it false and
// does nothing, so the reader is not synced twice.
void ThreadDetailView::syncNow() {
    syncScheduled_ = false;
    sync();
}

// The flag stays true from the first request until a sync runs, so three signals in one turn start
// one timer and lead to one sync. The timer uses this as its context, so it never fires into a
// destroyed view.
void ThreadDetailView::scheduleSync() {
    if (syncScheduled_)
        return;
    syncScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (syncScheduled_)
            syncNow();
    });
}

void ThreadDetailView::sync() {
    // Cleared here as well, so the constructor's direct call, or any path into sync, cancels a
    // pending scheduled run.
    syncScheduled_ = false;
    const std::optional<ThreadSummary> thread = model_.openThread();
    // The main column takes the reader away when the open thread goes; until then it keeps
    // showing what it showed.
    if (!thread)
        return;
    syncHeader(*thread);
    // The list keeps rows by message identifier, so messages present before and after this call
    // keep their rendering.
    messageList_->setMessages(model_.openThreadMessages());
    incomplete_->setVisible(model_.incompleteMessageThreadIDs().contains(thread->id));
}

void ThreadDetailView::syncHeader(const ThreadSummary &thread) {
    subject_->setText(plainName(thread.subject));
    subject_->setObjectName(readerSubjectAutomationID(thread.id));
    participants_->setText(isolatedParticipantList(thread.participants));
    // A reply keeps its conversation here after a read took it out of the list: said quietly.
    meta_->setText(model_.isOpenThreadOutOfView()
                       ? metaLine(thread) + QStringLiteral(" · No longer in this view")
                       : metaLine(thread));
    time_->setText(formatTimestamp(thread.lastMessageAt));
    // The action's text is reset on every sync. Its icon changes only when the symbol switches
    // between "pin" and "pin.slash", and it is tinted with the More menu's text colour, as
    // addMenuAction does.
    pin_->setText(thread.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
    const QString pinSymbol = thread.pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin");
    if (pin_->property("symbol").toString() != pinSymbol) {
        pin_->setProperty("symbol", pinSymbol);
        pin_->setIcon(symbolIcon(pinSymbol, more_->menu()->palette().color(QPalette::Text)));
    }
}

void ThreadDetailView::toggleQuotedHistory(const QString &messageID) {
    // QSet::remove returns false when the id was absent, and only then is it inserted. That makes
    // this a toggle: absent becomes expanded, present becomes collapsed.
    if (!expanded_.remove(messageID))
        expanded_.insert(messageID);
    // The list is told the new state explicitly, because changing the shared set alone does not
    // re-lay its rows.
    messageList_->setExpanded(messageID, expanded_.contains(messageID));
}

QList<MessageBodySection *> ThreadDetailView::bodySections() const {
    return messageList_->bodySections();
}

MessageBodySection *ThreadDetailView::bodySection(const QString &messageID) const {
    return messageList_->bodySection(messageID);
}

int ThreadDetailView::separatorCount() const {
    return messageList_->separatorCount();
}

// The zone is set before the base handler runs, so the reader is marked focused even on a click
// its children do not take.
void ThreadDetailView::mousePressEvent(QMouseEvent *event) {
    // A click on the reader's blank space gives it the keyboard's attention.
    model_.setFocusedZone(FocusedZone::reader);
    QWidget::mousePressEvent(event);
}

} // namespace kestrevale
