#pragma once

#include "keyboard/OverlayPresenter.h"
#include "model/ShortcutCommand.h"

#include <QList>

namespace kestrevale {

class AppHeroField;
class AppOverlayContainer;
class DesktopAppModel;
class FocusableTextField;
class PaletteRowList;

// The command palette: a query field over the matching commands, each with its detail and keys.
// It owns no state: it shows the model's palette state while the palette is open and edits it.
// The main window's root view places it over its content; it covers its parent.
class CommandPaletteView final : public OverlayPresenter {
    Q_OBJECT
public:
    explicit CommandPaletteView(DesktopAppModel &model, QWidget *parent = nullptr);

    // The query field's symbol: the command key on macOS, a neutral glyph elsewhere.
    static QString symbol();

    FocusableTextField *queryField() const { return query_; }
    AppHeroField *heroField() const { return hero_; }
    PaletteRowList *rowList() const { return rows_; }
    AppOverlayContainer *container() const { return container_; }

    static constexpr int width = 640;

    void prepare() override;

protected:
    void appeared() override;

private:
    // `firstActive` highlights the first command whatever the model's active one.
    void refreshRows(bool firstActive = false);
    void select(qsizetype position);

    DesktopAppModel &model_;
    FocusableTextField *query_;
    AppHeroField *hero_;
    PaletteRowList *rows_;
    AppOverlayContainer *container_;
    // The commands the rows show, by position.
    QList<ShortcutCommand> shown_;
};

} // namespace kestrevale
