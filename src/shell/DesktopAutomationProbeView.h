#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLabel;

namespace kestrevale {

class DesktopAppModel;
class DeferredSync;

// The UI-test window onto the model's interaction state: eleven practically invisible labels in
// the top-leading corner, each named by its probe identifier and showing one value as its text.
// UI tests find them by name and read the text. They never take a click or a hover.
class DesktopAutomationProbeView final : public QWidget {
    Q_OBJECT
public:
    using ProbeValue = QPair<QString, QString>;

    static constexpr const char *rootIdentifier = "automation.root";
    static constexpr const char *rootLabel = "UI automation probes";

    explicit DesktopAutomationProbeView(DesktopAppModel &model, QWidget *parent = nullptr);

    // Every probe's identifier and the value it shows for `model`, in order.
    static QList<ProbeValue> values(const DesktopAppModel &model);

    // The label of one probe; none for an unknown identifier.
    QLabel *probe(const QString &identifier) const;
    void sync();

private:
    DesktopAppModel &model_;
    QList<QLabel *> labels_;
    DeferredSync *viewSync_;
};

} // namespace kestrevale
