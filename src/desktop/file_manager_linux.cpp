#include "desktop/file_manager_linux.h"

#include <QDesktopServices>
#include <QUrl>

namespace quarvelin {

bool DesktopFileManager::OpenFolder(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(absolutePath)));
}

}  // namespace quarvelin
