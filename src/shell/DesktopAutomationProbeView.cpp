/*
 * Exposes the model's interaction state to UI tests through hidden labels. values() builds
 * identifier and text pairs from the model, and the constructor makes one label per identifier in
 * the same order. sync copies each value into the label at the same index, so labels_ and values()
 * must stay aligned. The model's change signals drive sync through viewSync_.
 */
#include "shell/DesktopAutomationProbeView.h"

#include "app_model/DesktopAppModel.h"
#include "model/Json.h"
#include "model/WorkspaceEnumerations.h"
#include "workspace/shell/DeferredSync.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// An absent value shows as the literal text none.
QString orNone(const std::optional<QString> &value) {
    return value ? *value : QStringLiteral("none");
}

// This order fixes both the label order and which entry of values() each label shows, so it must
// match the list built in values().
const QStringList probeIdentifiers{
    QStringLiteral("automation.focusOwner"),          QStringLiteral("automation.selectedThread"),
    QStringLiteral("automation.inboxReady"),          QStringLiteral("automation.overlayState"),
    QStringLiteral("automation.lastKeyEvent"),        QStringLiteral("automation.lastKeyRoute"),
    QStringLiteral("automation.mailboxRailState"),    QStringLiteral("automation.activeCommand"),
    QStringLiteral("automation.commandPaletteQuery"), QStringLiteral("automation.composerBodyText"),
    QStringLiteral("automation.recentEvents"),
};

} // namespace

QList<DesktopAutomationProbeView::ProbeValue>
DesktopAutomationProbeView::values(const DesktopAppModel &model) {
    const std::optional<Draft> &draft = model.composerDraft();
    // One entry per identifier, in the same order. The rail probe shows visible or hidden from
    // navRailExpanded, and the composer probe shows the draft's plain body or none.
    const QStringList shown{
        model.automationFocusState(),
        orNone(model.selectedThreadID()),
        model.automationMailboxState(),
        model.automationOverlayState(),
        model.automationLastKeyEventState(),
        model.automationLastKeyRouteState(),
        model.navRailExpanded() ? QStringLiteral("visible") : QStringLiteral("hidden"),
        orNone(model.activeCommandID()),
        model.automationCommandQuery(),
        draft ? draft->plainTextBody : QStringLiteral("none"),
        model.automationRecentEventsState(),
    };
    QList<ProbeValue> result;
    result.reserve(probeIdentifiers.size());
    for (qsizetype index = 0; index < probeIdentifiers.size(); ++index)
        result.append({probeIdentifiers[index], shown[index]});
    return result;
}

DesktopAutomationProbeView::DesktopAutomationProbeView(DesktopAppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), viewSync_(new DeferredSync([this] { sync(); }, this)) {
    setObjectName(QString::fromLatin1(rootIdentifier));
    setAccessibleName(QString::fromLatin1(rootLabel));
    // The probes never take a click or the focus away from the interface beneath them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(2);
    // The fixed size constraint shrinks the view to its contents: eleven 1-pixel labels, ten
    // 2-pixel gaps and 1-pixel margins give about 3 by 33 pixels.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // A 1-pixel font, transparent text and a 1x1 size keep each label out of sight, while its text
    // stays reachable through its object name.
    QFont tiny = font();
    tiny.setPixelSize(1);
    QPalette clear = palette();
    clear.setColor(QPalette::WindowText, Qt::transparent);
    for (const QString &identifier : probeIdentifiers) {
        auto *label = new QLabel(this);
        label->setObjectName(identifier);
        label->setTextFormat(Qt::PlainText);
        label->setFont(tiny);
        label->setPalette(clear);
        label->setFixedSize(1, 1);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label, 0, Qt::AlignLeft);
        labels_.append(label);
    }

    // Each listed change signal reaches viewSync_, which was built to call sync(). The direct
    // sync() call after it fills the labels before any signal fires.
    viewSync_->follow(
        &model, &DesktopAppModel::activeFocusTargetChanged,
        &DesktopAppModel::selectedThreadIDChanged, &DesktopAppModel::authResolvedChanged,
        &DesktopAppModel::sessionChanged, &DesktopAppModel::visibleThreadsChanged,
        &DesktopAppModel::commandPaletteOpenChanged, &DesktopAppModel::actionPromptKindChanged,
        &DesktopAppModel::automationLastKeyEventStateChanged,
        &DesktopAppModel::automationLastKeyRouteStateChanged,
        &DesktopAppModel::navRailExpandedChanged, &DesktopAppModel::activeCommandIDChanged,
        &DesktopAppModel::commandQueryChanged, &DesktopAppModel::composerDraftChanged,
        &DesktopAppModel::automationRecentEventsStateChanged);
    sync();
}

QLabel *DesktopAutomationProbeView::probe(const QString &identifier) const {
    for (QLabel *label : labels_) {
        if (label->objectName() == identifier)
            return label;
    }
    return nullptr;
}

void DesktopAutomationProbeView::sync() {
    const QList<ProbeValue> current = values(model_);
    for (qsizetype index = 0; index < current.size(); ++index) {
        QLabel *const label = labels_[index];
        // Unchanged values are left alone, so a resync touches only the labels whose value
        // changed.
        if (label->text() != current[index].second) {
            label->setText(current[index].second);
            // Screen readers and UI tests read the value as the element's name.
            label->setAccessibleName(current[index].second);
        }
    }
}

} // namespace kestrevale
