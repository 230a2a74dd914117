#pragma once

#include <QWidget>

namespace kestrevale {

class AppChromeDivider;
class AppText;
class DesktopAppModel;

// The foot of the workspace: the model's status message on one quiet line, whatever the column
// above shows. Server texts land here, so it is drawn as plain text, cut at the tail, with the
// whole of it in the tooltip and the accessible name of the status bar it is to screen readers. Its
// height never changes, so a message coming or going moves nothing above it, and it never takes the
// keyboard.
class WorkspaceStatusLine final : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceStatusLine(DesktopAppModel &model, QWidget *parent = nullptr);

    static constexpr int horizontalInset = 18;
    static constexpr int verticalInset = 12;

    AppText *messageText() const { return message_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();

    DesktopAppModel &model_;
    AppChromeDivider *divider_;
    AppText *message_;
};

} // namespace kestrevale
