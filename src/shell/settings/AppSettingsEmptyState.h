#pragma once

#include <QWidget>

namespace kestrevale {

class AppText;

// What a settings group shows in place of an empty list.
class AppSettingsEmptyState : public QWidget {
    Q_OBJECT
public:
    AppSettingsEmptyState(const QString &title, const QString &message, QWidget *parent = nullptr);

    AppText *titleText() const { return title_; }
    AppText *messageText() const { return message_; }

private:
    AppText *title_;
    AppText *message_;
};

} // namespace kestrevale
