/*
 * Shows a list of short facts as one monospaced text, and keeps the list so that items() returns
 * what is shown.
 */
#include "shell/settings/AppSettingsMetadataStrip.h"

#include "design/AppFonts.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsValues.h"

namespace kestrevale {

AppSettingsMetadataStrip::AppSettingsMetadataStrip(const QStringList &items, QWidget *parent)
    : AppText(metadataText(items), systemFont(11, QFont::DemiBold, FontDesign::monospaced),
              AppSettingsColors::secondaryText(), parent),
      items_(items) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Height-for-width lets layouts give the wrapped text as many lines as its width needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AppSettingsMetadataStrip::setItems(const QStringList &items) {
    // List and text are set together, here and in the constructor, so they never disagree.
    items_ = items;
    setText(metadataText(items));
}

} // namespace kestrevale
