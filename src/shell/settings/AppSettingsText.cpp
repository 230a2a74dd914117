/*
 * Builds a settings label from the system font at a given size, weight and design, with optional
 * letter spacing, then sets it to wrap or to elide.
 */
#include "shell/settings/AppSettingsText.h"

#include "design/AppText.h"

namespace kestrevale {

AppText *settingsText(const QString &text, qreal size, QFont::Weight weight,
                      const DynamicColor &color, TextWrap wrap, FontDesign design, qreal tracking) {
    QFont font = systemFont(size, weight, design);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    auto *label = new AppText(text, font, color);
    if (wrap == TextWrap::wrap) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        // Height-for-width lets the layout give a wrapped label the full height its lines need at
        // the width it gets.
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    } else if (wrap == TextWrap::elide) {
        label->setElidesAtTail(true);
    }
    return label;
}

} // namespace kestrevale
