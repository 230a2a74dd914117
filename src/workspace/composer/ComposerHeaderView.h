#pragma once

#include "model/Draft.h"

#include <QWidget>

class QAction;

namespace kestrevale {

class AppButton;
class AppMenuButton;
class AppSectionLabel;
class AppText;
class DesktopAppModel;

// The top of the composer: what kind of draft it is, its subject, the account it goes out from,
// the "More" menu (send later, AI rewrite, calendar, and apart from them discard) and Send. Every
// action is the model's; none is ever disabled, since each operation says in the status line what
// it still needs.
class ComposerHeaderView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int subjectMaxWidth = 560;

    ComposerHeaderView(DesktopAppModel &model, const Draft &draft, QWidget *parent = nullptr);

    // The draft as the composer last received it.
    void setDraft(const Draft &draft);
    // Send shows, and tells screen readers, that the draft is on its way.
    void setSending(bool sending);

    static QString kindLabel(DraftMode mode);
    static QString subjectTitle(const QString &subject);
    static QString sendingLine(const QString &accountLabel);
    static QString sendTitle(bool sending);

    AppSectionLabel *kindText() const { return kind_; }
    AppText *subjectText() const { return subject_; }
    AppText *sendingText() const { return sending_; }
    AppMenuButton *moreButton() const { return more_; }
    AppButton *sendButton() const { return send_; }
    QAction *sendLaterAction() const { return sendLater_; }
    QAction *aiRewriteAction() const { return aiRewrite_; }
    QAction *calendarAction() const { return calendar_; }
    QAction *discardAction() const { return discard_; }

private:
    void refreshSendingLine();

    DesktopAppModel &model_;
    Draft draft_;
    AppSectionLabel *kind_;
    AppText *subject_;
    AppText *sending_;
    AppMenuButton *more_;
    AppButton *send_;
    QAction *sendLater_;
    QAction *aiRewrite_;
    QAction *calendar_;
    QAction *discard_;
};

} // namespace kestrevale
