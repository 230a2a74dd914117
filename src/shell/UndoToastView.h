#pragma once

#include "design/AppPanel.h"

#include <functional>

namespace kestrevale {

class AppButton;
class AppText;

// The offer to take back the last thread action: a small overlay card with what would be undone
// and an "Undo" button. The root view shows it while the model holds an undo state. The card is
// the toast itself, so its shadow falls on the window around it.
class UndoToastView final : public AppPanel {
    Q_OBJECT
public:
    static constexpr int maxWidth = 360;
    static constexpr int margin = 18;

    UndoToastView(const QString &operationLabel, std::function<void()> onUndo,
                  QWidget *parent = nullptr);

    // "Undo archive before it settles."
    static QString message(const QString &operationLabel);

    void setOperationLabel(const QString &operationLabel);
    AppText *messageText() const { return message_; }
    AppButton *undoButton() const { return button_; }

    // Where the toast sits in a parent of `size`: bottom-trailing, `margin` from both edges.
    QRect placement(const QSize &parentSize) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void alertScreenReaders();
    struct Parts {
        QWidget *row;
        AppText *message;
        AppButton *button;
    };
    static Parts buildParts(const QString &operationLabel);
    UndoToastView(const Parts &parts, std::function<void()> onUndo, QWidget *parent);

    AppText *message_;
    AppButton *button_;
};

} // namespace kestrevale
