#pragma once

#include <QWidget>

namespace kestrevale {

class AppButton;
class AppText;
class DesktopAppModel;
class ViewSync;

// Stands in for the sign-in screen until it exists: the status line and one button that starts
// Google sign-in, or cancels the one waiting for the browser.
class SignInPlaceholderView final : public QWidget {
    Q_OBJECT
public:
    explicit SignInPlaceholderView(DesktopAppModel &model, QWidget *parent = nullptr);

    AppButton *signInButton() const { return button_; }
    AppText *statusText() const { return status_; }
    void sync();

private:
    DesktopAppModel &model_;
    AppText *status_;
    AppButton *button_;
    ViewSync *viewSync_;
};

} // namespace kestrevale
