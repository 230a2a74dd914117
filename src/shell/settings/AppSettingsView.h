#pragma once

#include "model/ShortcutCommand.h"
#include "shell/settings/AppSettingsPane.h"
#include "shell/settings/AppSettingsValues.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QListWidget;
class QScrollArea;
class QSplitter;
class QVBoxLayout;

namespace kestrevale {

class AppSettingsMetadataStrip;
class AppSettingsSidebarItem;
class AppStatusPill;
class AppText;
class AppearanceState;
class DesktopAppModel;

// The content of the settings window: a sidebar with the pane list and a status card, and the
// selected pane under its header. Everything shown follows the model and the two stored
// preferences (the pane shown and the theme); a change rebuilds the pane on the next turn of the
// event loop, once for any number of changes in one turn.
class AppSettingsView : public QWidget {
    Q_OBJECT
public:
    using CommandCatalog = std::function<QList<ShortcutCommand>()>;

    // `catalog` gives the model's command catalog whenever the window renders.
    AppSettingsView(DesktopAppModel &model, AppearanceState &appearance, CommandCatalog catalog,
                    QString appVersion, QWidget *parent = nullptr);

    AppSettingsPane selectedPane() const;
    // Stores the pane and shows it.
    void setSelectedPane(AppSettingsPane pane);
    AppSettingsFacts facts() const;

    QListWidget *paneList() const { return paneList_; }
    QSplitter *splitter() const { return splitter_; }
    QWidget *sidebar() const { return sidebar_; }
    QScrollArea *detailScroll() const { return detailScroll_; }
    AppSettingsSidebarItem *sidebarItem(AppSettingsPane pane) const;
    AppText *subtitleText() const { return subtitle_; }
    AppStatusPill *statusPill() const { return statusPill_; }
    AppText *statusText() const { return statusText_; }
    AppSettingsMetadataStrip *metadataStrip() const { return metadata_; }
    // The pane view now shown.
    QWidget *paneContent() const { return paneContent_; }
    // Renders now instead of on the next turn.
    void syncNow();

    static constexpr QSize minimumWindowSize{940, 640};
    static constexpr int sidebarMinimumWidth = 228;
    static constexpr int sidebarIdealWidth = 248;
    static constexpr int sidebarMaximumWidth = 272;
    static constexpr int panelInset = 18;
    static constexpr qreal panelRadius = 24;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildSidebar();
    void buildDetail();
    void scheduleSync();
    void sync();
    QWidget *makePane(AppSettingsPane pane, const AppSettingsFacts &facts);
    // Moves the keyboard from the pane `before` to the same control of `after`, the pane built
    // again; while that control cannot take it (a button busy with what it started), the pane's
    // content holds the keyboard and the control gets it back once it can.
    void keepKeyboardAcross(QWidget &before, QWidget &after);
    // A pane taller than the window scrolls by keys: its content is then a Tab stop.
    void syncDetailKeys();

    DesktopAppModel &model_;
    AppearanceState &appearance_;
    CommandCatalog catalog_;
    QString appVersion_;
    bool syncScheduled_ = false;
    bool stale_ = false;

    QSplitter *splitter_ = nullptr;
    QWidget *sidebar_ = nullptr;
    QListWidget *paneList_ = nullptr;
    QList<AppSettingsSidebarItem *> items_;
    AppText *subtitle_ = nullptr;
    AppStatusPill *statusPill_ = nullptr;
    AppText *statusText_ = nullptr;
    QScrollArea *detailScroll_ = nullptr;
    AppText *eyebrow_ = nullptr;
    AppText *title_ = nullptr;
    AppText *summary_ = nullptr;
    AppSettingsMetadataStrip *metadata_ = nullptr;
    QVBoxLayout *paneColumn_ = nullptr;
    QWidget *paneContent_ = nullptr;
    AppSettingsPane shownPane_ = AppSettingsPane::appearance;
    // The control of the shown pane that the keyboard waits for, while the content holds it.
    QPointer<QWidget> awaitedControl_;
};

} // namespace kestrevale
