// Real machines' mount tables (data/*.mountinfo, each naming its source in its first line), read
// through the drive table as it reads /proc/self/mountinfo: which mounts get which letters, of what
// kind, and why the others are left out. Block devices come from a scripted sysfs, so the kinds do
// not depend on this machine. The tables' mount points do not exist here, or are other mounts here:
// their probes fail at once, and kinds are read without probing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "linux/drive_letters.h"
#include "linux/linux_drive_system.h"
#include "real_mounts.h"
#include "scripted_sysfs.h"

namespace quarvelin {
namespace {

using testing::ScriptedDevice;
using testing::ScriptedSysfs;
using testing::TempFolder;

// The tables are found beside this source file through the path the compiler recorded, so the
// working directory does not matter. The source tree must still be in its place when the test
// runs.
std::string DataPath(const std::string& file) {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / file).string();
}

struct Drive {
  std::string target;
  int kind = kDriveUnknown;
  // Needed so that whole maps of drives can be compared in one expectation.
  bool operator==(const Drive&) const = default;
};

// GoogleTest finds this function through the namespace of Drive, so it has to stay next to the
// type. Without it a failed comparison of maps would print the drives as raw bytes.
void PrintTo(const Drive& drive, std::ostream* out) { *out << "{" << drive.target << ", " << drive.kind << "}"; }

// One recorded table, the block devices it is to be read with, and the complete set of drives
// expected from it. A letter missing from the map is expected to be free.
struct Fixture {
  const char* file;
  std::vector<ScriptedDevice> devices;
  std::map<char, Drive> drives;
};

// Letter -> mount point and kind, after one survey of the fixture's table.
std::map<char, Drive> DrivesOf(const Fixture& fixture) {
  TempFolder folder;
  ScriptedSysfs sysfs(folder);
  // The devices are put in place before the drive system is made, so that they are there for its
  // first survey. All of it lives in a temporary folder of this call, so no fixture sees the
  // devices of another.
  for (const auto& device : fixture.devices) sysfs.Add(device);
  LinuxDriveSystem drives(DataPath(fixture.file), QUARVELIN_PROBE_HELPER, ProbeLimits{}, folder.Folder("udev"),
                          sysfs.Folders());
  const std::uint32_t mask = drives.LogicalDrives();
  std::map<char, Drive> found;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const MountEntry* mount = drives.MountOf(letter);
    // Checks for each letter that the mask and MountOf agree; bit 0 is A:. KindOf is asked only
    // for letters that hold a mount.
    EXPECT_EQ(mount != nullptr, (mask >> (letter - 'A') & 1) != 0) << letter;
    if (mount) found[letter] = {mount->target, drives.KindOf(letter)};
  }
  return found;
}

