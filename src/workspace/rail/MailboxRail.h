#pragma once

#include "model/MailboxLabel.h"
#include "model/ShortcutCommand.h"
#include "workspace/rail/MailboxDestination.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class QVBoxLayout;

namespace kestrevale {

class AccountMenuButton;
class AppText;
class DeferredSync;
class DesktopAppModel;
class RailLabelsToggle;
class RailPlainButton;
class RailRowButton;

// The 250-point column of mailboxes at the workspace's left edge: the account menu, Compose, the
// nine views, the labels of the mailboxes in scope, the "System" buttons and the signed-in
// address. It keeps no state: every control calls one model operation, and it follows the model.
// A click on its blank space gives the rail the keyboard attention.
class MailboxRail final : public QWidget {
    Q_OBJECT
public:
    using Catalog = std::function<QList<ShortcutCommand>()>;

    MailboxRail(DesktopAppModel &model, QList<MailboxDestination> destinations, Catalog catalog,
                QWidget *parent = nullptr);

    static constexpr int fixedWidth = 250;

    AccountMenuButton *accountMenu() const { return accountMenu_; }
    RailPlainButton *composeButton() const { return compose_; }
    // The "Views" rows, in the destinations' order.
    const QList<RailRowButton *> &destinationRows() const { return destinationRows_; }
    // The section's head; absent while the model has no labels.
    RailLabelsToggle *labelsToggle() const { return labelsToggle_; }
    QWidget *labelsSection() const { return labelsSection_; }
    // The label rows being shown (none while the section is folded away).
    const QList<RailRowButton *> &labelRows() const { return labelRows_; }
    RailPlainButton *refreshButton() const { return refresh_; }
    RailPlainButton *connectButton() const { return connect_; }
    RailPlainButton *updatesButton() const { return updates_; }
    RailPlainButton *signOutButton() const { return signOut_; }
    AppText *footerText() const { return footer_; }
    QWidget *content() const { return content_; }

    // "All connected mail" for every mailbox, else "Current mailbox".
    static QString accountScopeDetail(const QString &selectedAccountID);
    // The signed-in address, or "Desktop demo preview".
    static QString footerTextFor(const DesktopAppModel &model);

    // Brings the rail in step with the model now rather than on the next turn.
    void syncNow();
    // The rail is on its way out: screen readers no longer see it, and Tab no longer stops in it.
    void setLeaving();
    bool isLeaving() const { return leaving_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildContent();
    void sync();
    void syncAccountMenu();
    void syncLabels();
    void rebuildLabelRows();
    void animateLabelRows(bool expanding);

    DesktopAppModel &model_;
    QList<MailboxDestination> destinations_;
    Catalog catalog_;
    DeferredSync *sync_;
    QWidget *content_ = nullptr;
    AccountMenuButton *accountMenu_ = nullptr;
    QList<QString> menuAccountIDs_;
    bool menuBuilt_ = false;
    RailPlainButton *compose_ = nullptr;
    QList<RailRowButton *> destinationRows_;
    QWidget *labelsSection_ = nullptr;
    RailLabelsToggle *labelsToggle_ = nullptr;
    QWidget *labelRowsBox_ = nullptr;
    QVBoxLayout *labelRowsLayout_ = nullptr;
    QList<RailRowButton *> labelRows_;
    QList<MailboxLabel> shownLabels_;
    QString shownLabelsScope_;
    bool labelsShown_ = false;
    QVariantAnimation *labelsAnimation_ = nullptr;
    RailPlainButton *refresh_ = nullptr;
    RailPlainButton *connect_ = nullptr;
    RailPlainButton *updates_ = nullptr;
    RailPlainButton *signOut_ = nullptr;
    AppText *footer_ = nullptr;
    bool leaving_ = false;
};

} // namespace kestrevale
