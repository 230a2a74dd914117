/*
 * Builds the appearance settings pane. A Theme group holds the AppThemePicker beside its
 * explanation. A Component Specimen group holds colour swatches, a sample thread row and a reader
 * preview whose caption depends on the mode. The pane keeps the picker and the caption. When the
 * picker reports a mode, the caption is swapped and the pane re-emits modePicked, and setMode
 * pushes a mode from outside into both. The two painted helpers resolve their colours against the
 * widget inside paintEvent, so a theme change shows on their next repaint.
 */
#include "shell/settings/AppSettingsAppearancePane.h"

#include "design/AppText.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsDivider.h"
#include "shell/settings/AppSettingsGroup.h"
#include "shell/settings/AppSettingsSpecimenSwatch.h"
#include "shell/settings/AppSettingsText.h"
#include "shell/settings/AppThemePicker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// A fixed 8 by 12 box; the 8-pixel circle is drawn from y 4 to 12, leaving the top 4 pixels empty.
class AccentDot : public QWidget {
public:
    AccentDot() { setFixedSize(8, 12); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppSettingsColors::accent().resolve(this));
        painter.drawEllipse(QRectF(0, 4, 8, 8));
    }
};

// One pixel wide and expanding vertically, so it fills the height of the row between the swatches
// and the preview.
class VerticalRule : public QWidget {
public:
    VerticalRule() {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), AppSettingsColors::hairline().resolve(this));
    }
};

QWidget *themeRow(AppThemePicker *picker) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(settingsText(QStringLiteral("App theme"), 14, QFont::DemiBold,
                                  AppSettingsColors::bodyText()));
    // Inserts hostSystemName, so the sentence names the platform the app runs on.
    texts->addWidget(settingsText(QStringLiteral("System follows the current ") + hostSystemName() +
                                      QStringLiteral(" appearance. Light and Dark pin the desktop "
                                                     "shell directly."),
                                  12, QFont::Medium, AppSettingsColors::mutedText(),
                                  TextWrap::wrap));
    row->addLayout(texts, 1);
    // Spacing is not added before a spacer, so the 2-pixel spacer plus the 14 of spacing make a
    // 16-pixel gap before the picker.
    row->addSpacing(16 - row->spacing());
    row->addWidget(picker, 0, Qt::AlignVCenter);
    return content;
}

// A fixed sample row: an accent dot, the sampleSubject constant with a preview line, and a fixed
// time at the right.
QWidget *sampleThreadRow() {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    row->addWidget(new AccentDot, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(settingsText(QString::fromLatin1(AppSettingsAppearancePane::sampleSubject), 13,
                                  QFont::DemiBold, AppSettingsColors::bodyText()));
    texts->addWidget(settingsText(
        QStringLiteral(
            "Focused selection stays quiet so the thread list remains legible at speed."),
        12, QFont::Medium, AppSettingsColors::mutedText(), TextWrap::wrap));
    row->addLayout(texts, 1);
    // This comes to 12 minus 12, or zero, so the gap is just the spacing of 12. Written this way,
    // the gap stays 12 for any spacing up to 12.
    row->addSpacing(12 - row->spacing());
    row->addWidget(settingsText(QStringLiteral("2:40 PM"), 11, QFont::DemiBold,
                                AppSettingsColors::secondaryText(), TextWrap::none,
                                FontDesign::monospaced),
                   0, Qt::AlignTop);
    return content;
}

// Takes the caption from the caller, so the pane keeps the pointer and can change its text after
// the preview is built.
QWidget *readerPreview(AppText *caption) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(4);
    column->addWidget(settingsText(QStringLiteral("Message Header"), 10, QFont::DemiBold,
                                   AppSettingsColors::secondaryText(), TextWrap::none,
                                   FontDesign::monospaced, 0.6));
    column->addWidget(
        settingsText(QStringLiteral("Quiet surface, restrained accent, native controls."), 14,
                     QFont::DemiBold, AppSettingsColors::bodyText(), TextWrap::wrap));
    column->addWidget(caption);
    return content;
}

