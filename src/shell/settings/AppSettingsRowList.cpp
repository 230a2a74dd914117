/*
 * Stacks the given rows without spacing in a new widget that has no parent; the caller must place
 * the returned widget.
 */
#include "shell/settings/AppSettingsRowList.h"

#include "shell/settings/AppSettingsDivider.h"

#include <QVBoxLayout>

namespace kestrevale {

QWidget *settingsRowList(const QList<QWidget *> &rows) {
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // A divider goes before every row but the first, so n rows get n − 1 dividers, and an
        // empty list gives an empty widget.
        if (index > 0)
            column->addWidget(new AppSettingsDivider);
        column->addWidget(rows[index]);
    }
    return list;
}

} // namespace kestrevale
