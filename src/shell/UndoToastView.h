#pragma once

#include <QWidget>

#include <functional>

namespace kestrevale {

class AppButton;
class AppPanel;
class AppText;

// The offer to take back the last thread action: a small overlay card with what would be undone
// and an "Undo" button. The root view shows it while the model holds an undo state.
class UndoToastView final : public QWidget {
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

private:
    AppPanel *panel_;
    AppText *message_;
    AppButton *button_;
};

} // namespace kestrevale
