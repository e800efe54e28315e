// The drive list refresh: one pass over the drives rewrites the drive list, FixedTotals, the TOTAL
// row with its hint and the details panel.
#include <QHashFunctions>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "drives/drive.h"
#include "drives/full_drive_alerts.h"
#include "drives/size_texts.h"
#include "ui/controls/handler_guard.h"
#include "ui/controls/utf8_text.h"
#include "ui/main/drive_row_texts.h"
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

// A row greyed, or drawn as usual again; its items change only when this differs.
void ShowGreyed(ReportList& list, int row, bool greyed) {
  QTreeWidgetItem* item = list.topLevelItem(row);
  if (item == nullptr || item->data(0, Qt::ForegroundRole).isValid() == greyed) return;
  for (int column = 0; column < list.columnCount(); ++column)
    item->setData(column, Qt::ForegroundRole, greyed ? QVariant(QColor(128, 128, 128)) : QVariant());
}

// Restarts the refresh timer when the pass ends, also when it ends by an error.
class RefreshTimerPause {
 public:
  explicit RefreshTimerPause(Timer& timer) : timer_(timer) { timer_.Stop(); }
  ~RefreshTimerPause() { timer_.Start(); }
  RefreshTimerPause(const RefreshTimerPause&) = delete;
  RefreshTimerPause& operator=(const RefreshTimerPause&) = delete;

 private:
  Timer& timer_;
};

}  // namespace

void RefreshNow(TForm1& form) {
  RefreshTimerPause pause(*form.Timer_Refresh);
  form.RefreshData();
}

void TForm1::RefreshData() {
  if (!Timer1->Enabled()) SetClientHeight(flags_.detailsShown ? kOpenClientHeight : kClosedClientHeight);

  CollectDrives(machine_.drives, drives_, false, false);
  LeaveOutHiddenDrives();
  driveLevels_.resize(drives_.size());
  for (std::size_t i = 0; i < drives_.size(); ++i) driveLevels_[i] = LevelOf(drives_[i]);
  fixedTotals_ = SumFixedDrives(drives_).totals;
  {
    ListUpdate update(*ListView1);
    if (!RowsFollowDrives()) RebuildRows();
    if (!drives_.empty()) SettleSelection();
    for (std::size_t i = 0; i < drives_.size(); ++i) RefreshRow(static_cast<int>(i), drives_[i]);
  }
  if (!drives_.empty() && ListView2->Selected(0)) FillTotalsPanel();
  RefreshTotalsRow();
  TellFullDrives();
  ReportMeasuringFailure();
}

// The rows stand for the drives of this pass, one for one and in order.
bool TForm1::RowsFollowDrives() const {
  if (rowIdentities_.size() != drives_.size() || ListView1->RowCount() != static_cast<int>(drives_.size()))
    return false;
  for (std::size_t i = 0; i < drives_.size(); ++i)
    if (rowIdentities_[i] != drives_[i].identity) return false;
  return true;
}

// A drive has come or gone: the list is made anew, which loses the selection.
void TForm1::RebuildRows() {
  ListView1->Clear();
  rowIdentities_.clear();
  for (const Drive& drive : drives_) {
    ListView1->AddRow(QString());
    rowIdentities_.push_back(drive.identity);
  }
}

// The first pass selects the first drive and, once it is shown, asks for the forecasts the history
// holds; later a list without a selection gets it back, unless the TOTAL row holds it, which no
// drive row then shares.
void TForm1::SettleSelection() {
  if (flags_.firstRefresh) {
    ListView1->SetSelected(0, true);
    Timer_Refresh->SetInterval(TrackBar1->Position());  // a stored refresh speed takes effect here
    QTimer::singleShot(0, this, [this] { AskStartForecasts(); });
    flags_.firstRefresh = false;
  }
  if (ListView1->SelectedCount() == 0 && ListView2->SelectedCount() == 0) ListView1->SetSelected(0, true);
  if (!ListView2->Selected(0)) return;
  for (int row = 0; row < ListView1->RowCount(); ++row) ListView1->SetSelected(row, false);
}

