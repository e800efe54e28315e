/*
 * Sends the disc door commands to a media object that looks for drives in a temporary folder, so
 * no real drive is needed. Each test fills that folder with plain files or links and checks the
 * code Send returns: nothing to open, a text it does not know, or a device that turns the request
 * down.
 */
#include "linux/media_command_linux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quarvelin {
namespace {

namespace fs = std::filesystem;

class MediaCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the Xs, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quarvelin-dev-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    devDir_ = pattern;
  }
  void TearDown() override { fs::remove_all(devDir_); }
  void MakeFile(const std::string& name) { std::ofstream(fs::path(devDir_) / name) << "not a drive"; }

  std::string devDir_;
};

TEST_F(MediaCommandTest, WithoutAnOpticalDriveBothCommandsFailQuietly) {
  LinuxMediaCommand media(devDir_);
  EXPECT_EQ(media.Send("Set cdaudio door open", nullptr, 0, nullptr), kMediaNoDevice);
  EXPECT_EQ(media.Send("Set cdaudio door closed", nullptr, 0, nullptr), kMediaNoDevice);
}

TEST_F(MediaCommandTest, CommandsAreCaseInsensitiveAndOthersAreRefused) {
  LinuxMediaCommand media(devDir_);
  EXPECT_EQ(media.Send("SET CDAUDIO DOOR OPEN", nullptr, 0, nullptr), kMediaNoDevice);
  EXPECT_EQ(media.Send("Set cdaudio door ajar", nullptr, 0, nullptr), kMediaUnknownCommand);
  EXPECT_EQ(media.Send("", nullptr, 0, nullptr), kMediaUnknownCommand);
}

TEST_F(MediaCommandTest, ADeviceThatRefusesTheTrayRequestGivesAnErrorCode) {
  MakeFile("sr1");
  MakeFile("sr0");
  MakeFile("srx");
  // Filled beforehand, so that the empty text checked below shows Send clears the reply even when
  // the command fails.
  char reply[8] = "junk";
  LinuxMediaCommand media(devDir_);
  EXPECT_EQ(media.Send("Set cdaudio door open", reply, sizeof reply, nullptr), kMediaDeviceRefused);
  EXPECT_STREQ(reply, "");
}

TEST_F(MediaCommandTest, TheDefaultDriveIsTheLowestNumberedOneWithoutCdrom) {
  // sr10 (first by name, not by number) cannot be opened; sr2 opens and refuses the request.
  fs::create_symlink(fs::path(devDir_) / "gone", fs::path(devDir_) / "sr10");
  MakeFile("sr2");
  LinuxMediaCommand media(devDir_);
  EXPECT_EQ(media.Send("Set cdaudio door open", nullptr, 0, nullptr), kMediaDeviceRefused);
  fs::remove(fs::path(devDir_) / "sr2");
  // sr10 still dangles, so the refusal expected next has to come from cdrom, a plain file that
  // opens but has no tray.
  MakeFile("cdrom");
  EXPECT_EQ(media.Send("Set cdaudio door open", nullptr, 0, nullptr), kMediaDeviceRefused);
}

}  // namespace
}  // namespace quarvelin
