#include "shell/RootView.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppBackdrop.h"
#include "design/AppChromeWorkbenchBackground.h"
#include "design/AppEmptyStateView.h"
#include "design/AppShadow.h"
#include "design/KeyboardOwner.h"
#include "design/WindowFocusCoordinator.h"
#include "keyboard/OverlayPresenter.h"
#include "shell/DesktopAutomationProbeView.h"
#include "shell/UndoToastView.h"
#include "shell/UpdateDialogView.h"
#include "workspace/shell/DeferredSync.h"

#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kestrevale {

RootView::RootView(DesktopAppModel &model, WindowChromeController &chrome, ShellViewFactories views,
                   QWidget *parent)
    : QWidget(parent), model_(model), chrome_(chrome), views_(std::move(views)),
      backdrop_(new AppBackdrop(this)), workbench_(new AppChromeWorkbenchBackground(this)),
      keyboardOwner_(new KeyboardOwner(
          *this, &model.focusCoordinator(), [this] { return keyboardHome(); }, this)),
      viewSync_(new DeferredSync([this] { applyModel(); }, this)) {
    setObjectName(QStringLiteral("shell.root"));
    nextPiece_.setSingleShot(true);
    nextPiece_.setInterval(0);
    connect(&nextPiece_, &QTimer::timeout, this, &RootView::prepareNextPiece);
    if (model.environment().uiTestMode)
        probes_ = new DesktopAutomationProbeView(model, this);
    viewSync_->follow(
        &model, &DesktopAppModel::authResolvedChanged, &DesktopAppModel::sessionChanged,
        &DesktopAppModel::undoStateChanged, &DesktopAppModel::commandPaletteOpenChanged,
        &DesktopAppModel::actionPromptKindChanged, &DesktopAppModel::updateDialogOpenChanged,
        &DesktopAppModel::availableUpdateChanged);
    sync();
}

RootView::~RootView() = default;

QWidget *RootView::keyboardHome() const {
    if (page_ != RootPage::workspace || !pageWidget_)
        return nullptr;
    if (model_.openThreadID()) {
        for (QWidget *reader :
             pageWidget_->findChildren<QWidget *>(QStringLiteral("inbox.reader"))) {
            if (reader->isVisible())
                return reader;
        }
        return nullptr;
    }
    return model_.focusCoordinator().registeredInput(DesktopFocusTarget::threadList);
}

OverlayPresenter *RootView::preparedPalette() const {
    return palette_;
}

bool RootView::showsWorkbenchBackground() const {
    return workbench_->isVisibleTo(this);
}

void RootView::sync() {
    viewSync_->syncNow();
}

void RootView::applyModel() {
    syncPage();
    syncUndoToast();
    syncOverlay();
    restack();
    placeLayers();
}

void RootView::installKeyRouter(QWidget &window, EventMonitor::CommandsProvider commands) {
    if (keyRouter_)
        return;
    EventMonitor::Inputs inputs;
    // Decided at each press by the overlay the model has open, not the one the next sync shows.
    inputs.commands = [this, commands = std::move(commands)] {
        return commands && rootServesCatalogKeys(page_, modelOverlay()) ? commands()
                                                                        : QList<ShortcutCommand>();
    };
    // Read at each press, so a change between the two strokes of a sequence keeps the first.
    inputs.context = [this] { return ShortcutContext{model_.focusedZone(), model_.mode()}; };
    inputs.onObservedEvent = [this](const QString &text) { noteObservedKeyEvent(text); };
    inputs.onResolvedEvent = [this](const QString &text) { noteResolvedKeyEvent(text); };
    inputs.onTyped = [this] { model_.focusCoordinator().noteTyped(); };
    inputs.onAct = [this] { model_.focusCoordinator().noteUserAct(); };
    inputs.focus = &model_.focusCoordinator();
    inputs.onKeysNotTaken = [this](int keys) {
        model_.setStatusMessage(
            keys == 1 ? QStringLiteral("The key typed as the field opened was not taken; type it "
                                       "again.")
                      : QStringLiteral("The %1 keys typed as the field opened were not taken; "
                                       "type them again.")
                            .arg(keys));
    };
    keyRouter_ = new EventMonitor(window, std::move(inputs), this);
}

