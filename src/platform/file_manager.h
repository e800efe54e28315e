#pragma once

#include <functional>
#include <string>

namespace quarvelin {

// The desktop's file manager.
class FileManager {
 public:
  // Told why a folder could not be shown: no file manager, or the error the file manager gave.
  using Failed = std::function<void(const std::string& reason)>;

  virtual ~FileManager() = default;
  // Shows the folder at the absolute path in the user's file manager. When it cannot, `failed` is
  // called with the reason: at once, or later from the event loop when the file manager reports
  // its error after starting. Not called when the folder is shown.
  virtual void OpenFolder(const std::string& absolutePath, Failed failed) = 0;
};

}  // namespace quarvelin
