#pragma once

#include <string>
#include <vector>

#include "platform/file_manager.h"

namespace quarvelin::testing {

// A file manager that notes the folders it was asked to show, and fails with `failure` where set.
class FakeFileManager : public FileManager {
 public:
  std::vector<std::string> opened;
  std::string failure;

  void OpenFolder(const std::string& absolutePath, Failed failed) override {
    opened.push_back(absolutePath);
    if (!failure.empty()) failed(failure);
  }
};

}  // namespace quarvelin::testing
