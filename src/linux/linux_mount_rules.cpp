/*
 * Treats the mount as a whole file system, root "/" and source unset, and asks OwnListingOf for
 * its verdict.
 */
#include "linux/linux_mount_rules.h"

#include "linux/mount_classes.h"

namespace quarvelin {

bool LinuxMountRules::Listed(std::string_view mountPoint, std::string_view fileSystem) const {
  MountEntry mount;
  mount.target = mountPoint;
  mount.fileSystem = fileSystem;
  mount.root = "/";
  return OwnListingOf(mount) == MountListing::kListed;
}

}  // namespace quarvelin
