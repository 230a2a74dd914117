/*
 * Builds one labelled composer input row: a capitalised monospaced label, a text field bound to
 * the composer's text, and a one-pixel rule beneath them. The row only stores whether it counts as
 * focused. The composer sets that through setFocused(), which repaints the rule, and the rule
 * reads the flag while painting to choose between the accent and the hairline colour. refresh()
 * passes straight through to the field so it rereads the binding.
 */
#include "workspace/composer/ComposerFieldRow.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "design/AppText.h"
#include "design/FocusableTextField.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// The 1-point line under a row.
class FieldRule final : public QWidget {
public:
    // Holds a reference to its row, which owns it through the row's layout, so the row outlives
    // every paint.
    explicit FieldRule(const ComposerFieldRow &row) : row_(row) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // A focused row draws the accent at 38% opacity in both appearances; an unfocused one
        // draws the hairline colour.
        const DynamicColor color =
            row_.isFocused()
                ? DynamicColor{AppPalette::accent(), AppPalette::accent()}.withOpacity(0.38)
                : AppPalette::hairline();
        painter.fillRect(rect(), color.resolve(this));
    }

private:
    const ComposerFieldRow &row_;
};

// The row's label, always in capitals.
class RowTitle final : public AppText {
public:
    using AppText::AppText;
    // Only what is drawn is uppercased; text() keeps the title as given.
    QString displayText() const override { return text().toUpper(); }
};

} // namespace

// Any value other than recipients maps to the subject target, since the enum has only these two.
DesktopFocusTarget focusTarget(ComposerField field) {
    return field == ComposerField::recipients ? DesktopFocusTarget::composerRecipients
                                              : DesktopFocusTarget::composerSubject;
}

QFont::Weight inputWeight(ComposerField field) {
    return field == ComposerField::recipients ? QFont::Medium : QFont::Normal;
}

ComposerFieldRow::ComposerFieldRow(const QString &title, const QString &placeholder,
                                   TextBinding text, ComposerField field,
                                   const QString &accessibilityIdentifier,
                                   WindowFocusCoordinator *focusCoordinator,
                                   std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), field_(field),
      title_(new RowTitle(title, systemFont(11, QFont::DemiBold, FontDesign::monospaced),
                          AppPalette::secondaryText())),
      input_(new FocusableTextField), rule_(new FieldRule(*this)) {
    // The fixed label width lines up the inputs of stacked rows.
    title_->setFixedWidth(labelWidth);
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_->setAccessibleName(title);

    input_->setPlaceholder(placeholder);
    // The field is known by the title shown beside it; the placeholder is only an example.
    input_->setAccessibleName(title);
    input_->setAccessibleDescription(placeholder);
    input_->setFont(systemFont(15, inputWeight(field)));
    input_->setObjectName(accessibilityIdentifier);
    input_->setFocusCoordinator(focusCoordinator);
    input_->setFocusTarget(focusTarget(field));
    input_->setOnCancel(std::move(onCancel));
    input_->setTextBinding(std::move(text));

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 14, 0, 14);
    line->setSpacing(14);
    line->addWidget(title_);
    line->addWidget(input_, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(line);
    column->addWidget(rule_);

    // Loads the bound text into the field once the binding is in place.
    input_->refresh();
}

void ComposerFieldRow::setFocused(bool focused) {
    // An unchanged value skips the repaint.
    if (focused_ == focused)
        return;
    focused_ = focused;
    rule_->update();
}

void ComposerFieldRow::refresh() {
    input_->refresh();
}

} // namespace kestrevale
