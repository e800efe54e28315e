/*
 * Saves and reads the settings INI file on a real file system and checks what is left there:
 * bytes, mode, links and the number of entries. Most tests share a fresh folder, an INI path in
 * it, the Linux file access and a fake window that WriteSettings takes values from and
 * ReadSettings puts them into. Permission cases run in a forked child that has given up root, and
 * interrupted saves in a child that kills itself at a chosen step. Others check which folder
 * Locate picks for the file and which names count as temporary files.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fake_settings_target.h"
#include "linux/file_replacement.h"
#include "linux/program_files_linux.h"
#include "settings/settings_file.h"

namespace quarvelin {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "quarvelin-settings-XXXXXX").string();
    // A throw here means the destructor does not run, so nothing is removed under an empty path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    // Some tests take the write permission from this folder, and without it an ordinary user could
    // not empty it. Errors go into a code because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  // Two copies would share one path, and the first to end would remove the folder under the other.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Binary, so that CR and LF are compared as they stand. A file that cannot be opened gives an
// empty text, the same as an empty file.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the content is written out
// before the next call looks at the file. An existing file is cut and keeps its mode.
void Store(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

int EntryCount(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Gives the message of a failed save, or an empty text when it went through. Only runtime_error is
// caught; any other exception reaches the test and fails it.
std::string SaveError(const std::string& iniPath, SettingsTarget& window, SettingsStorage& storage) {
  try {
    WriteSettings(iniPath, window, storage);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// Members are built in the order declared, so folder has to stay before iniPath, which is made
// from it. It is also destroyed last.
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
  // Holds only while the test program is built under this name.
  EXPECT_EQ(executable.filename(), "linux_settings_tests");
  EXPECT_EQ(SettingsPathFor(executable.string()), (executable.parent_path() / "linux_settings_tests.ini").string());
}

TEST_F(SettingsFileOnDisk, SaveKeepsForeignLinesPermissionsAndLeavesNoTemporaryFile) {
  const std::string foreign = "; mine\r\n[Options]\r\nOn Top = 0\r\nNote=keep\r\n\r\n[Other]\r\nTop=3\r\n";
  Store(iniPath, foreign);
  // Mode 0640, which differs from the 0644 a new file gets under the common umask 022, so a save
  // that forgot the old mode would show.
  fs::permissions(iniPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  window.onTop = true;
  WriteSettings(iniPath, window, files);
  // The second save finds its own keys in place and must not add them again.
  WriteSettings(iniPath, window, files);
  // On Top keeps its place and its spaces around the equals sign, and only its value changes. The
  // keys that were missing follow Note=keep, before the blank line, with the file's CRLF endings.
  // Top=3 belongs to another section and stays, though Options gains a Top of its own.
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
  // The umask belongs to the whole process, so it is put back right after the save. With 022 a
  // file asked for as 0666 ends up as 0644, the mode checked below.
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
  // Renaming a new file over iniPath itself would have put a regular file in place of the link.
  EXPECT_TRUE(fs::is_symlink(iniPath));
  EXPECT_TRUE(Contents(real).starts_with("[Options]\nDetails=1\n"));
}

TEST_F(SettingsFileOnDisk, WhatIsNotARegularFileGivesDefaultsAndIsNeverWrittenOver) {
  fs::create_directory(iniPath);
  Store(fs::path(iniPath) / "inside", "x");
  // Not the default, so the check after the read shows that the default was put in and the window
  // not merely left alone.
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
  // Multiplying the index scatters the bytes but gives the same ones on each run, so a failure can
  // be repeated. Index 0 gives byte 0 and index 1 gives byte 187.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  Store(iniPath, noise);
  ReadSettings(iniPath, window, files);
  EXPECT_EQ(window.warningLevel, 90);
  EXPECT_FALSE(window.onTop);

  std::ostringstream text;
  for (int i = 0; i < 300000; ++i) text << "[Section" << i << "]\nKey=" << i << "\n";
  // The last line has no line end, so the value must be read up to the end of the file, and the
  // save must add a line end before the keys that follow.
  text << "[Options]\nWarning Level=40";
  Store(iniPath, text.str());
  ReadSettings(iniPath, window, files);
  EXPECT_EQ(window.warningLevel, 40);
  window.warningLevel = 55;
  WriteSettings(iniPath, window, files);
  const std::string after = Contents(iniPath);
  // Dropping two characters leaves out the old value 40, so everything up to and including
  // "Warning Level=" must be unchanged.
  EXPECT_TRUE(after.starts_with(text.str().substr(0, text.str().size() - 2)));
  EXPECT_NE(after.find("[Options]\nWarning Level=55\nRefresh Speed=2000\n"), std::string::npos);
}

TEST_F(SettingsFileOnDisk, FolderThatIsAFileCannotBeWritten) {
  // A regular file stands where the path needs a folder, so opening anything below it fails.
  // Reading takes that as no settings, while saving reports it.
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
  // An ordinary user is already bound by permissions, so check runs in this very process; whatever
  // it changes there, such as the environment, stays changed.
  if (::geteuid() != 0) {
    const std::string problem = check();
    EXPECT_EQ(problem, "");
    return;
  }
  // Giving up root cannot be undone, so it happens in a child. The parent stays root and can still
  // clean up.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const gid_t nobody = 65534;
    // The groups go first and the user last, because a process that is no longer root may not
    // change its groups. Setting the real, effective and saved numbers together leaves no way back
    // to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0) {
      ::_exit(2);
    }
    const std::string problem = check();
    // A failed expectation in the child would not be known to the parent, so the text goes to
    // standard error and only the exit code goes back.
    if (!problem.empty()) ::write(2, problem.data(), problem.size());
    ::_exit(problem.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that crashed has no exit code to compare, so it stops the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: check failed (see its output), 2: could not drop privileges";
}

TEST_F(SettingsFileOnDisk, ReadOnlyFolderStopsTheSaveWithTheMessage) {
  // Mode 0755: root owns the folder, so the unprivileged child can enter it but make nothing in
  // it.
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  // Without root the tester owns the folder, so the owner's own write permission has to go to get
  // the same effect.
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
  // Renaming over a file needs write permission on the folder only, which everyone has here. The
  // save must therefore look at the file's own mode, 0444, to refuse it.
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

TEST_F(SettingsFileOnDisk, WritableFileInAFolderThatTakesNoNewFileIsRewrittenInPlace) {
  Store(iniPath, "; kept\n[Options]\nDetails=0\n");
  // Mode 0666, so the child may write into the file although root owns it.
  fs::permissions(iniPath, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  // Mode 0555 leaves no room for a temporary file beside the old one, so the only way to save is
  // to write into the file that is there.
  fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string path = iniPath;
  const fs::path where = folder.Path();
  RunWithoutPrivileges([&path, &where] {
    struct stat before {};
    ::stat(path.c_str(), &before);
    LinuxProgramFiles ownFiles;
    FakeSettingsTarget ownWindow;
    ownWindow.detailsShown = true;
    const std::string error = SaveError(path, ownWindow, ownFiles);
    if (!error.empty()) return "save failed: " + error;
    if (!Contents(path).starts_with("; kept\n[Options]\nDetails=1\nWarning Level=90\n"))
      return "not saved: " + Contents(path);
    struct stat after {};
    ::stat(path.c_str(), &after);
    // A rename would have brought a new inode number; the same one shows that the old file itself
    // was written.
    if (after.st_ino != before.st_ino) return std::string("file replaced, not rewritten");
    if (EntryCount(where) != 1) return std::string("stray file");
    return std::string();
  });
}

// Saves that stop at each step: the forked child saving is killed once the step is done.
struct StopCase {
  // The child is killed when this step is reported as done.
  ReplaceStep step;
  // Whether the save may use a temporary file without a name; if not, it has a name from the
  // start.
  bool unnamedTemporary;
  // What the next read must find: true only once the rename is done.
  bool newFileInPlace;
  bool strayFileUntilNextSave;  // only a named temporary file can outlive its process
};

// A save whose replacement can be watched step by step.
class SteppedProgramFiles : public LinuxProgramFiles {
 public:
  explicit SteppedProgramFiles(ReplaceOptions options) : options_(std::move(options)) {}
  // Everything else is inherited, so a save takes its usual way and only the replacement gets the
  // options with the step callback.
  bool Replace(const std::string& path, std::string_view content) override {
    return ReplaceFileContent(path, content, options_);
  }

 private:
  ReplaceOptions options_;
};

TEST_F(SettingsFileOnDisk, SaveKilledAtAnyStepLeavesTheOldOrTheNewFileWhole) {
  // The last line ends in a lone CR, so Top=1 also has to be read correctly without a full line
  // end.
  const std::string before = "; mine\r\n[Options]\r\nWarning Level=50\r\nRefresh Speed=3000\r\nTop=1\r";
  // An unnamed file vanishes with its process, so a kill after writing leaves one entry. Once
  // linked it has a name and stays behind, giving two. A named file stays behind from the writing
  // on. After the rename the temporary name is gone in both ways and the new settings are in
  // place.
  const StopCase cases[] = {
      {ReplaceStep::kWritten, true, false, false}, {ReplaceStep::kLinked, true, false, true},
      {ReplaceStep::kRenamed, true, true, false},  {ReplaceStep::kWritten, false, false, true},
      {ReplaceStep::kLinked, false, false, true},  {ReplaceStep::kRenamed, false, true, false},
  };
  // Each value set here differs from the one in the old text or its default, so a file that mixed
  // old and new would show.
  window.warningLevel = 60;
  window.refreshSpeed = 4000;
  window.detailsShown = true;
  window.top = 7;
  for (const StopCase& c : cases) {
    const std::string which = std::to_string(static_cast<int>(c.step)) + (c.unnamedTemporary ? " unnamed" : " named");
    Store(iniPath, before);
    fs::permissions(iniPath, fs::perms::owner_read | fs::perms::owner_write);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGKILL cannot be caught and runs no destructors, so the save gets no chance to tidy up,
      // as in a real crash.
      SteppedProgramFiles stopping({c.unnamedTemporary, [&c](ReplaceStep step) {
                                      if (step == c.step) ::raise(SIGKILL);
                                    }});
      WriteSettings(iniPath, window, stopping);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << which;

    FakeSettingsTarget reread;
    ReadSettings(iniPath, reread, files);
    // One value decides whether the old or the new file was read, and the others must then agree
    // with it.
    const bool isNew = reread.warningLevel == 60;
    EXPECT_EQ(isNew, c.newFileInPlace) << which;
    EXPECT_EQ(reread.refreshSpeed, isNew ? 4000 : 3000) << which;
    EXPECT_EQ(reread.detailsShown, isNew) << which;
    EXPECT_EQ(reread.top, isNew ? 7 : 1) << which;
    if (!isNew) {
      EXPECT_EQ(Contents(iniPath), before) << which;
    }
    EXPECT_EQ(fs::status(iniPath).permissions(), fs::perms::owner_read | fs::perms::owner_write) << which;
    EXPECT_EQ(EntryCount(folder.Path()), c.strayFileUntilNextSave ? 2 : 1) << which;

    WriteSettings(iniPath, window, files);  // removes what the killed save left
    EXPECT_EQ(EntryCount(folder.Path()), 1) << which;
  }
}

TEST_F(SettingsFileOnDisk, SaveRemovesOnlyTemporaryFilesOfOursWhoseMakerHasEnded) {
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  // Until it is waited for, an ended child still holds its process number and would count as
  // existing. Only now does the number stand for a maker that has ended.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string endedTemporary = TemporaryName("quarvelin.ini", ended, 3);
  // Each of these misses one condition: a running maker (process 1), another base name, a maker
  // that is no number, a number too few, and something after the ending.
  const std::string kept[] = {TemporaryName("quarvelin.ini", 1, 0),  // its maker still runs
                              TemporaryName("other.ini", ended, 0), "quarvelin.ini.x.0.tmp", "quarvelin.ini.5.tmp",
                              "quarvelin.ini." + std::to_string(ended) + ".1.tmp.bak"};
  Store(folder.Path() / endedTemporary, "half");
  for (const std::string& name : kept) Store(folder.Path() / name, "other");
  // The name fits and the maker has ended, but it is a folder and not a file, so the save has to
  // leave it.
  fs::create_directory(folder.Path() / TemporaryName("quarvelin.ini", ended, 4));

  WriteSettings(iniPath, window, files);
  EXPECT_FALSE(fs::exists(folder.Path() / endedTemporary));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder.Path() / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder.Path() / TemporaryName("quarvelin.ini", ended, 4)));
}

TEST(TemporaryNameMaker, KnowsOnlyOurNames) {
  // The maker is the process number, 4321, and not the number after it, 7.
  EXPECT_EQ(TemporaryNameMaker(TemporaryName("quarvelin.ini", 4321, 7), "quarvelin.ini"), 4321);
  // Near misses: parts absent or empty, a maker of 0 or below, a part too many, a base name that
  // merely begins alike, and a number too large for a process number (99999999999 does not fit in
  // 32 bits).
  const std::string others[] = {"quarvelin.ini",           "quarvelin.ini.tmp",     "quarvelin.ini..1.tmp",
                                "quarvelin.ini.1..tmp",    "quarvelin.ini.0.1.tmp", "quarvelin.ini.-1.1.tmp",
                                "quarvelin.ini.1.1.1.tmp", "quarvelin.inix1.1.tmp", "quarvelin.ini.99999999999.1.tmp"};
  for (const std::string& name : others) EXPECT_EQ(TemporaryNameMaker(name, "quarvelin.ini"), std::nullopt) << name;
}

// Where the executable's folder takes no file of the user's, the settings go to the user's own
// configuration folder, made on the first save. Run as nobody, with the home in a temporary folder.
TEST_F(SettingsFileOnDisk, UnwritableExecutableFolderSendsTheSettingsToTheUsersConfigurationFolder) {
  // Root also means that the check below runs in a child, so its changes to HOME and
  // XDG_CONFIG_HOME do not reach the other tests.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const gid_t nobody = 65534;
  // Mode 0755, as mkdtemp gives 0700 and the unprivileged child could not even reach the folders
  // inside.
  fs::permissions(folder.Path(), fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  const fs::path programs = folder.Path() / "bin";
  const fs::path home = folder.Path() / "home";
  fs::create_directories(programs);
  fs::create_directories(home);
  // The home must belong to the child's user, who has to create .config in it; bin stays root's
  // and so cannot be written.
  ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
  const std::string beside = (programs / "quarvelin.ini").string();
  const std::string homeText = home.string();
  RunWithoutPrivileges([&beside, &homeText] {
    ::setenv("HOME", homeText.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    LinuxProgramFiles ownFiles;
    const std::string path = ownFiles.Locate(beside);
    if (path != homeText + "/.config/quarvelin/quarvelin.ini") return "placed at " + path;
    FakeSettingsTarget ownWindow;
    ownWindow.warningLevel = 44;
    if (const std::string error = SaveError(path, ownWindow, ownFiles); !error.empty()) return error;
    // Mode 0700 exactly: the save makes the folder for its user alone.
    if ((fs::status(homeText + "/.config/quarvelin").permissions() & fs::perms::all) != fs::perms::owner_all) {
      return std::string("folder open to others");
    }
    FakeSettingsTarget reread;
    ReadSettings(ownFiles.Locate(beside), reread, ownFiles);
    if (reread.warningLevel != 44) return std::string("not read back");
    ::setenv("XDG_CONFIG_HOME", (homeText + "/cfg").c_str(), 1);
    // Nothing has been saved under cfg, so this shows that the variable wins over HOME and over
    // the file just saved there.
    if (ownFiles.Locate(beside) != homeText + "/cfg/quarvelin/quarvelin.ini")
      return std::string("XDG_CONFIG_HOME unused");
    return std::string();
  });
  // A file beside the executable is used where it exists, though it cannot be written.
  Store(beside, "[Options]\n");
  RunWithoutPrivileges([&beside] {
    LinuxProgramFiles ownFiles;
    return ownFiles.Locate(beside) == beside ? std::string() : std::string("existing file passed over");
  });
}

TEST_F(SettingsFileOnDisk, WritableExecutableFolderKeepsTheSettingsBesideIt) {
  EXPECT_EQ(files.Locate(iniPath), iniPath);
}

// An installed program's folder is shared by every user: even where it can be written (as root), a
// new settings file goes to the user's own folder; one that is already there is still used.
TEST_F(SettingsFileOnDisk, InstalledProgramFolderIsNotWrittenEvenWhereItCouldBe) {
  const std::string configHome = (folder.Path() / "cfg").string();
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string, because the pointer from getenv may no longer hold once setenv changes
  // the variable.
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  // The list names the folders to be treated as installed programs' folders; here it is the one
  // that holds iniPath.
  LinuxProgramFiles installed({folder.Path().string()});
  const std::string newFile = installed.Locate(iniPath);
  // The same object is asked again, so the answer has to follow what is on disk now and not the
  // first result.
  Store(iniPath, "[Options]\n");
  const std::string existingFile = installed.Locate(iniPath);
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(newFile, configHome + "/quarvelin/quarvelin.ini");
  EXPECT_EQ(existingFile, iniPath);
}

// Sets an environment variable for its lifetime; the old value (or its absence) comes back.
class ScopedEnvironment {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; a literal does.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    // A variable that was unset is removed again and not set to an empty text, which programs can
    // tell apart.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps over a later value.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  // Empty when the variable was not set at all.
  std::optional<std::string> old_;
};

TEST_F(SettingsFileOnDisk, RelativeHomeAndConfigurationFoldersAreIgnoredForTheUsersDatabaseHome) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  // Copied at once, since getpwuid returns a record that later calls may overwrite.
  const std::string expected = std::string(user->pw_dir) + "/.config/quarvelin/quarvelin.ini";
  // The XDG base folder rules have relative paths ignored, and a relative HOME would make the
  // place depend on the current folder. With both unusable, the user database's home is left.
  const ScopedEnvironment home("HOME", "relative/home");
  const ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");
  LinuxProgramFiles installed({folder.Path().string()});
  EXPECT_EQ(installed.Locate(iniPath), expected) << "never the installed programs' folder";
}

TEST_F(SettingsFileOnDisk, ADanglingLinkIsFollowedToTheFileItNamesAndStaysALink) {
  fs::create_symlink("settings/real.ini", iniPath);  // relative, to a file not made yet
  fs::create_directory(folder.Path() / "settings");
  window.detailsShown = true;
  EXPECT_EQ(SaveError(iniPath, window, files), "");
  EXPECT_TRUE(fs::is_symlink(iniPath));
  EXPECT_TRUE(Contents(folder.Path() / "settings/real.ini").starts_with("[Options]\nWarning Level=90\n"));

  // A link into a folder that is not there, and a loop, are refused; the links stay.
  const std::string nowhere = (folder.Path() / "nowhere.ini").string();
  fs::create_symlink("missing/real.ini", nowhere);
  EXPECT_EQ(SaveError(nowhere, window, files), "Unable to write to " + nowhere);
  // A refused save must not have made the folder the link points into.
  EXPECT_FALSE(fs::exists(folder.Path() / "missing"));
  const std::string loop = (folder.Path() / "loop.ini").string();
  fs::create_symlink("loop.ini", loop);
  EXPECT_EQ(SaveError(loop, window, files), "Unable to write to " + loop);
  EXPECT_TRUE(fs::is_symlink(nowhere));
  EXPECT_TRUE(fs::is_symlink(loop));
}

// An INI file whose values are written longer than a save writes them, so that the rewrite is
// shorter than the old file and a stop before the cut would leave the old tail.
const std::string kLongOldFile =
    "; mine\n[Options]\nWarning Level=000000000050\nRefresh Speed=000000000003000\nDetails=0000000000\n"
    "Smooth Movement=0000000001\nOn Top=0000000000\nTop=0000000001\nLeft=0000000002\nAlphaBlend=0000000000\n";

TEST_F(SettingsFileOnDisk, ARewriteInPlaceKilledAtEachStepLeavesTheOldOrTheNewSettingsWhole) {
  window.warningLevel = 60;
  window.refreshSpeed = 4000;
  window.top = 7;
  // The first step comes before any old byte is changed, the second once the new text is in the
  // file, so the old settings are expected after one and the new after the other.
  for (const ReplaceStep step : {ReplaceStep::kReserved, ReplaceStep::kWrittenInPlace}) {
    Store(iniPath, kLongOldFile);
    fs::permissions(iniPath,
                    fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    // Mode 0755 on root's folder keeps the unprivileged child from making a new file, which forces
    // the rewrite in place.
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string path = iniPath;
    FakeSettingsTarget& saving = window;
    RunWithoutPrivileges([&path, &saving, step] {
      // A second fork, because the process that runs this check must outlive the killed save to
      // read the file as the same user.
      const pid_t child = ::fork();
      if (child == 0) {
        SteppedProgramFiles stopping({true, [step](ReplaceStep done) {
                                        if (done == step) ::raise(SIGKILL);
                                      }});
        WriteSettings(path, saving, stopping);
        ::_exit(0);
      }
      int status = 0;
      if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return std::string("not killed");
      LinuxProgramFiles reading;
      FakeSettingsTarget reread;
      ReadSettings(path, reread, reading);
      const bool isNew = step == ReplaceStep::kWrittenInPlace;
      // The old values are written with leading zeros, so 000000000050 has to be read as 50.
      if (reread.warningLevel != (isNew ? 60 : 50) || reread.refreshSpeed != (isNew ? 4000 : 3000) ||
          reread.top != (isNew ? 7 : 1))
        return "settings mixed: " + Contents(path);
      if (!isNew && Contents(path) != kLongOldFile) return "old file changed: " + Contents(path);
      return std::string();
    });
    fs::permissions(folder.Path(), fs::perms::owner_all);
  }
}

TEST_F(SettingsFileOnDisk, ARewriteInPlaceOnAFullDiskLeavesTheFileWholeAndSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path disk = folder.Path() / "disk";
  fs::create_directory(disk);
  if (::mount("quarvelin-full", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount tmpfs";
  // Detaching works even while something on the mount is still open. This local object ends before
  // the fixture's folder, so the mount is gone when that is removed.
  struct Unmount {
    std::string target;
    ~Unmount() { ::umount2(target.c_str(), MNT_DETACH); }
  } unmount{disk.string()};
  // The old file fills its page whole, so that any longer text needs room the disk does not have.
  const std::string path = (disk / "quarvelin.ini").string();
  std::string old = "[Options]\nWarning Level=50\n;";
  // The text so far has 28 characters, so 4067 x and the line end make exactly 4096, one page.
  old.append(4096 - old.size() - 1, 'x').push_back('\n');
  Store(path, old);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // 64 blocks of 4 KiB are 256 KiB, four times the disk, so the loop ends by a failed write with
    // no page left.
    for (int i = 0; i < 64 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i) {
    }
  }
  ::chown(path.c_str(), 65534, 65534);
  // The file now belongs to the child's user but its folder does not, so the save has to rewrite
  // in place.
  fs::permissions(disk, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  // Others get only the right to pass through, which is enough to reach the disk inside.
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::others_exec);
  RunWithoutPrivileges([&path, &old] {
    LinuxProgramFiles ownFiles;
    FakeSettingsTarget ownWindow;
    ownWindow.warningLevel = 70;
    // The old text lacks most keys, so the new one is longer than the page and needs a second,
    // which the disk refuses.
    const std::string error = SaveError(path, ownWindow, ownFiles);
    if (error != "Unable to write to " + path) return "unexpected error text: " + error;
    if (Contents(path) != old) return std::string("the file changed");
    return std::string();
  });
  // With room again, the same save goes through whole.
  fs::remove(disk / "filler");
  RunWithoutPrivileges([&path] {
    LinuxProgramFiles ownFiles;
    FakeSettingsTarget ownWindow;
    ownWindow.warningLevel = 70;
    const std::string error = SaveError(path, ownWindow, ownFiles);
    if (!error.empty()) return "save failed: " + error;
    FakeSettingsTarget reread;
    ReadSettings(path, reread, ownFiles);
    return reread.warningLevel == 70 ? std::string() : "not saved: " + Contents(path);
  });
  fs::permissions(folder.Path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace quarvelin
