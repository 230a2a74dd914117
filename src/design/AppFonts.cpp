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

    void hold(const QString &key, const QFont &font) {
        if (held_.contains(key))
            return;
        // A font of its own where it can be, not one a caller holds and may hand to another
        // thread, whose use would swap the engine out.
        QFont own;
        if (!own.fromString(font.toString()) || own != font)
            own = font;
        QFontMetricsF(own).height();
        held_.insert(key, own);
    }

    // The design's fonts as built the first time they were asked for: matching a family for a
    // design costs more than the widget that asks.
    QHash<quint64, QFont> built;

private:
    QHash<QString, QFont> held_;
};

} // namespace

QFont systemFont(qreal size, QFont::Weight weight, FontDesign design) {
    KeptFonts *kept = KeptFonts::forThisThread();
    if (!kept)
        return plainOrDesignedFont(size, weight, design);
    const quint64 key =
        quint64(std::max(1, qRound(size))) << 32 | quint64(weight) << 8 | quint64(design);
    if (const auto found = kept->built.constFind(key); found != kept->built.cend())
        return *found;
    const QFont font = plainOrDesignedFont(size, weight, design);
    kept->hold(font.key(), font);
    kept->built.insert(key, font);
    return font;
}

// Qt's font cache frees the font engines that nothing holds once the engines it keeps cost more
// than a few megabytes, which the window's own sizes and weights already pass. A layout the
// window builds again (the reader, the list) then finds its engines gone: its first showing
// loads faces and shaping tables and renders glyphs anew, and the cache's timer spends 10-25 ms
// of a later turn freeing them. So the window's thread keeps one font of every kind it has been
// asked for, with its engine loaded, for the life of the application: a few dozen at most, as
// the sizes are the design's own. Other threads have caches of their own that never free on a
// timer, so they keep nothing.
void keepFontEngine(const QFont &font) {
    if (KeptFonts *kept = KeptFonts::forThisThread())
        kept->hold(font.key(), font);
}

} // namespace kestrevale
