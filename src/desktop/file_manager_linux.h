#pragma once

#include <QObject>
#include <memory>

#include "platform/file_manager.h"

namespace quarvelin {

// The desktop's file manager, reached through xdg-open (the desktop's own opener for folders),
// started without a shell with the folder as a file URL; its exit status says whether it could
// show the folder. Where xdg-open is missing, Qt's desktop services are asked instead (the
// desktop portal in a sandbox). Needs the application object to exist.
class DesktopFileManager : public FileManager {
 public:
  DesktopFileManager();
  ~DesktopFileManager() override;

  void OpenFolder(const std::string& absolutePath, Failed failed) override;
  // Whether an opener started here has not ended yet (its failure may still come).
  bool Opening() const;

 private:
  std::unique_ptr<QObject> openers_;  // the running xdg-open processes
};

// Why xdg-open could not show a folder, from its exit status (documented by xdg-utils).
std::string XdgOpenFailure(int exitCode);

}  // namespace quarvelin
