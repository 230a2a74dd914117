/*
 * Builds the composer's header row: a stack of titles (draft kind, subject, sending account)
 * beside a More menu and a Send button. Each menu action and Send only call into the model.
 * setDraft() keeps a copy of the draft and rewrites the titles from it. The sending line is also
 * rebuilt whenever the model reports that accounts changed, so a renamed account shows without a
 * new draft.
 */
#include "workspace/composer/ComposerHeaderView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppFonts.h"
#include "design/AppMenuButton.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppSymbols.h"
#include "design/AppText.h"
#include "model/DisplayFormatting.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// A menu item's symbol, in the colour the menu draws its text with.
QIcon menuIcon(const QString &symbol, const QWidget &menu) {
    // Drawn at the menu's device pixel ratio so the symbol stays sharp on high-density screens;
    // the text colour is read from the menu's palette once, when the icon is built.
    constexpr int side = 16;
    const qreal ratio = menu.devicePixelRatioF();
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    AppSymbols::draw(painter, QRectF(0, 0, side, side), symbol, 13,
                     menu.palette().color(QPalette::Text));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The four menu actions start null and are created when the menu is filled below.
ComposerHeaderView::ComposerHeaderView(DesktopAppModel &model, const Draft &draft, QWidget *parent)
    : QWidget(parent), model_(model), draft_(draft), kind_(new AppSectionLabel(QString())),
      subject_(new AppText(QString(), systemFont(26, QFont::DemiBold, FontDesign::rounded),
                           AppPalette::primaryText())),
      sending_(new AppText(QString(), systemFont(12, QFont::Medium), AppPalette::tertiaryText())),
      more_(new AppMenuButton(AppButtonLabel{.text = {}, .symbol = QStringLiteral("ellipsis")})),
      send_(new AppButton(AppButtonLabel{.text = {}, .symbol = QStringLiteral("paperplane.fill")},
                          AppChromeButtonStyle{.tone = AppChromeButtonTone::accent})),
      sendLater_(nullptr), aiRewrite_(nullptr), calendar_(nullptr), discard_(nullptr) {
    subject_->setWordWrap(true);
    // The subject wraps within a bounded width rather than spreading across the whole header.
    subject_->setMaximumWidth(subjectMaxWidth);
    subject_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A long account label is cut off with an ellipsis at its end instead of wrapping.
    sending_->setElidesAtTail(true);

    more_->setToolTip(QStringLiteral("More"));
    more_->setAccessibleName(QStringLiteral("More"));
    QMenu *menu = more_->menu();
    sendLater_ =
        menu->addAction(menuIcon(QStringLiteral("clock"), *menu), QStringLiteral("Send later"));
    aiRewrite_ =
        menu->addAction(menuIcon(QStringLiteral("sparkles"), *menu), QStringLiteral("AI rewrite"));
    calendar_ =
        menu->addAction(menuIcon(QStringLiteral("calendar"), *menu), QStringLiteral("Calendar"));
    // Set apart at the end: the one item that throws work away.
    menu->addSeparator();
    discard_ =
        menu->addAction(menuIcon(QStringLiteral("trash"), *menu), QStringLiteral("Discard draft"));
    connect(sendLater_, &QAction::triggered, this,
            [this] { model_.openActionPrompt(ActionPromptKind::sendLater); });
    connect(aiRewrite_, &QAction::triggered, this, [this] { model_.runAIAssist(); });
    connect(calendar_, &QAction::triggered, this, [this] { model_.createCalendarEvent(); });
    connect(discard_, &QAction::triggered, this, [this] { model_.discardComposer(); });

    // The button starts as a bare symbol titled Send; setSending() may later add a visible title.
    send_->setToolTip(sendTitle(false));
    send_->setAccessibleName(sendTitle(false));
    connect(send_, &QAbstractButton::clicked, this, [this] { model_.sendNow(); });

    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(10);
    titles->addWidget(kind_, 0, Qt::AlignLeft);
    titles->addWidget(subject_);
    titles->addWidget(sending_);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(2);
    actions->addWidget(more_, 0, Qt::AlignVCenter);
    actions->addWidget(send_, 0, Qt::AlignVCenter);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 26, 14, 14);
    row->setSpacing(20);
    row->addLayout(titles, 1);
    row->addLayout(actions);
    // The actions stay at the top when a long wrapped subject makes the titles column taller.
    row->setAlignment(actions, Qt::AlignTop);

    connect(&model_, &DesktopAppModel::accountsChanged, this,
            &ComposerHeaderView::refreshSendingLine);
    // Fills the titles and the sending line from the initial draft.
    setDraft(draft);
}

void ComposerHeaderView::setDraft(const Draft &draft) {
    draft_ = draft;
    kind_->setText(kindLabel(draft.mode));
    subject_->setText(subjectTitle(draft.subject));
    refreshSendingLine();
}

void ComposerHeaderView::setSending(bool sending) {
    const QString title = sendTitle(sending);
    // The accessible name doubles as the current state: when it already carries this title,
    // nothing changes, so repeated calls cause no relayout.
    if (send_->accessibleName() == title)
        return;
    // While sending, the button shows its title beside the symbol; otherwise it shows the symbol
    // alone.
    send_->setLabel(AppButtonLabel{.text = sending ? title : QString(),
                                   .symbol = QStringLiteral("paperplane.fill")});
    send_->setToolTip(title);
    send_->setAccessibleName(title);
}

void ComposerHeaderView::refreshSendingLine() {
    // The account name comes from the draft's linked account id and is passed through isolatedName
    // before it goes into the sentence.
    sending_->setText(sendingLine(isolatedName(model_.accountDisplayName(draft_.linkedAccountID))));
}

QString ComposerHeaderView::kindLabel(DraftMode mode) {
    switch (mode) {
    case DraftMode::reply:
        return QStringLiteral("Reply Draft");
    case DraftMode::forward:
        return QStringLiteral("Forward Draft");
    case DraftMode::compose:
        // Compose breaks out to the shared default, which also covers any value outside the listed
        // modes.
        break;
    }
    return QStringLiteral("New Message");
}

QString ComposerHeaderView::subjectTitle(const QString &subject) {
    // An empty subject becomes a placeholder title; any other subject passes through plainName.
    return subject.isEmpty() ? QStringLiteral("Untitled draft") : plainName(subject);
}

QString ComposerHeaderView::sendTitle(bool sending) {
    return sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send");
}

QString ComposerHeaderView::sendingLine(const QString &accountLabel) {
    return QStringLiteral("Sending from ") + accountLabel + QLatin1Char('.');
}

} // namespace kestrevale
