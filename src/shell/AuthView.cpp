#include "shell/AuthView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppBackdrop.h"
#include "design/AppButton.h"
#include "design/AppPalette.h"
#include "design/AppSelectionCard.h"
#include "design/AppStatusPill.h"
#include "design/CenterStage.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

using Colors = AppSettingsColors;

QWidget *principleRow(const QString &title, const QString &detail) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsText(title, 14, QFont::DemiBold, Colors::bodyText()));
    column->addWidget(settingsText(detail, 13, QFont::Normal, Colors::mutedText(), TextWrap::wrap));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    content->setSizePolicy(policy);
    return content;
}

} // namespace

AuthView::AuthView(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), content_(new QWidget) {
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);

    column->addWidget(new AppStatusPill(QStringLiteral("Secure Google sign-in"),
                                        DynamicColor{AppPalette::success(), AppPalette::success()}),
                      0, Qt::AlignLeft);

    auto *hero = new QVBoxLayout;
    hero->setSpacing(12);
    hero->addWidget(settingsText(QStringLiteral("Quiet mail. Fast decisions."), 42, QFont::DemiBold,
                                 Colors::bodyText(), TextWrap::wrap, FontDesign::rounded));
    auto *lead = settingsText(QStringLiteral("Connect Google and return to a native inbox that "
                                             "stays keyboard-first, calm, and sharply focused."),
                              16, QFont::Normal, Colors::mutedText(), TextWrap::wrap);
    lead->setMaximumWidth(520);
    // The stretch keeps the hero column as wide as the stage: a column capped at the lead's
    // width would be measured at one width and laid out at another, and the cards below would
    // lose the difference.
    auto *leadRow = new QHBoxLayout;
    leadRow->setSpacing(0);
    leadRow->addWidget(lead);
    leadRow->addStretch(1);
    hero->addLayout(leadRow);
    column->addLayout(hero);

    auto *principles = new QHBoxLayout;
    principles->setSpacing(12);
    const std::array<std::pair<const char *, const char *>, 3> rows{{
        {"Keyboard-native",
         "Fast focus changes and overlays that return you to the current locus."},
        {"Low chrome", "One dominant action per surface with generous empty space."},
        {"Object-like", "Controls grouped into compact instruments instead of scattered buttons."},
    }};
    for (const auto &[title, detail] : rows) {
        auto *card = new AppSelectionCard(
            principleRow(QString::fromUtf8(title), QString::fromUtf8(detail)), false);
        // Wrapped details make a narrow card taller; the card's height follows its width.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        card->setSizePolicy(policy);
        cards_.append(card);
        principles->addWidget(card, 1);
    }
    column->addLayout(principles);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    signIn_ = new AppButton(AppButtonLabel{}, AppPillButtonStyle{AppButtonTone::accent, false});
    cancel_ = new AppButton(AppButtonLabel{QStringLiteral("Cancel"), {}},
                            AppPillButtonStyle{AppButtonTone::secondary, false});
    actions->addWidget(signIn_);
    actions->addWidget(cancel_);
    actions->addStretch(1);
    column->addLayout(actions);

    status_ = settingsText({}, 13, QFont::Medium, Colors::secondaryText(), TextWrap::wrap);
    // The line keeps its place while the model has nothing to say.
    status_->setMinimumHeight(status_->fontMetrics().height());
    column->addWidget(status_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CenterStage(stageMaxWidth, content_));
    // The screen holds the keyboard when it comes (so Return reaches the default button) but Tab
    // walks only its buttons.
    setFocusPolicy(Qt::ClickFocus);

    connect(signIn_, &AppButton::clicked, &model_, &DesktopAppModel::signIn);
    // Ends a sign-in whose browser never comes back; the model reports the cancellation.
    connect(cancel_, &AppButton::clicked, &model_, &DesktopAppModel::cancelSignIn);
    connect(&model_, &DesktopAppModel::isSigningInChanged, this, &AuthView::sync);
    connect(&model_, &DesktopAppModel::statusMessageChanged, this, &AuthView::sync);
    sync();
}

void AuthView::sync() {
    const bool waiting = model_.isSigningIn();
    const QString title =
        waiting ? QStringLiteral("Signing in...") : QStringLiteral("Continue with Google");
    if (signIn_->label().text != title)
        signIn_->setLabel(AppButtonLabel{title, {}});
    signIn_->setEnabled(!waiting);
    cancel_->setVisible(waiting);
    status_->setText(model_.statusMessage());
}

void AuthView::keyPressEvent(QKeyEvent *event) {
    // "Continue with Google" is the default button: Return starts sign-in wherever the focus is
    // on this screen, unless a focused button takes the key itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (signIn_->isEnabled())
            signIn_->animateClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuthView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    AppBackdrop::paint(painter, QRectF(rect()), effectiveColorScheme(this));
}

} // namespace kestrevale
