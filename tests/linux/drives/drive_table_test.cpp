// The Linux drive table read from mount tables written by the test: which mounts are drives,
// which letters they get and keep. Needs no privileges; nothing here touches the listed mounts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "linux/linux_drive_system.h"
#include "real_mounts.h"
#include "scripted_sysfs.h"

namespace quarvelin {
namespace {

using testing::TempFolder;

// A mount table in a file, rewritten between surveys.
class TableFile {
 public:
  // Only the path is built here. No file exists at it until the first Write, so each test writes a
  // table before its first survey.
  explicit TableFile(const TempFolder& folder) : path_((folder.Path() / "mountinfo").string()) {}
  const std::string& Path() const { return path_; }
  // Truncating replaces the whole table instead of adding to it. The stream is a temporary, so it
  // is flushed and closed at the end of this statement, and the next survey reads the complete
  // text.
  void Write(const std::string& text) const { std::ofstream(path_, std::ios::trunc) << text; }

 private:
  std::string path_;
};

// Letter -> mount point of the latest survey.
std::map<char, std::string> Letters(LinuxDriveSystem& drives) {
  std::map<char, std::string> letters;
  // Asked before the MountOf calls below, once the test has written its table, so that the mask
  // and the mounts are compared for the same table.
  const std::uint32_t mask = drives.LogicalDrives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const MountEntry* mount = drives.MountOf(letter);
    // The mask and MountOf must agree on every letter, held or not. Bit 0 is A:, so C: is tested
    // at bit 2. The shift binds tighter than the &, which leaves a single bit. A mismatch does not
    // stop the walk; the failure message names the letter.
    EXPECT_EQ(mount != nullptr, (mask >> (letter - 'A') & 1) != 0) << letter;
    if (mount) letters[letter] = mount->target;
  }
  return letters;
}

// The mount points of the drives after Z: in the latest survey, in their order.
std::vector<std::string> AfterZ(LinuxDriveSystem& drives) {
  std::vector<std::string> folders;
  // The order is kept because the tests compare it too: it shows which mount is next in line for a
  // freed letter.
  for (const UnletteredDrive& drive : drives.UnletteredDrives()) folders.push_back(drive.rootFolder);
  return folders;
}

// Builds one line in the format of /proc/self/mountinfo, with parent id 1, root "/" and no
// optional fields before the dash. Line(2, "0:50", "/a", "tmpfs", "t") gives "2 1 0:50 / /a
// rw,relatime - tmpfs t rw". Nothing is escaped here, so a caller that wants a space in a target
// has to write its octal escape.
std::string Line(int id, const std::string& device, const std::string& target, const std::string& type,
                 const std::string& source) {
  return std::to_string(id) + " 1 " + device + " / " + target + " rw,relatime - " + type + " " + source + " rw\n";
}

TEST(LinuxDriveTable, ListsTheMountsUsersThinkOfAsDrives) {
  TempFolder folder;
  TableFile table(folder);
  // The root gets C: wherever it stands in the table, and the other drives get D: onwards in table
  // order. The mounts with ids 32 and 33 repeat the device numbers 8:1 and 254:0 of earlier lines,
  // which is why they use up no letter. The broken line must not end the reading, since /mnt/sshfs
  // after it still has to get K:.
  table.Write(Line(21, "0:20", "/proc", "proc", "proc") +                            //
              Line(22, "0:21", "/sys", "sysfs", "sysfs") +                           //
              Line(23, "0:6", "/dev", "devtmpfs", "devtmpfs") +                      //
              Line(24, "0:23", "/dev/shm", "tmpfs", "tmpfs") +                       //
              Line(25, "0:24", "/run", "tmpfs", "tmpfs") +                           //
              Line(26, "0:25", "/run/user/1000", "tmpfs", "tmpfs") +                 //
              Line(27, "254:0", "/", "ext4", "/dev/vda") +                           // C:, though not first
              Line(30, "0:27", "/tmp", "tmpfs", "tmpfs") +                           // D: RAM disk
              Line(31, "8:1", "/home", "ext4", "/dev/sda1") +                        // E:
              "32 27 8:1 /srv /srv rw - ext4 /dev/sda1 rw\n"                         // bind mount of 8:1
              "33 27 254:0 /var /mnt/bind rw - ext4 /dev/vda rw\n" +                 // bind mount of /'s device
              Line(34, "7:0", "/snap/core/1", "squashfs", "/dev/loop0") +            // application image
              Line(35, "0:40", "/misc", "autofs", "systemd-1") +                     //
              Line(36, "8:17", "/media/USB\\040DISK,\\0121", "vfat", "/dev/sdb1") +  // F:
              Line(37, "0:42", "/net/share", "nfs4", "server:/export") +             // G:
              Line(38, "0:43", "/sys/fs/cgroup", "cgroup2", "cgroup2") +             //
              Line(39, "0:44", "/srv/merged", "overlay", "overlay") +                // H:
              Line(45, "0:49", "/var/lib/docker/overlay2/1/merged", "overlay", "overlay") +
              Line(40, "0:45", "/run/user/1000/doc", "fuse.portal", "portal") +  //
              Line(41, "0:46", "/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc") +
              Line(42, "0:47", "/mnt/tmp-elsewhere", "ramfs", "ramfs") +     // I:
              Line(43, "8:33", "/opt/data", "squashfs", "/dev/sdc1") +       // J: not an image on a loop device
              "broken line\n" +                                              // skipped
              Line(44, "0:48", "/mnt/sshfs", "fuse.sshfs", "user@host:/"));  // K:
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER);
  // In the target at F:, the escape \040 becomes a space. The text \0121 is the three-digit escape
  // \012, a newline, followed by a plain 1, so a decoder that took more than three digits would
  // fail here. Only mount points are compared, not kinds, because no scripted sysfs is passed in.
  EXPECT_EQ(Letters(drives), (std::map<char, std::string>{{'C', "/"},
                                                          {'D', "/tmp"},
                                                          {'E', "/home"},
                                                          {'F', "/media/USB DISK,\n1"},
                                                          {'G', "/net/share"},
                                                          {'H', "/srv/merged"},
                                                          {'I', "/mnt/tmp-elsewhere"},
                                                          {'J', "/opt/data"},
                                                          {'K', "/mnt/sshfs"}}));
}

