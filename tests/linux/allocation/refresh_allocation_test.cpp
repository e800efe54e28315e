// A refresh of an unchanged machine allocates nothing, however many drives it has after Z: the
// window surveys every second. This program counts its own allocations (every operator new).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "drives/drive.h"
#include "linux/linux_drive_system.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size) {
  if (void* memory = operator new(size, std::nothrow)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace quarvelin {
namespace {

// "/" and the lettered drives D: to Z: at short mount points (their texts fit the strings' own
// room), then drives after Z: at mount points long enough that each copy of one would allocate.
std::string TableText(int afterZ) {
  std::string text = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  int id = 100;
  const auto add = [&](const std::string& target) {
    text += std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + target + " rw - tmpfs t rw\n";
    ++id;
  };
  for (char letter = 'd'; letter <= 'z'; ++letter) add(std::string("/") + letter);
  for (int i = 0; i < afterZ; ++i) add("/mnt/a-folder-with-a-long-name-" + std::to_string(i));
  return text;
}

TEST(RefreshAllocation, AnUnchangedTableIsSurveyedWithoutAllocatingForItsDrivesAfterZ) {
  char folderName[] = "/tmp/quarvelin-allocation-XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::filesystem::path folder(folderName);
  const std::string table = (folder / "mountinfo").string();
  std::ofstream(table) << TableText(300);
  // Written long ago: a table written within the clock's tick of a read is read again (and a saved
  // table's text is let go after each read), which is not the unchanged machine measured here.
  std::filesystem::last_write_time(table, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  {
    LinuxDriveSystem drives(table, QUARVELIN_PROBE_SCRIPTED);
    drives.KeepStuckHelperNotesIn(folder.string());
    std::vector<Drive> collected;
    CollectDrives(drives, collected, false, false);
    ASSERT_EQ(collected.size(), 1u + 23u + 300u);
    ASSERT_EQ(collected.back().letter, '\0');
    // Once every drive's first answer has come (the first figures of a drive are stored once).
    const auto settled = [&] {
      return std::all_of(collected.begin(), collected.end(), [](const Drive& drive) { return drive.Measurable(); });
    };
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!settled() && std::chrono::steady_clock::now() < bound) CollectDrives(drives, collected, false, false);
    ASSERT_TRUE(settled());
    for (int pass = 0; pass < 3; ++pass) {
      const long before = allocations.load();
      CollectDrives(drives, collected, false, false);
      EXPECT_EQ(allocations.load() - before, 0) << "pass " << pass;
      EXPECT_EQ(collected.size(), 1u + 23u + 300u);
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quarvelin
