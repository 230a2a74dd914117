#include "design/AppSectionLabel.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"

namespace kestrevale {

namespace {

QFont sectionFont() {
    QFont font = systemFont(11, QFont::DemiBold, FontDesign::monospaced);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return font;
}

} // namespace

AppSectionLabel::AppSectionLabel(const QString &text, QWidget *parent)
    : AppText(text, sectionFont(), AppPalette::secondaryText(), parent) {
    // The base class named itself before this override of displayText existed.
    refreshText();
}

} // namespace kestrevale