TEST(LinuxDriveTable, MountsKeepTheirLettersAndFreedLettersAreReused) {
  TempFolder folder;
  TableFile table(folder);
  // Written with the same id 1 into every table of this test, so that C: stays held throughout.
  const std::string root = Line(1, "254:0", "/", "ext4", "/dev/vda");
  table.Write(root + Line(2, "0:50", "/a", "tmpfs", "t") + Line(3, "0:51", "/b", "tmpfs", "t") +
              Line(4, "0:52", "/c", "tmpfs", "t"));
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER);
  EXPECT_EQ(Letters(drives), (std::map<char, std::string>{{'C', "/"}, {'D', "/a"}, {'E', "/b"}, {'F', "/c"}}));

  // /b goes; two new mounts come, listed before /c.
  table.Write(root + Line(5, "0:53", "/d", "tmpfs", "t") + Line(2, "0:50", "/a", "tmpfs", "t") +
              Line(6, "0:54", "/e", "tmpfs", "t") + Line(4, "0:52", "/c", "tmpfs", "t"));
  // Ids 2 and 4 are still in the table, so /a and /c keep D: and F: although lines were put before
  // them. The new mounts are served in table order: /d takes E:, which /b gave up, and /e takes
  // G:, the next free letter.
  EXPECT_EQ(Letters(drives),
            (std::map<char, std::string>{{'C', "/"}, {'D', "/a"}, {'E', "/d"}, {'F', "/c"}, {'G', "/e"}}));

  // /b comes back as a new mount: it gets the lowest free letter, not its old one.
  table.Write(root + Line(5, "0:53", "/d", "tmpfs", "t") + Line(2, "0:50", "/a", "tmpfs", "t") +
              Line(6, "0:54", "/e", "tmpfs", "t") + Line(4, "0:52", "/c", "tmpfs", "t") +
              Line(7, "0:55", "/b", "tmpfs", "t"));
  // C: to G: are held at this point, E: by /d, so H: is the lowest free letter. If /b had none,
  // the index would yield an empty string and the comparison would fail without a crash.
  EXPECT_EQ(Letters(drives)['H'], "/b");

  // A mount point reused by a new mount (new id) is a new drive.
  table.Write(root + Line(8, "0:56", "/a", "tmpfs", "t"));
  // Every earlier mount but the root has left the table, so D: is the lowest free letter when id 8
  // arrives.
  EXPECT_EQ(Letters(drives), (std::map<char, std::string>{{'C', "/"}, {'D', "/a"}}));
}

