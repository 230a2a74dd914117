#pragma once

#include <QSize>
#include <QWidget>

namespace kestrevale {

// The settings window: a top-level window around the settings content.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1080, 720};

    explicit SettingsWindow(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }

signals:
    // The window went out of sight (closed by a key, by its title bar, or with the application).
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *content_;
};

} // namespace kestrevale
