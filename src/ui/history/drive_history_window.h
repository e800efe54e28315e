#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "drives/drive.h"
#include "drives/history_summary.h"
#include "platform/drive_history.h"
#include "platform/history_keeper.h"
#include "ui/history/history_link.h"

class QComboBox;
class QLabel;

namespace quarvelin {

class DriveHistoryPlot;

// The drive whose history is shown.
struct DriveHistoryTarget {
  std::string key;    // its history key (DriveHistoryKey)
  QString driveName;  // "C: (/)", as the drive list names it
  int warningLevel = 90;
};

// The target for a surveyed drive: its history key and its caption ("C: (/)").
DriveHistoryTarget HistoryTargetOf(const Drive& drive, int warningLevel);

// "Drive History": one drive's used space over the last 6 hours, day, week, month or year, the
// warning level and the forecast to the moment it is full, with the same in words for screen
// readers ("Used 70 % now, 64 % a week ago; full in about 3 days"), and the reading of the sample
// under the plot's cursor. It opens on the span the user chose last while the program runs, else
// on the shortest that shows the whole history (asking for the year and showing the part that
// span covers). It asks the history for the span's samples when it opens and when the span
// changes, and shows them when they come; it makes no OS call of its own. Esc closes it.
class DriveHistoryWindow : public QWidget {
 public:
  DriveHistoryWindow(HistoryLink& history, DriveHistoryTarget target, QWidget* parent = nullptr);

  void ShowSpan(HistorySpan span);
  // Asks the history again for the chosen span.
  void Reload();
  QString Summary() const;
  HistorySpan Span() const { return span_; }
  DriveHistoryPlot& Plot() { return *plot_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TakeSeries();
  void Show(HistorySeries series);

  HistoryLink& history_;
  DriveHistoryTarget target_;
  void ShowSpanChoice(HistorySpan span);

  HistorySpan span_ = HistorySpan::kWeek;
  bool fitting_ = false;     // the span is chosen to fit the history when it comes
  std::uint64_t asked_ = 0;  // the ticket of the series awaited, 0 when none
  HistorySpan askedSpan_ = HistorySpan::kWeek;
  QComboBox* spans_;
  DriveHistoryPlot* plot_;
  QLabel* summary_;
  QLabel* reading_;
};

// Opens the window for a drive beside the owner, as a window of its own deleted when closed.
DriveHistoryWindow* OpenDriveHistory(QWidget* owner, HistoryLink& history, DriveHistoryTarget target);

// The details pane's line for a drive: "At this rate full in about 3 days", "Not filling up",
// "Too little history yet".
QString DriveForecastPaneText(DriveHistory& history, const std::string& key);

}  // namespace quarvelin