TEST(LinuxDriveTable, NoticesAChangeThatKeepsTheTableSize) {
  TempFolder folder;
  TableFile table(folder);
  // This table and the one written later differ only in digits and letters: id 3 becomes 4, 0:51
  // becomes 0:52 and /bbb becomes /ccc. Both have the same number of bytes, so a look at the size
  // alone would miss the change.
  table.Write(Line(2, "0:50", "/aaa", "tmpfs", "t") + Line(3, "0:51", "/bbb", "tmpfs", "t"));
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER);
  EXPECT_EQ(Letters(drives), (std::map<char, std::string>{{'D', "/aaa"}, {'E', "/bbb"}}));
  // A second survey of an untouched table has to give the same letters again.
  EXPECT_EQ(Letters(drives), (std::map<char, std::string>{{'D', "/aaa"}, {'E', "/bbb"}}));
  table.Write(Line(2, "0:50", "/aaa", "tmpfs", "t") + Line(4, "0:52", "/ccc", "tmpfs", "t"));
  EXPECT_EQ(Letters(drives), (std::map<char, std::string>{{'D', "/aaa"}, {'E', "/ccc"}}));
}

TEST(LinuxDriveTable, HandsOutNoMoreThanTheLettersDToZ) {
  TempFolder folder;
  TableFile table(folder);
  // The root and 30 RAM disks make 31 drives for the 24 letters C: to Z:. The 23 letters after C:
  // go to /m0 to /m22, which leaves the seven mounts /m23 to /m29 without one.
  std::string text = Line(1, "254:0", "/", "ext4", "/dev/vda");
  for (int i = 0; i < 30; ++i)
    text += Line(100 + i, "0:" + std::to_string(100 + i), "/m" + std::to_string(i), "tmpfs", "t");
  table.Write(text);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER);
  auto letters = Letters(drives);
  EXPECT_EQ(letters.size(), 24u);
  EXPECT_EQ(letters['D'], "/m0");
  EXPECT_EQ(letters['Z'], "/m22");
  // A: and B: stay unused even when letters run short.
  EXPECT_FALSE(letters.contains('A'));
  EXPECT_FALSE(letters.contains('B'));
  EXPECT_EQ(drives.MountsWithoutLetter(), 7u);  // listed after Z:, not dropped
  EXPECT_EQ(AfterZ(drives), (std::vector<std::string>{"/m23", "/m24", "/m25", "/m26", "/m27", "/m28", "/m29"}));
  EXPECT_EQ(drives.UnletteredDrives().front().origin.fileSystem, "tmpfs");
  // The first drive after Z: is /m23, which the loop above wrote with the number 100 + 23.
  EXPECT_EQ(drives.UnletteredDrives().front().origin.identity, "123");

  // When /m5 goes, the first mount without a letter gets its letter.
  text = Line(1, "254:0", "/", "ext4", "/dev/vda");
  // The other mounts are written with their old ids, so they count as the same mounts and keep
  // their letters.
  for (int i = 0; i < 30; ++i)
    if (i != 5) text += Line(100 + i, "0:" + std::to_string(100 + i), "/m" + std::to_string(i), "tmpfs", "t");
  table.Write(text);
  letters = Letters(drives);
  // /m5 held the letter five after D:, which is I:. Only that letter changes hands: /m22 stays at
  // Z: and nothing moves up, so six mounts are left waiting.
  EXPECT_EQ(letters['I'], "/m23");
  EXPECT_EQ(letters['Z'], "/m22");
  EXPECT_EQ(drives.MountsWithoutLetter(), 6u);
  EXPECT_EQ(AfterZ(drives), (std::vector<std::string>{"/m24", "/m25", "/m26", "/m27", "/m28", "/m29"}));
}

