/*
 * Stacks a heading, made of a title over a wrapping summary, above the caller's content, which
 * sits on a subtle AppPanel padded by panelPadding.
 */
#include "shell/settings/AppSettingsGroup.h"

#include "design/AppPanel.h"
#include "design/AppText.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsText.h"

#include <QVBoxLayout>

namespace kestrevale {

AppSettingsGroup::AppSettingsGroup(const QString &title, const QString &summary, QWidget *content,
                                   QWidget *parent)
    : QWidget(parent), content_(content ? content : new QWidget) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Spacing 14 separates the heading from the panel; within the heading, the title and summary
    // sit 6 apart.
    column->setSpacing(14);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    title_ = settingsText(title, 15, QFont::DemiBold, AppSettingsColors::bodyText());
    summary_ =
        settingsText(summary, 12, QFont::Medium, AppSettingsColors::mutedText(), TextWrap::wrap);
    heading->addWidget(title_);
    heading->addWidget(summary_);
    column->addLayout(heading);
    panel_ = new AppPanel(AppSurfaceLevel::subtle, panelPadding, content_);
    column->addWidget(panel_);
}

} // namespace kestrevale
