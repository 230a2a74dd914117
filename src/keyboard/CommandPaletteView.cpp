/*
 * Builds the command palette overlay and keeps it in step with the model. The query field is bound
 * both ways to the model's command query, and its arrow, Return and Escape callbacks forward to
 * model commands. The rows list the model's filtered commands with the active one highlighted.
 * Visibility follows the model's open flag; while the palette is open, changes to the query, the
 * active command or the state that commands depend on rebuild the rows. On appearing the view
 * syncs the active command to the query, redraws the rows and requests focus for the query field,
 * and a clicked row runs its command by id.
 */
#include "keyboard/CommandPaletteView.h"

#include "app_model/DesktopAppModel.h"
#include "design/Accessibility.h"
#include "design/AppFonts.h"
#include "design/AppHeroField.h"
#include "design/AppKeyboardHint.h"
#include "design/AppOverlayContainer.h"
#include "design/AppPalette.h"
#include "design/AppSectionLabel.h"
#include "design/AppSymbols.h"
#include "design/AppText.h"
#include "design/FocusableTextField.h"
#include "keyboard/PaletteRowList.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

DynamicColor captionColor() {
    return AppPalette::dynamic(AppPalette::srgb(0.486, 0.537, 0.62),
                               AppPalette::srgb(0.53, 0.57, 0.64));
}

} // namespace

QString CommandPaletteView::symbol() {
    return AppSymbols::commandSymbol();
}

CommandPaletteView::CommandPaletteView(DesktopAppModel &model, QWidget *parent)
    : OverlayPresenter(model, parent), model_(model) {
    setObjectName(QStringLiteral("overlay.commandPalette"));
    setAccessibleName(QStringLiteral("Command Palette"));
    setAccessibleRole(this, QAccessible::Dialog);

    query_ = new FocusableTextField;
    query_->setObjectName(QStringLiteral("overlay.commandPalette.query"));
    query_->setPlaceholder(QStringLiteral("Run a command"));
    query_->setFont(systemFont(22, QFont::Medium));
    // The field and the overlay share the model's one coordinator, so both work from the same
    // pending and current focus target.
    query_->setFocusCoordinator(&model.focusCoordinator());
    setFocusCoordinator(&model.focusCoordinator());
    query_->setFocusTarget(DesktopFocusTarget::commandPaletteQuery);
    // The bindings hold a guarded pointer, so once the model is gone a read gives an empty query
    // and an edit is dropped.
    const QPointer<DesktopAppModel> weak(&model);
    query_->setTextBinding({[weak] { return weak ? weak->commandQuery() : QString(); },
                            [weak](const QString &text) {
                                if (weak)
                                    weak->setCommandQuery(text);
                            }});
    query_->setOnMoveUp([this] { model_.moveActiveCommand(-1); });
    query_->setOnMoveDown([this] { model_.moveActiveCommand(1); });
    // Return runs whatever command the model holds as active, not the row under the pointer.
    query_->setOnConfirm([this] { model_.runActiveCommand(); });
    query_->setOnCancel([this] { model_.closeCommandPalette(true); });

    // Because the whole query is selected on focus, reopening with an old query lets the first
    // keystroke replace it.
    query_->setSelectsAllOnFocus(true);

    hero_ = new AppHeroField(symbol(), query_, new AppKeyboardHint(QStringLiteral("\u21B5")));
    auto *caption = new AppText(QStringLiteral("The first result should feel ready to execute."),
                                systemFont(13), captionColor());
    caption->setWordWrap(true);

    QWidget *header =
        cardHeader(new AppSectionLabel(QStringLiteral("Command Palette")), hero_, caption);
    rows_ = new PaletteRowList(
        [this](qsizetype position, const PaletteRowItem &) { select(position); });
    rows_->setListName(QStringLiteral("Commands"));
    container_ = placeCard({header, rows_}, width, [this] { model_.closeCommandPalette(true); });

    // Only the open flag decides visibility; the rows are rebuilt in appeared.
    connect(&model, &DesktopAppModel::commandPaletteOpenChanged, this,
            [this] { setOpen(model_.commandPaletteOpen()); });
    connect(&model, &DesktopAppModel::commandQueryChanged, this, [this] {
        query_->refresh();
        if (!isOpen())
            return;
        // In UI test mode each query change is recorded as an event carrying the query, before the
        // active command is synced.
        if (model_.environment().uiTestMode)
            model_.recordAutomationEvent(QStringLiteral("view:commandQuery:") +
                                         model_.commandQuery());
        model_.syncActiveCommandToQuery();
        refreshRows();
    });
    connect(&model, &DesktopAppModel::activeCommandIDChanged, this, [this] {
        if (isOpen())
            refreshRows();
    });
    connect(&model, &DesktopAppModel::activeFocusTargetChanged, this, [this] {
        hero_->setIsFocused(model_.activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery);
    });
    // What a command offers follows the rest of the model's state too.
    for (const auto signal :
         {&DesktopAppModel::modeChanged, &DesktopAppModel::selectedThreadIDChanged,
          &DesktopAppModel::threadsChanged, &DesktopAppModel::composerDraftChanged,
          &DesktopAppModel::accountsChanged, &DesktopAppModel::undoStateChanged}) {
        // These changes rebuild the rows only while the palette is open; a closed palette catches
        // up in appeared or prepare.
        connect(&model, signal, this, [this] {
            if (isOpen())
                refreshRows();
        });
    }
    setOpen(model.commandPaletteOpen());
}

// The field shows the query before the active command is synced to it; focus is requested after
// the rows are drawn.
void CommandPaletteView::appeared() {
    query_->refresh();
    model_.syncActiveCommandToQuery();
    refreshRows();
    model_.requestFocus(DesktopFocusTarget::commandPaletteQuery);
}

void CommandPaletteView::prepare() {
    // As the next opening will show it: its first command highlighted.
    if (!isOpen())
        refreshRows(true);
    OverlayPresenter::prepare();
}

void CommandPaletteView::refreshRows(bool firstActive) {
    shown_ = model_.filteredCommands();
    std::optional<QString> active = model_.activeCommandID();
    // Example: with the filtered commands archive and reply and firstActive set, archive is
    // highlighted even if the model's active id is reply. An empty list leaves the model's id,
    // with no rows to mark.
    if (firstActive && !shown_.isEmpty())
        active = rawValue(shown_.first().id);
    QList<PaletteRowItem> rows;
    rows.reserve(shown_.size());
    for (const ShortcutCommand &command : shown_)
        rows.append(PaletteRowItem::command(command, active && *active == rawValue(command.id)));
    rows_->setRows(rows);
}

void CommandPaletteView::select(qsizetype position) {
    // A row clicked runs as Return on it would: on the conversation the palette was opened for,
    // putting away what the command would open beneath.
    if (position < shown_.size())
        model_.runPaletteCommand(rawValue(shown_.at(position).id));
}

} // namespace kestrevale
