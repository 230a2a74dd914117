#include "design/AppFonts.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace kestrevale {

namespace {

// The family the desktop uses for `design`, when it has one distinct from the UI font.
std::optional<QString> familyFor(FontDesign design, const QFont &plain) {
    QFont probe;
    switch (design) {
    case FontDesign::standard:
    case FontDesign::rounded:
        return std::nullopt;
    case FontDesign::monospaced:
        probe = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        break;
    case FontDesign::serif:
        probe = QFont(QStringLiteral("serif"));
        probe.setStyleHint(QFont::Serif);
        break;
    }
    const QString family = QFontInfo(probe).family();
    if (family.isEmpty() || family == QFontInfo(plain).family())
        return std::nullopt;
    if (design == FontDesign::monospaced && !QFontInfo(probe).fixedPitch())
        return std::nullopt;
    return family;
}

} // namespace

QFont systemFont(qreal size, QFont::Weight weight, FontDesign design) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(weight);
    if (const auto family = familyFor(design, font)) {
        QFont designed = font;
        designed.setFamily(*family);
        if (QFontInfo(designed).family() == *family)
            return designed;
    }
    return font;
}

} // namespace kestrevale
