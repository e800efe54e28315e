// A double click on a drive row shows the drive's folder in the desktop's file manager.
#include "ui/main/form1.h"

namespace quarvelin {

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
  if (unopenableDrives_ & (std::uint32_t{1} << (letter - u'A'))) return;
  const std::string folder = machine_.drives.RootFolder(static_cast<char>(letter));
  if (!folder.empty()) machine_.fileManager->OpenFolder(folder);
}

}  // namespace quarvelin
