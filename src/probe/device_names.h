#pragma once

#include <string>

// Label and UUID of a block device, read from the device itself (it may block: the probe helper
// runs this, never the program).
namespace quarvelin {

struct VolumeNames {
  std::string label;
  std::string uuid;
};

// Reads label and UUID of a block device with libblkid: from the device where it can be read,
// else from libblkid's cache. False when neither knows the device.
bool ReadDeviceNames(const std::string& devicePath, VolumeNames& names);

}  // namespace quarvelin
