#pragma once

#include "design/TextBinding.h"
#include "model/WorkspaceEnumerations.h"

#include <QFont>
#include <QWidget>

#include <functional>

namespace kestrevale {

class AppText;
class FocusableTextField;
class WindowFocusCoordinator;

// Which of the composer's two one-line inputs a row holds.
enum class ComposerField : quint8 { recipients, subject };

DesktopFocusTarget focusTarget(ComposerField field);
QFont::Weight inputWeight(ComposerField field);

// A labelled one-line input of the composer ("To", "Subject") over a rule that takes the accent
// while the row's input has the keyboard. It keeps no text of its own: the binding is the
// composer's, and whether it counts as focused is the composer's to say.
class ComposerFieldRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int labelWidth = 56;

    ComposerFieldRow(const QString &title, const QString &placeholder, TextBinding text,
                     ComposerField field, const QString &accessibilityIdentifier,
                     WindowFocusCoordinator *focusCoordinator, std::function<void()> onCancel,
                     QWidget *parent = nullptr);

    bool isFocused() const { return focused_; }
    void setFocused(bool focused);
    // Brings the field in step with the bound text.
    void refresh();

    ComposerField field() const { return field_; }
    AppText *titleText() const { return title_; }
    FocusableTextField *textField() const { return input_; }
    QWidget *rule() const { return rule_; }

private:
    ComposerField field_;
    AppText *title_;
    FocusableTextField *input_;
    QWidget *rule_;
    bool focused_ = false;
};

} // namespace kestrevale