QWidget *specimen(AppText *caption) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(settingsText(
        QStringLiteral(
            "Switching theme changes the shell tone, recessed fields, and focus emphasis "
            "without altering the product structure."),
        13, QFont::Medium, AppSettingsColors::mutedText(), TextWrap::wrap));

    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    auto *swatches = new QWidget;
    // The fixed 220-pixel width keeps the swatch column steady, while the preview takes the rest
    // through stretch 1.
    swatches->setFixedWidth(220);
    auto *swatchColumn = new QVBoxLayout(swatches);
    swatchColumn->setContentsMargins(0, 0, 0, 0);
    swatchColumn->setSpacing(12);
    const DynamicColor shell = AppSettingsColors::shellTone();
    const DynamicColor raised = AppSettingsColors::raisedTone();
    // Canvas and Surface get the same two tones in swapped order; Selection uses a single solid
    // fill.
    swatchColumn->addWidget(new AppSettingsSpecimenSwatch(
        QStringLiteral("Canvas"), QStringLiteral("Ambient shell tone"), SwatchFill{shell, raised}));
    swatchColumn->addWidget(new AppSettingsSpecimenSwatch(QStringLiteral("Surface"),
                                                          QStringLiteral("Primary control plane"),
                                                          SwatchFill{raised, shell}));
    swatchColumn->addWidget(new AppSettingsSpecimenSwatch(
        QStringLiteral("Selection"), QStringLiteral("Focused row and active controls"),
        SwatchFill::solid(AppSettingsColors::selectionFill())));
    swatchColumn->addStretch(1);
    row->addWidget(swatches, 0, Qt::AlignTop);
    row->addWidget(new VerticalRule);
    auto *preview = new QVBoxLayout;
    preview->setSpacing(0);
    preview->addWidget(sampleThreadRow());
    preview->addWidget(new AppSettingsDivider);
    preview->addWidget(readerPreview(caption));
    preview->addStretch(1);
    row->addLayout(preview, 1);
    column->addLayout(row);
    return content;
}

} // namespace

// Only light gets the light caption; any other mode gets the dark one.
QString AppSettingsAppearancePane::captionText(AppAppearanceMode mode) {
    return mode == AppAppearanceMode::light
               ? QStringLiteral(
                     "Light mode keeps the shell diffused and warm instead of stark white.")
               : QStringLiteral(
                     "Dark mode keeps the shell calm and recessed instead of flat black.");
}

// picker_ and caption_ are made in the initializer list so that themeRow and specimen can place
// them. Each becomes a child through the layout it is added to.
AppSettingsAppearancePane::AppSettingsAppearancePane(AppAppearanceMode mode, QWidget *parent)
    : QWidget(parent), picker_(new AppThemePicker(mode)),
      caption_(settingsText(captionText(mode), 12, QFont::Medium, AppSettingsColors::mutedText(),
                            TextWrap::wrap)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Theme"),
        QStringLiteral("Appearance changes apply live to both the workspace and this settings "
                       "window."),
        themeRow(picker_)));
    column->addWidget(new AppSettingsGroup(
        QStringLiteral("Component Specimen"),
        QStringLiteral("This sample shows tone, selection, and hierarchy without recreating the "
                       "whole product inside settings."),
        specimen(caption_)));
    // Updates the caption before re-emitting, so listeners see the pane already showing the picked
    // mode.
    connect(picker_, &AppThemePicker::modePicked, this, [this](AppAppearanceMode picked) {
        caption_->setText(captionText(picked));
        emit modePicked(picked);
    });
}

// Sets the picker and the caption together, so the caption always matches the mode passed here.
void AppSettingsAppearancePane::setMode(AppAppearanceMode mode) {
    picker_->setMode(mode);
    caption_->setText(captionText(mode));
}

} // namespace kestrevale