void RootView::noteObservedKeyEvent(const QString &text) {
    if (!model_.environment().uiTestMode)
        return;
    model_.setAutomationLastKeyEventState(text);
    model_.recordAutomationEvent(text);
}

void RootView::noteResolvedKeyEvent(const QString &text) {
    if (!model_.environment().uiTestMode)
        return;
    model_.setAutomationLastKeyRouteState(text);
    model_.recordAutomationEvent(text);
}

void RootView::retire(QWidget *widget) {
    // A layer may be replaced from inside its own click handler: it leaves the screen now and is
    // deleted once that handler has returned.
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

QWidget *RootView::makePage(RootPage page) {
    switch (page) {
    case RootPage::loading:
        return new AppEmptyStateView(QString::fromLatin1(loadingTitle),
                                     QString::fromLatin1(loadingMessage),
                                     QString::fromLatin1(loadingSymbol));
    case RootPage::signIn:
        return views_.signIn ? views_.signIn(model_) : nullptr;
    case RootPage::workspace:
        return views_.workspace ? views_.workspace(model_, chrome_) : nullptr;
    }
    return nullptr;
}

QWidget *RootView::makeOverlay(RootOverlay overlay) {
    switch (overlay) {
    case RootOverlay::none:
        return nullptr;
    case RootOverlay::commandPalette:
        return views_.commandPalette ? views_.commandPalette(model_) : nullptr;
    case RootOverlay::actionPrompt:
        return views_.actionPrompt ? views_.actionPrompt(model_) : nullptr;
    case RootOverlay::updateDialog:
        return new UpdateDialogView(model_, *model_.availableUpdate());
    }
    return nullptr;
}

void RootView::syncPage() {
    const RootPage page = rootPage(model_.authResolved(), model_.requiresAuthentication());
    const bool workbench = rootUsesWorkbenchBackground(page);
    workbench_->setVisible(workbench);
    backdrop_->setVisible(!workbench);
    if (pageBuilt_ && page == page_)
        return;
    page_ = page;
    pageBuilt_ = true;
    retire(pageWidget_);
    pageWidget_ = makePage(page);
    if (pageWidget_) {
        pageWidget_->setParent(this);
        pageWidget_->setGeometry(rect());
        pageWidget_->show();
        // The workspace takes the first focus itself, before Qt hands it to whatever comes first.
        if (pageWidget_->focusPolicy() != Qt::NoFocus)
            pageWidget_->setFocus(Qt::OtherFocusReason);
        if (page == RootPage::workspace && preparedPieces_ < 0)
            pageWidget_->installEventFilter(this);
    }
}

bool RootView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == pageWidget_ && event->type() == QEvent::Paint && preparedPieces_ < 0) {
        // The workspace is on screen: what its first keys open is built from the next idle turn.
        pageWidget_->removeEventFilter(this);
        preparedPieces_ = 0;
        nextPiece_.start();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Lays `overlay` out as it is shown and hides it again, and gives the parts that paint it: its
// shown children and the shadow casters of it that are layers of their own. A hidden overlay is
// not laid out as a shown one is. Shown and hidden over the window, it would have the window
// repaint all it covered: it is laid out on the stage.
QList<QPointer<QWidget>> layOutAhead(QWidget &overlay) {
    overlay.show();
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<QPointer<QWidget>> parts;
    for (QWidget *child : overlay.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            parts.append(child);
    }
    if (QWidget *parent = overlay.parentWidget()) {
        for (AppShadowCaster *caster :
             parent->findChildren<AppShadowCaster *>(Qt::FindDirectChildrenOnly)) {
            if (caster->target() == &overlay)
                parts.append(caster);
        }
    }
    overlay.hide();
    return parts;
}

// The height of the band of a part painted ahead in one turn: a part's first painting (glyphs,
// text layouts, shadows) can take several frames when done whole.
constexpr int bandHeight = 48;

} // namespace