TEST(LinuxDriveTable, WhenLettersRunShortDisksAndSharesComeFirstAndGivenLettersStay) {
  TempFolder folder;
  testing::ScriptedSysfs sysfs(folder);
  sysfs.Add({"254:0", "vda"});
  // The last value marks the disk as removable, which is what KindOf('D') reports further down.
  // The device number has to match the one in the usbDisk line.
  sysfs.Add({"8:17", "sdb", "sdb1", true});
  TableFile table(folder);
  const std::string root = Line(1, "254:0", "/", "ext4", "/dev/vda");
  const std::string fuse = Line(90, "0:90", "/mnt/fuse", "fuse", "x");  // kind unknown, early in the table
  std::string ramDisks;
  for (int i = 0; i < 30; ++i)
    ramDisks += Line(100 + i, "0:" + std::to_string(100 + i), "/m" + std::to_string(i), "tmpfs", "t");
  const std::string usbDisk = Line(200, "8:17", "/media/usb", "vfat", "/dev/sdb1");
  const std::string share = Line(201, "0:201", "/mnt/share", "cifs", "//srv/share");
  // There are 34 mounts for 24 letters. The disk and the share stand last in the table but get D:
  // and E:. The 21 letters F: to Z: then go to /m0 to /m20, so the fuse mount, although listed
  // before the RAM disks, gets none.
  table.Write(root + fuse + ramDisks + usbDisk + share);
  {
    // This drive system lives only in the inner block. The one made after it starts with no
    // letters given, so the first part has no influence on the second.
    LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER, ProbeLimits{}, folder.Folder("udev"),
                            sysfs.Folders());
    auto letters = Letters(drives);
    EXPECT_EQ(letters.size(), 24u);
    EXPECT_EQ(letters['C'], "/");
    EXPECT_EQ(letters['D'], "/media/usb");
    EXPECT_EQ(letters['E'], "/mnt/share");
    EXPECT_EQ(letters['F'], "/m0");
    EXPECT_EQ(letters['Z'], "/m20");
    EXPECT_EQ(drives.KindOf('D'), kDriveRemovable);
  }

  // Letters once given are kept: a disk attached when all are held waits for one to be freed,
  // and then it comes before the RAM disks still waiting.
  table.Write(root + ramDisks);
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER, ProbeLimits{}, folder.Folder("udev"), sysfs.Folders());
  // With only the root and the RAM disks in the table, /m0 to /m22 fill D: to Z: and every letter
  // is held before the disk arrives.
  EXPECT_EQ(Letters(drives)['Z'], "/m22");
  table.Write(root + ramDisks + usbDisk);
  auto letters = Letters(drives);
  EXPECT_EQ(letters['Z'], "/m22");
  EXPECT_EQ(letters.size(), 24u);
  std::string withoutM5;
  for (int i = 0; i < 30; ++i)
    if (i != 5) withoutM5 += Line(100 + i, "0:" + std::to_string(100 + i), "/m" + std::to_string(i), "tmpfs", "t");
  table.Write(root + withoutM5 + usbDisk);
  letters = Letters(drives);
  // Without /m5 the letter I: is free. The disk, last in the table, gets it ahead of /m23 to /m29,
  // which have waited longer.
  EXPECT_EQ(letters['I'], "/media/usb");
  EXPECT_EQ(letters['Z'], "/m22");
}

