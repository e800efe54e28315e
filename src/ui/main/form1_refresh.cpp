// The drive list refresh: one pass over the drives rewrites the drive list, FixedTotals, the TOTAL
// row with its hint and the details panel.
#include <QHashFunctions>
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "drives/collect_drive_records.h"
#include "drives/drive_record.h"
#include "drives/drive_type_code.h"
#include "drives/fixed_totals.h"
#include "drives/measurable_sizes.h"
#include "drives/size_texts.h"
#include "ui/controls/handler_guard.h"
#include "ui/controls/utf8_text.h"
#include "ui/main/drive_row_texts.h"
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

// A number field as the pass reads it; a field that is not a number counts as 0.
std::int64_t NumberOf(std::string_view field) { return ReadRecordNumber(field).value_or(0); }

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
  fixedTotals_.totalKB = 0;
  fixedTotals_.freeKB = 0;
  if (!Timer1->Enabled()) SetClientHeight(flags_.detailsShown ? kOpenClientHeight : kClosedClientHeight);

  std::vector<std::string> records;
  CollectDriveRecords(machine_.drives, records, false, false);
  {
    ListUpdate update(*ListView1);
    const bool rebuilding = static_cast<int>(records.size()) != ListView1->RowCount();
    if (rebuilding) ListView1->Clear();
    for (std::size_t i = 0; i < records.size(); ++i) RefreshRecord(static_cast<int>(i), records[i], rebuilding);
  }
  // In the totals mode every turn fills the panel from the totals summed so far and the last
  // turn's fill stays: fill it once, from the totals of all records.
  if (!records.empty() && ListView2->Selected(0)) FillTotalsPanel();
  RefreshTotalsRow();
  TellFullDrives(records);
  ReportMeasuringFailure();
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

void TForm1::RefreshRecord(int position, std::string_view record, bool rebuilding) {
  const DriveRecordFields fields = SplitDriveRecord(record);
  std::int64_t totalKB = NumberOf(fields.totalKb);
  std::int64_t freeKB = NumberOf(fields.freeKb);
  // Figures no file system can have are shown, and summed, as a drive that cannot be measured.
  if (!SizesMeasurable(totalKB, freeKB)) totalKB = freeKB = 0;
  const DriveTypeReading reading = ReadDriveTypeCode(fields.typeCode);
  const std::int64_t typeCode = reading.code;
  AddToFixedTotals(fixedTotals_, reading, totalKB, freeKB);

  NoteOpenable(fields.drive, reading);
  const QString drive = Utf8Text(fields.drive);
  int row = rebuilding ? ListView1->AddRow(QString()) : ListView1->FindCaptionPrefix(drive);
  if (row < 0) row = position;
  QString caption = drive;
  if (!fields.label.empty()) caption += QStringLiteral(" (") + Utf8Text(fields.label) + QLatin1Char(')');
  ListView1->SetCaption(row, caption);
  ListView1->SetSubItem(row, 0, Utf8Text(SizeCellText(totalKB)));
  ListView1->SetSubItem(row, 1, Utf8Text(SizeCellText(freeKB)));
  ListView1->SetIconIndex(row, IconIndexOfType(typeCode));
  // Screen readers get the whole row in words, made afresh only when what it says has changed.
  ListView1->SetRowReading(row, qHashMulti(0, caption, typeCode, totalKB, freeKB),
                           [&] { return Utf8Text(DriveRowReading(caption.toStdString(), typeCode, totalKB, freeKB)); });

  if (flags_.firstRefresh) {
    ListView1->SetSelected(0, true);
    Timer_Refresh->SetInterval(TrackBar1->Position());  // a stored refresh speed takes effect here
    flags_.firstRefresh = false;
  }
  if (ListView1->SelectedCount() == 0 && ListView2->SelectedCount() == 0) ListView1->SetSelected(0, true);
  const bool totalsMode = ListView2->Selected(0);
  // In the totals mode the totals fill would overwrite the drive's at once (see RefreshData).
  if (ListView1->Selected(position) && !totalsMode) {
    const int type = static_cast<int>(std::clamp<std::int64_t>(typeCode, INT32_MIN, INT32_MAX));
    FillDrivePanel(caption, type, fields.fileSystem, fields.serial, totalKB, freeKB);
  }
  if (totalsMode) ListView1->SetSelected(position, false);
}

// Unreachable drives and drives whose folder is gone (the code for no root directory) stay closed
// on a double click.
void TForm1::NoteOpenable(std::string_view drive, const DriveTypeReading& type) {
  if (drive.empty() || drive.front() < 'A' || drive.front() > 'Z') return;
  const std::uint32_t bit = std::uint32_t{1} << (drive.front() - 'A');
  if (type.unreachable || type.code == kDriveNoRootDir) {
    unopenableDrives_ |= bit;
  } else {
    unopenableDrives_ &= ~bit;
  }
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
