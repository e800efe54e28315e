// A double click on a drive row shows the drive's folder in the desktop's file manager; when it
// cannot be shown, the error box says why.
#include <QPointer>

#include "ui/controls/handler_guard.h"
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

void TellNotOpened(char letter, const std::string& why) {
  ShowErrorBox(QStringLiteral("The folder of drive %1: cannot be opened. %2")
                   .arg(QString(QLatin1Char(letter)), QString::fromStdString(why)));
}

}  // namespace

// The folder comes from the drive table (the letter's mount point), never from typed text. A drive
// the latest refresh found unreachable is not opened (a file manager would hang on it), nor one
// whose folder is gone.
void TForm1::ListView1DblClick(QObject*) {
  const int row = ListView1->SelectedRow();
  if (row < 0 || machine_.fileManager == nullptr) return;
  const QString caption = ListView1->Caption(row);
  if (caption.size() < 2 || caption.at(1) != QLatin1Char(':')) return;
  const char16_t letter = caption.at(0).unicode();
  if (letter < u'A' || letter > u'Z') return;
  const char drive = static_cast<char>(letter);
  if (unopenableDrives_ & (std::uint32_t{1} << (letter - u'A'))) {
    TellNotOpened(drive, "The drive cannot be reached, or its folder is gone.");
    return;
  }
  const std::string folder = machine_.drives.RootFolder(drive);
  if (folder.empty()) {
    TellNotOpened(drive, "The drive has no folder.");
    return;
  }
  // The file manager may answer after this window has gone.
  machine_.fileManager->OpenFolder(folder, [window = QPointer<TForm1>(this), drive](const std::string& reason) {
    if (window) TellNotOpened(drive, reason);
  });
}

}  // namespace quarvelin
