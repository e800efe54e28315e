/*
 * Checks how the settings path is derived, how stored text turns into window state, and how that
 * state is merged back into the text. The reading and writing cases work on an in-memory storage
 * and a fake window, then compare the fake's values and counters or the stored text. Tables that
 * read settings take a new fake for each row, because values and counters left by one row would
 * spoil the next.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fake_settings_target.h"
#include "memory_settings_storage.h"

namespace quarvelin {
namespace {

const std::string kPath = "/opt/quarvelin/quarvelin.ini";

// Whether after holds every byte of before, in order (a save that only adds and replaces values).
bool KeepsEveryByteOf(const std::string& before, const std::string& after) {
  // Index of the next byte of before still to be found. Taking the earliest match cannot spoil a
  // later one, so one pass is enough: for "a\r" in "a\nb\r" the index goes 0, 1, 2 and the answer
  // is true.
  std::size_t at = 0;
  for (char c : after) {
    if (at < before.size() && before[at] == c) ++at;
  }
  return at == before.size();
}

TEST(SettingsPathFor, ReplacesTheFileNamesExtension) {
  // Only the last dot of the last path component starts the extension: "v2.3" in a folder name is
  // left alone, and "tar.gz" loses just "gz". A name whose only dot comes first counts as all
  // extension, so ".quarvelin" becomes ".ini".
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/quarvelin", "/usr/bin/quarvelin.ini"},
      {"/opt/q/quarvelin.bin", "/opt/q/quarvelin.ini"},
      {"/opt/q/quarvelin.tar.gz", "/opt/q/quarvelin.tar.ini"},
      {"/opt/v2.3/quarvelin", "/opt/v2.3/quarvelin.ini"},
      {"/opt/q/quarvelin.", "/opt/q/quarvelin.ini"},
      {"/opt/q/.quarvelin", "/opt/q/.ini"},
      {"quarvelin", "quarvelin.ini"},
      {"/opt/q dir/quarvelin x", "/opt/q dir/quarvelin x.ini"},
  };
  for (const auto& [exe, ini] : cases) EXPECT_EQ(SettingsPathFor(exe), ini) << exe;
}

class ReadSettingsTest : public ::testing::Test {
 protected:
  void Read(const std::string& content) {
    storage.files[kPath] = content;
    ReadSettings(kPath, window, storage);
  }

  MemorySettingsStorage storage;
  FakeSettingsTarget window;
};

TEST_F(ReadSettingsTest, NoFileGivesTheDefaultsAndRunsNoHandler) {
  ReadSettings(kPath, window, storage);
  EXPECT_EQ(window.refreshSpeed, 2000);
  EXPECT_EQ(window.warningLevel, 90);
  EXPECT_FALSE(window.detailsShown);
  EXPECT_FALSE(window.smoothMovement);  // chained to "Details", not to the flag as it stood
  EXPECT_FALSE(window.onTop);
  EXPECT_FALSE(window.alphaBlendOn);
  EXPECT_EQ(window.top, 300);
  EXPECT_EQ(window.left, 339);
  EXPECT_EQ(window.centreRequests, 0);
  EXPECT_EQ(window.refreshSpeedChanges + window.warningLevelChanges + window.onTopClicks, 0);
}

TEST_F(ReadSettingsTest, UnusableFilesGiveTheDefaults) {
  // A readable file with no usable [Options] section must act like no file: the Details=1 under
  // [Other] is not picked up. The \x7f has a literal of its own because the E after it is a hex
  // digit and would join the escape.
  const std::string contents[] = {
      "",
      "[Other]\nDetails=1\n",
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0\x01\0\0\0",
      std::string(3 * 1024 * 1024, '\0'),
      "\xFF\xFE[\0O\0p\0t\0i\0o\0n\0s\0]\0\n\0D\0e\0t\0a\0i\0l\0s\0=\0001\0",
  };
  for (const auto& content : contents) {
    FakeSettingsTarget fresh;
    storage.files[kPath] = content;
    ReadSettings(kPath, fresh, storage);
    EXPECT_EQ(fresh.refreshSpeed, 2000);
    EXPECT_FALSE(fresh.detailsShown);
    EXPECT_FALSE(fresh.onTop);
    EXPECT_EQ(fresh.top, 300);
  }
  // The storage still holds the last text of the loop; the flag makes this read fail. Reading
  // falls back to the defaults, whereas saving over such a file throws.
  FakeSettingsTarget fresh;
  storage.unreadable[kPath] = true;  // e.g. a folder in the file's place
  ReadSettings(kPath, fresh, storage);
  EXPECT_EQ(fresh.warningLevel, 90);
  EXPECT_FALSE(fresh.smoothMovement);
}

TEST_F(ReadSettingsTest, OnlyDetailsTurnsAllThreeOnThroughTheChainedDefaults) {
  Read("[Options]\nDetails=1\n");
  EXPECT_TRUE(window.detailsShown);
  EXPECT_TRUE(window.smoothMovement);
  EXPECT_TRUE(window.onTop);
  EXPECT_EQ(window.onTopClicks, 1);  // the stored On Top takes effect at once
}

TEST_F(ReadSettingsTest, ChainFollowsTheIntegersRead) {
  struct Case {
    std::string keys;
    bool details, smooth, onTop;
  };
  // On Top follows Smooth Movement, not Details: the first row has 0 then 1, so On Top is on; the
  // second has 1 then 0, so it is off. Nonzero integers such as 2, 5 and -1 count as on. Text that
  // is no number counts as a missing key, so "yes" gives Details its default of 0.
  const Case cases[] = {
      {"Details=0\nSmooth Movement=1\n", false, true, true},
      {"Details=1\nSmooth Movement=0\n", true, false, false},
      {"Details=1\nOn Top=0\n", true, true, false},
      {"Smooth Movement=5\n", false, true, true},
      {"Details=2\n", true, true, true},
      {"Details=-1\n", true, true, true},
      {"Details=0x1\n", true, true, true},
      {"Details=$1\n", true, true, true},
      {"Details=yes\n", false, false, false},
      {"Details=1\nSmooth Movement=\n", true, true, true},
  };
  for (const auto& c : cases) {
    FakeSettingsTarget fresh;
    storage.files[kPath] = "[Options]\n" + c.keys;
    ReadSettings(kPath, fresh, storage);
    EXPECT_EQ(fresh.detailsShown, c.details) << c.keys;
    EXPECT_EQ(fresh.smoothMovement, c.smooth) << c.keys;
    EXPECT_EQ(fresh.onTop, c.onTop) << c.keys;
  }
}

TEST_F(ReadSettingsTest, SlidersAreClampedAndRunTheirHandlersOnlyOnAChange) {
  struct Case {
    std::string keys;
    int speed, level, speedChanges, levelChanges;
  };
  // Speed is held to 1000..10000 and level to 20..100, so 500 becomes 1000 and 150 becomes 100.
  // The handler counts depend on the clamped value against the 2000 and 90 the window starts with:
  // storing exactly those, or text that is no number, gives no change.
  const Case cases[] = {
      {"Refresh Speed=500\nWarning Level=150\n", 1000, 100, 1, 1},
      {"Refresh Speed=99999\nWarning Level=-5\n", 10000, 20, 1, 1},
      {"Refresh Speed=-2147483648\nWarning Level=2147483647\n", 1000, 100, 1, 1},
      {"Refresh Speed=5000\nWarning Level=75\n", 5000, 75, 1, 1},
      {"Refresh Speed=2000\nWarning Level=90\n", 2000, 90, 0, 0},
      {"Refresh Speed=fast\nWarning Level=\n", 2000, 90, 0, 0},
  };
  for (const auto& c : cases) {
    FakeSettingsTarget fresh;
    storage.files[kPath] = "[Options]\n" + c.keys;
    ReadSettings(kPath, fresh, storage);
    // A one-element list shows that the window is given the value once, already clamped, even
    // where it equals the current one and no handler runs.
    EXPECT_EQ(fresh.refreshSpeedsGiven, std::vector<int>{c.speed}) << c.keys;
    EXPECT_EQ(fresh.warningLevelsGiven, std::vector<int>{c.level}) << c.keys;
    EXPECT_EQ(fresh.refreshSpeedChanges, c.speedChanges) << c.keys;
    EXPECT_EQ(fresh.warningLevelChanges, c.levelChanges) << c.keys;
  }
}

TEST_F(ReadSettingsTest, AlphaBlendOnlyWhenExactlyOne) {
  // Unlike Details, where 2 and -1 also mean on, this key needs the integer to equal 1. The number
  // is compared and not the text, so "0x1" and " 1 " pass.
  const std::pair<std::string, bool> cases[] = {{"1", true},   {"0x1", true}, {" 1 ", true}, {"2", false},
                                                {"-1", false}, {"0", false},  {"", false}};
  for (const auto& [value, on] : cases) {
    FakeSettingsTarget fresh;
    storage.files[kPath] = "[Options]\nAlphaBlend=" + value + "\n";
    ReadSettings(kPath, fresh, storage);
    EXPECT_EQ(fresh.alphaBlendOn, on) << value;
  }
}

TEST_F(ReadSettingsTest, PlaceIsAppliedWhenTheClosedWindowFitsAndItsTitleBarShows) {
  // Outer size 354 x 214, title bar 26 high, on a 1024 x 768 screen; the pane's state does not change the test.
  struct Case {
    std::string keys;
    int top, left;
    bool centred;
  };
  // The lowest place that fits is 554 (554 + 214 = 768) and the rightmost is 670 (670 + 354 =
  // 1024). At the other end one pixel of the title bar is enough: -25 + 26 = 1 row and -353 + 354
  // = 1 column. A bad Top does not discard a good Left, and two bad axes still give one centring.
  // Adding 214 to 2147483647 would overflow a 32-bit int, so the fit test must avoid such a sum.
  const Case cases[] = {
      {"Top=554\nLeft=670\n", 554, 670, false},    // exactly to the bottom right corner
      {"Top=555\nLeft=10\n", 300, 10, true},       // one pixel too low: centred, left still taken
      {"Top=10\nLeft=671\n", 10, 339, true},       // one pixel too far right
      {"Top=-25\nLeft=-353\n", -25, -353, false},  // a row and a column of the title bar show
      {"Top=-26\nLeft=20\n", 300, 20, true},       // title bar above the screen
      {"Top=20\nLeft=-354\n", 20, 339, true},      // title bar left of the screen
      {"Details=1\nTop=554\n", 554, 339, false},
      {"Top=2147483647\nLeft=2147483647\n", 300, 339, true},  // no wrap-around in the sum
      {"Top=-2147483648\nLeft=-2147483648\n", 300, 339, true},
      {"Top=10\nLeft=-2147483648\n", 10, 339, true},
      {"Top=x\n", 300, 339, false},
  };
  for (const auto& c : cases) {
    FakeSettingsTarget fresh;
    storage.files[kPath] = "[Options]\n" + c.keys;
    ReadSettings(kPath, fresh, storage);
    EXPECT_EQ(fresh.top, c.top) << c.keys;
    EXPECT_EQ(fresh.left, c.left) << c.keys;
    EXPECT_EQ(fresh.centreRequests, c.centred ? 1 : 0) << c.keys;
  }
}

TEST_F(ReadSettingsTest, DefaultPlaceIsTheWindowsCurrentOne) {
  window.top = 700;  // where the window stands does not fit: that default is tested like a stored one
  Read("[Options]\nLeft=5\n");
  EXPECT_EQ(window.centreRequests, 1);
  EXPECT_EQ(window.left, 5);
}

TEST_F(ReadSettingsTest, ReadsTheFileAfreshEachTime) {
  Read("[Options]\nRefresh Speed=3000\n");
  EXPECT_EQ(window.refreshSpeed, 3000);
  Read("[Options]\nRefresh Speed=4000\n");
  EXPECT_EQ(window.refreshSpeed, 4000);
}

class WriteSettingsTest : public ::testing::Test {
 protected:
  WriteSettingsTest() {
    // Each value differs from what a missing key would give, so a key lost on the way cannot pass
    // unnoticed. That holds for the chained ones too: with Details on, Smooth Movement would
    // default to on, and with Smooth Movement off, On Top would default to off.
    window.refreshSpeed = 5000;
    window.warningLevel = 75;
    window.detailsShown = true;
    window.smoothMovement = false;
    window.onTop = true;
    window.top = -12;
    window.left = 40;
    window.alphaBlendOn = true;
  }

  MemorySettingsStorage storage;
  FakeSettingsTarget window;
};

const char kWritten[] =
    "[Options]\nWarning Level=75\nRefresh Speed=5000\nDetails=1\nSmooth Movement=0\nOn Top=1\n"
    "Top=-12\nLeft=40\nAlphaBlend=1\n";

TEST_F(WriteSettingsTest, NewFileHoldsTheKeysInOrderAllWrittenAtOnce) {
  WriteSettings(kPath, window, storage);
  EXPECT_EQ(storage.files[kPath], kWritten);
  EXPECT_EQ(storage.replaces, 1);
}

TEST_F(WriteSettingsTest, SavingTwiceKeepsEachKeyOnceWithTheLastValues) {
  WriteSettings(kPath, window, storage);
  window.top = 100;
  window.detailsShown = false;
  WriteSettings(kPath, window, storage);
  EXPECT_EQ(storage.files[kPath],
            "[Options]\nWarning Level=75\nRefresh Speed=5000\nDetails=0\nSmooth Movement=0\nOn Top=1\n"
            "Top=100\nLeft=40\nAlphaBlend=1\n");
}

TEST_F(WriteSettingsTest, ForeignLinesSurviveAndValuesChangeInPlace) {
  // Section and key names match without regard to case, so "top = 9" under [options] becomes -12
  // with its spacing kept, while the Top under [Window] stays 1. The seven keys not found go after
  // the section's last line that is not blank, with the file's CRLF line ends.
  storage.files[kPath] =
      "; Quarvelin settings\r\n[Window]\r\nTop=1\r\n\r\n[options]\r\n  top = 9 \r\nCustom=keep\r\n"
      "; last words\r\n\r\n[Other]\r\nDetails=5\r\n";
  WriteSettings(kPath, window, storage);
  EXPECT_EQ(storage.files[kPath],
            "; Quarvelin settings\r\n[Window]\r\nTop=1\r\n\r\n[options]\r\n  top = -12 \r\nCustom=keep\r\n"
            "; last words\r\nWarning Level=75\r\nRefresh Speed=5000\r\nDetails=1\r\nSmooth Movement=0\r\n"
            "On Top=1\r\nLeft=40\r\nAlphaBlend=1\r\n\r\n[Other]\r\nDetails=5\r\n");
}

TEST_F(WriteSettingsTest, WhatIsWrittenReadsBackTheSame) {
  WriteSettings(kPath, window, storage);
  FakeSettingsTarget reread;
  ReadSettings(kPath, reread, storage);
  EXPECT_EQ(reread.refreshSpeed, 5000);
  EXPECT_EQ(reread.warningLevel, 75);
  EXPECT_TRUE(reread.detailsShown);
  EXPECT_FALSE(reread.smoothMovement);
  EXPECT_TRUE(reread.onTop);
  // The negative place comes back because it passes the fit test: -12 + 26 leaves 14 rows of the
  // title bar on the screen.
  EXPECT_EQ(reread.top, -12);
  EXPECT_EQ(reread.left, 40);
  EXPECT_TRUE(reread.alphaBlendOn);
}

TEST_F(WriteSettingsTest, FailedWriteGivesTheMessageAndWritesNothing) {
  storage.files[kPath] = "[Options]\nTop=1\nLeft=2\n";
  storage.writesBeforeFailure = 0;
  try {
    WriteSettings(kPath, window, storage);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unable to write to /opt/quarvelin/quarvelin.ini");
  }
  EXPECT_EQ(storage.files[kPath], "[Options]\nTop=1\nLeft=2\n");
  EXPECT_EQ(window.refreshSpeed, 5000);  // nothing in memory changed
  EXPECT_EQ(window.top, -12);
  EXPECT_TRUE(window.onTop);
}

// Files whose line ends are CRLF without the last LF, or lone CRs: a save and a read give back every
// value, each key and the section stay once in the file, and no value gains a CR.
TEST_F(WriteSettingsTest, LoneCarriageReturnsLoseNoValueAndSplitNoSection) {
  const std::string files[] = {
      "[Options]\r\nWarning Level=33\r",
      "[Options\r",
      "[Options]\r",
      "[Options]\rWarning Level=33\rTop=5\r",
      "; note\r\n[Options]\r\nWarning Level=33\r\r\n[Other]\r\nTop=1\r",
  };
  for (const std::string& file : files) {
    storage.files[kPath] = file;
    FakeSettingsTarget read;
    ReadSettings(kPath, read, storage);
    WriteSettings(kPath, read, storage);
    // The second save meets what the first one wrote, so a section or key that was added but not
    // recognised again would be there twice.
    WriteSettings(kPath, read, storage);
    FakeSettingsTarget reread;
    ReadSettings(kPath, reread, storage);
    EXPECT_EQ(reread.warningLevel, read.warningLevel) << file;
    EXPECT_EQ(reread.top, read.top) << file;
    const std::string& saved = storage.files[kPath];
    // Equal first and last positions mean the text occurs no more than once. The search leaves out
    // the closing bracket because one of the files has none.
    EXPECT_EQ(saved.find("[Options"), saved.rfind("[Options")) << saved;
    EXPECT_EQ(saved.find("Warning Level="), saved.rfind("Warning Level=")) << saved;
    EXPECT_TRUE(KeepsEveryByteOf(file, saved)) << saved;
  }
  // The storage still holds the last file of the list. The fixed 33 is needed because the loop
  // only compares two reads, which would also agree if both had missed the key and given 90.
  FakeSettingsTarget reread;
  ReadSettings(kPath, reread, storage);
  EXPECT_EQ(reread.warningLevel, 33);
}

TEST(UserSettingsPath, FollowsTheXdgBaseDirectoryRules) {
  struct Case {
    std::string configHome, home, expected;
  };
  // An absolute config folder wins; otherwise an absolute home gets "/.config" added. Trailing
  // slashes are dropped before joining, so "/cfg/" gives no doubled slash. When neither is
  // absolute the result is empty.
  const Case cases[] = {
      {"/home/ann/.cfg", "/home/ann", "/home/ann/.cfg/quarvelin/quarvelin.ini"},
      {"", "/home/ann", "/home/ann/.config/quarvelin/quarvelin.ini"},
      {"relative/cfg", "/home/ann", "/home/ann/.config/quarvelin/quarvelin.ini"},  // not absolute: ignored
      {"/cfg/", "", "/cfg/quarvelin/quarvelin.ini"},
      {"", "/home/ann//", "/home/ann/.config/quarvelin/quarvelin.ini"},
      {"", "/", "/.config/quarvelin/quarvelin.ini"},
      {"/", "", "/quarvelin/quarvelin.ini"},
      {"", "", ""},
      {"", "nohome", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UserSettingsPath(c.configHome, c.home), c.expected) << c.configHome << c.home;
}

TEST_F(WriteSettingsTest, FileThatCannotBeReadIsNotWrittenOver) {
  storage.files[kPath] = "precious";
  storage.unreadable[kPath] = true;
  // Saving merges into the old text, so an unreadable file must stop it: treating it as empty
  // would replace the user's lines with the eight keys alone.
  EXPECT_THROW(WriteSettings(kPath, window, storage), std::runtime_error);
  EXPECT_EQ(storage.replaces, 0);
  EXPECT_EQ(storage.files[kPath], "precious");
}

// Where the window system keeps the window's place to itself, the file's place is neither applied
// nor written over, and a file without one gets none.
TEST_F(WriteSettingsTest, UnknownPlaceIsNeitherAppliedNorWritten) {
  window.placeKnown = false;
  const std::string stored = "[Options]\nTop=120\nLeft=150\n";
  storage.files[kPath] = stored;
  FakeSettingsTarget reader;
  reader.placeKnown = false;
  ReadSettings(kPath, reader, storage);
  EXPECT_FALSE(reader.topSet || reader.leftSet);
  EXPECT_EQ(reader.centreRequests, 0);

  // The window still holds -12 and 40, yet the stored 120 and 150 stay, and the other six keys are
  // added after them.
  WriteSettings(kPath, window, storage);
  EXPECT_EQ(storage.files[kPath],
            "[Options]\nTop=120\nLeft=150\nWarning Level=75\nRefresh Speed=5000\nDetails=1\n"
            "Smooth Movement=0\nOn Top=1\nAlphaBlend=1\n");
  storage.files.erase(kPath);
  WriteSettings(kPath, window, storage);
  EXPECT_EQ(storage.files[kPath],
            "[Options]\nWarning Level=75\nRefresh Speed=5000\nDetails=1\nSmooth Movement=0\nOn Top=1\n"
            "AlphaBlend=1\n");
}

}  // namespace
}  // namespace quarvelin
