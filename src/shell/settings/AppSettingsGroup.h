#pragma once

#include <QWidget>

namespace kestrevale {

class AppPanel;
class AppText;

// A titled, summarised group of a settings pane; its content sits on a subtle panel.
class AppSettingsGroup : public QWidget {
    Q_OBJECT
public:
    AppSettingsGroup(const QString &title, const QString &summary, QWidget *content,
                     QWidget *parent = nullptr);

    AppText *titleText() const { return title_; }
    AppText *summaryText() const { return summary_; }
    AppPanel *panel() const { return panel_; }
    QWidget *content() const { return content_; }

    static constexpr int panelPadding = 18;

private:
    AppText *title_;
    AppText *summary_;
    AppPanel *panel_;
    QWidget *content_;
};

} // namespace kestrevale
