#pragma once

#include "app_model/ActionPromptKind.h"
#include "app_model/ActionPromptOption.h"
#include "keyboard/OverlayPresenter.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrevale {

class AppHeroField;
class AppOverlayContainer;
class AppSectionLabel;
class AppSelectionCard;
class AppText;
class DesktopAppModel;
class FocusableTextField;
class PaletteRowList;

// The small overlay in which the user answers one question for an action: a label to go to, add
// or move to, or a time to send later or to bring a conversation back. It owns no state: it shows
// and edits the model's prompt state while a prompt is open. The main window's root view places
// it over its content; it covers its parent.
class ActionPromptView final : public OverlayPresenter {
    Q_OBJECT
public:
    explicit ActionPromptView(DesktopAppModel &model, QWidget *parent = nullptr);

    // What each kind of prompt shows; none is the view's answer while no prompt is open.
    static QString title(std::optional<ActionPromptKind> kind);
    static QString prompt(std::optional<ActionPromptKind> kind);
    static QString symbol(std::optional<ActionPromptKind> kind);
    // Empty when the kind has no hint.
    static QString hint(std::optional<ActionPromptKind> kind);

    FocusableTextField *inputField() const { return input_; }
    AppHeroField *heroField() const { return hero_; }
    PaletteRowList *rowList() const { return rows_; }
    QWidget *emptyState() const { return emptyState_; }
    AppOverlayContainer *container() const { return container_; }

    static constexpr int width = 620;

protected:
    void appeared() override;

private:
    void refreshKind();
    void refreshRows();
    void select(qsizetype position);

    DesktopAppModel &model_;
    AppSectionLabel *title_;
    FocusableTextField *input_;
    AppHeroField *hero_;
    AppText *hint_;
    PaletteRowList *rows_;
    QWidget *emptyState_;
    AppOverlayContainer *container_;
    QList<ActionPromptOption> shown_;
};

} // namespace kestrevale
