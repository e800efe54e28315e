// The details panel: one drive, or all fixed drives together.
#include "drives/size_texts.h"
#include "ui/controls/utf8_text.h"
#include "ui/drive_level/drive_level_dialog.h"
#include "ui/main/drive_row_texts.h"
#include "ui/main/fitted_heading.h"
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

// The heading bar shows what fits of the heading; screen readers get the whole of it.
void ShowHeading(Label& heading, const QString& base, const QString& suffix) {
  const QString whole = base + suffix;
  if (whole == heading.accessibleName()) return;
  heading.setAccessibleName(whole);
  heading.SetText(FittedHeading(base, suffix, heading.fontMetrics(), heading.width()));
}

// Says in words what the gauge's red says: the drive (or its files) is at or above the warning level.
QString WarningDescription(bool reached, bool byFiles, int level) {
  if (byFiles) return QStringLiteral("Its files at or above the warning level of %1 %").arg(level);
  return (reached ? QStringLiteral("At or above the warning level of %1 %")
                  : QStringLiteral("Below the warning level of %1 %"))
      .arg(level);
}

// "Files: 1 234 used, 56 free (96 %)": a drive's files (inodes), where its file system counts them.
QString FilesLine(std::int64_t files, std::int64_t filesFree) {
  return QStringLiteral("Files: ") + Utf8Text(GroupThousands(std::to_string(files - filesFree))) +
         QStringLiteral(" used, ") + Utf8Text(GroupThousands(std::to_string(filesFree))) + QStringLiteral(" free (") +
         QString::number(UsedPercent(filesFree, files)) + QStringLiteral(" %)");
}

}  // namespace

void TForm1::FillDrivePanel(const QString& headingBase, int typeCode, std::string_view fileSystem,
                            std::string_view serialNumber, std::int64_t totalKB, std::int64_t freeKB, int warningLevel,
                            int filesUsedPercent) {
  ShowHeading(*Label11, headingBase, Utf8Text(HeadingSuffixOfType(typeCode)));
  Label14->setEnabled(true);
  Label16->setEnabled(true);
  const bool measurable = freeKB >= 0 && totalKB > 0;
  if (!measurable) {
    Gauge1->SetValue(0);  // its colour stays as the last fill left it
    Gauge1->SetDescription(QString());
    const QString unknownBytes = QStringLiteral("?  bytes");
    const QString unknownSize = QStringLiteral("? MB");
    for (Label* label : {Label5, Label6, Label7}) label->SetText(unknownBytes);
    for (Label* label : {Label8, Label9, Label10}) label->SetText(unknownSize);
    Label15->SetText(QStringLiteral("Unknown"));
    Label17->SetText(QStringLiteral("Unknown"));
    return;
  }
  Label15->SetText(Utf8Text(fileSystem));
  Label17->SetText(Utf8Text(serialNumber));
  Gauge1->SetValue(UsedPercent(freeKB, totalKB));
  const bool spaceReached = Gauge1->Value() >= warningLevel;
  const bool warningReached = spaceReached || filesUsedPercent >= warningLevel;
  Gauge1->SetColor(warningReached ? kRed : kNavy);
  Gauge1->SetDescription(WarningDescription(warningReached, !spaceReached && warningReached, warningLevel));
  const std::int64_t usedKB = totalKB - freeKB;
  Label5->SetText(Utf8Text(BytesText(totalKB)));
  Label6->SetText(Utf8Text(BytesText(usedKB)));
  Label7->SetText(Utf8Text(BytesText(freeKB)));
  Label8->SetText(Utf8Text(KbText(totalKB)));
  Label9->SetText(Utf8Text(KbText(usedKB)));
  Label10->SetText(Utf8Text(KbText(freeKB)));
}

void TForm1::FillTotalsPanel() {
  Gauge1->SetColor(kNavy);
  Gauge1->SetValue(fixedTotals_.utilizationPercent);
  Gauge1->SetDescription(QString());  // the warning level plays no part for the totals
  if (!Gauge1->toolTip().isEmpty()) Gauge1->setToolTip(QString());
  notesShown_.reset();
  ShowPaneNote(QString());
  Label5->SetText(Utf8Text(BytesText(fixedTotals_.totalKB)));
  Label6->SetText(Utf8Text(BytesText(fixedTotals_.usedKB)));
  Label7->SetText(Utf8Text(BytesText(fixedTotals_.freeKB)));
  Label8->SetText(Utf8Text(MbText(fixedTotals_.totalKB)));
  Label9->SetText(Utf8Text(MbText(fixedTotals_.usedKB)));
  Label10->SetText(Utf8Text(MbText(fixedTotals_.freeKB)));
  ShowHeading(*Label11, QStringLiteral("ALL FIXED DRIVES"), QString());
  Label14->setEnabled(false);
  Label15->SetText(QString());
  Label16->setEnabled(false);
  Label17->SetText(QString());
}

// The drive's own warning level and its forecast: all of it in the gauge's hint, the most pressing
// line in the pane's title row: the drive filling up, else its own level, else what the forecast
// says. Made again only when one of them has changed.
void TForm1::ShowDriveNotes(const Drive& drive) {
  NotesSource source{drivePreferences_.OwnLevel({drive.uuid, drive.mountPoint}), nullptr, forecastsMade_};
  if (drive.inodes && drive.inodes->total > 0) {
    source.files = drive.inodes->total;
    source.filesFree = drive.inodes->free;
    source.warningLevel = LevelOf(drive);
  }
  if (!forecasts_.empty()) {
    if (const auto found = forecasts_.find(drive.identity); found != forecasts_.end()) source.forecast = &found->second;
  }
  if (notesShown_ == source) return;
  notesShown_ = source;
  const QString ownLine = source.ownLevel ? OwnLevelPaneLine(*source.ownLevel) : QString();
  const QString forecastLine = source.forecast != nullptr ? Utf8Text(source.forecast->text) : QString();
  const QString filesLine = source.files > 0 ? FilesLine(source.files, source.filesFree) : QString();
  QString all = ownLine;
  for (const QString& line : {forecastLine, filesLine}) {
    if (!all.isEmpty() && !line.isEmpty()) all += QLatin1Char('\n');
    all += line;
  }
  if (Gauge1->toolTip() != all) Gauge1->setToolTip(all);
  const bool filling = source.forecast != nullptr && source.forecast->filling;
  const bool filesScarce = source.files > 0 && UsedPercent(source.filesFree, source.files) >= source.warningLevel;
  if (filesScarce)
    ShowPaneNote(filesLine);
  else
    ShowPaneNote(filling || ownLine.isEmpty() ? forecastLine : ownLine);
}

// The title row's note, shortened to its room; its hint and screen readers give it whole.
void TForm1::ShowPaneNote(const QString& note) {
  if (note == DriveNote->toolTip()) return;
  DriveNote->setToolTip(note);
  DriveNote->setAccessibleName(note);
  DriveNote->setAccessibleDescription(note);
  DriveNote->SetText(DriveNote->fontMetrics().elidedText(note, Qt::ElideRight, DriveNote->width()));
  DriveNote->setVisible(!note.isEmpty());
}

std::string_view TForm1::FillingForecastOf(const Drive& drive) const {
  if (!anyFilling_) return {};
  const auto found = forecasts_.find(drive.identity);
  if (found == forecasts_.end() || !found->second.filling) return {};
  return found->second.text;
}

}  // namespace quarvelin
