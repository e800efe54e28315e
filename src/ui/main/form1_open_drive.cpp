// A double click on a drive row shows the drive's folder in the desktop's file manager; when it
// cannot be shown, the error box says why.
#include <QPointer>

#include "ui/controls/handler_guard.h"
#include "ui/controls/utf8_text.h"
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

// "drive D:", or the folder of a drive without a letter.
QString DriveWords(const Drive& drive) {
  return drive.letter != '\0' ? QStringLiteral("drive ") + Utf8Text(drive.drive) : Utf8Text(drive.mountPoint);
}

void TellNotOpened(const QString& drive, const std::string& why) {
  ShowErrorBox(QStringLiteral("The folder of %1 cannot be opened. %2").arg(drive, QString::fromStdString(why)));
}

}  // namespace

void TForm1::ListView1DblClick(QObject*) {
  if (const Drive* drive = SelectedDrive()) OpenDriveFolder(*drive);
}

// The folder comes from the drive table (the drive's mount point), never from typed text. A drive
// the latest refresh found unreachable is not opened (a file manager would hang on it), nor one
// whose folder is gone.
void TForm1::OpenDriveFolder(const Drive& drive) {
  if (machine_.fileManager == nullptr) return;
  const QString words = DriveWords(drive);
  if (!drive.Openable()) {
    TellNotOpened(words, "The drive cannot be reached, or its folder is gone.");
    return;
  }
  if (drive.mountPoint.empty()) {
    TellNotOpened(words, "The drive has no folder.");
    return;
  }
  // The file manager may answer after this window has gone.
  machine_.fileManager->OpenFolder(drive.mountPoint,
                                   [window = QPointer<TForm1>(this), words](const std::string& reason) {
                                     if (window) TellNotOpened(words, reason);
                                   });
}

}  // namespace quarvelin