// Tells the user once, after the pass, why no drive can be measured; again only after the
// drives could be measured in between.
void TForm1::ReportMeasuringFailure() {
  const std::string failure = machine_.drives.MeasuringFailure();
  if (failure.empty() || measuringFailureShown_) {
    measuringFailureShown_ = !failure.empty();
    return;
  }
  measuringFailureShown_ = true;
  const QString message = QStringLiteral("The drives cannot be measured: ") + Utf8Text(failure);
  QMetaObject::invokeMethod(
      this, [message] { ShowErrorBox(message); }, Qt::QueuedConnection);
}

void TForm1::RefreshRow(int row, const Drive& drive) {
  const std::int64_t typeCode = drive.type.code;
  const QString caption = Utf8Text(drive.Caption());
  ListView1->SetCaption(row, caption);
  ListView1->SetSubItem(row, 0, Utf8Text(SizeCellText(drive.totalKb)));
  ListView1->SetSubItem(row, 1, Utf8Text(SizeCellText(drive.freeKb)));
  ListView1->SetIconIndex(row, IconIndexOfType(typeCode));
  // Screen readers get the whole row in words, made afresh only when what it says has changed.
  const std::string_view forecast = FillingForecastOf(drive);
  const std::size_t readingKey =
      qHashMulti(0, caption, typeCode, drive.totalKb, drive.freeKb, QByteArrayView(forecast));
  ListView1->SetRowReading(row, readingKey, [&] {
    return Utf8Text(DriveRowReading(caption.toStdString(), typeCode, drive.totalKb, drive.freeKb, forecast));
  });
  ShowGreyed(*ListView1, row, showHidden_ && HiddenByUser(drive));
  if (ListView1->Selected(row) && !ListView2->Selected(0)) {
    const int type = static_cast<int>(std::clamp<std::int64_t>(typeCode, INT32_MIN, INT32_MAX));
    FillDrivePanel(caption, type, drive.volumeFileSystem, drive.serial, drive.totalKb, drive.freeKb,
                   driveLevels_[static_cast<std::size_t>(row)], FilesUsedPercent(drive.inodes));
    ShowDriveNotes(drive);
  }
}

// A drive the user hid leaves the list, the TOTAL row and the notifications; the letters of the
// others stay as they are. With Show Hidden Drives it stays, greyed.
void TForm1::LeaveOutHiddenDrives() {
  if (showHidden_ || !drivePreferences_.AnyHidden()) return;
  std::erase_if(drives_, [this](const Drive& drive) { return HiddenByUser(drive); });
}

const Drive* TForm1::SelectedDrive() const {
  const int row = ListView1->SelectedRow();
  if (row < 0 || static_cast<std::size_t>(row) >= drives_.size() || !RowsFollowDrives()) return nullptr;
  return &drives_[static_cast<std::size_t>(row)];
}

void TForm1::RefreshTotalsRow() {
  {
    ListUpdate update(*ListView2);
    ListView2->SetSubItem(0, 0, Utf8Text(MbText(fixedTotals_.totalKB)));
    ListView2->SetSubItem(0, 1, Utf8Text(MbText(fixedTotals_.freeKB)));
    const std::size_t readingKey =
        qHashMulti(0, fixedTotals_.totalKB, fixedTotals_.freeKB, fixedTotals_.utilizationPercent);
    ListView2->SetRowReading(0, readingKey, [this] { return Utf8Text(TotalsRowReading(fixedTotals_)); });
  }
  ListView2->SetHint(Utf8Text(TotalsHint(fixedTotals_)));
}

void TForm1::FormShow(QObject*) { RefreshData(); }

void TForm1::Timer_RefreshTimer(QObject*) { RefreshNow(*this); }

void TForm1::ListView1Click(QObject*) {
  ListView2->SetSelected(0, false);
  RefreshNow(*this);
}

void TForm1::ListView2Click(QObject*) { RefreshNow(*this); }

void TForm1::ListView1KeyUp(QObject*, int) { RefreshNow(*this); }

}  // namespace quarvelin
