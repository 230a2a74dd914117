/*
 * Arranges a wrapping title and detail on the leading side and a monospaced, right-aligned value
 * on the trailing side, with verticalInset above and below.
 */
#include "shell/settings/AppSettingsInfoRow.h"

#include "design/AppText.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevale {

AppSettingsInfoRow::AppSettingsInfoRow(const QString &title, const QString &detail,
                                       const QString &value, QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, verticalInset, 0, verticalInset);
    row->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ =
        settingsText(title, 13, QFont::DemiBold, AppSettingsColors::bodyText(), TextWrap::wrap);
    detail_ =
        settingsText(detail, 12, QFont::Medium, AppSettingsColors::mutedText(), TextWrap::wrap);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    // The stretch keeps title and detail at the top when a wrapped value makes the row taller than
    // they are.
    texts->addStretch(1);
    // Stretch factors 3 and 1 share the row's width between texts and value in a ratio of about
    // three to one.
    row->addLayout(texts, 3);
    // The flexible space keeps the value at least this far from the texts.
    row->addSpacing(minimumGap);
    value_ = settingsText(value, 11, QFont::DemiBold, AppSettingsColors::secondaryText(),
                          TextWrap::wrap, FontDesign::monospaced);
    value_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(value_, 1, Qt::AlignTop);
}

} // namespace kestrevale
