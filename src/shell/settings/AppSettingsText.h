#pragma once

#include "design/AppFonts.h"
#include "design/AppText.h"
#include "design/DynamicColor.h"

#include <QString>

namespace kestrevale {

enum class TextWrap { none, wrap, elide };

// A settings text in the system font: `size` points, `weight`, `design`, letter `tracking`.
// Wrapping texts take their full wrapped height.
AppText *settingsText(const QString &text, qreal size, QFont::Weight weight,
                      const DynamicColor &color, TextWrap wrap = TextWrap::none,
                      FontDesign design = FontDesign::standard, qreal tracking = 0);

} // namespace kestrevale
