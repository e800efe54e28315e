#pragma once

#include <QAccessible>

namespace quarvelin {

// Qt's accessibility factory for ReportList: the list as a table of cells, headers first, in the
// order Qt's item views number them in their accessibility events. A row's first cell is named by
// the row's reading where one is set, the others by their trimmed texts with the reading as their
// description; a cell's one action is the list's click on its row. Nothing else (no "Toggle").
QAccessibleInterface* MakeReportListAccessible(const QString& className, QObject* object);

}  // namespace quarvelin
