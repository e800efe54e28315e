// The "What fills" window's treemap choice: its own section beside the eight settings, each left alone by the other.
#include "settings/usage_view_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "fake_settings_target.h"
#include "memory_settings_storage.h"
#include "settings/settings_file.h"

namespace quarvelin {
namespace {

const std::string kPath = "/opt/quarvelin/quarvelin.ini";
// A file as the eight settings alone leave it, with CRLF line ends and no treemap section.
const std::string kEarlierFile =
    "[Options]\r\nWarning Level=85\r\nRefresh Speed=3000\r\nDetails=1\r\nSmooth Movement=1\r\nOn Top=0\r\n"
    "Top=120\r\nLeft=200\r\nAlphaBlend=0\r\n";

TEST(UsageViewSettings, ShownUnlessTheFileSaysOtherwise) {
  // Hiding needs a stored 0; a missing section, 7 and "no" all fall back to shown.
  const struct {
    const char* what;
    std::string file;
    bool shown;
  } cases[] = {
      {"no file", "", true},
      {"a file without the section", kEarlierFile, true},
      {"hidden", kEarlierFile + "[What fills]\r\nTreemap=0\r\n", false},
      {"shown", "[What fills]\nTreemap=1\n", true},
      {"a value that is no choice", "[What fills]\nTreemap=7\n", true},
      {"a value that is no number", "[What fills]\nTreemap=no\n", true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    MemorySettingsStorage storage;
    // An empty text stands for no file at all: the entry is not made, so the read meets a missing
    // file rather than an empty one.
    if (!testCase.file.empty()) storage.files[kPath] = testCase.file;
    EXPECT_EQ(ReadTreemapShown(kPath, storage), testCase.shown);
  }
}

TEST(UsageViewSettings, TheChoiceAndTheEightSettingsLeaveEachOtherAlone) {
  MemorySettingsStorage storage;
  storage.files[kPath] = kEarlierFile;
  WriteTreemapShown(kPath, storage, false);
  // The eight settings are where they were, byte for byte; the choice is in a section of its own.
  ASSERT_TRUE(storage.files[kPath].starts_with(kEarlierFile));
  EXPECT_FALSE(ReadTreemapShown(kPath, storage));

  // Now the other direction: 85 becomes 70 in the stored text, and the choice written before must
  // still read as hidden.
  FakeSettingsTarget window;
  window.warningLevel = 70;
  WriteSettings(kPath, window, storage);
  EXPECT_FALSE(ReadTreemapShown(kPath, storage));
  EXPECT_NE(storage.files[kPath].find("Warning Level=70"), std::string::npos);

  // This save has to find the section made above and turn its value round, while the 70 saved in
  // between stays.
  WriteTreemapShown(kPath, storage, true);
  EXPECT_TRUE(ReadTreemapShown(kPath, storage));
  EXPECT_NE(storage.files[kPath].find("Warning Level=70"), std::string::npos);
}

TEST(UsageViewSettings, AFileThatCannotBeWrittenSaysSo) {
  MemorySettingsStorage storage;
  storage.files[kPath] = kEarlierFile;
  storage.writesBeforeFailure = 0;
  EXPECT_THROW(WriteTreemapShown(kPath, storage, false), std::runtime_error);
  // Comparing the whole text shows that the failed save left nothing half written.
  EXPECT_EQ(storage.files[kPath], kEarlierFile);
}

}  // namespace
}  // namespace quarvelin
