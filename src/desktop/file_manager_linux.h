#pragma once

#include "platform/file_manager.h"

namespace quarvelin {

// The desktop's file manager, reached through Qt's desktop services (xdg-open's association for
// folders, or the desktop portal in a sandbox). The path is handed over as a file URL only, never
// as a command line. Needs the application object to exist.
class DesktopFileManager : public FileManager {
 public:
  bool OpenFolder(const std::string& absolutePath) override;
};

}  // namespace quarvelin
