#pragma once

// A scripted copy of the kernel's device folders (sysfs and /dev), laid out as the kernel lays
// them out, so that drive kinds can be tested for block devices this machine does not have.

#include <filesystem>
#include <fstream>
#include <string>

#include "linux/mount_classes.h"
#include "real_mounts.h"

namespace quarvelin::testing {

// One block device: its number, its disk and, for a partition, its own name.
struct ScriptedDevice {
  const char* devno;            // "8:17"
  const char* disk;             // "sdb"
  const char* partition = "";   // "sdb1"; empty for a whole disk
  bool removable = false;       // the disk's removable flag
  const char* deviceType = "";  // the disk's device/type: "5" for optical, "SD" or "MMC" for mmcblk
};

class ScriptedSysfs {
 public:
  explicit ScriptedSysfs(const TempFolder& folder) : sysfs_(folder.Path() / "sys"), dev_(folder.Path() / "dev") {
    std::filesystem::create_directories(sysfs_ / "dev/block");
    std::filesystem::create_directories(sysfs_ / "class/block");
    std::filesystem::create_directories(dev_);
  }

  void Add(const ScriptedDevice& device) const {
    const std::string disk = std::string("devices/scripted/block/") + device.disk;
    const bool isPartition = *device.partition != '\0';
    const std::string node = isPartition ? disk + "/" + device.partition : disk;
    std::filesystem::create_directories(sysfs_ / node);
    Write(sysfs_ / disk / "removable", device.removable ? "1" : "0");
    if (*device.deviceType != '\0') {
      std::filesystem::create_directories(sysfs_ / disk / "device");
      Write(sysfs_ / disk / "device/type", device.deviceType);
    }
    if (isPartition) Write(sysfs_ / node / "partition", "1");
    Write(sysfs_ / node / "dev", device.devno);
    std::filesystem::create_symlink("../../" + node, sysfs_ / "dev/block" / device.devno);
    std::filesystem::create_symlink("../../" + node,
                                    sysfs_ / "class/block" / (isPartition ? device.partition : device.disk));
  }

  // A link under the scripted /dev, such as mapper/vg-home -> ../dm-1, and the file it leads to.
  void AddDevLink(const std::string& link, const std::string& name) const {
    Write(dev_ / name, "");
    std::filesystem::create_directories((dev_ / link).parent_path());
    std::filesystem::create_symlink(std::filesystem::relative(dev_ / name, (dev_ / link).parent_path()), dev_ / link);
  }

  SystemFolders Folders() const { return {sysfs_.string(), dev_.string()}; }

 private:
  static void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text << "\n"; }

  std::filesystem::path sysfs_;
  std::filesystem::path dev_;
};

}  // namespace quarvelin::testing