TEST(MountTableFixtures, GiveLettersToTheUsersDrivesAndLeaveThePlumbingOut) {
  // A scripted device does not earn a letter by being there: docker-host has four devices but
  // expects only three local drives. Kinds need not be known either, as the root inside a
  // container gets C: with the kind unknown. On wsl2 the folders /mnt/c and /mnt/d are fixed while
  // /mnt/z is remote. The target at K: of the desktop table holds a real backslash and a real tab,
  // which mountinfo writes as octal escapes.
  const Fixture fixtures[] = {
      {"util-linux-mountinfo.mountinfo",
       {{"8:4", "sda", "sda4"}, {"8:6", "sda", "sda6"}, {"253:0", "dm-0"}},
       {{'C', {"/", kDriveFixed}},
        {'D', {"/boot", kDriveFixed}},
        {'E', {"/home/kzak", kDriveFixed}},
        {'F', {"/mnt/sounds", kDriveRemote}},
        {'G', {"/mnt/foo (deleted)", kDriveUnknown}},
        {'H', {"/mnt/test/foobar", kDriveRamDisk}}}},
      {"util-linux-btrfs.mountinfo", {{"259:3", "sdc", "sdc1"}}, {{'C', {"/", kDriveFixed}}}},
      {"node-exporter-kubelet.mountinfo",
       {{"259:2", "dm-2"}, {"260:3", "sda", "sda3"}, {"260:0", "sda"}},
       {{'C', {"/", kDriveFixed}}, {'D', {"/boot", kDriveFixed}}}},
      {"node-exporter-nfs.mountinfo",
       {{"8:1", "sda", "sda1"}},
       {{'C', {"/", kDriveFixed}}, {'D', {"/mnt/nfs/test", kDriveRemote}}}},
      {"desktop-snaps-portal.mountinfo",
       {{"259:1", "nvme0n1", "nvme0n1p1"},
        {"259:2", "nvme0n1", "nvme0n1p2"},
        {"259:3", "nvme0n1", "nvme0n1p3"},
        {"8:1", "sda", "sda1"},
        {"8:17", "sdb", "sdb1", true},
        {"179:1", "mmcblk0", "mmcblk0p1", false, "SD"},
        {"11:0", "sr0", "", true, "5"},
        {"8:33", "sdc", "sdc1", true},
        {"7:0", "loop0"}},
       {{'C', {"/", kDriveFixed}},
        {'D', {"/boot/efi", kDriveFixed}},
        {'E', {"/home", kDriveFixed}},
        {'F', {"/data", kDriveFixed}},
        {'G', {"/tmp", kDriveRamDisk}},
        {'H', {"/media/anna/USB DISK", kDriveRemovable}},
        {'I', {"/media/anna/3135-3036", kDriveRemovable}},
        {'J', {"/media/anna/Ubuntu 22.04.4 LTS amd64", kDriveCdRom}},
        {'K', {"/media/anna/Back\\up\tdisk", kDriveRemovable}}}},
      {"docker-host.mountinfo",
       {{"254:1", "vda", "vda1"}, {"254:2", "vda", "vda2"}, {"254:17", "vdb", "vdb1"}, {"8:1", "sda", "sda1", true}},
       {{'C', {"/", kDriveFixed}},
        {'D', {"/boot", kDriveFixed}},
        {'E', {"/mnt/backup", kDriveRemovable}},
        {'F', {"/mnt/nas", kDriveRemote}}}},
      {"kubernetes-node.mountinfo",
       {{"8:1", "sda", "sda1"}, {"8:15", "sda", "sda15"}, {"259:0", "nvme1n1"}},
       {{'C', {"/", kDriveFixed}}, {'D', {"/boot/efi", kDriveFixed}}}},
      {"wsl2.mountinfo",
       {{"8:48", "sdd"}, {"8:32", "sdc"}},
       {{'C', {"/", kDriveFixed}},
        {'D', {"/mnt/c", kDriveFixed}},
        {'E', {"/mnt/d", kDriveFixed}},
        {'F', {"/mnt/z", kDriveRemote}}}},
      {"zfs-workstation.mountinfo",
       {{"259:1", "nvme0n1", "nvme0n1p1"}, {"7:0", "loop0"}},
       {{'C', {"/", kDriveFixed}},
        {'D', {"/boot", kDriveFixed}},
        {'E', {"/boot/efi", kDriveFixed}},
        {'F', {"/tank", kDriveFixed}}}},
      {"nfs-client.mountinfo",
       {{"8:2", "sda", "sda2"}, {"8:3", "sda", "sda3"}},
       {{'C', {"/", kDriveFixed}},
        {'D', {"/home", kDriveFixed}},
        {'E', {"/net/fileserver/export", kDriveRemote}},
        {'F', {"/mnt/projects", kDriveRemote}},
        {'G', {"/mnt/builds", kDriveRemote}},
        {'H', {"/mnt/team", kDriveRemote}},
        {'I', {"/mnt/archive", kDriveRemote}},
        {'J', {"/mnt/scratch", kDriveRemote}},
        {'K', {"/gpfs/fs1", kDriveRemote}},
        {'L', {"/mnt/beegfs", kDriveRemote}},
        {'M', {"/home/anna/gdrive", kDriveRemote}},
        {'N', {"/home/anna/s3", kDriveRemote}},
        {'O', {"/home/anna/gcs", kDriveRemote}},
        {'P', {"/home/anna/remote", kDriveRemote}}}},
      {"inside-container.mountinfo",
       {{"254:1", "vda", "vda1"}},
       {{'C', {"/", kDriveUnknown}}, {'D', {"/work", kDriveFixed}}}},
  };
  // Whole maps are compared, so a drive too many fails just like a missing one. The expectation
  // does not stop the loop, and each failure names its table.
  for (const auto& fixture : fixtures) EXPECT_EQ(DrivesOf(fixture), fixture.drives) << fixture.file;
}

