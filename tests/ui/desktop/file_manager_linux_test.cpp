// The file manager is handed absolute folders only, and every way it can fail to show one is told
// with its reason: a request it cannot take, no opener at all, or the opener's own error.
#include "desktop/file_manager_linux.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <string>

namespace quarvelin {
namespace {

// Runs the event loop until the opener has ended (a few seconds at most); the failure told, if any.
std::optional<std::string> FailureOf(DesktopFileManager& fileManager, const std::string& path) {
  std::optional<std::string> told;
  fileManager.OpenFolder(path, [&told](const std::string& reason) { told = reason; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return told.has_value() || !fileManager.Opening(); }, 10000));
  return told;
}

// PATH set to a folder of our own for the length of a test.
class OwnPath {
 public:
  OwnPath() : saved_(qgetenv("PATH")) { qputenv("PATH", folder_.path().toLocal8Bit()); }
  ~OwnPath() { qputenv("PATH", saved_); }
  OwnPath(const OwnPath&) = delete;
  OwnPath& operator=(const OwnPath&) = delete;

  // Puts an xdg-open there that ends with the given status, as xdg-utils' own does.
  void AddXdgOpen(int exitStatus) {
    QFile script(folder_.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitStatus).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
  }

 private:
  QTemporaryDir folder_;
  QByteArray saved_;
};

TEST(DesktopFileManagerTest, RefusesWhatIsNotAnAbsoluteFolder) {
  DesktopFileManager fileManager;
  for (const std::string path : {"", "relative/folder", "-n", "~/folder", "file:///etc", "https://example.org/"}) {
    const auto failure = FailureOf(fileManager, path);
    ASSERT_TRUE(failure.has_value()) << path;
    EXPECT_EQ(*failure, "The folder is not an absolute path.") << path;
  }
}

TEST(DesktopFileManagerTest, TellsWhyTheOpenerCouldNotShowTheFolder) {
  struct Case {
    int exitStatus;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {0, std::nullopt},
      {3, "No file manager is set up to show folders (xdg-open: no method available)."},
      {4, "The file manager could not show the folder."},
      {2, "The folder does not exist."},
  };
  for (const Case& c : cases) {
    OwnPath path;
    path.AddXdgOpen(c.exitStatus);
    DesktopFileManager fileManager;
    EXPECT_EQ(FailureOf(fileManager, "/tmp"), c.failure) << c.exitStatus;
  }
}

TEST(DesktopFileManagerTest, WithoutAnOpenerTheDesktopIsAskedAndNoFileManagerIsTold) {
  OwnPath path;  // an empty PATH folder: no xdg-open
  DesktopFileManager fileManager;
  // The offscreen platform has no desktop services of its own to show a folder.
  EXPECT_EQ(FailureOf(fileManager, "/tmp"), "No file manager is installed (xdg-open was not found).");
}

}  // namespace
}  // namespace quarvelin
