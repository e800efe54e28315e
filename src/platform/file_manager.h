#pragma once

#include <string>

namespace quarvelin {

// The desktop's file manager.
class FileManager {
 public:
  virtual ~FileManager() = default;
  // Shows the folder at the absolute path in the user's file manager; does nothing for a path that
  // is not absolute. Returns whether the desktop took the request.
  virtual bool OpenFolder(const std::string& absolutePath) = 0;
};

}  // namespace quarvelin
