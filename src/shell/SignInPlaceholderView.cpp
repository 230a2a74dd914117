/*
 * Builds a sign-in card whose status line and single button mirror the model. Model signals fold
 * into one deferred sync through ViewSync, and the button either starts or cancels sign-in,
 * depending on the model's state at click time.
 */
#include "shell/SignInPlaceholderView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppText.h"
#include "design/CenterStage.h"
#include "shell/ViewSync.h"

#include <QVBoxLayout>

namespace kestrevale {

SignInPlaceholderView::SignInPlaceholderView(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), viewSync_(new ViewSync([this] { sync(); }, this)) {
    setObjectName(QStringLiteral("auth.screen"));
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new AppSectionLabel(QStringLiteral("Kestrevale")));
    column->addWidget(new AppText(QStringLiteral("Sign in with Google"),
                                  systemFont(30, QFont::DemiBold, FontDesign::rounded),
                                  AppPalette::primaryText()));
    status_ = new AppText({}, systemFont(14), AppPalette::tertiaryText());
    status_->setObjectName(QStringLiteral("auth.status"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    // The label starts empty; the sync() call at the end gives it its first title.
    button_ = new AppButton(AppButtonLabel{}, AppPillButtonStyle{AppButtonTone::accent, false});
    button_->setObjectName(QStringLiteral("auth.signIn"));
    column->addWidget(button_, 0, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CenterStage(520, card));

    connect(button_, &AppButton::clicked, this, [this] {
        if (model_.isSigningIn())
            model_.cancelSignIn();
        else
            model_.signIn();
    });
    viewSync_->follow(&model, &DesktopAppModel::statusMessageChanged,
                      &DesktopAppModel::isSigningInChanged);
    // One direct sync sets the first status and title, since follow only reacts to later signals.
    sync();
}

void SignInPlaceholderView::sync() {
    // Each part is set only when it differs, so a sync with nothing changed touches no widget.
    if (status_->text() != model_.statusMessage())
        status_->setText(model_.statusMessage());
    const QString title = model_.isSigningIn() ? QStringLiteral("Cancel sign-in")
                                               : QStringLiteral("Continue with Google");
    if (button_->label().text != title)
        button_->setLabel(AppButtonLabel{title, {}});
}

} // namespace kestrevale
