#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fake_settings_target.h"
#include "platform/linux/program_files_linux.h"
#include "settings/settings_file.h"

namespace quarvelin {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quarvelin-settings-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Store(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

int EntryCount(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::string SaveError(const std::string& iniPath, SettingsTarget& window, SettingsStorage& storage) {
  try {
    WriteSettings(iniPath, window, storage);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

class SettingsFileOnDisk : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  std::string iniPath = (folder.Path() / "quarvelin.ini").string();
  LinuxProgramFiles files;
  FakeSettingsTarget window;
};

TEST_F(SettingsFileOnDisk, FileLiesBesideTheRunningExecutable) {
  const fs::path executable = files.ExecutablePath();
  EXPECT_TRUE(executable.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(executable));
  EXPECT_EQ(executable.filename(), "linux_settings_tests");
  EXPECT_EQ(SettingsPathFor(executable.string()), (executable.parent_path() / "linux_settings_tests.ini").string());
}

TEST_F(SettingsFileOnDisk, SaveKeepsForeignLinesPermissionsAndLeavesNoTemporaryFile) {
  const std::string foreign = "; mine\r\n[Options]\r\nOn Top = 0\r\nNote=keep\r\n\r\n[Other]\r\nTop=3\r\n";
  Store(iniPath, foreign);
  fs::permissions(iniPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  window.onTop = true;
  WriteSettings(iniPath, window, files);
  WriteSettings(iniPath, window, files);
  EXPECT_EQ(Contents(iniPath),
            "; mine\r\n[Options]\r\nOn Top = 1\r\nNote=keep\r\nWarning Level=90\r\nRefresh Speed=2000\r\n"
            "Details=0\r\nSmooth Movement=1\r\nTop=300\r\nLeft=339\r\nAlphaBlend=0\r\n\r\n[Other]\r\nTop=3\r\n");
  EXPECT_EQ(fs::status(iniPath).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(folder.Path()), 1);

  FakeSettingsTarget reread;
  ReadSettings(iniPath, reread, files);
  EXPECT_TRUE(reread.onTop);
  EXPECT_TRUE(reread.smoothMovement);
}

TEST_F(SettingsFileOnDisk, NewFileGetsTheUsualModeForNewFiles) {
  const mode_t old = ::umask(022);
  WriteSettings(iniPath, window, files);
  ::umask(old);
  EXPECT_EQ(fs::status(iniPath).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SettingsFileOnDisk, SaveThroughASymbolicLinkUpdatesItsTarget) {
  const fs::path real = folder.Path() / "kept-elsewhere.ini";
  Store(real, "[Options]\nDetails=0\n");
  fs::create_symlink(real, iniPath);
  window.detailsShown = true;
  WriteSettings(iniPath, window, files);
  EXPECT_TRUE(fs::is_symlink(iniPath));
  EXPECT_TRUE(Contents(real).starts_with("[Options]\nDetails=1\n"));
}

TEST_F(SettingsFileOnDisk, WhatIsNotARegularFileGivesDefaultsAndIsNeverWrittenOver) {
  fs::create_directory(iniPath);
  Store(fs::path(iniPath) / "inside", "x");
  window.smoothMovement = true;
  ReadSettings(iniPath, window, files);
  EXPECT_FALSE(window.smoothMovement);
  EXPECT_EQ(SaveError(iniPath, window, files), "Unable to write to " + iniPath);
  EXPECT_EQ(Contents(fs::path(iniPath) / "inside"), "x");

  const std::string fifoPath = (folder.Path() / "fifo.ini").string();
  ASSERT_EQ(::mkfifo(fifoPath.c_str(), 0600), 0);
  FakeSettingsTarget fresh;
  ReadSettings(fifoPath, fresh, files);  // must not wait for a writer
  EXPECT_EQ(fresh.refreshSpeed, 2000);
  EXPECT_EQ(SaveError(fifoPath, fresh, files), "Unable to write to " + fifoPath);
}

TEST_F(SettingsFileOnDisk, LargeBinaryFileReadsAsDefaultsAndLargeTextFileIsEdited) {
  std::string noise(6 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  Store(iniPath, noise);
  ReadSettings(iniPath, window, files);
  EXPECT_EQ(window.warningLevel, 90);
  EXPECT_FALSE(window.onTop);

  std::ostringstream text;
  for (int i = 0; i < 300000; ++i) text << "[Section" << i << "]\nKey=" << i << "\n";
  text << "[Options]\nWarning Level=40";
  Store(iniPath, text.str());
  ReadSettings(iniPath, window, files);
  EXPECT_EQ(window.warningLevel, 40);
  window.warningLevel = 55;
  WriteSettings(iniPath, window, files);
  const std::string after = Contents(iniPath);
  EXPECT_TRUE(after.starts_with(text.str().substr(0, text.str().size() - 2)));
  EXPECT_NE(after.find("[Options]\nWarning Level=55\nRefresh Speed=2000\n"), std::string::npos);
}

TEST_F(SettingsFileOnDisk, FolderThatIsAFileCannotBeWritten) {
  const fs::path notAFolder = folder.Path() / "plain";
  Store(notAFolder, "data");
  const std::string path = (notAFolder / "quarvelin.ini").string();
  ReadSettings(path, window, files);
  EXPECT_EQ(window.refreshSpeed, 2000);
  EXPECT_EQ(SaveError(path, window, files), "Unable to write to " + path);
  EXPECT_EQ(Contents(notAFolder), "data");
}

// Runs check as an unprivileged user, so that file permissions count even for root.
// check returns an empty text when all is well, else what went wrong.
template <typename Check>
void RunWithoutPrivileges(Check check) {
  if (::geteuid() != 0) {
    const std::string problem = check();
    EXPECT_EQ(problem, "");
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const gid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0) {
      ::_exit(2);
    }
    const std::string problem = check();
    if (!problem.empty()) ::write(2, problem.data(), problem.size());
    ::_exit(problem.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: check failed (see its output), 2: could not drop privileges";
}

TEST_F(SettingsFileOnDisk, ReadOnlyFolderStopsTheSaveWithTheMessage) {
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  if (::geteuid() != 0) fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::remove);
  const std::string path = iniPath;
  RunWithoutPrivileges([&path] {
    LinuxProgramFiles ownFiles;
    FakeSettingsTarget ownWindow;
    const std::string error = SaveError(path, ownWindow, ownFiles);
    if (error != "Unable to write to " + path) return "unexpected error text: " + error;
    if (fs::exists(path)) return std::string("a file was created");
    return std::string();
  });
}

TEST_F(SettingsFileOnDisk, ReadOnlyFileIsNotReplacedThoughItsFolderIsWritable) {
  Store(iniPath, "[Options]\nDetails=1\n");
  fs::permissions(folder.Path(), fs::perms::all);
  fs::permissions(iniPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string path = iniPath;
  const fs::path where = folder.Path();
  RunWithoutPrivileges([&path, &where] {
    LinuxProgramFiles ownFiles;
    FakeSettingsTarget ownWindow;
    const std::string error = SaveError(path, ownWindow, ownFiles);
    if (error != "Unable to write to " + path) return "unexpected error text: " + error;
    if (Contents(path) != "[Options]\nDetails=1\n") return std::string("file changed");
    if (EntryCount(where) != 1) return std::string("temporary file left behind");
    return std::string();
  });
}

// Dies, as at a power cut, after its n-th write has made its temporary file but before the rename.
class DyingProgramFiles : public LinuxProgramFiles {
 public:
  explicit DyingProgramFiles(int dieAtWrite) : dieAtWrite_(dieAtWrite) {}

  bool Replace(const std::string& path, std::string_view content) override {
    const std::string temporaryPath = WriteReplacement(path, content);
    if (++writes_ == dieAtWrite_) ::_exit(temporaryPath.empty() ? 3 : 0);
    return !temporaryPath.empty() && CommitReplacement(temporaryPath, path);
  }

 private:
  int dieAtWrite_;
  int writes_ = 0;
};

TEST_F(SettingsFileOnDisk, SaveInterruptedBeforeARenameLeavesTheFileWhole) {
  const std::string before = "[Options]\r\nWarning Level=50\r\nRefresh Speed=3000\r\nDetails=0\r\n";
  Store(iniPath, before);
  window.warningLevel = 60;
  window.refreshSpeed = 4000;
  window.detailsShown = true;

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DyingProgramFiles dying(3);  // "Details" is the third key written
    WriteSettings(iniPath, window, dying);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(Contents(iniPath), "[Options]\r\nWarning Level=60\r\nRefresh Speed=4000\r\nDetails=0\r\n");
  EXPECT_EQ(EntryCount(folder.Path()), 2);  // the file and the orphaned temporary file
  FakeSettingsTarget reread;
  ReadSettings(iniPath, reread, files);
  EXPECT_EQ(reread.warningLevel, 60);
  EXPECT_FALSE(reread.detailsShown);

  WriteSettings(iniPath, window, files);  // the next save is not hindered by the leftover
  FakeSettingsTarget saved;
  ReadSettings(iniPath, saved, files);
  EXPECT_TRUE(saved.detailsShown);
}

}  // namespace
}  // namespace quarvelin