void RootView::paintAheadInBands(QWidget &overlay, bool ofPalette) {
    for (const QPointer<QWidget> &part : layOutAhead(overlay)) {
        for (int top = 0; top < part->height(); top += bandHeight)
            bands_.append({part,
                           QRect(0, top, part->width(), std::min(bandHeight, part->height() - top)),
                           ofPalette});
    }
}

void RootView::paintBand(const Band &band) {
    // Painted once off screen: what a first painting computes is then at hand when the part is
    // first shown.
    if (!band.part || band.area.isEmpty())
        return;
    QImage image(band.area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    band.part->render(&image, QPoint(), QRegion(band.area));
}

QWidget &RootView::stage() {
    if (!stage_) {
        // A part of this window that lies wholly outside it: what is shown and hidden there is
        // laid out as anywhere in the window, while what it marks for repainting is clipped
        // away. Inputs shown there still belong to this window's focus.
        stage_ = std::make_unique<QWidget>(this);
        stage_->setGeometry(QRect(QPoint(-width() - 1, 0), size()));
        stage_->show();
    }
    return *stage_;
}

void RootView::prepareNextPiece() {
    if (page_ != RootPage::workspace)
        return;
    // Each piece fits in one turn; a piece whose overlay is open meanwhile is left out.
    const bool paletteClosed = overlay_ != RootOverlay::commandPalette;
    if (!bands_.isEmpty()) {
        const Band band = bands_.takeFirst();
        if (!band.ofPalette || (palette_ && paletteClosed))
            paintBand(band);
        nextPiece_.start();
        return;
    }
    switch (preparedPieces_++) {
    case 0:
        if (!palette_ && views_.commandPalette) {
            QWidget *widget = views_.commandPalette(model_);
            palette_ = qobject_cast<OverlayPresenter *>(widget);
            if (!palette_) {
                delete widget;
                break;
            }
            palette_->setParent(this);
            palette_->setGeometry(rect());
        }
        break;
    case 1:
        if (palette_ && paletteClosed)
            palette_->prepare();
        break;
    case 2:
        // Laid out on the stage and back here hidden, within this turn.
        if (palette_ && paletteClosed) {
            palette_->setParent(&stage());
            palette_->setGeometry(stage_->rect());
            paintAheadInBands(*palette_, true);
            palette_->setParent(this);
            palette_->setGeometry(rect());
        }
        break;
    case 3:
        // The toast itself, laid out and painted on the stage and kept here hidden for the
        // first undoable action.
        if (!undoToast_) {
            undoToast_ = makeUndoToast(QStringLiteral("archive"), &stage());
            undoToast_->setGeometry(undoToast_->placement(size()));
            paintAheadInBands(*undoToast_, false);
            // Its bands are painted in the turns that follow, here, hidden.
            undoToast_->setParent(this);
            undoToast_->setGeometry(undoToast_->placement(size()));
        }
        break;
    case 4:
        if (overlay_ != RootOverlay::actionPrompt && views_.actionPrompt) {
            std::unique_ptr<QWidget> prompt(views_.actionPrompt(model_));
            if (prompt) {
                prompt->setParent(&stage());
                prompt->setGeometry(stage_->rect());
                if (auto *presenter = qobject_cast<OverlayPresenter *>(prompt.get()))
                    presenter->prepare();
                paintAheadInBands(*prompt, false);
                // Kept only to be painted: it must not follow the model meanwhile, or it would
                // open itself beside the prompt the user opens.
                QObject::disconnect(&model_, nullptr, prompt.get(), nullptr);
                for (QObject *part : prompt->findChildren<QObject *>())
                    QObject::disconnect(&model_, nullptr, part, nullptr);
                heldAhead_.push_back(std::move(prompt));
            }
        }
        break;
    default:
        heldAhead_.clear();
        stage_.reset();
        preparedAhead_ = true;
        return;
    }
    nextPiece_.start();
}

void RootView::syncUndoToast() {
    const std::optional<UndoState> &undo = model_.undoState();
    if (!undo) {
        if (undoToast_)
            undoToast_->hide();
        return;
    }
    if (!undoToast_)
        undoToast_ = makeUndoToast(undo->operationLabel, this);
    undoToast_->setOperationLabel(undo->operationLabel);
    if (undoToast_->isHidden()) {
        undoToast_->setGeometry(undoToast_->placement(size()));
        undoToast_->show();
    }
}

UndoToastView *RootView::makeUndoToast(const QString &operationLabel, QWidget *parent) {
    // The undo runs as a task of its own; the model clears the state, and the toast hides.
    return new UndoToastView(
        operationLabel, [this] { model_.undoLastAction(); }, parent);
}

RootOverlay RootView::modelOverlay() const {
    return rootOverlay(model_.commandPaletteOpen(), model_.actionPromptKind().has_value(),
                       model_.updateDialogOpen(), model_.availableUpdate().has_value());
}

void RootView::syncOverlay() {
    const RootOverlay overlay = modelOverlay();
    // A different release while the dialog shows gets a fresh dialog.
    const bool releaseChanged =
        overlay == RootOverlay::updateDialog && overlayWidget_ &&
        overlayWidget_->property("release").toString() != model_.availableUpdate()->version;
    if (overlay == overlay_ && !releaseChanged)
        return;
    overlay_ = overlay;
    // The palette opens far more often than anything else here and looks the same every time: it
    // stays built, and hides itself once the model has closed it.
    if (overlayWidget_ != palette_)
        retire(overlayWidget_);
    overlayWidget_ = nullptr;
    if (overlay == RootOverlay::commandPalette && palette_) {
        // Shown here rather than left to itself, so the restack that follows lays the probes
        // over it again.
        overlayWidget_ = palette_;
        palette_->show();
        return;
    }
    overlayWidget_ = makeOverlay(overlay);
    if (overlayWidget_) {
        if (overlay == RootOverlay::commandPalette)
            palette_ = qobject_cast<OverlayPresenter *>(overlayWidget_.data());
        if (overlay == RootOverlay::updateDialog)
            overlayWidget_->setProperty("release", model_.availableUpdate()->version);
        overlayWidget_->setParent(this);
        overlayWidget_->setGeometry(rect());
        overlayWidget_->show();
    }
}

void RootView::restack() {
    // Raising or lowering a layer marks everything it covers for repainting, even when it was
    // in its place already: only a layer out of its place moves, so a change of one layer (the
    // toast coming, the palette going) repaints that layer and not the whole window.
    const auto place = [this](const QWidget *layer) { return children().indexOf(layer); };
    if (place(backdrop_) != 0 || place(workbench_) != 1) {
        workbench_->lower();
        backdrop_->lower();
    }
    // Back to front from here on; once one has moved to the front, every later one follows it.
    const QWidget *below = workbench_;
    bool moved = false;
    for (QWidget *layer : {pageWidget_.data(), static_cast<QWidget *>(undoToast_.data()),
                           overlayWidget_.data(), static_cast<QWidget *>(probes_)}) {
        if (!layer)
            continue;
        if (moved || place(layer) < place(below)) {
            layer->raise();
            moved = true;
        }
        below = layer;
    }
}

void RootView::placeLayers() {
    const QRect all = rect();
    backdrop_->setGeometry(all);
    workbench_->setGeometry(all);
    if (pageWidget_)
        pageWidget_->setGeometry(all);
    if (overlayWidget_)
        overlayWidget_->setGeometry(all);
    if (undoToast_)
        undoToast_->setGeometry(undoToast_->placement(size()));
    if (probes_) {
        probes_->adjustSize();
        probes_->move(0, 0);
    }
}

void RootView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeLayers();
}

} // namespace kestrevale
