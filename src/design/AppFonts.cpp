#include "design/AppFonts.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPointer>
#include <QThread>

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

QFont plainOrDesignedFont(qreal size, QFont::Weight weight, FontDesign design) {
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

// The fonts go with the application, before Qt's font cache does.
class KeptFonts final : public QObject {
public:
    using QObject::QObject;

    // The fonts kept for the window's thread, or null on any other thread.
    static KeptFonts *forThisThread() {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || app->thread() != QThread::currentThread())
            return nullptr;
        static QPointer<KeptFonts> kept;
        if (!kept || kept->parent() != app)
            kept = new KeptFonts(app);
        return kept;
    }

    struct Kept {
        // What callers are handed, as built the first time: building can cost more than the
        // widget that asks (matching a family for a design).
        QFont handedOut;
        // A font of its own, never handed to a caller who may pass it to another thread, whose
        // use would swap its engine out.
        QFont held;
    };
    QHash<quint64, Kept> fonts;
};

} // namespace

QFont systemFont(qreal size, QFont::Weight weight, FontDesign design) {
    const int pixels = std::max(1, qRound(size));
    return keptFont(KeptFontSource::systemFont,
                    quint32(pixels) << 16 | quint32(weight) << 4 | quint32(design),
                    [&] { return plainOrDesignedFont(size, weight, design); });
}

// Qt's font cache frees the font engines that nothing holds once the engines it keeps cost more
// than a few megabytes, which the window's own sizes and weights already pass. A layout the
// window builds again (the reader, the list) then finds its engines gone: its first showing
// loads faces and shaping tables and renders glyphs anew, and the cache's timer spends 10-25 ms
// of a later turn freeing them. So the window's thread keeps one font of every kind it has been
// asked for, with its engine loaded, for the life of the application: a few dozen at most, as
// the sizes are the design's own. Other threads have caches of their own that never free on a
// timer, so they keep nothing.
QFont keptFont(KeptFontSource source, quint32 variant, const std::function<QFont()> &build) {
    KeptFonts *kept = KeptFonts::forThisThread();
    if (!kept)
        return build();
    const quint64 key = quint64(source) << 32 | variant;
    if (const auto found = kept->fonts.constFind(key); found != kept->fonts.cend())
        return found->handedOut;
    KeptFonts::Kept fonts{build(), build()};
    QFontMetricsF(fonts.held).height();
    kept->fonts.insert(key, fonts);
    return fonts.handedOut;
}

} // namespace kestrevale
