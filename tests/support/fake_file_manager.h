#pragma once

#include <string>
#include <vector>

#include "platform/file_manager.h"

namespace quarvelin::testing {

// A file manager that notes the folders it was asked to show.
class FakeFileManager : public FileManager {
 public:
  std::vector<std::string> opened;

  bool OpenFolder(const std::string& absolutePath) override {
    opened.push_back(absolutePath);
    return true;
  }
};

}  // namespace quarvelin::testing