TEST(LinuxDriveTable, ReadsTablesWithoutIdsAndStartsAtDWithoutARoot) {
  TempFolder folder;
  TableFile table(folder);
  table.Write(
      "/dev/sda1 /data ext4 rw 0 0\n"
      "/dev/sda1 /data-again ext4 rw 0 0\n"
      "tmpfs /scratch tmpfs rw 0 0\n"
      "proc /proc proc rw 0 0\n");
  // These lines have the layout of /proc/mounts, which has neither mount ids nor device numbers.
  // The second mount of /dev/sda1 can then only be known by its source, and /data-again gets no
  // letter. No line mounts "/", so C: stays empty and is not given to /data.
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER);
  EXPECT_EQ(Letters(drives), (std::map<char, std::string>{{'D', "/data"}, {'E', "/scratch"}}));
}

TEST(LinuxDriveTable, AnUnreadableTableHasNoDrives) {
  TempFolder folder;
  // No file was ever written at this path. The survey must come out as an empty mask, and each
  // question about C: must give its failure value.
  LinuxDriveSystem drives((folder.Path() / "missing").string(), QUARVELIN_PROBE_HELPER);
  EXPECT_EQ(drives.LogicalDrives(), 0u);
  EXPECT_EQ(drives.DriveTypeOf('C'), kDriveNoRootDir);
  EXPECT_EQ(drives.FindFirstEntry('C'), kPathNotFound);
  EXPECT_EQ(drives.TotalBytes('C'), std::nullopt);
  EXPECT_EQ(drives.VolumeInfo('C'), std::nullopt);
}

TEST(LinuxDriveTable, MountsThatAreGoneGiveTheFailureValues) {
  // The table lists mount points that do not exist on this machine: as if they went during the walk.
  TempFolder folder;
  TableFile table(folder);
  // This is the path of the table file itself, used as a mount point that exists but is not a
  // folder.
  const std::string file = (folder.Path() / "mountinfo").string();
  table.Write(Line(2, "0:50", "/nonexistent/quarvelin/a", "tmpfs", "t") +
              Line(3, "0:51", file, "nfs4", "server:/x"));  // a file, not a folder
  LinuxDriveSystem drives(table.Path(), QUARVELIN_PROBE_HELPER);
  // Bits 3 and 4 are D: and E:. The table alone decides which letters exist, so both are in the
  // mask although neither mount point can be opened as a folder. The failure shows only in the
  // answers checked below.
  ASSERT_EQ(drives.LogicalDrives(), 0b11000u);
  for (char letter : {'D', 'E'}) {
    EXPECT_EQ(drives.DriveTypeOf(letter), kDriveNoRootDir) << letter;
    EXPECT_EQ(drives.FindFirstEntry(letter), kPathNotFound) << letter;
    EXPECT_EQ(drives.TotalBytes(letter), std::nullopt) << letter;
    EXPECT_EQ(drives.FreeBytesForCaller(letter), std::nullopt) << letter;
    EXPECT_EQ(drives.VolumeInfo(letter), std::nullopt) << letter;
  }
}

TEST(LinuxDriveTable, TheErrorModeIsRememberedAndGivenBack) {
  LinuxDriveSystem drives;
  // Each call returns the mode that the call before it set, starting from 0, so the three calls
  // check both the storing and the giving back. No table is written, as nothing here asks about
  // drives.
  EXPECT_EQ(drives.SetErrorMode(kFailCriticalErrors), 0u);
  EXPECT_EQ(drives.SetErrorMode(0x8000), kFailCriticalErrors);
  EXPECT_EQ(drives.SetErrorMode(0), 0x8000u);
}

}  // namespace
}  // namespace quarvelin
