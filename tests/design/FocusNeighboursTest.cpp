// The coordinator as its neighbours use it: a stand-in for the app model's focus service (it
// requests focus and follows the focus-change callback) and one for the thread table (it
// registers itself as the thread list and reports its own focus changes). The real model and
// table wire themselves in the same way.
#include "design/FocusableTextField.h"
#include "design/WindowFocusCoordinator.h"

#include "FocusTestWindow.h"

#include <QPointer>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrevale;
using kestrevale::testing::FocusTestWindow;

namespace focus_neighbours_test {

class ModelStandIn : public QObject {
public:
    ModelStandIn() {
        QPointer<ModelStandIn> self = this;
        focusCoordinator.setOnFocusChange([self](std::optional<DesktopFocusTarget> target) {
            if (!self)
                return;
            self->activeFocusTarget = target;
            self->events.append("focus:" + (target ? rawValue(*target) : QStringLiteral("none")));
            if (target)
                self->zone = focusedZone(*target);
        });
    }

    void requestFocus(DesktopFocusTarget target) {
        zone = focusedZone(target);
        events.append("model:requestFocus:" + rawValue(target));
        focusCoordinator.requestFocus(target);
    }

    WindowFocusCoordinator focusCoordinator;
    std::optional<DesktopFocusTarget> activeFocusTarget;
    FocusedZone zone = FocusedZone::threadList;
    QStringList events;
};

class ThreadTableStandIn : public QTableView {
public:
    using QTableView::QTableView;
    ~ThreadTableStandIn() override {
        if (coordinator)
            coordinator->unregister(DesktopFocusTarget::threadList, this);
    }

    void updateTable() {
        if (coordinator)
            coordinator->registerInput(DesktopFocusTarget::threadList, this);
    }

    QPointer<WindowFocusCoordinator> coordinator;

protected:
    void focusInEvent(QFocusEvent *event) override {
        QTableView::focusInEvent(event);
        if (coordinator)
            coordinator->noteFocusBegan(DesktopFocusTarget::threadList);
    }
    void focusOutEvent(QFocusEvent *event) override {
        QTableView::focusOutEvent(event);
        if (coordinator && coordinator->currentTarget() == DesktopFocusTarget::threadList)
            coordinator->syncCurrentTargetWithFirstResponder();
    }
};

TEST(FocusNeighbours, ModelMovesFocusBetweenTheTableAndAPaletteThatOpensLater) {
    ModelStandIn model;
    model.focusCoordinator.setRetryInterval(std::chrono::milliseconds(0));
    auto window = std::make_unique<FocusTestWindow>();
    auto *table = window->add<ThreadTableStandIn>();
    table->coordinator = &model.focusCoordinator;
    table->updateTable();
    ASSERT_TRUE(window->showActive());
    table->clearFocus();
    model.events.clear();

    model.requestFocus(DesktopFocusTarget::threadList);
    QTRY_COMPARE(model.activeFocusTarget, DesktopFocusTarget::threadList);
    EXPECT_TRUE(table->hasFocus());

    // Opening the palette asks for its query before the query field exists.
    model.requestFocus(DesktopFocusTarget::commandPaletteQuery);
    EXPECT_EQ(model.zone, FocusedZone::commandPalette);
    auto *query = new FocusableTextField(window.get());
    query->setFocusCoordinator(&model.focusCoordinator);
    query->setFocusTarget(DesktopFocusTarget::commandPaletteQuery);
    window->layout()->addWidget(query);
    query->show();
    QTRY_COMPARE(model.activeFocusTarget, DesktopFocusTarget::commandPaletteQuery);

    // Closing the palette leaves focus nowhere until the model asks again.
    delete query;
    EXPECT_EQ(model.activeFocusTarget, std::nullopt);
    EXPECT_EQ(model.zone, FocusedZone::commandPalette);
    EXPECT_EQ(model.events, QStringList({"model:requestFocus:threadList", "focus:threadList",
                                         "model:requestFocus:commandPaletteQuery",
                                         "focus:commandPaletteQuery", "focus:none"}));
}

} // namespace focus_neighbours_test
