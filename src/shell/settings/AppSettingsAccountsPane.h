#pragma once

#include <QWidget>

namespace kestrevale {

class DesktopAppModel;

// The linked mailboxes with their sync state, and the session and mailbox operations. Built from
// the model as it is; the settings window builds it again on every change.
class AppSettingsAccountsPane : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsAccountsPane(DesktopAppModel &model, QWidget *parent = nullptr);
};

} // namespace kestrevale
