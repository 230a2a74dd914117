#pragma once

#include <QWidget>

namespace kestrevale {

class AppButton;
class AppText;
class DesktopAppModel;

// The sign-in screen: the product in a few lines, three principles, the one action that starts
// Google sign-in, a Cancel while the browser is waited for, and the model's status line.
class AuthView : public QWidget {
    Q_OBJECT
public:
    explicit AuthView(DesktopAppModel &model, QWidget *parent = nullptr);

    AppButton *signInButton() const { return signIn_; }
    AppButton *cancelButton() const { return cancel_; }
    AppText *statusText() const { return status_; }
    // The content column inside the stage.
    QWidget *stageContent() const { return content_; }
    QList<QWidget *> principleCards() const { return cards_; }

    static constexpr int stageMaxWidth = 760;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync();

    DesktopAppModel &model_;
    QWidget *content_;
    QList<QWidget *> cards_;
    AppButton *signIn_;
    AppButton *cancel_;
    AppText *status_;
};

} // namespace kestrevale