// Why a mount is left out, by its id in the fixture's table.
TEST(MountTableFixtures, NameWhyEachMountIsLeftOut) {
  using enum MountListing;
  struct Case {
    const char* file;
    int id;
    MountListing listing;
  };
  // Some of these reasons cannot be seen from one mount alone. A second mount of a device, a
  // second dataset of a pool and a mount hidden by a later one come out only when the whole table
  // is judged together. In node-exporter-nfs, ids 194 and 177 are hidden while id 179 is listed.
  // Mount ids are used as keys because several lines of a table can share a mount point.
  const Case cases[] = {
      {"util-linux-mountinfo.mountinfo", 37, kPseudoFileSystem},  // usbfs at /proc/bus/usb
      {"util-linux-mountinfo.mountinfo", 33, kAutomountPoint},    // /dev/hugepages, before it is mounted
      {"util-linux-mountinfo.mountinfo", 44, kDesktopPlumbing},   // gvfs in a home folder
      {"util-linux-mountinfo.mountinfo", 45, kPseudoFileSystem},  // rpc_pipefs
      {"util-linux-btrfs.mountinfo", 21, kSecondMountOfDevice},   // the top subvolume of the root's file system
      {"util-linux-btrfs.mountinfo", 22, kContainerPlumbing},     // /var/lib/containers
      {"node-exporter-kubelet.mountinfo", 3148, kContainerPlumbing},
      {"node-exporter-kubelet.mountinfo", 43, kPseudoFileSystem},  // under /proc, source and type swapped
      {"node-exporter-nfs.mountinfo", 194, kHiddenByLaterMount},
      {"node-exporter-nfs.mountinfo", 177, kHiddenByLaterMount},
      {"node-exporter-nfs.mountinfo", 179, kListed},
      {"desktop-snaps-portal.mountinfo", 510, kDesktopPlumbing},  // the document portal as plain fuse
      {"desktop-snaps-portal.mountinfo", 520, kDesktopPlumbing},
      {"desktop-snaps-portal.mountinfo", 66, kApplicationImage},
      {"desktop-snaps-portal.mountinfo", 42, kRuntimeRamDisk},
      {"desktop-snaps-portal.mountinfo", 86, kPseudoFileSystem},
      {"desktop-snaps-portal.mountinfo", 35, kPseudoFileSystem},
      {"docker-host.mountinfo", 30, kContainerPlumbing},  // the runtime's own disk
      {"docker-host.mountinfo", 201, kContainerPlumbing},
      {"docker-host.mountinfo", 202, kContainerPlumbing},
      {"docker-host.mountinfo", 203, kPseudoFileSystem},
      {"kubernetes-node.mountinfo", 1201, kContainerPlumbing},
      {"kubernetes-node.mountinfo", 1204, kRuntimeRamDisk},
      {"kubernetes-node.mountinfo", 1205, kContainerPlumbing},
      {"kubernetes-node.mountinfo", 1210, kContainerPlumbing},  // an NFS volume of a pod
      {"kubernetes-node.mountinfo", 1212, kContainerPlumbing},
      {"wsl2.mountinfo", 61, kWslPlumbing},
      {"wsl2.mountinfo", 62, kWslPlumbing},
      {"wsl2.mountinfo", 64, kWslPlumbing},
      {"wsl2.mountinfo", 69, kWslPlumbing},
      {"wsl2.mountinfo", 70, kWslPlumbing},
      {"wsl2.mountinfo", 71, kWslPlumbing},
      {"wsl2.mountinfo", 76, kWslPlumbing},
      {"wsl2.mountinfo", 77, kRuntimeRamDisk},
      {"zfs-workstation.mountinfo", 72, kSecondDatasetOfPool},
      {"zfs-workstation.mountinfo", 94, kSecondDatasetOfPool},
      {"zfs-workstation.mountinfo", 82, kContainerPlumbing},
      {"zfs-workstation.mountinfo", 96, kApplicationImage},
      {"nfs-client.mountinfo", 50, kAutomountPoint},
      {"nfs-client.mountinfo", 44, kPseudoFileSystem},
      {"nfs-client.mountinfo", 65, kSecondMountOfDevice},       // a bind mount of an NFS share
      {"inside-container.mountinfo", 608, kContainerPlumbing},  // resolv.conf from the host's container folder
      {"inside-container.mountinfo", 612, kPseudoFileSystem},
      {"inside-container.mountinfo", 615, kRuntimeRamDisk},
      {"inside-container.mountinfo", 616, kRuntimeRamDisk},
  };
  for (const auto& c : cases) {
    // A new reader for each case has seen no table before, so its first read must report a change.
    // The assertion also stops the test here if the table could not be read, before any id is
    // looked for.
    MountTableReader reader(DataPath(c.file));
    std::vector<MountEntry> entries;
    ASSERT_EQ(reader.Read(entries), MountTableReader::Result::kChanged) << c.file;
    std::vector<MountListing> listings;
    // Classify gets all the entries at once and fills one listing for each, in the same order. The
    // position of an entry is therefore also the position of its listing.
    DriveMountLister().Classify(entries, listings);
    const auto mount = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == c.id; });
    // An id that is not in the table must end the test here, since the lines below use the
    // iterator to reach the entry and to compute the index.
    ASSERT_NE(mount, entries.end()) << c.file << " " << c.id;
    // The distance from the start of the entries is the index into the listings. The names are
    // compared as text, so a failure shows both reasons in words.
    EXPECT_STREQ(NameOf(listings[static_cast<std::size_t>(mount - entries.begin())]), NameOf(c.listing))
        << c.file << " " << mount->target;
  }
}

}  // namespace
}  // namespace quarvelin
