// The file manager is handed absolute folders only: anything else is refused before the desktop is asked.
#include "desktop/file_manager_linux.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvelin {
namespace {

TEST(DesktopFileManagerTest, RefusesWhatIsNotAnAbsoluteFolder) {
  DesktopFileManager fileManager;
  for (const std::string path : {"", "relative/folder", "-n", "~/folder", "file:///etc", "https://example.org/"}) {
    EXPECT_FALSE(fileManager.OpenFolder(path)) << path;
  }
}

}  // namespace
}  // namespace quarvelin
